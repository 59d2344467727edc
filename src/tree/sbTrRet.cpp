/*
 * Runs one modal dialog for three batch jobs on the children of a page. run() sets the mode,
 * captions and places, SetChLst() fills the tick list, and cmRet_Click() hands the ticked pages to
 * TreeBatch and refreshes the touched nodes in the caller's tree. The listed placement is kept in
 * m_srcP and m_srcC: sending and deleting take it from the caller's selected node, getting takes
 * it from the eSetDoc signal of the dialog's own tree. m_mode and m_caller steer all later steps,
 * so run() sets them first.
 */
#include "tree/sbTrRet.h"

#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/zSvr.h"
#include "tree/TreeBatch.h"
#include "tree/TreeDb.h"
#include "tree/WinPlace.h"
#include "tree/uTrX.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The first index is the mode, the second the button. The columns must keep the order of the kinds
// in cmRet_Click(): link, new, move. Mode 2 shows button 0 alone, so its empty captions are not
// seen.
const char* const kCaption[3][3] = {
    {"⇒ 複写(ﾘﾝｸ)", "⇒ 複写(新規)", "⇒ 移動"},
    {"← 複写(ﾘﾝｸ)", "← 複写(新規)", "← 移動"},
    {"削除", "", ""},
};
const char* const kLabel[3] = {
    "現在指定のﾍﾟｰｼﾞ以下を、指定ﾍﾟｰｼﾞに一括で、複写・移動します",
    "現在指定のﾍﾟｰｼﾞに、上記で指定したﾍﾟｰｼﾞを一括で、取込みます (複写・移動)",
    "一括削除します",
};
// Places of the child list and the tree (left, top, width, height in twips).
const double kList[3][4] = {{50, 750, 2880, 6500}, {3720, 750, 2880, 6500}, {50, 480, 2880, 6700}};
// Two rows are enough: deleting needs no tree, and run() reads this table only when a page is to
// be picked.
const double kTree[2][4] = {{2950, 750, 3650, 6500}, {50, 750, 3650, 6500}};

qint32 toNo(const QString& s) { return s.toInt(); }

} // namespace

sbTrRet& sbTrRet::inst()
{
    // Created on first use and kept for the program's life, so the tree and the
    // choices survive between openings.
    static sbTrRet* d = new sbTrRet;
    return *d;
}

sbTrRet::sbTrRet()
{
    setObjectName(QStringLiteral("sbTrRet"));
    setWindowTitle(QStringLiteral("文脈の一括 複写・移動"));
    const double lefts[4] = {105, 1420, 2735, 4050};
    for (int i = 0; i < 4; ++i) {
        cmRet[i] = new QPushButton(this);
        cmRet[i]->setGeometry(WinPlace::rect(lefts[i], 75, i == 3 ? 915 : 1280, 330));
        connect(cmRet[i], &QPushButton::clicked, this, [this, i] { cmRet_Click(i); });
    }
    cmRet[3]->setText(QStringLiteral("&Cancel"));
    lbRet = new QLabel(QStringLiteral("<a href=\"#\">再表示(&amp;D)</a>"), this);
    lbRet->move(WinPlace::px(5640), WinPlace::px(120, false));
    connect(lbRet, &QLabel::linkActivated, this, [this] { LdTree(true); });
    chLnk = new QCheckBox(QStringLiteral("複写(新規)の場合、下位ﾉｰﾄﾞのﾘﾝｸを生成する"), this);
    chLnk->setGeometry(WinPlace::rect(1380, 450, 4920, 270));
    trView = new QTreeWidget(this);
    trView->setHeaderHidden(true);
    trView->setRootIsDecorated(false);
    uTrx = new uTrX(this);
    Label1 = new QLabel(this);
    Label1->setWordWrap(true);
    Label1->setGeometry(WinPlace::rect(75, 7260, 6585, 600));
    setFixedSize(WinPlace::px(6800), WinPlace::px(8000, false));
    // A picked page becomes the source only when getting. The tree sends iJb 3 with empty numbers
    // when no node is left; they would read as 0 and 0, and the top level would be listed.
    connect(uTrx, &uTrX::eSetDoc, this, [this](const QString& p, const QString& c, const QString&, int iJb, bool) {
        if (m_mode == 1 && iJb != 3) {
            bool has = false;
            SetChLst(p, c, has);
        }
    });
}

