// The control's tabs: layout, the full-text search and the recent pages.
#include "tree/uTrX.h"

#include "tree/TreeSearch.h"

#include "tree/uTrXData.h"
#include "tree/uTrXViews.h"

#include "core/shared/Usr.h"
#include "core/shared/Vb.h"
#include "core/zSvr.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabBar>

using namespace uTrXData;

void uTrX::StSize() { stTab->setGeometry(0, 0, width(), stTab->sizeHint().height()); }

// Tabs count from 1. A negative iTb removes the third tab and shows the first, 0 returns to the
// tab kept in m_tab (or 1 if there is none), and the number in effect is returned. A resize only
// lays out again: it leaves message, focus and visible frame alone.
int uTrX::SetFrame(int iTb, bool bRsz)
{
    // A resize keeps the mode the host chose; every other call sets it.
    if (!bRsz)
        m_noRcnt = iTb < 0;
    if (iTb < 0) {
        if (stTab->count() > 2) {
            const QSignalBlocker b(stTab);
            stTab->removeTab(2);
        }
        iTb = 1;
        m_tab = 1;
    } else if (iTb != 0) {
        m_tab = iTb;
    } else {
        iTb = m_tab ? m_tab : 1;
    }
    QWidget* frames[] = {frTree, frFind, frRcnt};
    if (!bRsz)
        for (QWidget* f : frames)
            f->hide();
    layoutFrame(iTb);
    if (bRsz)
        return iTb;
    static const char* const msgs[] = {"左のﾂﾘｰでﾍﾟｰｼﾞを指定して下さい", "文書全体に検索文字を含む文書を探します",
                                       "最近表示したﾍﾟｰｼﾞをﾘｽﾄしました"};
    const int i = qBound(1, iTb, 3) - 1;
    emit eFmMsg(QString::fromUtf8(msgs[i]));
    frames[i]->show();
    QWidget* focus[] = {trView, cmbFind, lsRsnt};
    focus[i]->setFocus();
    // Leaving the search tab forgets the word that openFound sends along with a hit.
    if (iTb != 2)
        m_fndWd.clear();
    // The strip shows the tab whose frame is shown.
    if (i < stTab->count() && stTab->currentIndex() != i) {
        const QSignalBlocker b(stTab);
        stTab->setCurrentIndex(i);
    }
    return iTb;
}

void uTrX::layoutFrame(int iTb)
{
    const QRect ca(0, stTab->height(), width(), qMax(0, height() - stTab->height()));
    // Positions are reckoned in twips and turned back into pixels by px. With 15 twips per pixel,
    // 300 pixels are 4500 twips, and cw - 60 gives 4440, or 296 pixels.
    const double tw = Usr::TwipsPerPixelX();
    const double cw = ca.width() * tw, chh = ca.height() * tw;
    auto place = [](QWidget* w, double l, double t, double wd, double h) {
        w->setGeometry(px(l), px(t), px(qMax(0.0, wd)), px(qMax(0.0, h)));
    };
    switch (iTb) {
    case 2: {
        frFind->setGeometry(ca);
        frFind->raise();
        const double ch = cmbFind->sizeHint().height() * tw;
        cmbFind->setGeometry(px(60), px(50), px(qMax(0.0, cw - 590)), cmbFind->sizeHint().height());
        place(cmFind, cw - 550, 55, 490, ch - 35);
        place(lsFind, 30, 350, cw - 60, chh - 380);
        break;
    }
    case 3:
        frRcnt->setGeometry(ca);
        frRcnt->raise();
        place(lsRsnt, 30, 50, cw - 60, chh - 270);
        place(cmClrRsnt, 60, chh - 270, cw - 120, 270);
        if (lsRsnt->count() > 0) {
            // openRecent does nothing while m_busy is set, so selecting the last row opens no
            // page. The old value is put back, not false, so an outer guard stays in force.
            const bool was = m_busy;
            m_busy = true;
            lsRsnt->setCurrentRow(lsRsnt->count() - 1);
            m_busy = was;
        }
        break;
    default:
        frTree->setGeometry(ca);
        frTree->raise();
        if (m_cod) {
            // Tree and list share the height with a gap of 10: for chh 6060, h is 3000, so the
            // tree runs from 50 to 3050 and the list from 3060 to 6060.
            const double h = Vb::roundEven((chh - 60) / 2);
            place(trView, 30, 50, cw - 60, h);
            place(lsCod, 30, chh - h, cw - 60, h);
            lsCod->show();
        } else {
            place(trView, 30, 50, cw - 60, chh - 50);
            // Leaving the dated mode empties the list, and a pending entry goes with it, so the
            // flag is reset.
            lsCod->hide();
            lsCod->clear();
            m_newEnt = false;
        }
        break;
    }
}

