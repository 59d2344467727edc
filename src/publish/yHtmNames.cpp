// Page file names and the cleaning of titles.
#include "publish/yHtm.h"

namespace {
// Page and parent numbers shorter than three characters get leading zeros.
QString pad(const QString& sNo) { return sNo.size() < 3 ? sNo.rightJustified(3, '0') : sNo; }

bool hasHtmExt(const QString& s)
{
    return s.endsWith(".htm", Qt::CaseInsensitive) || s.endsWith(".html", Qt::CaseInsensitive);
}
}

// sNoC is trimmed in place, so the caller gets the cleaned number back. A link placement is named
// after parent and page: 7 and 12 give "007_012.htm".
QString yHtm::HsFName(const QString& sNoP, QString& sNoC, int yLnk, bool bHp) const
{
    sNoC = TrimB(sNoC);
    QString sNm;
    if (yLnk != 0) {
        sNm = pad(sNoP) + "_" + pad(sNoC) + ".htm";
    } else {
        if (bHp || iDtd != 4)
            sNm = LstName(sNoC);
        if (sNm.isEmpty())
            sNm = pad(sNoC);
        if (!hasHtmExt(sNm))
            sNm += ".htm";
    }
    // Document type 4 without bHp skips the LstName lookup above and swaps the extension, keeping
    // the dot: page 12 becomes "012.xhtml", and link names change the same way.
    if (!bHp && iDtd == 4)
        sNm = sNm.left(sNm.lastIndexOf('.') + 1) + "xhtml";
    return sNm;
}

// Works on a copy, because the other overload trims its argument.
QString yHtm::HsFName(const QString& sNoP, const QString& sNoC, int yLnk, bool bHp) const
{
    QString s = sNoC;
    return HsFName(sNoP, s, yLnk, bHp);
}

void yHtm::T_HtmMoji(QString& sWd)
{
    for (const QChar c : {QChar(' '), QChar('&'), QChar('<'), QChar('>'), QChar('"'), QChar('\'')})
        sWd.remove(c);
}
