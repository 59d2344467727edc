// Placement marks on the nodes: protection, hiding and the original, and the
// renewal of nodes after their pages changed.
#include "tree/uTrX.h"

#include "tree/TreeDb.h"
#include "tree/uTrXData.h"
#include "tree/uTrXViews.h"

using namespace uTrXData;

void uTrX::SetActImg(const QString& sPr, const QString& sNo, bool bCd)
{
    m_cod = bCd;
    QTreeWidgetItem* s = selNd();
    qint32 n = 0;
    isPageNo(sNo, n);
    if (s)
        setLoaded(s, sPr.toUpper() != QLatin1String("N"), n, bCd);
}

void uTrX::HogoNode(bool bHg)
{
    if (QTreeWidgetItem* s = selNd()) {
        s->setData(0, RHogo, bHg);
        paint(s);
    }
}

void uTrX::HideNode(bool bHd)
{
    if (QTreeWidgetItem* s = selNd()) {
        s->setData(0, RHide, bHd);
        paint(s);
    }
}

void uTrX::ChkHideNode(bool& bHide) const
{
    bHide = false;
    for (const QTreeWidgetItem* it = selNd(); it; it = it->parent()) {
        qint32 c = 0, p = 0;
        const QString sp = parentNo(it);
        isPageNo(KyToNo(keyOf(it)), c);
        isPageNo(sp, p);
        bHide = TreeDb::Hide(p, c) != 0;
        if (bHide || sp == QLatin1String("0"))
            return;
    }
}

void uTrX::StOrgn(bool bOrg)
{
    QString sp, sc;
    bool lnk = false;
    if (!selNd())
        return;
    GetPrCdNo(sp, sc, lnk);
    qint32 P = 0, C = 0;
    if (!isPageNo(sc, C) || (sp != QLatin1String("0") && !isPageNo(sp, P)))
        return;
    // Only a stored placement can be the original (a tag node has none).
    if (TreeDb::Placements(P, C) == 0)
        return;
    // Without another placement this one stays the original.
    qint32 other = 0;
    if (!bOrg && TreeDb::OtherParent(C, P, other))
        P = other;
    {
        TreeDb::Tran tr;
        if (TreeDb::SetOrigin(P, C))
            tr.commit();
    }
    syncOrigin(C);
}

void uTrX::RefreshNd(const QString& sTxt, const QString& sNoC)
{
    QTreeWidgetItem* s = selNd();
    if (!s)
        return;
    if (!sNoC.isEmpty()) {
        const QString k = MakeKy(QStringLiteral("N"), sNoC);
        m_curKy = k;
        if (s == m_newNd)
            m_newNd = nullptr;
        reKey(s, k);
    }
    if (!sTxt.isEmpty())
        s->setText(0, sTxt);
    DelChNd(s);
    ShowNd(s);
    renew(s);
    if (!isLnk(s) && s->childCount() > 0)
        s->setExpanded(true);
    AddSrtPr(s);
}

// Link and dated-list state of a node as stored now.
void uTrX::renew(QTreeWidgetItem* it)
{
    qint32 p = 0, c = 0;
    isPageNo(parentNo(it), p);
    if (!isPageNo(KyToNo(keyOf(it)), c))
        return;
    bool lnk = false, cod = false;
    TreeDb::LnkCod(p, c, lnk, cod);
    setLoaded(it, lnk, c, cod);
}

void uTrX::RefreshDcNd(const QString& sDno)
{
    QStringList keys;
    for (QTreeWidgetItem* it : allNodes())
        if (KyToNo(keyOf(it)) == sDno)
            keys << keyOf(it);
    for (const QString& k : std::as_const(keys)) {
        // Renewing one node may have removed another below it.
        QTreeWidgetItem* it = node(k);
        if (!it)
            continue;
        DelChNd(it);
        ShowNd(it);
        renew(it);
        if (it->childCount() > 0)
            it->setExpanded(true);
        AddSrtPr(it);
    }
}
