/*
 * Maintains values that the open database derives or shares: link flags of placements, PNG flags
 * of pages, the PC allowed to publish, random page numbers and placement dates. TrChkLnk and
 * TrChkPng read whole tables, work out the flags in memory and write back only the rows that
 * differ, grouped by batch into one transaction. TrChkLnk can run TrChkPng as its second step.
 * bChkPub and SetTrDy write directly, and GtRndNo only reads.
 */
#include "core/UsrDb.h"

#include "core/zDocRow.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"

#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>

namespace Usr {
namespace {

// One row of tbTree: page c under parent p. lnk is the flag as stored and work the flag as it
// should be; the row is written when they differ.
struct Placement {
    qint64 p = 0, c = 0;
    int lnk = 0, work = 0;
    QDateTime dy;
};

// Originals before links, then the oldest first (a missing date counts as oldest).
bool placementLess(const Placement& a, const Placement& b)
{
    // The page comes first so that its placements lie side by side, as TrChkLnk's grouping needs.
    if (a.c != b.c)
        return a.c < b.c;
    if ((a.lnk == 0) != (b.lnk == 0))
        return a.lnk == 0;
    if (a.dy.isValid() != b.dy.isValid())
        return !a.dy.isValid();
    if (a.dy != b.dy)
        return a.dy < b.dy;
    // The parent number settles ties, so equal dates give the same original on every run.
    return a.p < b.p;
}

// Leaves exactly one original among the placements from..to-1 of a page. The range must be sorted
// by placementLess and not empty. Flags 0, 0, 1 become 0, 1, 1; with 1, 1 the first, being the
// oldest, turns into the original and gives 0, 1.
void markGroup(QList<Placement>& v, int from, int to)
{
    int originals = 0;
    for (int i = from; i < to; ++i)
        if (v[i].lnk == 0 && ++originals > 1)
            v[i].work = 1;
    if (originals == 0)
        v[from].work = 0;
}

// Runs the updates inside one transaction unless the caller already holds one.
// A read-only database says so once instead of once per statement.
template<class F> void batch(F&& updates)
{
    zSvr& db = zSvr::inst();
    if (db.DbRead())
        return;
    const bool own = !db.bInTran() && db.D_Tran(0);
    updates(db);
    if (own)
        db.D_Tran(1);
}

} // namespace

// Gives each page in tbTree one original placement and makes the others links. With bPng it then
// renews the PNG flags below the root.
void TrChkLnk(bool bPng)
{
    zSvr& db = zSvr::inst();
    const zAry a = db.R_Ary(QStringLiteral("Select noLfC, boLnk, noLfP, dyUdt From tbTree"));
    QList<Placement> v;
    v.reserve(a.count());
    for (const QVariantList& r : a.rows) {
        const int lnk = r.value(1).toInt();
        v.append(Placement{r.value(2).toLongLong(), r.value(0).toLongLong(), lnk, lnk, zSvr::vDate(r.value(3))});
    }
    std::sort(v.begin(), v.end(), placementLess);
    // s and e bound the run of rows with the same page, e being one past its end.
    for (int s = 0; s < v.size();) {
        int e = s + 1;
        while (e < v.size() && v[e].c == v[s].c)
            ++e;
        markGroup(v, s, e);
        s = e;
    }
    QList<Placement> changed;
    std::copy_if(v.cbegin(), v.cend(), std::back_inserter(changed), [](const Placement& p) { return p.work != p.lnk; });
    if (!changed.isEmpty())
        batch([&](zSvr& d) {
            for (const Placement& p : changed)
                d.D_ExeSqB(QStringLiteral("Update tbTree Set boLnk=? Where noLfP=? And noLfC=?"), {p.work, p.p, p.c});
        });
    if (!bPng)
        return;
    const QVariant top = db.R_Val(QStringLiteral("Select Top 1 noLfC From tbTree Where noLfP=0 Order By inSrt"));
    if (!top.isValid())
        return;
    // The first top-level page's setting serves as the root value, which other top-level pages
    // inherit when their own is 0.
    int iPng = db.R_Val(QStringLiteral("Select inPng From tbHtm Where noDoc=?"), 0, {top}).toInt();
    TrChkPng(QStringLiteral("0"), iPng);
}

// Sets msDoc.boPng for the pages below sNoP. A page's own inPng counts unless it is 0, when the
// value from its parent applies; 2 sets the flag and anything else clears it. Under a parent with
// 2, a child with 0 gets flag 1, while a child with 1 gets 0 and hands 1 down to its own children.
// iPng is only read.
void TrChkPng(const QString& sNoP, int& iPng)
{
    zSvr& db = zSvr::inst();
    QHash<qint64, QList<qint64>> kids;
    for (const QVariantList& r : db.R_Ary(QStringLiteral("Select noLfP, noLfC From tbTree Order By noLfP, inSrt")).rows)
        kids[r.value(0).toLongLong()].append(r.value(1).toLongLong());
    QHash<qint64, int> own, cur;
    for (const QVariantList& r : db.R_Ary(QStringLiteral("Select noDoc, inPng From tbHtm")).rows)
        own.insert(r.value(0).toLongLong(), r.value(1).toInt());
    for (const QVariantList& r : db.R_Ary(QStringLiteral("Select noDoc, boPng From msDoc")).rows)
        cur.insert(r.value(0).toLongLong(), r.value(1).toInt());

    // Depth first in sibling order along every path, as the placements are
    // walked; the last visit of a page decides its flag. Only a page already
    // on the current path ends a branch, so cycles end and nothing is skipped.
    struct Frame {
        qint64 page;
        int inherited;
        int next;
    };
    QHash<qint64, int> result;
    QHash<qint64, int> onPath;
    QList<Frame> stack{{sNoP.trimmed().toLongLong(), iPng, 0}};
    onPath.insert(stack.first().page, 1);
    while (!stack.isEmpty()) {
        // f refers into the stack, so it must not be used after the append or removeLast below.
        Frame& f = stack.last();
        const QList<qint64>& ks = kids.value(f.page);
        if (f.next >= ks.size()) {
            if (--onPath[f.page] == 0)
                onPath.remove(f.page);
            stack.removeLast();
            continue;
        }
        const qint64 c = ks[f.next++];
        int val = own.value(c, 0);
        if (val == 0)
            val = f.inherited;
        // The flag is set before the path test, so a page that closes a cycle still gets its value
        // but is not entered again.
        result.insert(c, val == 2 ? 1 : 0);
        if (!onPath.contains(c)) {
            onPath.insert(c, 1);
            stack.append(Frame{c, val, 0});
        }
    }
    QList<QPair<qint64, int>> changed;
    // Pages in the tree without a row in msDoc are left out.
    for (auto it = result.cbegin(); it != result.cend(); ++it)
        if (cur.contains(it.key()) && cur.value(it.key()) != it.value())
            changed.append({it.key(), it.value()});
    if (!changed.isEmpty())
        batch([&](zSvr& d) {
            for (const auto& [no, png] : changed) {
                zDocRow::Cols c;
                c.boPng = png;
                zDocRow::Mark(d, no, c);
            }
        });
}

// Tells whether this PC may publish: the stored holder is empty or is this PC. Mode 0 asks
// silently, other modes show the holder on refusal, and mode 1 also claims a free right.
bool bChkPub(int iMd)
{
    zSvr& db = zSvr::inst();
    if (!db.bOpen())
        return false;
    QString holder;
    if (!db.R_PAry(QStringLiteral("Select HsPub From kaUsr"), holder))
        return false;
    bool ok = holder.isEmpty() || holder == gPcNm;
    if (ok && iMd == 1 && holder.isEmpty()) {
        // Claimed only while still free, so two PCs cannot both take it.
        bool w = false;
        qint64 n = 0;
        db.D_ExeSqB(QStringLiteral("Update kaUsr Set HsPub=? Where HsPub='' Or HsPub Is Null"), {gPcNm}, w, n);
        if (!w)
            return false;
        // No row changed means that the right was taken since the first read or that kaUsr has no
        // row. The second read tells which; a holder equal to this PC still counts as success.
        if (n == 0) {
            const zAry now = db.R_Ary(QStringLiteral("Select HsPub From kaUsr"));
            if (now.isEmpty())
                return db.D_PutRow(QStringLiteral("kaUsr"), {}, {{QStringLiteral("HsPub"), gPcNm}});
            holder = now(0, 0).toString();
            ok = holder == gPcNm;
        }
    }
    if (!ok && iMd != 0)
        Prompt::MsgBox(QStringLiteral("Webへの出力できるPC(ﾊﾞﾌﾞﾘｯｼｭ権限)は ") + holder + QStringLiteral(" です"),
                       Prompt::OkOnly);
    return ok;
}

QString FsNowSq() { return FsDateSq(QDateTime::currentDateTime()); }

QString FsDateSq(const QDateTime& d) { return zSvr::T_DateSq(d); }

// Draws a nonzero random number that no page has in wkRnd, in at most 32 tries. Without an open
// database the first nonzero draw is taken.
double GtRndNo()
{
    zSvr& db = zSvr::inst();
    double r = 0;
    for (int tries = 0; tries < 32; ++tries) {
        // The shift leaves 53 bits, which a double holds exactly, so no digits are lost to
        // rounding.
        r = double(QRandomGenerator::global()->generate64() >> 11);
        if (r == 0)
            continue; // 0 means "not drawn yet"
        if (!db.bOpen()
            || db.R_Val(QStringLiteral("Select Count(*) From msDoc Where wkRnd=?"), 0, {r}).toLongLong() == 0)
            break;
    }
    return r;
}

// Stamps the current time on the placement of page sNoC under sNoP. If either text is not a whole
// number, bOk is false and nothing is written.
void SetTrDy(const QString& sNoP, const QString& sNoC, bool& bOk, bool bPub)
{
    bool okP = false, okC = false;
    const qint64 p = sNoP.trimmed().toLongLong(&okP), c = sNoC.trimmed().toLongLong(&okC);
    bOk = false;
    if (!okP || !okC)
        return;
    // A column name cannot be a bound parameter, so it is joined into the statement from these two
    // fixed names.
    const QString col = bPub ? QStringLiteral("dyPub") : QStringLiteral("dyUdt");
    qint64 n = 0;
    zSvr::inst().D_ExeSqB("Update tbTree Set " + col + " = ? Where noLfP = ? And noLfC = ?",
                          {QDateTime::currentDateTime(), p, c}, bOk, n);
}

} // namespace Usr
