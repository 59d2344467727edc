// Frame set of the static export: every page as a plain standalone file, a
// navigation page of the whole visible tree, and the frame set holding both.
#include "publish/export/HtmOut.h"
#include "platform/base/Esc.h"
#include "platform/base/Codec.h"
#include "platform/base/PromptEnding.h"

#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "publish/converter/yHtm.h"

namespace {
const QString CRLF = "\r\n";
const QString B2 = "  ";
// The navigation page's links name their frame, which only the Transitional
// type allows; the frame-set page is of the Frameset type.
const QString kNaviType = "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                          "\"http://www.w3.org/TR/html4/loose.dtd\">";
const QString kFrameType = "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" "
                           "\"http://www.w3.org/TR/html4/frameset.dtd\">";
} // namespace

bool HtmOut::HtmFrame(bool bIcon)
{
    QSet<qint32> path, done;
    // The navigation only reads the tree: made first, it names every page the
    // workers are to write before the first one is.
    QString sNav;
    int iMax = 0;
    QList<Row> links;
    FrmNavi(0, 0, sNav, iMax, 0, path, links);
    const QList<Row> top = Children(0, 0, true);
    if (nWorkers > 0 && m_host.saveHtmTask) {
        m_pipe = std::make_unique<PagePipe>(nWorkers, gWkFd, [this](PagePipe::Page& p, const QString& sWk) {
            return m_host.saveHtmTask(p.nNo, p.sOut, sWk);
        });
        QSet<qint32> planned;
        for (const Row& r : top)
            FrmPlan(r.nPg, planned);
        for (const Row& r : links)
            FrmPlan(r.nPg, planned);
        m_pipe->Fill();
    }
    bool ok = true;
    for (const Row& r : top)
        if (!(ok = FrmPage(r, done)))
            break;
    // A page shown only through link placements still needs its file: the
    // navigation entries of those placements lead there.
    for (const Row& r : links)
        if (!ok || !(ok = FrmPage(r, done)))
            break;
    m_pipe.reset();
    if (!ok)
        return false;

    QString sN = kNaviType + CRLF + "<html>" + CRLF + "<head>" + CRLF
        + "<meta http-equiv='Content-Type' content='text/html; charset=UTF-8'>" + CRLF;
    sN += "<style type=\"text/css\">" + CRLF;
    sN += B2 + "body {line-height:125%}" + CRLF + B2
        + "ul {list-style-type: circle;padding-left: 10px; margin-left: 10px;}" + CRLF;
    sN += B2 + "li {font-size: 10pt;}" + CRLF;
    sN += B2 + "a {text-decoration: none;color: #003300}" + CRLF + B2
        + "a:hover{text-decoration:underline;color:#003399}" + CRLF;
    for (int k = 1; k <= iMax; ++k)
        sN += B2 + QString("li.li%1 {margin-left:%2px}").arg(k).arg((k - 1) * 15) + CRLF;
    sN += "</style>" + CRLF + "<title></title>" + CRLF + "</head>" + CRLF + "<body>" + CRLF;
    // A list needs an entry: a tree without visible pages gets an empty body.
    if (!sNav.isEmpty())
        sN += "<ul>" + CRLF + sNav + "</ul>" + CRLF;
    sN += "</body>" + CRLF + "</html>" + CRLF;
    if (!WriteFile("navi.htm", sN))
        return Fail(sFd + "/navi.htm を書き込めません｡");

    const qint32 nStart =
        zSvr::inst().R_Val("Select noLfC From tbTree Where noLfP = 0 And boHide = 0 Order By inSrt", 1001).toInt();
    QString sF = kFrameType + CRLF + "<html>" + CRLF + "<head>" + CRLF
        + "<meta http-equiv='Content-Type' content='text/html; charset=UTF-8'>" + CRLF;
    if (bIcon)
        sF += "<link rel=\"shortcut icon\" href=\"favicon.ico\">" + CRLF;
    sF += "<title>" + Esc::text(sTopCap) + "</title>" + CRLF + "</head>" + CRLF;
    // A frame has no target of its own: the navigation links name the main frame.
    sF += B2 + "<frameset cols=\"250,*\">" + CRLF + B2 + "<frame name=\"contents\" src=\"navi.htm\">" + CRLF;
    sF += B2 + "<frame name=\"main\" src=\"" + Esc::attr(Esc::urlPath(FileOf(0, nStart, 0))) + "\">" + CRLF + B2
        + "<noframes>" + CRLF + B2 + "<body>" + CRLF;
    sF += B2 + "<p>このページにはフレームが使用されていますが、お使いのブラウザではサポートされていません。</p>" + CRLF;
    sF += B2 + "</body>" + CRLF + B2 + "</noframes>" + CRLF;
    sF += "</frameset>" + CRLF + "</html>" + CRLF;
    const QString sName = sTpNm.isEmpty() ? QString("frame.htm") : sTpNm;
    if (!WriteFile(sName, sF))
        return Fail(sFd + "/" + sName + " を書き込めません｡");
    return true;
}

