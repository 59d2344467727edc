#include "sitetools/SiteOut.h"
#include "core/shared/SiteFd.h"
#include "platform/base/Esc.h"

#include "core/zClt.h"
#include "core/zSvr.h"
#include "core/zDocRow.h"
#include "publish/converter/yHtm.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <functional>

namespace SiteOut {

bool ReadRow(qint64 nNo, PageRow& r)
{
    r = PageRow();
    const QVariantList v = zSvr::inst().R_Row(
        QStringLiteral("Select szTtl, szCpy, szKwd, szDsc, saTpl, saFnm, boRoot, saSbP, boNnx, boTbF, inPng"
                       " From tbHtm Where noDoc=?"),
        {nNo});
    if (v.isEmpty())
        return false;
    r.szTtl = v[0].toString();
    r.szCpy = v[1].toString();
    r.szKwd = v[2].toString();
    r.szDsc = v[3].toString();
    r.saTpl = v[4].toString();
    r.saFnm = v[5].toString();
    r.boRoot = v[6].toInt();
    r.saSbP = v[7].toString();
    r.boNnx = v[8].toInt();
    r.boTbF = v[9].toInt();
    r.inPng = v[10].toInt();
    return true;
}

qint64 TopPage()
{
    return zSvr::inst()
        .R_Val(QStringLiteral("Select Top 1 noLfC From tbTree Where noLfP = 0 And boLnk = 0 Order By inSrt"), 0)
        .toLongLong();
}

namespace {

// Walks down from p, taking children that pass the test; a taken child is
// walked in turn. The set keeps the order of taking (a cycle ends at a page
// already taken).
void collect(qint64 p, const std::function<bool(qint64)>& inherits, QList<qint64>& out, QSet<qint64>& seen)
{
    const zAry a = zSvr::inst().R_Ary(QStringLiteral("Select noLfC From tbTree Where noLfP=? Order By inSrt"), {p});
    for (const QVariantList& r : a.rows) {
        const qint64 c = r.value(0).toLongLong();
        if (seen.contains(c) || !inherits(c))
            continue;
        seen.insert(c);
        out << c;
        collect(c, inherits, out, seen);
    }
}

QList<qint64> inheritSet(qint64 nNo, qint64 nTop, const std::function<bool(qint64)>& inherits)
{
    QList<qint64> out{nNo};
    QSet<qint64> seen{nNo};
    collect(nNo, inherits, out, seen);
    if (nNo == nTop && nTop != 0)
        collect(0, inherits, out, seen);
    return out;
}

bool hasRow(qint64 c)
{
    return zSvr::inst().R_Val(QStringLiteral("Select Count(*) From tbHtm Where noDoc=?"), 0, {c}).toInt() > 0;
}

// Escaped for a text or an attribute in either quotes.

} // namespace

QList<qint64> HeadSet(qint64 nNo, qint64 nTop)
{
    return inheritSet(nNo, nTop, [](qint64 c) { return !hasRow(c); });
}

QList<qint64> PngSet(qint64 nNo, qint64 nTop)
{
    return inheritSet(nNo, nTop, [](qint64 c) {
        return zSvr::inst().R_Val(QStringLiteral("Select inPng From tbHtm Where noDoc=?"), 0, {c}).toInt() == 0;
    });
}

bool RpHead(QString& sHtm, const QString& sTag, const QString& sVal)
{
    const QString val = Esc::attr(sVal);
    if (sTag.compare(QLatin1String("title"), Qt::CaseInsensitive) == 0) {
        const int s = int(sHtm.indexOf(QLatin1String("<title>"), 0, Qt::CaseInsensitive));
        if (s < 0)
            return false;
        const int from = s + 7;
        const int e = int(sHtm.indexOf(QLatin1String("</title>"), from, Qt::CaseInsensitive));
        if (e < 0)
            return false;
        sHtm.replace(from, e - from, val);
        return true;
    }
    // The meta tag of that name, whichever quotes the writer used and with or
    // without a blank before "content"; the value ends at its closing quote,
    // so a tag ending in " />" is kept whole.
    for (const QChar q : {QChar('"'), QChar('\'')}) {
        for (const QString& gap : {QStringLiteral(" "), QString()}) {
            const QString start = QStringLiteral("<meta name=") + q + sTag + q + gap + QStringLiteral("content=") + q;
            const int s = int(sHtm.indexOf(start, 0, Qt::CaseInsensitive));
            if (s < 0)
                continue;
            const int from = s + int(start.size());
            const int e = int(sHtm.indexOf(q, from));
            if (e < 0)
                return false;
            sHtm.replace(from, e - from, val);
            return true;
        }
    }
    return false;
}

namespace {
void putHead(QString& t, const PageRow& v)
{
    RpHead(t, QStringLiteral("title"), v.szTtl);
    RpHead(t, QStringLiteral("copyright"), v.szCpy);
    RpHead(t, QStringLiteral("Keywords"), v.szKwd);
    RpHead(t, QStringLiteral("description"), v.szDsc);
    RpHead(t, QStringLiteral("robots"),
           v.boNnx == 1 ? QStringLiteral("noindex,nofollow") : QStringLiteral("index,follow"));
}
} // namespace

int ReHead(const QList<qint64>& aPg, const PageRow& v)
{
    const QString site = QDir::cleanPath(SiteFd());
    zClt& c = zClt::inst();
    zSvr& db = zSvr::inst();
    int n = 0;
    for (const qint64 p : aPg) {
        if (p <= 0)
            continue;
        // The page's stored head goes into files again at the next update of
        // an unchanged page: it gets the same values.
        QString hd = db.R_Val(QStringLiteral("Select txHd From msDoc Where noDoc=?"), {}, {p}).toString();
        if (!hd.isEmpty()) {
            const QString before = hd;
            putHead(hd, v);
            if (hd != before) {
                zDocRow::Cols c;
                c.txHd = hd;
                zDocRow::Mark(db, p, c);
            }
        }
        // Every shown placement, as the site build writes them: the work mark
        // boUse is set by the file scan only and cleared by the link check.
        const zAry a = zSvr::inst().R_Ary(
            QStringLiteral("Select noLfP, boLnk From tbTree Where noLfC=? And COALESCE(boHide, 0)=0"), {p});
        for (const QVariantList& r : a.rows) {
            int lnk = r.value(1).toInt() != 0 ? 1 : 0;
            const QString file = QDir::cleanPath(site + yHtm::HsFName2(r.value(0).toString(), QString::number(p), lnk));
            // A stored file name never leads a rewrite out of the site.
            if (!file.startsWith(site + '/') || !QFileInfo(file).isFile())
                continue;
            QString t = c.FsGtUtf(file);
            if (t.isEmpty())
                continue;
            putHead(t, v);
            if (c.F_StUtf(file, t))
                ++n;
        }
    }
    return n;
}

qint64 FileTaken(qint64 nNo, const QString& sFnm, int boRoot)
{
    const bool ext = sFnm.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive)
        || sFnm.endsWith(QLatin1String(".html"), Qt::CaseInsensitive);
    const QString path = (boRoot == 1 ? "/" : "/pub/") + sFnm + (ext ? "" : ".htm");
    zSvr& db = zSvr::inst();
    // Other pages' own names, and the numbered names of the page the name reads as.
    static const QRegularExpression numbered(QStringLiteral("^/pub/(\\d+)(?:_(\\d+))?\\.htm$"),
                                             QRegularExpression::CaseInsensitiveOption);
    QList<QVariantList> rows =
        db.R_Ary(QStringLiteral("Select 0, noDoc, 0 From tbHtm Where noDoc<>? And saFnm<>''"), {nNo}).rows;
    const QRegularExpressionMatch m = numbered.match(path);
    if (m.hasMatch()) {
        const qint64 c = (m.captured(2).isEmpty() ? m.captured(1) : m.captured(2)).toLongLong();
        if (c != nNo)
            rows += db.R_Ary(QStringLiteral("Select noLfP, noLfC, boLnk From tbTree Where noLfC=?"), {c}).rows;
    }
    for (const QVariantList& r : rows) {
        int lnk = r.value(2).toInt() != 0 ? 1 : 0;
        const QString other = yHtm::HsFName2(r.value(0).toString(), r.value(1).toString(), lnk);
        if (other.compare(path, Qt::CaseInsensitive) == 0)
            return r.value(1).toLongLong();
    }
    return 0;
}

bool MarkOut(const QList<qint64>& aPg)
{
    zSvr& db = zSvr::inst();
    const QDateTime now = QDateTime::currentDateTime();
    bool ok = true;
    zDocRow::Cols c;
    c.dyUdt = now;
    for (const qint64 p : aPg)
        ok = zDocRow::Mark(db, p, c) && ok;
    return ok;
}

} // namespace SiteOut
