/*
 * Drives one window in three modes: a modal picker, a modeless browser and a list around one given
 * page. Each entry method calls begin() first, because the stored place, zoom and tree width are
 * kept per mode. A node chosen in the tree arrives through eSetDoc in ShowDoc(), which loads the
 * page and remembers it in m_shown. mnJb_Click() saves the settings and leaves; Act(), which waits
 * in Prompt::Exec, then reads m_confirmed and m_shown and fills its two reference arguments.
 */
#include "tree/sbTrX.h"

#include "platform/base/Prompt.h"
#include "platform/base/PromptRun.h"
#include "core/shared/yIni.h"
#include "core/zSvr.h"
#include "editordlg/sbTxm.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxView.h"
#include "tree/PickerSettings.h"
#include "tree/WinPlace.h"
#include "tree/uTrX.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// Matches the entries of cbZoom by index. The settings store the index and not the percentage, so
// a changed order would change the meaning of stored values.
const int kZoom[] = {100, 90, 80, 70, 60, 50, 40};
// Tree widths in twips for the three display choices; SetLout() takes 0 as hidden.
const double kTreeWd[] = {3540, 2140, 0};
// Pages whose number does not occur as a child in tbTree, that is, pages placed nowhere.
const QString kUnplaced =
    QStringLiteral("Select szDoc, noDoc From msDoc Where noDoc Not in (Select noLfC From tbTree)");

} // namespace

sbTrX& sbTrX::Picker()
{
    // Lives for the program's life so that its tree and settings carry over.
    static sbTrX* p = new sbTrX;
    return *p;
}

sbTrX::sbTrX(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("sbTrX"));
    bar = new QMenuBar(this);
    mnJb[0] = bar->addAction(QStringLiteral("選択"));
    mnJb[1] = bar->addAction(QStringLiteral("閉じる"));
    QMenu* disp = bar->addMenu(QStringLiteral("表示"));
    mnJb[2] = disp->menuAction();
    QMenu* dspF = disp->addMenu(QStringLiteral("文脈のﾂﾘｰﾋﾞｭｰ(&C)"));
    const char* const widths[] = {"表示(標準)", "表示(狭め)", "非表示"};
    for (int i = 0; i < 3; ++i) {
        mnDspF[i] = dspF->addAction(QString::fromUtf8(widths[i]));
        mnDspF[i]->setCheckable(true);
        connect(mnDspF[i], &QAction::triggered, this, [this, i] { mnDspF_Click(i); });
    }
    mnDspF[0]->setChecked(true);
    mnDisp2 = disp->addAction(QStringLiteral("最新の状態に更新"));
    connect(mnDisp2, &QAction::triggered, this, &sbTrX::Reload);
    // The pop-up of the tree; never shown in the bar.
    mnPop = new QMenu(QStringLiteral("Pop"), this);
    mnJb[3] = mnPop->menuAction();
    const char* const pops[] = {"選択", "閉じる", "再表示"};
    for (int i = 0; i < 3; ++i)
        connect(mnPop->addAction(QString::fromUtf8(pops[i])), &QAction::triggered, this, [this, i] {
            // "再表示" reloads the tree as "最新の状態に更新" does.
            if (i == 2)
                Reload();
            else
                mnJb_Click(i);
        });
    connect(mnJb[0], &QAction::triggered, this, [this] { mnJb_Click(0); });
    connect(mnJb[1], &QAction::triggered, this, [this] { mnJb_Click(1); });

    uTrx = new uTrX(this);
    tx = new ptext::TxEngine(this);
    tTxt = new ptext::TxView(tx, this);
    cbZoom = new QComboBox(this);
    for (const char* z : {"100%", " 90%", " 80%", " 70%", " 60%", " 50%", " 40%"})
        cbZoom->addItem(QString::fromLatin1(z));
    cbZoom->setCurrentIndex(-1);
    chTgHg = new QCheckBox(QStringLiteral("SelText"), this);
    txTag = new QLineEdit(this);
    m_menus = new sbTxm(this);

    // activated comes only from a user's choice, so setCurrentIndex() inside setZoom() does not
    // lead back here.
    connect(cbZoom, &QComboBox::activated, this, [this](int i) {
        if (!m_busy)
            setZoom(i);
    });
    connect(chTgHg, &QCheckBox::toggled, this, [this] { chTgHg_Click(); });
    connect(uTrx, &uTrX::eSetDoc, this,
            [this](const QString& p, const QString& n, const QString& s, int j, bool) { ShowDoc(p, n, s, j); });
    connect(uTrx, &uTrX::eRightClick, this, [this](bool) {
        if (!Prompt::Script::Enabled())
            Prompt::PopUp(mnPop, QCursor::pos());
    });
    // The copy menu belongs to mode 2. The other two modes switch text interaction off, so nothing
    // can be selected there.
    connect(tTxt, &ptext::TxView::mouseDown, this, [this](int button, int shift, double, double) {
        if (button == 2 && shift == 0 && m_mode == 2)
            CopyMenu();
    });
    // The design's client area: 8685 x 5625 twips.
    resize(WinPlace::px(8685), WinPlace::px(5625, false) + bar->sizeHint().height());
}

