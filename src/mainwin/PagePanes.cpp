/*
 * Answers the page road's requests by passing them to the editor, the tree and the key bar's
 * status panel of one window. MakePanes creates the three widgets, or the constructor takes
 * existing ones; until then the pointers are null and no request may be made. Most methods only
 * forward, while some turn an output argument into a return value. The editor's engine is borrowed
 * through edEngine and has to be given back through edEndEngine.
 */
#include "mainwin/PagePanes.h"

#include "editor/uFky.h"
#include "editor/uTxm.h"
#include "platform/text/TxEngine.h"
#include "tree/sbTrX.h"
#include "tree/uTrX.h"

#include <QDir>
#include <QFileInfo>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
constexpr int kFkyHeight = 30; // pixels: one row of keys with the status panel beside them
}

// The widgets are made without a parent and pass to the splitter and the layout, which belong to
// the returned body. The caller must give that body a parent or delete it.
QWidget* PagePanes::MakePanes(QSplitter*& split)
{
    m_tree = new uTrX;
    m_tree->setObjectName(QStringLiteral("uTrX"));
    m_txm = new uTxm;
    m_txm->setObjectName(QStringLiteral("uTxm"));
    m_fky = new uFky;
    m_fky->setObjectName(QStringLiteral("uFky"));
    split = new QSplitter(Qt::Horizontal);
    split->addWidget(m_tree);
    split->addWidget(m_txm);
    // Extra width goes to the editor, the second pane, when the window grows.
    split->setStretchFactor(1, 1);
    m_fky->setFixedHeight(kFkyHeight);
    auto* body = new QWidget;
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(split, 1);
    lay->addWidget(m_fky);
    return body;
}

void PagePanes::edAct(int iJb, const QVariant& vArg) { m_txm->rtAct(qint32(iJb), vArg); }
void PagePanes::edChkUdt(bool& bCancel) { m_txm->ChkUdt(bCancel); }
bool PagePanes::edSetData(const QByteArray& yDt)
{
    // Starting from false, a call that leaves the flag alone counts as a failure.
    bool ok = false;
    m_txm->SetData(yDt, ok, true);
    return ok;
}
QString PagePanes::edLoadError() const { return m_txm->engine()->lastError(); }
bool PagePanes::edSetFile(const QString& sFL)
{
    bool ok = false;
    m_txm->SetDcFL(sFL, ok, true);
    return ok;
}
bool PagePanes::edInsData(const QByteArray& yDt)
{
    bool ok = false;
    m_txm->InsData(yDt, ok);
    return ok;
}
bool PagePanes::edSaveAs(const QString& sFL)
{
    ptext::TxEngine* e = edEngine();
    // The target folder is created first, and a failure there skips the save. The format is docx
    // whatever extension the path has.
    const bool ok = e && QFileInfo(sFL).dir().mkpath(QStringLiteral(".")) && e->saveFile(sFL, ptext::FmtDocx);
    // Runs after a failure too, so that the engine is not left taken.
    edEndEngine();
    return ok;
}
QString PagePanes::edTitle() const { return m_txm->Title(); }
void PagePanes::edSetTitle(const QString& s) { m_txm->Title(s); }
bool PagePanes::edChanged() const { return m_txm->bDcEdt(); }
void PagePanes::edSetChanged(bool b) { m_txm->bDcEdt(b); }
void PagePanes::edSetPageNo(qint32 n) { m_txm->nTmpNo = n; }
ptext::TxEngine* PagePanes::edEngine()
{
    ptext::TxEngine* e = nullptr;
    m_txm->GetObj(e);
    return e;
}
void PagePanes::edEndEngine() { m_txm->EndObj(); }
void PagePanes::trSetTmpKy() { m_tree->SetTmpKy(); }
void PagePanes::trSetRcnt(const QString& sNo, const QString& sSz) { m_tree->SetRcnt(sNo, sSz); }
void PagePanes::trFocus() { m_tree->setFocus(); }
void PagePanes::trUdtNd(QString& sSz, const QString& sSzB, qint32 nNo) { m_tree->UdtNd(sSz, sSzB, nNo); }
void PagePanes::trTagTree(const QString& sSz, const QString& sNo) { m_tree->TagTree(sSz, sNo); }
QString PagePanes::trSlctdKy() const { return m_tree->SlctdKy(); }
QString PagePanes::trNodeText() const
{
    QString s;
    m_tree->GetNodeText(s);
    return s;
}
void PagePanes::trNew(int iPos) { m_tree->trNew(iPos); }
void PagePanes::trNdDL(const QString& sMsg) { m_tree->trNdDL(QString(), sMsg); }
void PagePanes::trRefresh() { m_tree->RefreshTree(); }
void PagePanes::trCdNew() { m_tree->cdNew(); }
void PagePanes::trDropNew(qint32 nShown) { m_tree->DropNew(nShown); }
void PagePanes::ShowMsg(const QString& sText, int iKind) { m_fky->PanelTx(sText, iKind); }

bool PagePanes::PickPage(const QString& sCaption, QString& sNo, QString& sTitle)
{
    // Both are emptied first, so an earlier choice cannot pass for a new one.
    sNo.clear();
    sTitle.clear();
    sbTrX::Picker().Act(sCaption, sNo, sTitle, false);
    // Success is judged by the number alone: empty or non-numeric text converts to 0 and counts as
    // nothing chosen.
    return sNo.toInt() != 0;
}

bool PagePanes::SaveEnabled() const
{
    // What the save item shows when the edit menu opens.
    bool bExDoc = false, bOvrw = false;
    // The call fills two flags, and only the second one decides the answer.
    m_txm->ChkJbMn0(bExDoc, bOvrw);
    return bOvrw;
}
