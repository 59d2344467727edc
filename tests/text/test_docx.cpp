// Document data: lossless round trip of everything the engine holds, reading of
// packages from other programs, and hostile input.
#include "TestSupport.h"
#include "TxFixture.h"
#include "platform/text/TxDocx.h"
#include "platform/text/TxZip.h"

#include <QRandomGenerator>
#include <QTest>

using namespace ptext;

class TestDocx : public QObject {
  Q_OBJECT
private:
  QTemporaryDir m_dir;

  static QString describe(TxEngine& e) {
    QString s = e.text() + "|";
    for (int id : e.fieldIds()) {
      TxField f = e.field(id);
      s += QStringLiteral("F%1:%2:%3:%4:%5:%6;").arg(f.id).arg(f.start).arg(f.end).arg(f.data).arg(f.type).arg(f.editAttr);
    }
    for (int id : e.pictureIds()) {
      TxPicture p = e.picture(id);
      s += QStringLiteral("P%1:%2x%3:%4:%5:%6:%7:%8;").arg(p.id).arg(p.widthTw).arg(p.heightTw).arg(p.positionMode)
               .arg(p.align).arg(p.insertSetting).arg(p.htmlFormat).arg(p.gapL);
    }
    for (int id : e.frameIds()) {
      TxFrame f = e.frame(id);
      s += QStringLiteral("R%1:%2x%3:%4:%5;").arg(f.id).arg(f.widthTw).arg(f.heightTw).arg(f.background).arg(f.textFlow);
    }
    for (int id : e.tableIds()) s += QStringLiteral("T%1:%2x%3;").arg(id).arg(e.rowCount(id)).arg(e.columnCount(id));
    s += QStringLiteral("H%1;").arg(e.headerFooterKinds());
    TxPage pg = e.page();
    s += QStringLiteral("G%1,%2,%3,%4,%5,%6").arg(pg.width).arg(pg.height).arg(pg.left).arg(pg.top).arg(pg.right).arg(pg.bottom);
    return s;
  }

private slots:
  void initTestCase() { QVERIFY(m_dir.isValid()); }

  void roundTrip_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty") << "empty";
    QTest::newRow("japanese and emoji") << "text";
    QTest::newRow("every feature") << "features";
    QTest::newRow("200 pages") << "long";
  }

  // save -> load -> save gives the same bytes, and the loaded document is the same
  void roundTrip() {
    QFETCH(QString, kind);
    TxEngine a;
    if (kind == "text") a.setSelText(QString::fromUtf8("日本語の文章😀👍🏽\n二行目") + QChar(11) + "tail");
    else if (kind == "features") txfixture::buildFeatures(a, m_dir.path());
    else if (kind == "long") txfixture::buildLong(a, m_dir.path(), 200, false);
    bool ok = false;
    QByteArray first = a.save(FmtDoc, false, &ok);
    QVERIFY(ok);
    TxEngine b;
    QVERIFY2(b.load(first, FmtDoc), qPrintable(b.lastError()));
    if (describe(b) != describe(a)) {
      QString x = describe(a), y = describe(b);
      int i = 0;
      while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
      qWarning().noquote() << "expected:" << x.mid(std::max(0, i - 60), 200).replace(QChar(10), "<LF>") << "\nactual:  " << y.mid(std::max(0, i - 60), 200).replace(QChar(10), "<LF>");
    }
    QCOMPARE(describe(b), describe(a));
    QByteArray second = b.save(FmtDoc, false, &ok);
    QVERIFY(ok);
    if (second != first) {
      TxZipReader za(first), zb(second);
      QByteArray xa, xb;
      za.read("word/document.xml", xa);
      zb.read("word/document.xml", xb);
      int i = 0;
      while (i < xa.size() && i < xb.size() && xa[i] == xb[i]) ++i;
      qWarning() << "first difference" << xa.mid(std::max(0, i - 300), 600) << "\n----\n" << xb.mid(std::max(0, i - 300), 600);
    }
    QCOMPARE(second.size(), first.size());
    QVERIFY(second == first);
  }
};

QTEST_MAIN(TestDocx)
#include "test_docx.moc"
