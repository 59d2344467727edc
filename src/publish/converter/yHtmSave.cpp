// Standalone pages: a page file of its own with a complete style sheet (saved
// HTML, the page shown as HTML, book pages in XHTML 1.1), and the style element
// and body that the static export places into its own page frame.
#include "publish/converter/yHtm.h"
#include "platform/base/Esc.h"

#include "platform/base/Codec.h"
#include "core/UserTextFormat.h"
#include "core/zClt.h"
#include "platform/text/TxEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {
const Qt::CaseSensitivity CI = Qt::CaseInsensitive;
const QString CRLF = "\r\n";
const QChar cPh(0x2177), cIdSp(0x3000);

// Book pages converted at once on several threads may hold the same picture,
// which has one name in the shared folder: one page moves its pictures at a time.
QMutex mxImages;

// The number that starts the text after sKey up to the next "pt" (0 when none),
// rounded half to even.
int ptAfter(const QString& sCss, const QString& sKey)
{
    const int a = int(sCss.indexOf(sKey, 0, CI));
    if (a < 0)
        return 0;
    const int s = a + int(sKey.size());
    const int e = int(sCss.indexOf("pt", s, CI));
    QString v = (e < 0 ? sCss.mid(s) : sCss.mid(s, e - s)).trimmed();
    int n = 0;
    while (n < v.size() && (v[n].isDigit() || v[n] == '.' || (n == 0 && v[n] == '-')))
        ++n;
    return int(std::nearbyint(v.left(n).toDouble()));
}

// Removes an earlier file sFL. A look comes first: removing takes the folder's
// lock even when there is nothing to remove, and pages are made side by side.
void removeOld(const QString& sFL)
{
    const QFileInfo fi(sFL);
    if (fi.exists() || fi.isSymLink())
        QFile::remove(sFL);
}

// Replaces the src text of the first picture that points into sFolder by
// sNew, in every picture of the body: the export's absolute or relative path
// before the folder becomes the folder the page file sits beside.
void relinkFolder(QString& sBdX, const QString& sFolder, const QString& sNew)
{
    const QString sSrc = "img src=\"";
    const int f = int(sBdX.indexOf(sFolder, 0, CI));
    if (f < 0)
        return;
    const int s = int(sBdX.lastIndexOf(sSrc, f, CI));
    if (s < 0 || f < s + int(sSrc.size()))
        return;
    const QString sOld = sBdX.mid(s, f + int(sFolder.size()) - s);
    sBdX.replace(sOld, sSrc + sNew, CI);
}
} // namespace

// The document type is the page's own for this one file: a book page must not
// turn the next saved page into XHTML 1.1.
void yHtm::cSaveHtm(QObject* xEng, bool bPng, const QString& sFL, const QString& sTp, const QString& sTL, int iJb,
                    bool& bOk)
{
    removeOld(sFL);
    QString sPage;
    cMakeHtm(xEng, bPng, sFL, sTp, sTL, iJb, sPage, bOk);
    bOk = bOk && Codec::writeUtf8File(sFL, sPage, true);
}

