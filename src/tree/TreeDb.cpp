/*
 * Runs the SQL behind the page tree on the shared zSvr connection. A tbTree row places page noLfC
 * under noLfP, and boLnk 0 marks the original among a page's placements. Children are read through
 * ChildReader, which remembers its position between calls; Delete and HandOnOrigin both pass the
 * original mark on through originToOldest. Delete, HandOnOrigin and SetOrigin can issue several
 * statements without opening a transaction, so a caller that needs all or nothing holds a Tran
 * around them.
 */
#include "tree/TreeDb.h"

#include "core/UsrDb.h"
#include "core/zDocRow.h"
#include "core/zSvr.h"

#include <QSet>

namespace TreeDb {
namespace {

zSvr& db() { return zSvr::inst(); }

// Stamps the row's dyUdt after a successful write; the write's result stands.
bool stamped(bool written, qint32 p, qint32 c)
{
    if (written) {
        bool ok = false;
        Usr::SetTrDy(QString::number(p), QString::number(c), ok, false);
    }
    return written;
}

int count(const QString& sQ, const zBinds& b) { return db().R_Val(sQ, 0, b).toInt(); }

// The oldest placement of c, other than the one under `except`, becomes the
// original. Nothing to do when there is none.
bool originToOldest(qint32 c, qint32 except)
{
    // A row without a date counts as the oldest, and the lower parent number settles a tie. With
    // no date under parent 7 and a 2020 date under parent 3, parent 7 is chosen.
    const QVariantList r = db().R_Row("Select noLfP From tbTree Where noLfC = ? And noLfP <> ?"
                                      " Order By Coalesce(dyUdt, '1899-12-30 00:00:00'), noLfP",
                                      {c, except});
    if (r.isEmpty())
        return true;
    return db().D_ExeSqB("Update tbTree Set boLnk = 0 Where noLfP = ? And noLfC = ?", {r.value(0).toInt(), c});
}

} // namespace

QList<Child> Children(qint32 p) { return ChildReader(p).next(0); }

// Null order values come first on SQLite and last on PostgreSQL, as an
// Order By of the column gives them; each phase reads one of the two groups.
QList<Child> ChildReader::readPhase(int n)
{
    // Whether a child has children of its own comes with the same read.
    QString sq =
        QStringLiteral("Select T.noLfC, T.szDoc, T.boLnk, D.boCod, T.boHogo, T.boHide,"
                       " Case When Exists (Select 1 From tbTree C Where C.noLfP = T.noLfC) Then 1 Else 0 End, T.inSrt"
                       " From tbTree T, msDoc D Where T.noLfC = D.noDoc And T.noLfP = ?");
    QVariantList binds{m_p};
    // True when this phase reads the null group. SQLite: phase 0 gives true == true, so nulls come
    // first. PostgreSQL: phase 0 gives true == false, so numbered rows come first, and phase 1
    // gives false == false, the nulls.
    const bool nulls = (m_phase == 0) == (db().engine() == zSvr::SQLite);
    if (nulls) {
        sq += QStringLiteral(" And T.inSrt Is Null");
        if (m_started) {
            sq += QStringLiteral(" And T.noLfC > ?");
            binds << m_c;
        }
        sq += QStringLiteral(" Order By T.noLfC");
    } else {
        if (m_started) {
            // Continues after the last row by value, not by offset, so rows added or removed
            // between batches do not shift the position. After (5, 12) it takes (5, 20) and (6, 3)
            // but not (5, 9). A null inSrt never passes this comparison, so only the first read
            // needs the Is Not Null test.
            sq += QStringLiteral(" And (T.inSrt, T.noLfC) > (?, ?)");
            binds << m_srt << m_c;
        } else {
            sq += QStringLiteral(" And T.inSrt Is Not Null");
        }
        sq += QStringLiteral(" Order By T.inSrt, T.noLfC");
    }
    if (n > 0)
        sq += QStringLiteral(" Limit ") + QString::number(n);
    const zAry a = db().R_Ary(sq, zBinds(binds));
    if (!a.isEmpty()) {
        // The position comes from the last row read, even if m_seen drops that row below; a batch
        // of nothing but repeats still moves forward.
        m_started = true;
        m_c = a.rows.last().value(0).toInt();
        m_srt = a.rows.last().value(7).toLongLong();
    }
    // Fewer rows than asked for means the group is used up. A group that ends exactly on a full
    // batch takes one more read, which comes back empty. Clearing m_started lets the next group
    // begin without a lower bound.
    if (n <= 0 || a.count() < n) {
        ++m_phase;
        m_started = false;
    }
    QList<Child> l;
    l.reserve(a.count());
    for (const QVariantList& r : a.rows) {
        Child c;
        c.no = r.value(0).toInt();
        if (m_seen.contains(c.no))
            continue;
        m_seen.insert(c.no);
        c.sz = r.value(1).toString();
        c.lnk = r.value(2).toInt() == 1;
        c.cod = r.value(3).toInt() == 1;
        c.hogo = r.value(4).toInt() == 1;
        c.hide = r.value(5).toInt() == 1;
        c.hasCh = r.value(6).toInt() != 0;
        l << c;
    }
    return l;
}

QList<Child> ChildReader::next(int n)
{
    QList<Child> l;
    // A batch can fall short because its group ended or repeats were dropped, so the loop asks for
    // the remainder: for n = 10, 4 rows from the first group are followed by a read of 6 from the
    // second.
    while (!done() && (n <= 0 || l.size() < n))
        l += readPhase(n <= 0 ? 0 : n - int(l.size()));
    return l;
}

bool HasChildren(qint32 p) { return count("Select Count(*) From tbTree Where noLfP = ?", {p}) > 0; }

QList<Dated> DatedChildren(qint32 p)
{
    const zAry a = db().R_Ary("Select T.noLfC, T.szDoc, D.dyUdt From tbTree T, msDoc D"
                              " Where T.noLfC = D.noDoc And T.noLfP = ?"
                              " Order By Coalesce(D.dyUdt, '1899-12-30 00:00:00') Desc",
                              {p});
    QList<Dated> l;
    for (const QVariantList& r : a.rows)
        l << Dated{r.value(0).toInt(), r.value(1).toString(), zSvr::vDate(r.value(2))};
    return l;
}

QString Caption(qint32 p, qint32 c)
{
    return db().R_Val("Select szDoc From tbTree Where noLfP = ? And noLfC = ?", {}, {p, c}).toString();
}

bool SetCaption(qint32 p, qint32 c, const QString& sz)
{
    return stamped(db().D_ExeSqB("Update tbTree Set szDoc = ? Where noLfP = ? And noLfC = ?", {sz, p, c}), p, c);
}

bool SetOrder(qint32 p, qint32 c, int srt)
{
    // The date is set in the same statement, so stamped is not needed. It also counts in
    // originToOldest, where a placement just reordered ranks as a recent one.
    return db().D_ExeSqB("Update tbTree Set inSrt = ?, dyUdt = ? Where noLfP = ? And noLfC = ?",
                         {srt, QDateTime::currentDateTime(), p, c});
}

bool Insert(qint32 p, qint32 c, int srt, const QString& sz, bool lnk)
{
    return stamped(db().D_ExeSqB("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo)"
                                 " Values (?, ?, ?, ?, ?, 0, 0)",
                                 {p, c, srt, sz, lnk ? 1 : 0}),
                   p, c);
}

bool Delete(qint32 p, qint32 c)
{
    // Must be read before the delete, since the row that holds the mark is gone afterwards.
    const bool org = IsOriginal(p, c);
    if (!db().D_ExeSqB("Delete From tbTree Where noLfP = ? And noLfC = ?", {p, c}))
        return false;
    if (!org || Originals(c) > 0)
        return true;
    // The row is already deleted, so there is no parent to leave out; -1 stands for none.
    return originToOldest(c, -1);
}

bool HandOnOrigin(qint32 p, qint32 c)
{
    if (!db().D_ExeSqB("Update tbTree Set boLnk = 1 Where noLfP = ? And noLfC = ?", {p, c}))
        return false;
    // p is left out, or the placement just made a link could be chosen again as the oldest.
    return originToOldest(c, p);
}

bool SetOrigin(qint32 p, qint32 c)
{
    // The other placements lose the mark only after the first update succeeded, so a failure there
    // leaves them as they were.
    return db().D_ExeSqB("Update tbTree Set boLnk = 0 Where noLfP = ? And noLfC = ?", {p, c})
        && db().D_ExeSqB("Update tbTree Set boLnk = 1 Where noLfP <> ? And noLfC = ?", {p, c});
}

int Placements(qint32 p, qint32 c)
{
    return count("Select Count(*) From tbTree Where noLfP = ? And noLfC = ?", {p, c});
}

int Originals(qint32 c) { return count("Select Count(*) From tbTree Where boLnk = 0 And noLfC = ?", {c}); }

bool IsOriginal(qint32 p, qint32 c)
{
    return count("Select Count(*) From tbTree Where boLnk = 0 And noLfP = ? And noLfC = ?", {p, c}) > 0;
}

bool PageExists(qint32 c) { return count("Select Count(*) From msDoc Where noDoc = ?", {c}) > 0; }

bool Cod(qint32 c) { return count("Select boCod From msDoc Where noDoc = ?", {c}) == 1; }

bool SetCod(qint32 c, bool on)
{
    zDocRow::Cols cols;
    cols.boCod = on ? 1 : 0;
    return zDocRow::Mark(db(), c, cols);
}

bool LnkCod(qint32 p, qint32 c, bool& lnk, bool& cod)
{
    const QVariantList r = db().R_Row("Select T.boLnk, D.boCod From tbTree T, msDoc D"
                                      " Where T.noLfC = D.noDoc And T.noLfP = ? And T.noLfC = ?",
                                      {p, c});
    // With no row found, value() gives an invalid QVariant that reads as 0, so both outputs are
    // set to false as well.
    lnk = r.value(0).toInt() == 1;
    cod = r.value(1).toInt() == 1;
    return !r.isEmpty();
}

int Hide(qint32 p, qint32 c) { return count("Select boHide From tbTree Where noLfP = ? And noLfC = ?", {p, c}); }

qint32 OrgParent(qint32 c)
{
    // The default is -1 because 0 is a real answer, the top level.
    return db().R_Val("Select noLfP From tbTree Where boLnk = 0 And noLfC = ?", -1, {c}).toInt();
}

qint32 AnyParent(qint32 c) { return db().R_Val("Select noLfP From tbTree Where noLfC = ?", -1, {c}).toInt(); }

bool OtherParent(qint32 c, qint32 p, qint32& other)
{
    const QVariantList r = db().R_Row("Select noLfP From tbTree Where noLfC = ? And noLfP <> ? Order By noLfP", {c, p});
    // other keeps the caller's value when false is returned.
    if (r.isEmpty())
        return false;
    other = r.value(0).toInt();
    return true;
}

bool IsAboveOrSelf(qint32 c, qint32 p)
{
    if (c == p)
        return true;
    // Breadth-first over every parent of p, each page once.
    QSet<qint32> seen{p};
    QList<qint32> todo{p};
    while (!todo.isEmpty()) {
        // With 5 under 3 and 3 under 1, asking whether 1 is above 5 visits 5, then 3, and finds 1
        // as a parent of 3.
        const qint32 x = todo.takeFirst();
        for (const QVariantList& r : db().R_Ary("Select noLfP From tbTree Where noLfC = ?", {x}).rows) {
            const qint32 up = r.value(0).toInt();
            if (up == c)
                return true;
            // The top level has no parents to follow. The seen set also ends the walk when the
            // stored placements already contain a cycle.
            if (up != 0 && !seen.contains(up)) {
                seen.insert(up);
                todo << up;
            }
        }
    }
    return false;
}

// m_own stays false inside a caller's transaction; commit and rollback then leave the database
// alone, and the outcome rests with the outer owner.
Tran::Tran() { m_own = !db().bInTran() && db().D_Tran(0); }

Tran::~Tran()
{
    // Lets a caller simply return on a failed write: leaving the scope undoes an owned
    // transaction.
    if (!m_done)
        rollback();
}

bool Tran::commit()
{
    // Set before the commit is tried, so the destructor does not roll back afterwards, whatever
    // the result.
    m_done = true;
    return !m_own || db().D_Tran(1);
}

void Tran::rollback()
{
    m_done = true;
    if (m_own)
        db().D_Tran(2);
}

bool ReadOnly() { return db().bReadOnly(); }

} // namespace TreeDb
