// The real program as the desktop starts it, on a very large picture named at
// its start, ended while the picture is read: by a signal (logout), or closed
// the way a user closes it (the read's wait window, then the main window, by
// Alt+F4 through the window manager). It ends with status 0, the read let go
// of and waited for, the picture as it was, nothing kept of a picture that
// never opened and nothing of the process left in its work folder.
#include "RealProgram.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QtTest>

#include <csignal>

namespace {
enum class End { Signal, Close };
using TestSupport::RealProgram;

// What the work folders under root hold, as paths below root: the folders
// every run shares (ImageMagick's, the keeps') left out, not what is in them.
QStringList workFiles(const QString& root)
{
    QStringList out;
    QDirIterator dirs(root, {"Wrk"}, QDir::Dirs | QDir::Hidden, QDirIterator::Subdirectories);
    while (dirs.hasNext()) {
        QDirIterator in(dirs.next(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (in.hasNext()) {
            const QFileInfo f(in.nextFileInfo());
            if (!f.isDir() || (f.fileName() != "Magick" && f.fileName() != "Unsaved"))
                out << QDir(root).relativeFilePath(f.filePath());
        }
    }
    return out;
}
} // namespace

class TestProgramEnd : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

private slots:
    void init() { home = TestSupport::freshHome(); }

    void endDuringTheRead_data()
    {
        QTest::addColumn<End>("end");
        QTest::newRow("SIGTERM") << End::Signal;
        QTest::newRow("Alt+F4") << End::Close;
    }
    void endDuringTheRead()
    {
        QFETCH(End, end);
        if (const QString why = RealProgram::toolsMissing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        // A hundred million pixels, a few dozen kilobytes on disk: its read takes seconds.
        const QString photo = home->filePath("pictures/large.png");
        const QByteArray bytes = TestSupport::oneBitPng(10000, 10000);
        TestSupport::writeFile(photo, bytes);
        RealProgram p;
        QVERIFY2(p.start("fotrel", {photo}, {.home = home->path(), .prompts = true}), qPrintable(p.why()));
        // The start reads the picture behind its wait window before the main window shows.
        const QString wait = p.firstWindow(RealProgram::Kind::Dialog);
        QVERIFY2(!wait.isEmpty(), "the read's wait window did not show");
        QVERIFY2(p.windows(RealProgram::Kind::Main).isEmpty(), "the picture was read before the end");
        if (end == End::Signal) {
            QVERIFY2(p.endBy(SIGTERM), "the program did not end");
        } else {
            // The wait window's close lets the read go; the main window shows, empty.
            p.close(wait);
            const QString main = p.firstWindow(RealProgram::Kind::Main);
            QVERIFY2(!main.isEmpty(), "the main window did not show");
            p.close(main);
            QVERIFY2(p.waitEnd(), "the program did not end");
        }
        QCOMPARE(p.endFault(), QString());
        QCOMPARE(p.childrenLeft(), QList<qint64>());
        QCOMPARE(TestSupport::readFile(photo), bytes);
        // Neither a keep of the picture nor a folder or file of the process.
        const QStringList left = workFiles(home->path());
        QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
    }
};

QTEST_MAIN(TestProgramEnd)
#include "test_programend.moc"
