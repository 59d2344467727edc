// The wait window and the mail sender.
#include "TestSupport.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/sbMapi.h"
#include "core/shared/sbWait.h"

#include <QFile>
#include <QMainWindow>
#include <QtTest>

// Checks the wait window, which the program shares and which goes with the gBusy flag, and the
// hand-over of a mail to an outside program. cMsg opens the window or changes its text, and cEnd
// closes it and clears the flag, so each window test ends with cEnd. The mail tests put a small
// shell script in place of the mail program, which lets them check the arguments and the exit code
// without sending anything.
class TestSharedWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

    // The script writes each argument on its own line to args.txt and ends with the given code.
    // arg() fills only %1 and %2; the %s meant for printf has no digit and stays.
    QString recorder(int exitCode)
    {
        const QString script = home->filePath("mail.sh");
        TestSupport::writeFile(script,
                               QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\nexit %2\n")
                                   .arg(home->filePath("args.txt"))
                                   .arg(exitCode)
                                   .toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script;
    }

private slots:
    void init() { home = TestSupport::freshHome(); }

    void waitWindow()
    {
        QString msg;
        // An empty message selects the standard text, which is also written back into msg.
        sbWait::cMsg(msg);
        QCOMPARE(msg, QString::fromUtf8("ﾃﾞｰﾀｰﾍﾞｰｽ問合せ中 お待ちください"));
        QVERIFY(gBusy);
        QWidget* first = sbWait::window();
        QVERIFY(first && first->isVisible());
        sbWait::cMsg(QString::fromUtf8("二つ目"));
        QCOMPARE(sbWait::window(), first);
        QCOMPARE(sbWait::text(), QString::fromUtf8("二つ目"));
        // A message never shows behind the window kept on top (the start-up
        // window and "User.xml が破損しています").
        QVERIFY(sbWait::window()->isVisible());
        Prompt::MsgBox("message");
        // The message only hides the wait window: window() still returns it until cEnd().
        QVERIFY(!sbWait::window()->isVisible());
        sbWait::cEnd();
        QVERIFY(!sbWait::window());
        QVERIFY(!gBusy);
    }

    void waitWindowCentresOnMainWindow()
    {
        QMainWindow main;
        main.setGeometry(40, 60, 800, 600);
        main.show();
        // On a desktop the window manager frames the main window before anything waits.
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        gFmWnd = &main;
        gExeNm = "Mivory";
        sbWait::cMsg(QString("x"));
        QVERIFY(QTest::qWaitForWindowExposed(sbWait::window()));
        const QRect w = sbWait::window()->frameGeometry();
        const QRect m = main.frameGeometry();
        // QRect::center() rounds to whole pixels, so odd and even sizes may differ by one.
        QVERIFY(qAbs(w.center().x() - m.center().x()) <= 1);
        QVERIFY(qAbs(w.center().y() - m.center().y()) <= 1);
        sbWait::cEnd();
        // main is a local object; the global pointer must not outlive it.
        gFmWnd = nullptr;
    }

    void mailHandsOverSubjectBodyAndAttachments()
    {
        sbMapi::setProgram(recorder(0));
        QVERIFY(sbMapi::inst().Mail(QString::fromUtf8("件名"), "body, text", {"/w/a b.pdf", "", "/w/c.doc"}));
        const QStringList args = QString::fromUtf8(TestSupport::readFile(home->filePath("args.txt"))).split('\n');
        // The empty attachment gives no "--attach" of its own. Only the first nine entries count,
        // as the final line break leaves an empty one behind.
        QCOMPARE(args.mid(0, 9),
                 (QStringList{"--utf8", "--subject", QString::fromUtf8("件名"), "--body", "body, text", "--attach",
                              "/w/a b.pdf", "--attach", "/w/c.doc"}));
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
    }

    void mailFailureIsReported()
    {
        sbMapi::setProgram(recorder(3));
        QVERIFY(!sbMapi::inst().Mail("s", "b"));
        QCOMPARE(Prompt::Script::Last().text, QString::fromUtf8("既定のﾒｰﾙﾌﾟﾛｸﾞﾗﾑが設定されているかﾁｪｯｸして下さい"));
        // A program that cannot be started counts as a failure, just like one that ends with 3.
        sbMapi::setProgram(home->filePath("no-such-program"));
        QVERIFY(!sbMapi::inst().Mail("s", "b"));
        sbMapi::setProgram("xdg-email");
    }
};

QTEST_MAIN(TestSharedWindows)
#include "test_shared_windows.moc"
