// Embedded frames: an inline frame or a script frame of the page (a coloured text
// frame in the editor) becomes the real embed on site pages; book pages allow no
// embeds, so a map frame becomes a plain link there and every other one goes.
#include "publish/converter/yHtm.h"
#include "platform/base/Esc.h"

#include "core/shared/Vb.h"
#include "core/zClt.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {
const Qt::CaseSensitivity CI = Qt::CaseInsensitive;
const QChar CR('\r');
const QString CRLF = "\r\n";

// The number after a declaration name up to "pt;"; 0 when missing.
double ptOf(const QString& sLn, const QString& sNm)
{
    const int p = int(sLn.indexOf(sNm));
    if (p < 0)
        return 0;
    const int v = p + int(sNm.size());
    const int e = int(sLn.indexOf("pt;", v));
    return e < 0 ? 0 : Vb::val(sLn.mid(v, e - v));
}

QString floatStyle(const QString& sLn)
{
    if (sLn.contains("float:left", CI))
        return "position:relative;float:left; padding:20pt;";
    if (sLn.contains("float:right", CI))
        return "position:relative;float:right; padding:20pt;";
    return QString();
}

bool isLocalPath(const QString& s) { return s.startsWith('/') || s.startsWith("file:", CI); }
} // namespace

// One pass, so a reference the user typed as text ("&amp;lt;") stays that text.
void yHtm::T_Ent(QString& s) { s = Esc::decode(s); }

void yHtm::CnvFrm(QString& sBdX, const QString& sFL)
{
    const QStringList ln = sBdX.split(CR);
    QString out;
    for (int i = 0; i < ln.size(); ++i) {
        QString t = TrimB(ln[i]);
        const bool bIfr = t.startsWith("<div") && t.contains("background-color:#FEFEFA");
        const bool bScr = !bIfr && t.startsWith("<div") && t.contains("background-color:#FEFAFE");
        if (bIfr || bScr) {
            const double k = bIfr ? 1.0 : 96.0 / 72.0;
            const QString sW = Vb::numText(ptOf(t, "width:") * k + 30);
            const QString sH = Vb::numText(ptOf(t, "height:") * k + 30);
            const QString sFlt = floatStyle(t);
            // The frame's text runs to its "</div>" line; a frame left open ends
            // before the end tag of whatever holds it, which stays.
            QString sTx;
            for (; i < ln.size(); ++i) {
                const QString l = TrimB(ln[i]);
                if (l == "</div>"_L1)
                    break;
                if (l.startsWith("</") && !l.startsWith("</p") && !l.startsWith("</span") && !l.startsWith("</a")) {
                    --i;
                    break;
                }
                if (!l.startsWith('<'))
                    sTx += l;
            }
            T_Ent(sTx);
            QString sOut;
            const int b = int(sTx.indexOf(']'));
            if (b >= 0) {
                const QString sCt = sTx.mid(b + 1);
                sOut = bScr ? FrmScript(sCt, sW, sH) : FrmInline(sCt, sW, sH, sFL);
            }
            if (!sFlt.isEmpty())
                sOut += "||" + sFlt;
            t = "<### " + sOut + ">";
        }
        if (!t.isEmpty())
            out += t + CR;
    }
    sBdX = out;
}

// A map script gets the frame's size in its address; any other script is kept.
QString yHtm::FrmScript(const QString& sCt, const QString& sW, const QString& sH) const
{
    const int m = int(sCt.indexOf(sMapJs, 0, CI));
    const int p = m < 0 ? -1 : int(sCt.indexOf("&amp;width=", m, CI));
    if (p < 0)
        return sCt;
    return sCt.left(p) + "&amp;width=" + sW + "&amp;height=" + sH + "'></script>";
}

QString yHtm::FrmInline(const QString& sCt, const QString& sW, const QString& sH, const QString& sFL)
{
    QString sAdr = sCt.trimmed();
    if (isLocalPath(sAdr)) {
        const QString sFd = sFL.left(sFL.lastIndexOf('/'));
        RelPath(sFd, sAdr);
    }
    if (isLocalPath(sCt.trimmed()) && !sAdr.startsWith("file:", CI))
        sAdr = Esc::urlPath(sAdr);
    return "<iframe src=\"" + Esc::attr(sAdr) + "\" style=\"width: " + sW + "pt; height: " + sH
        + "pt; padding:5pt\">"
          "お使いのブラウザはインライン フレームをサポートしていないか、またはインライン "
          "フレームを表示しないように設定されています。"
          "</iframe>";
}

void yHtm::PutFrm(QString& sBdX, const TagRec& r)
{
    QString sT = r.sAtr, sFlt, sMap;
    const int f = int(sT.indexOf("||"));
    if (f >= 0) {
        sFlt = sT.mid(f + 2);
        sT = sT.left(f);
    }
    if (sT.contains("iframe", CI) && sT.contains(sMapPg, CI))
        sMap = "<br /><small>" + CRLF + "<a href=\"" + zClt::inst().TsBtwn(sT, "src=\"", "\"")
            + "\">GoogleMap</a></small>";
    if (!sFlt.isEmpty())
        sBdX += CRLF + "   <div style=\"" + sFlt + "\">";
    sBdX += CRLF + sT + sMap;
    if (!sFlt.isEmpty())
        sBdX += CRLF + "   </div>";
}

// Every frame of the page is handled, wherever it stands; a frame without its
// "</div>" runs to the end of the text.
void yHtm::CnvFrmX(QString& s)
{
    for (const char* sMk : {"[Iframe:", "[Script:"}) {
        for (int from = 0;;) {
            const int p = int(s.indexOf(sMk, from, CI));
            if (p < 0)
                break;
            const int d = int(s.lastIndexOf("<div", p, CI));
            if (d < 0) {
                from = p + 1;
                continue;
            }
            const int e = int(s.indexOf("</div>", p, CI));
            int c = e < 0 ? -1 : int(s.indexOf(CR, e));
            if (c < 0)
                c = int(s.size());
            QString sRep;
            const QString sBlk = s.mid(d, c - d);
            if (QString(sMk) == "[Iframe:"_L1 && sBlk.contains(sMapPg, CI)) {
                QString b = sBlk;
                T_Ent(b);
                const int m = int(b.indexOf(sMapPg, 0, CI));
                const int lt = int(b.indexOf('<', m));
                QString sAdr = lt < 0 ? b.mid(m) : b.mid(m, lt - m);
                sAdr.remove(CR);
                sAdr.remove('\n');
                // In a paragraph: XHTML 1.1 allows no inline element directly in the body.
                sRep = CRLF + "<p><small><a href=\"" + Esc::attr(sAdr)
                    + "\" style=\"color:#0000FF;text-align:left\">MAP</a></small></p>" + CRLF;
            }
            s = s.left(d) + sRep + s.mid(c);
            from = d + int(sRep.size());
        }
    }
}
