/*
 * Turns the tree table into one flat, depth-first list of placements and derives the side menus
 * and previous/next links from positions in it. SetNdAry must run first, since the side menus and
 * page links read aNd. LeftItems finds a placement near the cursor nNdPos and leaves the cursor
 * one past it, so asking in list order finds each page at once. The top menus and breadcrumbs keep
 * no state: the menus query the tree directly, and a breadcrumb extends its parent's text.
 */
#include "publish/site/SiteNav.h"
#include "platform/base/Esc.h"

#include "core/zSvr.h"
#include "publish/converter/yHtm.h"

#include <algorithm>

namespace {
const QChar CR('\r');

// Works on a copy because T_HtmMoji changes its argument in place. Escaping comes last, so the
// result goes into markup as it is and must not be escaped again.
QString caption(const QString& s)
{
    QString c = s;
    yHtm::T_HtmMoji(c);
    return Esc::text(c);
}

QString fileOf(qint64 nP, const QVariant& vC, int iLnk)
{
    return yHtm::inst().HsFName(QString::number(nP), vC.toString(), iLnk, false);
}

// Lets markup be written with single quotes and still come out with double ones. The script
// SideScript writes searches the items for href="..." and class="lc" in exactly that form.
QString dq(QString s) { return s.replace('\'', '"'); }
} // namespace

// A Null dated-list mark is 0 here as everywhere: the page is descended.
void SiteNav::SetNdAry(const QSet<qint64>& aShut)
{
    aNd.clear();
    nNdPos = 0;
    // One read of the whole tree; the index on (noLfP, inSrt, noLfC) gives each
    // parent's rows in the order of a read per parent. A placement counts when its
    // page has a row: the row is looked up, none of its columns read.
    const zAry a = zSvr::inst().R_Ary("Select T.noLfP, T.noLfC, T.boLnk, T.szDoc From tbTree T "
                                      "Where COALESCE(T.boHide, 0) = 0 "
                                      "And Exists (Select 1 From msDoc M Where M.noDoc = T.noLfC) "
                                      "Order By T.noLfP, T.inSrt, T.noLfC");
    // Rows below a hidden page are collected too, but Fill starts at parent 0 and descends only
    // through listed rows, so they stay out unless that page is also visible elsewhere.
    QHash<qint64, QVector<Row>> rows;
    for (int r = 0; r < a.count(); ++r) {
        const qint64 nC = a(1, r).toLongLong();
        rows[a(0, r).toLongLong()].append(Row{nC, a(2, r).toInt(), a(3, r).toString(), aShut.contains(nC)});
    }
    QSet<qint64> aPath;
    Fill(rows, 0, 0, aPath);
}

// aPath holds the pages between the top and nP. With 5 under 7 and 7 under 5, the inner 5 is
// listed but not entered. Because nP is removed on return, a page placed in two branches is
// expanded in both.
void SiteNav::Fill(const QHash<qint64, QVector<Row>>& rows, qint64 nP, int iLv, QSet<qint64>& aPath)
{
    aPath.insert(nP);
    for (const Row& row : rows.value(nP)) {
        Node n;
        n.iLv = iLv;
        n.nP = nP;
        n.nC = row.nC;
        n.sFile = yHtm::inst().HsFName(QString::number(nP), QString::number(row.nC), row.iLnk, false);
        n.sCap = caption(row.sCap);
        // The node is kept by index, as the recursive call appends to aNd and may move its
        // storage.
        const int k = int(aNd.size());
        aNd.append(n);
        if (!row.bCod) {
            const int before = int(aNd.size());
            if (!aPath.contains(n.nC))
                Fill(rows, n.nC, iLv + 1, aPath);
            // Growth of the list means at least one child was listed; a page not entered because
            // of a cycle therefore gets 0.
            aNd[k].iKids = aNd.size() > before ? 1 : 0;
        }
    }
    aPath.remove(nP);
}

QString SiteNav::SubMenu(qint64 nPg)
{
    const zAry a = zSvr::inst().R_Ary(
        "Select noLfC, szDoc, boLnk, boHogo From tbTree Where COALESCE(boHide, 0) = 0 And noLfP = ? Order By inSrt",
        {nPg});
    // A page without visible children gets no list element at all.
    if (a.count() == 0)
        return QString();
    QString s = QString(20, ' ') + "<ul class='sub'>" + CR;
    for (int r = 0; r < a.count(); ++r)
        s += QString(22, ' ') + "<li><a href='" + Esc::attr(Esc::urlPath(fileOf(nPg, a(0, r), a(2, r).toInt()))) + "'>"
            + caption(a(1, r).toString()) + "</a></li>" + CR;
    return s + QString(20, ' ') + "</ul>" + CR;
}

