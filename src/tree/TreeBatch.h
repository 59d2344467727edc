#pragma once
// The writes of the batch dialog, without widgets: many child placements of one
// page are linked, copied as new pages, moved or deleted as one operation.
//
// Each operation runs in one transaction: it either changes everything it was
// asked to or nothing. A page that already stands under the target is left out
// (it keeps its placement under the source); a placement that would make a page
// stand under itself refuses the whole operation before anything is written.
#include <QList>
#include <QString>

namespace TreeBatch {

enum class Kind { Link, New, Move };

struct Outcome {
    bool ok = false;
    bool cycle = false; // refused: a page would stand under itself
    bool nothing = false; // no ticked page is left to place (nothing was written)
    QList<qint32> skipped; // pages already under the target, left out
    QList<qint32> created; // copy as new: the new page numbers, in list order
};

// The children of page p among `pages`, in their order under p.
struct Row {
    qint32 no = 0;
    QString sz;
    int srt = 0;
    int lnk = 0, hide = 0, hogo = 0;
};
QList<Row> Ticked(qint32 p, const QList<qint32>& pages);

// Removes the placements of `pages` under `src`. An original placement that goes
// hands its role to the page's oldest remaining placement.
bool Delete(qint32 src, const QList<qint32>& pages);

// Places the ticked children of `src` under `target`, after its last child. The
// order numbers are taken inside the transaction under the database's lock, so
// two programs placing children under one page never share a number.
// With `childLinks`, each new page of Kind::New gets links to the children of
// the page it was copied from.
Outcome Place(Kind kind, qint32 src, qint32 target, const QList<qint32>& pages, bool childLinks);

// Copies page `from` into a new page and returns its number (0 on failure). The
// number is taken above the largest one at the moment of the insert, so two
// writers never share it.
qint32 CopyPage(qint32 from);

} // namespace TreeBatch
