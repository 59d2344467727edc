// New placements, the stored order of siblings, the placement of a node and
// the expanded state carried between tree controls.
#include "tree/uTrX.h"

#include "tree/TreeDb.h"
#include "tree/uTrXData.h"
#include "tree/uTrXViews.h"

#include <QSet>

using namespace uTrXData;

// iJb places the new node relative to the selected one: 0 before it, 1 after it, 2 as its child.
// In an empty tree the node goes to the top level for any of the three. sSz receives the default
// caption even when the call then returns without adding a node.
void uTrX::trNew(int iJb, QString& sSz)
{
    if (sSz.isEmpty())
        sSz = kNewCaption;
    // One unsaved new page at a time.
    if (m_newNd || iJb < 0 || iJb > 2)
        return;
    QTreeWidgetItem* it = nullptr;
    m_keyBeforeNew.clear();
    if (trView->topLevelItemCount() > 0) {
        QTreeWidgetItem* s = selNd();
        if (!s)
            return;
        m_keyBeforeNew = keyOf(s);
        if (iJb == 2) {
            // The new page goes after the siblings it will have in the database.
            if (!isCod(s))
                loadChildren(s);
            SetNdImg(s, 2);
            it = addNd(s, -1, kNewNode, sSz);
            s->setExpanded(true);
        } else {
            // With the selected node at index 3, iJb 0 inserts at 3 and pushes it down, while iJb
            // 1 inserts at 4.
            const int i = int(siblings(s).indexOf(s)) + (iJb == 1 ? 1 : 0);
            it = addNd(s->parent(), i, kNewNode, sSz);
        }
    } else {
        it = addNd(nullptr, -1, kNewNode, sSz);
    }
    setKind(it, false, false, 0);
    m_cod = false;
    SetFrame(1, false);
    m_newNd = it;
    AddSrtPr(it);
    select(it);
}

void uTrX::trSort()
{
    if (m_srt.isEmpty() || trView->topLevelItemCount() == 0)
        return;
    // All or nothing: a failure leaves the stored order as it was.
    TreeDb::Tran tr;
    bool ok = true;
    // An entry is either "-1" for the top level, where the parent number p stays 0, or the key of
    // a parent whose children are to be numbered.
    for (const QString& q : std::as_const(m_srt)) {
        QList<QTreeWidgetItem*> sibs;
        qint32 p = 0;
        if (q == QLatin1String("-1")) {
            sibs = siblings(firstNode());
        } else {
            QTreeWidgetItem* par = node(q);
            const QString pk = KyToNo(keyOf(par));
            if (!par || (pk != QLatin1String("0") && !isPageNo(pk, p)))
                continue;
            fillChildren(par);
            sibs = childrenOf(par);
        }
        // j counts the nodes with an X key although they are not stored, so siblings N, X, N get
        // the orders 0 and 2. The gap keeps the sequence intact.
        for (int j = 0; ok && j < sibs.size(); ++j) {
            qint32 c = 0;
            const QString k = keyOf(sibs[j]);
            if (!k.startsWith('X') && isPageNo(KyToNo(k), c))
                ok = TreeDb::SetOrder(p, c, j);
        }
        if (!ok)
            break;
    }
    if (ok)
        tr.commit();
    else
        tr.rollback();
    // The list is emptied after a failure too, so the next call does not retry an order that was
    // rolled back.
    m_srt.clear();
}

// An empty sNdKy means the selected node. Without a selection both numbers become 0, whereas an
// unknown key leaves them as the caller set them. bLnk is untouched in both cases.
void uTrX::GetPrCdNo(QString& sNoP, QString& sNoC, bool& bLnk, const QString& sNdKy) const
{
    const QTreeWidgetItem* it = sNdKy.isEmpty() ? selNd() : node(sNdKy);
    if (!it) {
        if (sNdKy.isEmpty())
            sNoP = sNoC = QStringLiteral("0");
        return;
    }
    bLnk = isLnk(it);
    sNoC = KyToNo(keyOf(it));
    sNoP = parentNo(it);
}

void uTrX::GetExPndNds(QString& sExp, QString& sAct) const
{
    sExp.clear();
    sAct.clear();
    if (trView->topLevelItemCount() == 0)
        return;
    if (const QTreeWidgetItem* s = selNd())
        sAct = GetNdId(s);
    sExp = GetExpIds();
}

void uTrX::SetExPndNds(QString& sExp, QString& sAct)
{
    if (trView->topLevelItemCount() == 0)
        return;
    // For page 12 placed under 5, and 5 under 0, the climb turns sAct into "5-12" and sExp into
    // "0-5,5-". The caller's own strings are changed.
    if (sExp.isEmpty() && !sAct.isEmpty()) {
        // Climb from the page through whichever placement the database gives
        // first; a cycle of placements ends the climb.
        QString s = sAct;
        QSet<QString> seen{s};
        bool first = true;
        while (true) {
            qint32 n = 0;
            const qint32 p = isPageNo(s, n) ? TreeDb::AnyParent(n) : -1;
            s = p < 0 ? QString() : QString::number(p);
            if (first && !sAct.contains('-'))
                sAct = s + '-' + sAct;
            first = false;
            if (s == QLatin1String("0")) {
                sExp = "0-" + sExp;
                break;
            }
            sExp = s + ',' + s + '-' + sExp;
            if (s.isEmpty() || seen.contains(s))
                break;
            seen.insert(s);
        }
    }
    SetExpIds(sExp);
    for (QTreeWidgetItem* it : allNodes())
        if (GetNdId(it) == sAct) {
            ShowNd(it);
            return;
        }
}
