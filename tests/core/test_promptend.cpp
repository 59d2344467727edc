// The prompt seam's rules at the end of a session: the signal marks the end at
// once, a run or question begun during the end is closed from the start, a
// running command only sees the request and the end runs once it returned, and
// a later signal closes again what opened meanwhile.
#include "TestSupport.h"

#include "platform/base/Prompt.h"
#include "platform/base/PromptEnding.h"
#include "platform/base/PromptRun.h"
#include "platform/sys/SessionEnd.h"

#include <QDialog>
#include <QtTest>

#include <csignal>

class TestPromptEnd : public QObject {
    Q_OBJECT
    int m_ends = 0; // the program's end ran

    // Turns the event loop until the end ran or the bound passed.
    void turnUntilEnded() { QTRY_VERIFY_WITH_TIMEOUT(m_ends > 0, TestSupport::kEventBoundMs); }

private slots:
    void init()
    {
        m_ends = 0;
        Prompt::Script::Clear();
        SessionEnd::Install([this] {
            ++m_ends;
            return true;
        });
    }
    void cleanup()
    {
        // The end has run: later tests start anew.
        SessionEnd::Install({});
        Prompt::Script::Clear();
    }

    // The signal itself marks the end: a command that lets no events through
    // sees it at its next step.
    void signalMarksTheEndAtOnce()
    {
        QVERIFY(!Prompt::Ending());
        ::raise(SIGTERM);
        QVERIFY(Prompt::Ending());
        turnUntilEnded();
    }

    // A run begun once the session ends is closed from the start and its close
    // is never called; a question asked then is neither shown nor recorded and
    // takes no scripted answer: it gets the closed answer, no button's, which
    // Ending() tells from a choice of the user's.
    void runsAndQuestionsDuringTheEnd_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("answer");
        QTest::newRow("yes or no") << int(Prompt::YesNo) << int(Prompt::Closed);
        QTest::newRow("yes, no or cancel") << int(Prompt::YesNoCancel) << int(Prompt::Closed);
        QTest::newRow("ok or cancel") << int(Prompt::OkCancel) << int(Prompt::Closed);
        QTest::newRow("ok") << int(Prompt::OkOnly) << int(Prompt::Closed);
    }
    void runsAndQuestionsDuringTheEnd()
    {
        QFETCH(int, style);
        QFETCH(int, answer);
        ::raise(SIGTERM);
        turnUntilEnded();
        int closes = 0;
        {
            const Prompt::Nested run([&closes] { ++closes; });
            QVERIFY2(run.closed(), "a run begun during the end was not refused");
            QCOMPARE(Prompt::ModalDepth(), 1);
        }
        QCOMPARE(closes, 0);
        QCOMPARE(Prompt::ModalDepth(), 0);
        Prompt::Script::Answer(Prompt::Yes);
        QCOMPARE(Prompt::MsgBox(QStringLiteral("上書しないで良いですか"), style), answer);
        QVERIFY(Prompt::Ending());
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        QCOMPARE(Prompt::Script::Pending(), 1);
        bool ok = true;
        QVERIFY(Prompt::InputBox(QStringLiteral("名前"), QString(), QStringLiteral("既定"), &ok).isEmpty());
        QVERIFY(!ok);
        QCOMPARE(m_ends, 1);
    }

    // A command running when the signal comes is closed (told to stop) and only
    // sees the request; the program's end runs once, after the command returned.
    void endWaitsForTheRunningCommand()
    {
        int closes = 0;
        {
            const Prompt::Nested command([&closes] { ++closes; });
            ::raise(SIGTERM);
            QTRY_VERIFY_WITH_TIMEOUT(closes == 1, TestSupport::kEventBoundMs);
            QVERIFY(Prompt::Ending());
            // More turns of events inside the command do not run the end.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QCOMPARE(m_ends, 0);
        }
        turnUntilEnded();
        QCOMPARE(m_ends, 1);
        QCOMPARE(closes, 1);
    }

    // A later signal while the end waits for a command closes again what opened
    // since (here a dialog the command showed after the first signal).
    void laterSignalClosesAgain()
    {
        {
            const Prompt::Nested command({});
            ::raise(SIGTERM);
            QTRY_VERIFY_WITH_TIMEOUT(Prompt::Ending(), TestSupport::kEventBoundMs);
            QDialog dlg;
            dlg.show();
            QVERIFY(dlg.isVisible());
            ::raise(SIGHUP);
            QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), TestSupport::kEventBoundMs);
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            QCOMPARE(m_ends, 0);
        }
        turnUntilEnded();
        QCOMPARE(m_ends, 1);
    }
};

QTEST_MAIN(TestPromptEnd)
#include "test_promptend.moc"
