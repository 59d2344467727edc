// The keeps of unsaved edits on their own: each keep a folder of its own, even
// made in one millisecond; a metadata block's name (it comes from the picture)
// never names a file outside the keep; a keep is claimed by one program, and
// the hold of a program that has gone is offered again; a file is known as it
// was when its edit began.
#include "imageedit/KeptEdit.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace {
// Every file under a folder, as paths below it.
QStringList filesUnder(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// A process id no process has: one that has ended.
qint64 endedPid()
{
    QProcess p;
    p.start("/bin/true", QStringList());
    p.waitForFinished();
    return p.processId() ? p.processId() : 999999;
}
} // namespace

class TestKeptEdit : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString wrk;

    QString keep(const QByteArray& content)
    {
        return KeptEdit::Keep(wrk, [&content](const QString& png) {
            return !TestSupport::writeFile(png, content).isEmpty() && QFileInfo(png).size() == content.size();
        });
    }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        wrk = home->path() + "/Wrk/";
        QDir().mkpath(wrk);
    }

    // Keeps made one after the other as fast as they come, many in one
    // millisecond: each in a folder of its own, each holding its own edit, and
    // all offered in the order they were made.
    void aBurstOfKeepsKeepsEach()
    {
        QStringList made;
        for (int i = 0; i < 200; ++i) {
            made << keep(QByteArray::number(i));
            QVERIFY(!made.last().isEmpty());
        }
        QCOMPARE(KeptEdit::All(wrk).size(), made.size());
        for (int i = 0; i < made.size(); ++i)
            QCOMPARE(TestSupport::readFile(made[i]), QByteArray::number(i));
        QCOMPARE(KeptEdit::All(wrk), made);
    }

    // A block's name comes from the picture's file: only a plain word names a
    // file, and that file lies beside the kept picture.
    void blockNamesFromThePicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        QTest::newRow("exif") << "exif" << true;
        QTest::newRow("icc") << "icc" << true;
        QTest::newRow("8bim") << "8bim" << true;
        QTest::newRow("xmp") << "xmp" << true;
        QTest::newRow("parent") << "../x" << false;
        QTest::newRow("far parent") << "../../../../tmp/x" << false;
        QTest::newRow("folder") << "a/b" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dots") << ".." << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("NUL") << QString("a") + QChar(0) + "b" << false;
        QTest::newRow("new line") << "a\nb" << false;
        QTest::newRow("long") << QString(300, 'a') << false;
        QTest::newRow("wide") << QString::fromUtf8("ｴｸﾞｼﾞﾌ") << false;
    }
    void blockNamesFromThePicture()
    {
        QFETCH(QString, name);
        QFETCH(bool, kept);
        const QString png = keep("picture");
        const QString file = KeptEdit::ProfileFile(png, name);
        QCOMPARE(!file.isEmpty(), kept);
        if (!kept)
            return;
        QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(png).absolutePath());
        TestSupport::writeFile(file, "block");
        QCOMPARE(KeptEdit::Profiles(png), (QMap<QString, QByteArray>{{name, "block"}}));
    }

    // A keep is offered by the program that claims it; another program finds
    // it gone. A hold whose program has gone is offered again; one whose
    // program runs is not.
    void aKeepIsClaimedOnce()
    {
        const QString a = keep("a"), b = keep("b");
        QCOMPARE(KeptEdit::All(wrk), QStringList({a, b}));
        const QString held = KeptEdit::Claim(a);
        QVERIFY(!held.isEmpty());
        QCOMPARE(TestSupport::readFile(held), QByteArray("a"));
        QCOMPARE(KeptEdit::Claim(a), QString()); // a second program's claim
        QCOMPARE(KeptEdit::All(wrk), QStringList({b})); // this program runs
        // The program is killed holding it: its hold is offered again, in its place.
        const QDir folder = QFileInfo(held).dir();
        const QString gone =
            wrk + "Unsaved/.held-" + QString::number(endedPid()) + "-" + folder.dirName().section('-', 2);
        QVERIFY(QDir().rename(folder.absolutePath(), gone));
        const QStringList again = KeptEdit::All(wrk);
        QCOMPARE(again.size(), 2);
        QCOMPARE(TestSupport::readFile(again[0]), QByteArray("a"));
        QCOMPARE(again[1], b);
        QVERIFY(!KeptEdit::Claim(again[0]).isEmpty());
        KeptEdit::Drop(KeptEdit::Claim(b));
        QCOMPARE(filesUnder(wrk).size(), 1);
    }

    // What an earlier version kept beside the work files is claimed as well.
    void anEarlierKeepIsClaimedOnce()
    {
        TestSupport::writeFile(wrk + "Unsaved.png", "earlier");
        TestSupport::writeFile(wrk + "Unsaved.txt", "/somewhere/a.png\n");
        const QString later = keep("later");
        QCOMPARE(KeptEdit::All(wrk), QStringList({wrk + "Unsaved.png", later}));
        const QString held = KeptEdit::Claim(wrk + "Unsaved.png");
        QCOMPARE(TestSupport::readFile(held), QByteArray("earlier"));
        QCOMPARE(TestSupport::readFile(QFileInfo(held).path() + "/Unsaved.txt"), QByteArray("/somewhere/a.png\n"));
        QCOMPARE(KeptEdit::Claim(wrk + "Unsaved.png"), QString());
        QCOMPARE(KeptEdit::All(wrk), QStringList({later}));
        KeptEdit::Drop(held);
        QVERIFY(!QFileInfo::exists(QFileInfo(held).path()));
    }

    // The file as an edit began from it: another program's work in it since is
    // seen, by its bytes where they were read, else by its size and date.
    void aFileChangedSince_data()
    {
        QTest::addColumn<QByteArray>("now"); // the file's bytes afterwards ("-" = removed)
        QTest::addColumn<bool>("sameDate");
        QTest::addColumn<bool>("sealed"); // its bytes were read
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("untouched") << QByteArray("photo 1") << true << true << true;
        QTest::newRow("untouched, date only") << QByteArray("photo 1") << true << false << true;
        QTest::newRow("touched only") << QByteArray("photo 1") << false << true << true;
        QTest::newRow("other bytes, same size and date") << QByteArray("photo 2") << true << true << false;
        QTest::newRow("other size") << QByteArray("photo 22") << true << false << false;
        QTest::newRow("newer date") << QByteArray("photo 2") << false << false << false;
        QTest::newRow("removed") << QByteArray("-") << true << true << true;
    }
    void aFileChangedSince()
    {
        QFETCH(QByteArray, now);
        QFETCH(bool, sameDate);
        QFETCH(bool, sealed);
        QFETCH(bool, unchanged);
        const QString file = TestSupport::writeFile(home->path() + "/pictures/a.jpg", "photo 1");
        const QDateTime then = QFileInfo(file).lastModified().addSecs(-3600);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(then, QFileDevice::FileModificationTime));
        }
        KeptEdit::Origin o = KeptEdit::Mark(file);
        QCOMPARE(o.size, 7);
        if (sealed)
            o = KeptEdit::Sealed(file, o);
        QCOMPARE(o.digest.isEmpty(), !sealed);
        if (now == "-")
            QVERIFY(QFile::remove(file));
        else {
            TestSupport::writeFile(file, now);
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(sameDate ? then : then.addSecs(60), QFileDevice::FileModificationTime));
        }
        QCOMPARE(KeptEdit::Unchanged(file, o), unchanged);
    }

    // A keep an earlier version made names no file as it was: its file counts as changed.
    void anUnknownOriginIsChanged()
    {
        const QString file = TestSupport::writeFile(home->path() + "/a.jpg", "photo");
        QVERIFY(!KeptEdit::Unchanged(file, KeptEdit::Origin{}));
    }
};

QTEST_MAIN(TestKeptEdit)
#include "test_keptedit.moc"
