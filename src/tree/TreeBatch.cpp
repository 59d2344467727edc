#include "tree/TreeBatch.h"

#include "core/UsrDb.h"
#include "core/zDocRow.h"
#include "core/zSvr.h"
#include "tree/TreeDb.h"

#include <QDateTime>
#include <QSet>

namespace TreeBatch {
namespace {

zSvr& db() { return zSvr::inst(); }

constexpr const char* kInsert = "Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boUse, boLnk, dyUdt, dyUdt_P, dyPub,"
                                " boHide, boHogo) Values (?, ?, ?, ?, 1, ?, ?, ?, Null, ?, ?)";

bool insert(qint32 p, const Row& r, int srt, int lnk, int hide, int hogo, const QDateTime& now)
{
    return db().D_ExeSqB(QLatin1String(kInsert), {p, r.no, srt, r.sz, lnk, now, now, hide, hogo});
}

// Takes the lock under which order numbers are read and written, as the first
// step of the transaction: another program placing children meanwhile waits
// here, before it reads the numbers, and reads them again after our commit.
// SQLite: a write takes the file's write lock now (and waits for it while
// holding nothing, instead of failing at the first insert). PostgreSQL: a table
// lock one writer holds at a time, which also waits for any writer of the
// placements still inside its transaction.
bool lockOrder()
{
    return db().bJet() ? db().D_ExeSqB(QStringLiteral("Update tbTree Set inSrt = inSrt Where 1 = 0"), {})
                       : db().D_ExeSqB(QStringLiteral("Lock Table tbTree In Share Row Exclusive Mode"), {});
}

// The order number after the last child of p.
int nextSrt(qint32 p)
{
    return db().R_Val(QStringLiteral("Select Max(inSrt) From tbTree Where noLfP = ?"), 0, {p}).toInt() + 1;
}

QList<Row> children(qint32 p)
{
    QList<Row> l;
    const zAry a =
        db().R_Ary(QStringLiteral("Select noLfC, szDoc, inSrt From tbTree Where noLfP = ? Order By inSrt"), {p});
    for (const QVariantList& r : a.rows)
        l << Row{r.value(0).toInt(), r.value(1).toString(), r.value(2).toInt()};
    return l;
}

// True when placing page c under p would make a page stand under itself; for a
// new copy (c = 0) the pages below it are those of the page copied, `under`.
bool makesCycle(qint32 c, qint32 p, const QList<Row>& under)
{
    if (p == 0)
        return false;
    if (c != 0 && TreeDb::IsAboveOrSelf(c, p))
        return true;
    for (const Row& g : under)
        if (TreeDb::IsAboveOrSelf(g.no, p))
            return true;
    return false;
}

} // namespace

QList<Row> Ticked(qint32 p, const QList<qint32>& pages)
{
    const QSet<qint32> want(pages.begin(), pages.end());
    QList<Row> l;
    const zAry a = db().R_Ary(QStringLiteral("Select noLfC, szDoc, inSrt, boLnk, boHide, boHogo From tbTree"
                                             " Where noLfP = ? Order By inSrt, noLfC"),
                              {p});
    for (const QVariantList& r : a.rows)
        if (want.contains(r.value(0).toInt()))
            l << Row{r.value(0).toInt(), r.value(1).toString(), r.value(2).toInt(),
                     r.value(3).toInt(), r.value(4).toInt(),    r.value(5).toInt()};
    return l;
}

bool Delete(qint32 src, const QList<qint32>& pages)
{
    const QList<Row> rows = Ticked(src, pages);
    if (rows.isEmpty())
        return false;
    TreeDb::Tran t;
    for (const Row& r : rows)
        if (!TreeDb::Delete(src, r.no))
            return false;
    return t.commit();
}

qint32 CopyPage(qint32 from)
{
    const QVariantList old =
        db().R_Row(QStringLiteral("Select szDoc, txDoc, obDoc, boCod From msDoc Where noDoc = ?"), {from});
    if (old.isEmpty())
        return 0;
    // Another writer may take the number between the read and the insert: the
    // key refuses the second insert, and the next number is tried.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QVariantList m = db().R_Row(QStringLiteral("Select Max(noDoc) From msDoc"));
        if (m.isEmpty())
            return 0;
        const qint32 no = (m.value(0).isNull() ? 1000 : qint32(m.value(0).toLongLong())) + 1;
        zDocRow::Cols c;
        c.szDoc = old[0].toString();
        c.txDoc = old[1].toString();
        c.obDoc = old[2].toByteArray();
        c.boCod = old[3].toInt();
        c.boUse = 1;
        c.dyUdt = QDateTime::currentDateTime();
        c.wkRnd = Usr::GtRndNo();
        if (zDocRow::Insert(db(), no, c))
            return no;
        if (!TreeDb::PageExists(no))
            return 0;
    }
    return 0;
}

Outcome Place(Kind kind, qint32 src, qint32 target, const QList<qint32>& pages, bool childLinks)
{
    Outcome out;
    QList<Row> rows = Ticked(src, pages);
    if (kind == Kind::Move)
        rows.removeIf([target](const Row& r) { return r.no == target; });
    if (rows.isEmpty()) {
        out.nothing = true;
        return out;
    }

    // Refuse before anything is written.
    for (const Row& r : rows) {
        const QList<Row> under = kind == Kind::New && childLinks ? children(r.no) : QList<Row>();
        if (makesCycle(kind == Kind::New ? 0 : r.no, target, under)) {
            out.cycle = true;
            return out;
        }
    }

    TreeDb::Tran t;
    if (!lockOrder())
        return out;
    const QDateTime now = QDateTime::currentDateTime();
    int n = nextSrt(target);
    for (const Row& r : rows) {
        if (kind != Kind::New && TreeDb::Placements(target, r.no) > 0) {
            out.skipped << r.no;
            continue;
        }
        if (kind == Kind::Link) {
            if (!insert(target, r, n, 1, 0, 0, now))
                return out;
        } else if (kind == Kind::Move) {
            if (!insert(target, r, n, r.lnk, r.hide, r.hogo, now)
                || !db().D_ExeSqB(QStringLiteral("Delete From tbTree Where noLfP = ? And noLfC = ?"), {src, r.no}))
                return out;
        } else {
            const qint32 no = CopyPage(r.no);
            if (no == 0 || !insert(target, Row{no, r.sz}, n, 0, 0, 0, now))
                return out;
            out.created << no;
            if (childLinks) {
                const QDateTime at = QDateTime::currentDateTime();
                for (const Row& g : children(r.no))
                    if (!insert(no, g, g.srt, 1, 0, 0, at))
                        return out;
            }
        }
        ++n;
    }
    out.ok = t.commit();
    if (!out.ok)
        out.created.clear();
    return out;
}

} // namespace TreeBatch