void yHtm::cMakeHtm(QObject* xEng, bool bPng, const QString& sFL, const QString& sTp, const QString& sTL, int iJb,
                    QString& sPage, bool& bOk)
{
    bOk = false;
    sPage.clear();
    const int iDtdWas = iDtd;
    if (iJb == 1)
        iDtd = 5;
    else if (iJb == 2)
        iDtd = 4;
    xTx = xEng;
    try {
        QString sHd, sBd, sBase;
        if (!TxExpHtm(sFL, bPng, sHd, sBd, sBase))
            throw Fail{};
        if (iJb == 2)
            BookPics(sFL, sBd);
        QString sLnk, sTip;
        LnkCss(sLnk, sTip);
        RefPics(sBd, sFL);
        SetTags(sBd, sFL, sBase);
        if (iDtd == 4) {
            ImgFreeX();
            ImgNoBorder();
        }
        CnvTbl();
        CnvTip(sTip, sTp);
        AttrCss();
        DelEmpty();
        CnvLi();
        DelSpnSp();
        MrgDivSpn();
        CnvTdDiv();
        JoinTbl();
        SetHLv();
        DelUlDup();
        DelTdDup();
        QString sCls;
        SetClass(sCls);
        SetLvl();
        PutBody(sBd);
        if (iDtd == 4)
            DelSpnX(sBd);
        MakeStyle(sCls, sLnk);
        MakeHead(sBd, sHd, sCls, sTL);
        aTag.clear();
        nTag = 0;
        sPage = sHd + sBd;
        SetDTD(sPage);
        bOk = true;
    } catch (const Fail&) {
    } catch (const std::exception&) {
    }
    if (!bOk)
        sPage.clear();
    if (iJb == 1 || iJb == 2)
        iDtd = iDtdWas;
}

void yHtm::cGetHtm(QObject* xEng, const QString& sFL, const QString& sTp, QString& sCss, QString& sBd, bool& bOk,
                   bool bPng)
{
    bOk = false;
    sCss.clear();
    sBd.clear();
    xTx = xEng;
    // A conversion ahead of the walk leaves the page's file to the walk, which
    // writes it or keeps it.
    if (!bOnWorker)
        removeOld(sFL);
    try {
        QString sHd, sBase;
        if (!TxExpHtm(sFL, bPng, sHd, sBd, sBase))
            throw Fail{};
        QString sLnk, sTip;
        LnkCss(sLnk, sTip);
        RefPics(sBd, sFL);
        SetTags(sBd, sFL, sBase);
        CnvTbl();
        CnvTip(sTip, sTp);
        AttrCss();
        DelEmpty();
        SetHLv();
        SetClass(sCss);
        SetLvl();
        PutBody(sBd);
        MakeStyle(sCss, sLnk);
        sBd.replace(cPh, cIdSp);
        // The body element may carry a class of its own: the content starts after
        // its start tag, whatever attributes that has.
        const int b = int(sBd.indexOf("<body", 0, CI));
        const int g = b < 0 ? -1 : int(sBd.indexOf('>', b));
        const int e = g < 0 ? -1 : int(sBd.indexOf("</body>", g, CI));
        sBd = g < 0 ? QString() : e < 0 ? sBd.mid(g + 1) : sBd.mid(g + 1, e - g - 1);
        aTag.clear();
        nTag = 0;
        bOk = true;
    } catch (const Fail&) {
    } catch (const std::exception&) {
    }
}

bool yHtm::TxExpHtm(const QString& sFL, bool bPng, QString& sHd, QString& sBd, QString& sBase)
{
    sHd.clear();
    sBd.clear();
    sBase.clear();
    QString sExp;
    if (sPicFd.isEmpty())
        return FolderReady(QFileInfo(sFL).absolutePath()) && ExpFile(sFL, bPng ? 3 : 4, sExp)
            && SpltExp(sExp, sHd, sBd, sBase);
    // Pictures an earlier page of the scratch folder left under this name go first.
    const QString sNm = PicFolderName(sFL);
    const QString sTmp = sPicFd + sNm + "/";
    if (QFileInfo::exists(sTmp))
        QDir(sTmp).removeRecursively();
    int nPics = 0;
    if (!FolderPossible(sPicFd) || !ExpFile(sFL, bPng ? 3 : 4, sExp, &nPics, sPicFd))
        return false;
    PicMoves mv;
    mv.bBeside = true;
    mv.sFd = QFileInfo(sFL).absolutePath() + "/" + sNm + "/";
    for (const QString& f : nPics > 0 ? QDir(sTmp).entryList(QDir::Files | QDir::Hidden) : QStringList()) {
        mv.aSrc << sTmp + f;
        mv.aTgt << mv.sFd + f;
    }
    mPics = mv;
    return SpltExp(sExp, sHd, sBd, sBase);
}

