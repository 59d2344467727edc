// Small operations on declaration lists, attribute texts, colours, column widths
// and the page's class list. None touches a file.
#include "publish/converter/yHtm.h"

#include "core/shared/Vb.h"

#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {
const Qt::CaseSensitivity CI = Qt::CaseInsensitive;
const QChar CR('\r');
const QChar TAB('\t');
const QChar DQ('"');

QString twoDigits(qint64 n) { return QString::number(n).rightJustified(2, '0'); }

QString selector(const QString& sTag) { return sTag + "." + sTag.left(2); }

// The number of a "width" attribute ("width=" and a quoted value), 0 when missing.
qint64 widthOf(const QString& s)
{
    const int p = int(s.indexOf("width=\"", 0, CI));
    if (p < 0)
        return 0;
    const int v = p + 7;
    const int e = int(s.indexOf(DQ, v));
    return qint64(Vb::roundEven(Vb::val(e < 0 ? s.mid(v) : s.mid(v, e - v))));
}
// The class list is searched as text, case-insensitively: a class is known when
// "selector Tab declarations CR" occurs in it, and a new class takes the first
// number n for which "CR n Tab selector" does not (the list read with a CR before
// it). Both searches on the text itself:
qint64 knownNoScan(const QString& sLst, const QString& sSel, const QString& sCss)
{
    const int p = int(sLst.indexOf(sSel + TAB + sCss + CR, 0, CI));
    if (p < 0)
        return -1;
    const int a = p == 0 ? 0 : int(sLst.lastIndexOf(CR, p - 1)) + 1;
    const int t = int(sLst.indexOf(TAB, a));
    const qint64 n = sLst.mid(a, t - a).toLongLong();
    return n == 0 ? 1 : n;
}

qint64 freeNoScan(const QString& sLst, const QString& sSel)
{
    const QString sAll = CR + sLst;
    qint64 n = 1;
    while (sAll.contains(CR + QString::number(n) + TAB + sSel, CI))
        ++n;
    return n;
}

// The same answers line by line, for a list of lines "number Tab selector Tab
// declarations CR" and a selector and declarations without Tab or CR: then a
// text match can only end at a line's CR with its Tab on the line's second Tab,
// so the declarations match whole and the selector matches the end (known) or
// the start (numbering) of the line's selector.
struct ClsLine {
    QStringView no, sel, css;
};

using ClsLines = QVarLengthArray<ClsLine, 32>;

bool plain(const QString& s) { return !s.contains(TAB) && !s.contains(CR); }

bool clsLines(const QString& sLst, ClsLines& aLn)
{
    const QStringView v(sLst);
    for (qsizetype a = 0; a < v.size();) {
        const qsizetype e = v.indexOf(CR, a);
        const qsizetype t1 = v.indexOf(TAB, a);
        const qsizetype t2 = t1 < 0 ? -1 : v.indexOf(TAB, t1 + 1);
        const qsizetype t3 = t2 < 0 ? -1 : v.indexOf(TAB, t2 + 1);
        if (e < 0 || t2 < 0 || t2 > e || (t3 >= 0 && t3 < e))
            return false;
        aLn.append({v.mid(a, t1 - a), v.mid(t1 + 1, t2 - t1 - 1), v.mid(t2 + 1, e - t2 - 1)});
        a = e + 1;
    }
    return true;
}

bool sameText(QStringView a, QStringView b) { return a.size() == b.size() && a.compare(b, CI) == 0; }

qint64 knownNo(const ClsLines& aLn, const QString& sSel, const QString& sCss)
{
    for (const ClsLine& l : aLn) {
        if (l.sel.size() < sSel.size() || !sameText(l.css, sCss) || !sameText(l.sel.right(sSel.size()), sSel))
            continue;
        const qint64 n = l.no.toLongLong();
        return n == 0 ? 1 : n;
    }
    return -1;
}

qint64 freeNo(const ClsLines& aLn, const QString& sSel)
{
    for (qint64 n = 1;; ++n) {
        const QString sNo = QString::number(n);
        bool bUsed = false;
        for (const ClsLine& l : aLn)
            bUsed = bUsed || (l.no == sNo && l.sel.size() >= sSel.size() && sameText(l.sel.left(sSel.size()), sSel));
        if (!bUsed)
            return n;
    }
}
} // namespace

