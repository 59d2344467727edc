// The dated child list: the children of a dated-list page, newest save first,
// below the tree.
#include "tree/uTrX.h"

#include "tree/TreeDb.h"
#include "tree/uTrXData.h"
#include "tree/uTrXViews.h"

#include "platform/base/Prompt.h"

using namespace uTrXData;

namespace {

const QString kDateForm = QStringLiteral("yy/MM/dd HH:mm:ss");

QTreeWidgetItem* entry(const QString& key, const QString& text, const QDateTime& dy)
{
    auto* e = new QTreeWidgetItem(QStringList{text, dy.isValid() ? dy.toString(kDateForm) : QString()});
    e->setData(0, RNo, key);
    return e;
}

QString entryKey(const QTreeWidgetItem* e) { return e ? e->data(0, RNo).toString() : QString(); }

QTreeWidgetItem* entryByKey(QTreeWidget* l, const QString& key)
{
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        if (entryKey(l->topLevelItem(i)) == key)
            return l->topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* selEntry(QTreeWidget* l)
{
    const QList<QTreeWidgetItem*> s = l->selectedItems();
    return s.isEmpty() ? nullptr : s.first();
}

} // namespace

void uTrX::SetCodLst(const QString& key)
{
    // Number 0 is accepted and leaves pn at 0. A key that is neither 0 nor a page number returns
    // before the clear, so the old list stays.
    const QString p = KyToNo(key);
    qint32 pn = 0;
    if (p != QLatin1String("0") && !isPageNo(p, pn))
        return;
    const QList<TreeDb::Dated> rows = TreeDb::DatedChildren(pn);
    lsCod->clear();
    // Clearing the list also deleted a pending entry, so its flag has to fall with it.
    m_newEnt = false;
    QList<QTreeWidgetItem*> items;
    for (const TreeDb::Dated& d : rows)
        items << entry('K' + QString::number(d.no), d.sz, d.dy);
    lsCod->addTopLevelItems(items);
}

void uTrX::lsCodClick()
{
    QTreeWidgetItem* e = selEntry(lsCod);
    if (!e)
        return;
    // Key and text are copied before eChkMove goes out, so nothing later depends on the item
    // outliving the connected slots.
    const QString key = entryKey(e);
    const QString text = e->text(0);
    if (key == kNewEnt && m_newEnt && m_cod)
        return;
    bool cancel = false;
    emit eChkMove(cancel);
    // A refused move in the dated mode puts the selection back on the entry of m_curCdKy, as the
    // click has already shifted it.
    if (cancel) {
        if (!m_cod)
            trView->setFocus();
        else if (QTreeWidgetItem* cur = entryByKey(lsCod, m_curCdKy))
            lsCod->setCurrentItem(cur);
        return;
    }
    if (m_newEnt && m_cod) {
        emit eFmMsg(kMsgDiscard);
        delete entryByKey(lsCod, kNewEnt);
        m_newEnt = false;
    }
    m_curCdKy = key;
    if (!key.isEmpty() && key != kNewEnt)
        emit eSetDoc(QString(), key.mid(1), text, 0, false);
}

void uTrX::cdNew()
{
    // One unsaved entry at a time.
    if (m_newEnt || entryByKey(lsCod, kNewEnt))
        return;
    QTreeWidgetItem* e = entry(kNewEnt, kNewCaption, QDateTime::currentDateTime());
    lsCod->addTopLevelItem(e);
    // Flag and key are set before the selection moves, so code run by that change already finds
    // the entry pending.
    m_newEnt = true;
    m_curCdKy = kNewEnt;
    lsCod->setCurrentItem(e);
}

void uTrX::DropNew(qint32 nShown)
{
    // The tree shows the page the editor shows, so that the next new page
    // follows it; without a node of it, the tree stands where it stood.
    if (m_newNd) {
        // The exact search returns nullptr when the page cannot be reached, and the node of
        // m_keyBeforeNew is tried next.
        QTreeWidgetItem* to = nShown > 0 ? leafNode(QString::number(nShown), true) : nullptr;
        if (!to && !m_keyBeforeNew.isEmpty())
            to = node(m_keyBeforeNew);
        DelNewNd(m_newNd, false, to);
    }
    m_newNd = nullptr;
    if (m_newEnt)
        delete entryByKey(lsCod, kNewEnt);
    m_newEnt = false;
}

void uTrX::cdDel()
{
    if (m_newEnt) {
        // The pending entry goes without a question and without a write,
        // whichever entry is selected.
        delete entryByKey(lsCod, kNewEnt);
        m_newEnt = false;
        return;
    }
    if (Prompt::MsgBox(kMsgDelAsk, Prompt::OkCancel) != Prompt::Ok)
        return;
    QTreeWidgetItem* e = selEntry(lsCod);
    QTreeWidgetItem* n = selNd();
    if (!e || !n)
        return;
    const QString key = entryKey(e);
    qint32 p = 0, c = 0;
    const QString sp = KyToNo(keyOf(n));
    if (key != kNewEnt && isPageNo(key.mid(1), c) && (sp == QLatin1String("0") || isPageNo(sp, p))) {
        TreeDb::Tran tr;
        // A failed delete leaves without a commit and keeps the entry in the list.
        if (!TreeDb::Delete(p, c))
            return;
        tr.commit();
        // Another placement of the page may now be the original, so its nodes get their link state
        // set anew.
        syncOrigin(c);
    }
    delete e;
}

// Without a pending entry this only renames the selected one, and only while it still shows the
// old title sSzB. With one, it stores page nNo under the selected node and turns the entry from
// NEW into a normal one, such as K57.
void uTrX::UdtNdCd(const QString& sSz, const QString& sSzB, qint32 nNo)
{
    if (!m_newEnt) {
        QTreeWidgetItem* e = selEntry(lsCod);
        if (e && e->text(0) == sSzB)
            e->setText(0, sSz);
        return;
    }
    QTreeWidgetItem* e = entryByKey(lsCod, kNewEnt);
    QTreeWidgetItem* n = selNd();
    qint32 p = 0;
    const QString sp = KyToNo(keyOf(n));
    if (!e || !n || (sp != QLatin1String("0") && !isPageNo(sp, p)))
        return;
    e->setText(0, sSz);
    if (!TreeDb::Insert(p, nNo, 100, sSz, false)) {
        // The page has no place yet: the entry stays pending for the next save.
        if (!TreeDb::ReadOnly())
            Prompt::MsgBox(kMsgNewFail, Prompt::Exclamation);
        return;
    }
    const QString key = 'K' + QString::number(nNo);
    e->setData(0, RNo, key);
    m_curCdKy = key;
    m_newEnt = false;
}

// Without a value the mode is toggled. SetFrame comes after m_cod is set because the layout
// depends on it, and before the list is filled. A node that is no page, such as one numbered 0,
// changes the view only; for a page the mode is stored and its children move between tree and
// list.
void uTrX::CngCod(std::optional<bool> vCd)
{
    QTreeWidgetItem* s = selNd();
    if (!s)
        return;
    m_cod = vCd ? *vCd : !m_cod;
    SetFrame(1, false);
    qint32 p = 0;
    if (!isPageNo(KyToNo(keyOf(s)), p))
        return;
    setLoaded(s, isLnk(s), p, m_cod);
    TreeDb::SetCod(p, m_cod);
    if (m_cod) {
        DelChNd(s);
        SetCodLst(keyOf(s));
    } else {
        loadChildren(s);
        s->setExpanded(true);
    }
}

void uTrX::ChkSlcNd()
{
    QTreeWidgetItem* s = selNd();
    if (!s)
        select(node(m_curKy));
    else if (keyOf(s) != m_curKy)
        SlctNd(s);
    trView->setFocus();
}