sbTrX::~sbTrX() = default;

void sbTrX::begin(int mode, const QString& caption)
{
    m_busy = true;
    m_mode = mode;
    QApplication::restoreOverrideCursor();
    m_base = caption;
    setWindowTitle(caption);
}

// sNo and sSz go both ways. On entry they hold the current page and, for a tag, the selected text;
// on return the chosen page and its caption or tag text. Both come back empty when the user leaves
// without choosing.
void sbTrX::Act(const QString& sCp, QString& sNo, QString& sSz, bool bTg)
{
    begin(1, sCp);
    mnJb[0]->setVisible(true);
    m_tag = bTg;
    m_confirmed = false;
    // Read-only without selection.
    tx->setEditMode(1);
    tTxt->setTextInteractionFlags(Qt::NoTextInteraction);
    tx->setControlChars(false);
    SetPos(false);
    // The tree is read on the first opening and kept for later ones, until closeEvent() resets the
    // flag or the user asks for a reload.
    if (!m_loaded) {
        LdTree();
        m_loaded = true;
    }
    uTrx->SetLeaf(sNo);
    if (bTg) {
        m_selText = QString(sSz).remove(QChar(1)).trimmed();
        chTgHg->setChecked(false);
        // Called directly because toggled is not sent when the box was already off, and the text
        // field still has to be set for the new opening.
        chTgHg_Click();
        // A selection that is empty after trimming offers no text to take, so the box cannot be
        // ticked.
        chTgHg->setEnabled(!m_selText.isEmpty());
    }
    SetLout();
    m_busy = false;
    Prompt::Exec(this);

    if (!m_confirmed) {
        sNo.clear();
        sSz.clear();
        return;
    }
    // Stands in when no page has been shown but the tree has a current node. With m_act "5-12" the
    // dash is at 1, which gives parent 5 and page 12.
    if ((m_shown[0].isEmpty() || m_shown[1].isEmpty()) && !m_act.isEmpty()) {
        const qsizetype dash = m_act.indexOf('-');
        m_shown[0] = m_act.left(dash);
        m_shown[1] = m_act.mid(dash + 1);
        uTrx->GetNodeText(m_shown[2]);
        m_shownCaption = m_shown[2];
    }
    sNo = m_shown[1];
    // A tag on a link placement has to name the placement and not just the page: page 12 linked
    // under page 5 returns as "5_12", an original as "12".
    if (m_tag && !m_shown[0].isEmpty() && !m_shown[1].isEmpty()) {
        const QVariant lnk = zSvr::inst().R_Val(QStringLiteral("Select boLnk From tbTree Where noLfP=? And noLfC=?"), 0,
                                                {m_shown[0].toInt(), m_shown[1].toInt()});
        if (lnk.toInt() != 0)
            sNo = m_shown[0] + '_' + m_shown[1];
    }
    sSz = m_tag ? txTag->text() : m_shownCaption;
}

void sbTrX::ActS()
{
    begin(2, QStringLiteral("他ﾍﾟｰｼﾞを参照"));
    // setZoom(), reached through SetPos(), sets m_zoomSet, so the flag also tells that this window
    // has been set up. Later calls keep the place and zoom the user has chosen meanwhile.
    if (!m_zoomSet) {
        tx->setEditMode(1);
        tTxt->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        tx->setControlChars(true);
        mnJb[0]->setVisible(false);
        SetPos(false);
    }
    // Read again at each call, unlike the picker, which keeps its tree.
    LdTree();
    SetLout();
    m_busy = false;
    show();
}

