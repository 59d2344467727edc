// Editing the tree: opening it down to a page, deleting, placing, pasting,
// cutting and copying, and moving nodes.
#include "tree/uTrX.h"

#include "tree/TreeDb.h"
#include "tree/uTrXData.h"
#include "tree/uTrXViews.h"

#include "platform/base/Prompt.h"
#include "core/shared/Vb.h"
#include "core/TitleText.h"

using namespace uTrXData;

namespace {
// The climb from a page through its original placements stops after this many
// steps, as a guard against very deep or broken chains.
constexpr int kLeafClimb = 51;
} // namespace

void uTrX::SetLeaf(const QString& sDno) { ShowNd(leafNode(sDno, false)); }

QTreeWidgetItem* uTrX::leafNode(const QString& sDno, bool bExact)
{
    if (sDno.isEmpty() || sDno == QLatin1String("0") || trView->topLevelItemCount() == 0)
        return nullptr;
    QString path = sDno;
    if (!sDno.contains(',')) {
        qint32 n = Vb::toInt32(std::trunc(Vb::val(sDno)));
        if (n == 0)
            return nullptr;
        path = QString::number(n) + ',';
        for (int k = 0; k < kLeafClimb; ++k) {
            const qint32 p = TreeDb::OrgParent(n);
            if (p == -1)
                return nullptr;
            if (p == 0) {
                path += '0';
                break;
            }
            if ((',' + path).contains(',' + QString::number(p) + ','))
                return nullptr;
            path += QString::number(p) + ',';
            n = p;
        }
    }
    const QStringList el = path.split(',');
    QTreeWidgetItem* cur = firstNode();
    QTreeWidgetItem* at = cur;
    for (qsizetype i = el.size() - 2; i >= 0; --i) {
        QTreeWidgetItem* found = nullptr;
        for (QTreeWidgetItem* sib : siblings(cur)) {
            at = sib;
            if (KyToNo(keyOf(sib)) == el[i]) {
                found = sib;
                break;
            }
        }
        if (!found)
            break;
        if (i == 0)
            return found;
        loadChildren(found);
        if (found->childCount() == 0)
            break;
        if (!found->isExpanded())
            found->setExpanded(true);
        cur = found->child(0);
    }
    return bExact ? nullptr : at;
}

QString uTrX::sGetLeaf() const
{
    const QTreeWidgetItem* s = selNd();
    if (!s)
        return QString();
    QString out = KyToNo(keyOf(s));
    for (const QTreeWidgetItem* p = s->parent(); p; p = p->parent())
        out += ',' + KyToNo(keyOf(p));
    return out + QStringLiteral(",0");
}

void uTrX::trNdDL(const QString& sKyD, const QString& sMsg)
{
    QTreeWidgetItem* it = nullptr;
    if (!sKyD.isEmpty()) {
        it = node(sKyD);
        if (!it)
            return;
    } else {
        it = selNd();
        if (!it)
            return;
        const QString q = sMsg.isEmpty() ? kMsgDelAsk : sMsg + '\n' + kMsgDelAsk;
        if (Prompt::MsgBox(q, Prompt::OkCancel) != Prompt::Ok)
            return;
    }
    AddSrtPr(it);
    QString sp, sc;
    bool lnk = false;
    GetPrCdNo(sp, sc, lnk, keyOf(it));
    qint32 p = 0, c = 0;
    // Tag nodes and the pending new page have no row of their own.
    const QString key = keyOf(it);
    if (it != m_newNd && !key.startsWith('X') && isPageNo(sc, c) && (sp == QLatin1String("0") || isPageNo(sp, p))) {
        TreeDb::Tran tr;
        if (TreeDb::Delete(p, c))
            tr.commit();
        syncOrigin(c);
    }
    if (it == m_newNd)
        m_newNd = nullptr;
    DelNewNd(it);
}

void uTrX::syncOrigin(qint32 c)
{
    const qint32 org = TreeDb::OrgParent(c);
    for (QTreeWidgetItem* it : allNodes()) {
        qint32 n = 0, p = 0;
        const QString key = keyOf(it);
        if (key.startsWith('X') || !isPageNo(KyToNo(key), n) || n != c)
            continue;
        isPageNo(parentNo(it), p);
        const bool lnk = p != org;
        if (lnk != isLnk(it))
            setKind(it, lnk, isCod(it), it->data(0, RCh).toInt());
    }
}

