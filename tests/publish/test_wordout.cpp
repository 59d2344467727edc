// The document export to Word in its three layouts, read the way people meet
// it: LibreOffice opens each document (converted to PDF and HTML here), and the
// pages, headings, headers, contents, page numbers, bookmarks and pictures are
// checked in what it made of them.
#include "DbFixture.h"
#include "publish/books/DocxBook.h"
#include "publish/converter/PageList.h"
#include "publish/books/WordOut.h"

#include "HostileDb.h"
#include "HtmFixture.h"
#include "OfficeConvert.h"
#include "TestSupport.h"
#include "core/shared/Globals.h"
#include "editor/uTxm.h"
#include "platform/base/Prompt.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxZip.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {
QString run(const QString& prog, const QStringList& args)
{
    QProcess p;
    p.start(prog, args);
    p.waitForFinished(TestSupport::kToolBoundMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString part(const QByteArray& docx, const QString& name)
{
    ptext::TxZipReader z(docx);
    QByteArray b;
    z.read(name, b);
    return QString::fromUtf8(b);
}

// A line of each page's body that no heading holds.
const QList<QPair<qint32, QString>> kBodies = {{1002, "ページを選ぶ"},         {1003, "キーの一覧"},
                                               {1010, "二つの親の下"},         {1004, "画像を入れられます"},
                                               {1005, "他のページを指します"}, {1008, "とつなぎました"}};
} // namespace

class TestWordOut : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<uTxm> m_ed;
    QString m_out;

    WordOut::Host host()
    {
        WordOut::Host h;
        h.loadData = [this](const QByteArray& d) -> ptext::TxEngine* {
            bool ok = false;
            m_ed->SetData(d, ok, true);
            return ok ? m_ed->engine() : nullptr;
        };
        h.prepLinks = [this] { m_ed->txCnvLnk(true); };
        h.addLinks = [this](qint32 n) { m_ed->txAddLnk(n); };
        return h;
    }
    // The lists of 1002 and everything below it, with the placements added below.
    static PageList::Lists lists()
    {
        PageList::Lists l;
        l.sSet = ".";
        PageList::GetNdLst(2, "O1-1001-1002", "1001", l);
        return l;
    }
    // Converts the files with LibreOffice into the output folder; empty when it could not.
    QString convert(const QStringList& files, const QString& to)
    {
        return TestSupport::officeConvert(files, to, m_out, m_home->path() + "/lo");
    }

private slots:
    void initTestCase()
    {
        m_home = TestSupport::freshHome();
        QString err;
        QVERIFY2(openDemoDb(m_home->path(), err), qPrintable(err));
        m_out = m_home->path() + "/out/";
        QDir().mkpath(m_out);
        zSvr& db = zSvr::inst();
        // Below 1005: a page without a row, a placement without caption, a page
        // whose document is Null, and 1003 placed a second time.
        QVERIFY(TestSupport::plantPages(db, "Insert Into msDoc (noDoc, szDoc, boCod) Values (7, 'ヌル', 0)", {}));
        QVERIFY(db.D_ExeSqB("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo) Values "
                            "(1005, 9, 1, '行なし', 0, 0, 0), (1005, 1008, 2, '', 0, 0, 0), "
                            "(1005, 7, 3, 'ヌル', 0, 0, 0), (1005, 1003, 4, '再掲', 1, 0, 0)",
                            {}));
        m_ed = std::make_unique<uTxm>();
        m_ed->cOn(nullptr, 2);
        gHmMd = 0;
    }
    void cleanupTestCase()
    {
        m_ed.reset();
        zSvr::inst().D_Close();
    }

    void headingsOfEntries_data()
    {
        QTest::addColumn<int>("i");
        QTest::addColumn<QString>("outl");
        QTest::addColumn<QString>("cap");
        QTest::addColumn<QString>("heading");
        QTest::newRow("first entry") << 0 << ""
                                     << "使い方"
                                     << "使い方";
        QTest::newRow("top level") << 1 << "2"
                                   << "画像"
                                   << "２ 画像";
        QTest::newRow("deeper") << 3 << "1-12"
                                << "A b"
                                << "１－１２ A b";
        QTest::newRow("no caption") << 2 << "3"
                                    << ""
                                    << "";
    }
    void headingsOfEntries()
    {
        QFETCH(int, i);
        QFETCH(QString, outl);
        QFETCH(QString, cap);
        QFETCH(QString, heading);
        QCOMPARE(WordOut::Heading(i, outl, cap), heading);
    }

    // Each layout written, opened by LibreOffice and checked in its PDF; the
    // bookmarks and links in its HTML.
    void threeLayouts()
    {
        const PageList::Lists l = lists();
        QStringList files;
        QByteArray docs[4];
        for (int mode : {1, 2, 3}) {
            WordOut wo(host());
            docs[mode] = wo.Write(mode, 2, l);
            QVERIFY(!docs[mode].isEmpty());
            QCOMPARE(wo.aSkip.join(','), QString("7")); // the Null page is named, the others go in
            files << TestSupport::writeFile(m_out + QString("mode%1.docx").arg(mode), docs[mode]);
        }
        // Tags between exported pages lead to bookmarks; pictures only in layouts 1 and 2.
        const QString doc1 = part(docs[1], "word/document.xml");
        QCOMPARE(doc1.count("w:name=\"TG_1003\""), 1); // once, although placed twice
        for (const char* mark : {"TG_1002", "TG_1004", "TG_1010", "TG_1008"})
            QVERIFY2(doc1.contains(QString("w:name=\"%1\"").arg(mark)), mark);
        QVERIFY(doc1.contains("w:anchor=\"TG_1010\""));
        QVERIFY(!doc1.contains("TG_1001")); // no bookmark for a page outside the output
        const auto media = [](const QByteArray& d) {
            return ptext::TxZipReader(d).names().filter(QRegularExpression("^word/media/.")).size();
        };
        QCOMPARE(media(docs[1]), 1);
        QCOMPARE(media(docs[3]), 0);

        QString skip = convert(files, "pdf");
        if (skip == TestSupport::kOfficeMissing)
            QSKIP(qPrintable(skip));
        QVERIFY2(skip.isEmpty(), qPrintable(skip));
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext (poppler-utils) could not be installed");
        QString text[4];
        int pages[4] = {};
        for (int mode : {1, 2, 3}) {
            const QString pdf = m_out + QString("mode%1.pdf").arg(mode);
            text[mode] = run("pdftotext", {pdf, "-"});
            pages[mode] = run("pdfinfo", {pdf}).section("Pages:", 1).section('\n', 0, 0).trimmed().toInt();
        }
        // The pages in tree order in every layout.
        for (int mode : {1, 2, 3}) {
            int at = -1;
            for (const auto& [n, body] : kBodies) {
                const int found = int(text[mode].indexOf(body, at + 1));
                QVERIFY2(found > at, qPrintable(QString("mode %1 page %2").arg(mode).arg(n)));
                at = found;
            }
        }
        // Layouts 1 and 3: a section per page with content, each header its heading.
        QVERIFY2(pages[1] >= 6 && pages[1] <= 20, qPrintable(QString::number(pages[1])));
        QCOMPARE(pages[3], pages[1]);
        for (const char* head : {"１ ページの編集", "１－１ 共通の説明", "２ 画像", "３ タグとリンク"})
            QVERIFY2(text[1].contains(QString::fromUtf8(head)), head);
        // A page placed twice is written once, where the walk first meets it.
        QVERIFY(!text[1].contains(QString::fromUtf8("３－４ 再掲")));
        QVERIFY(!text[1].contains("行なし")); // a page without a row has no section
        // Layout 2: the contents first, then the headings in their styles, one page each.
        const QString contents = text[2].section('\f', 0, 0);
        for (const char* head : {"使い方", "１ ページの編集", "１－１ 共通の説明", "３－１ 行なし"})
            QVERIFY2(contents.contains(QString::fromUtf8(head)), head);
        QVERIFY(!contents.contains(kBodies[0].second)); // the contents have their page
        QVERIFY(pages[2] > pages[1] - 2);
        // Page numbers in the footer of every page.
        for (int mode : {1, 2})
            for (int p = 1; p <= pages[mode]; ++p)
                QVERIFY2(text[mode].section('\f', p - 1, p - 1).contains(QString::number(p)),
                         qPrintable(QString("mode %1 page %2").arg(mode).arg(p)));
        // Pictures: the page with one keeps it except in layout 3.
        const QString img1 = run("pdfimages", {"-list", m_out + "mode1.pdf"});
        const QString img3 = run("pdfimages", {"-list", m_out + "mode3.pdf"});
        QVERIFY2(img1.count('\n') > 2, qPrintable(img1));
        QCOMPARE(img3.count('\n'), 2);

        // In LibreOffice's HTML the bookmarks are anchors and the tags link to them.
        skip = convert({files[1]}, "html");
        QVERIFY2(skip.isEmpty(), qPrintable(skip));
        const QString html = QString::fromUtf8(TestSupport::readFile(m_out + "mode2.html"));
        QVERIFY2(html.contains("name=\"TG_1010\"") || html.contains("id=\"TG_1010\""), "bookmark");
        QVERIFY(html.contains("href=\"#TG_1010\""));
    }

    // A page that is no document is left out and named; nothing at all gives no file.
    void nothingToWrite()
    {
        PageList::Lists l;
        l.sPairs = "1005-7";
        l.sOutl = "";
        l.sSet = ".7.";
        WordOut wo(host());
        QVERIFY(wo.Write(1, 1, l).isEmpty());
        QCOMPARE(wo.aSkip, QStringList{"7"});
        QVERIFY(DocxBook(true).Finish().isEmpty());
        QVERIFY(!DocxBook(true).AddPage("not a package", "TG_1", ""));
        QVERIFY(gPrtNds.isEmpty()); // the partial set is given back
    }

    // The hostile database in each layout: LibreOffice opens every document and
    // finds the typed text as it was typed, the chain's last page among it.
    // (Last: it leaves the hostile database open.)
    void hostileDocuments()
    {
        QString err;
        QVERIFY2(HostileDb::open(err), qPrintable(err));
        PageList::Lists l;
        l.sSet = ".";
        QVERIFY(PageList::GetNdLst(0, "", "", l));
        QStringList files;
        for (int mode : {1, 2, 3}) {
            WordOut wo(host());
            const QByteArray doc = wo.Write(mode, 0, l);
            QVERIFY(!doc.isEmpty());
            // Every kind of picture the pages hold, each there once it is shown
            // (the layout without pictures shows none).
            int shown = 0;
            QCOMPARE(docxPictureFaults(doc, shown), QStringList());
            int held = 0;
            for (int n : HostileDb::pictureCounts())
                held += n;
            QCOMPARE(shown, mode == 3 ? 0 : held);
            files << TestSupport::writeFile(m_out + QString("hostile%1.docx").arg(mode), doc);
        }
        const QString skip = convert(files, "pdf");
        if (skip == TestSupport::kOfficeMissing)
            QSKIP(qPrintable(skip));
        QVERIFY2(skip.isEmpty(), qPrintable(skip));
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext (poppler-utils) could not be installed");
        for (int mode : {1, 2, 3}) {
            const QString t = run("pdftotext", {m_out + QString("hostile%1.pdf").arg(mode), "-"});
            const QString why = QString("mode %1\n").arg(mode) + t.left(3000);
            QVERIFY2(t.contains(HostileDb::hostile()), qPrintable(why));
            QVERIFY2(t.contains("段 12 "), qPrintable(why));
            QVERIFY2(t.contains("二つの親の下のページ"), qPrintable(why));
            QVERIFY2(t.contains("\"c\" 'd'"), qPrintable(why)); // the table
            QVERIFY2(t.contains("枠の中"), qPrintable(why)); // the text frame
        }
    }
};

QTEST_MAIN(TestWordOut)
#include "test_wordout.moc"
