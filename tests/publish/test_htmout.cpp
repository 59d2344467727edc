// The static HTML export of the demo database in both forms, as a reader meets
// it: every page parses, every link between the files resolves, the tree menu
// opens in a real browser without a script error, and titles and page texts
// come out as typed. Also the menu ids, the removal of an earlier export and a
// page placed below itself.
#include "DbFixture.h"
#include "publish/export/HtmOut.h"
#include "platform/base/FailStep.h"
#include "publish/converter/yHtm.h"

#include "FileSizeLimit.h"
#include "HostileDb.h"
#include "HtmFixture.h"
#include "PageCheck.h"
#include "TestSupport.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "editor/uTxm.h"
#include "mainwin/PageSource.h"
#include "mainwin/DemoDb.h"
#include "platform/base/Prompt.h"
#include "platform/text/TxEngine.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QUrl>
#include <QtTest>
#include <optional>

namespace {
QString fileText(const QString& f) { return QString::fromUtf8(TestSupport::readFile(f)); }

// Every file below a folder with its bytes, by relative path.
QMap<QString, QByteArray> snapshot(const QString& d)
{
    QMap<QString, QByteArray> m;
    QDirIterator it(d, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        m.insert(QDir(d).relativeFilePath(f), TestSupport::readFile(f));
    }
    return m;
}

// The entries of a snapshot that belong to the files named by bases: each file
// "<base>.htm" and its picture folder "<base>_Images".
QMap<QString, QByteArray> filesOf(const QMap<QString, QByteArray>& all, const QStringList& bases)
{
    static const QRegularExpression re("^(.+?)(?:\\.htm|_Images/.*)$");
    QMap<QString, QByteArray> m;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (bases.contains(re.match(it.key()).captured(1)))
            m.insert(it.key(), it.value());
    return m;
}

// Runs the page in the headless browser: the DOM after its scripts, and the
// console's error lines.
bool browse(const QString& file, QString& dom, QString& errors)
{
    const QString exe = QStandardPaths::findExecutable("chromium-headless-shell");
    QProcess p;
    p.start(exe,
            {"--no-sandbox", "--disable-gpu", "--enable-logging=stderr", "--v=0", "--allow-file-access-from-files",
             "--virtual-time-budget=3000", "--dump-dom", QUrl::fromLocalFile(file).toString()});
    if (!p.waitForFinished(TestSupport::kToolBoundMs))
        return false;
    dom = QString::fromUtf8(p.readAllStandardOutput());
    const QStringList err = QString::fromUtf8(p.readAllStandardError()).split('\n');
    for (const QString& l : err)
        if (l.contains("Uncaught") || l.contains("ERROR:CONSOLE") || l.contains("Error:"))
            errors += l + '\n';
    return true;
}
} // namespace

class TestHtmOut : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<uTxm> m_ed;
    std::unique_ptr<PageSource> m_src;
    QStringList m_msgs;
    int m_loads = 0; // pages the walk converted itself

    // The main window's host: pages converted on the walk or ahead on worker
    // threads, each in an engine of its own with its own picture format.
    HtmOut::Host host()
    {
        if (!m_src)
            m_src = std::make_unique<PageSource>(*m_ed);
        HtmOut::Host h = m_src->HtmOutHost([this](const QString& s) { m_msgs << s; });
        h.loadPage = [this, load = h.loadPage](qint32 n, const QString& sCap) {
            ++m_loads;
            return load(n, sCap);
        };
        return h;
    }

    static void addPage(int no, const QString& title, int parent, int order, const QString& body, int link = 0)
    {
        ptext::TxEngine eng;
        DemoDb::FillPage(eng, body, QString());
        zSvr& db = zSvr::inst();
        if (!db.R_Val("Select noDoc From msDoc Where noDoc = ?", {}, {no}).isValid())
            QVERIFY(TestSupport::plantPages(
                db, "Insert Into msDoc (noDoc, szDoc, obDoc, boCod, dyUdt) Values (?, ?, ?, 0, ?)",
                {no, title, eng.save(ptext::FmtDoc), QDateTime::currentDateTime()}));
        QVERIFY(db.D_ExeSqB("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo) "
                            "Values (?, ?, ?, ?, ?, 0, 0)",
                            {parent, no, order, title, link}));
    }

    // A page of the given data with a placement under parent and, when linkUnder is
    // set, a link placement under that page too.
    static void addPageData(int no, const QString& title, int parent, int order, const QByteArray& data, int linkUnder)
    {
        zSvr& db = zSvr::inst();
        QVERIFY(TestSupport::plantPages(db,
                                        "Insert Into msDoc (noDoc, szDoc, obDoc, boCod, dyUdt) Values (?, ?, ?, 0, ?)",
                                        {no, title, data, QDateTime::currentDateTime()}));
        for (const auto& [par, link] : {std::pair{parent, 0}, std::pair{linkUnder, 1}})
            if (par != 0)
                QVERIFY(db.D_ExeSqB("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo) "
                                    "Values (?, ?, ?, ?, ?, 0, 0)",
                                    {par, no, order + 50, title, link}));
    }

    HtmOpts opts(int iRet, const QString& top = QString())
    {
        HtmOpts o;
        o.iRet = iRet;
        o.sTpNm = top;
        o.bOpen = false;
        return o;
    }

