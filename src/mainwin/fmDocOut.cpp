// The main window's output commands of the batch menu: the static HTML export,
// the EPUB book, the document export, the page-by-page viewer and the Word
// backup. The static export and the book convert each page in an engine of its
// own (PageSource); the others lend the editor to their writer through the
// writer's host. Each puts the page that was current back in the editor afterwards.
#include "mainwin/fmDoc.h"

#include "core/HomeSettings.h"
#include "core/shared/Globals.h"
#include "core/shared/yIni.h"
#include "editor/uTxm.h"
#include "editordlg/sbDmp.h"
#include "mainwin/PageRoad.h"
#include "mainwin/PageSource.h"
#include "mainwin/WordCopy.h"
#include "platform/base/Codec.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptEnding.h"
#include "platform/text/TxOffice.h"
#include "publish/export/HtmOut.h"
#include "publish/converter/PageList.h"
#include "publish/books/WordBkup.h"
#include "publish/books/WordOut.h"
#include "publish/books/sbExpDc.h"
#include "publish/books/yEpub.h"
#include "sitetools/sbHtm.h"
#include "tree/uTrX.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {
// Holds the busy flag and the auto-save while an output runs (the editor holds
// other pages then) and, on every way out, makes the remembered page current
// again and reloads it into the editor.
class PageBack {
public:
    explicit PageBack(fmDoc& w) : m_w(w), m_nNo(w.curNo()), m_busy(gBusy), m_auto(w.road().iAutoSave)
    {
        gBusy = true;
        w.road().iAutoSave = 0;
    }
    ~PageBack()
    {
        gBusy = m_busy;
        m_w.road().iAutoSave = m_auto;
        if (!m_reload)
            return;
        m_w.SetCurNo(m_nNo);
        QString sNo;
        m_w.LoadPage(sNo, QString(), -1, true);
    }
    PageBack(const PageBack&) = delete;
    PageBack& operator=(const PageBack&) = delete;
    qint32 no() const { return m_nNo; }
    // The editor was used for other pages: reload the remembered one at the end.
    void reload() { m_reload = true; }

private:
    fmDoc& m_w;
    qint32 m_nNo;
    bool m_busy;
    int m_auto;
    bool m_reload = false;
};

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
} // namespace

void fmDoc::RetMenu(const QString& arr, int idx)
{
    if (arr == QLatin1String("mnRetView")) {
        DmpView(idx);
        return;
    }
    if (idx != 0 && idx != 2 && idx != 3 && idx != 10)
        return;
    if (!m_road->ChkUdt())
        return;
    if (idx == 0)
        HtmOut();
    else if (idx == 2)
        ExpDoc();
    else if (idx == 3)
        EpubOut();
    else
        WordBkup();
}

void fmDoc::HtmOut()
{
    HtmOpts o;
    sbHtm::Act(::HtmOut::Folder(), o.iRet, o.sTpNm, o.bDel, o.iFtp, o.sSync, o.iLout, &o.sPwd);
    if (o.iRet == 0)
        return;
    // The dialog has asked about removing the earlier export's files.
    o.bAsked = true;
    PageBack back(*this);
    back.reload();
    m_tree->trSort();
    // Each page is converted in an engine of its own: the editor keeps the page it holds.
    PageSource pages(*m_txm);
    const ::HtmOut::Host h = pages.HtmOutHost([this](const QString& s) { ShowMsg(s, 0); });
    ::HtmOut(h).Run(o);
}

void fmDoc::EpubOut()
{
    PageBack back(*this);
    m_tree->trSort();
    Frmt::GtHome(false);
    // Each page is converted in an engine of its own: the editor keeps the page it holds.
    PageSource pages(*m_txm);
    const yEpub::Host h = pages.EpubHost();
    int iRet = 0;
    yEpub(h).Publish(back.no(), iRet);
    if (iRet != 0)
        back.reload();
}

bool fmDoc::PageLists(PageList::Lists& l)
{
    m_tree->trSort();
    QString sPar, sChild;
    bool bLnk = false;
    m_tree->GetPrCdNo(sPar, sChild, bLnk);
    l.sSet = QStringLiteral(".");
    return PageList::GetNdLst(iSiteMd, m_tree->SlctdKy(), sPar, l) && !l.sPairs.isEmpty();
}