void sbTrRet::ActS(uTrX* xTr) { run(0, xTr); }
void sbTrRet::ActG(uTrX* xTr) { run(1, xTr); }
void sbTrRet::ActD(uTrX* xTr) { run(2, xTr); }

bool sbTrRet::run(int mode, uTrX* xTr)
{
    m_mode = mode;
    m_caller = xTr;
    for (int i = 0; i < 3; ++i) {
        cmRet[i]->setText(QString::fromUtf8(kCaption[mode][i]));
        cmRet[i]->setVisible(i == 0 || mode != 2);
    }
    const bool pick = mode != 2;
    chLnk->setVisible(pick);
    lbRet->setVisible(pick);
    uTrx->setVisible(pick);
    Label1->setText(QString::fromUtf8(kLabel[mode]));
    // When getting, the source is not known yet. Numbers of an earlier opening may still stand in
    // m_srcP and m_srcC, but the list is cleared below and cmRet_Click() places nothing for an
    // empty list.
    if (mode != 1) {
        bool lnk = false;
        xTr->GetPrCdNo(m_srcP, m_srcC, lnk);
    }
    if (QWidget* owner = gFmWnd ? gFmWnd.data() : parentWidget()) {
        const QRect o = owner->frameGeometry();
        move(o.x() + (o.width() - width()) / 2, o.y() + (o.height() - height()) / 2);
    }
    trView->clear();
    const double* l = kList[mode];
    trView->setGeometry(WinPlace::rect(l[0], l[1], l[2], l[3]));
    if (pick) {
        const double* t = kTree[mode];
        uTrx->setGeometry(WinPlace::rect(t[0], t[1], t[2], t[3]));
        LdTree(false);
        uTrx->StSize();
        uTrx->SetFrame(0);
    }
    // Checked before Exec, so a page without children gives a message and the dialog does not
    // open.
    if (mode != 1) {
        bool has = false;
        SetChLst(m_srcP, m_srcC, has);
        if (!has) {
            Prompt::MsgBox(QStringLiteral("複写元には下位のﾍﾟｰｼﾞがありません"));
            return false;
        }
    }
    cmRet[0]->setFocus();
    Prompt::Exec(this);
    return true;
}

void sbTrRet::LdTree(bool bForce)
{
    // The tree is kept only for the same database, without force, and while m_ready holds.
    // unload() and closeEvent() reset m_ready.
    const QString svr = zSvr::inst().sSvr;
    if (svr == m_lastSvr && !bForce && m_ready)
        return;
    m_lastSvr = svr;
    // The caller's sibling order has to be stored before the same rows are read again below;
    // otherwise this tree would show the old order.
    if (m_caller)
        m_caller->trSort();
    uTrx->ClearItem(true);
    // With a Root node on top, the top level itself can be picked; its key yields page number 0.
    uTrx->SetNodes(QStringLiteral("0"), true);
    m_ready = true;
}

void sbTrRet::SetChLst(const QString& sNoP, const QString& sNoC, bool& bHas)
{
    bHas = false;
    const qint32 p = toNo(sNoP), c = toNo(sNoC);
    // The root stands for the top level, whose pages have no placement above.
    const bool root = p == 0 && c == 0;
    // A placement that no longer exists leaves the list and the source as they were, and bHas
    // stays false.
    if (!root && TreeDb::Placements(p, c) == 0)
        return;
    trView->clear();
    for (const TreeDb::Child& ch : TreeDb::Children(c)) {
        auto* it = new QTreeWidgetItem(trView, {ch.sz});
        // The page number follows one letter, as in N12; tickedPages() cuts that letter off and
        // reads 12.
        it->setData(0, Qt::UserRole, QStringLiteral("N%1").arg(ch.no));
        it->setCheckState(0, Qt::Checked);
    }
    bHas = trView->topLevelItemCount() > 0;
    if (m_mode == 1) {
        m_srcP = sNoP;
        m_srcC = sNoC;
    }
}

