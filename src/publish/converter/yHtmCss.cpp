// Small operations on declaration lists, attribute texts, colours, column widths
// and the page's class list. None touches a file.
#include "publish/converter/yHtm.h"

#include "core/shared/Vb.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
const Qt::CaseSensitivity CI = Qt::CaseInsensitive;
const QChar CR('\r');
const QChar TAB('\t');
const QChar DQ('"');

QString twoDigits(qint64 n) { return QString("%1").arg(n, 2, 10, QChar('0')); }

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
        if (nm == "line-height" || sCss.contains(nm, CI))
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
        if (it == ";")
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
    while (sCss.contains("  "))
        sCss.replace("  ", " ");
    const QString sSel = selector(sTag);
    qint64 n = 0;
    const int p = int(sClsLst.indexOf(sSel + TAB + sCss + CR, 0, CI));
    if (p >= 0) {
        const int a = p == 0 ? 0 : int(sClsLst.lastIndexOf(CR, p - 1)) + 1;
        const int t = int(sClsLst.indexOf(TAB, a));
        n = sClsLst.mid(a, t - a).toLongLong();
        if (n == 0)
            n = 1;
    } else {
        const QString sAll = CR + sClsLst;
        for (n = 1; sAll.contains(CR + QString::number(n) + TAB + sSel, CI); ++n) { }
        sClsLst += QString::number(n) + TAB + sSel + TAB + sCss + CR;
    }
    const QString sName = sSel + twoDigits(n);
    sCls = sName.mid(sName.indexOf('.') + 1);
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