void yHtm::LnkCss(QString& sLnk, QString& sTip) const
{
    const QString sFont = "font-family:'" + UsFont(3) + "';font-size:" + QString::number(UsSize(3)) + "pt;";
    sLnk = sFont + "color:#" + HsRGB(0xFF8080) + ";";
    sTip = sFont + "color:#" + HsRGB(0x404080) + ";";
}

void yHtm::SetHLv()
{
    for (int i = 1; i <= nTag; ++i) {
        TagRec& r = aTag[i];
        if (r.iDel != 0 || r.sTag != "div"_L1)
            continue;
        const QString sCss = QString(r.sCss).remove(' ');
        if (ptAfter(sCss, "margin-left:") < 6)
            continue;
        const int sz = ptAfter(sCss, "font-size:");
        const char* sH = sz >= UsSize(0) ? "h1" : sz >= UsSize(1) ? "h3" : sz >= UsSize(2) ? "h5" : nullptr;
        if (sH)
            r.sTag = sH;
        int e = i + 1;
        while (e <= nTag && aTag[e].sTag != "/div"_L1)
            ++e;
        if (e > nTag)
            return;
        if (sH) {
            aTag[e].sTag = QString("/") + sH;
            aTag[e].sTxt = QString("</") + sH + ">";
        }
        i = e;
    }
}

void yHtm::SetClass(QString& sCls) { ClassesOf(sCls, true, !(yNt == 1 && iDtd == 4)); }

void yHtm::MakeStyle(QString& sCls, const QString& sLnk) const
{
    auto heading = [](int f, int top, int bottom) {
        return "font-family:'" + UsFont(f) + "';font-size:" + QString::number(UsSize(f)) + "pt;color:#"
            + HsRGB(gUsFmt[size_t(f)].colour) + ";" + QString("margin: %1px 0px %2px 8px;").arg(top).arg(bottom);
    };
    const int sz = UsSize(3);
    const QString sWord = sz >= 14 ? "large" : sz >= 12 ? "medium" : "small";
    const QString sBody = "padding-left: 10px;line-height:" + QString::number(qRound(UsLsp() * 100)) + "%;font-family:'"
        + UsFont(3) + "';font-size:" + sWord + ";color:#" + HsRGB(gUsFmt[3].colour) + ";"
        + (iDtd == 4 ? "margin: 20px; " : "margin: 0px; ");
    QString s = "<style type=\"text/css\">" + CRLF;
    s += "    body {" + sBody + "background-color: #FFFFFF;}" + CRLF;
    s += "    a {" + sLnk + "}" + CRLF;
    s += "    a:link {text-decoration:underline;}" + CRLF;
    s += "    a:visited {color:#5689bf;text-decoration:underline;}" + CRLF;
    s += "    a:active {color:#009E7B;text-decoration:none;}" + CRLF;
    s += "    a:hover {color:white;background-color:#666633;text-decoration:underline;}" + CRLF;
    s += "    h1 {" + heading(0, 7, 6) + "}" + CRLF;
    s += "    h3 {" + heading(1, 5, 4) + "}" + CRLF;
    s += "    h5 {" + heading(2, 3, 2) + "}" + CRLF;
    s += "    div {margin: 4px 0px 2px 0px;}" + CRLF;
    s += "    table {border-collapse:collapse;}" + CRLF;
    s += "    tr {text-align:left;vertical-align:top;}" + CRLF;
    s += "    td {padding:3px;}" + CRLF;
    s += "    li {margin:4px 0px 2px 0px;}" + CRLF;
    s += "    img {border:0px;}" + CRLF;
    ClsCss(s, sCls);
    // A declaration list that starts with ";" is a parse error to strict readers.
    sCls.replace("{;", "{");
}

