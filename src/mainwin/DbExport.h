#pragma once
// The export of a page and the pages below it into a new, independent document
// database that starts as a copy of the template. Pages keep their numbers,
// identities (wkRnd), dates and placements, so that the file can later be merged
// back by the import (DbImport.h). The main window's command (fmDoc::ExpDb) asks;
// the work below has no widgets of its own.
#include <QList>
#include <QPair>
#include <QString>

class uTxm;

namespace DbExport {
using Pairs = QList<QPair<qint32, qint32>>; // placements as (parent, child)

// Gives every page of the open database without an identity a new one.
bool SetWkRnd();
// Appends the children of page nNo, in sibling order, to pages (each page once)
// and every placement under it to pairs. With iRange 2 it descends into the
// children met for the first time, all of a page's children before any
// grandchild; a page already listed ends the walk there (links make cycles).
void GetSubTree(qint32 nNo, int iRange, QList<qint32>& pages, Pairs& pairs);
// The file name the export suggests for a page title: characters a file name
// cannot hold become "_", leading dots go; the page number when nothing is left.
QString FileNameOf(const QString& sTitle, qint32 nNo);
// Why sFile cannot take the export: the open database, the template, or a name
// whose site folder would not be its own. Empty when it can.
QString RefuseTarget(const QString& sFile);
// Writes the export into a fresh copy of the template beside sFile and puts it
// in sFile's place only when it is whole; on failure nothing is left behind and
// an existing sFile stays as it was. The tags of each page to pages outside the
// export are rewritten by the editor's link conversion in txm's engine, so the
// editor's page is cleared meanwhile (the caller reloads it). The partial-output
// set holds the exported pages for this run only.
bool ExpCopy(uTxm& txm, const QString& sNode, const QString& sFile, const QList<qint32>& pages, const Pairs& pairs,
             int iRange);
} // namespace DbExport
