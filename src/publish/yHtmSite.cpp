// Site settings of the open database, the site's folders, the document type
// declaration and empty-element forms of a finished page, and page addresses.
#include "publish/yHtm.h"

#include "core/HomeSettings.h"
#include "core/shared/Globals.h"
#include "core/zSvr.h"

#include <QDir>
#include <QFileInfo>

namespace {
const Qt::CaseSensitivity CI = Qt::CaseInsensitive;
const QString CRLF = "\r\n";

bool hasHtmExt(const QString& s)
{
    return s.endsWith(".htm", Qt::CaseInsensitive) || s.endsWith(".html", Qt::CaseInsensitive);
}

QString pad(const QString& sNo) { return sNo.size() < 3 ? sNo.rightJustified(3, '0') : sNo; }

QString decl(const char* sPub, const char* sSys)
{
    return QString("<!DOCTYPE html PUBLIC '%1' '%2'>").arg(sPub, sSys);
}

// The shared picture folder is one folder beside the pages: a stored name that
// climbs out or names a path falls back to the default.
QString safeFolderName(const QString& s)
{
    if (s.contains('/') || s.contains('\\') || s == "." || s == "..")
        return "Images";
    return s;
}
}

// No separator is put between the parts, so gUsrFd has to end with a slash.
QString yHtm::SiteFd() { return gUsrFd + "Site/" + gDbNm; }

// With bSite false only the page settings are read again; the folder members and the icon flag
// keep their values from the last call with true.
void yHtm::SetKaHtm(bool bSite)
{
    if (bSite) {
        const QString sSt = SiteFd();
        bIcon = QFileInfo(sSt + "/cmn/favicon.ico").isFile();
        sPgFd = sSt + "/pub/";
        sLnFd = sSt + "/lnk/";
        // mkdir makes a single level, so lnk can be created only when the site folder itself is
        // already there.
        if (!QFileInfo(sLnFd).isDir())
            QDir(sSt).mkdir("lnk");
    }
    const zAry a = zSvr::inst().R_Ary("Select HiType, HiPfold, HsPfold  From kaUsr");
    if (a.count() > 0) {
        iDtd = a(0, 0).toInt();
        // zAry takes the column first and the row second: (1, 0) is HiPfold of the first row.
        iPfold = a(1, 0).toInt();
        sPfold = safeFolderName(a(2, 0).toString());
    } else {
        iDtd = 0;
        iPfold = 1;
        sPfold = "Images";
    }
    if (bSite)
        Frmt::GtHtmLst();
}

// Type 0 leaves the declaration as it is, types 1 to 3 replace or add one, and type 4 rewrites the
// whole start of the page. The empty elements are then brought to the matching form for every
// type.
void yHtm::SetDTD(QString& sHtm) const
{
    if (iDtd == 4) {
        const QString sPre = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + CRLF +
                             "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                             "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">" +
                             CRLF + "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"ja\" lang=\"ja\">" + CRLF;
        // Everything before the head, the old html tag included, gives way to sPre. A page without
        // a head keeps its start unchanged.
        const int h = int(sHtm.indexOf("<head", 0, CI));
        if (h >= 0)
            sHtm = sPre + sHtm.mid(h);
    } else if (iDtd >= 1) {
        QString sD;
        if (iDtd == 1)
            sD = decl("-//W3C//DTD HTML 4.01//EN", "http://www.w3.org/TR/html4/strict.dtd");
        else if (iDtd == 2)
            sD = decl("-//W3C//DTD XHTML 1.0 Transitional//EN", "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd");
        else if (iDtd == 3)
            sD = decl("-//W3C//DTD XHTML 1.0 Strict//EN", "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd");
        // An existing public declaration is replaced up to its ">", so a second pass over the same
        // page does not stack another one on top.
        const int p = int(sHtm.indexOf("<!DOCTYPE html PUBLIC", 0, CI));
        const int e = p < 0 ? -1 : int(sHtm.indexOf('>', p));
        if (e >= 0)
            sHtm.replace(p, e - p + 1, sD);
        else
            sHtm.prepend(sD + CRLF);
    }
    const bool bX = iDtd >= 2;
    // The space in "col " keeps colgroup, which is not an empty element, from being matched.
    T_EmpTag(sHtm, bX, {"meta", "link", "img", "col ", "area"});
    if (bX)
        sHtm.replace("<br>", "<br />");
    else
        sHtm.replace("<br />", "<br>");
}

