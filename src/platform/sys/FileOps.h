#pragma once
// File work the desktop shell did for the programs: sending files to the
// freedesktop trash, copying, moving and deleting with a progress display, and
// registering a document file type for the user alone (a shared-mime-info
// package, a .desktop entry naming the type, and the user's default
// application for it). Nothing is written outside the user's own folders.
#include <QString>

namespace FileOps {

enum class Op { None, Move, Copy, Delete };
// "移動" move, "複写" copy, "削除" delete (to the trash); anything else None.
Op OpOf(const QString& word);

// Moves a file or folder, or every match of a pattern ("*.htm") in a folder,
// to the trash. True when everything named went there.
bool Trash(const QString& path);

// Copies or moves a file or folder tree to `to` (into it when it is an existing
// folder), or trashes `from`. Shows a progress window unless silent. True when
// all of it was done; a copy that fails half way removes what it wrote.
bool Run(Op op, const QString& from, const QString& to, bool silent);

struct FileType {
    QString type; // "txdbfile"
    QString ext; // "txdb"
    QString exe; // the program to open it with
    QString name; // the program's name ("Mivory")
    QString mime() const { return QStringLiteral("application/x-") + ext; }
    QString desktopFile() const { return name.toLower() + QStringLiteral(".desktop"); }
};
// Registers the type for the user: writes the mime package and the .desktop
// entry under the XDG data home, refreshes the user's mime and desktop
// databases, and makes the program the default for the type. False when the
// files or the default could not be written.
bool Register(const FileType& t);

} // namespace FileOps
