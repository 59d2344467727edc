// The real program as a file manager starts it, on a damaged picture named at
// its start: each coder Fotrel opens, its file cut at a few places. The start
// reads the picture behind its wait display and, when it fails, tells so and
// chooses the file in the browser, which opens it again. Whatever the coder
// makes of the cut, the user meets a message or the picture, then the main
// window, and the program ends as asked: never by a signal.
#include "TestSupport.h"

#include <Magick++.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {
QString tool(const QString& program, const QStringList& args) { return TestSupport::toolOutput(program, args); }

// A picture of four megapixels, its rows unlike each other; made once a kind.
QByteArray picture(const std::string& coder, int w, int h, int depth)
{
    static QHash<QString, QByteArray> made;
    const QString key = QString::fromStdString(coder) + QString::number(depth);
    if (made.contains(key))
        return made.value(key);
    Magick::Image img;
    img.size(Magick::Geometry(size_t(w), size_t(h)));
    img.read("gradient:#1060c0-#f0a020");
    img.swirl(120);
    img.depth(size_t(depth));
    img.magick(coder);
    if (coder == "TIFF")
        img.compressType(Magick::NoCompression);
    Magick::Blob out;
    img.write(&out);
    made.insert(key, QByteArray(static_cast<const char*>(out.data()), qsizetype(out.length())));
    return made.value(key);
}

// The windows of the program on the screen: its dialogs, or its other windows.
QStringList windowsOf(qint64 pid, bool dialogs)
{
    QStringList out;
    const QString ids = tool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)});
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
        const QString type = tool("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"});
        if (type.contains("_NET_WM_WINDOW_TYPE(ATOM)") && type.contains("_NET_WM_WINDOW_TYPE_DIALOG") == dialogs)
            out << id;
    }
    return out;
}

// A message box has the one size its text gives it; the wait display may be
// resized (and an Enter there would cancel the read instead of answering).
bool isMessage(const QString& id)
{
    const QString hints = tool("xprop", {"-id", id, "WM_NORMAL_HINTS"});
    static const QRegularExpression least("minimum size: (\\d+) by (\\d+)");
    static const QRegularExpression most("maximum size: (\\d+) by (\\d+)");
    const auto a = least.match(hints), b = most.match(hints);
    return a.hasMatch() && b.hasMatch() && a.captured(1) == b.captured(1) && a.captured(2) == b.captured(2);
}

struct Outcome {
    int messages = 0; // messages answered
    bool mainShown = false;
};

// Answers each message with Enter until the main window stands alone, or the
// program is gone.
Outcome followStart(QProcess& p)
{
    Outcome o;
    QStringList answered;
    const QDeadlineTimer bound(TestSupport::kEventBoundMs);
    while (!bound.hasExpired() && p.state() == QProcess::Running) {
        const QStringList dialogs = windowsOf(p.processId(), true);
        for (const QString& d : dialogs)
            if (!answered.contains(d) && isMessage(d)) {
                tool("xdotool", {"windowactivate", "--sync", d, "key", "--clearmodifiers", "Return"});
                answered << d;
                ++o.messages;
            }
        if (dialogs.isEmpty() && !windowsOf(p.processId(), false).isEmpty()) {
            o.mainShown = true;
            break;
        }
    }
    return o;
}
} // namespace

class TestDamagedStart : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

private slots:
    void initTestCase()
    {
        if (tool("xdotool", {"version"}).isNull() || tool("xprop", {"-version"}).isNull())
            QSKIP("xdotool or xprop could not be started");
        Magick::InitializeMagick(nullptr);
    }
    void init() { home = TestSupport::freshHome(); }

    void cutPictureNamedAtTheStart_data()
    {
        QTest::addColumn<QString>("coder");
        QTest::addColumn<int>("depth");
        QTest::addColumn<double>("kept"); // the share of the file left
        const struct {
            const char* coder;
            int depth;
        } kinds[] = {{"JPEG", 8}, {"PNG", 8}, {"TIFF", 8}, {"TIFF", 16}, {"GIF", 8}, {"BMP", 8}, {"WEBP", 8}};
        for (const auto& k : kinds)
            for (const double kept : {0.05, 0.5, 0.9})
                QTest::addRow("%s-%d at %d%%", k.coder, k.depth, int(kept * 100)) << k.coder << k.depth << kept;
    }
    void cutPictureNamedAtTheStart()
    {
        QFETCH(QString, coder);
        QFETCH(int, depth);
        QFETCH(double, kept);
        const QString exe = qEnvironmentVariable("MIVORY_BINARY_DIR") + "/bin/fotrel";
        QVERIFY2(QFileInfo(exe).isExecutable(), qPrintable(exe));
        // Four megapixels and more are read beside the window, behind its wait display.
        const QByteArray whole =
            depth == 16 ? picture("TIFF", 2500, 1600, 16) : picture(coder.toStdString(), 2000, 2000, 8);
        const QString photo = home->filePath("pictures/cut." + coder.toLower());
        TestSupport::writeFile(photo, whole.left(qsizetype(double(whole.size()) * kept)));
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
        const Outcome o = followStart(p);
        QVERIFY2(p.state() == QProcess::Running,
                 qPrintable(QString("the program ended at its start (%1 %2)")
                                .arg(p.exitStatus() == QProcess::CrashExit ? "signal" : "status")
                                .arg(p.exitCode())));
        QVERIFY2(o.mainShown, "the main window did not show on its own");
        qInfo("%d message(s) before the main window", o.messages);
        ::kill(pid_t(p.processId()), SIGTERM);
        if (!p.waitForFinished(TestSupport::kEventBoundMs)) {
            p.kill();
            p.waitForFinished();
            QFAIL("the program did not end");
        }
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }
};

QTEST_MAIN(TestDamagedStart)
#include "test_damagedstart.moc"
