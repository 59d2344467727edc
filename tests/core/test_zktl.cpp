// The tool launcher: finding the programs, the picture request and its answer,
// waiting with live windows, refusals.
#include "core/zKtl.h"
#include "platform/base/Codec.h"
#include "core/shared/Globals.h"
#include "core/shared/PicRecord.h"
#include "platform/base/Prompt.h"
#include "core/shared/ToolPaths.h"
#include "core/shared/yIni.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

namespace {
// A stand-in for Fotrel: records its arguments, then answers the request the way
// Fotrel does (result path, GIF flag, OK flag at their offsets).
const char* const kFakeFotrel = R"(#!/bin/sh
printf '%s\n' "$@" > "$0.args"
rec="$1"
if [ -n "$FAKE_GO" ]; then while [ ! -f "$FAKE_GO" ]; do sleep 0.01; done; fi
[ -n "$FAKE_RESULT" ] || exit 0
printf '%-255s' "$FAKE_RESULT" | dd of="$rec" bs=1 seek=265 conv=notrunc status=none
printf '\377\377\377\377' | dd of="$rec" bs=1 seek=528 conv=notrunc status=none
)";

QString makeTool(const QString& path, const char* body = kFakeFotrel)
{
    TestSupport::writeFile(path, body);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
    return path;
}

QStringList argsOf(const QString& tool)
{
    return QString::fromUtf8(TestSupport::readFile(tool + ".args")).split('\n', Qt::SkipEmptyParts);
}
} // namespace

class TestZKtl : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString dir;
    QByteArray savedPath;