void uTrX::trIns(int iMn, QString& sSz, const QString& sNo)
{
    const bool empty = trView->topLevelItemCount() == 0;
    QTreeWidgetItem* s = selNd();
    if (!empty && !s)
        return;
    auto slotNo = [&](int i) { return i >= 0 && i < uTrXClip::nSlots ? m_clip.slot(i) : 0; };
    QString no = sNo;
    QString cutKey;
    if (!m_cut.isEmpty() && !no.isEmpty()) {
        if (no == QLatin1String("*")) {
            if (iMn < 0 || iMn >= uTrXClip::nSlots)
                return;
            no = QString::number(slotNo(iMn));
        }
        for (const QString& k : std::as_const(m_cut))
            if (Vb::val(KyToNo(k)) == Vb::val(no)) {
                cutKey = k;
                break;
            }
    }
    T_HtmMoji(sSz);
    qint32 page = Vb::toInt32(std::trunc(Vb::val(no)));
    if (page == 0)
        page = slotNo(iMn);
    // An empty slot or a page that does not exist places nothing.
    if (page <= 0 || !TreeDb::PageExists(page))
        return;
    qint32 P = 0;
    if (!empty && !isPageNo(parentNo(s), P) && parentNo(s) != QLatin1String("0"))
        return;
    if (TreeDb::IsAboveOrSelf(page, P)) {
        Prompt::MsgBox(TreeDb::kMsgCycle, Prompt::Exclamation);
        return;
    }
    // The cut placement itself goes with this paste: under the same parent the
    // paste is a move among the siblings, not a second placement.
    qint32 pc = 0;
    const bool cutHere = cutSource(cutKey, pc) && pc == P;
    if (TreeDb::Placements(P, page) - (cutHere ? 1 : 0) > 0) {
        Prompt::MsgBox(QStringLiteral("同一文書へのﾘﾝｸは登録できません"));
        return;
    }
    insertPlaced(empty ? nullptr : s, page, P, sSz, cutKey);
}

bool uTrX::insertPlaced(QTreeWidgetItem* s, qint32 page, qint32 P, const QString& sSz, const QString& cutKey)
{
    // The cut placement goes only when the new one is stored, in one transaction.
    QTreeWidgetItem* cut = node(cutKey);
    qint32 pc = 0;
    const bool hasCut = cutSource(cutKey, pc) && TreeDb::Placements(pc, page) > 0;
    if (hasCut && pc == P && s)
        return moveCut(cut, s);
    const bool cutOrg = hasCut && TreeDb::IsOriginal(pc, page);
    const bool lnk = TreeDb::Originals(page) - (cutOrg ? 1 : 0) > 0;
    const bool cod = TreeDb::Cod(page);
    bool ok = false;
    {
        TreeDb::Tran tr;
        ok = TreeDb::Insert(P, page, m_newSrt++, sSz, lnk) && (!hasCut || TreeDb::Delete(pc, page));
        ok = ok && tr.commit();
    }
    if (!ok) {
        if (!TreeDb::ReadOnly())
            Prompt::MsgBox(QStringLiteral("ﾍﾟｰｼﾞを挿入できませんでした"), Prompt::Exclamation);
        return false;
    }
    if (!cutKey.isEmpty())
        m_cut.removeOne(cutKey);
    if (cut && !hasCut) {
        // A cut tag node only lent its page: it stays, in its own colour.
        cut->setData(0, RCut, false);
        paint(cut);
    }
    const QString key = MakeKy(lnk ? QStringLiteral("L") : QStringLiteral("N"), QString::number(page));
    QTreeWidgetItem* it = nullptr;
    if (!s) {
        it = addNd(nullptr, -1, key, sSz);
        AddSrtPr(it);
    } else if (s == m_newNd) {
        // The unsaved new page is given up for the placed page.
        it = s;
        reKey(it, key);
        it->setText(0, sSz);
        m_newNd = nullptr;
    } else {
        it = addNd(s->parent(), int(siblings(s).indexOf(s)) + 1, key, sSz);
        AddSrtPr(it);
    }
    setLoaded(it, lnk, page, cod);
    if (hasCut)
        DelNewNd(cut, false);
    emit eFmMsg(QStringLiteral("ﾍﾟｰｼﾞを挿入しました"));
    ShowNd(it);
    return true;
}