// Closes or opens the named tags in place: with bX, <img src="a"> becomes <img src="a"/>, and
// without it the slash before ">" is taken out again. Tags already in the wanted form stay as they
// are.
void yHtm::T_EmpTag(QString& sHtm, bool bX, const QStringList& aNm)
{
    for (const QString& n : aNm) {
        for (int p = 0;;) {
            const int lt = int(sHtm.indexOf("<" + n, p, CI));
            if (lt < 0)
                break;
            int gt = int(sHtm.indexOf('>', lt + int(n.size()) + 1));
            if (gt < 0)
                break;
            if (bX && sHtm[gt - 1] != '/') {
                sHtm.insert(gt, '/');
                // The insertion moved the ">" one place on; gt follows it, so that the next search
                // starts right behind this tag.
                ++gt;
            } else if (!bX && sHtm[gt - 1] == '/') {
                sHtm.remove(gt - 1, 1);
                --gt;
            }
            p = gt + 1;
        }
    }
}

// Here the parent number alone decides on the link form; there is no link flag as in HsFName, and
// the extension does not follow the document type.
QString yHtm::HsFNameX(const QString& sNoP, const QString& sNoC0) const
{
    const QString sNoC = TrimB(sNoC0);
    QString sNm;
    if (!sNoP.isEmpty()) {
        sNm = pad(sNoP) + "_" + pad(sNoC) + ".htm";
    } else {
        sNm = LstName(sNoC);
        if (sNm.isEmpty())
            sNm = pad(sNoC);
        if (!hasHtmExt(sNm))
            sNm += ".htm";
    }
    if (gHmMd != 2)
        return gHmUrl + sNm;
    // In mode 2 the address follows the site's folders: "../index.htm" goes directly under gHmUrl
    // and "012.htm" under its pub folder. Nothing adds a slash, so gHmUrl must end with one.
    return sNm.startsWith("../") ? gHmUrl + sNm.mid(3) : gHmUrl + "pub/" + sNm;
}

// The page number is read as a number and bound, never pasted into the statement.
QString yHtm::HsFName2(const QString& sNoP0, const QString& sNoC0, int& iLnk)
{
    QString sNoP = sNoP0, sNoC = sNoC0.trimmed();
    // A number of the form "12_34" carries its own parent: it overrides sNoP0, and iLnk is set to
    // 1 for the caller too.
    const int u = int(sNoC.indexOf('_'));
    if (u >= 0) {
        sNoP = sNoC.left(u);
        sNoC = sNoC.mid(u + 1);
        iLnk = 1;
    }
    bool ok = false;
    const qint64 nC = sNoC.toLongLong(&ok);
    QString sNm;
    int iRoot = 0;
    if (ok) {
        const QVariantList r = zSvr::inst().R_Row("Select saFnm, boRoot From tbHtm Where noDoc=?", {nC});
        if (!r.isEmpty()) {
            sNm = r.value(0).toString();
            iRoot = r.value(1).toInt();
        }
    }
    // A stored file name wins over the link form: "12_34" becomes "012_034.htm" only when page 34
    // has no name of its own. Text that is not a number skips the query and is used as it stands.
    if (!sNm.isEmpty()) {
        if (!hasHtmExt(sNm))
            sNm += ".htm";
    } else if (iLnk != 0) {
        sNm = pad(sNoP.trimmed()) + "_" + pad(sNoC) + ".htm";
    } else {
        sNm = pad(sNoC) + ".htm";
    }
    return (iRoot == 1 ? "/" : "/pub/") + sNm;
}
