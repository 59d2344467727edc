// The owner of the work beside the windows, on its own: the end stops the
// parts in their fixed order whatever order they came in, asks every stop of a
// part before it waits for any, runs a stop registered during the end, and
// cuts off at one deadline what another party holds, without waiting for it.
#include "LogCapture.h"
#include "TestSupport.h"

#include "platform/base/Background.h"

#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
using Background::Part;

QString nameOf(Part p)
{
    switch (p) {
    case Part::Searches:
        return QStringLiteral("searches");
    case Part::IndexBuilds:
        return QStringLiteral("index builds");
    case Part::PictureReads:
        return QStringLiteral("picture reads");
    case Part::Pools:
        return QStringLiteral("pools");
    case Part::Files:
        return QStringLiteral("files");
    }
    return {};
}

// Work on a thread of its own that no asking stops (a statement on a server
// that does not answer): only its cut lets it end.
class HeldWork {
public:
    HeldWork()
        : m_thread([this] {
              std::unique_lock l(m_lock);
              m_changed.wait(l, [this] { return m_cut; });
          })
    {
    }
    ~HeldWork() { m_thread.join(); }
    HeldWork(const HeldWork&) = delete;
    HeldWork& operator=(const HeldWork&) = delete;

    Background::Stopping stopping(QStringList& seen, const QString& name)
    {
        return {name, [&seen, name] { seen << "ask " + name; },
                [this, &seen, name](QDeadlineTimer d) {
                    seen << "wait " + name;
                    m_deadlines << d.deadlineNSecs();
                    std::unique_lock l(m_lock);
                    return m_changed.wait_until(l, d.deadline<std::chrono::steady_clock>(), [this] { return m_cut; });
                },
                [this, &seen, name] {
                    seen << "cut " + name;
                    {
                        const std::lock_guard l(m_lock);
                        m_cut = true;
                    }
                    m_changed.notify_all();
                }};
    }
    QList<qint64> m_deadlines; // the deadline each wait was given

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_cut = false;
    std::thread m_thread;
};
} // namespace

class TestBackground : public QObject {
    Q_OBJECT
    QStringList m_seen; // what ran, in order

    int addRecording(Part p)
    {
        return Background::Add(p, [this, p] { m_seen << nameOf(p); });
    }

private slots:
    void init() { m_seen.clear(); }
    void cleanup() { QCOMPARE(Background::Pending(), 0); }

    // The end's order is the parts' order, not the order the work came in.
    void orderOfTheParts_data()
    {
        QTest::addColumn<QList<Part>>("registered");
        QTest::newRow("in order") << QList<Part>{Part::Searches, Part::IndexBuilds, Part::PictureReads, Part::Pools,
                                                 Part::Files};
        QTest::newRow("reversed") << QList<Part>{Part::Files, Part::Pools, Part::PictureReads, Part::IndexBuilds,
                                                 Part::Searches};
        QTest::newRow("mixed") << QList<Part>{Part::Pools, Part::Searches, Part::Files, Part::IndexBuilds,
                                              Part::PictureReads};
    }
    void orderOfTheParts()
    {
        QFETCH(QList<Part>, registered);
        for (Part p : registered)
            addRecording(p);
        QCOMPARE(Background::Pending(), 5);
        Background::Shutdown();
        QCOMPARE(m_seen, QStringList({"searches", "index builds", "picture reads", "pools", "files"}));
        // once: a second end finds nothing
        Background::Shutdown();
        QCOMPARE(m_seen.size(), 5);
    }

    // Two stops of one part: both are asked before either is waited for, so
    // their stopping overlaps, and in the order they came; a removed one never runs.
    void twoStopsInOnePart()
    {
        auto twoWays = [this](const QString& name) {
            return Background::Stopping{name, [this, name] { m_seen << "ask " + name; },
                                        [this, name](QDeadlineTimer) {
                                            m_seen << "wait " + name;
                                            return true;
                                        },
                                        [this, name] { m_seen << "cut " + name; }};
        };
        addRecording(Part::Pools);
        Background::Add(Part::IndexBuilds, twoWays("first"));
        const int gone = Background::Add(Part::IndexBuilds, twoWays("gone"));
        Background::Add(Part::IndexBuilds, twoWays("second"));
        addRecording(Part::Searches);
        Background::Remove(gone);
        Background::Shutdown();
        QCOMPARE(m_seen, QStringList({"searches", "ask first", "ask second", "wait first", "wait second", "pools"}));
    }

    // A stop that registers more work during the end: it is stopped too, in
    // its part's place among those still to come.
    void stopRegistersAnother()
    {
        Background::Add(Part::IndexBuilds, [this] {
            m_seen << "index builds";
            addRecording(Part::Files);
            addRecording(Part::PictureReads);
            addRecording(Part::IndexBuilds);
        });
        addRecording(Part::Pools);
        Background::Shutdown();
        QCOMPARE(m_seen, QStringList({"index builds", "index builds", "picture reads", "pools", "files"}));
    }

    // Work that asking does not stop is cut off at the deadline, told in the
    // log, and not waited for; the parts after it still stop. One deadline
    // bounds the whole end: held work of a later part is cut off at the same one.
    // The program then knows work may still run.
    void deadlineCutsOffHeldWork()
    {
        HeldWork build, read;
        const TestSupport::LogCapture log;
        Background::Add(Part::IndexBuilds, build.stopping(m_seen, "build"));
        Background::Add(Part::PictureReads, read.stopping(m_seen, "read"));
        addRecording(Part::Files);
        QVERIFY(!Background::LeftRunning());
        Background::Shutdown();
        QVERIFY(Background::LeftRunning()); // the program leaves without the libraries' teardown
        QCOMPARE(m_seen,
                 QStringList({"ask build", "wait build", "cut build", "ask read", "wait read", "cut read", "files"}));
        QVERIFY(log.has("build did not stop by the end's deadline: cut off"));
        QVERIFY(log.has("read did not stop by the end's deadline: cut off"));
        QCOMPARE(build.m_deadlines.size(), 1);
        QCOMPARE(read.m_deadlines, build.m_deadlines);
    }
};

QTEST_MAIN(TestBackground)
#include "test_background.moc"
