// The settings file "User.xml" and the user-data folder.
#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "platform/base/Codec.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/ToolPaths.h"
#include "core/shared/yIni.h"
#include "core/Frmt.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>
#include <unistd.h>

namespace {
// Drives the settings store behind yIni::inst() through a real file in a temporary home and checks
// both the bytes on disk and the values read back. A test loads the text with GetTxt, picks a
// group with GetGtx, changes it with SetVal, puts it back with SetGtx and writes the file with
// SetTxt, in that order. The store is one instance for the whole process, so init() releases it
// before every test, and some tests release it again to prove that a value came from the file. The
// last tests check the folders instead, above all the one W_UserData picks from UserData.ini.
const QByteArray kCrLf = "\r\n";
// The text of a store without settings: the declaration and an empty root element, with CRLF
// between the lines and none after the last. Tests compare it whole, so a changed line end already
// fails them.
QString skeleton() { return QString::fromUtf8("<?xml version='1.0' encoding='Shift-JIS' ?>\r\n<運用>\r\n</運用>"); }
} // namespace

class TestSettings : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString file;

    // ok starts as false, so a GetTxt that left it alone would fail a test that expects success. A
    // failing QCOMPARE returns from load() only; the calling test then goes on with its next line.
    void load(bool expectOk = true)
    {
        bool ok = false;
        yIni::inst().GetTxt(file, ok);
        QCOMPARE(ok, expectOk);
    }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        // Drops the text and the path the previous test left in the store; without it a test could
        // read or write the settings of the one before.
        yIni::release();
        file = home->filePath("User.xml");
    }

    void missingFileGivesSkeleton()
    {
        // No file exists yet and load() still expects success: a missing file is created, not
        // reported as an error.
        load();
        QVERIFY(QFileInfo::exists(file));
        // The new file is the whole skeleton at once, never an empty file.
        QCOMPARE(Codec::fromSjis(TestSupport::readFile(file)), skeleton());
        QCOMPARE(yIni::inst().text(), skeleton());
        // Saving without a change must give the same text again, with no extra line break or
        // second root.
        yIni::inst().SetTxt();
        QCOMPARE(Codec::fromSjis(TestSupport::readFile(file)), skeleton());
    }

    void exactLayout()
    {
        load();
        yIni& ini = yIni::inst();
        // The skeleton lacks this group, so it has to be created: three blanks deep, with its
        // values at six.
        ini.GetGtx(QString::fromUtf8("IE_画面"));
        ini.SetVal("Width", 1024);
        ini.SetVal("Height", 768);
        // SetGtx brings the edited group into the whole text, and SetTxt writes that text; left
        // out, the two sizes would not reach the file.
        ini.SetGtx();
        ini.SetTxt();
        const QByteArray want = Codec::toSjis(QString::fromUtf8(
            "<?xml version='1.0' encoding='Shift-JIS' ?>\r\n<運用>\r\n   <IE_画面>\r\n      <Width>1024</Width>\r\n"
            "      <Height>768</Height>\r\n   </IE_画面>\r\n</運用>"));
        QCOMPARE(TestSupport::readFile(file), want);
    }

    // Setting a key again replaces its value where it stands, and a group opened again keeps its
    // place and takes a new key at its end. Here A gets k1=x, k2=y, k1=z, then B follows, then A
    // gets k3: the text must hold k1=z, k2, k3 within A, and B after it.
    void setTwiceAndGroupOrder()
    {
        load();
        yIni& ini = yIni::inst();
        ini.GetGtx("A");
        ini.SetVal("k1", "x");
        ini.SetVal("k2", "y");
        ini.SetVal("k1", "z");
        ini.SetGtx();
        ini.GetGtx("B");
        ini.SetVal("k", true);
        ini.SetGtx();
        ini.GetGtx("A");
        ini.SetVal("k3", 1.5);
        ini.SetGtx();
        const QString t = ini.text();
        QCOMPARE(t.count("<k1>"), 1);
        QVERIFY(t.indexOf("<k1>z</k1>") < t.indexOf("<k2>y</k2>"));
        QVERIFY(t.indexOf("<k2>") < t.indexOf("<k3>1.5</k3>"));
        QVERIFY(t.indexOf("</A>") < t.indexOf("<B>"));
        // B is still the last group although A was edited after it.
        QVERIFY(t.endsWith(QString::fromUtf8("   </B>\r\n</運用>")));
    }

    // The values are given mostly as text; the type of the default passed to vGtVal decides how
    // they are read. The default itself comes back when the key is missing, the value is empty or
    // the text is no date.
    void typedReads()
    {
        load();
        yIni& ini = yIni::inst();
        ini.GetGtx("G");
        ini.SetVal("num", "567");
        ini.SetVal("flag", "False");
        ini.SetVal("flagnum", "-1");
        ini.SetVal("date", "2026/12/14 10:20:30");
        ini.SetVal("empty", "");
        ini.SetVal("junkdate", "soon");
        ini.SetGtx();
        ini.GetGtx("G");
        // The same stored 567 comes back as a number for a numeric default and as text for a
        // string default.
        QCOMPARE(ini.vGtVal("num", 850.5f), 567.0);
        QCOMPARE(ini.vGtVal("num", QString("d")), QString("567"));
        // In both flag lines the default is the opposite of the expected result, so a read that
        // merely fell back to it would fail: "False" gives false and "-1" gives true.
        QCOMPARE(ini.vGtVal("flag", true), false);
        QCOMPARE(ini.vGtVal("flagnum", false), true);
        QCOMPARE(ini.vGtVal("missing", 7), 7.0);
        QCOMPARE(ini.vGtVal("missing", "def"), QString("def"));
        QCOMPARE(ini.vGtVal("empty", "def"), QString("def")); // an empty value reads as the default
        QCOMPARE(ini.vGtVal("date", QDateTime()), QDateTime(QDate(2026, 12, 14), QTime(10, 20, 30)));
        const QDateTime def(QDate(2000, 1, 1), QTime(0, 0));
        QCOMPARE(ini.vGtVal("junkdate", def), def);
    }

    void cp932RoundTripAndEscaping()
    {
        load();
        yIni& ini = yIni::inst();
        // Characters that CP932 has but plain Shift-JIS tables lack or map differently, such as ①
        // and 髙, together with half-width kana.
        const QString hard = QString::fromUtf8("～ ① ｶﾅ 髙");
        // Stored under the key Width, this text holds that key's own closing tag and the opening
        // tag of its group. Unescaped, it would end the value at once and look like a second group
        // G.
        const QString tagLike = "</Width> & <G>";
        ini.GetGtx("G");
        ini.SetVal("Hard", hard);
        ini.SetVal("Width", tagLike);
        ini.SetGtx();
        ini.SetTxt();
        yIni::release();
        load();
        yIni::inst().GetGtx("G");
        QCOMPARE(yIni::inst().vGtVal("Hard", QString()), hard);
        QCOMPARE(yIni::inst().vGtVal("Width", QString()), tagLike);
        // A group that cannot be read raises a warning, so the empty list also shows that the
        // tag-like value did not break G.
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
    }

    // Characters CP932 lacks are numeric references in the file and read back
    // exactly; text that merely looks like a reference stays text.
    void charactersOutsideCp932_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("accented path") << QString::fromUtf8("/home/u/Données/démo.txdb")
                                       << QByteArray("/home/u/Donn&#xE9;es/d&#xE9;mo.txdb");
        // The emoji is a surrogate pair, two units in a QString; it must become one reference,
        // 1F600, and not one for each half.
        QTest::newRow("emoji") << QString::fromUtf8("a😀b") << QByteArray("a&#x1F600;b");
        QTest::newRow("hangul") << QString::fromUtf8("한") << QByteArray("&#xD55C;");
        // The ampersand itself is escaped, so "&#xE9;" is stored as "&amp;#xE9;" and cannot turn
        // into é when it is read.
        QTest::newRow("reference-like text") << QString("&#xE9; &#233;") << QByteArray("&amp;#xE9; &amp;#233;");
        QTest::newRow("question mark") << QString("a?b") << QByteArray("a?b");
    }
    void charactersOutsideCp932()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, stored);
        load();
        yIni::inst().GetGtx("G");
        yIni::inst().SetVal("K", value);
        yIni::inst().SetGtx();
        yIni::inst().SetTxt();
        // Looks at the raw bytes before reading back: a mistake made alike in writing and reading
        // would cancel out in the last check.
        QVERIFY(TestSupport::readFile(file).contains("<K>" + stored + "</K>"));
        yIni::release();
        load();
        yIni::inst().GetGtx("G");
        QCOMPARE(yIni::inst().vGtVal("K", QString()), value);
    }

    // The bare "&" in this file is not well-formed XML, yet the value must read as it stands. A
    // strict XML parser would refuse such a file and its user would lose the settings.
    void rawValuesOfOldFilesStillRead()
    {
        TestSupport::writeFile(
            file,
            Codec::toSjis(QString::fromUtf8("<?xml version='1.0' encoding='Shift-JIS' ?>\r\n<運用>\r\n   <G>\r\n"
                                            "      <Path>C:\\a&b</Path>\r\n   </G>\r\n</運用>")));
        load();
        yIni::inst().GetGtx("G");
        QCOMPARE(yIni::inst().vGtVal("Path", QString()), QString("C:\\a&b"));
    }

    // G opens but has no closing tag. The load still reports success, the stored v is not used,
    // and the caller gets its default while a message names the group and the file.
    void damagedGroupWarnsAndDefaults()
    {
        TestSupport::writeFile(
            file,
            Codec::toSjis(QString::fromUtf8("<?xml version='1.0' encoding='Shift-JIS' ?>\r\n<運用>\r\n   <G>\r\n"
                                            "      <K>v</K>\r\n</運用>")));
        load();
        yIni::inst().GetGtx("G");
        QCOMPARE(yIni::inst().vGtVal("K", "d"), QString("d"));
        QCOMPARE(Prompt::Script::Last().text,
                 QString::fromUtf8("<G> の設定が読み込めません\nﾕｰｻﾞｰ環境ﾌｧｲﾙ(") + file
                     + QString::fromUtf8(") が破損しています"));
    }

    // A file whose first line is empty counts as empty: the text after the line break is dropped
    // and the store holds the skeleton.
    void emptyFirstLineIsEmpty()
    {
        TestSupport::writeFile(file, "\r\n<x>lost</x>");
        load();
        QCOMPARE(yIni::inst().text(), skeleton());
    }

    // Asking for User_DV.XML makes User.xml the store's path. The comparison is exact, so the
    // small letters of the extension count too.
    void devSuffixMapsToPlainName()
    {
        bool ok = false;
        yIni::inst().GetTxt(home->filePath("User_DV.XML"), ok);
        QVERIFY(ok);
        QCOMPARE(yIni::inst().filePath(), file);
    }

    // A write must not simply replace the file with the text in memory. The file changes on disk
    // between load() and SetTxt and then holds only the group Theirs; SetTxt has to take that in
    // beside Mine, or the other copy's settings would be lost.
    void secondCopyKeepsFirstCopysChanges()
    {
        load();
        yIni::inst().GetGtx("Mine");
        yIni::inst().SetVal("k", "mine");
        yIni::inst().SetGtx();
        // Another running copy writes its own group meanwhile.
        TestSupport::writeFile(
            file,
            Codec::toSjis(QString::fromUtf8("<?xml version='1.0' encoding='Shift-JIS' ?>\r\n<運用>\r\n   <Theirs>\r\n"
                                            "      <k>theirs</k>\r\n   </Theirs>\r\n</運用>")));
        yIni::inst().SetTxt();
        const QString t = Codec::fromSjis(TestSupport::readFile(file));
        QVERIFY(t.contains("<k>theirs</k>"));
        QVERIFY(t.contains("<k>mine</k>"));
    }

    // A full disk at the write: the file keeps its last good text, the failure
    // is told, and the settings stay in memory for the next write.
    void fullDiskKeepsTheFileAndTells()
    {
        load();
        yIni& ini = yIni::inst();
        ini.GetGtx("DB");
        ini.SetVal("Last", "/home/me/Dbs/notes.txdb");
        ini.SetGtx();
        ini.SetTxt();
        // The bytes that hold notes.txdb; both failed writes below must leave exactly these.
        const QByteArray good = TestSupport::readFile(file);
        ini.GetGtx("DB");
        ini.SetVal("Last", "/home/me/Dbs/other.txdb");
        ini.SetGtx();
        bool ok = true;
        {
            TestSupport::FileSizeLimit full(0);
            // The form with a flag hands the failure to its caller and shows no message. The flag
            // was set to true before, so it is this call that turned it.
            ini.SetTxt(ok);
        }
        QVERIFY(!ok);
        QCOMPARE(TestSupport::readFile(file), good);
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        {
            // The shutdown's write tells the user.
            TestSupport::FileSizeLimit full(0);
            Frmt::AppEnd();
        }
        QCOMPARE(Prompt::Script::Last().text, QString::fromUtf8("設定ﾌｧｲﾙに書き込めませんでした\n") + file);
        QCOMPARE(TestSupport::readFile(file), good);
        // Loading again replaces the text in memory: the unsaved other.txdb is gone and notes.txdb
        // comes from the file.
        load();
        yIni::inst().GetGtx("DB");
        QCOMPARE(yIni::inst().vGtVal("Last", QString()), QString("/home/me/Dbs/notes.txdb"));
    }

    // A released store has no path until the next GetTxt. Groups and values may still be set,
    // SetTxt reports no failure, and the file keeps the skeleton that load() wrote.
    void releasedStoreWritesNothing()
    {
        load();
        yIni::release();
        yIni::inst().GetGtx("G");
        yIni::inst().SetVal("k", "v");
        yIni::inst().SetGtx();
        bool ok = true;
        yIni::inst().SetTxt(ok);
        QVERIFY(ok); // untouched: no path, nothing written
        QCOMPARE(Codec::fromSjis(TestSupport::readFile(file)), skeleton());
    }

    void userDataIniOnlyInOwnProgramFolder()
    {
        // A copy installed for everyone: a folder outside the home folder (the
        // administrator's case) or one of another user gets no file.
        QTemporaryDir outside;
        // Which folder is foreign depends on who runs the test. An ordinary user does not own "/",
        // but root does, so root gets a temporary folder that merely lies outside the home.
        const QString app = ::geteuid() == 0 ? outside.path() : QStringLiteral("/");
        yIni::setProgramFolder(app);
        gExeNm = "Mivory";
        yIni::inst().W_UserData();
        // Cleared before the checks, because a failing check leaves the test at once and the
        // folder would stay set for the next one.
        yIni::setProgramFolder(QString());
        QVERIFY(!QFile::exists(app + "/UserData.ini"));
        QCOMPARE(gUsrFd, home->path() + "/.local/share/Mivory/");
    }

    // The placeholders are matched narrowly: "%APP%" selects the program folder while "%app%" with
    // a line break falls back to the default one, and "%doc" works where "%doc%" does not. The
    // content of UserData.ini changes only in the rows where it is missing or starts with an empty
    // line.
    void userDataFolder_data()
    {
        QTest::addColumn<QByteArray>("ini"); // content of UserData.ini; "-" = missing
        QTest::addColumn<QString>("expect"); // relative to HOME, or "APP/" for the program folder
        QTest::addColumn<QByteArray>("iniAfter"); // UserData.ini afterwards
        QTest::newRow("missing") << QByteArray("-") << ".local/share/Mivory/" << QByteArray("%applicaion data%");
        QTest::newRow("empty first line")
            << QByteArray("\nx") << ".local/share/Mivory/" << QByteArray("%applicaion data%");
        QTest::newRow("%APP%") << QByteArray("%APP%") << "APP/usData/" << QByteArray("%APP%");
        QTest::newRow("%app% and line break")
            << QByteArray("%app%\n") << ".local/share/Mivory/" << QByteArray("%app%\n");
        QTest::newRow("%usr%") << QByteArray("%usr%") << ".local/share/Mivory/" << QByteArray("%usr%");
        QTest::newRow("%doc") << QByteArray("%doc") << "Documents/Mivory/" << QByteArray("%doc");
        QTest::newRow("%doc%") << QByteArray("%doc%") << ".local/share/Mivory/" << QByteArray("%doc%");
        QTest::newRow("folder keeps case") << QByteArray("HOME/My Data") << "My Data/" << QByteArray("HOME/My Data");
        QTest::newRow("missing folder") << QByteArray("HOME/Nope") << ".local/share/Mivory/" << QByteArray("HOME/Nope");
    }
    void userDataFolder()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, expect);
        QFETCH(QByteArray, iniAfter);
        const QString app = home->filePath("prog");
        QDir().mkpath(app);
        QDir().mkpath(home->filePath("My Data"));
        yIni::setProgramFolder(app);
        gExeNm = "Mivory";
        const QByteArray h = home->path().toUtf8();
        // HOME in a row stands for the temporary home, whose path differs from run to run; the
        // content expected afterwards needs the same replacement.
        ini.replace("HOME", h);
        iniAfter.replace("HOME", h);
        if (ini != "-")
            TestSupport::writeFile(app + "/UserData.ini", ini);
        yIni::inst().W_UserData();
        yIni::setProgramFolder(QString());
        // "APP/usData/" loses its first four characters and becomes app + "/usData/"; the other
        // expectations lie below the home folder.
        const QString want = expect.startsWith("APP/") ? app + "/" + expect.mid(4) : home->path() + "/" + expect;
        QCOMPARE(gUsrFd, want);
        QVERIFY(QFileInfo(gUsrFd).isDir());
        QCOMPARE(gApFd, app + "/apData/");
        QCOMPARE(TestSupport::readFile(app + "/UserData.ini"), iniAfter);
        // Falling back because of a named folder that does not exist is the one case here that is
        // told to the user; the other rows must stay silent.
        if (QTest::currentDataTag() == QString("missing folder"))
            QVERIFY(Prompt::Script::Last().text.startsWith(QString::fromUtf8("ﾌｫﾙﾀﾞ ") + home->path()
                                                           + "/Nope/ が見つかりません\n"));
        else
            QVERIFY(Prompt::Script::AskedAll().isEmpty());
        QCOMPARE(ToolPaths::get("Mivory"), QCoreApplication::applicationFilePath());
    }

    // Neither a nor a/b exists, so F_CreateFld has to make every level. F_ChkSb then adds the
    // three named folders beside b, below a path given with its closing slash.
    void createFolderLevels()
    {
        const QString deep = home->filePath("a/b/c");
        yIni::inst().F_CreateFld(deep);
        QVERIFY(QFileInfo(deep).isDir());
        yIni::inst().F_ChkSb(home->filePath("a/"), {"Wrk", "Site", "Dbs"});
        for (const char* n : {"Wrk", "Site", "Dbs"})
            QVERIFY(QFileInfo(home->filePath(QString("a/") + n)).isDir());
    }
};

// Supplies main() with an application object. The include after it is needed because a Q_OBJECT
// class defined in a .cpp file gets its meta-object code that way.
QTEST_MAIN(TestSettings)
#include "test_settings.moc"