void sbTrX::ActR(qint32 nNo)
{
    begin(3, QStringLiteral("文脈表示"));
    // Here the tree belongs to the first set-up as well. It is filled without LdTree(), so the
    // main tree's expanded nodes are not taken over.
    if (!m_zoomSet) {
        tx->setEditMode(1);
        tTxt->setTextInteractionFlags(Qt::NoTextInteraction);
        tx->setControlChars(true);
        mnJb[0]->setVisible(false);
        SetPos(false);
        uTrx->ClearItem(true);
        uTrx->SetNodes(QStringLiteral("0"));
        uTrx->SetRcntLst(QStringLiteral("参照外"), QStringLiteral("文脈で参照されていない文書の一覧です"), kUnplaced);
    }
    uTrx->SetLeaf(QString::number(nNo));
    SetLout();
    m_busy = false;
    show();
}

void sbTrX::mnJb_Click(int index)
{
    if (index > 1)
        return;
    // Only a shown page can be confirmed: the pop-up's item follows the bar's.
    if (index == 0 && m_mode == 1 && !mnJb[0]->isEnabled())
        return;
    if (index == 0 && m_mode == 1) {
        bool hide = false;
        // A page left out of the output needs the user's consent. Any answer but Ok returns before
        // m_confirmed is set, and the picker stays open.
        uTrx->ChkHideNode(hide);
        if (hide
            && Prompt::MsgBox(
                   QStringLiteral(
                       "現在のページは、非公開です　HTM Epubには出力されません\nこのページへタグ挿入しますか"),
                   Prompt::OkCancel)
                != Prompt::Ok)
            return;
    }
    // Act() reads this after the modal loop ends, so it must be set before done().
    m_confirmed = index == 0;
    SetPos(true);
    uTrx->GetExPndNds(m_exp, m_act);
    // On the search or history tab the tree's current node is not what the user chose, so it must
    // not serve as the fallback in Act().
    if (uTrx->iTabNo() != 1)
        m_act.clear();
    // The picker ends its modal loop. The modeless windows are only hidden and keep their tree for
    // the next call.
    if (m_mode == 1)
        done(index == 0 ? Accepted : Rejected);
    else
        hide();
}

void sbTrX::mnDspF_Click(int index)
{
    m_treeWd = index;
    for (int i = 0; i < 3; ++i)
        mnDspF[i]->setChecked(i == index);
    SetLout();
}

void sbTrX::Reload() { LdTree(); }

void sbTrX::LdTree()
{
    // Without a main tree the last saved m_exp and m_act are used as they are.
    if (MainTree) {
        // Stores the main tree's sibling order first, since the rows are read from the database
        // right after.
        MainTree->trSort();
        MainTree->GetExPndNds(m_exp, m_act);
    }
    uTrx->ClearItem(true);
    uTrx->SetNodes(QStringLiteral("0"));
    uTrx->SetFrame(1);
    // Comes after SetNodes(), because nodes can be expanded only once the tree has been filled.
    uTrx->SetExPndNds(m_exp, m_act);
    uTrx->SetRcntLst(QStringLiteral("参照外"), QStringLiteral("文脈で参照されていない文書の一覧です"), kUnplaced);
}

void sbTrX::ShowDoc(const QString& sNoP, const QString& sNo, const QString& sSz, int iJb)
{
    if (iJb == 3) {
        tx->clear();
    } else {
        zSvr& db = zSvr::inst();
        const QVariantList r =
            db.R_Row(QStringLiteral("Select obDoc, szDoc From msDoc Where noDoc = ?"), {sNo.toInt()});
        // A missing row, like an empty body below, leaves m_shown on the page before. The select
        // item therefore goes off; otherwise mnJb_Click() would confirm a page that is not in the
        // view.
        if (r.isEmpty()) {
            mnJb[0]->setEnabled(false);
            Prompt::MsgBox(QStringLiteral("Read Err  文書No:") + sNo);
            return;
        }
        if (r[0].isNull()) {
            tx->clear();
            mnJb[0]->setEnabled(false);
        } else {
            tx->load(r[0].toByteArray(), ptext::FmtDoc);
            m_shown[0] = sNoP;
            m_shown[1] = sNo;
            m_shown[2] = sSz;
            mnJb[0]->setEnabled(true);
        }
        setWindowTitle(m_base + QStringLiteral(" 文書No:") + sNo);
    }
    // Kept even while the selected text fills the tag field, so that unticking the box can bring
    // the caption back.
    m_shownCaption = iJb == 3 ? QString() : sSz;
    if (m_tag && !chTgHg->isChecked())
        txTag->setText(sSz);
}