// Each page is written once, whatever number of placements lead to it; that also
// ends a walk through a page placed below itself.
bool HtmOut::FrmPage(const Row& r, QSet<qint32>& done)
{
    const qint32 nPg = r.nPg;
    const QString& sCap = r.sCap;
    if (done.contains(nPg))
        return true;
    // The end of the session stops the walk: the stage goes, the export stays.
    if (Prompt::Ending())
        return false;
    if (KeepsOld(r)) {
        FrmKeep(nPg, done);
        return true;
    }
    done.insert(nPg);
    const QString sFile = FileOf(0, nPg, 0);
    const QString sFL = sFd + "/" + sFile;
    // The workers give the page's text back: the walk writes the files one at a
    // time. A page it cannot write goes the walk's own way, which reports it.
    QString sPage, sNone;
    const bool bDone =
        m_pipe && m_pipe->Take(nPg, sFL, nullptr, sPage, sNone) && Codec::writeUtf8File(sFL, sPage, true);
    if (!bDone && (!m_host.loadPage(nPg, sCap) || !m_host.saveHtm(sFL))) {
        Msg(sCap + "を出力できませんでした");
        return true;
    }
    aWritten << sFile;
    Msg(sCap + "を出力しました");
    for (const Row& c : Children(nPg, 0, true))
        if (!FrmPage(c, done))
            return false;
    return true;
}

// A kept page and the pages below it, which are not written either.
void HtmOut::FrmKeep(qint32 nPg, QSet<qint32>& done)
{
    if (done.contains(nPg))
        return;
    done.insert(nPg);
    Keep(FileOf(0, nPg, 0));
    for (const Row& c : Children(nPg, 0, true))
        FrmKeep(c.nPg, done);
}

void HtmOut::FrmPlan(qint32 nPg, QSet<qint32>& done)
{
    if (done.contains(nPg))
        return;
    done.insert(nPg);
    m_pipe->Plan(nPg, sFd + "/" + FileOf(0, nPg, 0), true);
    for (const Row& r : Children(nPg, 0, true))
        FrmPlan(r.nPg, done);
}

void HtmOut::FrmNavi(qint32 nPar, int iDep, QString& sTx, int& iMax, int iCod, QSet<qint32>& path, QList<Row>& links)
{
    if (path.contains(nPar))
        return;
    path.insert(nPar);
    const QList<Row> rows = Children(nPar, iCod);
    ++iDep;
    if (!rows.isEmpty() && iMax < iDep)
        iMax = iDep;
    for (const Row& r : rows) {
        sTx += B2 + QString("<li class=\"li%1\"><a href=\"").arg(iDep) + Esc::attr(Esc::urlPath(FileOf(0, r.nPg, 0)))
            + "\" target=\"main\">" + Esc::text(r.sCap) + "</a></li>" + CRLF;
        if (r.iLnk != 0)
            links << r;
        FrmNavi(r.nPg, iDep, sTx, iMax, r.iCod, path, links);
    }
    path.remove(nPar);
}
