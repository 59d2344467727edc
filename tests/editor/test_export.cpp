// The editor's exports as a user meets them: each save-as format writes a file
// that its reader opens, the page in the editor stays as it was (text, tags,
// edited flag), a refused or failed export says so, and page tags and links
// become addresses of the output.
#include "EditorHost.h"
#include "FileSizeLimit.h"
#include "OfficeConvert.h"
#include "TestSupport.h"
#include "core/HomeSettings.h"
#include "platform/base/Codec.h"
#include "platform/base/Prompt.h"
#include "platform/sys/Shell.h"
#include "publish/converter/yHtm.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {
// A page with a tag to page 1005, a web address, a mail address and a missing file.
void fillLinks(ptext::TxEngine& e)
{
    e.setSelText(QStringLiteral("見出し 輸出の本文 "));
    auto field = [&e](const QString& text, const QString& data) {
        e.setSelection(e.textLength(), 0);
        e.setFieldData(e.insertField(text), data);
        e.setSelection(e.textLength(), 0);
        e.setSelText(QStringLiteral(" "));
    };
    field(QStringLiteral("tagged"), QStringLiteral("TG_1005"));
    field(QStringLiteral("web"), QStringLiteral("https://example.com/x"));
    field(QStringLiteral("mail"), QStringLiteral("mailto:a@example.com"));
    field(QStringLiteral("gone"), QStringLiteral("/no/such/file.txt"));
}

QStringList fieldData(ptext::TxEngine& e)
{
    QStringList l;
    for (int id = e.nextField(0); id != 0; id = e.nextField(id))
        l << e.fieldData(id);
    return l;
}

// The text of a written document as its reader sees it.
QString readBack(const QString& file, QString& skip)
{
    const QString ext = QFileInfo(file).suffix();
    if (ext == "pdf") {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
            skip = "pdftotext (poppler-utils) could not be installed";
            return {};
        }
        QProcess p;
        p.start("pdftotext", {file, "-"});
        p.waitForFinished(TestSupport::kToolBoundMs);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    if (ext == "txt") { // plain text is written in the Japanese code page, as the editor reads it
        QString t;
        Codec::readSjisFile(file, t);
        return t;
    }
    return QString::fromUtf8(TestSupport::readFile(file)); // htm
}

// The formats LibreOffice reads back, all in one start of it.
bool readByOffice(const QString& file)
{
    const QString ext = QFileInfo(file).suffix();
    return ext == "doc" || ext == "docx" || ext == "rtf";
}
} // namespace

