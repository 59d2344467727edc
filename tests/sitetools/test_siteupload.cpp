// The site upload through its real settings dialog ("FTP転送") to a local FTP
// server: only what the site publishes goes up, nothing on the server is
// deleted, the password stays out of the settings and off lftp's command line
// (asked when lftp cannot find it), and afterwards the top page opens at the
// address the dialog has just stored.
#include "SiteFixture.h"
#include "core/sbPwd.h"
#include "core/shared/ToolPaths.h"
#include "platform/sys/Shell.h"
#include "publish/export/HtmOut.h"
#include "publish/site/SiteFolders.h"
#include "publish/site/SiteUpload.h"
#include "sitetools/sbFtp.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QtTest>
#include <optional>

namespace {
QString text(const QString& path) { return QString::fromUtf8(TestSupport::readFile(path)); }

// What the user does in the dialog: the home address, the box, the FTP name.
struct Typed {
    QString home, name;
    bool alternate = false;
};

// The menu's call: the dialog, then the upload with what it returned; `then`
// queues the answers of what the upload asks next.
bool upload(const std::optional<Typed>& typed, QString* shown = nullptr, const std::function<void()>& then = {})
{
    Prompt::Script::Dialog([typed, shown](QDialog* d) {
        auto* w = static_cast<sbFtp*>(d);
        if (shown)
            *shown = w->txFtp[1]->text();
        if (!typed)
            return int(QDialog::Rejected);
        w->txHome->setText(typed->home);
        w->chWeb->setChecked(typed->alternate);
        w->opFtp[1]->setChecked(true);
        if (!typed->name.isEmpty())
            w->txFtp[1]->setText(typed->name);
        w->cmRet_Click(0);
        return int(QDialog::Accepted);
    });
    if (then)
        then();
    return SiteUpload::FtpSync(
        [](int& iFtp, QString& sSync, bool& bOk, QString& sPwd) { sbFtp::Act(iFtp, sSync, bOk, &sPwd); });
}

// The next password prompt gets pwd typed and OK, or is cancelled (empty pwd).
void typePassword(const QString& pwd)
{
    Prompt::Script::Dialog([pwd](QDialog* d) {
        auto* w = static_cast<sbPwd*>(d);
        w->txPwd->setText(pwd);
        w->cmOk[pwd.isEmpty() ? 1 : 0]->click();
        return int(pwd.isEmpty() ? QDialog::Rejected : QDialog::Accepted);
    });
}

bool askedForPassword()
{
    for (const Prompt::Asked& a : Prompt::Script::AskedAll())
        if (a.text == QLatin1String("sbPwd"))
            return true;
    return false;
}
} // namespace

class TestSiteUpload : public QObject {
    Q_OBJECT
    SiteFixture fx;
    QProcess server;
    QString remote, opened, args, port, site;

    void touch(const QString& rel) { TestSupport::writeFile(site + rel, rel.toUtf8()); }

private slots:
    void initTestCase()
    {
        const QString lftp = QStandardPaths::findExecutable("lftp", {"/usr/bin", "/bin"});
        if (lftp.isEmpty())
            QSKIP("lftp could not be installed: the upload cannot run");
        QVERIFY(fx.openDemo());
        QVERIFY(SiteFolders::SetSiteFld());
        site = fx.site() + "/";
        remote = fx.home->filePath("remote");
        QVERIFY(QDir().mkpath(remote));
        TestSupport::writeFile(remote + "/keep.htm", "put there by other means");
        port = QString::number(TestSupport::startFtpServer(server, remote, "site", "secret"));
        if (port == "0")
            QSKIP("python3-pyftpdlib could not be installed: no FTP server to upload to");
        for (const char* f :
             {"pub/1001.htm", "pub/1004.htm", "guide.htm", "Template/tpl_wrk.htm", "Template/sitemap.htm",
              "cmn/navi_wrk.css", "cmn/back_wrk.gif", "cmn/logo_wrk.png", "pc_zoom/a.jpg"})
            touch(f);
        // lftp as the user's FTP program, through a stand-in that notes its arguments.
        QDir().mkpath(fx.home->filePath("tools"));
        args = fx.home->filePath("args.txt");
        const QString wrapper = TestSupport::writeFile(fx.home->filePath("tools/lftp"),
                                                       "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + args.toUtf8()
                                                           + "'\nexec '" + lftp.toUtf8() + "' \"$@\"\n");
        QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ToolPaths::set("FFFTP", wrapper);
        opened = fx.home->filePath("opened.txt");
        const QString opener = TestSupport::writeFile(fx.home->filePath("opener.sh"),
                                                      "#!/bin/sh\necho \"$1\" >> '" + opened.toUtf8() + "'\n");
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Shell::setOpener(opener);
    }
    void cleanupTestCase()
    {
        server.kill();
        server.waitForFinished();
        Shell::setOpener("true");
    }
    void init()
    {
        Prompt::Script::Clear();
        QFile::remove(opened);
        QFile::remove(args);
    }