// A value of iRow that matches no row marks no entry. Blank lines left around an empty sub-menu
// vanish later, when MrgTpl folds line ends.
QString SiteNav::TopMenu(int iRow, bool bDD)
{
    const zAry a = zSvr::inst().R_Ary(
        "Select noLfC, boLnk, szDoc From tbTree Where COALESCE(boHide, 0) = 0 And noLfP = 0 Order By inSrt");
    QString s;
    for (int r = 0; r < a.count(); ++r) {
        s += QString(16, ' ') + "<li" + (r == iRow ? " class='now'" : "") + "><a href='"
            + Esc::attr(Esc::urlPath(fileOf(0, a(0, r), a(1, r).toInt()))) + "'>" + caption(a(2, r).toString())
            + "</a>";
        if (bDD)
            s += CR + SubMenu(a(0, r).toLongLong()) + CR + QString(16, ' ') + "</li>" + CR;
        else
            s += QString("</li>") + CR;
    }
    return dq(s) + QString(12, ' ');
}

// Captions are cleaned and escaped here as in every menu.
QString SiteNav::Crumb(const QString& sParent, const QString& sFile, const QString& sCaption)
{
    QString s = sParent;
    if (!s.isEmpty())
        s += QString(" &gt;") + CR;
    return s + QString(11, ' ') + "<a href=\"" + Esc::attr(Esc::urlPath(sFile)) + "\">" + caption(sCaption) + "</a>";
}

// A kind not in the table becomes the class name unchanged. n.sCap was already cleaned and escaped
// by Fill, so it is inserted directly.
QString SiteNav::MnItem(const QString& sKnd, const Node& n)
{
    const QString k = sKnd.toUpper();
    const QString c = k == "CN" ? "lc_now"
        : k == "C"              ? "lc"
        : k == "PN"             ? "lp_now"
        : k == "P"              ? "lp"
        : k == "PX"             ? "lp_nxt"
                                : sKnd;
    return dq(QString(16, ' ') + "<li class='" + c + "'><a href='" + Esc::attr(Esc::urlPath(n.sFile)) + "'>" + n.sCap
              + "</a></li>\r\n");
}

// Returns entries in list order with exactly one marked CN or PN, or nothing when the list is
// empty. For levels A0, A1 1, A2 1, B0 and page A1, the result is P A, CN A1, C A2, P B.
QVector<SiteNav::Item> SiteNav::LeftItems(qint64 nP, qint64 nC)
{
    const int nN = int(aNd.size());
    if (nN == 0)
        return {};
    auto is = [&](int i) { return i >= 0 && i < nN && aNd[i].nP == nP && aNd[i].nC == nC; };
    int k = -1;
    if (is(nNdPos)) {
        k = nNdPos;
    } else {
        // The same (nP, nC) can occur several times when its parent is placed more than once.
        // Places after the cursor are tried before earlier ones, and in each range the last match
        // wins.
        for (int i = nNdPos + 1; i < nN; ++i)
            if (is(i))
                k = i;
        if (k < 0)
            for (int i = 0; i <= qMin(nNdPos + 1, nN - 1); ++i)
                if (is(i))
                    k = i;
        // An unknown placement falls back to the node at the cursor, clamped to the list, so the
        // indexing below stays in range.
        if (k < 0)
            k = qBound(0, nNdPos, nN - 1);
    }
    // L1 is the parents' level. At the top both are 0, no node lies lower, and only the C entries
    // of the siblings are collected.
    const int L = aNd[k].iLv, L1 = qMax(0, L - 1);
    auto lv = [&](int i) { return aNd[i].iLv; };
    QVector<Item> s, pre; // pre: the entries before the page, nearest first
    bool bFlw = false;
    int f = -1;
    // A page without listed children, dated lists included, shows its siblings as C and its
    // parent's level as P.
    if (aNd[k].iKids != 1) {
        s = {Item{"CN", k}};
        int m = -1;
        for (int i = k - 1; i >= 0; --i) {
            if (lv(i) < L) {
                m = i;
                break;
            }
            if (lv(i) == L)
                pre.append(Item{"C", i});
        }
        if (m >= 0)
            for (int i = m; i >= 0; --i) {
                if (lv(i) < L1)
                    break;
                if (lv(i) == L1)
                    pre.append(Item{"P", i});
            }
        for (int i = k + 1; i < nN; ++i) {
            if (lv(i) < L) {
                f = i;
                break;
            }
            if (lv(i) == L) {
                s.append(Item{"C", i});
                bFlw = true;
            }
        }
        if (f >= 0)
            for (int i = f; i < nN; ++i) {
                if (lv(i) < L1) {
                    // PX leads on to the next node further up, and only when no sibling or later
                    // parent-level entry follows the page.
                    if (!bFlw)
                        s.append(Item{"PX", i});
                    break;
                }
                if (lv(i) == L1) {
                    s.append(Item{"P", i});
                    bFlw = true;
                }
            }
    } else {
        // A page with children shows them as C and its own siblings as P. Children do not set
        // bFlw, so PX can still follow them.
        s = {Item{"PN", k}};
        for (int i = k - 1; i >= 0; --i) {
            if (lv(i) < L)
                break;
            if (lv(i) == L)
                pre.append(Item{"P", i});
        }
        for (int i = k + 1; i < nN; ++i) {
            if (lv(i) < L + 1) {
                f = i;
                break;
            }
            if (lv(i) == L + 1)
                s.append(Item{"C", i});
        }
        if (f >= 0)
            for (int i = f; i < nN; ++i) {
                if (lv(i) < L) {
                    if (!bFlw)
                        s.append(Item{"PX", i});
                    break;
                }
                if (lv(i) == L) {
                    s.append(Item{"P", i});
                    bFlw = true;
                }
            }
    }
    nNdPos = k + 1;
    std::reverse(pre.begin(), pre.end());
    return pre + s;
}

