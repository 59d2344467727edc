// The site build on the demo database: the whole site, updates that write only
// what changed, the partial modes, a failing page, cycles, protected and hidden
// placements, dated lists, root and extra pages, and the parts of one page.
#include "DbFixture.h"
#include "platform/base/FailStep.h"
#include "publish/site/SiteBuild.h"
#include "core/shared/SiteFd.h"
#include "publish/site/HeadPicture.h"
#include "publish/site/SiteFolders.h"
#include "publish/site/SiteUpload.h"
#include "publish/site/SiteWriter.h"
#include "publish/converter/yHtm.h"

#include "HostileDb.h"
#include "AddressSpaceCap.h"
#include "HtmFixture.h"
#include "PageCheck.h"
#include "TestSupport.h"
#include "core/HomeSettings.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "editor/uTxm.h"
#include "mainwin/DemoDb.h"
#include "platform/base/Prompt.h"
#include "platform/sys/Shell.h"

#include <QDir>
#include <QImage>
#include <QUrl>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <QtTest>

namespace {
QString text(const QString& f) { return QString::fromUtf8(TestSupport::readFile(f)); }

// Every file below the folder, relative to it, with its modification time.
QMap<QString, QDateTime> filesUnder(const QString& dir, const QStringList& skip)
{
    QMap<QString, QDateTime> m;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next(), rel = QDir(dir).relativeFilePath(f);
        if (std::none_of(skip.begin(), skip.end(), [&](const QString& s) { return rel.startsWith(s); }))
            m.insert(rel, QFileInfo(f).lastModified());
    }
    return m;
}

// Relative links and pictures of every page below the site (Template left out)
// that lead outside it or to no file, read as a browser reads them: up to a
// fragment, percent-decoded.
QStringList brokenLinks(const QString& site)
{
    static const QRegularExpression re("(?:href|src)=\"([^\"]*)\"");
    QStringList bad;
    QDirIterator it(site, {"*.htm"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.contains("/Template/"))
            continue;
        const QString t = text(f);
        for (auto m = re.globalMatch(t); m.hasNext();) {
            QString v = m.next().captured(1);
            if (v.startsWith('#') || v.contains(':'))
                continue;
            v = QUrl::fromPercentEncoding(v.section('#', 0, 0).section('?', 0, 0).toUtf8());
            const QString target = QDir::cleanPath(QFileInfo(f).absolutePath() + "/" + v);
            if (!target.startsWith(site + "/") || !QFileInfo::exists(target))
                bad << f + " -> " + v;
        }
    }
    return bad;
}
} // namespace