private slots:
    void initTestCase()
    {
        m_home = TestSupport::freshHome();
        QString err;
        QVERIFY2(openDemoDb(m_home->path(), err), qPrintable(err));
        // Ten more pages below the top page, so that entries get letter ids, one
        // of them with a child; a page with the markers and quotes in its title
        // and body; a page shown only through a link placement.
        for (int i = 0; i < 10; ++i)
            addPage(2001 + i, QString("追加 %1").arg(i + 1), 1001, 20 + i, "追加のページ\n");
        addPage(2100, "孫", 2006, 1, "孫のページ\n");
        addPage(2200, "A~B 'q' <x> & y @|?", 1002, 9, "本文に [MENU] と [TITLE] と \"~\"\n");
        addPage(2300, "リンクだけ", 1006, 9, "リンクだけのページ\n", 1);
        m_ed = std::make_unique<uTxm>();
        m_ed->cOn(nullptr, 2);
    }
    void init()
    {
        defaultFormats();
        Prompt::Script::Clear();
        m_msgs.clear();
    }
    void cleanupTestCase()
    {
        m_ed.reset();
        yHtm::release();
        zSvr::inst().D_Close();
    }

    void menuIds()
    {
        QString id = "0";
        QStringList seen;
        for (int i = 0; i < 70; ++i) {
            HtmOut::NxtMnId(id, 1);
            seen << id;
        }
        QCOMPARE(seen[0], QString("1"));
        QCOMPARE(seen[9], QString("A"));
        QCOMPARE(seen[35], QString("a"));
        QCOMPARE(seen[61], QString(QChar(0x4E00)));
        QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), 70);
        // Two positions that differ only in letter case stay two entries.
        QVERIFY(!seen.contains("1") || seen.indexOf("A") != seen.indexOf("a"));
        HtmOut::NxtMnId(id, 10);
        QVERIFY(id.endsWith('0'));
    }

    void topName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("plain") << "index.htm" << true;
        QTest::newRow("climbs out") << "../x.htm" << false;
        QTest::newRow("absolute") << "/tmp/x.htm" << false;
        QTest::newRow("folder") << "a/b.htm" << false;
        QTest::newRow("backslash") << "a\\b.htm" << false;
        QTest::newRow("hidden") << ".mivory-export" << false;
    }
    void topName()
    {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        QCOMPARE(HtmOut::TopNameOk(name), ok);
    }

    void refusedTopNameWritesNothing()
    {
        HtmOut o(host());
        Prompt::Script::Answer(Prompt::Ok);
        QVERIFY(!o.Run(opts(1, "../escape.htm")));
        QVERIFY(Prompt::Script::Last().text.contains("ﾌｧｲﾙ名"));
        QVERIFY(!QFileInfo::exists(gUsrFd + "Htm/escape.htm"));
    }

    // The tree-menu form: one file per visible placement, valid pages, every
    // link resolving, the menu marked down to each page.
    void treeMenuPages()
    {
        HtmOut o(host());
        Prompt::Script::Answer(Prompt::Yes); // remove the earlier export's files, when asked
        Prompt::Script::Answer(Prompt::Yes); // the protected demo page may be written
        QVERIFY(o.Run(opts(1, "index.htm")));
        const QString sFd = HtmOut::Folder();
        QCOMPARE(sFd, gUsrFd + "Htm/demo");
        for (const char* f : {"index.htm", "1002.htm", "1003.htm", "1003_1010.htm", "1010.htm", "1012.htm", "2006.htm",
                              "2100.htm", "2200.htm", "1006_2300.htm", "cmn/menu.js", "cmn/page-fx.css"})
            QVERIFY2(QFileInfo::exists(sFd + "/" + f), f);
        QVERIFY(!QFileInfo::exists(sFd + "/1011.htm")); // hidden
        QVERIFY(!QFileInfo::exists(sFd + "/1001.htm")); // written under the first-page name
        QCOMPARE(TestSupport::checkPages(TestSupport::pagesUnder(sFd), TestSupport::PageLinks), QStringList());

        const QString p = fileText(sFd + "/2100.htm");
        QVERIFY(TestSupport::readFile(sFd + "/2100.htm").startsWith("\xEF\xBB\xBF"));
        QVERIFY2(p.startsWith("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\""),
                 qPrintable(p.left(300)));
        // The menu is written once, for all pages; the page calls it with its entry
        // and shows the way down to itself to a reader without scripts.
        QVERIFY2(p.contains("<script type=\"text/javascript\" src=\"cmn/tree.js\"></script>"), qPrintable(p));
        QVERIFY(p.contains("fnMenu('1A1');"));
        QVERIFY(p.contains("<noscript><p><a href=\"index.htm\">"));
        QVERIFY(p.contains("<a href=\"2006.htm\">追加 6</a> &gt; <span class=\"act\">孫</span></p></noscript>"));
        QVERIFY(!p.contains("<li id=\"L11\""));
        QVERIFY(fileText(sFd + "/cmn/tree.js").contains("<li id=\"L11\" class=\"clp\""));
        QVERIFY(p.contains(" | 孫</title>"));
        QVERIFY(!p.contains("\r\n\r\n"));
        // Every page valid against the document type it declares, every local link resolving.
        if (const QString missing = TestSupport::pageToolsMissing(); !missing.isEmpty())
            qInfo("SKIP page check: %s", qPrintable(missing));
        else {
            const QStringList faults = TestSupport::checkPages(TestSupport::pagesUnder(sFd));
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        }

        // Typed titles and page texts come out as typed.
        const QString odd = fileText(sFd + "/2200.htm");
        QVERIFY2(odd.contains("A~B 'q' &lt;x&gt; &amp; y @|?</title>"), qPrintable(odd.left(1500)));
        QVERIFY(odd.contains("<span class=\"act\">A~B 'q' &lt;x&gt; &amp; y @|?</span>"));
        QVERIFY(odd.contains("[MENU] と [TITLE] と"));
        QCOMPARE(odd.count("fnMenu("), 1);
        QCOMPARE(m_msgs.filter("を出力しました").size(), QDir(sFd).entryList({"*.htm"}, QDir::Files).size());
    }

    // In the browser an entry with a letter id opens its list when clicked, and
    // its link opens its page; no script error on the way.
    void treeMenuInTheBrowser()
    {
        if (QStandardPaths::findExecutable("chromium-headless-shell").isEmpty())
            QSKIP("chromium-headless-shell could not be installed: the menu cannot be tried in a browser");
        HtmOut o(host());
        Prompt::Script::Answer(Prompt::Yes);
        Prompt::Script::Answer(Prompt::Yes);
        QVERIFY(o.Run(opts(1, "index.htm")));
        const QString sFd = HtmOut::Folder();
        // As the reader sees it: the menu opened down to the page and the page
        // marked, every page listed and linked; every page passes the whole check.
        QString dom, errors;
        QVERIFY(browse(sFd + "/2100.htm", dom, errors));
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        QVERIFY2(dom.contains("<li id=\"L1\" class=\"exp\" onclick=\"fnTree('1')\">"), qPrintable(dom));
        QVERIFY(dom.contains("<ul id=\"U1\" class=\"exp\" onclick=\"fnTree()\" style=\"display: block;\">"));
        QVERIFY(dom.contains("<li id=\"L1A\" class=\"exp\" onclick=\"fnTree('1A')\">"));
        QVERIFY(dom.contains("<li id=\"L1A1\"><a href=\"2100.htm\"><span class=\"act\">孫</span></a></li>"));
        QVERIFY(dom.contains("<li id=\"L11\" class=\"clp\""));
        const int menu = int(dom.indexOf("<div id=\"vLeft\">"));
        QCOMPARE(dom.mid(menu, dom.indexOf("<noscript>", menu) - menu).count("class=\"act\""), 1);
        for (const QString& f : QDir(sFd).entryList({"*.htm"}, QDir::Files))
            QVERIFY2(dom.indexOf("<a href=\"" + f + "\">", menu) > menu, qPrintable(f));
        if (const QString missing = TestSupport::pageToolsMissing(TestSupport::PageAll); !missing.isEmpty())
            qInfo("SKIP page check: %s", qPrintable(missing));
        else {
            const QStringList faults = TestSupport::checkPages(TestSupport::pagesUnder(sFd), TestSupport::PageAll);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        }

        const QString page = fileText(sFd + "/1002.htm");
        QVERIFY(fileText(sFd + "/cmn/tree.js").contains("<li id=\"L1A\" class=\"clp\""));
        const QString probe =
            "<script type=\"text/javascript\">"
            "document.addEventListener('click', function (e) { if (window.keep) e.preventDefault(); }, true);"
            "window.keep = true;"
            "document.querySelector('#L1A > a').click();"
            "var ul = document.getElementById('U1A');"
            "document.body.setAttribute('data-probe', document.getElementById('L1A').className + ',' + "
            "ul.style.display + ',' + getComputedStyle(ul).display + ',' + document.getElementById('L1').className);"
            "</script></body>";
        TestSupport::writeFile(sFd + "/probe1.htm", QString(page).replace("</body>", probe).toUtf8());
        QVERIFY(browse(sFd + "/probe1.htm", dom, errors));
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        QVERIFY2(dom.contains("data-probe=\"exp,block,block,exp\""), qPrintable(dom.right(600)));

        const QString go =
            "<script type=\"text/javascript\">document.querySelector('#L1A > a').click();</script></body>";
        TestSupport::writeFile(sFd + "/probe2.htm", QString(page).replace("</body>", go).toUtf8());
        QVERIFY(browse(sFd + "/probe2.htm", dom, errors));
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        QVERIFY2(dom.contains("<span class=\"act\">追加 6</span>"), qPrintable(dom.left(600)));
        QFile::remove(sFd + "/probe1.htm");
        QFile::remove(sFd + "/probe2.htm");
    }

    // The frame set: pages without menus, the navigation page and the frame set,
    // a page shown only through a link placement written too. A first-page name
    // names the frame set only; the start page keeps its own file.
    void frameSet_data()
    {
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("frameFile");
        QTest::newRow("no first-page name") << ""
                                            << "frame.htm";
        QTest::newRow("first-page name") << "index.htm"
                                         << "index.htm";
    }
    void frameSet()
    {
        QFETCH(QString, top);
        QFETCH(QString, frameFile);
        HtmOut o(host());
        Prompt::Script::Answer(Prompt::Yes); // remove the earlier export's files, when asked
        QVERIFY(o.Run(opts(2, top)));
        Prompt::Script::Clear();
        const QString sFd = HtmOut::Folder();
        for (const char* f : {"navi.htm", "1001.htm", "1003.htm", "1010.htm", "2300.htm", "2200.htm"})
            QVERIFY2(QFileInfo::exists(sFd + "/" + f), f);
        QVERIFY(fileText(sFd + "/" + frameFile).contains("<frameset"));
        QVERIFY(!fileText(sFd + "/1001.htm").contains("<frameset"));
        QVERIFY(!QFileInfo::exists(sFd + "/1011.htm"));
        QCOMPARE(TestSupport::checkPages(TestSupport::pagesUnder(sFd), TestSupport::PageLinks), QStringList());
        const QString nav = fileText(sFd + "/navi.htm");
        QVERIFY(nav.contains("li.li1 {margin-left:0px}"));
        QVERIFY(nav.contains("li.li2 {margin-left:15px}"));
        QVERIFY(nav.contains("<a href=\"2200.htm\" target=\"main\">A~B 'q' &lt;x&gt; &amp; y @|?</a>"));
        QVERIFY(nav.contains("<li class=\"li4\"><a href=\"1010.htm\" target=\"main\">"));
        const QString fr = fileText(sFd + "/" + frameFile);
        QVERIFY(fr.contains("<frame name=\"main\" src=\"1001.htm\">"));
        const QString pg = fileText(sFd + "/2200.htm");
        QVERIFY(pg.contains("[MENU] と [TITLE]"));
        // Each file declares what it is: the frame set Frameset, the others Transitional.
        QVERIFY2(fr.startsWith("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\""),
                 qPrintable(fr.left(200)));
        for (const char* f : {"navi.htm", "1001.htm", "2200.htm"})
            QVERIFY2(fileText(sFd + "/" + f).contains("//DTD HTML 4.01 Transitional//EN"), f);
        if (const QString missing = TestSupport::pageToolsMissing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QStringList faults = TestSupport::checkPages(TestSupport::pagesUnder(sFd));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // Emptying first removes what an earlier export wrote and nothing else.
    void emptyFirstKeepsTheUsersFiles()
    {
        HtmOut o(host());
        Prompt::Script::Answer(Prompt::Yes);
        Prompt::Script::Answer(Prompt::Yes);
        QVERIFY(o.Run(opts(1)));
        const QString sFd = HtmOut::Folder();
        TestSupport::writeFile(sFd + "/notes.txt", "mine");
        TestSupport::writeFile(sFd + "/favicon.ico", "icon");
        QVERIFY(QFileInfo::exists(sFd + "/1001.htm"));
        QVERIFY(zSvr::inst().D_ExeSq("Update tbTree Set boHide = 1 Where noLfC = 2001"));
        Prompt::Script::Clear();
        Prompt::Script::Answer(Prompt::Yes); // remove the earlier export's files
        QVERIFY(o.Run(opts(2)));
        QCOMPARE(Prompt::Script::AskedAll().value(0).text,
                 sFd + " にある前回のHTM出力のﾌｧｲﾙを削除してから書き込みます｡よろしいですか");
        QVERIFY(QFileInfo::exists(sFd + "/notes.txt"));
        QVERIFY(QFileInfo::exists(sFd + "/favicon.ico"));
        QVERIFY(!QFileInfo::exists(sFd + "/2001.htm"));
        QVERIFY(!QFileInfo::exists(sFd + "/cmn"));
        QVERIFY(fileText(sFd + "/frame.htm").contains("href=\"favicon.ico\""));
        QVERIFY(zSvr::inst().D_ExeSq("Update tbTree Set boHide = 0 Where noLfC = 2001"));
    }

    // Both forms ask before they write a protected page; answering No keeps the
    // hand-edited file of the earlier export, also when its files are removed first.
    void protectedPageKeepsItsFile_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("then");
        QTest::addColumn<bool>("empty");
        QTest::newRow("frame set, then tree menu, emptying first") << 2 << 1 << true;
        QTest::newRow("tree menu, then frame set, emptying first") << 1 << 2 << true;
        QTest::newRow("frame set twice, writing over") << 2 << 2 << false;
    }
    void protectedPageKeepsItsFile()
    {
        QFETCH(int, first);
        QFETCH(int, then);
        QFETCH(bool, empty);
        const QString sAsk = "保護されたページ のﾍﾟｰｼﾞは Htm出力保護が指定されていますが、新しくHtm出力してよいですか";
        HtmOut o(host());
        const QString sFd = HtmOut::Folder();
        HtmOpts once = opts(first);
        once.bAsked = true;
        QVERIFY(o.Run(once));
        TestSupport::writeFile(sFd + "/1012.htm", "hand-edited");
        Prompt::Script::Clear();
        Prompt::Script::Answer(Prompt::No);
        HtmOpts again = opts(then);
        again.bDel = empty;
        again.bAsked = true;
        QVERIFY(o.Run(again));
        QStringList asked;
        for (const Prompt::Asked& a : Prompt::Script::AskedAll())
            asked << a.text;
        QCOMPARE(asked, QStringList{sAsk});
        QCOMPARE(fileText(sFd + "/1012.htm"), QString("hand-edited"));
        QVERIFY(QFileInfo::exists(sFd + "/1001.htm"));
        // The next run that empties the folder asks again and writes it on Yes.
        Prompt::Script::Clear();
        Prompt::Script::Answer(Prompt::Yes);
        QVERIFY(o.Run(again));
        QVERIFY(fileText(sFd + "/1012.htm").contains("この配置はHTML出力から保護されています。"));
    }

    // A protected placement with children (使い方 above the page with the picture),
    // kept with いいえ answered at once while workers convert ahead: its file, its
    // picture folder and every file of its subtree stay exactly as the earlier
    // export left them, whether the page's picture changed since or the user
    // touched up the exported picture by hand; the rest of the set is new.
    void keptSubtreeStaysExactly_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("touchedUp");
        for (const int form : {1, 2})
            for (const bool empty : {true, false})
                for (const bool touchedUp : {false, true})
                    QTest::newRow(qPrintable(QString("%1, %2, picture %3")
                                                 .arg(form == 1 ? "tree menu" : "frame set",
                                                      empty ? "emptying first" : "writing over",
                                                      touchedUp ? "touched up" : "changed")))
                        << form << empty << touchedUp;
    }
    void keptSubtreeStaysExactly()
    {
        QFETCH(int, form);
        QFETCH(bool, empty);
        QFETCH(bool, touchedUp);
        zSvr& db = zSvr::inst();
        const QVariant doc = db.R_Val("Select obDoc From msDoc Where noDoc = 1004", QVariant());
        QVERIFY(db.D_ExeSq("Update tbTree Set boHogo = 1 Where noLfP = 1001 And noLfC = 1002"));
        const auto restore = qScopeGuard([&db, doc] {
            db.D_ExeSq("Update tbTree Set boHogo = 0 Where noLfP = 1001 And noLfC = 1002");
            TestSupport::plantPages(db, "Update msDoc Set obDoc = ? Where noDoc = 1004", {doc});
        });
        const QString sFd = HtmOut::Folder();
        HtmOut o(host());
        o.nWorkers = 4;
        HtmOpts once = opts(form);
        once.bAsked = true;
        Prompt::Script::Answer(Prompt::Yes); // 使い方
        Prompt::Script::Answer(Prompt::Yes); // the demo's protected page
        QVERIFY(o.Run(once));
        const QStringList pics = QDir(sFd + "/1004_Images").entryList(QDir::Files);
        QVERIFY2(!pics.isEmpty(), "the page with the picture exported none");
        if (touchedUp) {
            TestSupport::writeFile(sFd + "/1004_Images/" + pics.first(), "touched up by hand");
        } else {
            const QString pic = m_home->path() + "/pics/changed.png";
            QVERIFY(HostileDb::detail::alphaPicture(pic));
            QVERIFY(TestSupport::plantPages(
                db, "Update msDoc Set obDoc = ? Where noDoc = 1004",
                {DemoDb::PageData("絵を替えた\n[picture:changed.png]\n", QFileInfo(pic).path())}));
        }
        // The files of 使い方 and of the placements below it (a link placement in
        // the tree menu; the frame set writes that page from its own placement).
        const QStringList bases = form == 1 ? QStringList{"1002", "1003", "1004", "1005", "2200", "1003_1010"}
                                            : QStringList{"1002", "1003", "1004", "1005", "2200"};
        const auto kept = filesOf(snapshot(sFd), bases);
        QVERIFY(kept.contains("1004.htm") && kept.contains("1004_Images/" + pics.first()));
        Prompt::Script::Clear();
        Prompt::Script::Answer(Prompt::No);
        Prompt::Script::Answer(Prompt::No);
        HtmOpts again = opts(form);
        again.bDel = empty;
        again.bAsked = true;
        QVERIFY(o.Run(again));
        QCOMPARE(Prompt::Script::AskedAll().size(), 2);
        const auto after = snapshot(sFd);
        const auto now = filesOf(after, bases);
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            QVERIFY2(now.value(it.key()) == it.value(), qPrintable(it.key() + " is not as it was kept"));
        QCOMPARE(now.keys(), kept.keys());
        QVERIFY(after.contains("1001.htm") && after.contains("1006.htm"));
        QVERIFY2(QDir(gWkFd).entryList({"pipe*"}, QDir::Dirs).isEmpty(), "scratch folders left behind");
    }

    // A kept page of the other form, with the earlier export's files removed
    // first: the files it names (the tree menu's style sheets and scripts, the
    // pages its menu leads to) stay with it, so every page of the set loads
    // without a broken link or a script error.
    void keptPageKeepsWhatItLinksTo_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("then");
        QTest::newRow("tree menu, then frame set") << 1 << 2;
        QTest::newRow("frame set, then tree menu") << 2 << 1;
    }
    void keptPageKeepsWhatItLinksTo()
    {
        QFETCH(int, first);
        QFETCH(int, then);
        if (const QString missing = TestSupport::pageToolsMissing(TestSupport::PageAll); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString sFd = HtmOut::Folder();
        HtmOut o(host());
        HtmOpts once = opts(first);
        once.bAsked = true;
        Prompt::Script::Answer(Prompt::Yes);
        QVERIFY(o.Run(once));
        const QByteArray page = TestSupport::readFile(sFd + "/1012.htm");
        Prompt::Script::Clear();
        Prompt::Script::Answer(Prompt::No);
        HtmOpts again = opts(then);
        again.bAsked = true;
        QVERIFY(o.Run(again));
        QCOMPARE(TestSupport::readFile(sFd + "/1012.htm"), page);
        const QStringList faults = TestSupport::checkPages(TestSupport::pagesUnder(sFd), TestSupport::PageAll);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // A full disk met while the export writes its files: the run stops, says which
    // file, and leaves the earlier export whole. The disk fills once the database's
    // marks are written, at the clearing of what a killed run left beside it, or
    // at the kept protected page the run brings in from the earlier export.
    void fullDiskSaysWhy_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<bool>("atKeptPage");
        QTest::newRow("tree menu") << 1 << false;
        QTest::newRow("frame set") << 2 << false;
        QTest::newRow("tree menu, at a kept page") << 1 << true;
        QTest::newRow("frame set, at a kept page") << 2 << true;
    }
    void fullDiskSaysWhy()
    {
        QFETCH(int, form);
        QFETCH(bool, atKeptPage);
        const QString sFd = HtmOut::Folder();
        HtmOut o(host());
        HtmOpts once = opts(form);
        once.bAsked = true;
        Prompt::Script::Answer(Prompt::Yes);
        QVERIFY(o.Run(once));
        HtmOut::EndSweep();
        const auto before = snapshot(sFd);
        QVERIFY(before.contains("1012.htm"));
        const QString st = HtmOut::StageFolder(sFd);
        std::optional<TestSupport::FileSizeLimit> full;
        Prompt::Script::Clear();
        if (atKeptPage) {
            Prompt::Script::Answer(Prompt::No);
            FailStep::failAt = [](const QString& s) { return s == "htm-carry"; };
        } else {
            QVERIFY(QDir().mkpath(st));
            TestSupport::writeFile(st + "/.mivory-staging", "");
            TestSupport::writeFile(st + "/1001.htm", "half");
            FailStep::failAt = [&full](const QString& s) {
                if (s == "htm-clear" && !full)
                    full.emplace(64);
                return false;
            };
        }
        HtmOpts again = opts(form);
        again.bAsked = true;
        const bool ok = o.Run(again);
        FailStep::failAt = nullptr;
        QVERIFY(atKeptPage || (full && full->ok()));
        full.reset();
        QVERIFY(!ok);
        QVERIFY2(
            Prompt::Script::Last().text.startsWith("HTM出力できませんでした｡\n" + st + (atKeptPage ? "/1012.htm" : "/"))
                && Prompt::Script::Last().text.endsWith(" を書き込めません｡"),
            qPrintable(Prompt::Script::Last().text));
        QCOMPARE(snapshot(sFd), before);
        QVERIFY(!QFileInfo::exists(st));
        QVERIFY(QDir(gWkFd).entryList({"pipe*"}, QDir::Dirs).isEmpty());
    }

    // A run interrupted at a page (a kill, a full disk) leaves the previous
    // export exactly as it was, whether it was to be emptied first or written
    // over, and nothing beside it; the next run works.
    void interruptedRunKeepsThePreviousExport_data()
    {
        QTest::addColumn<int>("failAt");
        QTest::addColumn<bool>("empty");
        QTest::newRow("first page, emptying first") << 1 << true;
        QTest::newRow("later page, emptying first") << 6 << true;
        QTest::newRow("later page, writing over") << 6 << false;
    }
    void interruptedRunKeepsThePreviousExport()
    {
        QFETCH(int, failAt);
        QFETCH(bool, empty);
        HtmOut o(host());
        const QString sFd = HtmOut::Folder();
        Prompt::Script::Answer(Prompt::Yes);
        QVERIFY(o.Run(opts(2)));
        TestSupport::writeFile(sFd + "/notes.txt", "mine");
        const auto before = snapshot(sFd);
        QVERIFY(before.contains("frame.htm") && before.contains("navi.htm"));
        int n = 0;
        FailStep::failAt = [&n, failAt](const QString& s) { return s == "htm-page" && ++n == failAt; };
        HtmOpts again = opts(1, "index.htm");
        again.bDel = empty;
        Prompt::Script::Answer(Prompt::Yes);
        const bool ok = o.Run(again);
        FailStep::failAt = nullptr;
        QVERIFY(!ok);
        QVERIFY(Prompt::Script::Last().text.startsWith("HTM出力できませんでした｡"));
        QCOMPARE(snapshot(sFd), before);
        QVERIFY(!QFileInfo::exists(HtmOut::StageFolder(sFd)));
        Prompt::Script::Answer(Prompt::Yes);
        QVERIFY(o.Run(again));
        QVERIFY(QFileInfo::exists(sFd + "/index.htm"));
        QCOMPARE(QFileInfo::exists(sFd + "/frame.htm"), !empty);
        QCOMPARE(fileText(sFd + "/notes.txt"), QString("mine"));
    }

    // What a killed run left beside the export goes at the next run; a folder
    // of that name that is not such a build is never touched.
    void leftoverOfAKilledRun()
    {
        HtmOut o(host());
        const QString sFd = HtmOut::Folder();
        const QString st = HtmOut::StageFolder(sFd);
        Prompt::Script::Answer(Prompt::Yes);
        QVERIFY(o.Run(opts(1)));
        QVERIFY(!QFileInfo::exists(sFd + "/.mivory-staging"));
        QDir().mkpath(st + "/sub");
        TestSupport::writeFile(st + "/.mivory-staging", "");
        TestSupport::writeFile(st + "/sub/half.htm", "half");
        Prompt::Script::Answer(Prompt::Yes);
        QVERIFY(o.Run(opts(1)));
        QVERIFY(!QFileInfo::exists(st));
        QDir().mkpath(st);
        TestSupport::writeFile(st + "/1001.htm", "another database's export");
        const auto before = snapshot(sFd);
        Prompt::Script::Answer(Prompt::Yes);
        QVERIFY(!o.Run(opts(1)));
        QCOMPARE(Prompt::Script::Last().text, "HTM出力できませんでした｡\n" + st + " を作成できません｡");
        QCOMPARE(fileText(st + "/1001.htm"), QString("another database's export"));
        QCOMPARE(snapshot(sFd), before);
        QDir(st).removeRecursively();
    }

    // A run killed while it makes its stage leaves a folder the next run knows as
    // its own and removes, however far the making got; the export then goes on.
    void stageLeftByAKill_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("holds");
        QTest::newRow("stage, the mark's temporary file") << ".new~"
                                                          << ".mivory-staging.3fa2c1.tmp";
        QTest::newRow("stage, nothing") << ".new~" << QString();
        QTest::newRow("making, the mark") << ".mk~"
                                          << ".mivory-staging";
        QTest::newRow("making, the mark's temporary file") << ".mk~"
                                                           << ".mivory-staging.3fa2c1.tmp";
        QTest::newRow("making, nothing") << ".mk~" << QString();
    }
    void stageLeftByAKill()
    {
        QFETCH(QString, folder);
        QFETCH(QString, holds);
        HtmOut o(host());
        const QString sFd = HtmOut::Folder();
        const QString left = sFd + folder;
        QVERIFY(QDir().mkpath(left));
        if (!holds.isEmpty())
            TestSupport::writeFile(left + "/" + holds, "");
        Prompt::Script::Answer(Prompt::Yes);
        QVERIFY2(o.Run(opts(1)), qPrintable(Prompt::Script::Last().text));
        QVERIFY(!QFileInfo::exists(left));
        QVERIFY(QFileInfo::exists(sFd + "/1001.htm"));
    }

    // A kill between making the stage's folder and writing its mark: the next
    // run removes what it left and writes the export.
    void killWhileTheStageIsMade()
    {
        HtmOut o(host());
        const QString sFd = HtmOut::Folder();
        FailStep::failAt = [](const QString& s) { return s == "htm-stage"; };
        Prompt::Script::Answer(Prompt::Yes);
        const bool cut = o.Run(opts(1));
        FailStep::failAt = nullptr;
        QVERIFY(!cut);
        Prompt::Script::Answer(Prompt::Yes);
        QVERIFY2(o.Run(opts(1)), qPrintable(Prompt::Script::Last().text));
        QVERIFY(QFileInfo::exists(sFd + "/1001.htm"));
        HtmOut::EndSweep();
        const QFileInfo fi(sFd);
        QCOMPARE(QDir(fi.path()).entryList({fi.fileName() + ".*"}, QDir::AllEntries | QDir::Hidden), QStringList());
    }

    // A run killed while it clears what an earlier killed run left: the run after
    // it clears the rest, however far the clearing got.
    void killedClearingIsFinishedNext_data()
    {
        QTest::addColumn<int>("cutAt");
        QTest::newRow("before the first entry") << 1;
        QTest::newRow("after the first entry") << 2;
    }
    void killedClearingIsFinishedNext()
    {
        QFETCH(int, cutAt);
        HtmOut o(host());
        const QString sFd = HtmOut::Folder();
        const QString st = HtmOut::StageFolder(sFd);
        QDir().mkpath(st + "/sub");
        TestSupport::writeFile(st + "/.mivory-staging", "");
        TestSupport::writeFile(st + "/1001.htm", "half");
        TestSupport::writeFile(st + "/sub/half.htm", "half");
        int n = 0;
        FailStep::failAt = [&n, cutAt](const QString& s) { return s == "htm-clear" && ++n == cutAt; };
        Prompt::Script::Answer(Prompt::Yes);
        const bool cut = o.Run(opts(1));
        FailStep::failAt = nullptr;
        QVERIFY(!cut);
        QVERIFY(QFileInfo::exists(st));
        Prompt::Script::Answer(Prompt::Yes);
        QVERIFY2(o.Run(opts(1)), qPrintable(Prompt::Script::Last().text));
        QVERIFY(!QFileInfo::exists(st));
        QVERIFY(QFileInfo::exists(sFd + "/1001.htm"));
    }

    // The set a run replaced goes after the run, beside it only until then; what a
    // removal cut short by a kill left goes with it, a folder of that name that is
    // not ours stays as it is.
    void replacedSetGoes_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("stays");
        QTest::newRow("nothing there") << QString() << false;
        QTest::newRow("left by a killed removal") << ".mivory-staging" << false;
        QTest::newRow("not ours") << QString("notes.txt") << true;
    }
    void replacedSetGoes()
    {
        QFETCH(QString, before);
        QFETCH(bool, stays);
        HtmOut o(host());
        const QString sFd = HtmOut::Folder();
        const QString old = HtmOut::OldFolder(sFd);
        Prompt::Script::Answer(Prompt::Yes);
        QVERIFY(o.Run(opts(2)));
        HtmOut::EndSweep();
        if (!before.isEmpty()) {
            QVERIFY(QDir().mkpath(old + "/sub"));
            TestSupport::writeFile(old + "/" + before, "");
            TestSupport::writeFile(old + "/sub/1001.htm", "earlier");
        }
        Prompt::Script::Answer(Prompt::Yes);
        QVERIFY(o.Run(opts(1, "index.htm")));
        QVERIFY(!QFileInfo::exists(HtmOut::StageFolder(sFd)));
        QVERIFY(QFileInfo::exists(sFd + "/index.htm"));
        QVERIFY(!QFileInfo::exists(sFd + "/frame.htm"));
        HtmOut::EndSweep();
        QCOMPARE(QFileInfo::exists(old), stays);
        if (stays) {
            QCOMPARE(fileText(old + "/sub/1001.htm"), QString("earlier"));
            QVERIFY(QDir(old).removeRecursively());
        }
    }

    // The export grows with the pages, not with their square: from n to 4n
    // pages every page keeps its size, and the bytes per page stay flat.
    void pagesKeepTheirSizeAsTheTreeGrows()
    {
        auto exportSizes = [this](QMap<QString, qint64>& pages, double& perPage) {
            HtmOut o(host());
            Prompt::Script::Answer(Prompt::Yes);
            Prompt::Script::Answer(Prompt::Yes);
            QVERIFY(o.Run(opts(1, "index.htm")));
            pages.clear();
            qint64 total = 0;
            QDirIterator it(HtmOut::Folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString f = it.next();
                total += it.fileInfo().size();
                if (f.endsWith(".htm"))
                    pages.insert(it.fileName(), it.fileInfo().size());
            }
            perPage = double(total) / double(pages.size());
        };
        const int n = 12;
        for (int i = 0; i < n; ++i)
            addPage(3001 + i, QString("増えるページ %1").arg(i), 2003, i, "増えるページの本文\n");
        QMap<QString, qint64> small, large;
        double perSmall = 0, perLarge = 0;
        exportSizes(small, perSmall);
        for (int i = n; i < 4 * n; ++i)
            addPage(3001 + i, QString("増えるページ %1").arg(i), 2003 + i % 2, i, "増えるページの本文\n");
        exportSizes(large, perLarge);
        QVERIFY(zSvr::inst().D_ExeSq("Delete From tbTree Where noLfC > 3000 And noLfC < 4000"));
        QVERIFY(TestSupport::plantPages(zSvr::inst(), "Delete From msDoc Where noDoc > 3000 And noDoc < 4000"));
        QCOMPARE(large.size() - small.size(), 3 * n);
        for (auto it = small.cbegin(); it != small.cend(); ++it)
            QVERIFY2(
                large.value(it.key()) == it.value(),
                qPrintable(QString("%1: %2 -> %3 bytes").arg(it.key()).arg(it.value()).arg(large.value(it.key()))));
        QVERIFY2(perLarge <= perSmall * 1.1, qPrintable(QString("%1 -> %2 bytes a page").arg(perSmall).arg(perLarge)));
    }

    // A page placed below its own descendant: both forms end, the menu lists the
    // placement without going round.
    void pageBelowItself()
    {
        QVERIFY(zSvr::inst().D_ExeSqB("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo) "
                                      "Values (2100, 2006, 1, 'loop', 1, 0, 0)",
                                      {}));
        HtmOut o(host());
        Prompt::Script::Answer(Prompt::No);
        Prompt::Script::Answer(Prompt::Yes);
        QVERIFY(o.Run(opts(1)));
        QVERIFY(QFileInfo::exists(HtmOut::Folder() + "/2100_2006.htm"));
        Prompt::Script::Answer(Prompt::No);
        QVERIFY(o.Run(opts(2)));
        QVERIFY(zSvr::inst().D_ExeSq("Delete From tbTree Where noLfP = 2100 And noLfC = 2006"));
    }

    // The hostile database in both forms, as a browser meets it: every page valid,
    // every link and picture resolving, no script of a title or caption live.
    // Both forms made ahead on worker threads are the bytes the walk writes alone,
    // pictures and pages shown through link placements included, and the walk
    // converts none of those pages itself.
    void workersWriteWhatTheWalkWrites_data()
    {
        QTest::addColumn<int>("form");
        QTest::newRow("tree menu") << 1;
        QTest::newRow("frame set") << 2;
    }
    void workersWriteWhatTheWalkWrites()
    {
        QFETCH(int, form);
        const QString pic = m_home->path() + "/pics/alpha.png";
        QVERIFY(HostileDb::detail::alphaPicture(pic));
        for (int i = 0; i < 25; ++i)
            if (!zSvr::inst().R_Val("Select noDoc From msDoc Where noDoc = ?", {}, {2400 + i}).isValid())
                addPageData(2400 + i, QString("絵 %1").arg(i), 2001, i,
                            DemoDb::PageData(QString("絵のページ %1\n[picture:alpha.png]\n").arg(i),
                                             QFileInfo(pic).absolutePath()),
                            i % 5 == 0 ? 2002 : 0);
        // The main window's host, whose pages carry their titles.
        host();
        HtmOut::Host h = m_src->HtmOutHost({});
        h.loadPage = [this, load = h.loadPage](qint32 n, const QString& sCap) {
            ++m_loads;
            return load(n, sCap);
        };
        QMap<QString, QByteArray> alone;
        for (int workers : {0, 4}) {
            HtmOut o(h);
            o.nWorkers = workers;
            m_loads = 0;
            Prompt::Script::Answer(Prompt::Yes); // remove the earlier export's files, when asked
            QVERIFY(o.Run(opts(form)));
            Prompt::Script::Clear();
            QMap<QString, QByteArray> got;
            const QString sFd = HtmOut::Folder();
            QDirIterator it(sFd, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString f = it.next();
                got.insert(QDir(sFd).relativeFilePath(f), TestSupport::readFile(f));
            }
            QVERIFY2(QDir(gWkFd).entryList({"pipe*"}, QDir::Dirs).isEmpty(), "scratch folders left behind");
            if (workers == 0) {
                alone = got;
                QVERIFY(std::any_of(alone.keyBegin(), alone.keyEnd(),
                                    [](const QString& k) { return k.startsWith("2424") && k.endsWith(".jpg"); }));
                continue;
            }
            QCOMPARE(m_loads, 0);
            QCOMPARE(got.keys(), alone.keys());
            for (auto it = alone.cbegin(); it != alone.cend(); ++it)
                QVERIFY2(got.value(it.key()) == it.value(), qPrintable(it.key()));
        }
    }

    // A page file that cannot be written fails the run with its name, whether the
    // walk writes it or the thread behind it does, and the export stays as it was.
    void unwritablePageFailsTheRun_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("written by the walk") << 0;
        QTest::newRow("written behind the walk") << 4;
    }
    void unwritablePageFailsTheRun()
    {
        QFETCH(int, workers);
        const QString sFd = HtmOut::Folder();
        QFile::remove(sFd + "/2003.htm");
        QVERIFY(QDir().mkpath(sFd + "/2003.htm"));
        const auto before = snapshot(sFd);
        HtmOut o(host());
        o.nWorkers = workers;
        HtmOpts again = opts(1);
        again.bDel = false;
        QVERIFY(!o.Run(again));
        QVERIFY2(Prompt::Script::Last().text.contains("/2003.htm を書き込めません｡"),
                 qPrintable(Prompt::Script::Last().text));
        QCOMPARE(snapshot(sFd), before);
        QVERIFY(!QFileInfo::exists(HtmOut::StageFolder(sFd)));
        QVERIFY(QDir(sFd + "/2003.htm").removeRecursively());
    }

    // A frame-set page whose file cannot be written is reported and the pages
    // below it are left out; the run goes on, whichever thread converts the pages.
    void frameSetSkipsAnUnwritablePage_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("converted by the walk") << 0;
        QTest::newRow("converted ahead") << 4;
    }
    void frameSetSkipsAnUnwritablePage()
    {
        QFETCH(int, workers);
        const QString sFd = HtmOut::Folder();
        QFile::remove(sFd + "/2006.htm");
        QFile::remove(sFd + "/2100.htm");
        QVERIFY(QDir().mkpath(sFd + "/2006.htm"));
        HtmOut o(host());
        o.nWorkers = workers;
        HtmOpts again = opts(2);
        again.bDel = false;
        QVERIFY(o.Run(again));
        QVERIFY2(m_msgs.contains("追加 6を出力できませんでした"), qPrintable(m_msgs.join('\n')));
        QVERIFY(!m_msgs.contains("孫を出力しました"));
        QVERIFY(!QFileInfo::exists(sFd + "/2100.htm"));
        QVERIFY(QFileInfo(sFd + "/2006.htm").isDir());
        QVERIFY(m_msgs.contains("追加 7を出力しました"));
        QVERIFY(QFileInfo::exists(sFd + "/2007.htm"));
        QVERIFY(QDir(sFd + "/2006.htm").removeRecursively());
    }

    void hostilePages_data()
    {
        QTest::addColumn<int>("form");
        QTest::newRow("tree menu") << 1;
        QTest::newRow("frame set") << 2;
    }
    void hostilePages()
    {
        QFETCH(int, form);
        if (gDbNm != "hostile") {
            QString err;
            QVERIFY2(HostileDb::open(err), qPrintable(err));
        }
        HtmOut o(host());
        Prompt::Script::Answer(Prompt::Yes); // remove the earlier export's files, when asked
        QVERIFY(o.Run(opts(form, "index.htm")));
        const QStringList pages = TestSupport::pagesUnder(HtmOut::Folder());
        QVERIFY2(pages.size() >= 16, qPrintable(pages.join(' ')));
        for (const QString& p : pages)
            QVERIFY2(!fileText(p).contains("<script>alert("), qPrintable(p));
        // Every kind of picture: each page shows its own, as PNG where the page asks
        // so, and every picture file of the export is shown by a page.
        QCOMPARE(pictureFaults(HtmOut::Folder(), pages, {"cmn"}), QStringList());
        const QMap<qint32, int> counts = HostileDb::pictureCounts();
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            const QSet<QString> shown = picturesNamed(HtmOut::Folder() + QString("/%1.htm").arg(it.key()));
            QVERIFY2(shown.size() == it.value(), qPrintable(QStringList(shown.cbegin(), shown.cend()).join(' ')));
            for (const QString& f : shown)
                QVERIFY2(f.endsWith(it.key() == HostileDb::kPicsAsPng ? ".png" : ".jpg"), qPrintable(f));
        }
        // The picture's transparent part stays light in the JPEG pages carry.
        QDirIterator pics(HtmOut::Folder() + QString("/%1_Images").arg(HostileDb::kRich), {"001_*.jpg"}, QDir::Files);
        QVERIFY(pics.hasNext());
        while (pics.hasNext()) {
            const QImage img(pics.next());
            QVERIFY2(!img.isNull() && qGray(img.pixel(1, img.height() / 2)) > 230, qPrintable(pics.filePath()));
        }
        if (const QString missing = TestSupport::pageToolsMissing(TestSupport::PageAll); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QStringList faults = TestSupport::checkPages(pages, TestSupport::PageAll);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }
};

QTEST_MAIN(TestHtmOut)
#include "test_htmout.moc"
