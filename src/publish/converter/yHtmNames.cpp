// Page file names and page addresses.
#include "publish/converter/yHtm.h"

#include "core/HomeSettings.h"
#include "core/zSvr.h"

namespace {
// Page and parent numbers shorter than three characters get leading zeros.
QString pad(const QString& sNo) { return sNo.size() < 3 ? sNo.rightJustified(3, '0') : sNo; }

bool hasHtmExt(const QString& s)
{
    return s.endsWith(".htm", Qt::CaseInsensitive) || s.endsWith(".html", Qt::CaseInsensitive);
}
} // namespace

// Trims sNoC in place, so the caller gets the trimmed number back. A nonzero yLnk names the page
// by parent and number, "7" and "12" giving "007_012.htm"; zero uses the page's own name or
// number.
QString yHtm::HsFName(const QString& sNoP, QString& sNoC, int yLnk, bool bHp) const
{
    sNoC = TrimB(sNoC);
    QString sNm;
    if (yLnk != 0) {
        sNm = pad(sNoP) + "_" + pad(sNoC) + ".htm";
    } else {
        // For type 4 without bHp the listed name is not looked up, so the number alone makes the
        // name.
        if (bHp || iDtd != 4)
            sNm = LstName(sNoC);
        if (sNm.isEmpty())
            sNm = pad(sNoC);
        if (!hasHtmExt(sNm))
            sNm += ".htm";
    }
    // Keeps everything up to the last dot, so "012.htm" becomes "012.xhtml".
    if (!bHp && iDtd == 4)
        sNm = sNm.left(sNm.lastIndexOf('.') + 1) + "xhtml";
    return sNm;
}

QString yHtm::HsFName(const QString& sNoP, const QString& sNoC, int yLnk, bool bHp) const
{
    QString s = sNoC;
    return HsFName(sNoP, s, yLnk, bHp);
}

// Nothing is put between gHmUrl and the name, so gHmUrl must bring its own final slash.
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
    // In mode 2 names count from "pub/", so "../a.htm" becomes "a.htm" directly under gHmUrl.
    return sNm.startsWith("../") ? gHmUrl + sNm.mid(3) : gHmUrl + "pub/" + sNm;
}

// The page number is read as a number and bound, never pasted into the statement.
QString yHtm::HsFName2(const QString& sNoP0, const QString& sNoC0, int& iLnk)
{
    QString sNoP = sNoP0, sNoC = sNoC0.trimmed();
    const int u = int(sNoC.indexOf('_'));
    // "12_34" means page 34 under parent 12: it overrides sNoP0 and sets the caller's iLnk.
    if (u >= 0) {
        sNoP = sNoC.left(u);
        sNoC = sNoC.mid(u + 1);
        iLnk = 1;
    }
    bool ok = false;
    const qint64 nC = sNoC.toLongLong(&ok);
    QString sNm;
    int iRoot = 0;
    // A page number that is not numeric skips the query and gets a name built from its text.
    if (ok) {
        const QVariantList r = zSvr::inst().R_Row("Select saFnm, boRoot From tbHtm Where noDoc=?", {nC});
        if (!r.isEmpty()) {
            sNm = r.value(0).toString();
            iRoot = r.value(1).toInt();
        }
    }
    // A stored name wins even when iLnk is set.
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
