// The records written back as the page body: one element per line, two blanks per
// nesting level, elements left open by the records closed where the next end tag
// needs it.
#include "publish/converter/yHtm.h"

#include <QStringBuilder>

using namespace Qt::Literals::StringLiterals;

namespace {
const Qt::CaseSensitivity CI = Qt::CaseInsensitive;
const QString CRLF = "\r\n";

int levelOf(const QString& sTag)
{
    const QStringView n = sTag.startsWith('/') ? QStringView(sTag).mid(1) : QStringView(sTag);
    if (n == u"body" || n == u"html")
        return 0;
    if (n == u"table" || n == u"div")
        return 1;
    if (n == u"tr" || n == u"ol" || n == u"ul" || n == u"h1" || n == u"h3" || n == u"h5")
        return 2;
    if (n == u"td" || n == u"li")
        return 3;
    if (n == u"a" || n == u"img" || n == u"span")
        return 4;
    return -1;
}

// A new line of the body, indented to its level.
void newLine(QString& sBdX, int nLvl)
{
    sBdX += CRLF;
    for (int k = 2 * qMax(0, nLvl); k > 0; --k)
        sBdX += QChar(' ');
}

bool hasText(const QString& s)
{
    for (QChar c : s)
        if (c != ' ')
            return true;
    return false;
}
} // namespace

void yHtm::SetLvl()
{
    for (int i = 1; i <= nTag; ++i)
        if (aTag[i].iDel == 0)
            aTag[i].iLvl = levelOf(aTag[i].sTag);
}

void yHtm::PutBody(QString& sBdX)
{
    sBdX.clear();
    sBdX.reserve(nTag * 48);
    QString sStk = ".html";
    int nPrev = 0;
    QString sSpCls; // class of the open span on book pages
    for (int i = 1; i <= nTag; ++i) {
        const TagRec& r = aTag[i];
        if (r.iDel != 0)
            continue;
        if (r.sTag == "###"_L1) {
            PutFrm(sBdX, r);
            continue;
        }
        QString sT = r.sTxt;
        QString sN = r.sTag;
        if (sN.contains('/'))
            sN.remove('/');
        if (iDtd == 4 && sN == "span"_L1)
            sSpCls = r.iKnd == 1 ? r.sCls : QString();

        if (sN == "col"_L1) {
            QString a = r.sAtr;
            if (a.endsWith('/'))
                a.chop(1);
            sT = "<col " + a + ">";
        } else if (sN == "img"_L1 || r.iKnd == 1) {
            if (sN != "img"_L1)
                sStk += u'.' % sN;
            sT = u'<' % sN % u' ' % r.sAtr;
            if (!r.sCls.isEmpty())
                sT = TrimB(sT) % " class=\""_L1 % r.sCls % u'"';
            sT = TrimB(sT) % u'>';
            if (sT.contains("  "_L1))
                sT.replace(QStringLiteral("  "), QStringLiteral(" "));
        } else if (r.iKnd == -1) {
            CloseTo(sStk, sN, sBdX);
        }

        const bool bPic = iDtd == 4 && sN == "img"_L1;
        if (bPic) {
            if (!sSpCls.isEmpty()) {
                newLine(sBdX, r.iLvl);
                sBdX += "</span>";
            }
            newLine(sBdX, r.iLvl);
            sBdX += "<div class=\"dipc\">";
        }
        // Every non-blank line is written: a one-character paragraph such as "€"
        // or "?" is part of the page.
        if (hasText(sT)) {
            if (r.iLvl >= 0)
                nPrev = r.iLvl;
            newLine(sBdX, nPrev);
            sBdX += sT;
        }
        if (bPic) {
            newLine(sBdX, r.iLvl);
            sBdX += "</div>";
            if (!sSpCls.isEmpty()) {
                newLine(sBdX, r.iLvl);
                sBdX += "<span class=\"" + sSpCls + "\">";
            }
        } else if (sN == "table"_L1 && r.iKnd == 1 && !r.sTxt.isEmpty() && !r.sTxt.startsWith('<')) {
            // The width list that the table pass left on the record; a table that
            // pass did not reach keeps its tag text and gets no column group.
            sBdX += CRLF + MakeColG(r.sTxt);
        }
    }
}

// Closes the open elements down to sNm: each one closed on the way is written
// directly, block elements followed by a line break.
void yHtm::CloseTo(QString& sStk, const QString& sNm, QString& sBdX)
{
    static const QString sBlk = ".h1.h3.h5.p.ol.ul.table.tr.td.div.body.html";
    while (!sStk.endsWith(sNm, CI)) {
        const int p = int(sStk.lastIndexOf('.'));
        if (p < 0)
            return;
        const QString n = sStk.mid(p + 1);
        sStk.truncate(p);
        sBdX += "</" + n + ">";
        if (sBlk.contains(n, CI))
            sBdX += CRLF;
        if (sStk.isEmpty())
            return;
    }
    const int p = int(sStk.lastIndexOf('.'));
    if (p >= 0)
        sStk.truncate(p);
}

void yHtm::DelSpnX(QString& sBdX)
{
    QStringList ln = sBdX.split(CRLF);
    auto core = [](const QString& s) { return TrimB(QString(s).remove(QChar(0x2177))); };
    const int n = int(ln.size());
    for (int k = 0; k < n; ++k) {
        if (TrimB(ln[k]).isEmpty()) {
            ln[k].clear();
            continue;
        }
        if (!ln[k].contains("<span") || k + 1 >= n)
            continue;
        if (ln[k + 1].contains("</span")) {
            ln[k].clear();
            ln[k + 1].clear();
            continue;
        }
        if (k + 2 >= n)
            break;
        const QString a = core(ln[k + 1]);
        const QString b = core(ln[k + 2]);
        if (!b.contains("</span"))
            continue;
        if (a.isEmpty()) {
            ln[k].clear();
            ln[k + 1].clear();
            ln[k + 2].clear();
        } else if (a == "<br>"_L1) {
            ln[k].clear();
            ln[k + 2].clear();
        }
    }
    sBdX.clear();
    for (const QString& s : ln)
        if (!TrimB(s).isEmpty())
            sBdX += s + CRLF;
}
