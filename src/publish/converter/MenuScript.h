#pragma once
// Menus that many pages show are written once, as a script file that the pages
// load, so that the output grows with the number of pages and not with its square.
#include <QString>
#include <QStringList>

namespace MenuScript {
// A JavaScript string literal of s in plain ASCII: the file reads the same whatever
// character set the page that loads it declares, and no "</" closes a script.
QString quote(const QString& s);
// An array literal of the strings, one per line.
QString array(const QStringList& items);
// A file name for a script of this text: the same text gives the same name, so a
// page written earlier still finds the menu it was written with.
QString fileName(const QString& text);
} // namespace MenuScript