class TestExport : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    // Outlives each test's home: the LibreOffice profile of the program's
    // conversions, and the Word and RTF files written, read back together.
    QTemporaryDir m_kept;
    QStringList m_written;

    std::unique_ptr<EditorHost> host()
    {
        auto h = std::make_unique<EditorHost>();
        h->ed->cOn(h.get(), 2);
        fillLinks(*h->ed->engine());
        h->ed->Title(QStringLiteral("輸出"));
        h->ed->bDcEdt(true);
        h->log.clear();
        return h;
    }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        qputenv("XDG_CACHE_HOME", m_kept.filePath("cache").toUtf8());
        resetEditorGlobals(home->path());
        Prompt::Script::Clear();
        Shell::setOpener("true"); // the page view opens no browser here
        gHmMd = 0;
        gHmUrl.clear();
        gHtmMap.clear();
        gPrtNds.clear();
        yHtm::release();
    }

    void formats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::newRow("doc") << "a.doc"
                             << "a.doc";
        QTest::newRow("no extension") << "plain"
                                      << "plain.doc";
        QTest::newRow("docx") << "a.docx"
                              << "a.docx";
        QTest::newRow("rtf") << "a.rtf"
                             << "a.rtf";
        QTest::newRow("pdf") << "a.pdf"
                             << "a.pdf";
        QTest::newRow("txt") << "a.txt"
                             << "a.txt";
        QTest::newRow("htm") << "a.htm"
                             << "a.htm";
    }
    // Each format is read back by its own reader; the editor keeps its page, its
    // edited flag and its view mode.
    void formats()
    {
        QFETCH(QString, name);
        QFETCH(QString, written);
        auto h = host();
        const QString dir = home->path() + "/out/";
        Prompt::Script::Answer(Prompt::No);
        h->ed->rtAct(TxCmd::Export, dir + name);
        QVERIFY2(h->log.contains("eSaveAs:" + dir + written), qPrintable(h->log.join('|')));
        QCOMPARE(Prompt::Script::Last().text, dir + written + " に出力しました　起動しますか");
        QVERIFY(h->ed->bDcEdt());
        QCOMPARE(h->ed->engine()->viewMode(), 0);
        if (readByOffice(written)) {
            const QString kept =
                m_kept.filePath(QString("written/%1.%2").arg(QTest::currentDataTag(), QFileInfo(written).suffix()));
            QDir().mkpath(QFileInfo(kept).path());
            QVERIFY(QFile::copy(dir + written, kept));
            m_written << kept;
            return;
        }
        QString skip;
        const QString text = readBack(dir + written, skip);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        QVERIFY2(text.contains("輸出の本文") && text.contains("tagged"), qPrintable(text));
    }
    // What the formats above wrote as Word and RTF files LibreOffice opens.
    void officeFormatsOpenInLibreOffice()
    {
        if (m_written.isEmpty())
            QSKIP("no Word or RTF file was written (run with formats)");
        const QString out = m_kept.filePath("read");
        const QString err =
            TestSupport::officeConvert(m_written, "txt:Text (encoded):UTF8", out, m_kept.filePath("lo"));
        if (err == TestSupport::kOfficeMissing)
            QSKIP(TestSupport::kOfficeMissing);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        for (const QString& f : std::as_const(m_written)) {
            const QString text =
                QString::fromUtf8(TestSupport::readFile(out + "/" + QFileInfo(f).completeBaseName() + ".txt"));
            QVERIFY2(text.contains("輸出の本文") && text.contains("tagged"), qPrintable(f + ": " + text));
        }
    }

    // On a full disk an export says it failed and the file of an earlier export
    // stays whole, with no temporary file beside it.
    void fullDiskKeepsTheEarlierFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("pdf") << "a.pdf";
        QTest::newRow("docx") << "a.docx";
        QTest::newRow("txt") << "a.txt";
    }
    void fullDiskKeepsTheEarlierFile()
    {
        QFETCH(QString, name);
        auto h = host();
        const QString dir = home->path() + "/out/";
        Prompt::Script::Answer(Prompt::No);
        h->ed->rtAct(TxCmd::Export, dir + name);
        const QByteArray earlier = TestSupport::readFile(dir + name);
        QVERIFY(earlier.size() > 32);
        ptext::TxEngine* e = h->ed->engine();
        e->setSelection(0, 0);
        e->setSelText(QStringLiteral("書き足した行 "));
        h->log.clear();
        Prompt::Script::Answer(Prompt::Ok);
        {
            TestSupport::FileSizeLimit full(16);
            QVERIFY(full.ok());
            h->ed->rtAct(TxCmd::Export, dir + name);
        }
        QVERIFY(TestSupport::readFile(dir + name) == earlier);
        QCOMPARE(Prompt::Script::Last().text, dir + name + " に出力できませんでした｡");
        QVERIFY(!h->log.join('|').contains("eSaveAs"));
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    void unknownExtensionSaysSo()
    {
        auto h = host();
        Prompt::Script::Answer(Prompt::Ok);
        QString f = home->path() + "/out/a.xyz";
        h->ed->txSaveAs(f, false);
        QVERIFY(!QFileInfo::exists(f));
        QVERIFY(!h->log.join('|').contains("eSaveAs"));
        QCOMPARE(Prompt::Script::Last().text, QStringLiteral("拡張子 .xyz の形式には出力できません｡"));
        QVERIFY(h->ed->bDcEdt());
    }

    // A cancelled dialog writes nothing and asks nothing more.
    void cancelledDialog()
    {
        auto h = host();
        Prompt::Script::Text(QString());
        QString f;
        h->ed->txSaveAs(f, false);
        QVERIFY(f.isEmpty());
        QCOMPARE(Prompt::Script::Last().kind, QStringLiteral("save"));
        QCOMPARE(Prompt::Script::Last().title, QStringLiteral("文書の保存"));
        QVERIFY(!h->log.join('|').contains("eSaveAs"));
    }

    // With a home address the export links the tag to its page, keeps every web
    // and mail address, unlinks a missing file, and the editor's page keeps them all.
    void linksRewrittenInTheCopy()
    {
        auto h = host();
        gHmMd = 2;
        gHmUrl = "https://site.example/";
        ptext::TxEngine* live = h->ed->engine();
        const QStringList before = fieldData(*live);
        auto copy = std::make_unique<ptext::TxEngine>();
        copy->load(live->save(ptext::FmtSnapshot), ptext::FmtSnapshot);
        h->ed->txCnvLnk(*copy, false, nullptr);
        QCOMPARE(fieldData(*copy),
                 (QStringList{"https://site.example/pub/1005.htm", "https://example.com/x", "mailto:a@example.com"}));
        QVERIFY(copy->plainText().contains("gone"));
        QCOMPARE(fieldData(*live), before);
    }

    void tagAddresses_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("parts");
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("pageAfter");
        const QString u = "http://h/";
        QTest::newRow("site") << 2 << ""
                              << ""
                              << "1005" << u + "pub/1005.htm"
                              << "1005";
        QTest::newRow("site short number") << 2 << ""
                                           << ""
                                           << "7" << u + "pub/007.htm"
                                           << "7";
        QTest::newRow("site link placement") << 2 << ""
                                             << ""
                                             << "12_1005" << u + "pub/012_1005.htm"
                                             << "12_1005";
        QTest::newRow("site own name at root") << 2 << ""
                                               << "../top"
                                               << "1005" << u + "top.htm"
                                               << "1005";
        QTest::newRow("own name does not match 11005") << 2 << ""
                                                       << "x.html"
                                                       << "11005" << u + "pub/11005.htm"
                                                       << "11005";
        QTest::newRow("static") << 1 << ""
                                << ""
                                << "1005" << u + "1005.htm"
                                << "1005";
        QTest::newRow("in the output") << 2 << ".1005."
                                       << ""
                                       << "3_1005"
                                       << ""
                                       << "1005";
        QTest::newRow("no home") << 0 << ""
                                 << ""
                                 << "1005"
                                 << ""
                                 << "";
    }
    void tagAddresses()
    {
        QFETCH(int, mode);
        QFETCH(QString, parts);
        QFETCH(QString, own);
        QFETCH(QString, page);
        QFETCH(QString, link);
        QFETCH(QString, pageAfter);
        gHmMd = mode;
        gHmUrl = mode ? "http://h/" : "";
        gPrtNds = parts;
        if (!own.isEmpty())
            gHtmMap.insert(1005, own);
        QString l;
        uTxm::sTgLnk(page, l);
        QCOMPARE(l, link);
        QCOMPARE(page, pageAfter);
    }

    // The parts a book keeps as tags come back in the tag list.
    void tagsKeptForTheBook()
    {
        auto h = host();
        gHmMd = 2;
        gHmUrl = "http://h/";
        gPrtNds = ".1005.";
        QString tags;
        h->ed->txCnvLnk(false, &tags);
        QCOMPARE(tags, QStringLiteral(".1005."));
        QVERIFY(fieldData(*h->ed->engine()).contains("TG_1005"));
    }

    void viewAsHtml()
    {
        auto h = host();
        h->ed->rtAct(TxCmd::ViewHtml);
        const QString page = QString::fromUtf8(TestSupport::readFile(gWkFd + "$Wrk.htm"));
        QVERIFY2(page.contains("<title>輸出</title>"), qPrintable(page.left(2000)));
        QVERIFY(h->ed->bDcEdt());
    }
};

QTEST_MAIN(TestExport)
#include "test_export.moc"
