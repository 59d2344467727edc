// Speed of the word-processing engine on a 50-page document with pictures and
// tables: document data load and save, HTML export and PDF export, beside
// QTextDocument's own toHtml/fromHtml on the same document as the baseline.
#include "../tests/text/TxFixture.h"
#include "platform/text/TxHtml.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cstdio>
#include <functional>

using namespace ptext;

static double timeMs(int runs, const std::function<void()>& fn) {
  fn();  // warm-up
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < runs; ++i) fn();
  return t.nsecsElapsed() / 1e6 / runs;
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  QTemporaryDir dir;
  TxEngine e;
  txfixture::buildLong(e, dir.path(), 50, true);
  const int runs = 5;
  QByteArray data = e.save(FmtDoc);
  QString qtHtml = e.document()->toHtml();

  double save = timeMs(runs, [&] { data = e.save(FmtDoc); });
  double load = timeMs(runs, [&] { TxEngine r; r.load(data, FmtDoc); });
  double snap = timeMs(runs, [&] { e.save(FmtSnapshot); });
  double html = timeMs(runs, [&] { TxHtml::exportFile(e, dir.path() + "/page.htm"); });
  double pdf = timeMs(2, [&] { e.exportPdf(dir.path() + "/page.pdf"); });
  double qtTo = timeMs(runs, [&] { qtHtml = e.document()->toHtml(); });
  double qtFrom = timeMs(runs, [&] { QTextDocument d; d.setHtml(qtHtml); });

  std::printf("document: %d pages, %d pictures, %d tables, %lld bytes of document data\n", e.pageCount(),
              int(e.pictureIds().size()), int(e.tableIds().size()), qlonglong(data.size()));
  std::printf("%-28s %10s %14s\n", "operation", "ms", "vs Qt baseline");
  std::printf("%-28s %10.1f %13.2fx\n", "save document data", save, save / qtTo);
  std::printf("%-28s %10.1f %13.2fx\n", "load document data", load, load / qtFrom);
  std::printf("%-28s %10.1f %13.2fx\n", "save snapshot (format 3)", snap, snap / qtTo);
  std::printf("%-28s %10.1f %13.2fx\n", "HTML export with pictures", html, html / qtTo);
  std::printf("%-28s %10.1f %14s\n", "PDF export", pdf, "-");
  std::printf("%-28s %10.1f %14s\n", "baseline QTextDocument::toHtml", qtTo, "1.00x");
  std::printf("%-28s %10.1f %14s\n", "baseline QTextDocument::setHtml", qtFrom, "1.00x");
  return 0;
}