void fmDoc::ExpDoc()
{
    Frmt::GtHome(false);
    int iRet = 0, iTr = iSiteMd;
    sbExpDc::Act(iRet, iTr);
    iSiteMd = qint16(iTr);
    if (iRet == 1)
        TextOut();
    else if (iRet >= 2 && iRet <= 4)
        WordOut(iRet - 1);
}

void fmDoc::TextOut()
{
    PageList::Lists l;
    if (!PageLists(l))
        return;
    sbDmp d(this);
    d.ActT(l.sPairs, l.sOutl);
}

void fmDoc::WordOut(int iMode)
{
    PageList::Lists l;
    if (!PageLists(l))
        return;
    // The document is a file the user names; .doc and .odt go through LibreOffice.
    // The dialog starts where this export last wrote, else in the documents folder
    // (home without one): a folder that does not exist would send it to whatever
    // folder a file dialog saw last.
    static QString sLastFd;
    QString sFd = sLastFd;
    if (!QFileInfo(sFd).isDir())
        sFd = yIni::inst().FsGtSpFld(5);
    if (!QFileInfo(sFd).isDir())
        sFd = QDir::homePath();
    QString sFL =
        Prompt::SaveFile(QStringLiteral("文書の出力先"), sFd + '/' + gDbNm + QStringLiteral(".docx"),
                         QStringLiteral("Word 文書 (*.docx);;Word 97-2003 文書 (*.doc);;OpenDocument 文書 (*.odt)"));
    if (sFL.isEmpty())
        return;
    sLastFd = QFileInfo(sFL).absolutePath();
    QString ext = QFileInfo(sFL).suffix().toLower();
    if (ext != QLatin1String("doc") && ext != QLatin1String("odt") && ext != QLatin1String("docx")) {
        sFL += QStringLiteral(".docx");
        ext = QStringLiteral("docx");
    }
    QByteArray yDoc;
    QStringList aSkip;
    {
        PageBack back(*this);
        back.reload();
        WaitCursor wait;
        ::WordOut::Host h;
        h.loadData = [this](const QByteArray& yDt) -> ptext::TxEngine* {
            bool ok = false;
            m_txm->SetData(yDt, ok, true);
            return ok ? m_txm->engine() : nullptr;
        };
        h.prepLinks = [this] { m_txm->txCnvLnk(true); };
        h.addLinks = [this](qint32 nPg) { m_txm->txAddLnk(nPg); };
        ::WordOut wo(h);
        yDoc = wo.Write(iMode, iSiteMd, l);
        aSkip = wo.aSkip;
    }
    // Stopped by the end of the session: the earlier file stays, nothing is said.
    if (Prompt::Ending())
        return;
    QString err;
    QByteArray out = yDoc;
    bool ok = !yDoc.isEmpty();
    if (ok && ext != QLatin1String("docx"))
        ok = ptext::TxOffice::convert(yDoc, QStringLiteral("docx"), ext, out, &err);
    if (ok)
        ok = Codec::writeFileAtomic(sFL, out);
    if (!aSkip.isEmpty())
        Prompt::MsgBox(QStringLiteral("次のﾍﾟｰｼﾞは文書を読めないため出力しませんでした: ")
                           + aSkip.join(QStringLiteral(", ")),
                       Prompt::Exclamation);
    if (!ok) {
        Prompt::MsgBox(sFL + QStringLiteral(" に出力できませんでした｡") + (err.isEmpty() ? QString() : '\n' + err),
                       Prompt::Exclamation);
        return;
    }
    yIni::inst().W_ExpFd(sFL, true);
}

void fmDoc::DmpView(int iScope)
{
    iSiteMd = qint16(iScope);
    PageList::Lists l;
    if (!PageLists(l))
        return;
    sbDmp d(this);
    qint32 nNo = 0;
    d.ActP(l.sPairs, nNo);
    if (nNo != 0)
        m_tree->SetLeaf(QString::number(nNo));
}

void fmDoc::WordBkup()
{
    // The backups share the Word copies' folder and names.
    ::WordBkup::Act(WordCopy::Folder(), [](qint32 n) { return WordCopy::Path(n); });
}
