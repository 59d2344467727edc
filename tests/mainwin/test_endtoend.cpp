// The README's road on a fresh user-data folder, through the real main window:
// the demo program builds the demo database, the user opens it, edits and saves a
// page, builds the site, exports the static HTML set in both forms, a book of each
// scope and the Word document, and ends the session with unsaved edits in both page
// windows. Each output is checked as people meet it: pages against their declared
// DTD, their links and pictures, the headless browser, epubcheck and LibreOffice.
#include "MainFixture.h"
#include "PageCheck.h"
#include "RealProgram.h"
#include "WindowCheck.h"
#include "core/shared/Globals.h"
#include "core/shared/yIni.h"
#include "core/zSvr.h"
#include "editor/uTxm.h"
#include "mainwin/DemoDb.h"
#include "mainwin/PageRoad.h"
#include "mainwin/UsrMain.h"
#include "mainwin/fmDoc.h"
#include "mainwin/sbDoc.h"
#include "platform/base/Prompt.h"
#include "platform/sys/Shell.h"
#include "platform/text/TxEngine.h"
#include "publish/books/sbEpub.h"
#include "publish/books/sbExpDc.h"
#include "publish/site/HeadPicture.h"
#include "sitetools/sbHtm.h"
#include "tree/uTrX.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QLineEdit>
#include <QtTest>
#include <cmath>

#include <csignal>

