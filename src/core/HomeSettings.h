#pragma once
// Home settings of the open database and its page-file table, loaded right
// before an output that writes links between pages.
#include <QMap>
#include <QString>

extern int gHmMd; // home mode: 0 none, 1 static HTML output, 2 site output
extern QString gHmUrl; // home address of the mode, ending in "/" (empty in mode 0)
// The page-file table: per page that has a file name of its own, the page
// number, TAB, the file name relative to the page folder, CR.
extern QString gHtmLst;
// The same table keyed by page number: readers look a page up here (a search
// in the text would find "5<TAB>" inside "1005<TAB>").
extern QMap<qint32, QString> gHtmMap;

namespace Frmt {
// Loads mode, address and table; with bNoLst the table stays empty.
void GtHome(bool bNoLst = false);
// Builds the table of the site output (mode 2).
void GtHtmLst();
} // namespace Frmt