void yHtm::AddCss(QString& sCss, const QString& sAdd)
{
    if (!sCss.endsWith(';'))
        sCss += ';';
    for (const QString& it : sAdd.split(';')) {
        const int c = int(it.indexOf(':'));
        if (c < 0)
            continue;
        // A plain substring test: a list naming "background-color" counts as
        // already naming "color".
        const QString nm = it.left(c).toLower();
        if (nm == "line-height"_L1 || sCss.contains(nm, CI))
            continue;
        sCss += it + ";";
    }
}

void yHtm::MrgCss(QString& sTgt, const QString& sSrc, int iMd)
{
    QString res;
    if (iMd == 1) {
        for (const QString& it0 : sSrc.split(';')) {
            const QString it = TrimB(it0);
            if (it.isEmpty() || it.contains("padding") || it.contains("margin"))
                continue;
            res += it + ";";
        }
    } else {
        res = sSrc;
    }
    for (const QString& it0 : sTgt.split(';')) {
        const QString it = TrimB(it0);
        const int c = int(it.indexOf(':'));
        if (c < 0)
            continue;
        if (!res.contains(it.left(c)))
            res = it + ";" + res;
    }
    sTgt = res;
}

void yHtm::DelCss(QString& sCss, const QString& sDel)
{
    QString w = ";" + QString(sCss).replace("; ", ";");
    for (const QString& it0 : sDel.split(';')) {
        const QString it = TrimB(it0) + ";";
        if (it == ";"_L1)
            continue;
        w.replace(";" + it, ";");
    }
    sCss = w.mid(1);
}

void yHtm::DelAttr(QString& sTx, const QString& sNm)
{
    int s = -1, e = -1;
    if (!sTx.isEmpty() && !sTx.contains(DQ)) {
        if (!sTx.endsWith(';'))
            sTx += ';';
        s = int(sTx.indexOf(sNm + ":", 0, CI));
        if (s >= 0)
            e = int(sTx.indexOf(';', s + sNm.size() + 1));
    } else {
        s = int(sTx.indexOf(sNm + "=\"", 0, CI));
        if (s >= 0)
            e = int(sTx.indexOf(DQ, s + sNm.size() + 2));
    }
    if (s < 0 || e < 0)
        return;
    sTx.remove(s, e - s + 1);
    sTx.replace("  ", " ");
}

void yHtm::MovAttr(QString& sAtr, QString& sCss, const QString& sAtNm, const QString& sCsNm)
{
    sAtr = TrimB(sAtr.replace("= ", "="));
    sCss = TrimB(sCss);
    if (!sAtr.contains(sAtNm, CI))
        return;
    QString sKeep;
    for (const QString& it : sAtr.split(' ')) {
        if (!it.startsWith(sAtNm, CI)) {
            sKeep += it + " ";
            continue;
        }
        const int q = int(it.indexOf('='));
        const QString v = (q < 0 ? QString() : it.mid(q + 1)).remove(DQ);
        sCss += " " + sCsNm + ":" + v + "; ";
    }
    sAtr = TrimB(sKeep);
    sCss = TrimB(sCss);
}

void yHtm::CnvPtPc(QString& sCss) const
{
    // A body-text size of 0 has no percentage scale: the point sizes stay.
    const qint64 nBd = UsSize(3);
    if (nBd <= 0)
        return;
    int from = 0;
    for (;;) {
        const int p = int(sCss.indexOf("font-size:", from, CI));
        if (p < 0)
            return;
        const int v = p + 10;
        const int e = int(sCss.indexOf(';', v));
        if (e < 0)
            return;
        const QString val = sCss.mid(v, e - v);
        if (!val.endsWith("pt")) {
            from = e;
            continue;
        }
        const qint64 n = qint64(Vb::roundEven(Vb::val(TrimB(val.left(val.size() - 2)))));
        // Whole numbers throughout, so 23pt at 10pt is 230% (not 229.999...).
        const qint64 pc = qint64(std::floor(double(n * 100) / double(nBd)));
        const QString nv = QString::number(pc) + "%";
        sCss.replace(v, e - v, nv);
        from = v + int(nv.size());
    }
}

QString yHtm::HsRGB(qint32 vClr)
{
    const quint32 c = quint32(vClr) & 0xFFFFFFu;
    return QString("%1%2%3")
        .arg(c & 0xFF, 2, 16, QChar('0'))
        .arg((c >> 8) & 0xFF, 2, 16, QChar('0'))
        .arg((c >> 16) & 0xFF, 2, 16, QChar('0'))
        .toUpper();
}