// A cut node pasted under its own parent keeps its placement and moves to
// after the selected node; the next sort stores the order.
bool uTrX::moveCut(QTreeWidgetItem* cut, QTreeWidgetItem* s)
{
    m_cut.removeOne(keyOf(cut));
    cut->setData(0, RCut, false);
    if (cut != s) {
        const bool exp = cut->isExpanded();
        QTreeWidgetItem* par = cut->parent();
        if (par)
            par->removeChild(cut);
        else
            trView->takeTopLevelItem(trView->indexOfTopLevelItem(cut));
        const int at = int(siblings(s).indexOf(s)) + 1;
        if (par)
            par->insertChild(at, cut);
        else
            trView->insertTopLevelItem(at, cut);
        cut->setExpanded(exp);
        AddSrtPr(cut);
    }
    paint(cut);
    emit eFmMsg(QStringLiteral("ﾍﾟｰｼﾞを挿入しました"));
    ShowNd(cut);
    return true;
}

bool uTrX::cutSource(const QString& cutKey, qint32& pc) const
{
    // A tag node has no row of its own: it is never the source of a delete.
    const QTreeWidgetItem* cut = node(cutKey);
    pc = 0;
    if (!cut || cutKey.startsWith('X'))
        return false;
    return parentNo(cut) == QLatin1String("0") || isPageNo(parentNo(cut), pc);
}

void uTrX::trCopy(bool bCut)
{
    QTreeWidgetItem* s = selNd();
    if (!s || s == m_newNd)
        return;
    const QString key = keyOf(s);
    if (bCut) {
        if (!m_cut.contains(key))
            m_cut << key;
        s->setData(0, RCut, true);
        paint(s);
    }
    m_clip.push(Vb::toInt32(std::trunc(Vb::val(KyToNo(key)))), s->text(0));
}

void uTrX::trChkDcm(bool& bNewDc, bool& bCanMvPrv, bool& bCanMvNxt, bool& bCord) const
{
    bCord = m_cod;
    bNewDc = m_newNd != nullptr;
    const QTreeWidgetItem* s = selNd();
    if (!s)
        return;
    bCanMvPrv = bCanMvNxt = false;
    if (keyOf(s).startsWith('X'))
        return;
    const QList<QTreeWidgetItem*> sibs = siblings(s);
    const qsizetype i = sibs.indexOf(const_cast<QTreeWidgetItem*>(s));
    bCanMvPrv = i > 0;
    bCanMvNxt = i + 1 < sibs.size();
}

void uTrX::trMove(bool bNxt)
{
    const bool was = m_busy;
    m_busy = true;
    QTreeWidgetItem* s = selNd();
    const QList<QTreeWidgetItem*> sibs = siblings(s);
    const int i = int(sibs.indexOf(s));
    const int to = bNxt ? i + 1 : i - 1;
    if (s && to >= 0 && to < sibs.size()) {
        // The node keeps its children, expansion and looks; the order is
        // stored by the next trSort.
        const bool exp = s->isExpanded();
        QTreeWidgetItem* par = s->parent();
        if (par) {
            par->takeChild(i);
            par->insertChild(to, s);
        } else {
            trView->takeTopLevelItem(i);
            trView->insertTopLevelItem(to, s);
        }
        s->setExpanded(exp);
        select(s);
        AddSrtPr(s);
    }
    m_busy = was;
}

void uTrX::GetNodeText(QString& sSz) const
{
    if (const QTreeWidgetItem* s = selNd())
        sSz = s->text(0);
}

void uTrX::DelChNd(QTreeWidgetItem* it)
{
    m_rest.remove(it);
    while (it && it->childCount() > 0)
        rmNd(it->child(0));
}