// The title is the user's text: it goes in escaped, "~" and all, never read as markup.
void yHtm::MakeHead(QString& sBdX, QString& sHd, const QString& sStyle, const QString& sTL) const
{
    sBdX.replace(cPh, cIdSp);
    sHd = "<!DOCTYPE html PUBLIC '-//W3C//DTD HTML 4.01 Transitional//EN' 'http://www.w3.org/TR/html4/loose.dtd'>"
        + CRLF + "<html>" + CRLF + "<head>" + CRLF
        + "<meta http-equiv='Content-Type' content='text/html; charset=UTF-8'>" + CRLF + sStyle + "<title>"
        + Esc::text(QString(sTL).replace(cPh, cIdSp)) + "</title>" + CRLF + "</head>";
}

QString yHtm::PicFolderName(const QString& sFL) { return QFileInfo(sFL).completeBaseName() + "_Images"; }

void yHtm::RefPics(QString& sBdX, const QString& sFL) const
{
    // A body that never names the folder needs no look at the disk: the look
    // waits on every file being written into the same folder.
    const QString sNm = PicFolderName(sFL);
    const QString sEnc = Esc::urlSegment(sNm);
    const QString sFd = sPicFd.isEmpty() ? QFileInfo(sFL).absolutePath() + "/" : sPicFd;
    if (!sBdX.contains(sEnc, CI) || !QFileInfo(sFd + sNm).isDir())
        return;
    relinkFolder(sBdX, sEnc, sEnc);
}

// Every page of a book keeps its pictures in the one "Images" folder beside it.
void yHtm::BookPics(const QString& sFL, QString& sBdX)
{
    const QFileInfo fi(sFL);
    const QString sFd = fi.absolutePath() + "/";
    const QString sNm = QString(fi.fileName()).remove(".xhtml", CI) + "_Images";
    if (!FolderReady(sFd + "Images"))
        throw Fail{};
    QDir src(sFd + sNm);
    const QMutexLocker lock(&mxImages);
    if (src.exists()) {
        for (const QString& f : src.entryList(QDir::Files, QDir::Name)) {
            const QString t = sFd + "Images/" + f;
            if (QFileInfo::exists(t) && !QFile::remove(t))
                throw Fail{};
            if (!QFile::rename(src.filePath(f), t))
                throw Fail{};
        }
        if (!src.removeRecursively())
            throw Fail{};
    }
    relinkFolder(sBdX, Esc::urlSegment(sNm), "Images");
}

// XHTML 1.1 has no border attribute on pictures; the style sheet's img rule
// gives them no border.
void yHtm::ImgNoBorder()
{
    for (int i = 1; i <= nTag; ++i)
        if (aTag[i].sTag == "img"_L1)
            DelAttr(aTag[i].sAtr, "border");
}

// XHTML 1.1 pictures stand alone: the line breaks beside a picture go, and so
// does a span that wraps nothing but the picture (and its link).
void yHtm::ImgFreeX()
{
    for (int m = 0;;) {
        FndTag(m, "img"_L1);
        if (m < 0)
            return;
        int i = TagAt(m - 1, "a") ? m - 2 : m - 1;
        if (i < 1)
            return;
        int nOpen = -1, nClose = -1;
        for (; i >= 1; --i) {
            if (aTag[i].sTag == "br"_L1)
                aTag[i].iDel = -1;
            else if (aTag[i].sTag == "span"_L1 && nOpen < 0)
                nOpen = i;
            else if (aTag[i].sTag != "span"_L1)
                break;
        }
        int j = TagAt(m + 1, "/a") ? m + 2 : m + 1;
        if (j >= nTag)
            return;
        for (; j < nTag; ++j) {
            if (aTag[j].sTag == "br"_L1)
                aTag[j].iDel = -1;
            else if (aTag[j].sTag == "/span"_L1 && nClose < 0)
                nClose = j;
            else if (aTag[j].sTag != "/span"_L1)
                break;
        }
        if (nOpen > 0 && nClose > 0) {
            aTag[nOpen].iDel = -1;
            aTag[nClose].iDel = -1;
        }
        if (j >= nTag)
            return;
        m = j + 1;
    }
}