bool yHtm::ChkColW(const QString& sA, QString& sB)
{
    const qint64 a = widthOf(sA), b = widthOf(sB);
    if ((a == 0) != (b == 0))
        return false;
    if (a == b)
        return true;
    if (double(qMin(a, b)) / double(qMax(a, b)) <= 0.95)
        return false;
    sB.replace("width=\"" + QString::number(b) + "\"", "width=\"" + QString::number(a) + "\"");
    return true;
}

QString yHtm::MakeColG(const QString& sWds)
{
    QVector<double> w;
    for (const QString& it : sWds.split(',')) {
        bool ok = false;
        const double d = it.trimmed().toDouble(&ok);
        if (!ok)
            throw std::invalid_argument("column width is not a number");
        w.append(d);
    }
    double nTot = 0;
    for (double d : w)
        nTot = Vb::roundEven(nTot + d);
    // Widths that add up to nothing share the table equally.
    if (nTot == 0) {
        std::fill(w.begin(), w.end(), 1.0);
        nTot = double(w.size());
    }
    QString s = "    <colgroup>\r\n";
    qint64 nSum = 0;
    for (int i = 0; i < w.size(); ++i) {
        qint64 pc;
        if (i + 1 < w.size()) {
            pc = qint64(Vb::roundEven(w[i] / nTot * 100.0));
            nSum += pc;
        } else {
            pc = qMax<qint64>(0, 100 - nSum);
        }
        s += "      <col width='" + QString::number(pc) + "%'>\r\n";
    }
    return s + "    </colgroup>";
}

void yHtm::GtClass(const QString& sTag, QString sCss, QString& sClsLst, QString& sCls)
{
    sCls.clear();
    if (sTag.startsWith("###"))
        return;
    while (sCss.contains("  "_L1))
        sCss.replace(QStringLiteral("  "), QStringLiteral(" "));
    const QString sSel = selector(sTag);
    ClsLines aLn;
    const bool bLines = plain(sSel) && plain(sCss) && clsLines(sClsLst, aLn);
    qint64 n = bLines ? knownNo(aLn, sSel, sCss) : knownNoScan(sClsLst, sSel, sCss);
    if (n < 0) {
        n = bLines ? freeNo(aLn, sSel) : freeNoScan(sClsLst, sSel);
        sClsLst += QString::number(n) + TAB + sSel + TAB + sCss + CR;
    }
    const QString sName = sSel + twoDigits(n);
    sCls = sName.mid(sName.indexOf('.') + 1);
}

// A later search would find the same line first: lines are only added, and plain
// declarations match whole lines. Others are searched as text every time.
void yHtm::GtClass(const QString& sTag, const QString& sCss, QString& sClsLst, QString& sCls, ClsMemo& memo)
{
    if (!plain(sTag) || !plain(sCss)) {
        GtClass(sTag, sCss, sClsLst, sCls);
        return;
    }
    auto it = memo.find({sTag, sCss});
    if (it == memo.end()) {
        GtClass(sTag, sCss, sClsLst, sCls);
        memo.insert({sTag, sCss}, sCls);
    } else {
        sCls = *it;
    }
}

void yHtm::ClsCss(const QString& sHead, QString& sClsLst) const
{
    struct Rule {
        QString sSel, sNo, sCss;
    };
    QVector<Rule> rules;
    if (!sClsLst.isEmpty()) {
        QString s = sClsLst;
        if (s.endsWith(CR))
            s.chop(1);
        for (const QString& ln : s.split(CR)) {
            if (!ln.contains(TAB))
                continue;
            const QStringList f = ln.split(TAB);
            Rule r{f.value(1), twoDigits(f.value(0).toLongLong()), f.value(2)};
            if (iDtd == 4 && r.sSel.startsWith("div."))
                r.sCss.remove("text-align:center;");
            rules.append(r);
        }
    }
    std::stable_sort(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) {
        const int c = QString::compare(a.sSel, b.sSel, Qt::CaseSensitive);
        return c != 0 ? c < 0 : QString::compare(a.sNo, b.sNo, Qt::CaseSensitive) < 0;
    });
    QString out = sHead;
    for (const Rule& r : rules)
        if (!r.sCss.isEmpty())
            out += "    " + r.sSel + r.sNo + " {" + TrimB(r.sCss) + "}\r\n";
    sClsLst = out + "</style>\r\n";
}