namespace {

const QString kEdited = QStringLiteral("道のりで書き足した行");
const QString kMainUnsaved = QStringLiteral("主窓で保存しなかった行");
const QString kSubUnsaved = QStringLiteral("独立窓で保存しなかった行");

void typeInto(uTxm* txm, const QString& text)
{
    ptext::TxEngine* e = txm->engine();
    e->setSelection(e->textLength(), 0);
    e->setSelText(text);
    txm->bDcEdt(true);
}

// Runs a program to its end within a bound; its output, or why it failed.
bool runTool(const QString& program, const QStringList& args, QString& out,
             int seconds = TestSupport::kToolBoundMs / 1000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool done = p.waitForFinished(seconds * 1000);
    if (!done)
        p.kill();
    out = QString::fromUtf8(p.readAll());
    if (p.error() == QProcess::FailedToStart)
        out = program + ": " + p.errorString();
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Opens every menu on the way to an item, so that its enabling rules run, and clicks it.
void click(const QString& arr, int idx)
{
    for (QMenu* m : gFm->findChildren<QMenu*>())
        emit m->aboutToShow();
    QAction* a = gFm->act(arr, idx);
    QVERIFY2(a && a->isEnabled(), qPrintable(QString("%1(%2) is not there or disabled").arg(arr).arg(idx)));
    a->trigger();
}

} // namespace

// The contrast of two colours as the web's accessibility rules measure it (1 to 21).
double contrast(QColor a, QColor b)
{
    const auto lum = [](QColor c) {
        const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// What is wrong with a header picture drawn on the band colour: one colour
// only, or (for a picture with text) too few pixels that stand out from the band.
QString headerPictureFault(const QString& file, QColor band, bool text)
{
    const QImage img = QImage(file).convertToFormat(QImage::Format_ARGB32);
    if (img.isNull())
        return file + ": not a picture";
    QSet<QRgb> colours;
    int standOut = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            colours.insert(p);
            if (qAlpha(p) > 200 && contrast(QColor(p), band) >= 4.5)
                ++standOut;
        }
    if (colours.size() < 2)
        return file + ": one colour only";
    // Text strokes cover a few per cent of a title picture.
    if (text && standOut < img.width() * img.height() / 50)
        return file + QString(": %1 pixels stand out from the band %2").arg(standOut).arg(band.name());
    return QString();
}

class TestEndToEnd : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString db;

    QString site() const { return gUsrFd + "Site/demo"; }
    // The demo program builds a database (args: where, and from which source).
    static void buildDemo(const QStringList& args)
    {
        TestSupport::RealProgram demo;
        QVERIFY2(demo.start("mivory-demo", args), qPrintable(demo.why()));
        QVERIFY2(demo.waitEnd(TestSupport::kToolBoundMs), "the demo program did not end");
        QCOMPARE(demo.endFault(), QString());
    }
    static QStringList join(const QString& what, const QStringList& faults)
    {
        QStringList out;
        for (const QString& f : faults)
            out << what + ": " + f;
        return out;
    }

private slots:
    // One road: the steps run in order and each leans on the one before.
    void initTestCase()
    {
        QCoreApplication::setApplicationName("Mivory");
        home = fixture::programHome();
        const QString opened = home->filePath("opened.txt");
        const QString opener =
            TestSupport::writeFile(home->filePath("open.sh"), "#!/bin/sh\necho \"$1\" >> '" + opened.toUtf8() + "'\n");
        QFile::setPermissions(opener, QFile::permissions(opener) | QFile::ExeOwner);
        Shell::setOpener(opener);
        // The demo program builds the database where the README puts it.
        db = home->filePath(".local/share/Mivory/Dbs/demo.txdb");
        QDir().mkpath(QFileInfo(db).path());
        buildDemo({db});
        QVERIFY(QFile::exists(db));
    }
    void cleanupTestCase()
    {
        if (sbDoc* w = sbDoc::Open())
            w->close();
        fixture::closeMain();
    }

    // The user starts Mivory and opens the database with 文書ﾌｧｲﾙ > 開く.
    void openTheDemoDatabase()
    {
        TestSupport::Watchdog dog("main window opening the demo database", 120);
        Usr::Main({});
        QVERIFY(gFm);
        QVERIFY(QTest::qWaitForWindowExposed(gFm, TestSupport::kEventBoundMs));
        Prompt::Script::Text(db);
        click("mnDb", 1);
        QCOMPARE(gFm->dbPath(), db);
        QVERIFY(gFm->curNo() > 0);
    }

    void editAndSaveAPage()
    {
        gFm->tree()->SetLeaf("1002");
        QCOMPARE(gFm->curNo(), 1002);
        typeInto(gFm->editor(), "\n" + kEdited);
        click("mnEdit", 18);
        QVERIFY(!gFm->editor()->bDcEdt());
        const QString stored = zSvr::inst().R_Val("Select txDoc From msDoc Where noDoc=1002", QString()).toString();
        QVERIFY(stored.contains(kEdited));
    }

    // ｻｲﾄ > ｻｲﾄの更新 > 全てのﾍﾟｰｼﾞ writes a site whose pages pass every check.
    void buildTheSite()
    {
        if (const QString why = TestSupport::pageToolsMissing(TestSupport::PageAll); !why.isEmpty())
            QSKIP(qPrintable(why));
        TestSupport::Watchdog dog("site build", 600);
        Prompt::Script::Clear();
        click("mnRetWb", 0);
        QStringList said;
        for (const Prompt::Asked& a : Prompt::Script::AskedAll())
            said << a.kind + ": " + a.text;
        // The template folder holds the designer's work, not published pages.
        const QStringList pages =
            TestSupport::pagesUnder(site()).filter(QRegularExpression("^(?!.*/Site/demo/Template/)"));
        QStringList faults;
        if (pages.filter(QRegularExpression("/pub/|index")).isEmpty())
            faults << "no site pages were written; the program said: " + said.join(" | ");
        faults << TestSupport::checkPages(pages, TestSupport::PageAll);
        // The header shows the logo and the site's title on the design's band.
        const QString css = QString::fromUtf8(TestSupport::readFile(site() + "/cmn/navi-fx.css"));
        const auto band = QRegularExpression("#dTop \\{[^}]*background: (#[0-9a-f]{6})").match(css);
        if (!band.hasMatch())
            faults << "navi-fx.css: no band colour for #dTop";
        for (const auto& [f, text] : {std::pair{"logo.png", false}, std::pair{"title.png", true}})
            if (const QString why = headerPictureFault(site() + "/cmn/" + f, QColor(band.captured(1)), text);
                band.hasMatch() && !why.isEmpty())
                faults << why;
        if (!faults.isEmpty())
            qInfo().noquote() << faults.join('\n');
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // 一括 > HTM 出力, as a tree-menu set and as a frame set.
    void exportStaticHtml_data()
    {
        QTest::addColumn<int>("form");
        QTest::newRow("tree menu") << 0;
        QTest::newRow("frame set") << 1;
    }
    void exportStaticHtml()
    {
        QFETCH(int, form);
        if (const QString why = TestSupport::pageToolsMissing(TestSupport::PageAll); !why.isEmpty())
            QSKIP(qPrintable(why));
        TestSupport::Watchdog dog("static HTML export", 600);
        int shown = 0;
        Prompt::Script::Clear();
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* h = qobject_cast<sbHtm*>(d);
            if (!h)
                return int(QDialog::Rejected);
            ++shown;
            h->opHmt[form]->click();
            h->opFtp[0]->setChecked(true);
            h->chDel->setChecked(false);
            if (h->txHtm->text().isEmpty())
                h->txHtm->setText("index");
            h->mnRet_Click(0);
            return h->result();
        });
        for (int i = 0; i < 6; ++i)
            Prompt::Script::Answer(Prompt::Yes);
        click("mnRet", 0);
        QCOMPARE(shown, 1);
        const QStringList pages = TestSupport::pagesUnder(gUsrFd + "Htm/demo");
        QStringList said;
        for (const Prompt::Asked& a : Prompt::Script::AskedAll())
            said << a.kind + ": " + a.text;
        QVERIFY2(pages.size() > 3, qPrintable("pages: " + pages.join(' ') + "; the program said: " + said.join(" | ")));
        const QStringList faults = TestSupport::checkPages(pages, TestSupport::PageAll);
        if (!faults.isEmpty())
            qInfo().noquote() << faults.join('\n');
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // 一括 > ePub出力 of each scope, with and without the alternate address: each
    // book passes epubcheck.
    void exportBooks_data()
    {
        QTest::addColumn<int>("scope");
        QTest::newRow("all pages") << 0;
        QTest::newRow("current node") << 1;
        QTest::newRow("node and below") << 2;
    }
    void exportBooks()
    {
        QFETCH(int, scope);
        if (!QFile::exists("/usr/share/java/epubcheck.jar"))
            QSKIP("epubcheck could not be installed");
        TestSupport::Watchdog dog("EPUB export", 600);
        gFm->tree()->SetLeaf("1002");
        const QString name = QString("book%1").arg(scope);
        Prompt::Script::Clear();
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* dlg = qobject_cast<sbEpub*>(d);
            if (!dlg)
                return int(QDialog::Rejected);
            dlg->opOut[scope]->setChecked(true);
            dlg->vSpr->item(0, 1)->setText("デモの本");
            dlg->txNam->setText(name);
            dlg->cmOk_Click(0); // an identifier is made first, and the dialog stays
            if (dlg->isVisible() || dlg->result() != QDialog::Accepted)
                dlg->cmOk_Click(0);
            return dlg->result();
        });
        Prompt::Script::Answer(Prompt::Ok);
        click("mnRet", 3);
        const QString book = gUsrFd + "ePub/" + name + ".epub";
        QVERIFY2(QFileInfo(book).size() > 1000, qPrintable(Prompt::Script::Last().text));
        QString out;
        const bool clean = runTool("java", {"-jar", "/usr/share/java/epubcheck.jar", book}, out);
        if (!clean)
            qInfo().noquote() << out;
        QVERIFY2(clean, qPrintable(out));
    }

    // 一括 > 文書(txt,doc)に出力 as one Word document: LibreOffice opens it and
    // finds the page texts, the edited line among them.
    void exportWordDocument()
    {
        if (QStandardPaths::findExecutable("soffice").isEmpty())
            QSKIP("LibreOffice could not be installed");
        const QString out = home->filePath("out/");
        QDir().mkpath(out);
        {
            // the export's own hang; LibreOffice's reading below has the tool's bound
            TestSupport::Watchdog dog("Word export", 600);
            Prompt::Script::Clear();
            Prompt::Script::Dialog([](QDialog* d) {
                auto* x = qobject_cast<sbExpDc*>(d);
                if (!x)
                    return int(QDialog::Rejected);
                x->opDoc[2]->setChecked(true);
                x->opOut[0]->setChecked(true);
                x->cmOk_Click(0);
                return int(QDialog::Accepted);
            });
            Prompt::Script::Text(out + "demo.docx");
            click("mnRet", 2);
        }
        QVERIFY2(QFileInfo(out + "demo.docx").size() > 1000, qPrintable(Prompt::Script::Last().text));
        QString log;
        const QString profile = "file://" + home->filePath("lo-profile");
        QVERIFY2(runTool("soffice",
                         {"-env:UserInstallation=" + profile, "--headless", "--convert-to", "txt:Text", "--outdir", out,
                          out + "demo.docx"},
                         log),
                 qPrintable(log));
        const QString text = QString::fromUtf8(TestSupport::readFile(out + "demo.txt"));
        QVERIFY2(!text.isEmpty(), qPrintable("LibreOffice did not open the document: " + log));
        QVERIFY(text.contains(kEdited));
        const zAry titles = zSvr::inst().R_Ary(
            "Select Distinct d.szDoc From msDoc d Join tbTree t On t.noLfC = d.noDoc Where t.boHide = 0", {});
        QStringList missing;
        for (const QVariantList& r : titles.rows)
            if (!text.contains(r.value(0).toString().trimmed()))
                missing << r.value(0).toString();
        QVERIFY2(missing.isEmpty(), qPrintable("titles missing from the Word document: " + missing.join(", ")));
    }

    // A second database with a title of its own, built by the demo program from
    // its own source, opened and published the same way: its header shows its
    // own title, not the demo's, legibly on the design's band.
    void secondDatabaseShowsItsOwnTitle()
    {
        if (const QString why = TestSupport::pageToolsMissing(TestSupport::PageLinks); !why.isEmpty())
            QSKIP(qPrintable(why));
        TestSupport::Watchdog dog("second database's site build", 600);
        const QString own = QStringLiteral("私の料理メモ");
        const QString src = home->filePath("ryouri-src");
        const QString demoSrc = DemoDb::SourceDir();
        QVERIFY(QDir().mkpath(src + "/pages"));
        for (const QString& f : QDir(demoSrc + "/pages").entryList(QDir::Files))
            QVERIFY(QFile::copy(demoSrc + "/pages/" + f, src + "/pages/" + f));
        QVERIFY(QFile::copy(demoSrc + "/tree.txt", src + "/tree.txt"));
        const QString settings = QString::fromUtf8(TestSupport::readFile(demoSrc + "/site.txt"));
        QVERIFY(settings.contains("1001 title: Mivory の見本サイト"));
        TestSupport::writeFile(
            src + "/site.txt",
            QString(settings).replace("1001 title: Mivory の見本サイト", "1001 title: " + own).toUtf8());
        const QString db2 = QFileInfo(db).path() + "/ryouri.txdb";
        buildDemo({db2, src});
        if (QTest::currentTestFailed())
            return;
        Prompt::Script::Clear();
        Prompt::Script::Text(db2);
        click("mnDb", 1);
        QCOMPARE(gFm->dbPath(), db2);
        click("mnRetWb", 0);
        const QString site2 = gUsrFd + "Site/ryouri";
        QStringList faults;
        const QString top = QString::fromUtf8(TestSupport::readFile(site2 + "/pub/1001.htm"));
        if (!top.contains("src=\"../cmn/title.png\""))
            faults << "pub/1001.htm: no title picture in the header";
        const QImage title = QImage(site2 + "/cmn/title.png").convertToFormat(QImage::Format_RGB32);
        if (title != HeadPicture::Title(own))
            faults << "cmn/title.png is not the site's own title " + own;
        if (title == QImage(site() + "/cmn/title.png").convertToFormat(QImage::Format_RGB32))
            faults << "cmn/title.png shows the demo's title";
        const QString css = QString::fromUtf8(TestSupport::readFile(site2 + "/cmn/navi-fx.css"));
        const auto band = QRegularExpression("#dTop \\{[^}]*background: (#[0-9a-f]{6})").match(css);
        if (const QString why = headerPictureFault(site2 + "/cmn/title.png", QColor(band.captured(1)), true);
            !why.isEmpty())
            faults << why;
        faults << TestSupport::checkPages({site2 + "/pub/1001.htm"}, TestSupport::PageLinks);
        // The demo database again, for the rest of the road.
        Prompt::Script::Text(db);
        click("mnDb", 1);
        QCOMPARE(gFm->dbPath(), db);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // SIGTERM with unsaved edits in the main window and in the independent
    // page-edit window: the next start offers both back, each for its own page.
    void sigtermKeepsBothWindowsEdits()
    {
        TestSupport::Watchdog dog("session end with two page windows", 120);
        gFm->tree()->SetLeaf("1003");
        click("mnTree", 24);
        sbDoc* sub = sbDoc::Open();
        QVERIFY(sub);
        QVERIFY(QTest::qWaitForWindowExposed(sub, TestSupport::kEventBoundMs));
        sub->tree()->SetLeaf("1005");
        QCOMPARE(sub->curNo(), 1005);
        typeInto(sub->editor(), "\n" + kSubUnsaved);
        gFm->tree()->SetLeaf("1004");
        typeInto(gFm->editor(), "\n" + kMainUnsaved);
        Prompt::Script::Clear();
        ::raise(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!gFm->isVisible(), TestSupport::kEventBoundMs);
        QVERIFY(Prompt::Script::AskedAll().isEmpty()); // the end of a session asks nothing
        delete gFm;
        gFm = nullptr;
        yIni::release();
        zSvr::inst().D_Close();

        // The next start: every offer is answered Yes, and each page comes back.
        for (int i = 0; i < 4; ++i)
            Prompt::Script::Answer(Prompt::Yes);
        Usr::Main({});
        QVERIFY(gFm);
        QStringList offers;
        for (const Prompt::Asked& a : Prompt::Script::AskedAll())
            if (a.text.startsWith("前回の終了時に保存されていなかった編集内容があります"))
                offers << a.text;
        const bool mainBack =
            offers.join('\n').contains("1004") && gFm->editor()->engine()->plainText().contains(kMainUnsaved);
        QVERIFY2(mainBack, qPrintable(offers.join('\n')));
        QVERIFY2(offers.join('\n').contains("1005"), qPrintable(offers.join('\n')));
    }
};

QTEST_MAIN(TestEndToEnd)
#include "test_endtoend.moc"