// Ticked, the tag text is the fixed selection and cannot be edited. Unticked, it is the caption of
// the shown page and open to changes; edits made there are lost at the next toggle.
void sbTrX::chTgHg_Click()
{
    if (chTgHg->isChecked()) {
        txTag->setText(m_selText);
        txTag->setEnabled(false);
    } else {
        txTag->setText(m_shownCaption);
        txTag->setEnabled(true);
    }
}

void sbTrX::setZoom(int index)
{
    // An index outside the table, as a stored setting may hold, falls back to entry 2, which is 80
    // percent.
    if (index < 0 || index > 6)
        index = 2;
    cbZoom->setCurrentIndex(index);
    tx->setZoom(kZoom[index]);
    m_zoomSet = true;
    tTxt->viewport()->update();
}

void sbTrX::SetPos(bool bSave)
{
    if (bSave) {
        PickerSettings set;
        set.place = WinPlace::Place::Of(this);
        // The box has index -1 until a zoom is set; it is stored as 0.
        set.zoom = qMax(0, cbZoom->currentIndex());
        set.tree = m_treeWd;
        set.Write(m_mode);
        yIni::inst().SetTxt();
        return;
    }
    // Read for m_mode, so begin() must have set the mode before.
    const PickerSettings set = PickerSettings::Read(m_mode);
    set.place.Apply(this);
    setZoom(set.zoom);
    m_treeWd = set.tree;
    for (int i = 0; i < 3; ++i)
        mnDspF[i]->setChecked(i == m_treeWd);
}

void sbTrX::SetLout()
{
    const int top = bar->sizeHint().height();
    bar->setGeometry(0, 0, width(), top);
    // The layout is reckoned in twips below the menu bar and turned into pixels at the end.
    const double sw = WinPlace::tw(width()), sh = WinPlace::tw(height() - top, false);
    const double t = kTreeWd[m_treeWd];
    // Below 7000 twips the controls stay where they are. With the widest tree, 3540, the view thus
    // keeps at least 7000 - 3540 - 60 = 3400 twips.
    if (isMinimized() || sw < 7000)
        return;
    uTrx->setVisible(t != 0);
    if (t != 0)
        uTrx->setGeometry(0, top, WinPlace::px(t), WinPlace::px(sh, false));
    // Leaves 30 twips on each side of the view. At the design width of 8685 and tree width 3540 it
    // starts at 3570, is 5085 wide and ends at 8655.
    const double vw = sw - t - 60;
    const QRect v = WinPlace::rect(t + 30, 30, vw, sh - 440);
    tTxt->setGeometry(v.translated(0, top));
    chTgHg->setVisible(m_tag && m_mode == 1);
    txTag->setVisible(m_tag && m_mode == 1);
    const int chW = chTgHg->sizeHint().width(), zW = cbZoom->sizeHint().width();
    const int gap = WinPlace::px(30);
    const int rowTop = top + WinPlace::px(sh - 380, false);
    chTgHg->setGeometry(WinPlace::px(t + 30), top + WinPlace::px(sh - 330, false), chW, chTgHg->sizeHint().height());
    // The field takes what the check box, the zoom box and two gaps of 30 twips leave over, but
    // not less than 20 pixels.
    txTag->setGeometry(chTgHg->x() + chW + gap, rowTop, qMax(20, v.width() - chW - zW - WinPlace::px(60)),
                       WinPlace::px(350, false));
    cbZoom->setGeometry(txTag->x() + txTag->width() + gap, rowTop, zW, cbZoom->sizeHint().height());
    if (t != 0) {
        uTrx->StSize();
        uTrx->SetFrame(0);
    }
}

void sbTrX::CopyMenu()
{
    // Set before the menu opens, so that a menu left without a choice is known by -1.
    m_menus->iOndx = -1;
    m_menus->Popup(m_menus->mnTr(), QCursor::pos());
    const int i = m_menus->iOndx;
    if (i < 0)
        return;
    tTxt->setFocus();
    if (i == 0) {
        tx->clipboardAction(2);
    } else if (i == 1) {
        // Copying the whole page needs a selection over all of it. Afterwards the caret returns to
        // its old position, but an earlier selection is not restored.
        const int start = tTxt->textCursor().position();
        tx->setSelection(0, tx->textLength());
        tx->clipboardAction(2);
        tx->setSelection(start, 0);
    } else if (i == 2) {
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setText(tx->plainText());
    }
}

void sbTrX::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    SetLout();
}

void sbTrX::closeEvent(QCloseEvent* e)
{
    // The close box unloads: the settings are not written and the next picker
    // fills its tree again.
    m_confirmed = false;
    m_loaded = false;
    QDialog::closeEvent(e);
}