QList<qint32> sbTrRet::tickedPages() const
{
    QList<qint32> l;
    for (int i = 0; i < trView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = trView->topLevelItem(i);
        if (it->checkState(0) == Qt::Checked)
            l << it->data(0, Qt::UserRole).toString().mid(1).toInt();
    }
    return l;
}

void sbTrRet::cmRet_Click(int index)
{
    if (index == 3) {
        unload();
        return;
    }
    QString a, b;
    bool lnk = false;
    // When sending, the target is the page picked in the dialog. When getting, it is the caller's
    // selected page, and when deleting, the same node is the one whose children go.
    if (m_mode == 0)
        uTrx->GetPrCdNo(a, b, lnk);
    else
        m_caller->GetPrCdNo(a, b, lnk);
    // Children hang on the page number and not on the placement, so a change under a link shows at
    // the original too. The placement is tested first because the root has none and would
    // otherwise count as no original.
    if (TreeDb::Placements(toNo(a), toNo(b)) > 0 && !TreeDb::IsOriginal(toNo(a), toNo(b))
        && Prompt::MsgBox(QStringLiteral("指定されたﾍﾟｰｼﾞはﾘﾝｸです　ﾘﾝｸ先も含めて変更になりますが続けますか"),
                          Prompt::OkCancel)
            != Prompt::Ok)
        return;
    const QList<qint32> pages = tickedPages();
    const qint32 src = toNo(m_srcC), target = toNo(b);
    if (m_mode == 2) {
        if (!pages.isEmpty() && !TreeBatch::Delete(src, pages) && !TreeDb::ReadOnly())
            Prompt::MsgBox(QStringLiteral("ﾍﾟｰｼﾞを一括で削除できませんでした"), Prompt::Exclamation);
        // Refreshed even after a failed or empty delete, so that the caller's node shows what is
        // stored.
        if (m_caller)
            m_caller->RefreshDcNd(m_srcC);
        accept();
        return;
    }
    if (pages.isEmpty()) {
        accept();
        return;
    }
    // Indexed by the button number; button 3 has left the method above.
    static const TreeBatch::Kind kinds[3] = {TreeBatch::Kind::Link, TreeBatch::Kind::New, TreeBatch::Kind::Move};
    const TreeBatch::Outcome o = TreeBatch::Place(kinds[index], src, target, pages, chLnk->isChecked());
    if (o.cycle) {
        // Nothing was written; the user picks another page.
        Prompt::MsgBox(TreeDb::kMsgCycle, Prompt::Exclamation);
        return;
    }
    // An outcome with nothing to do is told apart before ok is looked at, so it does not also
    // appear as a failure.
    if (o.nothing)
        Prompt::MsgBox(QStringLiteral("複写・移動するﾍﾟｰｼﾞがありません"));
    else if (!o.ok && !TreeDb::ReadOnly())
        Prompt::MsgBox(QStringLiteral("ﾍﾟｰｼﾞを一括で複写・移動できませんでした"), Prompt::Exclamation);
    else if (o.ok && !o.skipped.isEmpty())
        Prompt::MsgBox(QStringLiteral("指定ﾍﾟｰｼﾞの下に既にあるﾍﾟｰｼﾞ (%1 件) は除きました").arg(o.skipped.size()));
    if (m_caller) {
        m_caller->RefreshDcNd(QString::number(target));
        // A move also takes pages away from the source node; links and copies leave it unchanged.
        if (index == 2)
            m_caller->RefreshDcNd(m_srcC);
    }
    accept();
}

void sbTrRet::unload()
{
    // The next opening fills the tree again.
    m_ready = false;
    reject();
}

void sbTrRet::closeEvent(QCloseEvent* e)
{
    m_ready = false;
    QDialog::closeEvent(e);
}
