// Headings: an indented paragraph in a heading size becomes h1, h3 or h5; every
// indented paragraph hands its last picture to the place after it, and the first
// one names an untitled page.
#include "publish/converter/yHtm.h"

#include "core/shared/Vb.h"
#include "core/zClt.h"

using namespace Qt::Literals::StringLiterals;

void yHtm::CnvHn()
{
    QString sSz[3];
    for (int k = 0; k < 3; ++k)
        sSz[k] = QString("font-size:" + QString::number(UsSize(k)) + "pt").remove(' ');
    for (int i = 1; i <= nTag; ++i) {
        if (aTag[i].iDel != 0 || aTag[i].sTag != "div"_L1)
            continue;
        const QString sCss = QString(aTag[i].sCss).remove(' ');
        const double m =
            sCss.contains("margin-left:") ? Vb::val(zClt::inst().TsBtwn(sCss, "margin-left:", "pt").trimmed()) : 0.0;
        if (m < 6)
            continue;
        int nLv = 0;
        const QString& s = aTag[i].sCss;
        if (!s.isEmpty()) {
            for (int k = 0; k < 3 && nLv == 0; ++k)
                if (s.contains(sSz[k], Qt::CaseInsensitive))
                    nLv = k + 1;
        }
        static const char* const sHn[] = {"", "h1", "h3", "h5"};
        if (nLv > 0)
            aTag[i].sTag = sHn[nLv];

        int e = i + 1;
        while (e <= nTag && aTag[e].sTag != "/div"_L1)
            ++e;
        if (e > nTag)
            return;
        int iImg = -1;
        for (int k = i + 1; k < e; ++k)
            if (aTag[k].sTag == "img"_L1)
                iImg = k;
        if (iImg > 0) {
            const TagRec rImg = aTag[iImg];
            for (int k = iImg; k < e; ++k)
                aTag[k] = aTag[k + 1];
            aTag[e] = rImg;
            --e; // the paragraph's end now stands one place up
        }
        if (sTT.isEmpty()) {
            for (int k = i + 1; k < e; ++k)
                if (aTag[k].sTag == "val"_L1) {
                    sTT = aTag[k].sTxt;
                    T_Ent(sTT);
                    break;
                }
        }
        if (nLv > 0) {
            aTag[e].sTag = QString("/") + sHn[nLv];
            aTag[e].sTxt = QString("</") + sHn[nLv] + ">";
        }
        i = e;
    }
}
