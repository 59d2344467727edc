#pragma once
// Files on the clipboard the way the Linux file managers exchange them: a
// text/uri-list, with "x-special/gnome-copied-files" ("copy" or "cut" and the
// addresses) and "application/x-kde-cutselection" ("1" for a cut).
#include <QStringList>

namespace FileClip {

enum class Effect { None, Copy, Move };

// Puts the files on the clipboard, to be moved (cut) or copied.
void Set(const QStringList& paths, bool cut);
// The local files on the clipboard and what pasting them means: Move for a cut,
// Copy for a copy or a plain list of files; None when there are no files.
Effect Get(QStringList& paths);

// Copies or moves the files into a folder. A file of the same name there is
// overwritten only when the user says so (the old one goes to the trash);
// "No" skips the file, "Cancel" stops. Returns how many files arrived.
int Paste(const QStringList& paths, Effect effect, const QString& folder);
} // namespace FileClip
