/*
 * Starts programs detached from this one. open hands its argument to the program held in
 * openerRef, which setOpener replaces for later calls.
 */
#include "platform/sys/Shell.h"

#include <QProcess>

namespace Shell {
namespace {
QString& openerRef()
{
    // The environment is read on first use only; setting the variable afterwards changes nothing.
    static QString s =
        qEnvironmentVariableIsSet("MIVORY_OPENER") ? qEnvironmentVariable("MIVORY_OPENER") : QStringLiteral("xdg-open");
    return s;
}
} // namespace

void setOpener(const QString& program) { openerRef() = program; }
QString opener() { return openerRef(); }

bool open(const QString& pathOrUrl)
{
    if (pathOrUrl.isEmpty())
        return false;
    return QProcess::startDetached(openerRef(), {pathOrUrl});
}

bool startDetached(const QString& program, const QStringList& args, const QString& workDir)
{
    return QProcess::startDetached(program, args, workDir);
}

} // namespace Shell
