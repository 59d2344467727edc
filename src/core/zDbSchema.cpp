#include "core/zDbSchema.h"

#include "core/UserTextFormat.h"
#include "core/zSqlDialect.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

namespace zDbSchema {
namespace {

// Column kinds: L Long, I 16-bit integer or flag, D Double, T date, S text,
// M long text, B binary.
struct Col {
    const char* name;
    char kind;
};
struct Table {
    const char* name;
    QList<Col> cols;
    const char* key; // primary key columns
};

const QList<Table>& tables()
{
    static const QList<Table> t = {
        {"msDoc",
         {{"noDoc", 'L'},
          {"szDoc", 'S'},
          {"txDoc", 'M'},
          {"obDoc", 'B'},
          {"saTgs", 'M'},
          {"dyUdt", 'T'},
          {"wkRnd", 'D'},
          {"boCod", 'I'},
          {"boUse", 'I'},
          {"boPng", 'I'},
          {"txHd", 'M'},
          {"txBd", 'M'},
          {"dyHtm", 'T'},
          // the page's version: each save of the page road counts it up and
          // writes only over the version it read
          {"inRev", 'L'}},
         "noDoc"},
        {"tbTree",
         {{"noLfP", 'L'},
          {"noLfC", 'L'},
          {"inSrt", 'L'},
          {"szDoc", 'S'},
          {"boLnk", 'I'},
          {"boHide", 'I'},
          {"boHogo", 'I'},
          {"boUse", 'I'},
          {"dyUdt", 'T'},
          {"dyUdt_P", 'T'},
          {"dyPub", 'T'}},
         "noLfP, noLfC"},
        {"tbHtm",
         {{"noDoc", 'L'},
          {"szTtl", 'S'},
          {"szDsc", 'S'},
          {"szKwd", 'S'},
          {"szCpy", 'S'},
          {"saTpl", 'S'},
          {"saFnm", 'S'},
          {"boRoot", 'I'},
          {"saSbP", 'S'},
          {"boNnx", 'I'},
          {"boTbF", 'I'},
          {"inPng", 'I'}},
         "noDoc"},
        {"kaUsr",
         {{"DmFmt", 'M'},  {"HsPub", 'S'},   {"HsHome1", 'S'}, {"HsTopNm", 'S'}, {"HiFtp1", 'I'}, {"HsSync1", 'S'},
          {"HiLout", 'I'}, {"HsHome2", 'S'}, {"HiFtp2", 'I'},  {"HsSync2", 'S'}, {"HiHome", 'I'}, {"HiType", 'I'},
          {"HiPopS", 'I'}, {"HiPfold", 'I'}, {"HsPfold", 'S'}, {"EsTtl", 'S'},   {"EsUid", 'S'},  {"EsCre", 'S'},
          {"EsPub", 'S'},  {"EsName", 'S'},  {"EbFold", 'I'},  {"EbTbF", 'I'},   {"EbNit", 'I'}},
         nullptr},
        {"msDic", {{"skDic", 'S'}, {"szDic", 'M'}}, "skDic"},
        {"kaVer", {{"noVer", 'L'}}, nullptr},
    };
    return t;
}

// The pages in title order: the search walks it a batch at a time.
const char* const kTitleIndex = "CREATE INDEX ixDocSz ON msDoc (szDoc, noDoc)";

// Secondary indexes: the parents of a page, the page identity of the import,
// a folder's children in their order (the tree reads a wide folder in ranges
// of it), and the pages by title.
const char* const kIndexes[] = {
    "CREATE INDEX ixTreeC ON tbTree (noLfC)",
    "CREATE INDEX ixDocRnd ON msDoc (wkRnd)",
    "CREATE INDEX ixTreeSrt ON tbTree (noLfP, inSrt, noLfC)",
    kTitleIndex,
};

QString colDef(const Col& c, zSqlDialect::Engine e, bool isKey)
{
    static const QHash<char, const char*> classic = {{'L', "Long"}, {'I', "Short"}, {'D', "Double"}, {'T', "Date"},
                                                     {'S', "Text"}, {'M', "Memo"},  {'B', "Binary"}};
    QString d =
        QString::fromLatin1(c.name) + ' ' + zSqlDialect::ColumnType(QString::fromLatin1(classic.value(c.kind)), e);
    if (isKey)
        return d + " NOT NULL";
    // The settings text stays Null until written: Null marks "no document database".
    if (QLatin1String(c.name) == QLatin1String("DmFmt"))
        return d;
    switch (c.kind) {
    case 'L':
    case 'I':
    case 'D':
        return d + " DEFAULT 0";
    case 'S':
    case 'M':
        return d + " DEFAULT ''";
    default:
        return d;
    }
}

zSqlDialect::Engine dialectOf(const zSvr& db)
{
    return db.engine() == zSvr::Postgres ? zSqlDialect::Postgres : zSqlDialect::SQLite;
}

bool createTable(zSvr& db, const Table& t)
{
    const zSqlDialect::Engine e = dialectOf(db);
    const QStringList keys = t.key ? QString::fromLatin1(t.key).split(", ") : QStringList();
    QStringList defs;
    for (const Col& c : t.cols)
        defs << colDef(c, e, keys.contains(QLatin1String(c.name)));
    if (!keys.isEmpty())
        defs << "PRIMARY KEY (" + keys.join(", ") + ")";
    return db.D_ExeSq("CREATE TABLE " + QString::fromLatin1(t.name) + " (" + defs.join(", ") + ")");
}

QSet<QString> lowerSet(const QStringList& l)
{
    QSet<QString> s;
    for (const QString& x : l)
        s.insert(x.toLower());
    return s;
}

// The substring index of the page text: SQLite's FTS5 trigram table kept in
// step with msDoc by triggers, PostgreSQL's trigram index on the column. An
// engine without it keeps the plain scan: nothing fails for want of it.
// An older file's table is filled a part at a time, each part a write of its
// own ended once it has held the file a set time (whatever its pages cost on
// a slow or crowded machine) and the file left free for a moment after it, so
// that another program's save waits for one short part only. It fills under
// a name of its own, msDocFtsPart, and takes its name once whole: an earlier
// version, which knows msDocFts only, never searches a table that holds some
// of the pages. Meanwhile msDocFtsUpTo names the last page filled (upTo; was:
// before the last few) and the triggers keep only the pages filled so far in
// step. A fill cut off goes on from there at the next opening; one whose state
// does not agree with itself is begun again (settleFill).
const char* const kFtsTriggers[] = {
    "CREATE TRIGGER msDocFtsI AFTER INSERT ON msDoc BEGIN "
    "INSERT INTO msDocFts (rowid, txDoc) VALUES (new.noDoc, new.txDoc); END",
    "CREATE TRIGGER msDocFtsD AFTER DELETE ON msDoc BEGIN "
    "INSERT INTO msDocFts (msDocFts, rowid, txDoc) VALUES ('delete', old.noDoc, old.txDoc); END",
    "CREATE TRIGGER msDocFtsU AFTER UPDATE OF noDoc, txDoc ON msDoc BEGIN "
    "INSERT INTO msDocFts (msDocFts, rowid, txDoc) VALUES ('delete', old.noDoc, old.txDoc); "
    "INSERT INTO msDocFts (rowid, txDoc) VALUES (new.noDoc, new.txDoc); END",
};
const char* const kFillStart[] = {
    "CREATE VIRTUAL TABLE msDocFtsPart USING fts5(txDoc, content='msDoc', content_rowid='noDoc', tokenize='trigram')",
    "CREATE TABLE msDocFtsUpTo (upTo INTEGER, was INTEGER)",
    "INSERT INTO msDocFtsUpTo SELECT COALESCE(MIN(noDoc), 0) - 1, COALESCE(MIN(noDoc), 0) - 1 FROM msDoc",
    "CREATE TRIGGER msDocFtsPartI AFTER INSERT ON msDoc WHEN new.noDoc <= (SELECT upTo FROM msDocFtsUpTo) BEGIN "
    "INSERT INTO msDocFtsPart (rowid, txDoc) VALUES (new.noDoc, new.txDoc); END",
    "CREATE TRIGGER msDocFtsPartD AFTER DELETE ON msDoc WHEN old.noDoc <= (SELECT upTo FROM msDocFtsUpTo) BEGIN "
    "INSERT INTO msDocFtsPart (msDocFtsPart, rowid, txDoc) VALUES ('delete', old.noDoc, old.txDoc); END",
    "CREATE TRIGGER msDocFtsPartU AFTER UPDATE OF noDoc, txDoc ON msDoc BEGIN "
    "INSERT INTO msDocFtsPart (msDocFtsPart, rowid, txDoc) SELECT 'delete', old.noDoc, old.txDoc "
    "WHERE old.noDoc <= (SELECT upTo FROM msDocFtsUpTo); "
    "INSERT INTO msDocFtsPart (rowid, txDoc) SELECT new.noDoc, new.txDoc "
    "WHERE new.noDoc <= (SELECT upTo FROM msDocFtsUpTo); END",
};
// A part fills at most kFillPart pages, kFillFew at a time, looking at the
// clock between: it ends once it has held the file kFillHoldMs, a tenth of the
// five seconds another program's save waits (its commit, and a few pages more
// on a crowded machine, stay well inside the rest).
constexpr int kFillPart = 1000;
constexpr int kFillFew = 50;
constexpr qint64 kFillHoldMs = 500;
// How long the file is left free after each part: a save waiting for it tries
// again at least every 100 ms, and would miss a shorter pause between parts
// for as many parts as its wait lasts.
constexpr int kFillGapMs = 120;
// The part's own write comes first: it takes the file before anything is read.
const char* const kFillNext =
    "UPDATE msDocFtsUpTo SET was = upTo, upTo = MAX(upTo, COALESCE((SELECT noDoc FROM msDoc WHERE noDoc > "
    "msDocFtsUpTo.upTo ORDER BY noDoc LIMIT 1 OFFSET %1), (SELECT MAX(noDoc) FROM msDoc), upTo))";
const char* const kFillPages = "INSERT INTO msDocFtsPart (rowid, txDoc) SELECT noDoc, txDoc FROM msDoc WHERE noDoc > "
                               "(SELECT was FROM msDocFtsUpTo) AND noDoc <= (SELECT upTo FROM msDocFtsUpTo)";
// The mark read after a few pages: a mark the file holds as no whole number
// (another program's writes) ends the fill instead of running it for ever.
const char* const kFillDone = "SELECT typeof(upTo) = 'integer', upTo = was FROM msDocFtsUpTo";
// The whole table takes its name; what a fill leaves once an earlier version
// has built the table itself meanwhile goes, and the part with it.
const char* const kFillDrop[] = {"DROP TRIGGER IF EXISTS msDocFtsPartI", "DROP TRIGGER IF EXISTS msDocFtsPartD",
                                 "DROP TRIGGER IF EXISTS msDocFtsPartU", "DROP TABLE IF EXISTS msDocFtsUpTo"};
const char* const kFillName = "ALTER TABLE msDocFtsPart RENAME TO msDocFts";
// What a file holds of a fill, read at once: the part, the part's table of
// the pages it holds, the mark and the part's three triggers.
const char* const kFillHeld =
    "SELECT COALESCE(SUM(lower(name) = 'msdocftspart'), 0), COALESCE(SUM(lower(name) = 'msdocftspart_docsize'), 0), "
    "COALESCE(SUM(lower(name) = 'msdocftsupto'), 0), COALESCE(SUM(type = 'trigger' AND lower(name) IN "
    "('msdocftsparti', 'msdocftspartd', 'msdocftspartu')), 0) FROM sqlite_master";
// A fill agrees with itself when its mark is one whole number and the part
// holds as many pages as there are up to it, none beyond.
const char* const kFillAgrees =
    "SELECT (SELECT COUNT(*) FROM msDocFtsUpTo) = 1 AND (SELECT typeof(upTo) FROM msDocFtsUpTo) = 'integer' "
    "AND (SELECT COUNT(*) FROM msDocFtsPart_docsize) = (SELECT COUNT(*) FROM msDoc WHERE noDoc <= "
    "(SELECT upTo FROM msDocFtsUpTo)) AND COALESCE((SELECT MAX(id) FROM msDocFtsPart_docsize) <= "
    "(SELECT upTo FROM msDocFtsUpTo), 1)";

// What serves words of one or two characters, which hold no trigram of their
// own: the index's words (each a trigram) read as a table, whose trigrams that
// begin with the word give its pages but those where it stands at the very end
// of the text; the last two and the last character of each text, lowered as the
// Like folds them, give those.
const char* const kSqliteShort[][2] = {
    {"msdocftsv", "CREATE VIRTUAL TABLE msDocFtsV USING fts5vocab(msDocFts, instance)"},
    {"ixdocend2", "CREATE INDEX ixDocEnd2 ON msDoc (lower(substr(txDoc, -2)))"},
    {"ixdocend1", "CREATE INDEX ixDocEnd1 ON msDoc (lower(substr(txDoc, -1)))"},
};

bool inSchema(zSvr& db, const QString& lowerName)
{
    return db.R_Val(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE lower(name) = ?"), 0, zBinds{lowerName})
               .toInt()
        > 0;
}

bool hasTitleIndex(zSvr& db) { return inSchema(db, QStringLiteral("ixdocsz")); }

// The titles by page number: the pages an index offers for a word are put in
// title order from it, without a read of each page's row.
const char* const kTitlesByNo = "CREATE INDEX ixDocNoSz ON msDoc (noDoc, szDoc)";

// Whether the short-word parts stand (asked once a connection).
bool hasShortParts(zSvr& db)
{
    return db
        .memo(QStringLiteral("shortParts"),
              [&] {
                  for (const auto& part : kSqliteShort)
                      if (!inSchema(db, QString::fromLatin1(part[0])))
                          return false;
                  return true;
              })
        .toBool();
}

// The last text that begins with f: f and the last character there is.
QString beyond(const QString& f) { return f + QString::fromUcs4(U"\U0010FFFF", 1); }

// The pages whose text ends with the folded word f of one or two characters
// (for one, also those where it stands last but one), through the end indexes.
QString endsWith(const QString& f, QVariantList& binds)
{
    QString sq;
    const qsizetype n = f.toUcs4().size();
    if (n == 1) {
        sq = QStringLiteral("Select noDoc From msDoc Where lower(substr(txDoc, -2)) >= ? And lower(substr(txDoc, -2)) "
                            "<= ? Union All ");
        binds << f << beyond(f);
    }
    binds << f;
    return sq + QStringLiteral("Select noDoc From msDoc Where lower(substr(txDoc, -%1)) = ?").arg(n);
}

// A word of one or two characters in the forms the short-word parts hold it:
// fts as the trigram index may fold it (each letter beyond ASCII as typed, in
// its lower case or case folded: the index folds by tables of its own, µ to μ),
// like as lower() and the Like fold it (ASCII letters alone, others as typed,
// one of the forms of fts).
// Empty where a letter beyond the BMP has a case: the scan finds those.
struct ShortForms {
    QStringList fts;
    QString like;
};

ShortForms shortForms(const QString& word)
{
    ShortForms f{{QString()}, {}};
    for (const char32_t c : word.toUcs4()) {
        const bool cased = QChar::toLower(c) != c || QChar::toUpper(c) != c || QChar::toTitleCase(c) != c;
        if (c > 0xFFFF && cased)
            return {};
        const char32_t low = c < 0x80 ? QChar::toLower(c) : c;
        f.like += QString::fromUcs4(&low, 1);
        QList<char32_t> folds{QChar::toLower(c)};
        for (const char32_t v : {c, QChar::toCaseFolded(c)})
            if (c >= 0x80 && !folds.contains(v))
                folds << v;
        QStringList longer;
        for (const QString& s : std::as_const(f.fts))
            for (const char32_t v : folds)
                longer << s + QString::fromUcs4(&v, 1);
        f.fts = longer;
    }
    return f;
}

// The pages whose trigrams begin with the word in any of its forms (the
// index's words read as a table), its values appended to binds.
QString vocabDocs(const ShortForms& f, QVariantList& binds)
{
    QStringList ranges;
    for (const QString& form : f.fts) {
        ranges << QStringLiteral("Select doc From msDocFtsV Where term >= ? And term <= ?");
        binds << form << beyond(form);
    }
    return ranges.join(QStringLiteral(" Union All "));
}

// The letters and the neighbouring pairs of letters of text, folded by lower()
// as the case-blind Like folds it, as an array for the letter index. The
// pairs from the first letter and those from the second come from cutting
// the text after every pair; pair is "(..)" for a page (a lone last letter
// stays, harmless beside the letters), "(..)|." for a word (a lone letter
// becomes an empty item, which the caller removes).
QString pairsSql(const QString& text, const QString& pair)
{
    const QString low = "lower(" + text + ')';
    const auto split = [&](const QString& s) {
        return "string_to_array(regexp_replace(" + s + ", '" + pair + "', '\\1' || chr(1), 'g'), chr(1))";
    };
    return split(low) + " || " + split("substr(" + low + ", 2)");
}

// The letter index's array of a page's text: its letters and pairs.
QString gramsSql(const QString& text)
{
    return "(string_to_array(lower(" + text + "), NULL) || " + pairsSql(text, "(..)") + ')';
}

// Whether the trigram index leaves Japanese letters out (a database of LC_CTYPE
// C or SQL_ASCII: only ASCII letters and digits make its trigrams there).
bool trigramsDropJapanese(zSvr& db)
{
    return db
        .memo(QStringLiteral("trigramsDropJapanese"),
              [&] {
                  return db.R_Val(QStringLiteral("SELECT cardinality(show_trgm(?))"), -1,
                                  zBinds{QStringLiteral("日本語")})
                             .toInt()
                      == 0;
              })
        .toBool();
}

// A word the trigram index serves: a run of three letters or digits it makes
// trigrams of (ASCII ones only where it leaves Japanese letters out). Others,
// and words of fewer letters, the letter index serves.
bool trigramsServe(const QString& word, bool asciiOnly)
{
    int run = 0;
    for (const char32_t c : word.toUcs4()) {
        const bool alnum = QChar::isLetterOrNumber(c) && (c < 0x80 || !asciiOnly);
        run = alnum ? run + 1 : 0;
        if (run >= 3)
            return true;
    }
    return false;
}

// The search's indexes as the user is told of them, in the order they are
// built, with the statements that build them on each engine (the trigram
// table's with its triggers, in one transaction).
struct LatePart {
    const char* name;
    const char* what;
};
const LatePart kServerLate[] = {
    {"ixdocsz", "題名の索引"},
    {"ixdoctrgm", "語句の索引"},
    {"ixdocgrams", "文字の索引"},
};
const LatePart kFileLate[] = {
    {"ixdocsz", "題名の索引"},
    {"msdocfts", "全文の索引"},
    {"ixdocend", "語末の索引"},
    {"ixdocnosz", "ﾍﾟｰｼﾞ番号の索引"},
};

QString serverIndexSql(const QString& name)
{
    if (name == QLatin1String("ixdocsz"))
        return QString::fromLatin1(kTitleIndex);
    if (name == QLatin1String("ixdoctrgm"))
        return QStringLiteral("CREATE INDEX ixDocTrgm ON msDoc USING gin (txDoc gin_trgm_ops)");
    return "CREATE INDEX ixDocGrams ON msDoc USING gin (" + gramsSql("txDoc") + ')';
}

// Runs the statements in a transaction of their own, or in the caller's.
bool inTran(zSvr& db, const std::function<bool()>& run)
{
    const bool own = !db.bInTran() && db.D_Tran(0);
    bool ok = run();
    if (own)
        ok = db.D_Tran(ok ? 1 : 2) && ok;
    return ok;
}

bool runAll(zSvr& db, const QList<const char*>& statements)
{
    for (const char* sq : statements)
        if (!db.D_ExeSq(QString::fromLatin1(sq)))
            return false;
    return true;
}

// The trigram table made and filled (a table still filling has a name of its own).
bool hasTrigrams(zSvr& db) { return inSchema(db, QStringLiteral("msdocfts")); }

QList<const char*> listOf(const auto& statements) { return {std::begin(statements), std::end(statements)}; }

// Everything a fill keeps beside the pages: its triggers, its mark and its part.
bool dropFill(zSvr& db)
{
    return runAll(db, listOf(kFillDrop)) && db.D_ExeSq(QStringLiteral("DROP TABLE IF EXISTS msDocFtsPart"));
}

// The next few pages into the part. done: none were left.
bool fillFew(zSvr& db, bool& done)
{
    done = false;
    if (!db.D_ExeSq(QString::fromLatin1(kFillNext).arg(kFillFew - 1)) || !db.D_ExeSq(QString::fromLatin1(kFillPages)))
        return false;
    const QVariantList mark = db.R_Row(QString::fromLatin1(kFillDone));
    if (mark.size() != 2 || !mark.value(0).toBool())
        return false;
    done = mark.value(1).toBool();
    return true;
}

// One part of the fill: pages until it has held the file its time, or up to
// kFillPart; the last one (nothing left) names the table, sets its plain
// triggers and drops the mark, in the same write. done: that was the last.
bool fillPart(zSvr& db, bool& done)
{
    return inTran(db, [&] {
        QElapsedTimer held;
        held.start();
        int pages = 0;
        do {
            if (!fillFew(db, done))
                return false;
            pages += kFillFew;
        } while (!done && pages < kFillPart && held.elapsed() < kFillHoldMs);
        return !done
            || (runAll(db, listOf(kFillDrop)) && db.D_ExeSq(QString::fromLatin1(kFillName))
                && runAll(db, listOf(kFtsTriggers)));
    });
}

// The share of the pages a fill has reached, 0-100.
int filledShare(zSvr& db)
{
    return db
        .R_Val(
            QStringLiteral("SELECT (SELECT COUNT(*) FROM msDoc WHERE noDoc <= (SELECT upTo FROM msDocFtsUpTo)) * 100 "
                           "/ MAX(1, (SELECT COUNT(*) FROM msDoc))"),
            0)
        .toInt();
}

// Whether a fill the file holds agrees with itself (-1: the file could not
// tell, 0: no, 1: yes, 2: there is none).
int fillAgrees(zSvr& db)
{
    const QVariantList held = db.R_Row(QString::fromLatin1(kFillHeld));
    if (held.size() != 4)
        return -1;
    const int part = held.value(0).toInt(), sizes = held.value(1).toInt(), mark = held.value(2).toInt(),
              triggers = held.value(3).toInt();
    if (part + sizes + mark + triggers == 0)
        return 2;
    if (part != 1 || sizes != 1 || mark != 1 || triggers != 3)
        return 0;
    return db.R_Val(QString::fromLatin1(kFillAgrees), -1).toInt();
}

// A fill whose mark is lost, odd or not where its part ends, or whose table is
// gone under its triggers, would run for ever, name a part the whole index, or
// refuse every save: it goes, and the build begins again (an index whole
// beside it stays). Judged again once the file is taken: another program may
// have put it right meanwhile.
void settleFill(zSvr& db)
{
    if (db.engine() != zSvr::SQLite || fillAgrees(db) != 0)
        return;
    const bool dropped = inTran(db, [&] { return fillAgrees(db) == 0 && dropFill(db); });
    if (dropped)
        qWarning("zDbSchema: %s: the half-built page-text index did not agree with its mark; its part was dropped "
                 "and the index is built anew",
                 qUtf8Printable(db.sPath()));
    else if (fillAgrees(db) == 0)
        qWarning("zDbSchema: %s: the half-built page-text index does not agree with its mark and could not be "
                 "dropped: %s",
                 qUtf8Printable(db.sPath()), qUtf8Printable(db.sErr()));
}

// The parts skip the sync of their commit in the log's mode: a part need not
// be on the disk before the next begins (one a crash takes is filled again at
// the next opening, its mark gone with it), and on a busy disk that sync can
// hold the file for seconds; the next save's sync takes them along. A rollback
// journal (a file on a share) keeps its full sync: there a commit not synced
// can leave the file damaged after a power cut.
class QuickParts {
public:
    explicit QuickParts(zSvr& db) : m_db(db)
    {
        m_sync = db.R_Val(QStringLiteral("PRAGMA synchronous")).toString();
        const bool log = db.R_Val(QStringLiteral("PRAGMA journal_mode")).toString().toLower() == QLatin1String("wal");
        m_set = log && !db.bInTran() && !m_sync.isEmpty() && db.D_ExeSq(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    ~QuickParts()
    {
        if (m_set)
            m_db.D_ExeSq(QStringLiteral("PRAGMA synchronous=") + m_sync);
    }
    QuickParts(const QuickParts&) = delete;
    QuickParts& operator=(const QuickParts&) = delete;

private:
    zSvr& m_db;
    QString m_sync;
    bool m_set = false;
};

// Begins the fill unless one is under way; another program's that began it
// meanwhile is joined.
bool beginFill(zSvr& db)
{
    const QString part = QStringLiteral("msdocftspart");
    return inSchema(db, part) || inTran(db, [&] { return runAll(db, listOf(kFillStart)); }) || inSchema(db, part);
}

// Fills the trigram table from where an earlier fill stopped, step told the
// share filled after each part (false from it stops the fill there).
bool fillTrigrams(zSvr& db, const LateStep& step, const LatePause& pause)
{
    // an earlier version built the whole table while a fill was cut off
    if (hasTrigrams(db))
        return inTran(db, [&] { return dropFill(db); });
    if (!beginFill(db))
        return false;
    const QuickParts quick(db);
    for (bool done = false; !done;) {
        // a part fails where another program's fill ended the same index first
        if (!fillPart(db, done))
            return hasTrigrams(db) && !inSchema(db, QStringLiteral("msdocftspart"));
        if (done)
            break;
        // a stop asked during the pause ends it and begins no other part
        if (!pause)
            QThread::msleep(kFillGapMs);
        else if (!pause(kFillGapMs))
            return false;
        if (step && !step(filledShare(db)))
            return false;
    }
    return true;
}

// Another program may have built an index since the list was read.
QString ifMissing(const char* create)
{
    return QString::fromLatin1(create).replace(QStringLiteral("CREATE INDEX"),
                                               QStringLiteral("CREATE INDEX IF NOT EXISTS"));
}

bool buildFileIndex(zSvr& db, const QString& name, const LateStep& step, const LatePause& pause)
{
    if (name == QLatin1String("ixdocsz"))
        return db.D_ExeSq(ifMissing(kTitleIndex));
    if (name == QLatin1String("ixdocnosz"))
        return db.D_ExeSq(ifMissing(kTitlesByNo));
    if (name == QLatin1String("ixdocend")) {
        bool ok = hasTrigrams(db);
        for (const auto& part : kSqliteShort)
            if (ok && !inSchema(db, QString::fromLatin1(part[0])))
                ok = db.D_ExeSq(QString::fromLatin1(part[1]));
        return ok;
    }
    return fillTrigrams(db, step, pause);
}

void ensureSearchIndex(zSvr& db, bool late)
{
    if (db.engine() == zSvr::Postgres) {
        // pg_trgm is a trusted extension: the database's owner may add it
        db.D_ExeSq(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
        // the pair index of older databases, which the letter index replaces
        db.D_ExeSq(QStringLiteral("DROP INDEX IF EXISTS ixDocPairs"));
    }
    settleFill(db);
    // an opening that finds them all writes nothing
    if (!late)
        for (const LateIndex& ix : LateIndexes(db))
            BuildLate(db, ix, false);
}

bool setVersion(zSvr& db)
{
    return db.D_ExeSq(QStringLiteral("DELETE FROM kaVer"))
        && db.D_ExeSqB(QStringLiteral("INSERT INTO kaVer (noVer) VALUES (?)"), {nVersion});
}

// Adds missing tables and columns; an old file also gets unique indexes in
// place of the primary keys it was made without (duplicates leave them out).
bool addMissing(zSvr& db, const QSet<QString>& have)
{
    bool ok = true;
    const zSqlDialect::Engine e = dialectOf(db);
    for (const Table& t : tables()) {
        const QString name = QString::fromLatin1(t.name);
        if (!have.contains(name.toLower())) {
            ok = createTable(db, t) && ok;
            continue;
        }
        const QSet<QString> cols = lowerSet(db.DbColumns(name));
        for (const Col& c : t.cols)
            if (!cols.contains(QString::fromLatin1(c.name).toLower()))
                ok = db.D_ExeSq("ALTER TABLE " + name + " ADD COLUMN " + colDef(c, e, false)) && ok;
        if (t.key && !db.DbHasKey(name))
            db.D_ExeSq("CREATE UNIQUE INDEX IF NOT EXISTS ixKey" + name + " ON " + name + " (" + t.key + ")");
    }
    for (const char* ix : kIndexes)
        db.D_ExeSq(ifMissing(ix));
    return ok;
}

} // namespace

bool Create(zSvr& db)
{
    if (!db.bOpen() || db.bReadOnly())
        return false;
    const bool own = !db.bInTran() && db.D_Tran(0);
    bool ok = true;
    for (const Table& t : tables())
        ok = ok && createTable(db, t);
    for (const char* ix : kIndexes)
        ok = ok && db.D_ExeSq(QString::fromLatin1(ix));
    // The settings row: the default formats and the output defaults that the
    // publishing code assumes when a database has no row.
    ok = ok
        && db.D_ExeSqB(QStringLiteral("INSERT INTO kaUsr (DmFmt, HiPfold, HsPfold, HiPopS) VALUES (?, 1, 'Images', 3)"),
                       {Frmt::DefDmFmt()});
    ok = ok && setVersion(db);
    if (ok)
        ensureSearchIndex(db, false);
    if (own)
        db.D_Tran(ok ? 1 : 2);
    return ok;
}

bool Upgrade(zSvr& db, bool late)
{
    if (!db.bOpen() || db.bReadOnly())
        return false;
    const QSet<QString> have = lowerSet(db.DbTables());
    const bool doc = have.contains("msdoc") && have.contains("tbtree") && have.contains("kausr");
    if (!doc) {
        if (db.engine() == zSvr::Postgres && have.isEmpty())
            return Create(db);
        return true;
    }
    if (have.contains("kaver") && db.R_Val(QStringLiteral("SELECT MAX(noVer) FROM kaVer"), 0).toInt() >= nVersion) {
        ensureSearchIndex(db, late);
        return true;
    }
    const bool own = !db.bInTran() && db.D_Tran(0);
    const bool ok = addMissing(db, have) && setVersion(db);
    if (own)
        db.D_Tran(ok ? 1 : 2);
    if (ok)
        ensureSearchIndex(db, late);
    return ok;
}

bool CreateFile(const QString& path)
{
    const QFileInfo fi(path);
    if (fi.exists() || !QDir().mkpath(fi.absolutePath()))
        return false;
    // Built beside the target and renamed, so a failure leaves no half file.
    const QString tmp = fi.absoluteFilePath() + ".part";
    QFile::remove(tmp);
    {
        QFile f(tmp);
        if (!f.open(QIODevice::WriteOnly))
            return false;
    }
    bool ok = false;
    {
        zSvr db;
        ok = db.D_StDcDb(tmp) && Create(db);
        db.D_Close();
    }
    ok = ok && QFile::rename(tmp, fi.absoluteFilePath());
    if (!ok)
        QFile::remove(tmp);
    return ok;
}

namespace {
// The conditions of the substring index and the short-word parts: the pages
// a statement lists.
QString offeredCondition(const QString& pages) { return QStringLiteral("noDoc In (") + pages + ')'; }
} // namespace

QString SearchCondition(zSvr& db, const QString& word, QVariant& bind)
{
    // trigrams serve words of three characters or more; the engine's own
    // case-blind Like keeps the result exact
    if (db.engine() != zSvr::SQLite || word.toUcs4().size() < 3)
        return {};
    if (!lowerSet(db.DbTables()).contains(QStringLiteral("msdocfts")))
        return {};
    bind = QString('"' + QString(word).replace('"', QStringLiteral("\"\"")) + '"');
    return offeredCondition(QStringLiteral("Select rowid From msDocFts Where msDocFts Match ?"));
}

QString ShortCondition(zSvr& db, const QString& word, QVariantList& binds)
{
    const qsizetype n = word.toUcs4().size();
    if (db.engine() != zSvr::SQLite || n < 1 || n > 2 || !hasShortParts(db))
        return {};
    const ShortForms f = shortForms(word);
    if (f.fts.isEmpty())
        return {};
    const QString docs = vocabDocs(f, binds);
    return offeredCondition(docs + QStringLiteral(" Union All ") + endsWith(f.like, binds));
}

QString OfferedPages(const QString& cond)
{
    const QString head = offeredCondition(QString()).chopped(1);
    return cond.startsWith(head) && cond.endsWith(u')') ? cond.mid(head.size()).chopped(1) : QString();
}

qint64 ShortHits(zSvr& db, const QString& word, qint64 cap, QString* pages)
{
    const ShortForms f = shortForms(word);
    QVariantList binds, endBinds;
    const QString docs = vocabDocs(f, binds);
    const QString ends = endsWith(f.like, endBinds);
    // the word's trigrams up to limit, then the texts that end with it: the
    // trigrams read, the pages and their numbers (counted from the one list
    // once it is made: a second Distinct would gather the pages again)
    qint64 occ = -1, n = -1;
    const auto read = [&](qint64 limit) {
        const QVariantList r = db.R_Row("SELECT t, json_array_length(p), p FROM (SELECT COALESCE(SUM(v), 0) AS t, "
                                        "json_group_array(DISTINCT doc) AS p FROM (SELECT doc, 1 AS v FROM ("
                                            + docs + " LIMIT ?) UNION ALL SELECT noDoc, 0 FROM (" + ends + ")))",
                                        zBinds(binds + QVariantList{limit} + endBinds));
        occ = r.size() == 3 ? r.value(0).toLongLong() : -1;
        n = r.size() == 3 ? r.value(1).toLongLong() : -1;
        if (pages)
            *pages = r.value(2).toString();
    };
    // pages, not trigrams: a word repeated on the pages about it offers those
    // pages. Past cap trigrams that showed a page for every two or fewer, up
    // to eight times as many are read; a word most pages hold shows more.
    read(cap + 1);
    if (occ > cap) {
        if (n * 2 > cap)
            return -1;
        read(cap * 8 + 1);
        if (occ > cap * 8)
            return -1;
    }
    if (occ < 0 || n > cap)
        return -1;
    return n;
}

QString GramCondition(zSvr& db, const QString& word, QVariantList& binds)
{
    const qsizetype n = word.toUcs4().size();
    if (db.engine() != zSvr::Postgres || n < 1 || trigramsServe(word, trigramsDropJapanese(db)))
        return {};
    const bool index = db.memo(QStringLiteral("ixDocGrams"), [&] {
                             // one whose build still runs (or was cut off) serves no search
                             return db.R_Val(QStringLiteral("SELECT COALESCE((SELECT indisvalid FROM pg_index WHERE "
                                                            "indexrelid = to_regclass('ixdocgrams')), false)"),
                                             false);
                         }).toBool();
    if (!index)
        return {};
    binds << word;
    if (n == 1)
        return gramsSql(QStringLiteral("txDoc")) + QStringLiteral(" @> string_to_array(lower(?), NULL)");
    binds << word;
    return gramsSql(QStringLiteral("txDoc")) + " @> array_remove("
        + pairsSql(QStringLiteral("?"), QStringLiteral("(..)|.")) + ", '')";
}

bool TrigramsServe(zSvr& db, const QString& word)
{
    return db.engine() == zSvr::Postgres && trigramsServe(word, trigramsDropJapanese(db));
}

QString TitleWalk(zSvr& db)
{
    if (db.engine() != zSvr::SQLite || !hasTitleIndex(db))
        return {};
    return QStringLiteral(" INDEXED BY ixDocSz");
}

QString OfferedTitles(zSvr& db)
{
    const bool has = db.engine() == zSvr::SQLite
        && db.memo(QStringLiteral("titlesByNo"), [&] { return inSchema(db, QStringLiteral("ixdocnosz")); }).toBool();
    return has ? QStringLiteral(" INDEXED BY ixDocNoSz") : QString();
}

qint64 IndexedHits(zSvr& db, const QVariant& bind, qint64 cap, QString* pages)
{
    const QVariantList r = db.R_Row(QStringLiteral("SELECT COUNT(*), json_group_array(rowid) FROM (SELECT rowid FROM "
                                                   "msDocFts WHERE msDocFts MATCH ? LIMIT ?)"),
                                    zBinds{bind, cap + 1});
    const qint64 n = r.value(0, -1).toLongLong();
    if (n < 0 || n > cap)
        return -1;
    if (pages)
        *pages = r.value(1).toString();
    return n;
}

QList<LateIndex> LateIndexes(zSvr& db)
{
    QList<LateIndex> l;
    if (db.engine() == zSvr::Postgres) {
        // Servers before 12 have no view of builds in progress: there none is seen.
        const bool seesBuilds =
            db.R_Val(QStringLiteral("SELECT current_setting('server_version_num')::int >= 120000"), false).toBool();
        const QString building = seesBuilds
            ? QStringLiteral("EXISTS (SELECT 1 FROM pg_stat_progress_create_index WHERE index_relid = "
                             "to_regclass(?))")
            : QStringLiteral("(to_regclass(?) IS NOT NULL AND false)");
        for (const LatePart& p : kServerLate) {
            const QString name = QString::fromLatin1(p.name);
            // valid, cut off or missing; one another connection builds now is left to it
            const QVariantList r =
                db.R_Row(QStringLiteral("SELECT (SELECT indisvalid FROM pg_index WHERE indexrelid = to_regclass(?)), ")
                             + building,
                         zBinds{name, name});
            if (r.size() == 2 && !r.value(0).toBool() && !r.value(1).toBool())
                l.append({name, QString::fromUtf8(p.what), !r.value(0).isNull()});
        }
        return l;
    }
    if (db.engine() != zSvr::SQLite)
        return l;
    for (const LatePart& p : kFileLate) {
        const QString name = QString::fromLatin1(p.name);
        // a fill cut off leaves its part, whole table or not
        bool have = name != QLatin1String("ixdocend") && inSchema(db, name)
            && (name != QLatin1String("msdocfts") || !inSchema(db, QStringLiteral("msdocftspart")));
        if (name == QLatin1String("ixdocend")) {
            have = true;
            for (const auto& part : kSqliteShort)
                have = have && inSchema(db, QString::fromLatin1(part[0]));
        }
        if (!have)
            l.append({name, QString::fromUtf8(p.what), false});
    }
    return l;
}

bool BuildLate(zSvr& db, const LateIndex& ix, bool concurrently, const LateStep& step, const LatePause& pause)
{
    if (db.engine() == zSvr::SQLite)
        return buildFileIndex(db, ix.name, step, pause);
    const QString how = concurrently ? QStringLiteral("CREATE INDEX CONCURRENTLY") : QStringLiteral("CREATE INDEX");
    if (ix.cutOff
        && !db.D_ExeSq((concurrently ? QStringLiteral("DROP INDEX CONCURRENTLY IF EXISTS ")
                                     : QStringLiteral("DROP INDEX IF EXISTS "))
                       + ix.name))
        return false;
    return db.D_ExeSq(serverIndexSql(ix.name).replace(QStringLiteral("CREATE INDEX"), how + " IF NOT EXISTS"));
}

QString MotoPath() { return gUsrFd + QStringLiteral("Dbs/Moto.txdb"); }

bool ChkMoto()
{
    if (gUsrFd.isEmpty())
        return false;
    return QFileInfo(MotoPath()).isFile() || CreateFile(MotoPath());
}

} // namespace zDbSchema
