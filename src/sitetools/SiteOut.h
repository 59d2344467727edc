#pragma once
// The page output settings (tbHtm) as the site's readers inherit them, and the
// work a change of them brings: which pages a page's row reaches, the heads of
// pages already written, and the marks that have pages written again.
#include <QList>
#include <QString>

namespace SiteOut {

// The eleven stored values of a page's row.
struct PageRow {
    QString szTtl, szCpy, szKwd, szDsc, saTpl, saFnm, saSbP;
    int boRoot = 0, boNnx = 0, boTbF = 0, inPng = 0;
    bool operator==(const PageRow&) const = default;
};

// The row of a page; false (and an empty row) when it has none.
bool ReadRow(qint64 nNo, PageRow& r);
// The first original placement at the top of the tree (0 when the tree is empty).
qint64 TopPage();

// The page and the pages that take its row's head fields: children over every
// placement that have no row of their own, and theirs, each once, the page first.
// For the top page the top-level pages without a row come in too.
QList<qint64> HeadSet(qint64 nNo, qint64 nTop);
// The same for the picture format: children without a row or with inPng 0.
QList<qint64> PngSet(qint64 nNo, qint64 nTop);

// Puts the head values into the written files of the pages: the file of every
// shown placement, inside the site folder. Values are escaped for
// the page; a tag the file lacks is not added. The head the site build keeps
// for each page (msDoc.txHd) gets the same values. Returns the files rewritten.
int ReHead(const QList<qint64>& aPg, const PageRow& v);
// Replaces the value of one head tag in a page text: the title element's text,
// or the content attribute of the named meta tag (single or double quoted).
// False when the tag is not there.
bool RpHead(QString& sHtm, const QString& sTag, const QString& sVal);

// The page whose file the site would share with page nNo if nNo were named
// sFnm (its own name as typed) and placed at the root (boRoot 1) or in "pub":
// another page's own name or numbered name, compared ignoring case. 0 when
// the name is free.
qint64 FileTaken(qint64 nNo, const QString& sFnm, int boRoot);

// Marks the pages as changed so that the next site synchronisation writes them.
bool MarkOut(const QList<qint64>& aPg);

} // namespace SiteOut
