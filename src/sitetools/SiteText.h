#pragma once
// Small rules the site tools share: names that become file names, the cleaning
// of head texts, the one settings row of the database, placing a dialog.
#include <QString>
#include <QVariantMap>

class QWidget;

namespace SiteText {
// True for a bare file name: not empty, no folder separator, not "." or "..",
// no control character. Names typed by the user become file names only so.
bool bBareName(const QString& sNm);
// Cleans a head text: full-width blanks and line breaks become blanks; keywords
// get "," for blanks and no ",,"; other texts lose double blanks; trimmed.
QString T_ClnHd(const QString& sTx, bool bKwd);
// Writes the columns into the settings row (kaUsr), inserting it when missing.
// A failure is told once (the read-only message, or a message of its own) and
// gives false.
bool PutKaUsr(const QVariantMap& vals);
// The same for the row of table that matches key.
bool PutRow(const QString& table, const QVariantMap& key, const QVariantMap& vals);
// The path of sPath relative to the folder sFd when it lies inside it (names
// compared exactly); empty otherwise.
QString InsideOf(const QString& sFd, const QString& sPath);
// Moves the dialog to the middle of the main window (or of the screen).
void CentreOver(QWidget* w);
// A URL with "/" at its end unless it is empty or has one.
QString WithSlash(const QString& sUrl);
} // namespace SiteText
