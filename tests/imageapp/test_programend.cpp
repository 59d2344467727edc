// The real program as the desktop starts it, on a very large picture named at
// its start, ended while the picture is read: by a signal (logout), or closed
// the way a user closes it (the read's wait window, then the main window, by
// Alt+F4 through the window manager). It ends with status 0, the read let go
// of and waited for, the picture as it was, nothing kept of a picture that
// never opened and nothing of the process left in its work folder.
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {
enum class End { Signal, Close };

QString tool(const QString& program, const QStringList& args) { return TestSupport::toolOutput(program, args); }

// The windows of a program on the screen: its dialogs, or its other windows.
QStringList shownWindows(qint64 pid, bool dialogs)
{
    QStringList out;
    const QString ids = tool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)});
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
        // A window that closes under the look tells no type: it is neither kind
        // (the closing wait window is no main window).
        const QString type = tool("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"});
        if (type.contains("_NET_WM_WINDOW_TYPE(ATOM)") && type.contains("_NET_WM_WINDOW_TYPE_DIALOG") == dialogs)
            out << id;
    }
    return out;
}

// Presses Alt+F4 on a window, through the window manager.
void closeWindow(const QString& id)
{
    tool("xdotool", {"windowactivate", "--sync", id, "key", "--clearmodifiers", "alt+F4"});
}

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
        const QString exe = qEnvironmentVariable("MIVORY_BINARY_DIR") + "/bin/fotrel";
        QVERIFY2(QFileInfo(exe).isExecutable(), qPrintable(exe));
        if (tool("xdotool", {"version"}).isNull() || tool("xprop", {"-version"}).isNull())
            QSKIP("xdotool or xprop could not be started");
        // A hundred million pixels, a few dozen kilobytes on disk: its read takes seconds.
        const QString photo = home->filePath("pictures/large.png");
        const QByteArray bytes = TestSupport::oneBitPng(10000, 10000);
        TestSupport::writeFile(photo, bytes);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home->path());
        env.remove("XDG_DATA_HOME");
        env.remove("XDG_CONFIG_HOME");
        env.remove("MIVORY_PROMPT_SCRIPTED");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(exe, {photo});
        QVERIFY(p.waitForStarted());
        // The start reads the picture behind its wait window before the main window shows.
        QStringList wait;
        const QDeadlineTimer shows(TestSupport::kEventBoundMs);
        while (wait.isEmpty() && !shows.hasExpired() && p.state() == QProcess::Running)
            wait = shownWindows(p.processId(), true);
        QVERIFY2(!wait.isEmpty(), "the read's wait window did not show");
        QVERIFY2(shownWindows(p.processId(), false).isEmpty(), "the picture was read before the end");
        const QList<qint64> children = TestSupport::childrenOf(p.processId());
        if (end == End::Signal) {
            ::kill(pid_t(p.processId()), SIGTERM);
        } else {
            // The wait window's close lets the read go; the main window shows, empty.
            closeWindow(wait.first());
            QStringList main;
            const QDeadlineTimer comes(TestSupport::kEventBoundMs);
            while (main.isEmpty() && !comes.hasExpired() && p.state() == QProcess::Running)
                main = shownWindows(p.processId(), false);
            QVERIFY2(!main.isEmpty(), "the main window did not show");
            closeWindow(main.first());
        }
        if (!p.waitForFinished(TestSupport::kEventBoundMs)) {
            p.kill();
            p.waitForFinished();
            QFAIL("the program did not end");
        }
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        for (const qint64 c : children)
            QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(c), 0) != 0, TestSupport::kEventBoundMs);
        QCOMPARE(TestSupport::readFile(photo), bytes);
        // Neither a keep of the picture nor a folder or file of the process.
        const QStringList left = workFiles(home->path());
        QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
    }
};

QTEST_MAIN(TestProgramEnd)
#include "test_programend.moc"
