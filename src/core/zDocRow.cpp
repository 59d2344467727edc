#include "core/zDocRow.h"

#include "core/zSvr.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantList>

#include <atomic>

namespace zDocRow {
namespace {

std::atomic<qint64> writesBegun{0};

// The highest count either engine stores in the column (a PostgreSQL INTEGER).
constexpr qint64 kMaxRev = 2147483647;

bool hasRev(zSvr& db)
{
    return db
        .memo(QStringLiteral("msDoc.inRev"),
              [&db] {
                  return db.DbColumns(QStringLiteral("msDoc")).contains(QStringLiteral("inRev"), Qt::CaseInsensitive);
              })
        .toBool();
}

// The count as a number a save can step, or -1. An SQLite column holds any
// value a crafted file put there; a PostgreSQL column holds integers only.
QString norm(zSvr& db)
{
    if (db.engine() == zSvr::Postgres)
        return QStringLiteral("(Case When inRev Is Null Then 0 When inRev >= 0 Then inRev Else -1 End)");
    return QStringLiteral("(Case When inRev Is Null Then 0 When typeof(inRev) = 'integer' And inRev Between 0 And ")
        + QString::number(kMaxRev) + QStringLiteral(" Then inRev Else -1 End)");
}

QString stepped(zSvr& db)
{
    const QString n = norm(db);
    return QStringLiteral("Case When ") + n + QStringLiteral(" Between 0 And ") + QString::number(kMaxRev - 1)
        + QStringLiteral(" Then ") + n + QStringLiteral(" + 1 Else 1 End");
}

// "col=?" for every column set, with its value.
void sets(const Cols& c, QStringList& out, QVariantList& b)
{
    const auto put = [&](const char* col, const QVariant& v) {
        out << QString::fromLatin1(col) + QStringLiteral("=?");
        b << v;
    };
    // Bytes meant as text are cast, so the column keeps text, not a blob.
    const auto putText = [&](const char* col, const QVariant& v) {
        const bool bytes = v.typeId() == QMetaType::QByteArray;
        out << QString::fromLatin1(col) + (bytes ? QStringLiteral("=Cast(? As Text)") : QStringLiteral("=?"));
        b << v;
    };
    if (c.szDoc)
        put("szDoc", *c.szDoc);
    if (c.txDoc)
        put("txDoc", *c.txDoc);
    if (c.obDoc)
        put("obDoc", *c.obDoc);
    if (c.saTgs)
        put("saTgs", *c.saTgs);
    if (c.txHd)
        putText("txHd", *c.txHd);
    if (c.txBd)
        putText("txBd", *c.txBd);
    if (c.boCod)
        put("boCod", *c.boCod);
    if (c.boPng)
        put("boPng", *c.boPng);
    if (c.boUse)
        put("boUse", *c.boUse);
    if (c.dyUdt)
        put("dyUdt", *c.dyUdt);
    if (c.dyHtm)
        put("dyHtm", *c.dyHtm);
    if (c.wkRnd)
        put("wkRnd", *c.wkRnd);
}

Result update(zSvr& db, qint64 no, qint64 rev, const Cols& c, bool step)
{
    QStringList cols;
    QVariantList b;
    sets(c, cols, b);
    if (step)
        cols << QStringLiteral("inRev=") + stepped(db);
    if (cols.isEmpty())
        return Written;
    b << no << rev;
    bool ok = false;
    qint64 n = 0;
    const Scope writes(db);
    db.D_ExeSqB(QStringLiteral("Update msDoc Set ") + cols.join(QStringLiteral(", "))
                    + QStringLiteral(" Where noDoc=? And ") + norm(db) + QStringLiteral("=?"),
                b, ok, n);
    return !ok ? Failed : n == 1 ? Written : Changed;
}

// Runs a statement that writes page rows.
bool write(zSvr& db, const QString& sq, const QVariantList& b = {})
{
    const Scope writes(db);
    return db.D_ExeSqB(sq, b);
}

} // namespace

Scope::Scope(zSvr& db) : m_db(db)
{
    ++m_db.m_pageRows;
    ++writesBegun;
}

Scope::~Scope() { --m_db.m_pageRows; }

qint64 WritesBegun() { return writesBegun.load(); }

QString RevColumn(zSvr& db) { return hasRev(db) ? norm(db) : QStringLiteral("0"); }

Version Read(zSvr& db, qint64 no, bool& ok)
{
    QVariant udt, row, rev;
    ok = db.R_PAryB(QStringLiteral("Select dyUdt, noDoc, ") + RevColumn(db)
                        + QStringLiteral(" From msDoc Where noDoc = ?"),
                    {no}, udt, row, rev);
    return {row.isValid(), zSvr::vDate(udt), rev.toLongLong()};
}

Result Save(zSvr& db, qint64 no, qint64& rev, const Cols& c)
{
    const Result r = update(db, no, rev, c, true);
    if (r == Written)
        rev = rev >= 0 && rev < kMaxRev ? rev + 1 : 1;
    return r;
}

Result Refresh(zSvr& db, qint64 no, qint64 rev, const Cols& c) { return update(db, no, rev, c, false); }

bool Mark(zSvr& db, qint64 no, const Cols& c)
{
    QStringList cols;
    QVariantList b;
    sets(c, cols, b);
    if (cols.isEmpty())
        return true;
    b << no;
    return write(
        db, QStringLiteral("Update msDoc Set ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" Where noDoc=?"),
        b);
}

bool Insert(zSvr& db, qint64 no, const Cols& c)
{
    QStringList cols;
    QVariantList b{no};
    sets(c, cols, b);
    QString names = QStringLiteral("noDoc"), marks = QStringLiteral("?");
    for (const QString& set : cols) {
        const qsizetype eq = set.indexOf('=');
        names += QStringLiteral(", ") + set.left(eq);
        marks += QStringLiteral(", ") + set.mid(eq + 1);
    }
    return write(db, QStringLiteral("Insert Into msDoc (") + names + QStringLiteral(") Values (") + marks + ')', b);
}

bool MarkPlaced(zSvr& db, bool shownOnly)
{
    const QString placed = shownOnly ? QStringLiteral("(Select noLfC From tbTree Where boHide=0 And noLfC Is Not Null)")
                                     : QStringLiteral("(Select noLfC From tbTree Where noLfC Is Not Null)");
    return write(db,
                 QStringLiteral("Update msDoc Set boUse=0 Where (boUse Is Null Or boUse <> 0) And noDoc Not In ")
                     + placed)
        && write(db,
                 QStringLiteral("Update msDoc Set boUse=1 Where (boUse Is Null Or boUse <> 1) And noDoc In ") + placed);
}

QDateTime ClearedDate() { return QDateTime(QDate(1900, 1, 1), QTime(0, 0)); }

bool ClearConverted(zSvr& db)
{
    // A date older than any change converts the page again as no date does. It
    // stores in as many bytes as the date it replaces, so the file rewrites only
    // the page of each row that holds it, not the row with its page data; the
    // build that follows stores a conversion unchanged the same way. Rows
    // without a date, or cleared already, are not written.
    const QVariant cleared = ClearedDate();
    return write(db, QStringLiteral("Update msDoc Set dyHtm = ? Where dyHtm Is Not Null And dyHtm <> ?"),
                 {cleared, cleared});
}

bool DeleteUnused(zSvr& db) { return write(db, QStringLiteral("Delete From msDoc Where boUse=0")); }

bool DeleteAll(zSvr& db) { return write(db, QStringLiteral("Delete From msDoc")); }

} // namespace zDocRow
