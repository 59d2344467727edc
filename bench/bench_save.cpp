// Page save: the document data of a typical page built for the Word copy and
// for the database row, the zip writer beside libzip writing the same entries
// directly, and the whole save (Word copy file, its companion and the row).
#include "../tests/text/TxFixture.h"
#include "BenchUtil.h"
#include "core/zDbSchema.h"
#include "core/zSvr.h"
#include "platform/base/Codec.h"
#include "platform/text/TxZip.h"

#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <cstdio>
#include <QFile>
#include <zip.h>

using namespace ptext;

static double perRun(int runs, const std::function<void()>& fn) {
  fn();  // warm-up
  return BenchUtil::timed([&] { for (int i = 0; i < runs; ++i) fn(); }) / runs;
}

// The same entries written straight through libzip, as the writer did before.
static QByteArray libzipDirect(const QList<QPair<QString, QByteArray>>& entries) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  zip_source_keep(src);
  for (const auto& e : entries) {
    zip_source_t* s = zip_source_buffer(za, e.second.constData(), zip_uint64_t(e.second.size()), 0);
    const zip_int64_t i = zip_file_add(za, e.first.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(za, zip_uint64_t(i), ZIP_CM_DEFLATE, 6);
  }
  zip_close(za);
  QByteArray out;
  zip_source_open(src);
  zip_source_seek(src, 0, SEEK_END);
  out.resize(zip_source_tell(src));
  zip_source_seek(src, 0, SEEK_SET);
  zip_source_read(src, out.data(), zip_uint64_t(out.size()));
  zip_source_close(src);
  zip_source_free(src);
  return out;
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  TxEngine e;
  txfixture::buildFeatures(e, dir.path());
  for (int i = 0; i < 20; ++i)
    e.setSelText(QString::fromUtf8("\n本文の段落 %1 です。A paragraph of the page with some words in it.").arg(i));

  // The editor's Word copy and the page road's row each ask for the data.
  const int runs = 200;
  const double twice = perRun(runs, [&] {
    e.setSelText(QStringLiteral("x"));  // an edit between saves, as in use
    e.save(FmtDoc);
    e.save(FmtDoc);
  });
  const double once = perRun(runs, [&] {
    e.setSelText(QStringLiteral("x"));
    e.save(FmtDoc);
  });
  std::printf("%-34s %9s %9s\n", "", "ms", "ratio");
  std::printf("%-34s %9.3f %8.2fx  (baseline: one build, %.3f ms)\n", "data for Word copy and row", twice,
              twice / once, once);

  // The zip writer beside libzip on the entries of the same package.
  const QByteArray pkg = e.save(FmtDoc);
  TxZipReader rd(pkg);
  QList<QPair<QString, QByteArray>> entries;
  for (const QString& n : rd.names()) {
    QByteArray b;
    rd.read(n, b);
    entries.append({n, b});
  }
  const double ours = perRun(runs, [&] {
    TxZipWriter w;
    for (const auto& en : entries) w.add(en.first, en.second);
    w.finish();
  });
  const double lib = perRun(runs, [&] { libzipDirect(entries); });
  std::printf("%-34s %9.3f %8.2fx  (%lld entries; baseline: libzip directly, %.3f ms)\n", "zip writer", ours,
              ours / lib, static_cast<long long>(entries.size()), lib);

  // The whole save: the Word copy file and its companion, then the row.
  const QString db = dir.filePath(QStringLiteral("b.txdb"));
  zSvr sv;
  if (!zDbSchema::CreateFile(db) || !sv.D_StDcDb(db)) return 1;
  sv.D_ExeSqB(QStringLiteral("Insert Into msDoc (noDoc, szDoc, txDoc, obDoc) Values (1, 'p', '', ?)"), {pkg});
  const QString copy = dir.filePath(QStringLiteral("1.docx")), id = dir.filePath(QStringLiteral("1.id"));
  const QString pending = copy + QStringLiteral(".new");
  const double full = perRun(50, [&] {
    e.setSelText(QStringLiteral("x"));
    bool ok = false;
    // The editor writes the pending copy; the saved row puts it in place and
    // finds the stamp unchanged.
    Codec::writeFileAtomic(pending, e.save(FmtDoc, false, &ok));
    std::rename(QFile::encodeName(pending).constData(), QFile::encodeName(copy).constData());
    if (QFile f(id); !f.open(QIODevice::ReadOnly) || f.readAll() != "db\n1") Codec::writeFileAtomic(id, "db\n1");
    sv.D_ExeSqB(QStringLiteral("Update msDoc Set txDoc=?, obDoc=?, dyUdt=? Where noDoc=1"),
                {e.plainText(), e.save(FmtDoc), QDateTime::currentDateTime()});
  });
  const double rowOnly = perRun(50, [&] {
    sv.D_ExeSqB(QStringLiteral("Update msDoc Set txDoc=?, obDoc=?, dyUdt=? Where noDoc=1"),
                {e.plainText(), pkg, QDateTime::currentDateTime()});
  });
  std::printf("%-34s %9.3f %8.2fx  (baseline: the row update alone, %.3f ms; goal under 5 ms)\n",
              "page save (copy + row)", full, full / rowOnly, rowOnly);
  std::printf("%-34s %9.3f ms     (the save runs in one event-loop turn)\n", "longest event-loop pause", full);
  return 0;
}
