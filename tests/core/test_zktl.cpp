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
        ToolPaths::set("Fotrel", dir + "/old/other");         // wrong program name
        ToolPaths::set("Harrowin", dir + "/gone/harrowin");   // no longer there
        ToolPaths::set("Tevlo", dir + "/somewhere/fotrel");    // another tool's program
        QString p;
        zKtl::inst().GetAppNm(zKtl::Fotrel, p);
        QVERIFY(p.isEmpty());
        zKtl::inst().GetAppNm(zKtl::Harrowin, p);
        QVERIFY(p.isEmpty());
        zKtl::inst().GetAppNm(zKtl::Tevlo, p);
        QVERIFY(p.isEmpty());
        zKtl::release();
        ToolPaths::set("Fotrel", dir + "/somewhere/FOTREL");  // the letter case does not matter
        QFile::rename(good, dir + "/somewhere/FOTREL");
        zKtl::inst().GetAppNm(zKtl::Fotrel, p);
        QCOMPARE(p, dir + "/somewhere/FOTREL");
        QVERIFY(zKtl::inst().bChkApp(zKtl::Fotrel));
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
    }

    void searchOrder_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("beside the program") << "apps/Mivory/fotrel";
        QTest::newRow("sibling folder") << "apps/Fotrel/fotrel";
        QTest::newRow("grandparent's sub-folder") << "fotrel/fotrel";
        QTest::newRow("one level further") << "x/FOTREL/fotrel";
        QTest::newRow("on PATH") << "bin/fotrel";
    }
    void searchOrder()
    {
        QFETCH(QString, place);
        const QString tool = makeTool(dir + "/" + place);
        qputenv("PATH", (dir + "/bin:/usr/bin:/bin").toUtf8());
        QVERIFY(zKtl::inst().bChkApp(zKtl::Fotrel));
        QString p;
        zKtl::inst().GetAppNm(zKtl::Fotrel, p);
        QCOMPARE(QDir::cleanPath(p), QDir::cleanPath(tool));
        QCOMPARE(QDir::cleanPath(ToolPaths::get("Fotrel")), QDir::cleanPath(tool));
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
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
        QCOMPARE(fl, QString("*.png"));   // the filler Mivory wrote; unused without OK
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
        const QString h = makeTool(dir + "/apps/Harrowin/harrowin");
        zKtl::inst().ActSync("site1");
        QCOMPARE(argsOf(h), (QStringList{"SyncUp", "/b|site1"}));

        zKtl::inst().ActFtp("J", {});
        QTRY_COMPARE(argsOf(h), QStringList{"J"});
        QFile::remove(h + ".args");
        zKtl::inst().ActFtp("Put", {"a b", "c"});
        QTRY_COMPARE(argsOf(h), QStringList{"Put|a b|c"});

        // The FTP program: a cancelled choice starts nothing; a chosen one is kept.
        // PATH is emptied so an installed lftp does not answer first.
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", dir.toUtf8());
        Prompt::Script::Text("");
        zKtl::inst().ActFFFTP("host1");
        QCOMPARE(Prompt::Script::Last().title, QString("FFFTP"));
        const QString ftp = makeTool(dir + "/ftp/myftp");
        Prompt::Script::Text(ftp);
        zKtl::inst().ActFFFTP("host1");
        QCOMPARE(argsOf(ftp), (QStringList{"-s", "host1", "-m"}));
        QCOMPARE(ToolPaths::get("FFFTP"), ftp);
        qputenv("PATH", oldPath);
    }
};

QTEST_MAIN(TestZKtl)
#include "test_zktl.moc"