// The rows of a result: the page's title and number from the given columns.
static QList<uTrXPageRows::Row> pageRows(const zAry& a, int titleCol, int noCol)
{
    QList<uTrXPageRows::Row> rows;
    rows.reserve(a.rows.size());
    // A row too short for a column yields an empty title or number 0, as value() gives a default
    // past the end.
    for (const QVariantList& r : a.rows)
        rows.append({r.value(titleCol).toString(), r.value(noCol).toInt()});
    return rows;
}

void uTrX::FindDoc()
{
    const QString t = cmbFind->currentText();
    {
        const QSignalBlocker b(cmbFind);
        // History and lookup both heed case, so abc and ABC are two entries.
        if (!m_hist.contains(t)) {
            cmbFind->addItem(t);
            m_hist << t;
        }
        // The word's own item becomes current: the field, left afterwards, would
        // otherwise pick it from the list and search again.
        cmbFind->setCurrentIndex(cmbFind->findText(t, Qt::MatchFixedString | Qt::MatchCaseSensitive));
        cmbFind->setEditText(t);
    }
    lsFind->clear();
    m_fndWd = t;
    // The hits arrive while the window stays live; the list ignores clicks
    // until the last of them is in.
    if (m_search->start(t))
        emit eFmMsg(QStringLiteral("文書を検索しています・・・"));
}

bool uTrX::bSearching() const { return m_search->running(); }

void uTrX::openFound()
{
    const int row = lsFind->selectedRow();
    if (m_busy || bSearching() || row < 0)
        return;
    emit eSetDoc(QString(), QString::number(lsFind->pageNo(row)), lsFind->text(row), 2, false);
    emit eFndWd(m_fndWd);
}

void uTrX::openRecent()
{
    const int row = lsRsnt->selectedRow();
    if (m_busy || row < 0)
        return;
    emit eSetDoc(QString(), QString::number(lsRsnt->pageNo(row)), lsRsnt->text(row), 2, false);
}

// A page already listed moves to the end: 3, 5, 8 becomes 3, 8, 5 after a call for 5. m_busy keeps
// openRecent quiet while the rows shift.
void uTrX::SetRcnt(const QString& sNo, const QString& sTx)
{
    const qint32 n = Vb::toInt32(Vb::val(sNo));
    const bool was = m_busy;
    m_busy = true;
    for (int i = 0; i < lsRsnt->count(); ++i)
        if (lsRsnt->pageNo(i) == n) {
            lsRsnt->rows()->removeRow(i);
            break;
        }
    lsRsnt->rows()->append({sTx, n});
    m_busy = was;
}

void uTrX::SetRcntLst(const QString& sCp, const QString& sTp, const QString& sQ)
{
    cmClrRsnt->hide();
    // SetFrame may have removed the third tab.
    if (stTab->count() > 2) {
        stTab->setTabText(2, sCp);
        stTab->setTabToolTip(2, sTp);
    }
    const zAry a = zSvr::inst().R_Ary(sQ);
    const bool was = m_busy;
    m_busy = true;
    // The query has to return the title in column 0 and the page number in column 1.
    lsRsnt->rows()->setRows(pageRows(a, 0, 1));
    m_busy = was;
}