class TestSiteBuild : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_site;
    uTxm* m_ed = nullptr;
    qint32 m_cur = 0;
    QString m_selP = "1001", m_selC = "1002";
    int m_workers = SiteBuild::DefaultWorkers();

    SiteBuild::Host host()
    {
        SiteBuild::Host h;
        h.GetHtm = [this](const QByteArray& d, const QString& f, QString& hd, QString& bd) {
            bool ok = false;
            m_ed->GetHtm(d, f, hd, bd, ok);
            return ok;
        };
        h.GetHtmTask = [this](const QByteArray& d, const QString& f, const QString& w) {
            return m_ed->GetHtmTask(d, f, w);
        };
        h.CurNo = [this] { return m_cur; };
        h.SetCurNo = [this](qint32 n) { m_cur = n; };
        h.GetPrCdNo = [this](QString& p, QString& c) {
            p = m_selP;
            c = m_selC;
        };
        return h;
    }
    // One run; the paths it wrote, relative to the site folder.
    QStringList run(int iMd, bool bOk = true, const QDateTime& since = QDateTime())
    {
        SiteBuild b(host());
        b.iSiteMd = iMd;
        b.dySince = since;
        b.nWorkers = m_workers;
        Prompt::Script::Clear();
        const bool ok = b.SiteUdt(iMd == -3);
        if (ok != bOk)
            qWarning() << "messages" << Prompt::Script::Last().text << b.aErr;
        QStringList rel;
        for (const QString& p : b.aWritten)
            rel << QDir(m_site).relativeFilePath(p);
        rel.sort();
        return ok == bOk ? rel : QStringList{"unexpected result"};
    }
    static QMap<QString, QDateTime> pubDates()
    {
        QMap<QString, QDateTime> m;
        for (const QVariantList& r : zSvr::inst().R_Ary("Select noLfP, noLfC, dyPub From tbTree").rows)
            m.insert(r[0].toString() + "_" + r[1].toString(), zSvr::vDate(r[2]));
        return m;
    }
    // Every page of the site (Template left out) with its inode and date: a file
    // replaced has a new inode.
    QMap<QString, QPair<quint64, QDateTime>> fileIds() const
    {
        QMap<QString, QPair<quint64, QDateTime>> m;
        QDirIterator it(m_site, {"*.htm"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next(), rel = QDir(m_site).relativeFilePath(f);
            struct stat st { };
            if (!rel.startsWith("Template/") && ::stat(QFile::encodeName(f).constData(), &st) == 0)
                m.insert(rel, {quint64(st.st_ino), QFileInfo(f).lastModified()});
        }
        return m;
    }
    // Every file of the site and every page's stored HTML, as bytes.
    QMap<QString, QByteArray> siteBytes() const
    {
        QMap<QString, QByteArray> m;
        QDirIterator it(m_site, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            m.insert(QDir(m_site).relativeFilePath(f), TestSupport::readFile(f));
        }
        for (const QVariantList& r : zSvr::inst().R_Ary("Select noDoc, txHd, txBd From msDoc").rows)
            m.insert("row " + r[0].toString(), (r[1].toString() + r[2].toString()).toUtf8());
        return m;
    }
    // Pages 1600.. under a page of their own, each with a picture; every fifth is
    // also placed as a link under the first.
    static QList<qint32> manyPages(int n, const QString& sPic, const QString& sWord)
    {
        QList<qint32> made;
        for (int i = 0; i < n; ++i) {
            const qint32 no = 1600 + i;
            const QByteArray d = DemoDb::PageData(
                QString("# %1 %2\n本文 %1 です。\n[picture:%3]\n").arg(sWord).arg(no).arg(QFileInfo(sPic).fileName()),
                QFileInfo(sPic).absolutePath());
            if (zSvr::inst().R_Val("Select Count(*) From msDoc Where noDoc = ?", 0, {no}).toInt() == 0) {
                exe("Insert Into msDoc (noDoc, szDoc, txDoc, obDoc, dyUdt, boCod) Values (?, ?, '', ?, ?, 0)",
                    {no, QString("並列 %1").arg(no), d, QDateTime::currentDateTime().addDays(-1)});
                exe("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo, dyUdt) "
                    "Values (?, ?, ?, ?, 0, 0, 0, ?)",
                    {i == 0 ? 1001 : 1600, no, i + 100, QString("並列 %1").arg(no), QDateTime::currentDateTime()});
                if (i > 0 && i % 5 == 0)
                    exe("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo, dyUdt) "
                        "Values (1601, ?, ?, ?, 1, 0, 0, ?)",
                        {no, i, QString("並列 %1").arg(no), QDateTime::currentDateTime()});
            } else {
                exe("Update msDoc Set obDoc = ?, dyUdt = ? Where noDoc = ?", {d, QDateTime::currentDateTime(), no});
            }
            made << no;
        }
        return made;
    }
    static QString colourPicture(const QString& path, Qt::GlobalColor c)
    {
        QImage img(12, 8, QImage::Format_RGB32);
        img.fill(c);
        QDir().mkpath(QFileInfo(path).absolutePath());
        return img.save(path) ? path : QString();
    }
    static void exe(const QString& sq, const QVariantList& b = {})
    {
        QVERIFY2(TestSupport::plantPages(zSvr::inst(), sq, b), qPrintable(sq + " " + zSvr::inst().sErr()));
    }

private slots:
    void initTestCase()
    {
        m_home = TestSupport::freshHome();
        defaultFormats();
        gUsrFd = m_home->path() + "/";
        gWkFd = gUsrFd + "Wrk/";
        QDir().mkpath(gWkFd);
        QDir().mkpath(gUsrFd + "Dbs");
        QString err;
        QVERIFY2(DemoDb::Build(gUsrFd + "Dbs/demo.txdb", QString(), err), qPrintable(err));
        QVERIFY(zSvr::inst().D_StDcDb(gUsrFd + "Dbs/demo.txdb"));
        QVERIFY(SiteFolders::SeedMoto());
        m_site = SiteFd();
        // Nothing is opened for real: the browser is a program that does nothing.
        Shell::setOpener("true");
        m_ed = new uTxm;
        // The head data as the main window gives it: the page's title and picture format.
        connect(m_ed, &uTxm::eAskHtmHd, this, [this] {
            const QVariantList r = zSvr::inst().R_Row("Select szDoc, boPng From msDoc Where noDoc=?", {m_cur});
            yHtm::inst().HtmHd("見本 | " + r.value(0).toString(), "説明", "", "", r.value(1).toInt() == 1, 0, 0);
        });
        // The top page's settings; a root page; a page with its own (drop-down)
        // template; an extra page written along with its page.
        // The placements were made long ago; the protected page's file was put
        // into the site by hand and is never written over.
        exe("Update tbTree Set dyUdt = ?", {QDateTime(QDate(2025, 1, 1), QTime(9, 0))});
        for (int n : {1007, 1008, 1009})
            exe("Update tbTree Set dyUdt = ? Where noLfC = ?", {QDateTime(QDate(2025, 2, n - 1006), QTime(9, 0)), n});
        exe("Update tbHtm Set szTtl = '見本のサイト', saTpl = 'tpl-fx.htm' Where noDoc = 1001");
        exe("Insert Into tbHtm (noDoc, saFnm, boRoot) Values (1002, 'guide.htm', 1)");
        exe("Insert Into tbHtm (noDoc, saTpl, saSbP) Values (1006, 'tpl-el.htm', ' extra.htm , ../../evil.htm,')");
        QVERIFY(SiteFolders::SetSiteFld());
        TestSupport::writeFile(m_site + "/pub/1012.htm", "kept by hand");
        TestSupport::writeFile(m_site + "/Template/extra.htm",
                               "<html><head><title>x</title></head><body>\n<p><a href=\"../pub/1001.htm\">top</a> "
                               "<a href=\"https://example.org/pub/cmn\">out</a></p>\n</body></html>");
    }
    void cleanupTestCase()
    {
        delete m_ed;
        yHtm::release();
        zSvr::inst().D_Close();
    }

    // The whole site in every document type the settings offer: the expected
    // files, pages valid against the type they declare, every link and picture
    // resolving inside the site, nothing written elsewhere and the publication
    // dates stamped.
    void wholeSite()
    {
        const QStringList skip{"Site/demo/", "Wrk/", "Dbs/demo.txdb"};
        const auto before = filesUnder(gUsrFd, skip);
        const QString missing = TestSupport::pageToolsMissing();
        for (int type : {2, 3, 1, 0}) {
            exe("Update kaUsr Set HiType=?", {type});
            const QStringList got = run(0, false);
            // The extra page that climbs out of the site is refused and reported.
            QVERIFY2(Prompt::Script::Last().text.contains("../../evil.htm"), qPrintable(Prompt::Script::Last().text));
            QVERIFY(!QFileInfo(gUsrFd + "Site/evil.htm").exists() && !QFileInfo(gUsrFd + "evil.htm").exists());
            for (const char* f :
                 {"guide.htm", "pub/1001.htm", "pub/1003.htm", "pub/1003_1010.htm", "pub/1004.htm", "pub/1005.htm",
                  "pub/1006.htm", "pub/1007.htm", "pub/1008.htm", "pub/1009.htm", "pub/1010.htm", "pub/extra.htm"})
                QVERIFY2(got.contains(f), qPrintable(QString(f) + " not in " + got.join(' ')));
            QVERIFY(!got.contains("pub/1011.htm") && !got.contains("pub/1012.htm"));
            QCOMPARE(got.size(), 12);
            if (!missing.isEmpty())
                continue;
            QStringList pages;
            for (const QString& f : got)
                pages << m_site + "/" + f;
            const QStringList faults = TestSupport::checkPages(pages);
            QVERIFY2(faults.isEmpty(), qPrintable(QString("type %1\n").arg(type) + faults.join('\n')));
        }

        // Every relative link and picture of every page resolves inside the site.
        QDirIterator it(m_site, {"*.htm"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            const QString t = text(f);
            QVERIFY2(f.contains("/Template/") || (!t.contains('\n') && !t.contains("\r\r")), qPrintable(f));
        }
        const QStringList bad = brokenLinks(m_site);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join('\n')));
        QCOMPARE(filesUnder(gUsrFd, skip), before);
        QCOMPARE(TestSupport::readFile(m_site + "/pub/1012.htm"), QByteArray("kept by hand"));

        // Menus, breadcrumb and neighbours, as the pages carry them.
        const QString p1004 = text(m_site + "/pub/1004.htm");
        QVERIFY(p1004.contains("<li class=\"now\"><a href=\"1001.htm\">"));
        QVERIFY(p1004.contains("<a href=\"../guide.htm\">使い方</a>")); // breadcrumb to the root page
        QVERIFY(p1004.contains("<li class=\"lc_now\"><a href=\"1004.htm\">"));
        QVERIFY(p1004.contains("1003_1010.htm#aTopPage\">前のページへ</a>"));
        QVERIFY(p1004.contains("<title>見本 | "));
        const QString guide = text(m_site + "/guide.htm");
        QVERIFY(guide.contains("href=\"cmn/navi-fx.css\"") && guide.contains("src=\"cmn/logo.png\""));
        QVERIFY(guide.contains("<a href=\"pub/1001.htm\">"));
        // The dated list: newest first, each child written with its parent's
        // drop-down template; the extra page keeps external addresses as they are.
        const QString dated = text(m_site + "/pub/1006.htm");
        QVERIFY(dated.contains("<ul class=\"sub\">"));
        const int list = int(dated.indexOf("<colgroup>"));
        QVERIFY(list > 0 && dated.indexOf("1009.htm\">", list) < dated.indexOf("1008.htm\">", list));
        QVERIFY(dated.indexOf("1008.htm\">", list) < dated.indexOf("1007.htm\">", list));
        QVERIFY(text(m_site + "/pub/1007.htm").contains("navi-el.css"));
        const QString extra = text(m_site + "/pub/extra.htm");
        QVERIFY(extra.contains("<a href=\"1001.htm\">top</a>") && extra.contains("https://example.org/pub/cmn"));

        // Stamped: every written placement, never the protected one.
        const auto d = pubDates();
        QVERIFY(d.value("1002_1003").isValid() && d.value("0_1001").isValid());
        QVERIFY(!d.value("1001_1012").isValid() && !d.value("1001_1011").isValid());
        exe("Update tbHtm Set saSbP = 'extra.htm' Where noDoc = 1006");
        if (!missing.isEmpty())
            QSKIP(qPrintable("pages were not validated: " + missing));
    }

    // A page's own file name that a browser would read as a fragment or a query
    // ("#", "?"), a "%" and a blank: every link to it still leads to its file.
    void ownNamesThatNeedEncoding()
    {
        exe("Update kaUsr Set HiType=?", {2});
        exe("Insert Into tbHtm (noDoc, saFnm) Values (1005, 'a #1?%.htm')");
        const QStringList got = run(0);
        exe("Delete From tbHtm Where noDoc = 1005");
        QVERIFY2(got.contains("pub/a #1?%.htm"), qPrintable(got.join(' ')));
        QVERIFY(text(m_site + "/pub/1004.htm").contains("href=\"a%20%231%3F%25.htm"));
        const QStringList bad = brokenLinks(m_site);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join('\n')));
        QStringList pages;
        for (const QString& f : got)
            pages << m_site + "/" + f;
        const QStringList faults =
            TestSupport::pageToolsMissing().isEmpty() ? TestSupport::checkPages(pages) : QStringList();
        QFile::remove(m_site + "/pub/a #1?%.htm");
        run(0);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        if (const QString missing = TestSupport::pageToolsMissing(); !missing.isEmpty())
            QSKIP(qPrintable("pages were not validated: " + missing));
    }

    // A fresh site has no file of the protected page yet: it is written once, so
    // that menus and neighbours lead somewhere, and kept from then on.
    void protectedPageOfAFreshSite()
    {
        exe("Update kaUsr Set HiType=?", {2});
        QFile::remove(m_site + "/pub/1012.htm");
        QStringList got = run(0);
        QVERIFY2(got.contains("pub/1012.htm"), qPrintable(got.join(' ')));
        QVERIFY(text(m_site + "/pub/1012.htm").contains("</html>"));
        if (TestSupport::pageToolsMissing().isEmpty()) {
            const QStringList faults = TestSupport::checkPages({m_site + "/pub/1012.htm"});
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        }
        TestSupport::writeFile(m_site + "/pub/1012.htm", "kept by hand");
        got = run(0);
        QVERIFY(!got.contains("pub/1012.htm"));
        QCOMPARE(TestSupport::readFile(m_site + "/pub/1012.htm"), QByteArray("kept by hand"));
    }

    // The built site in a real browser: the top page and an inner page show
    // their menus and content, and the browser reports nothing on its console.
    void inBrowser()
    {
        const QString exe = QStandardPaths::findExecutable("chromium-headless-shell");
        if (exe.isEmpty())
            QSKIP("chromium-headless-shell could not be installed: the site cannot be opened in a browser");
        const QString shots = qEnvironmentVariable("MIVORY_SHOT_DIR", m_home->path());
        const QList<QPair<QString, QString>> pages{{"pub/1001.htm", "このデータベースはMivoryの見本です"},
                                                   {"pub/1004.htm", "ページには画像を入れられます"}};
        for (const auto& [f, content] : pages) {
            const QString url = QUrl::fromLocalFile(m_site + "/" + f).toString();
            const QStringList common{"--no-sandbox", "--disable-gpu", "--enable-logging=stderr", "--v=0"};
            QProcess p;
            p.start(exe, common + QStringList{"--dump-dom", url});
            QVERIFY(p.waitForFinished(TestSupport::kToolBoundMs));
            const QString dom = QString::fromUtf8(p.readAllStandardOutput());
            const QString log = QString::fromUtf8(p.readAllStandardError());
            QVERIFY2(!log.contains(":CONSOLE"), qPrintable(log));
            QVERIFY2(dom.contains("<ul id=\"uTop\">") && dom.contains("<li class=\"now\"><a href=\"1001.htm\">"),
                     qPrintable(dom.left(2000)));
            QVERIFY(dom.contains("class=\"lc_now\"") || dom.contains("class=\"lp_now\""));
            const int main = int(dom.indexOf("<div id=\"dMain\">"));
            QVERIFY2(main > 0 && dom.indexOf(content, main) > main, qPrintable(dom));
            const QString png = shots + "/" + QFileInfo(f).baseName() + ".png";
            QFile::remove(png);
            QProcess s;
            s.start(exe,
                    common + QStringList{"--hide-scrollbars", "--window-size=1100,800", "--screenshot=" + png, url});
            QVERIFY(s.waitForFinished(TestSupport::kToolBoundMs));
            QVERIFY2(QImage(png).width() == 1100, qPrintable(png));
        }
    }

    // The built site goes up to a loopback FTP server through lftp; the top page
    // opens at the home address only after the upload succeeded.
    void upload()
    {
        const QString lftp = QStandardPaths::findExecutable("lftp", {"/usr/bin", "/bin"});
        if (lftp.isEmpty())
            QSKIP("lftp could not be installed: the upload cannot run");
        const QString remote = m_home->path() + "/remote", opened = m_home->path() + "/opened.txt";
        QDir().mkpath(remote);
        QProcess server;
        const std::unique_ptr<QProcess, void (*)(QProcess*)> stop(&server, [](QProcess* p) {
            p->kill();
            p->waitForFinished();
            Shell::setOpener("true");
        });
        const QString port = QString::number(TestSupport::startFtpServer(server, remote, "site", "secret"));
        if (port == "0")
            QSKIP("python3-pyftpdlib could not be installed: no FTP server to upload to");
        const QString opener = TestSupport::writeFile(m_home->path() + "/opener.sh",
                                                      "#!/bin/sh\necho \"$1\" >> '" + opened.toUtf8() + "'\n");
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Shell::setOpener(opener);
        auto ask = [](const QString& sync) {
            return [sync](int& iFtp, QString& sSync, bool& bOk, QString&) {
                zSvr::inst().D_ExeSqB("Update kaUsr Set HsHome2 = 'https://site.example'", {});
                iFtp = 2;
                sSync = sync;
                bOk = true;
            };
        };
        Prompt::Script::Clear();
        QVERIFY(SiteUpload::FtpSync(ask("ftp://site:secret@127.0.0.1:" + port + "/")));
        QCOMPARE(TestSupport::readFile(remote + "/pub/1004.htm"), TestSupport::readFile(m_site + "/pub/1004.htm"));
        QVERIFY(QFile::exists(remote + "/guide.htm") && QFile::exists(remote + "/cmn/navi-fx.css"));
        // The browser is started without waiting for it.
        QTRY_COMPARE_WITH_TIMEOUT(text(opened), QString("https://site.example/pub/1001.htm\n"),
                                  TestSupport::kEventBoundMs);
        // A refused login is reported and opens nothing; so does a cancelled dialog.
        QVERIFY(!SiteUpload::FtpSync(ask("ftp://site:wrong@127.0.0.1:" + port + "/")));
        QVERIFY2(Prompt::Script::Last().text.startsWith("lftp が正常に終了しませんでした"),
                 qPrintable(Prompt::Script::Last().text));
        QVERIFY(!SiteUpload::FtpSync([](int&, QString&, bool& bOk, QString&) { bOk = false; }));
        QCOMPARE(text(opened), QString("https://site.example/pub/1001.htm\n"));
    }

    // A second synchronisation writes nothing; a changed page rewrites only the
    // files of its placements, from its new text.
    void updateWritesOnlyChanges()
    {
        exe("Update tbHtm Set saSbP = 'extra.htm' Where noDoc = 1006");
        QCOMPARE(run(0).size(), 12);
        QCOMPARE(run(-1), QStringList());
        const QDateTime now = QDateTime::currentDateTime();
        exe("Update tbTree Set dyPub = ?", {now.addSecs(-60)});
        exe("Update msDoc Set obDoc = ?, dyUdt = ? Where noDoc = 1010",
            {DemoDb::PageData("# 新しい見出し\n書き換えた本文"), now});
        QCOMPARE(run(-1), (QStringList{"pub/1003_1010.htm", "pub/1010.htm"}));
        QVERIFY(text(m_site + "/pub/1003_1010.htm").contains("書き換えた本文"));
        QCOMPARE(run(-1), QStringList());
        exe("Update msDoc Set dyUdt = ? Where noDoc = 1010", {now.addDays(-400)});
    }

    // A full build over the site the last one left: a page that comes out as it
    // stands keeps its file (the same file), dated by this build all the same, as
    // the recent-pages window compares that date with the page's; a changed page's
    // files are new and carry its new text.
    void rebuildReplacesOnlyWhatChanged()
    {
        exe("Update tbHtm Set saSbP = 'extra.htm' Where noDoc = 1006");
        QCOMPARE(run(0).size(), 12);
        const auto before = fileIds();
        for (const QString& f : before.keys()) {
            QFile aged(m_site + "/" + f);
            QVERIFY(aged.open(QIODevice::ReadWrite)
                    && aged.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
        }
        exe("Update msDoc Set obDoc = ?, dyUdt = ? Where noDoc = 1010",
            {DemoDb::PageData("# 二度目の見出し\n二度目の本文"), QDateTime::currentDateTime()});
        const QStringList written = run(0);
        QCOMPARE(written.size(), 12);
        const auto after = fileIds();
        QCOMPARE(after.keys(), before.keys());
        QStringList replaced;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            QVERIFY2(!written.contains(it.key()) || it.value().second.date().year() > 2001, qPrintable(it.key()));
            if (it.value().first != before.value(it.key()).first)
                replaced << it.key();
        }
        QCOMPARE(replaced, (QStringList{"pub/1003_1010.htm", "pub/1010.htm"}));
        for (const QString& f : replaced)
            QVERIFY(text(m_site + "/" + f).contains("二度目の本文"));
        exe("Update msDoc Set dyUdt = ? Where noDoc = 1010", {QDateTime::currentDateTime().addDays(-400)});
    }

    // A full build forgets every stored conversion before its walk: one that
    // stops at its first page leaves none that the next update takes as current.
    void stoppedFullBuildLeavesNoConversionCurrent()
    {
        exe("Update tbHtm Set saSbP = 'extra.htm' Where noDoc = 1006");
        QCOMPARE(run(0).size(), 12);
        exe("Update msDoc Set txBd = ? Where noDoc = 1010", {"<body>\n<p>古い変換</p>\n</body>"});
        FailStep::failAt = [](const QString& s) { return s == "site-walk"; };
        run(0);
        FailStep::failAt = nullptr;
        exe("Update tbTree Set dyPub = ? Where noLfC = 1010", {QDateTime(QDate(2001, 1, 1), QTime(0, 0))});
        QCOMPARE(run(-1), (QStringList{"pub/1003_1010.htm", "pub/1010.htm"}));
        for (const char* f : {"pub/1003_1010.htm", "pub/1010.htm"})
            QVERIFY2(!text(m_site + "/" + f).contains("古い変換"), f);
    }

    void partialModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("sel");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("stamps");
        QTest::newRow("current node") << 1 << "1003" << QStringList{"pub/1003.htm", "pub/1003_1010.htm", "pub/1010.htm"}
                                      << false;
        QTest::newRow("and below") << 2 << "1001"
                                   << QStringList{"guide.htm",    "pub/1001.htm", "pub/1003.htm", "pub/1003_1010.htm",
                                                  "pub/1004.htm", "pub/1005.htm", "pub/1006.htm", "pub/1007.htm",
                                                  "pub/1008.htm", "pub/1009.htm", "pub/1010.htm", "pub/extra.htm"}
                                   << false;
        QTest::newRow("since a date") << -2 << "1001" << QStringList{"pub/1005.htm"} << true;
    }
    void partialModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, sel);
        QFETCH(QStringList, files);
        QFETCH(bool, stamps);
        const QDateTime now = QDateTime::currentDateTime();
        exe("Update tbTree Set dyPub = ?", {now.addSecs(-60)});
        exe("Update msDoc Set dyUdt = ? Where noDoc = 1005", {now.addSecs(-30)});
        m_selP = "0";
        m_selC = sel;
        const auto before = pubDates();
        QCOMPARE(run(mode, true, now.addSecs(-40)), files);
        const auto after = pubDates();
        QCOMPARE(after.value("1002_1005") != before.value("1002_1005"), stamps);
        QCOMPARE(after.value("1001_1006"), before.value("1001_1006"));
        exe("Update msDoc Set dyUdt = ? Where noDoc = 1005", {now.addDays(-400)});
    }

    // A page that does not convert keeps its old file, is not stamped, and the
    // build says so; a cycle of link placements ends; a protected page's
    // children are written.
    void failuresAndCycles()
    {
        QCOMPARE(run(0).size(), 12);
        const QByteArray old = TestSupport::readFile(m_site + "/pub/1005.htm");
        const QDateTime stamp = pubDates().value("1002_1005");
        exe("Update msDoc Set obDoc = ? Where noDoc = 1005", {QByteArray("not a document")});
        exe("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk) Values (1004, 1001, 1, 'loop', 1)");
        exe("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk) Values (1012, 1009, 1, 'under protected', 1)");
        const QStringList got = run(0, false);
        QVERIFY2(Prompt::Script::Last().text.contains("ページ 1005"), qPrintable(Prompt::Script::Last().text));
        QVERIFY(!got.contains("pub/1005.htm"));
        QCOMPARE(TestSupport::readFile(m_site + "/pub/1005.htm"), old);
        QCOMPARE(pubDates().value("1002_1005"), stamp);
        QVERIFY(got.contains("pub/1004_1001.htm") && got.contains("pub/1012_1009.htm"));
        exe("Delete From tbTree Where noLfP In (1004, 1012)");
        exe("Update msDoc Set obDoc = ? Where noDoc = 1005", {DemoDb::PageData("# 戻した")});
    }

    // Every site shows its own title: the template site carries none, and a site
    // without a title picture gets one drawn from its title at its build (the top
    // page's caption when the site has no title). A picture the user put there stays.
    void siteShowsItsOwnTitle_data()
    {
        QTest::addColumn<QString>("siteTitle");
        QTest::addColumn<QString>("shown");
        QTest::newRow("its own title") << "私の料理メモ"
                                       << "私の料理メモ";
        QTest::newRow("no title: the top page's caption") << ""
                                                          << "ようこそ";
    }
    void siteShowsItsOwnTitle()
    {
        QFETCH(QString, siteTitle);
        QFETCH(QString, shown);
        QVERIFY(!QFileInfo::exists(SiteFolders::ShippedSite() + "/cmn/title.png"));
        const QString pic = m_site + "/cmn/title.png";
        const QString was = zSvr::inst().R_Val("Select szTtl From tbHtm Where noDoc = 1001", QString()).toString();
        exe("Update tbHtm Set szTtl = ? Where noDoc = 1001", {siteTitle});
        QFile::remove(pic);
        const QStringList written = run(0);
        QCOMPARE(QImage(pic).convertToFormat(QImage::Format_RGB32), HeadPicture::Title(shown));
        QVERIFY(text(m_site + "/pub/1001.htm").contains("src=\"../cmn/title.png\""));
        QVERIFY(!colourPicture(pic, Qt::red).isEmpty());
        run(0);
        exe("Update tbHtm Set szTtl = ? Where noDoc = 1001", {was});
        QCOMPARE(QImage(pic).pixel(0, 0), QColor(Qt::red).rgb());
        QFile::remove(pic);
        QVERIFY(written.size() > 1);
    }

    // The title picture the program drew follows the site's title at the next
    // build, whoever drew it: this version (with its mark), an earlier one (without
    // a mark), or the template site of an earlier version. A picture the user made,
    // even from the program's drawing, stays as it is.
    void titlePictureFollowsTheTitle_data()
    {
        QTest::addColumn<QString>("picture"); // what the first build leaves becomes this
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("follows");
        const QString cooking = "私の料理メモ", weekend = "週末のレシピ帳";
        QTest::newRow("drawn from the caption, then titled") << QString("drawn") << QString() << cooking << true;
        QTest::newRow("drawn, renamed") << QString("drawn") << cooking << weekend << true;
        QTest::newRow("an earlier drawing of the caption, titled")
            << QString("earlier") << QString() << cooking << true;
        QTest::newRow("an earlier template site's, renamed") << QString("shipped") << cooking << weekend << true;
        QTest::newRow("the user's own, renamed") << QString("own") << cooking << weekend << false;
        QTest::newRow("drawn and touched up, renamed") << QString("touched up") << cooking << weekend << false;
    }
    void titlePictureFollowsTheTitle()
    {
        QFETCH(QString, picture);
        QFETCH(QString, first);
        QFETCH(QString, then);
        QFETCH(bool, follows);
        const QString pic = m_site + "/cmn/title.png";
        const QString was = zSvr::inst().R_Val("Select szTtl From tbHtm Where noDoc = 1001", QString()).toString();
        exe("Update tbHtm Set szTtl = ? Where noDoc = 1001", {first});
        QFile::remove(pic);
        run(0);
        const QImage drawn = HeadPicture::Title(first.isEmpty() ? "ようこそ" : first);
        QCOMPARE(QImage(pic).convertToFormat(QImage::Format_RGB32), drawn);
        if (picture == "drawn") {
            // The same title draws nothing again.
            const auto written = [&pic] {
                struct stat st { };
                ::stat(QFile::encodeName(pic).constData(), &st);
                return std::pair{st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
            };
            const auto once = written();
            run(0);
            QVERIFY(written() == once);
        } else if (picture == "earlier") {
            QVERIFY(drawn.save(pic));
        } else if (picture == "shipped") {
            QFile::remove(pic);
            QVERIFY(QFile::copy(TestSupport::sourceDir() + "/tests/support/data/earlier-title.png", pic));
        } else if (picture == "own") {
            QVERIFY(!colourPicture(pic, Qt::red).isEmpty());
        } else if (picture == "touched up") {
            QImage img(pic);
            img.setPixel(0, 0, qRgb(255, 0, 0));
            QVERIFY(!img.textKeys().isEmpty() && img.save(pic));
        }
        const QByteArray before = TestSupport::readFile(pic);
        exe("Update tbHtm Set szTtl = ? Where noDoc = 1001", {then});
        run(0);
        exe("Update tbHtm Set szTtl = ? Where noDoc = 1001", {was});
        if (follows)
            QCOMPARE(QImage(pic).convertToFormat(QImage::Format_RGB32), HeadPicture::Title(then));
        else
            QCOMPARE(TestSupport::readFile(pic), before);
        QFile::remove(pic);
    }

    // What stands under the title picture's name may be no picture at all: a
    // FIFO, whose open for reading would wait for a writer for ever, or a link
    // to /dev/zero, which never ends. The build reads neither, says so once,
    // leaves it as it is and writes the site.
    void oddTitlePictureIsToldAndLeft_data()
    {
        QTest::addColumn<QString>("odd");
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a link to /dev/zero") << "zero";
    }
    void oddTitlePictureIsToldAndLeft()
    {
        QFETCH(QString, odd);
        const QString pic = m_site + "/cmn/title.png";
        const QByteArray name = QFile::encodeName(pic);
        QFile::remove(pic);
        const auto gone = qScopeGuard([&] { QFile::remove(pic); });
        QStringList written;
        QStringList asked;
        if (odd == "fifo") {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
            // A writer waits for whoever opens the FIFO to read: the build must
            // not. Each open it meets is let go at once, and the writer itself
            // once the build is over (a reader held open until it has gone).
            std::atomic<bool> over = false, openedByBuild = false;
            std::thread writer([&] {
                while (!over) {
                    const int fd = ::open(name.constData(), O_WRONLY);
                    if (!over)
                        openedByBuild = true;
                    if (fd >= 0)
                        ::close(fd);
                }
            });
            written = run(0);
            over = true;
            const int release = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
            writer.join();
            if (release >= 0)
                ::close(release);
            QVERIFY2(!openedByBuild, "the build opened the FIFO to read it");
            struct stat st { };
            QVERIFY(::lstat(name.constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        } else {
            QVERIFY(QFile::link("/dev/zero", pic));
            // A read without bound fails within the cap instead of taking the
            // machine's memory.
            const TestSupport::AddressSpaceCap cap(qint64(2) << 30);
            written = run(0);
            QCOMPARE(QFileInfo(pic).symLinkTarget(), QString("/dev/zero"));
        }
        for (const Prompt::Asked& a : Prompt::Script::AskedAll())
            asked << a.text;
        QCOMPARE(asked,
                 QStringList{"ｻｲﾄのﾀｲﾄﾙ画像 " + pic + " は通常のﾌｧｲﾙではないため、読み込まずにそのままにしました"});
        QVERIFY(written.contains("pub/1001.htm"));
    }

    void failedWriteKeepsTheOldPage_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("written on the walk's thread") << 0;
        QTest::newRow("written behind the walk") << 4;
    }
    // A page that cannot be rewritten (a kill or a full disk at its write)
    // keeps its old file and its publication date, as the message says.
    void failedWriteKeepsTheOldPage()
    {
        QFETCH(int, workers);
        m_workers = workers;
        QCOMPARE(run(0).size(), 12);
        const QByteArray old = TestSupport::readFile(m_site + "/pub/1005.htm");
        QVERIFY(!old.isEmpty());
        exe("Update tbTree Set dyPub = ?", {QDateTime(QDate(2020, 1, 1), QTime(9, 0))});
        const auto stamps = pubDates();
        FailStep::failAt = [](const QString& s) { return s == "site-page"; };
        run(0, false);
        FailStep::failAt = nullptr;
        m_workers = SiteBuild::DefaultWorkers();
        QCOMPARE(pubDates(), stamps);
        QVERIFY2(Prompt::Script::Last().text.startsWith(
                     "サイトの更新で次のページを出力できませんでした（前のファイルはそのままです）"),
                 qPrintable(Prompt::Script::Last().text));
        QCOMPARE(TestSupport::readFile(m_site + "/pub/1005.htm"), old);
        QVERIFY(QDir(m_site + "/pub").entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
    }

    void failedStoreIsToldOnce_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("stored by the walk's thread") << 0;
        QTest::newRow("stored beside the walk") << 4;
    }
    // A store whose commit fails keeps nothing of the run in the file: no page
    // is stamped published and no conversion passes for current, so the next
    // update writes them again; the user hears of it once, and the pages are
    // written. The next run stores again.
    void failedStoreIsToldOnce()
    {
        QFETCH(int, workers);
        m_workers = workers;
        QCOMPARE(run(0).size(), 12);
        exe("Update tbTree Set dyPub = ?", {QDateTime(QDate(2020, 1, 1), QTime(9, 0))});
        const auto stamps = pubDates();
        FailStep::failAt = [](const QString& s) { return s == "commit"; };
        const QStringList got = run(0, false);
        FailStep::failAt = nullptr;
        m_workers = SiteBuild::DefaultWorkers();
        QCOMPARE(got.size(), 12);
        QCOMPARE(pubDates(), stamps);
        QCOMPARE(zSvr::inst().R_Val("Select Count(*) From msDoc Where dyHtm > dyUdt").toInt(), 0);
        const QString said = Prompt::Script::Last().text;
        QCOMPARE(said.count("変換したページと公開した日付をデータベースに書き込めませんでした"), 1);
        QCOMPARE(run(0).size(), 12);
        QVERIFY(pubDates() != stamps);
        QVERIFY(zSvr::inst().R_Val("Select Count(*) From msDoc Where dyHtm > dyUdt").toInt() > 0);
    }

    // Pages changed while the workers converted them ahead of the walk (as the
    // window's own input may between commits): each page is written from its
    // data as the walk reaches it, never from the conversion made before.
    void pageChangedAheadOfTheWalk()
    {
        exe("Update tbHtm Set saSbP = 'extra.htm' Where noDoc = 1006");
        const zAry saved = zSvr::inst().R_Ary("Select noDoc, obDoc From msDoc");
        const QVariantList changed{DemoDb::PageData("# 途中で変わった\n書き換えた本文")};
        bool bChanged = false;
        FailStep::failAt = [&](const QString& s) {
            if (s == "site-walk" && !bChanged)
                bChanged =
                    TestSupport::plantPages(zSvr::inst(), "Update msDoc Set obDoc = ? Where noDoc <> 1001", changed);
            return false;
        };
        m_workers = 4;
        const QStringList got = run(0);
        FailStep::failAt = nullptr;
        m_workers = SiteBuild::DefaultWorkers();
        for (const QVariantList& r : saved.rows)
            exe("Update msDoc Set obDoc = ? Where noDoc = ?", {r[1], r[0]});
        QVERIFY(bChanged);
        QCOMPARE(got.size(), 12);
        for (const QString& f : got)
            QVERIFY2(f == "pub/1001.htm" || f == "pub/extra.htm" || text(m_site + "/" + f).contains("書き換えた本文"),
                     qPrintable(f));
        QVERIFY(!text(m_site + "/pub/1001.htm").contains("書き換えた本文"));
    }

    void storedHtmlIsText_data()
    {
        QTest::addColumn<QString>("body");
        QTest::newRow("basic plane") << "本文だけの頁";
        QTest::newRow("beyond the basic plane") << "絵文字 😀 と 𠮷野家";
    }
    // A converted page's head and body are stored as text and read back as the
    // text the page was written from.
    void storedHtmlIsText()
    {
        QFETCH(QString, body);
        exe("Update tbHtm Set saSbP = 'extra.htm' Where noDoc = 1006");
        const QVariant old = zSvr::inst().R_Val("Select obDoc From msDoc Where noDoc = 1005");
        exe("Update msDoc Set obDoc = ? Where noDoc = 1005", {DemoDb::PageData("# 見出し\n" + body)});
        QCOMPARE(run(0).size(), 12);
        exe("Update msDoc Set obDoc = ? Where noDoc = 1005", {old});
        const QVariantList r =
            zSvr::inst().R_Row("Select typeof(txHd), typeof(txBd), txHd, txBd From msDoc Where noDoc = 1005");
        QCOMPARE(r.value(0).toString(), QString("text"));
        QCOMPARE(r.value(1).toString(), QString("text"));
        QVERIFY2(r.value(3).toString().contains(body), qPrintable(r.value(3).toString()));
        const QString page = text(m_site + "/pub/1005.htm");
        QVERIFY(page.contains(body) && page.contains(r.value(2).toString().section("<title>", 1).section("</", 0, 0)));
    }

    void stops_data()
    {
        QTest::addColumn<QString>("tpl");
        QTest::addColumn<QString>("message");
        QTest::newRow("no template")
            << ""
            << "トップページのテンプレートが指定されていません\rWeb→サイト出力時の指定の画面で指定して下さい";
        QTest::newRow("outside the folder")
            << "../../Dbs/demo.txdb"
            << "トップページのテンプレートが指定されていません\rWeb→サイト出力時の指定の画面で指定して下さい";
    }
    // A build without a usable top template stops before it writes anything.
    void stops()
    {
        QFETCH(QString, tpl);
        QFETCH(QString, message);
        exe("Update tbHtm Set saTpl = ? Where noDoc = 1001", {tpl});
        QCOMPARE(run(0, false), QStringList());
        QCOMPARE(Prompt::Script::Last().text, message);
        exe("Update tbHtm Set saTpl = 'tpl-fx.htm' Where noDoc = 1001");
    }

    // Template preview: the current page over "tpl_wrk.htm", nothing published.
    void templatePreview()
    {
        const QString wrk = m_site + "/Template/tpl_wrk.htm";
        QVERIFY(QFile::copy(m_site + "/Template/tpl-fx.htm", wrk));
        const auto before = pubDates();
        m_cur = 1004;
        QCOMPARE(run(-3), QStringList{"Template/tpl_wrk.htm"});
        QCOMPARE(pubDates(), before);
        QVERIFY(text(wrk).contains("../cmn/navi_wrk.css"));
        QCOMPARE(m_cur, 1004);
    }

    // --- the parts of one page ---
    void repById_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("result");
        QTest::newRow("lines") << "<ul id=\"uTop\">\n  </ul>" << true << "<ul id=\"uTop\">\nNEW</ul>";
        QTest::newRow("empty element") << "<ul ID=\"uTop\"></ul>x" << true << "<ul ID=\"uTop\">NEW</ul>x";
        QTest::newRow("no such id") << "<ul id=\"other\"></ul>" << true << "<ul id=\"other\"></ul>";
        QTest::newRow("no end") << "<ul id=\"uTop\">\n<li>" << false << "<ul id=\"uTop\">\n<li>";
    }
    void repById()
    {
        QFETCH(QString, page);
        QFETCH(bool, ok);
        QFETCH(QString, result);
        QCOMPARE(SiteBuild::RepById(page, "id='uTop'", "</ul>", "NEW"), ok);
        QCOMPARE(page, result);
    }

    void links_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("root"); // menus of a root page
        QTest::addColumn<QString>("topub"); // root form back to pub form
        QTest::newRow("pub page") << "<a href=\"1003.htm\">"
                                  << "<a href=\"pub/1003.htm\">"
                                  << "<a href=\"../1003.htm\">";
        QTest::newRow("root page") << "<a href=\"../top.htm\">"
                                   << "<a href=\"top.htm\">"
                                   << "<a href=\"../top.htm\">";
        QTest::newRow("pub form") << "<img src=\"pub/a.png\">"
                                  << "<img src=\"pub/a.png\">"
                                  << "<img src=\"a.png\">";
        QTest::newRow("external") << "<a href=\"https://x.example/pub/cmn\">cmn pub/</a>"
                                  << "<a href=\"https://x.example/pub/cmn\">cmn pub/</a>"
                                  << "<a href=\"https://x.example/pub/cmn\">cmn pub/</a>";
        QTest::newRow("anchor") << "<a href='#aTopPage'>"
                                << "<a href='#aTopPage'>"
                                << "<a href='#aTopPage'>";
    }
    void links()
    {
        QFETCH(QString, in);
        QFETCH(QString, root);
        QFETCH(QString, topub);
        QString a = in, b = in;
        SiteBuild::RootHref(a);
        SiteBuild::TplToPub(b);
        QCOMPARE(a, root);
        QCOMPARE(b, topub);
        QString t = "<link href=\"../cmn/navi.css\"> ../cmn in text";
        SiteBuild::TplToRoot(t);
        QCOMPARE(t, QString("<link href=\"cmn/navi.css\"> ../cmn in text"));
    }

    void subPaths()
    {
        for (const char* ok : {"extra.htm", "sub/page.htm"})
            QVERIFY2(SiteBuild::SafeSubPath(ok), ok);
        for (const char* bad : {"", "../x.htm", "a/../../x.htm", "/etc/x", "a\\b.htm", "c:x.htm", "a//b"})
            QVERIFY2(!SiteBuild::SafeSubPath(bad), bad);
    }

    // The dated list escapes the stored text and cuts it on a character.
    void datedTable()
    {
        exe("Insert Into msDoc (noDoc, szDoc, txDoc) Values (9001, 'a&b', ?)",
            {QString(254, 'x') + QString::fromUtf8("😀<&>")});
        exe("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, dyUdt) Values (9000, 9001, 1, 'A & <B>', ?)",
            {QDateTime::currentDateTime()});
        QString bd = "<body>\r\n</body>";
        QVERIFY(SiteBuild::CodTable(9000, bd));
        QVERIFY(bd.contains("<td><a href=\"9001.htm\">A &amp; &lt;B&gt;</a></td>"));
        QVERIFY(bd.contains("<td>" + QString(254, 'x') + "</td>"));
        QVERIFY(bd.endsWith("</table>\r\n</body>"));
        QString none = "<body>";
        QVERIFY(!SiteBuild::CodTable(9000, none));
        exe("Delete From tbTree Where noLfP = 9000");
        exe("Delete From msDoc Where noDoc = 9001");
    }

    void merge()
    {
        SiteBuild b(host());
        QString tpl = "<html><head>\r\n<link rel=\"stylesheet\" href=\"../cmn/a.css\">\r\n</head>\n<body>\n"
                      "<div id=\"dMain\">\n\n  old\n</div>\n</body></html>";
        QString hd = "<html><head><style type=\"text/css\">\r\n</style>\r\n</head>";
        QVERIFY(b.MrgTpl(tpl, hd, "<body>\r\n\r\n<pre>a\r\n\r\nb</pre>\r\n</body>"));
        QVERIFY(!tpl.contains('\n') && !tpl.contains("\r\r") && !tpl.contains("old"));
        QVERIFY(tpl.indexOf("<link rel") < tpl.indexOf("<style"));
        QVERIFY(tpl.contains("<pre>a\rb</pre>"));
        QString noMain = "<html><head></head>\n<body><p>menus</p></body></html>", hd2 = hd;
        QVERIFY(b.MrgTpl(noMain, hd2, "<body>x</body>"));
        QVERIFY(noMain.contains("menus") && !noMain.contains(">x<"));
        QString noBody = "<html></html>", hd3 = hd;
        QVERIFY(!b.MrgTpl(noBody, hd3, "<body>x</body>"));
    }

    // A folder that grows from n to 4n pages: its side menu is written once for
    // the pages that show it, so each page keeps its size and the bytes per page
    // stay flat; the reader still sees every sibling listed and the page marked.
    void sideMenuOfAGrowingFolder()
    {
        exe("Update kaUsr Set HiType=?", {2});
        const int n = 10;
        auto add = [](int from, int to) {
            for (int i = from; i < to; ++i) {
                const QString cap = QString("兄弟%1").arg(i);
                exe("Insert Into msDoc (noDoc, szDoc, obDoc, boCod, dyUdt) Values (?, ?, ?, 0, ?)",
                    {3001 + i, cap, DemoDb::PageData(cap + " のページ\n"), QDateTime::currentDateTime()});
                exe("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo) Values (1005, ?, ?, ?, 0, "
                    "0, 0)",
                    {3001 + i, i + 1, cap});
            }
        };
        auto sizes = [this](QMap<QString, qint64>& pages, double& perPage) {
            const QStringList got = run(0);
            QVERIFY(!got.isEmpty());
            pages.clear();
            qint64 total = 0;
            QDirIterator it(m_site + "/pub", QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString rel = QDir(m_site).relativeFilePath(it.next());
                if (got.contains(rel) || rel.startsWith("pub/menu/"))
                    total += it.fileInfo().size();
                if (got.contains(rel))
                    pages.insert(rel, it.fileInfo().size());
            }
            perPage = double(total) / double(pages.size());
        };
        QMap<QString, qint64> small, large;
        double perSmall = 0, perLarge = 0;
        add(0, n);
        sizes(small, perSmall);
        add(n, 4 * n);
        sizes(large, perLarge);
        QCOMPARE(large.size() - small.size(), 3 * n);
        // The last page of the smaller folder gains a link to its new neighbour.
        for (int i = 0; i < n - 1; ++i) {
            const QString f = QString("pub/%1.htm").arg(3001 + i);
            QVERIFY2(small.value(f) > 0 && large.value(f) == small.value(f),
                     qPrintable(QString("%1: %2 -> %3 bytes").arg(f).arg(small.value(f)).arg(large.value(f))));
        }
        QVERIFY2(perLarge <= perSmall * 1.1, qPrintable(QString("%1 -> %2 bytes a page").arg(perSmall).arg(perLarge)));
        const QString page = text(m_site + "/pub/3005.htm");
        QVERIFY2(page.contains("<li class=\"lc_now\"><a href=\"3005.htm\">"), qPrintable(page));
        QVERIFY(!page.contains("3006.htm\">兄弟"));
        const QStringList bad = brokenLinks(m_site);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join('\n')));
        if (const QString why = TestSupport::pageToolsMissing(TestSupport::PageAll); !why.isEmpty()) {
            qInfo("SKIP browser check: %s", qPrintable(why));
        } else {
            const QStringList pages{m_site + "/pub/3005.htm", m_site + "/pub/1005.htm", m_site + "/guide.htm"};
            // Validity against the declared type is wholeSite's (xmllint --valid on every page).
            const QStringList faults =
                TestSupport::checkPages(pages, TestSupport::PageLinks | TestSupport::PageBrowser);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
            QProcess p;
            p.start(QStandardPaths::findExecutable("chromium-headless-shell"),
                    {"--no-sandbox", "--disable-gpu", "--dump-dom",
                     QUrl::fromLocalFile(m_site + "/pub/3005.htm").toString()});
            QVERIFY(p.waitForFinished(TestSupport::kToolBoundMs));
            const QString dom = QString::fromUtf8(p.readAllStandardOutput());
            const int left = int(dom.indexOf("<ul id=\"uLeft\">"));
            const int end = int(dom.indexOf("</ul>", left));
            QVERIFY2(left > 0 && end > left, qPrintable(dom));
            const QString menu = dom.mid(left, end - left);
            for (int i = 0; i < 4 * n; ++i)
                QVERIFY2(menu.contains(QString("<a href=\"%1.htm\">兄弟%2</a>").arg(3001 + i).arg(i)),
                         qPrintable(menu));
            QCOMPARE(menu.count("_now"), 1);
            QVERIFY(menu.contains("<li class=\"lc_now\"><a href=\"3005.htm\">"));
        }
        exe("Delete From tbTree Where noLfC > 3000 And noLfC < 4000");
        exe("Delete From msDoc Where noDoc > 3000 And noDoc < 4000");
    }

    // What the run notes while the site's files go to the disk (the last commit's
    // failure) reaches it, after the pages written before.
    void notesDuringTheFlushArePassedOn()
    {
        QStringList seen;
        SiteWriter w(true, [&](const SiteWriter::Out& o) { seen << o.aWritten << o.aErr; });
        w.Add([](SiteWriter::Out& o) {
            o.aWritten << "a.htm";
            o.bOk = true;
        });
        SiteWriter::Out late;
        late.aErr << "commit";
        QVERIFY(w.Sync([&] { w.Note(late); }));
        QCOMPARE(seen, QStringList({"a.htm", "commit"}));
    }

    // Pages converted on worker threads ahead of the walk: the site, its pictures
    // and the stored HTML are the bytes a build converting on its own thread writes.
    void workersWriteWhatOneThreadWrites()
    {
        exe("Update kaUsr Set HiType=?", {2});
        const QString pic = colourPicture(gUsrFd + "pics/red.png", Qt::red);
        QVERIFY(!pic.isEmpty());
        manyPages(60, pic, "頁");
        m_workers = 0;
        run(0);
        const auto alone = siteBytes();
        QVERIFY(alone.contains("pub/1659.htm") && alone.contains("pub/1601_1605.htm"));
        QVERIFY(alone.contains("pub/Images/1659_001.jpg"));
        for (int workers : {1, 4}) {
            m_workers = workers;
            // Whatever the run does not write again is seen missing.
            QDir(m_site + "/pub/Images").removeRecursively();
            for (const QString& f : QDir(m_site + "/pub").entryList({"16*.htm", "1601_*.htm"}, QDir::Files))
                QFile::remove(m_site + "/pub/" + f);
            run(0);
            const auto got = siteBytes();
            QCOMPARE(got.keys(), alone.keys());
            for (auto it = alone.begin(); it != alone.end(); ++it)
                QVERIFY2(got.value(it.key()) == it.value(),
                         qPrintable(QString("%1 workers: %2").arg(workers).arg(it.key())));
            QVERIFY2(QDir(gWkFd).entryList({"pipe*"}, QDir::Dirs).isEmpty(), "scratch folders left behind");
        }
        m_workers = SiteBuild::DefaultWorkers();
    }

    // A run stopped between two pages (as a kill would): every page is whole, old
    // or new with its own pictures, and a page converted ahead but not written has
    // nothing of that conversion stored or stamped.
    void stoppedRunKeepsUnwrittenPagesAsTheyWere()
    {
        m_workers = 4;
        const QList<qint32> pages = manyPages(60, colourPicture(gUsrFd + "pics/red.png", Qt::red), "頁");
        QVERIFY(run(0).contains("pub/1659.htm"));
        const auto before = siteBytes();
        exe("Update tbTree Set dyPub = ? Where noLfC >= 1600", {QDateTime(QDate(2020, 1, 1), QTime(9, 0))});
        const auto stamps = pubDates();
        manyPages(60, colourPicture(gUsrFd + "pics/blue.png", Qt::blue), "改");
        int n = 0;
        FailStep::failAt = [&n](const QString& s) { return s == "site-walk" && ++n == 40; };
        run(0);
        FailStep::failAt = nullptr;
        const auto after = siteBytes();
        // Each placement's file with its picture and stamp; the stored HTML of a
        // page changes with the first of its files.
        int rewritten = 0;
        for (qint32 no : pages) {
            QStringList parents{QString::number(no == 1600 ? 1001 : 1600)};
            if (no > 1600 && no % 5 == 0)
                parents << "1601";
            bool any = false;
            for (const QString& par : parents) {
                const QString base = par == "1601" ? QString("1601_%1").arg(no) : QString::number(no);
                const QString page = "pub/" + base + ".htm", pic = "pub/Images/" + base + "_001.jpg";
                const bool now = after.value(page) != before.value(page);
                any = any || now;
                rewritten += now ? 1 : 0;
                const QString text = QString::fromUtf8(after.value(page));
                QCOMPARE(text.contains("改 " + QString::number(no)), now);
                // A written page shows the new picture (a second placement shows the
                // one its first placement's conversion made); any other keeps its own.
                static const QRegularExpression reImg("src=\"(Images/[^\"]+)\"");
                const QString shown = "pub/" + reImg.match(text).captured(1);
                if (now)
                    QVERIFY2(after.value(shown) != before.value(shown), qPrintable(shown));
                else
                    QCOMPARE(after.value(pic), before.value(pic));
                const QString key = par + "_" + QString::number(no);
                QCOMPARE(pubDates().value(key) > stamps.value(key), now);
            }
            const QString row = QString("row %1").arg(no);
            QCOMPARE(QString::fromUtf8(after.value(row)).contains("改"), any);
        }
        QVERIFY2(rewritten > 0 && rewritten < pages.size() - 8, qPrintable(QString::number(rewritten)));
        for (auto it = after.begin(); it != after.end(); ++it)
            QVERIFY2(!it.key().endsWith(".tmp"), qPrintable(it.key()));
        QVERIFY(QDir(gWkFd).entryList({"pipe*"}, QDir::Dirs).isEmpty());
        exe("Delete From tbTree Where noLfC >= 1600");
        exe("Delete From msDoc Where noDoc >= 1600");
        m_workers = SiteBuild::DefaultWorkers();
    }

    // Another program saves pages while a build walks (its own connection, the
    // usual five-second wait): every save goes through, as the build holds the
    // file only while it stores, and the next update publishes each saved page,
    // though the build had read it before the save.
    void anotherProgramSavesDuringABuild()
    {
        m_workers = 4;
        manyPages(60, colourPicture(gUsrFd + "pics/red.png", Qt::red), "頁");
        const QString conn = QStringLiteral("another-program");
        QStringList failed;
        int saved = 0, walked = 0;
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", conn);
            other.setDatabaseName(gUsrFd + "Dbs/demo.txdb");
            QVERIFY(other.open());
            QSqlQuery q(other);
            QVERIFY(q.exec("PRAGMA busy_timeout=5000"));
            FailStep::failAt = [&](const QString& s) {
                if (s != "site-walk" || ++walked % 7 != 0 || saved >= 6)
                    return false;
                const qint32 no = 1601 + 8 * saved++;
                q.prepare("Update msDoc Set obDoc = ?, dyUdt = ?, inRev = Coalesce(inRev, 0) + 1 Where noDoc = ?");
                q.addBindValue(DemoDb::PageData(QString("# 他 %1\n他のプログラムの本文 %1\n").arg(no)));
                q.addBindValue(QDateTime::currentDateTime());
                q.addBindValue(no);
                if (!q.exec())
                    failed << QString::number(no) + ": " + q.lastError().text();
                return false;
            };
            run(0);
            FailStep::failAt = nullptr;
        }
        QSqlDatabase::removeDatabase(conn);
        QCOMPARE(failed, QStringList());
        QCOMPARE(saved, 6);
        run(-1);
        for (int k = 0; k < saved; ++k) {
            const QString no = QString::number(1601 + 8 * k);
            QVERIFY2(text(m_site + "/pub/" + no + ".htm").contains("他のプログラムの本文 " + no), qPrintable(no));
        }
        exe("Delete From tbTree Where noLfC >= 1600");
        exe("Delete From msDoc Where noDoc >= 1600");
        m_workers = SiteBuild::DefaultWorkers();
    }

    // A converted page is stored only once its pictures are in place, so that
    // whatever a commit (or a kill after it) keeps shows whole at the next update.
    void storedPagesHaveTheirPictures()
    {
        m_workers = 4;
        manyPages(60, colourPicture(gUsrFd + "pics/red.png", Qt::red), "頁");
        QDir(m_site + "/pub/Images").removeRecursively();
        QStringList missing;
        int seen = 0;
        FailStep::failAt = [&](const QString& s) {
            static const QRegularExpression reImg("src=\"(Images/[^\"]+)\"");
            if (s != "site-walk")
                return false;
            for (const QVariantList& r :
                 zSvr::inst().R_Ary("Select txBd From msDoc Where dyHtm Is Not Null And noDoc >= 1600").rows)
                for (auto it = reImg.globalMatch(r[0].toString()); it.hasNext(); ++seen)
                    if (const QString f = m_site + "/pub/" + it.next().captured(1); !QFileInfo::exists(f))
                        missing << f;
            return false;
        };
        const QStringList got = run(0);
        FailStep::failAt = nullptr;
        m_workers = SiteBuild::DefaultWorkers();
        exe("Delete From tbTree Where noLfC >= 1600");
        exe("Delete From msDoc Where noDoc >= 1600");
        QVERIFY2(got.contains("pub/1659.htm"), qPrintable(got.join(" ")));
        QVERIFY(seen > 60);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
    }

    // Workers convert ahead of the walk, but a page that links a local file is
    // converted by the walk itself: a site of a few hundred pages where it does so
    // for a page with a picture and later for one without. Every file is written,
    // and the build says nothing went wrong.
    void walkConvertsAPicturePageItself()
    {
        exe("Update tbHtm Set saSbP = 'extra.htm' Where noDoc = 1006");
        const QString pic = colourPicture(gUsrFd + "pics/red.png", Qt::red);
        const QList<qint32> pages = manyPages(300, pic, "頁");
        TestSupport::writeFile(gUsrFd + "docs/資料.txt", "資料");
        const QString link = QString("{link:%1docs/資料.txt|資料}").arg(gUsrFd);
        exe("Update msDoc Set obDoc = ? Where noDoc = 1700",
            {DemoDb::PageData("# 絵と資料\n" + link + "\n[picture:red.png]\n", QFileInfo(pic).absolutePath())});
        exe("Update msDoc Set obDoc = ? Where noDoc = 1800", {DemoDb::PageData("# 資料だけ\n" + link + "\n")});
        m_workers = 2;
        const QStringList got = run(0);
        m_workers = SiteBuild::DefaultWorkers();
        QStringList asked;
        for (const Prompt::Asked& a : Prompt::Script::AskedAll())
            asked << a.text;
        exe("Delete From tbTree Where noLfC >= 1600");
        exe("Delete From msDoc Where noDoc >= 1600");
        QVERIFY2(asked.filter("サイトの更新で").isEmpty(), qPrintable(asked.join('\n')));
        // Each page with its own text and its picture (the links resolve).
        for (qint32 no : pages) {
            const QString page = QString("pub/%1.htm").arg(no);
            const QString own = no == 1700 ? "絵と資料" : no == 1800 ? "資料だけ" : QString::number(no);
            QVERIFY2(got.contains(page) && text(m_site + "/" + page).contains(own), qPrintable(page));
            QCOMPARE(text(m_site + "/" + page).contains("src=\"Images/"), no != 1800);
        }
        QCOMPARE(brokenLinks(m_site), QStringList());
    }

    // The hostile database's site in every document type: valid pages, links and
    // pictures that resolve, no script of a title or caption live in a page.
    // (Last: it leaves the hostile database open.)
    void hostileSite()
    {
        QString err;
        QVERIFY2(HostileDb::open(err), qPrintable(err));
        QVERIFY(SiteFolders::SetSiteFld());
        m_site = SiteFd();
        m_selP = "0";
        m_selC = QString::number(HostileDb::kTop);
        const QString missing = TestSupport::pageToolsMissing(TestSupport::PageAll);
        for (int type : {0, 1, 2, 3}) {
            exe("Update kaUsr Set HiType=?", {type});
            const QStringList got = run(0);
            QVERIFY2(got.contains(QString("pub/%1.htm").arg(HostileDb::kChainEnd)), qPrintable(got.join(' ')));
            QStringList pages;
            for (const QString& f : got) {
                pages << m_site + "/" + f;
                QVERIFY2(!text(pages.last()).contains("<script>alert("), qPrintable(f));
            }
            // Every kind of picture: each page shows its own, every picture file of
            // the site is shown by a page.
            const QStringList all = TestSupport::pagesUnder(m_site).filter(QRegularExpression("^(?!.*/Template/)"));
            QCOMPARE(pictureFaults(m_site, all, {"cmn", "Template"}), QStringList());
            const QMap<qint32, int> counts = HostileDb::pictureCounts();
            for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
                QStringList own = picturesNamed(m_site + QString("/pub/%1.htm").arg(it.key())).values();
                own.removeIf([this](const QString& f) { return f.startsWith(m_site + "/cmn/"); }); // the template's
                QVERIFY2(own.size() == it.value(), qPrintable(own.join(' ')));
                for (const QString& f : own)
                    QVERIFY2(f.endsWith(it.key() == HostileDb::kPicsAsPng ? ".png" : ".jpg"), qPrintable(f));
            }
            if (!missing.isEmpty())
                continue;
            const int flags = type == 0 ? TestSupport::PageAll : TestSupport::PageValid | TestSupport::PageLinks;
            const QStringList faults = TestSupport::checkPages(pages, flags);
            QVERIFY2(faults.isEmpty(), qPrintable(QString("type %1\n").arg(type) + faults.join('\n')));
        }
        if (!missing.isEmpty())
            QSKIP(qPrintable("pages were not validated: " + missing));
    }
};

QTEST_MAIN(TestSiteBuild)
#include "test_sitebuild.moc"
