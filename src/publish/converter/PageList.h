#pragma once
// The pages of an export taken from the tree in tree order: the whole tree, the
// selected page with its direct children, or the selected page with everything
// below it. Hidden placements are included (the exports decide about them).
#include <QSet>
#include <QString>

namespace PageList {
struct Lists {
    QString sPairs; // "parent-page" per placement, joined by ","
    QString sOutl; // outline number per pair ("1", "1-2"; empty for the selected page), joined by ","
    QString sSet; // the caller's start text, then each page number once followed by "."
    QSet<QString> aSeen; // pages listed so far: the first placement of a page decides
};
// iScope: 0 the whole tree, 1 the selected page and its children, 2 the selected
// page and all below it. sKey is the selected node's key ("…-parent-page"), sPar
// its parent page. False (after saying so) when a scope needs a selected node
// and there is none.
bool GetNdLst(int iScope, const QString& sKey, const QString& sPar, Lists& l);
// The placements below one page, recursively. Each page is listed once, at its
// first placement, so pages under several parents and placement cycles keep the
// lists as long as the number of pages.
void AddNdLst(const QString& sPg, bool bDeep, Lists& l, const QString& sPre);
// Marks the pages that have a placement in the tree (msDoc.boUse 1) and the others 0.
bool MarkPlaced();
// One read transaction over an output's walk, which reads rows page by page and
// writes none: each statement outside one takes and drops the file's lock again.
// A transaction already open is left to its owner.
class ReadWalk {
public:
    ReadWalk();
    ~ReadWalk();
    ReadWalk(const ReadWalk&) = delete;
    ReadWalk& operator=(const ReadWalk&) = delete;

private:
    bool m_bOn = false;
};
} // namespace PageList
