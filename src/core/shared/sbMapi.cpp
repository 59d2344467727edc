/*
 * Composes a message by running the external program named in programRef() and blocking until it
 * exits. Mail succeeds only on a normal exit with code 0; a failed start, a timeout, a crash or
 * another exit code all end in the same message box and false.
 */
#include "core/shared/sbMapi.h"

#include "platform/base/Prompt.h"
#include "platform/base/PromptRun.h"

#include <QProcess>

namespace {
QString& programRef()
{
    static QString s = QStringLiteral("xdg-email");
    return s;
}
} // namespace

sbMapi& sbMapi::inst()
{
    static sbMapi m;
    return m;
}

void sbMapi::setProgram(const QString& program) { programRef() = program; }

bool sbMapi::Mail(const QString& sCp, const QString& sTx, const QStringList& sFL)
{
    // Each argument goes to the program as its own list entry without a shell, so quotes, blanks
    // and line breaks in the subject or body need no escaping.
    QStringList args{"--utf8", "--subject", sCp, "--body", sTx};
    for (const QString& f : sFL)
        if (!f.isEmpty())
            args << "--attach" << f;
    QProcess p;
    p.start(programRef(), args);
    // xdg-email returns once the mail program has the message; it does not wait for the send.
    const bool started = p.waitForStarted(10000);
    const bool finished = started && Prompt::WaitFor(p, 60000);
    if (finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    Prompt::MsgBox("既定のﾒｰﾙﾌﾟﾛｸﾞﾗﾑが設定されているかﾁｪｯｸして下さい");
    return false;
}
