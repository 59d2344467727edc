#pragma once
// The macro text of Fotrel: any number of macros, each a name in square
// brackets followed by its command lines (group "⇒" item), lines ended by CR LF.
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace McrText {

// The names of the macros in order: the text between each "[" that starts a line
// and the next "]", blanks trimmed; a "[" without a later "]" ends the list.
// A "[" inside a line is data.
QStringList Names(const QString& text);
// The body of the macro at position k of Names (0-based), with its leading and
// trailing line breaks removed; "" when there is no such macro.
QString Body(const QString& text, int k);
// The command pairs of a body, in order; lines without "⇒" are skipped.
QVector<QPair<QString, QString>> Lines(const QString& body);
// The text with a recording appended as a macro named "新規マクロ"; the
// returned position is where that name starts.
QString Append(const QString& text, const QString& recorded, int* namePos = nullptr);
// The form kept in the settings file: line breaks become "~". A "~" or a "%"
// that would read back as an escape is escaped, so every text round-trips.
QString ToStored(const QString& text);
QString FromStored(const QString& stored);
} // namespace McrText
