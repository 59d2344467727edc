#pragma once
// The desktop's shell services: open a file, folder or address with the user's
// chosen program (xdg-open), and start programs with an argument list. Never a
// command line built as one text: arguments travel as a list.
#include <QString>
#include <QStringList>

namespace Shell {
// Opens a path or URL with its default handler. False when no handler could start.
bool open(const QString& pathOrUrl);
// Starts a program without waiting. False when it could not start.
bool startDetached(const QString& program, const QStringList& args, const QString& workDir = QString());
// The program used by open() ("xdg-open" unless a test points it elsewhere).
void setOpener(const QString& program);
QString opener();
} // namespace Shell
