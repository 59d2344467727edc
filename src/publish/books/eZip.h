#pragma once
// Packs a folder into a zip file in the shape an EPUB container needs: the file
// "mimetype" first and stored, then the other files of the folder under their
// bare names, then every sub-folder with its subtree under relative paths.
#include <QString>

namespace eZip {
// sFd may end with "/" (removed from the caller's text). bOk is false when the
// folder is missing or empty, or the zip file could not be written; an existing
// zip file of that name is replaced, never added to, and only by a whole one.
void ZipFld(QString& sFd, const QString& sZip, bool& bOk);
} // namespace eZip