private slots:
    void initTestCase() { savedPath = qgetenv("PATH"); }
    void init()
    {
        home = TestSupport::freshHome();
        dir = home->path();
        gWkFd = dir + "/Wrk/";
        QDir().mkpath(gWkFd);
        QDir().mkpath(dir + "/apps/Mivory");
        yIni::setProgramFolder(dir + "/apps/Mivory");
        qputenv("PATH", "/usr/bin:/bin");
        qunsetenv("FAKE_RESULT");
        qunsetenv("FAKE_GO");
        zKtl::release();
    }
    void cleanup()
    {
        zKtl::release();
        qputenv("PATH", savedPath);
    }

    void storedPathsAreCheckedAtCreation()
    {
        const QString good = makeTool(dir + "/somewhere/fotrel");
        makeTool(dir + "/old/other");
        ToolPaths::set("Fotrel", dir + "/old/other"); // wrong program name
        ToolPaths::set("Harrowin", dir + "/gone/harrowin"); // no longer there
        ToolPaths::set("Tevlo", dir + "/somewhere/fotrel"); // another tool's program
        QString p;
        zKtl::inst().GetAppNm(zKtl::Fotrel, p);
        QVERIFY(p.isEmpty());
        zKtl::inst().GetAppNm(zKtl::Harrowin, p);
        QVERIFY(p.isEmpty());
        zKtl::inst().GetAppNm(zKtl::Tevlo, p);
        QVERIFY(p.isEmpty());
        zKtl::release();
        ToolPaths::set("Fotrel", dir + "/somewhere/FOTREL"); // the letter case does not matter
        QFile::rename(good, dir + "/somewhere/FOTREL");
        zKtl::inst().GetAppNm(zKtl::Fotrel, p);
        QCOMPARE(p, dir + "/somewhere/FOTREL");
        QVERIFY(zKtl::inst().bChkApp(zKtl::Fotrel));
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
    }

    // Only the program's own folder and PATH are searched: folders reached by
    // climbing from the program are never used (the file dialog comes instead).
    void searchOrder_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("found");
        QTest::newRow("beside the program") << "apps/Mivory/fotrel" << true;
        QTest::newRow("sibling folder") << "apps/Fotrel/fotrel" << false;
        QTest::newRow("grandparent's sub-folder") << "fotrel/fotrel" << false;
        QTest::newRow("one level further") << "x/FOTREL/fotrel" << false;
        QTest::newRow("on PATH") << "bin/fotrel" << true;
    }
    void searchOrder()
    {
        QFETCH(QString, place);
        QFETCH(bool, found);
        const QString tool = makeTool(dir + "/" + place);
        qputenv("PATH", (dir + "/bin:/usr/bin:/bin").toUtf8());
        if (!found) {
            Prompt::Script::Text("");
            QVERIFY(!zKtl::inst().bChkApp(zKtl::Fotrel));
            QCOMPARE(Prompt::Script::AskedAll().first().kind, QString("open"));
            QVERIFY(ToolPaths::get("Fotrel").isEmpty());
            return;
        }
        Prompt::Script::Answer(Prompt::Yes);
        QVERIFY(zKtl::inst().bChkApp(zKtl::Fotrel));
        QString p;
        zKtl::inst().GetAppNm(zKtl::Fotrel, p);
        QCOMPARE(QDir::cleanPath(p), QDir::cleanPath(tool));
        QCOMPARE(QDir::cleanPath(ToolPaths::get("Fotrel")), QDir::cleanPath(tool));
        // A program found by searching is stored only after the user agreed.
        QCOMPARE(Prompt::Script::AskedAll().size(), 1);
        QVERIFY(Prompt::Script::Last().text.startsWith("画像 の実行ﾌｧｲﾙとして\n"));
    }

    // Places another user could fill are never used, a folder of the program
    // at the top of the disk does not make the search climb to "/", and a
    // refused find leads to the file dialog.
    void searchRefusesUnsafePlaces()
    {
        const QString open = makeTool(dir + "/apps/Fotrel/fotrel");
        QFile::setPermissions(dir + "/apps/Fotrel", QFile::Permissions(0x7777));
        Prompt::Script::Text("");
        QVERIFY(!zKtl::inst().bChkApp(zKtl::Fotrel));
        QCOMPARE(Prompt::Script::AskedAll().first().kind, QString("open"));
        QVERIFY(ToolPaths::get("Fotrel").isEmpty());

        // A program found on PATH that the user refuses: the file dialog comes.
        makeTool(dir + "/bin/fotrel");
        qputenv("PATH", (dir + "/bin").toUtf8());
        Prompt::Script::Clear();
        Prompt::Script::Answer(Prompt::No);
        Prompt::Script::Text("");
        QVERIFY(!zKtl::inst().bChkApp(zKtl::Fotrel));
        QCOMPARE(Prompt::Script::AskedAll().value(1).kind, QString("open"));
        QVERIFY(ToolPaths::get("Fotrel").isEmpty());

        // The disk's layout mirrored in the test's own folder: the program in
        // <top>/usr/bin, a tool in <top>/tmp/fotrel that only a climb would reach.
        makeTool(dir + "/top/tmp/fotrel/fotrel");
        QDir().mkpath(dir + "/top/usr/bin");
        yIni::setProgramFolder(dir + "/top/usr/bin");
        qputenv("PATH", "");
        Prompt::Script::Clear();
        Prompt::Script::Answer(Prompt::Yes);
        Prompt::Script::Text("");
        QVERIFY(!zKtl::inst().bChkApp(zKtl::Fotrel));
        QVERIFY(ToolPaths::get("Fotrel").isEmpty());
    }

    void userPicksTheProgram()
    {
        const QString picked = makeTool(dir + "/elsewhere/Fotrel");
        Prompt::Script::Text(picked);
        QVERIFY(zKtl::inst().bChkApp(zKtl::Fotrel));
        QCOMPARE(Prompt::Script::Last().title, QString("画像 実行ﾌｧｲﾙの指定"));
        QCOMPARE(ToolPaths::get("Fotrel"), picked);

        // A program of another name counts as no choice; a cancel too.
        makeTool(dir + "/elsewhere/tevlo2");
        Prompt::Script::Clear();
        Prompt::Script::Text(dir + "/elsewhere/tevlo2");
        QVERIFY(!zKtl::inst().bChkApp(zKtl::Tevlo));
        QCOMPARE(Prompt::Script::Last().text, QString("Tevlo は Ambrooksoftのサイトからでダウンロードできます"));
        // A right name that does not exist: false and no message.
        Prompt::Script::Clear();
        Prompt::Script::Text(dir + "/nowhere/tevlo");
        QVERIFY(!zKtl::inst().bChkApp(zKtl::Tevlo));
        QCOMPARE(Prompt::Script::AskedAll().size(), 1);

        ToolPaths::set("Fotrel", "");
        zKtl::release();
        Prompt::Script::Clear();
        Prompt::Script::Text("");
        QString fl = "old";
        bool gif = true, ok = true;
        zKtl::inst().ActPic(2, gWkFd, fl, 0, 0, gif, ok);
        QCOMPARE(Prompt::Script::Last().text, QString("Fotrel は Ambrooksoftのサイトからでダウンロードできます"));
        QVERIFY(fl.isEmpty() && !gif && !ok);
        QVERIFY(!QFile::exists(zKtl::PdatPath()));
    }

    void pictureRequestRoundTrip()
    {
        const QString tool = makeTool(dir + "/apps/Mivory/fotrel");
        const QString result = gWkFd + QString::fromUtf8("写真003.png");
        qputenv("FAKE_RESULT", Codec::toSjis(result));
        const QString go = dir + "/go";
        qputenv("FAKE_GO", go.toUtf8());
        int ticks = 0;
        QString innerFl = "x";
        bool innerOk = true, innerGif = true;
        // While Fotrel runs, our timers still fire, and a second request is refused.
        QTimer t;
        t.setInterval(5);
        connect(&t, &QTimer::timeout, this, [&] {
            if (++ticks == 1)
                zKtl::inst().ActPic(2, gWkFd, innerFl, 0, 0, innerGif, innerOk);
            else if (ticks == 3)
                TestSupport::writeFile(go, "");
        });
        t.start();
        QString fl;
        bool gif = false, ok = false;
        zKtl::inst().ActPic(3, gWkFd, fl, 3000, 2000, gif, ok);
        t.stop();
        QVERIFY(ticks >= 3);
        QCOMPARE(fl, result);
        QVERIFY(gif);
        QVERIFY(ok);
        QVERIFY(innerFl.isEmpty() && !innerOk && !innerGif);
        QVERIFY(Prompt::Script::Last().text.startsWith("Fotrel の終了を待っています"));
        QCOMPARE(argsOf(tool), QStringList{zKtl::PdatPath()});

        const QByteArray rec = TestSupport::readFile(zKtl::PdatPath());
        QCOMPARE(rec.size(), 532);
        QCOMPARE(rec.left(gWkFd.size()), gWkFd.toUtf8());
        QCOMPARE(rec.mid(255, 10), QByteArray("*.png     "));
        QCOMPARE(rec.mid(520, 8), QByteArray("\x00\x80\x3B\x45\x00\x00\xFA\x44", 8));
        QVERIFY(!zKtl::inst().Running());
    }

    void requestWithoutAnswer()
    {
        makeTool(dir + "/apps/Mivory/fotrel");
        QString fl;
        bool gif = true, ok = true;
        zKtl::inst().ActPic(2, gWkFd, fl, 0, 0, gif, ok);
        QVERIFY(!ok && !gif);
        QCOMPARE(fl, QString("*.png")); // the filler Mivory wrote; unused without OK
        PictureRequest r;
        QString err;
        QVERIFY(r.load(zKtl::PdatPath(), err));
        QCOMPARE(r.width(), 0.0f);
    }

    void refusedRequests()
    {
        const QString tool = makeTool(dir + "/apps/Mivory/fotrel");
        QString fl;
        bool gif = true, ok = true;
        // A folder the record cannot hold is refused before anything is written.
        zKtl::inst().ActPic(2, gWkFd + QString(250, 'a') + "/", fl, 0, 0, gif, ok);
        QVERIFY(Prompt::Script::Last().text.startsWith("画像の保存先ﾌｫﾙﾀﾞのﾊﾟｽが長すぎるか"));
        zKtl::inst().ActPic(2, QString::fromUtf8("/tmp/😀/"), fl, 0, 0, gif, ok);
        QVERIFY(Prompt::Script::Last().text.startsWith("画像の保存先ﾌｫﾙﾀﾞのﾊﾟｽが長すぎるか"));
        QVERIFY(!QFile::exists(zKtl::PdatPath()));
        QVERIFY(!QFile::exists(tool + ".args"));
        QVERIFY(fl.isEmpty() && !gif && !ok);

        // A work folder that cannot take the record.
        gWkFd = dir + "/missing/Wrk/";
        zKtl::inst().ActPic(2, dir + "/", fl, 0, 0, gif, ok);
        QCOMPARE(Prompt::Script::Last().text, QString("ﾊﾟﾗﾒﾀﾌｧｲﾙを作成できませんでした"));
        QVERIFY(!QFile::exists(tool + ".args"));

        // A program that cannot start.
        gWkFd = dir + "/Wrk/";
        TestSupport::writeFile(tool, "not a program");
        zKtl::inst().ActPic(2, gWkFd, fl, 0, 0, gif, ok);
        QVERIFY(Prompt::Script::Last().text.startsWith("Fotrel を起動できませんでした"));
        QVERIFY(fl.isEmpty() && !ok);
    }

    void uploadTools()
    {
        const QString h = makeTool(dir + "/apps/Mivory/harrowin");
        zKtl::inst().ActSync("site1");
        QCOMPARE(argsOf(h), (QStringList{"SyncUp", "/b|site1"}));

        zKtl::inst().ActFtp("J", {});
        QTRY_COMPARE_WITH_TIMEOUT(argsOf(h), QStringList{"J"}, TestSupport::kEventBoundMs);
        QFile::remove(h + ".args");
        zKtl::inst().ActFtp("Put", {"a b", "c"});
        QTRY_COMPARE_WITH_TIMEOUT(argsOf(h), QStringList{"Put|a b|c"}, TestSupport::kEventBoundMs);

        // The FTP program, whatever is installed here: with none on PATH, a
        // cancelled choice starts nothing and says so; a chosen one is kept.
        QDir().mkpath(dir + "/emptybin");
        qputenv("PATH", (dir + "/emptybin").toUtf8());
        Prompt::Script::Text("");
        QVERIFY(!zKtl::inst().ActFFFTP("host1"));
        QCOMPARE(Prompt::Script::AskedAll().value(Prompt::Script::AskedAll().size() - 2).title, QString("FFFTP"));
        QCOMPARE(Prompt::Script::Last().text, QString("FTPﾌﾟﾛｸﾞﾗﾑが設定されていないため､ｱｯﾌﾟﾛｰﾄﾞしませんでした"));
        const QString ftp = makeTool(dir + "/ftp/myftp");
        Prompt::Script::Text(ftp);
        QVERIFY(zKtl::inst().ActFFFTP("host1"));
        QCOMPARE(argsOf(ftp), (QStringList{"-s", "host1", "-m"}));
        QCOMPARE(ToolPaths::get("FFFTP"), ftp);
        // A tool that ends with an error code is reported, not taken as done.
        makeTool(ftp, "#!/bin/sh\nexit 3\n");
        QVERIFY(!zKtl::inst().ActFFFTP("host1"));
        QCOMPARE(Prompt::Script::Last().text,
                 QString("FTP が正常に終了しませんでした (終了ｺｰﾄﾞ 3)\nｱｯﾌﾟﾛｰﾄﾞは完了していません"));
        makeTool(h, "#!/bin/sh\nexit 2\n");
        QVERIFY(!zKtl::inst().ActSync("site1"));
    }

    // lftp mirrors the folder up to a loopback FTP server; a refused login is
    // reported as a failure.
    void lftpUploadsToAnFtpServer()
    {
        const QString lftp = QStandardPaths::findExecutable("lftp", {"/usr/bin", "/bin"});
        if (lftp.isEmpty())
            QSKIP("lftp is not installed (the README's test command installs it)");
        const QString remote = dir + "/remote", local = dir + "/site folder";
        QDir().mkpath(remote);
        TestSupport::writeFile(local + "/index.htm", "<p>トップ</p>");
        TestSupport::writeFile(local + "/cmn/site.css", "p{}");
        QProcess server;
        const QString port = QString::number(TestSupport::startFtpServer(server, remote));
        if (port == "0")
            QSKIP("python3-pyftpdlib is not installed (the README's test command installs it)");
        ToolPaths::set("FFFTP", lftp);
        QVERIFY(zKtl::inst().ActFFFTP("ftp://127.0.0.1:" + port + "/", local));
        QCOMPARE(TestSupport::readFile(remote + "/index.htm"), QByteArray("<p>トップ</p>"));
        QVERIFY(QFile::exists(remote + "/cmn/site.css"));
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        // Refused login, a site that looks like an option, no folder: failures.
        QVERIFY(!zKtl::inst().ActFFFTP("ftp://nobody:x@127.0.0.1:" + port + "/", local));
        QVERIFY(Prompt::Script::Last().text.startsWith("lftp が正常に終了しませんでした"));
        QVERIFY(!zKtl::inst().ActFFFTP("-c", local));
        QVERIFY(!zKtl::inst().ActFFFTP("ftp://127.0.0.1:" + port + "/", dir + "/none"));
        server.kill();
        server.waitForFinished();
    }
};

QTEST_MAIN(TestZKtl)
#include "test_zktl.moc"
