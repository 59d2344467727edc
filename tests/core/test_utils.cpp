// File and text utilities and the module procedures beside them.
#include "TestSupport.h"
#include "core/Frmt.h"
#include "core/zClt.h"
#include "platform/base/Codec.h"
#include "platform/base/Prompt.h"
#include "core/shared/TextFill.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

// Checks the file and text helpers of zClt, the placeholder filling of T_CnvSq and some procedures
// of Frmt. The file helpers work on real files in a home made anew for each test, and answers to
// their questions are queued in the prompt script before the call. Several text helpers change the
// string they are given, so the checks follow the same variables from call to call and the order
// of the lines matters.
class TestUtils : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    zClt& z = zClt::inst();

private slots:
    void init() { home = TestSupport::freshHome(); }

    void fileTests()
    {
        const QString d = home->path() + "/Wrk/";
        QDir().mkpath(d);
        TestSupport::writeFile(d + "a.png", "x");
        // With true the name may be a pattern that some file matches; with false the "*" is part
        // of the name and no such file exists.
        QVERIFY(z.FbExFile(d + "*.png", true));
        QVERIFY(!z.FbExFile(d + "*.png", false));
        QVERIFY(!z.FbExFile(d + "*.gif", true));
        QVERIFY(z.FbExFile(d + "a.png"));
        QVERIFY(!z.FbExFile(""));
        QVERIFY(!z.FbExFile(d)); // a folder is no file
        QVERIFY(z.FbExFolder(d));
        TestSupport::writeFile(d + "b.png", "y");
        TestSupport::writeFile(d + "c.txt", "z");
        z.F_DelFile(d + "*.png");
        QVERIFY(!z.FbExFile(d + "*.png", true));
        QVERIFY(z.FbExFile(d + "c.txt"));
        // c.txt is still inside, so the folder has to go together with its content.
        z.F_DelFold(d);
        QVERIFY(!z.FbExFolder(d));
    }

    void copyAsksBeforeReplacing()
    {
        const QString a = TestSupport::writeFile(home->filePath("a"), "new");
        const QString b = TestSupport::writeFile(home->filePath("b"), "old");
        bool ok = true;
        // Queued beforehand because F_Copy asks while it runs. Cancel must leave the target's old
        // text, Ok must replace it.
        Prompt::Script::Answer(Prompt::Cancel);
        z.F_Copy(a, b, ok);
        QVERIFY(!ok);
        QCOMPARE(TestSupport::readFile(b), QByteArray("old"));
        QCOMPARE(Prompt::Script::Last().text, QString::fromUtf8("同名ﾌｧｲﾙがあります 削除して良いですか"));
        QCOMPARE(Prompt::Script::Last().style, int(Prompt::OkCancel));
        Prompt::Script::Answer(Prompt::Ok);
        z.F_Copy(a, b, ok);
        QVERIFY(ok);
        QCOMPARE(TestSupport::readFile(b), QByteArray("new"));
        // ok is still true from the copy before, so the missing source itself must turn it to
        // false.
        z.F_Copy(home->filePath("missing"), b, ok);
        QVERIFY(!ok);
        // Onto itself (by name, by another spelling, through a link): refused, the file stays.
        QVERIFY(QFile::link(b, home->filePath("linkb")));
        // Each spelling leads to b itself. An Ok is queued so that a copy which did ask would go
        // ahead: deleting the target would then delete the source.
        for (const QString& same : {b, home->path() + "/./b", home->filePath("linkb")}) {
            Prompt::Script::Answer(Prompt::Ok);
            ok = true;
            z.F_Copy(b, same, ok);
            QVERIFY(!ok);
            QCOMPARE(TestSupport::readFile(b), QByteArray("new"));
        }
        // The refused copies may leave their answers in the queue, where they would answer a
        // question of a later test.
        Prompt::Script::Clear();
    }

    void utf8Files()
    {
        const QString f = home->filePath("u.txt");
        z.F_StUtf(f, "abc");
        // The text is written behind the UTF-8 byte order mark, which FsGtUtf takes off again.
        QCOMPARE(TestSupport::readFile(f),
                 QByteArray("\xEF\xBB\xBF"
                            "abc"));
        QCOMPARE(z.FsGtUtf(f), QString("abc"));
        // An empty text gets no mark either: the size is 0 and not 3.
        z.F_StUtf(f, ""); // an empty text empties the file
        QCOMPARE(QFileInfo(f).size(), 0);
        QCOMPARE(z.FsGtUtf(home->filePath("none")), QString());
        QCOMPARE(Prompt::Script::Last().text, home->filePath("none") + QString::fromUtf8(" を開けませんでした"));
        z.F_StTxtFL(f, QString::fromUtf8("日本"), false);
        // With true the text is added at the end, so the file holds both parts in Shift-JIS.
        z.F_StTxtFL(f, QString::fromUtf8("語"), true);
        QCOMPARE(TestSupport::readFile(f), Codec::toSjis(QString::fromUtf8("日本語")));
        QCOMPARE(z.FsGtText(f), QString::fromUtf8("日本語"));
        QCOMPARE(z.FsGtText(home->filePath("none")), QString());
    }

    void textHelpers()
    {
        QString s = "abc";
        // The ending is added once only: the second call finds it and changes nothing. An empty
        // string stays empty, so an empty path does not become "/".
        z.T_AddRwd(s, "/");
        QCOMPARE(s, QString("abc/"));
        z.T_AddRwd(s, "/");
        QCOMPARE(s, QString("abc/"));
        s.clear();
        z.T_AddRwd(s, "/");
        QCOMPARE(s, QString());

        QString sep = ",";
        s = "a,,,";
        // Separators at the end are dropped, and so are the blanks around the inner ones: "a , b
        // ,c, " becomes "a,b,c".
        z.T_DelRwd(s, sep);
        QCOMPARE(s, QString("a"));
        s = "a , b ,c, ";
        z.T_DelRwd(s, sep);
        QCOMPARE(s, QString("a,b,c"));
        QString none;
        s = "x,,";
        // An empty separator is replaced by a comma, also in the caller's variable, which is why a
        // variable is passed here.
        z.T_DelRwd(s, none);
        QCOMPARE(none, QString(","));
        QCOMPARE(s, QString("x"));

        QString l, r;
        z.T_SpltWd("Key = Value", "=", l, r);
        QCOMPARE(l, QString("Key"));
        QCOMPARE(r, QString("Value"));
        // Without the separator the whole text goes to the left, trimmed, and r is emptied; the
        // "Value" from the call before must not remain.
        z.T_SpltWd(" whole ", "|", l, r);
        QCOMPARE(l, QString("whole"));
        QCOMPARE(r, QString());

        s = "a  b\n\n c\r\nd";
        // Double blanks shrink to one, a run of line breaks of either kind becomes a single CRLF,
        // and the blank before c goes.
        z.T_TrmCR(s);
        QCOMPARE(s, QString("a b\r\nc\r\nd"));

        QString all = " one | two | three ";
        // TsLwd cuts the first part off the list and returns it trimmed. The last call finds no
        // separator, returns the rest and leaves the list empty, so a loop can run until then.
        QCOMPARE(z.TsLwd(all, "|"), QString("one"));
        QCOMPARE(all, QString(" two | three"));
        QCOMPARE(z.TsLwd(all, "|"), QString("two"));
        QCOMPARE(z.TsLwd(all, "|"), QString("three"));
        QCOMPARE(all, QString());

        QDate d;
        QVERIFY(z.TbChkDy("2026/12/14 10:00:00", d));
        QCOMPARE(d, QDate(2026, 12, 14));
        // Text that is no date returns false and leaves d at its former value.
        QVERIFY(!z.TbChkDy("tomorrow", d));
        QCOMPARE(d, QDate(2026, 12, 14));
    }

    void between_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("out");
        QTest::newRow("both") << "<a>x</a>"
                              << "<a>"
                              << "</a>"
                              << "x";
        QTest::newRow("start absent") << "<a>x</a>"
                                      << "<b>"
                                      << "</a>"
                                      << "";
        // A missing end gives everything after the start, while a missing start, as in the row
        // above, gives nothing.
        QTest::newRow("end absent") << "<a>x</a>"
                                    << "<a>"
                                    << "</c>"
                                    << "x</a>";
        // An empty start means the beginning of the text, and the first end found counts: "ab" and
        // not "ab,cd".
        QTest::newRow("empty start") << "ab,cd,"
                                     << ""
                                     << ","
                                     << "ab";
        QTest::newRow("case ignored") << "<A>y</A>"
                                      << "<a>"
                                      << "</a>"
                                      << "y";
        QTest::newRow("empty end") << "<a>rest"
                                   << "<a>"
                                   << ""
                                   << "rest";
        QTest::newRow("single char end at the very end") << "k=v"
                                                         << "="
                                                         << ";"
                                                         << "v";
    }
    void between()
    {
        QFETCH(QString, text);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, out);
        QCOMPARE(z.TsBtwn(text, start, end), out);
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("tmpl");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("sql");
        QTest::addColumn<QString>("out");
        // A null value fills its place with nothing. A value that is not given at all leaves the
        // "?" standing, as the next row shows.
        QTest::newRow("null removes") << "a=? b=?" << QVariantList{QVariant(), 5} << false << "a= b=5";
        QTest::newRow("fewer values") << "a=? b=?" << QVariantList{1} << false << "a=1 b=?";
        // The "?" inside a value is removed, or the next value would land in it: "a=x?y b=?" would
        // become "a=x2y b=?".
        QTest::newRow("value loses ?") << "a=? b=?" << QVariantList{"x?y", 2} << false << "a=xy b=2";
        QTest::newRow("extra value ignored") << "a=? b=?" << QVariantList{1, 2, 3} << false << "a=1 b=2";
        QTest::newRow("flags and decimals") << "?,?" << QVariantList{true, 2.5} << false << "True,2.5";
        // With the sql flag a quote inside a value is doubled, so that O'Neil does not end the SQL
        // string early.
        QTest::newRow("sql quotes doubled")
            << "x='?' and y=?" << QVariantList{"O'Neil", 3} << true << "x='O''Neil' and y=3";
        QTest::newRow("template keeps quotes") << "x='?'" << QVariantList{"O'Neil"} << false << "x='O'Neil'";
    }
    void placeholders()
    {
        QFETCH(QString, tmpl);
        QFETCH(QVariantList, values);
        QFETCH(bool, sql);
        QFETCH(QString, out);
        // The template is changed in place, so each row works on its own fetched copy.
        T_CnvSq(tmpl, values, sql);
        QCOMPARE(tmpl, out);
    }

    void moduleProcedures()
    {
        int pos = -1;
        // Positions count from 1 and letter case is ignored: "cde" starts at the third letter of
        // "ABCdef". An empty search text counts as not found, and a failed search sets pos to 0.
        QVERIFY(Frmt::InStrOk("ABCdef", "cde", pos));
        QCOMPARE(pos, 3);
        QVERIFY(!Frmt::InStrOk("ABCdef", "", pos));
        QVERIFY(!Frmt::InStrOk("ABCdef", "xyz", pos));
        QCOMPARE(pos, 0);

        QString k, t;
        // The part before "_" comes back in capitals and the rest as it was; a name without such a
        // prefix gets LK and stays whole.
        Frmt::SpltLnkKy("tg_1205", k, t);
        QCOMPARE(k + "|" + t, QString("TG|1205"));
        Frmt::SpltLnkKy("TP_Note", k, t);
        QCOMPARE(k + "|" + t, QString("TP|Note"));
        Frmt::SpltLnkKy("index.htm", k, t);
        QCOMPARE(k + "|" + t, QString("LK|index.htm"));

        Prompt::Script::Text("");
        // The default name has its own folder here, so "/ignored" plays no part; the bare "x.txdb"
        // below is placed in "/start". An empty answer gives an empty result.
        QCOMPARE(Frmt::FsOpnDlg("T", "/data/x.txdb", "*.txdb", "/ignored"), QString());
        QCOMPARE(Prompt::Script::Last().extra, QString("/data/x.txdb|*.txdb"));
        Prompt::Script::Text("/chosen.txdb");
        QCOMPARE(Frmt::FsOpnDlg("T", "x.txdb", "*.txdb", "/start"), QString("/chosen.txdb"));
        QCOMPARE(Prompt::Script::Last().extra, QString("/start/x.txdb|*.txdb"));
    }
};

QTEST_MAIN(TestUtils)
#include "test_utils.moc"
