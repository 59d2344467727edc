// The shell's file services: trash (with results the callers can report),
// copy, move and delete of folder trees, and the file type registered for the
// user on a temporary home.
#include "TestSupport.h"

#include "core/UsrShell.h"
#include "platform/base/Prompt.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Runs the shell's file services on real files below a temporary home and checks the result on
// disk, the returned flag and the messages shown. initTestCase sets HOME and the XDG folders once,
// before any service runs, so the trash and the file type registration stay out of the real user's
// folders. The home is shared by all tests; those that copy, move or delete therefore take a new
// numbered tree from tree().
class TestShellOps : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    QString m_dir;
    // Raised for every tree and never reset, so the roots t1, t2 and so on stay distinct across
    // tests and data rows.
    int m_n = 0;

    // A small tree: a/x.htm, a/sub/y.txt.
    QString tree()
    {
        const QString root = m_dir + QString("/t%1").arg(++m_n);
        TestSupport::writeFile(root + "/a/x.htm", "x");
        TestSupport::writeFile(root + "/a/sub/y.txt", "y");
        return root;
    }

private slots:
    void initTestCase()
    {
        m_home = TestSupport::freshHome();
        // The trash, the mime database and the defaults all live under this home.
        qputenv("HOME", m_home->path().toUtf8());
        // The XDG variables win over paths derived from HOME; values inherited from the user's
        // session would lead out of the temporary home again.
        qputenv("XDG_DATA_HOME", (m_home->path() + "/.local/share").toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home->path() + "/.config").toUtf8());
        m_dir = m_home->path() + "/work";
        QDir().mkpath(m_dir);
    }
    // Some tests demand that nothing was asked, so messages of an earlier test or row must be
    // gone.
    void init() { Prompt::Script::Clear(); }

    void operations_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("to"); // relative to the tree; "-" none
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("exist"); // relative paths that exist afterwards
        QTest::addColumn<QStringList>("gone");
        QTest::newRow("copy into a new folder")
            << "複写"
            << "b" << true << QStringList{"a/x.htm", "b/x.htm", "b/sub/y.txt"} << QStringList{};
        // The folder c exists beforehand, so a lands inside it as c/a. In the row above b does not
        // exist, and the copy itself becomes b.
        QTest::newRow("copy into an existing folder")
            << "複写"
            << "c" << true << QStringList{"a/x.htm", "c/a/sub/y.txt"} << QStringList{};
        QTest::newRow("move") << "移動"
                              << "b" << true << QStringList{"b/x.htm", "b/sub/y.txt"} << QStringList{"a"};
        QTest::newRow("delete to the trash") << "削除"
                                             << "-" << true << QStringList{} << QStringList{"a"};
        // A word that names no operation returns false and leaves the disk as it was.
        QTest::newRow("unknown word") << "消去"
                                      << "b" << false << QStringList{"a/x.htm"} << QStringList{"b"};
        // The target lies below its own source, where a copy would keep meeting its own output; it
        // is refused before a/sub/z is made.
        QTest::newRow("copy into itself") << "複写"
                                          << "a/sub/z" << false << QStringList{"a/x.htm"} << QStringList{"a/sub/z"};
    }
    void operations()
    {
        QFETCH(QString, op);
        QFETCH(QString, to);
        QFETCH(bool, result);
        QFETCH(QStringList, exist);
        QFETCH(QStringList, gone);
        const QString root = tree();
        // Made in every row, though only the copy into an existing folder uses it.
        QDir().mkpath(root + "/c");
        QCOMPARE(Usr::F_ShOp(op, root + "/a", to == "-" ? QString() : root + "/" + to, false, true), result);
        for (const QString& e : exist)
            QVERIFY2(QFileInfo::exists(root + "/" + e), qPrintable(e));
        for (const QString& g : gone)
            QVERIFY2(!QFileInfo::exists(root + "/" + g), qPrintable(g));
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
    }

    void trashReportsItsResult()
    {
        const QString root = tree();
        // F_DelRcy resolves the pattern itself: x.htm goes, while the folder sub beside it stays.
        QVERIFY(Usr::F_DelRcy(root + "/a/*.htm"));
        QVERIFY(!QFileInfo::exists(root + "/a/x.htm"));
        QVERIFY(QFileInfo::exists(root + "/a/sub/y.txt"));
        // The file must turn up in the trash; its absence from the folder alone would also fit a
        // final deletion.
        QVERIFY(!QDir(m_home->path() + "/.local/share/Trash/files").isEmpty());
        // Nothing to delete is not reported as done.
        QVERIFY(!Usr::F_DelRcy(root + "/missing.htm"));
        QVERIFY(!Usr::F_DelRcy(root + "/a/*.gif"));
        // A file whose own name holds "*" names that file only, never its neighbours.
        TestSupport::writeFile(root + "/b/p*.jpg", "x");
        TestSupport::writeFile(root + "/b/pa.jpg", "x");
        // Both files fit "p*.jpg" as a pattern, but one bears exactly that name. The literal name
        // has to win, or pa.jpg would be deleted as well.
        QVERIFY(Usr::F_DelRcy(root + "/b/p*.jpg"));
        QVERIFY(!QFileInfo::exists(root + "/b/p*.jpg"));
        QVERIFY(QFileInfo::exists(root + "/b/pa.jpg"));
    }

    void registersTheFileType()
    {
        const QString exe = TestSupport::writeFile(m_dir + "/my programs/mivory", "#!/bin/sh\n");
        bool ok = false;
        // The program must exist: otherwise ok turns false and the message names the path.
        Usr::RegExt("txdbfile", m_dir + "/nothing", "txdb", ok);
        QVERIFY(!ok);
        QCOMPARE(Prompt::Script::Last().text, m_dir + "/nothing Not Found");
        // The second round meets the files the first one wrote and must succeed just the same.
        for (int i = 0; i < 2; ++i) {
            Usr::RegExt("txdbfile", exe, "txdb", ok);
            QVERIFY(ok);
        }
        const QString data = m_home->path() + "/.local/share";
        const QString pkg = QString::fromUtf8(TestSupport::readFile(data + "/mime/packages/txdbfile.xml"));
        // The type's name is built from the extension: txdb gives application/x-txdb and the
        // pattern *.txdb.
        QVERIFY(pkg.contains("type=\"application/x-txdb\""));
        QVERIFY(pkg.contains("pattern=\"*.txdb\""));
        const QString desk = QString::fromUtf8(TestSupport::readFile(data + "/applications/mivory.desktop"));
        QVERIFY(desk.contains("MimeType=application/x-txdb;"));
        // The quotes keep the blank in "my programs" inside one argument; %f, which stands for the
        // opened file, stays outside them.
        QVERIFY(desk.contains("Exec=\"" + exe + "\" %f"));
        // The skip ends the test here, so the checks of the written files above still count where
        // the tool is missing.
        if (QStandardPaths::findExecutable("xdg-mime").isEmpty())
            QSKIP("xdg-mime (xdg-utils) is not installed: the desktop's default cannot be asked");
        QProcess q;
        q.start("xdg-mime", {"query", "default", "application/x-txdb"});
        QVERIFY(q.waitForFinished(TestSupport::kToolBoundMs));
        QCOMPARE(QString::fromUtf8(q.readAllStandardOutput()).trimmed(), QString("mivory.desktop"));
    }

    // The program's path in the Exec line: quoted, with the escapes inside the
    // quotes, the string escape of the value over them, and "%" as "%%".
    void execLineEscapes_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("written");
        QTest::newRow("blank") << "my programs"
                               << "my programs";
        QTest::newRow("percent") << "100%"
                                 << "100%%";
        // One backslash becomes four in the file: the quoting doubles it, and the string escape
        // doubles each of the two again.
        QTest::newRow("backslash") << "a\\b"
                                   << "a\\\\\\\\b";
        // The quoting puts one backslash before the quote, and the string escape doubles that
        // backslash but not the quote: two backslashes and a quote.
        QTest::newRow("double quote") << "a\"b"
                                      << "a\\\\\"b";
        QTest::newRow("dollar and backquote") << "$x`y"
                                              << "\\\\$x\\\\`y";
    }
    void execLineEscapes()
    {
        QFETCH(QString, folder);
        QFETCH(QString, written);
        const QString exe = TestSupport::writeFile(m_dir + "/" + folder + "/mivory", "#!/bin/sh\n");
        bool ok = false;
        Usr::RegExt("txdbfile", exe, "txdb", ok);
        QVERIFY(ok);
        const QString desk =
            QString::fromUtf8(TestSupport::readFile(m_home->path() + "/.local/share/applications/mivory.desktop"));
        // m_dir is inserted unescaped, so this holds only while the temporary path has none of the
        // characters tested here. The line break at the end makes sure that nothing follows %f.
        const QString line = "Exec=\"" + m_dir + "/" + written + "/mivory\" %f\n";
        QVERIFY2(desk.contains(line), qPrintable(desk));
    }
};

QTEST_MAIN(TestShellOps)
#include "test_shellops.moc"