QString SiteNav::MkLeftMn(qint64 nP, qint64 nC)
{
    QString s;
    for (const Item& i : LeftItems(nP, nC))
        s += MnItem(QString::fromLatin1(i.sKnd), aNd[i.iNd]);
    return s + QString(12, ' ');
}

// k is the page's index in aNd, passed in because the cursor may have moved on. With k = -1,
// neither neighbour is linked.
void SiteNav::SetPrvNxt(QString& sPage, const QString& sOwnFile, int k) const
{
    QString sPrv, sNxt;
    if (k > 0 && k - 1 < aNd.size())
        sPrv = aNd[k - 1].sFile;
    if (k >= 0 && k + 1 < aNd.size())
        sNxt = aNd[k + 1].sFile;
    // File names are relative to pub, so a page at the site's root needs them rebased: "a.htm"
    // becomes "pub/a.htm", and "../b.htm" becomes "b.htm".
    if (sOwnFile.contains("../")) {
        for (QString* p : {&sPrv, &sNxt})
            if (!p->isEmpty())
                *p = QString("pub/" + *p).remove("pub/../");
    }
    // Ideographic spaces are not collapsed by a browser as plain ones are.
    const QString sIdSp(5, QChar(0x3000));
    QString sLnk;
    if (!sPrv.isEmpty())
        sLnk += "<a href=\"" + Esc::attr(Esc::urlPath(sPrv)) + "#aTopPage\">前のページへ</a>" + sIdSp;
    sLnk += "<a href=\"#aTopPage\">このページの先頭へ</a>";
    if (!sNxt.isEmpty())
        sLnk += sIdSp + "<a href=\"" + Esc::attr(Esc::urlPath(sNxt)) + "#aTopPage\">次のページへ</a>";
    const QString sBlk = QString(8, ' ') + "<div style=\"text-align:center\">" + CR + QString(8, ' ') + "<br>" + sLnk
        + CR + QString(8, ' ') + "</div>";
    const int v = int(sPage.indexOf("<div id=\"vBack\">", 0, Qt::CaseInsensitive));
    if (v < 0)
        return;
    sPage.insert(v, QString("   <a name=\"aTopPage\"></a>") + CR);
    // Searched only after the anchor went in, since that insertion shifts every later position.
    const int c = int(sPage.indexOf("<!-- / vBack -->", 0, Qt::CaseInsensitive));
    const int d = c < 0 ? -1 : int(sPage.lastIndexOf("</div>", c));
    // Templates may end their lines with CR or LF.
    const int r = d < 0 ? -1 : int(qMax(sPage.lastIndexOf(CR, d), sPage.lastIndexOf('\n', d)));
    // The block goes before the line holding the last </div> ahead of the end marker, so it lies
    // inside vBack. Without the marker, that tag or a line end before it, the page gets the anchor
    // alone.
    if (r >= 0)
        sPage.insert(r, CR + sBlk);
}
