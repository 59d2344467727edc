/*
 * Shows a modal reverse-lookup dialog with a target list on the left and a page viewer on the
 * right. A page chosen in the list, or a page link clicked in the viewer, ends in ShwPg, which
 * reads the document from the database and can search it for a word. Other links are passed to
 * LinkOpen. Edits typed in the viewer are dropped, never saved. The place and the list's width are
 * read at the start and written back by done, which also switches both controls off.
 */
#include "mainwin/sbRev.h"

#include "core/LinkOpen.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/yIni.h"
#include "core/zSvr.h"
#include "editor/uTxm.h"
#include "mainwin/SubSettings.h"
#include "tree/WinPlace.h"
#include "tree/uTrg.h"

#include <QMenuBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Brackets an action with the busy flag; nested actions see it set.
struct BusyScope {
    // Set before the constructor's body raises the flag, so it records whether this scope is the
    // outermost. An inner scope finds the flag up, gets false and leaves it up when it ends.
    bool own = !gBusy;
    BusyScope() { gBusy = true; }
    ~BusyScope()
    {
        if (own)
            gBusy = false;
    }
};

} // namespace

void sbRev::Act()
{
    sbRev w(gFmWnd);
    w.startViewer();
    Prompt::Exec(&w);
    // A scripted run (or a closing that did not pass through done) still saves and
    // switches the controls off.
    if (!w.m_closed)
        w.done(Rejected);
}

sbRev::sbRev(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("sbRev"));
    setWindowTitle(QStringLiteral("逆引き"));
    bar = new QMenuBar(this);
    QMenu* file = bar->addMenu(QStringLiteral("操作(&F)"));
    const char* const captions[] = {"ﾍﾟ-ｼﾞ設定(&U)", "ﾌﾟﾚﾋﾞｭ-(&V)", "印刷(&P)", "-", "この画面を終了(&X)"};
    const char* const keys[] = {"", "F7", "Ctrl+P", "", "Ctrl+F9"};
    for (int i = 0; i < 5; ++i) {
        if (i == 3) {
            mnFile[i] = file->addSeparator();
            continue;
        }
        mnFile[i] = file->addAction(QString::fromUtf8(captions[i]));
        mnFile[i]->setShortcut(QKeySequence(QString::fromLatin1(keys[i])));
        // The loop index is the command number fnMenu receives. The separator takes number 3, so
        // the closing item is 4.
        connect(mnFile[i], &QAction::triggered, this, [this, i] { fnMenu(grFile, i); });
    }
    Splitter = new QSplitter(Qt::Horizontal, this);
    trg = new uTrg;
    trg->setObjectName(QStringLiteral("pTrg"));
    txm = new uTxm;
    txm->setObjectName(QStringLiteral("pTxm"));
    Splitter->addWidget(trg);
    Splitter->addWidget(txm);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setMenuBar(bar);
    lay->addWidget(Splitter);
    resize(900, 600);
    connect(trg, &uTrg::eShwDoc, this, &sbRev::ShwPg);
    connect(txm, &uTxm::eClckLink, this, &sbRev::ClckLink);
}

sbRev::~sbRev() = default;

void sbRev::startViewer()
{
    // A value that no state uses, so that SetMnSt(0) below does not return early and really
    // disables preview and print.
    m_mnSt = -1;
    trg->cOn();
    txm->cOn(this, 2, false, QStringLiteral("_RV"));
    RevPos(0);
    SetMnSt(0);
}

void sbRev::dropEdits()
{
    // The viewer never saves: what the user typed goes without a question.
    txm->bDcEdt(false);
}

// An empty viewer shows no page: opening any page again loads it.
void sbRev::clearViewer()
{
    dropEdits();
    txm->rtAct(TxCmd::New);
    m_shown = 0;
}

void sbRev::ShwPg(const QString& sNo, const QString& sWd)
{
    // Text that is not a number gives 0 and empties the viewer.
    const qint32 n = sNo.toInt();
    if (n == 0) {
        clearViewer();
        return;
    }
    // The page is already loaded: only the search runs, without another read from the database.
    if (n == m_shown && m_shown > 0) {
        txm->FndWd(sWd);
        return;
    }
    BusyScope busy;
    const QVariantList r = zSvr::inst().R_Row(QStringLiteral("Select obDoc, szDoc From msDoc Where noDoc = ?"), {n});
    // Tested before the viewer is cleared, so a missing row leaves the page shown as it was.
    if (r.isEmpty())
        return;
    clearViewer();
    if (!r[0].isNull()) {
        bool ok = false;
        txm->SetData(r[0].toByteArray(), ok, false);
        txm->Title(r[1].toString());
        // Set only after a successful load. With a null or unreadable document it stays 0 from
        // clearViewer, so choosing the page again makes a new attempt.
        if (ok)
            m_shown = n;
    }
    if (!sWd.isEmpty())
        txm->FndWd(sWd);
    SetMnSt(1);
}

void sbRev::ClckLink(const QString& sTyp, const QString& sCpt, const QString& sLnk)
{
    if (sTyp == QLatin1String("TG")) {
        // "12" or "parent_12": the page is the number after the last "_".
        const QString no = QString::number(sLnk.section('_', -1).toInt());
        // A last part that is not a number has become "0" here, which empties the viewer.
        ShwPg(no, QString());
        trg->tgTree(sCpt, no.toInt());
        return;
    }
    LinkOpen::Open(sLnk);
}

void sbRev::fnMenu(int iMenu, int iNdx)
{
    if (gBusy)
        return;
    // Closing is handled before the busy flag is raised, so done does not run inside this scope.
    if (iMenu == grFile && iNdx == fiClose) {
        done(Rejected);
        return;
    }
    BusyScope busy;
    if (iMenu == grFile) {
        static const int codes[] = {TxCmd::PageSetup, TxCmd::PageView, TxCmd::Print};
        // The command number indexes the table directly, so the table must keep the order of the
        // first three menu items.
        if (iNdx >= fiPageSetup && iNdx <= fiPrint)
            txm->rtAct(codes[iNdx]);
    } else if (iMenu == grPlace && iNdx == 0) {
        RevPos(1);
    }
}

void sbRev::SetMnSt(int s)
{
    if (s == m_mnSt)
        return;
    mnFile[1]->setEnabled(s == 1);
    mnFile[2]->setEnabled(s == 1);
    m_mnSt = s;
}

// Any m but 0 writes the place, 0 reads and applies it. Widths are stored in twips and converted
// on the way in and out.
void sbRev::RevPos(int m)
{
    if (m != 0) {
        RevSettings set;
        set.place = WinPlace::Place::Of(this);
        set.targetWidth = WinPlace::tw(trg->width());
        set.Write();
        yIni::inst().SetTxt();
        return;
    }
    const RevSettings set = RevSettings::Read();
    set.place.Apply(this);
    const int tw = WinPlace::px(set.targetWidth);
    // Needs the window's restored width, so it follows Apply. At 900 pixels a list of 250 leaves
    // 650 for the viewer; a list of 850 would leave 50, which is raised to 100.
    Splitter->setSizes({tw, qMax(100, width() - tw)});
    trg->StSize();
}

void sbRev::done(int r)
{
    // Act may call done again after the dialog has ended, so the closing steps run once only. The
    // place is saved while both controls are still on, and the edits are dropped before the editor
    // goes off.
    if (!m_closed) {
        m_closed = true;
        RevPos(1);
        trg->cOff();
        dropEdits();
        txm->cOff();
    }
    QDialog::done(r);
}