    // The address typed with a password: the site goes up, its working files
    // stay home, the server keeps its own files, the password is neither
    // stored nor on the command line, and the new home address opens.
    void passwordTypedInTheAddress()
    {
        const QString addr = "ftp://site:secret@127.0.0.1:" + port + "/";
        QVERIFY(upload(Typed{"https://new.example", addr, false}));
        for (const char* f :
             {"pub/1001.htm", "pub/1004.htm", "guide.htm", "cmn/navi-fx.css", "cmn/logo.png", "pc_zoom/a.jpg"})
            QVERIFY2(QFile::exists(remote + "/" + f), f);
        for (const char* f : {"Template", "cmn/navi_wrk.css", "cmn/back_wrk.gif", "cmn/logo_wrk.png"})
            QVERIFY2(!QFileInfo::exists(remote + "/" + f), f);
        QCOMPARE(text(remote + "/keep.htm"), QString("put there by other means"));
        QVERIFY(!text(args).isEmpty() && !text(args).contains("secret"));
        const QString stored = SiteFixture::row("Select HsSync2, HsHome2 From kaUsr").value(0).toString();
        QCOMPARE(stored, "ftp://site@127.0.0.1:" + port + "/");
        QTRY_COMPARE_WITH_TIMEOUT(text(opened), QString("https://new.example/pub/1001.htm\n"),
                                  TestSupport::kEventBoundMs);
    }

    // Opened again, the dialog shows the address without a password; the
    // password is asked for the upload, and a page the site no longer has
    // stays on the server.
    void passwordAskedEachTime()
    {
        QFile::remove(site + "pub/1004.htm");
        QString shown;
        QVERIFY(upload(Typed{"https://other.example/", QString(), true}, &shown, [] { typePassword("secret"); }));
        QCOMPARE(shown, "ftp://site@127.0.0.1:" + port + "/");
        QVERIFY(askedForPassword());
        QVERIFY(QFile::exists(remote + "/pub/1004.htm"));
        QVERIFY(!text(args).contains("secret"));
        QTRY_COMPARE_WITH_TIMEOUT(text(opened), QString("https://other.example/pub/1001.htm\n"),
                                  TestSupport::kEventBoundMs);
        touch("pub/1004.htm");
    }

    // No password given: nothing is uploaded and nothing opens.
    void cancelledPasswordUploadsNothing()
    {
        QVERIFY(!upload(Typed{"https://other.example/", QString(), true}, nullptr, [] { typePassword(QString()); }));
        QVERIFY(!QFile::exists(args));
        QVERIFY(!QFile::exists(opened));
    }

    // The static export's upload keeps the same rule: the password the options
    // dialog took out of the address serves its one upload, never lftp's command
    // line. Only the site's files go up.
    void staticExportUploadsWithTheTypedPassword()
    {
        HtmOpts o;
        o.iRet = 3;
        o.iFtp = 2;
        o.sSync = "ftp://site@127.0.0.1:" + port + "/";
        o.sPwd = "secret";
        QVERIFY(QDir().mkpath(HtmOut::Folder()));
        TestSupport::writeFile(HtmOut::Folder() + "/exported.htm", "exported");
        TestSupport::writeFile(HtmOut::Folder() + "/" + HtmOut::ListFile(), "exported.htm\n");
        QVERIFY(HtmOut(HtmOut::Host()).Run(o));
        QCOMPARE(text(remote + "/exported.htm"), QString("exported"));
        // The export's list of its own files stays at home.
        QVERIFY(!QFileInfo::exists(remote + "/" + HtmOut::ListFile()));
        QVERIFY(!askedForPassword());
        QVERIFY(!text(args).isEmpty() && !text(args).contains("secret"));
    }

    // A ~/.netrc entry for the host: lftp finds the password, nothing is asked.
    void passwordFromNetrc()
    {
        const QString netrc = QDir::homePath() + "/.netrc";
        TestSupport::writeFile(netrc, "machine 127.0.0.1 login site password secret\n");
        QFile::setPermissions(netrc, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(upload(Typed{"https://other.example/", QString(), true}));
        QVERIFY(!askedForPassword());
        QFile::remove(netrc);
    }
};

QTEST_MAIN(TestSiteUpload)
#include "test_siteupload.moc"
