#include "tree/TreeSearch.h"

#include "core/zDbSchema.h"
#include "core/zSvr.h"
#include "platform/base/Background.h"
#include "platform/base/Prompt.h"
#include "tree/TitleRanks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

Q_DECLARE_METATYPE(uTrXPageRows::Row)

namespace {

// More rows than the list shows on a screen.
constexpr int kFirstBatch = 64;
constexpr int kMaxBatch = 8192;
// Pages an index offers for a word beyond which the word counts as one most
// pages hold.
constexpr qint64 kShortCap = 16384;
// Hits of a word the server reads whole and sorts where no index narrows it,
// beyond which it walks the titles for them.
constexpr qint64 kOffered = 8192;
// Titles a search tries first, and the titles its walk may try for the first
// screen of hits before reading the hits through an index costs less: a word
// a page in 64 holds (as those first titles foretell) or more is walked.
constexpr int kProbed = 256;
constexpr int kWalked = 4096;
// Hits among those first titles from which the first screen of a word the
// substring index serves tries the texts of the titles alone (a screen within
// about a thousand of them) rather than the index's list of its pages.
constexpr int kThick = 16;
// Pages a search samples on the server for where its hits stand in title
// order, and the hits it aims at in each stretch of titles it then reads.
constexpr int kSampled = 512;
constexpr int kStretch = 4 * kFirstBatch;

// Walks the hits of a search in title order, a batch per statement, each
// starting after the last row of the batch before: the first batch costs the
// rows it walks, not a sort of every hit, and no statement holds the file for
// the whole search. Untitled pages form a group of their own, first on SQLite
// and last on PostgreSQL, as an Order By of the title puts them.
class HitReader {
public:
    // texts, when above 0: the first batch of titled pages tries the texts of
    // at most that many titles by the text tests alone, for a word the first
    // titles show, whose index would list every page it offers before the
    // first hit; the batches after it go on from the last title tried.
    HitReader(zSvr& db, const TreeSearch::Query& q, int texts = 0)
        : m_db(db), m_q(q), m_texts(q.exact.isEmpty() ? 0 : texts)
    {
    }
    bool done() const { return m_phase > 1; }
    // The next batch of at most n rows; false when the statement failed.
    bool next(int n, QList<TreeSearch::Row>& out)
    {
        const bool nulls = (m_phase == 0) == m_q.nullsFirst;
        const int texts = nulls ? 0 : std::exchange(m_texts, 0);
        const bool tried = texts > 0;
        QVariantList bound;
        if (tried && !lastTried(texts, bound))
            return false;
        QVariantList binds;
        const QString sq = tried ? triedStatement(n, bound, binds) : statement(n, binds);
        zAry rows;
        qint64 got = 0;
        if (!m_db.R_Ary(sq, rows, got, zBinds(binds)))
            return false;
        for (const QVariantList& row : rows.rows) {
            m_started = true;
            m_no = row.value(0).toInt();
            m_title = row.value(1).toString();
            // a page renamed between two batches is listed once
            if (!m_seen.contains(m_no)) {
                m_seen.insert(m_no);
                out.append({m_title, m_no});
            }
        }
        if (got < n && tried && !bound.isEmpty()) {
            // the titles tried held fewer hits: the walk goes on after the last of them
            m_started = true;
            m_title = bound.value(0).toString();
            m_no = bound.value(1).toInt();
        } else if (got < n) {
            ++m_phase;
            m_started = false;
        }
        return true;
    }

private:
    // Where the titled pages after the last row start.
    QString titledFrom(QVariantList& binds) const
    {
        if (!m_started)
            return QStringLiteral("szDoc Is Not Null");
        binds << m_title << m_no;
        return QStringLiteral("(szDoc, noDoc) > (?, ?)");
    }

    QString statement(int n, QVariantList& binds) const
    {
        const bool nulls = (m_phase == 0) == m_q.nullsFirst;
        QString sq = QStringLiteral("Select noDoc, szDoc From msDoc") + m_q.walk + QStringLiteral(" Where ");
        if (nulls) {
            sq += QStringLiteral("szDoc Is Null");
            if (m_started) {
                sq += QStringLiteral(" And noDoc > ?");
                binds << m_no;
            }
        } else {
            sq += titledFrom(binds);
        }
        if (!m_q.where.isEmpty())
            sq += QStringLiteral(" And ") + m_q.where;
        binds += m_q.binds;
        sq += nulls ? QStringLiteral(" Order By noDoc") : QStringLiteral(" Order By szDoc, noDoc");
        binds << n;
        return sq + QStringLiteral(" Limit ?");
    }

    // The title and page of the last of the texts titles the first batch
    // tries (none when fewer titles are left); false when the statement failed.
    bool lastTried(int texts, QVariantList& bound) const
    {
        QVariantList binds;
        const QString sq = QStringLiteral("Select szDoc, noDoc From msDoc") + m_q.walk + QStringLiteral(" Where ")
            + titledFrom(binds) + QStringLiteral(" Order By szDoc, noDoc Limit 1 Offset ?");
        binds << texts - 1;
        zAry rows;
        qint64 got = 0;
        if (!m_db.R_Ary(sq, rows, got, zBinds(binds)))
            return false;
        if (got > 0)
            bound = rows.rows.first();
        return true;
    }

    // The hits among the titles up to bound (all that are left without one)
    // by the text tests alone.
    QString triedStatement(int n, const QVariantList& bound, QVariantList& binds) const
    {
        QString sq =
            QStringLiteral("Select noDoc, szDoc From msDoc") + m_q.walk + QStringLiteral(" Where ") + titledFrom(binds);
        if (!bound.isEmpty()) {
            sq += QStringLiteral(" And (szDoc, noDoc) <= (?, ?)");
            binds += bound;
        }
        sq += QStringLiteral(" And ") + m_q.exact + QStringLiteral(" Order By szDoc, noDoc Limit ?");
        binds += m_q.exactBinds;
        binds << n;
        return sq;
    }

    zSvr& m_db;
    const TreeSearch::Query& m_q;
    int m_texts = 0;
    int m_phase = 0;
    bool m_started = false;
    QString m_title;
    qint32 m_no = 0;
    QSet<qint32> m_seen;
};

// Settings of the server's planner for one read, as set before after it (left
// alone inside the window's transaction, where a failed statement would leave
// them so).
class PlannerSet {
public:
    using Setting = std::pair<QString, QString>; // name, value
    // one statement each way: a round trip to the server costs what a small read does
    PlannerSet(zSvr& db, const QList<Setting>& settings) : m_db(db)
    {
        if (db.engine() != zSvr::Postgres || db.bInTran())
            return;
        QStringList was, set;
        QVariantList names, binds;
        for (const Setting& s : settings) {
            was << QStringLiteral("current_setting(?)");
            set << QStringLiteral("set_config(?, ?, false)");
            names << s.first;
            binds << s.first << s.second;
        }
        const QVariantList r =
            db.R_Row(QStringLiteral("Select ") + (was + set).join(QStringLiteral(", ")), zBinds(names + binds));
        for (qsizetype i = 0; i < settings.size(); ++i)
            m_was << settings[i].first << r.value(i, QStringLiteral("on")).toString();
    }
    ~PlannerSet()
    {
        if (m_was.isEmpty())
            return;
        QStringList set;
        for (qsizetype i = 0; i < m_was.size(); i += 2)
            set << QStringLiteral("set_config(?, ?, false)");
        m_db.R_Row(QStringLiteral("Select ") + set.join(QStringLiteral(", ")), zBinds(m_was));
    }
    PlannerSet(const PlannerSet&) = delete;
    PlannerSet& operator=(const PlannerSet&) = delete;

private:
    zSvr& m_db;
    QVariantList m_was; // each name followed by its setting before
};

// Plans of the server's planner left out for one read.
class PlannerOff : public PlannerSet {
public:
    PlannerOff(zSvr& db, const QStringList& names) : PlannerSet(db, offs(names)) { }

private:
    static QList<Setting> offs(const QStringList& names)
    {
        QList<Setting> l;
        for (const QString& n : names)
            l.append({n, QStringLiteral("off")});
        return l;
    }
};

// Whether the first titles the walk meets foretell a screen of hits within
// kWalked titles, or are all the titles there are: the word is one a walk
// finds soon. hits, when given, gets the hits among those titles.
bool walkServes(zSvr& db, const TreeSearch::Query& q, bool& serves, int* hits = nullptr)
{
    const QVariantList r = db.R_Row(QStringLiteral("Select Count(*), Count(*) Filter (Where ") + q.exact
                                        + QStringLiteral(") From (Select txDoc From msDoc Where szDoc Is Not Null "
                                                         "Order By szDoc, noDoc Limit ?) w"),
                                    zBinds(q.exactBinds + QVariantList{kProbed}));
    if (r.size() < 2)
        return false;
    serves = r.value(0).toInt() < kProbed || r.value(1).toInt() * kWalked >= kFirstBatch * kProbed;
    if (hits)
        *hits = r.value(1).toInt();
    return true;
}

// The hits of a word fewer than most pages hold on the server where no index
// narrows it (one still being built), read whole and sorted. Sequential scans
// are off meanwhile, for an index that stands by then. few is false (and out
// empty) when there are more than most.
bool readFew(zSvr& db, const TreeSearch::Query& q, qint64 most, QList<TreeSearch::Row>& out, bool& few)
{
    few = false;
    zAry rows;
    qint64 n = 0;
    const PlannerOff off(db, {QStringLiteral("enable_seqscan")});
    const QString sq = QStringLiteral("Select noDoc, szDoc From (Select noDoc, szDoc From msDoc Where ") + q.where
        + QStringLiteral(" Limit ?) c Order By szDoc, noDoc");
    const bool ok = db.R_Ary(sq, rows, n, zBinds(q.binds + QVariantList{most + 1}));
    if (!ok)
        return false;
    few = n <= most;
    for (int i = 0; few && i < n; ++i)
        out.append({rows(1, i).toString(), rows(0, i).toInt()});
    return true;
}

// A condition that narrows a search to a superset of its hits through an
// index, and the pages it offers (counted on SQLite only).
struct Narrowing {
    QString cond;
    QVariantList binds;
    qint64 pages = 0;
    bool inWhere = false; // the search's where holds it already
    bool many = false; // in a file, the words' narrowings together, each offering more pages than the cap
};

// The narrowings of the words that offer at most cap pages.
QList<Narrowing> narrowings(zSvr& db, const TreeSearch::Query& q, qint64 cap)
{
    QList<Narrowing> l;
    // the index is asked once: the numbers it gives stand for its condition
    const QString listed = QStringLiteral("noDoc In (Select value From json_each(?))");
    for (const QVariant& w : q.indexed) {
        QString pages;
        if (const qint64 n = zDbSchema::IndexedHits(db, w, cap, &pages); n >= 0)
            l.append({listed, {pages}, n, true});
    }
    for (const QString& w : q.shorts) {
        QString pages;
        if (const qint64 n = zDbSchema::ShortHits(db, w, cap, &pages); n >= 0)
            l.append({listed, {pages}, n, false});
    }
    return l;
}

// The narrowing that offers the fewest pages, null without any.
const Narrowing* fewest(const QList<Narrowing>& l)
{
    const auto f =
        std::min_element(l.begin(), l.end(), [](const Narrowing& a, const Narrowing& b) { return a.pages < b.pages; });
    return f == l.end() ? nullptr : &*f;
}

// Whether the pages a narrowing offers stand so thick among the first titles
// of the walk that it meets a screen of them within kWalked titles: a walk
// then costs less than putting every page offered in title order.
bool walkMeets(zSvr& db, const TreeSearch::Query& q, const Narrowing& by)
{
    const int k = db.R_Val(QStringLiteral("Select Count(*) From (Select noDoc From msDoc") + q.walk
                               + QStringLiteral(" Order By szDoc, noDoc Limit ?) Where ") + by.cond,
                           0, zBinds(QVariantList{kProbed} + by.binds))
                      .toInt();
    return k * kWalked >= kFirstBatch * kProbed;
}

// Whether two rows (noDoc, szDoc) stand in title order as SQLite orders
// them: untitled first, titles by their bytes, then page numbers.
bool titleOrdered(const QVariantList& a, const QVariantList& b)
{
    const QVariant ta = a.value(1), tb = b.value(1);
    if (ta.isNull() != tb.isNull())
        return ta.isNull();
    const int c = ta.isNull() ? 0 : ta.toString().toUtf8().compare(tb.toString().toUtf8());
    return c != 0 ? c < 0 : a.value(0).toLongLong() <= b.value(0).toLongLong();
}

// The places in title order that the narrowings of all the words offer, a
// bit each. False where the order cannot serve: a statement failed, or a
// page offered is not in it.
bool markOffered(zSvr& db, const TreeSearch::Query& q, const TitleRanks& ranks, QVector<quint64>& all)
{
    all.fill(~quint64(0), (ranks.count() + 63) / 64);
    for (const TreeSearch::Query::Narrow& w : q.narrows) {
        const QString pages = zDbSchema::OfferedPages(w.cond);
        if (pages.isEmpty())
            return false;
        QVector<qint64> nos;
        if (!db.R_Numbers(pages, nos, w.binds))
            return false;
        QVector<quint64> marked(all.size(), 0);
        for (const qint64 no : nos) {
            const int r = no == qint32(no) ? ranks.rank(qint32(no)) : -1;
            if (r < 0)
                return false;
            marked[r / 64] |= quint64(1) << (r % 64);
        }
        for (qsizetype i = 0; i < all.size(); ++i)
            all[i] &= marked[i];
    }
    return true;
}

// The first screen of the pages the narrowings of all the words offer (each
// offering more than the cap), through the title order held for the file:
// the first places they all mark are read, however many pages they offer.
// False where that cannot serve (the order could not be read, a page offered
// or shown is not in it any more); rows is left empty then.
bool firstByRank(zSvr& db, const TreeSearch::Query& q, zAry& rows)
{
    const std::shared_ptr<TitleRanks> ranks = TitleRanks::Of(db, q.walk);
    QVector<quint64> all;
    if (!ranks || q.narrows.isEmpty() || !markOffered(db, q, *ranks, all))
        return false;
    QList<qint32> shown;
    QStringList list;
    for (int r = 0; r < ranks->count() && shown.size() < kFirstBatch; ++r)
        if (all[r / 64] >> (r % 64) & 1) {
            shown << ranks->page(r);
            list << QString::number(shown.last());
        }
    zAry read;
    qint64 k = 0;
    if (!db.R_Ary(QStringLiteral("Select noDoc, szDoc, ") + q.exact
                      + QStringLiteral(" From msDoc Where noDoc In (Select value From json_each(?))"),
                  read, k, zBinds(q.exactBinds + QVariantList{'[' + list.join(',') + ']'})))
        return false;
    QHash<qint32, QVariantList> byNo;
    for (const QVariantList& r : read.rows)
        byNo.insert(r.value(0).toInt(), r);
    for (const qint32 no : shown) {
        const QVariantList r = byNo.value(no);
        // a page gone since, or renamed out of the order read, leaves the
        // screen to the statement that sorts
        if (r.isEmpty() || (!rows.rows.isEmpty() && !titleOrdered(rows.rows.last(), r))) {
            rows.rows.clear();
            return false;
        }
        rows.rows.append(r);
    }
    return true;
}

// The first screen of the pages a narrowing offers: the first of them in title
// order as noDoc, szDoc and whether its text holds the search, in one
// statement a stretch of titles (bounds cut them; none: one stretch of all).
// On SQLite their titles come from the index by page number; on the server
// the offered pages are gathered apart (Offset 0 keeps them so), so that the
// planner cannot trade their index for a walk of every title in order.
// Either way a bounded sort keeps the first screen's.
bool firstOffered(zSvr& db, const TreeSearch::Query& q, const Narrowing& by, const QStringList& bounds, zAry& rows)
{
    if (by.many && firstByRank(db, q, rows))
        return true;
    // the planner, which cannot know that few pages offered sort early, would
    // rather try the text of each than join the title index to the
    // narrowing's: a row read costed high makes the join's fewer rows cheaper
    // (and no plan so costed waits for its compiling)
    const QList<PlannerSet::Setting> joinTitles{
        {QStringLiteral("enable_indexscan"), QStringLiteral("off")},
        {QStringLiteral("max_parallel_workers_per_gather"), QStringLiteral("0")},
        {QStringLiteral("cpu_tuple_cost"), QStringLiteral("100")},
        {QStringLiteral("jit"), QStringLiteral("off")},
    };
    const auto joined = bounds.isEmpty() ? nullptr : std::make_unique<PlannerSet>(db, joinTitles);
    for (qsizetype i = 0; i <= bounds.size() && rows.count() < kFirstBatch; ++i) {
        QString cond = '(' + by.cond + ')';
        QVariantList binds = by.binds;
        if (i > 0) {
            cond += i < bounds.size() ? QStringLiteral(" And szDoc > ?")
                                      : QStringLiteral(" And (szDoc > ? Or szDoc Is Null)");
            binds << bounds[i - 1];
        }
        if (i < bounds.size()) {
            cond += QStringLiteral(" And szDoc <= ?");
            binds << bounds[i];
        }
        const QString offered = db.engine() == zSvr::Postgres
            ? QStringLiteral("(Select noDoc, szDoc From msDoc Where ") + cond + QStringLiteral(" Offset 0) o")
            : QStringLiteral("msDoc") + zDbSchema::OfferedTitles(db) + QStringLiteral(" Where ") + cond;
        zAry more;
        qint64 n = 0;
        if (!db.R_Ary(QStringLiteral("Select f.noDoc, f.szDoc, (Select ") + q.exact
                          + QStringLiteral(" From msDoc m Where m.noDoc = f.noDoc) From (Select noDoc, szDoc From ")
                          + offered + QStringLiteral(" Order By szDoc, noDoc Limit ?) f Order By f.szDoc, f.noDoc"),
                      more, n, zBinds(q.exactBinds + binds + QVariantList{kFirstBatch - rows.count()})))
            return false;
        rows.rows += more.rows;
    }
    return true;
}

// Titles that cut the server's pages into stretches of about kStretch hits of
// a search each, in title order, foretold by the hits among kSampled pages
// spread over the page numbers; none when the sample holds too few hits to
// tell (a word so few pages hold costs little to read whole), or when its
// first eighth holds fewer than two (nor is the rest sampled then: a word on
// fewer than some 3% of the pages). False when a statement failed.
bool stretchBounds(zSvr& db, const TreeSearch::Query& q, QStringList& bounds)
{
    // the page numbers are spread by a multiplicative hash of 1 to the pages sampled
    const QString sq =
        QStringLiteral("Select s.szDoc, s.span From (Select m.szDoc, r.span, ") + q.exact
        + QStringLiteral(
            " As hit From msDoc m, (Select Cast(Max(noDoc) As bigint) - Min(noDoc) + 1 As span, Min(noDoc) As lo From "
            "msDoc) r Where m.noDoc = Any(Array(Select Cast(r.lo + i * 2654435761 % r.span As integer) "
            "From generate_series(1, ?) i))) s Where s.hit And s.szDoc Is Not Null Order By s.szDoc");
    zAry rows;
    qint64 n = 0;
    // pages sampled, and the hits among them below which the word is read whole
    const std::pair<int, int> stages[] = {{kSampled / 8, 2}, {kSampled, 1}};
    for (const auto& [sampled, least] : stages) {
        if (!db.R_Ary(sq, rows, n, zBinds(q.exactBinds + QVariantList{sampled})))
            return false;
        if (n < least)
            return true;
    }
    // each page sampled stands for span / kSampled pages
    const qint64 span = rows(1, 0).toLongLong();
    const qint64 every = qMax<qint64>(1, (qint64(kStretch) * kSampled + span - 1) / span);
    for (qint64 i = every - 1; i < n; i += every)
        if (const QString t = rows(0, int(i)).toString(); bounds.isEmpty() || bounds.last() != t)
            bounds << t;
    return true;
}

// The pages after row last (noDoc, szDoc) in title order: untitled pages come
// first on SQLite and last on the server, as an Order By of the title puts them.
QString afterRow(zSvr& db, const QVariantList& last, QVariantList& binds)
{
    const bool untitledLast = db.engine() == zSvr::Postgres;
    if (last.value(1).isNull()) {
        binds << last.value(0);
        return untitledLast ? QStringLiteral(" And szDoc Is Null And noDoc > ?")
                            : QStringLiteral(" And (szDoc Is Not Null Or noDoc > ?)");
    }
    binds << last.value(1) << last.value(0);
    return untitledLast ? QStringLiteral(" And (szDoc Is Null Or (szDoc, noDoc) > (?, ?))")
                        : QStringLiteral(" And (szDoc, noDoc) > (?, ?)");
}

// The hits among the pages a narrowing offers: the first screen from the first
// pages offered alone, then the rest read and sorted without their texts, and
// their texts tried a batch at a time in that order, so that no screen waits
// for a text beyond its own pages' however their titles sort.
bool readOffered(zSvr& db, const TreeSearch::Query& q, const Narrowing& by, const QStringList& bounds,
                 const std::atomic<bool>& stop, const std::function<void(const QList<TreeSearch::Row>&)>& give,
                 int& count)
{
    const bool server = db.engine() == zSvr::Postgres;
    zAry pages;
    qint64 n = 0;
    QSet<qint32> shown; // pages of the first screen, listed once however they are renamed
    {
        // the server's planner would rather work out every page's letters than
        // take the index for letters most pages hold
        const PlannerOff off(db, {QStringLiteral("enable_seqscan")});
        zAry first;
        if (!firstOffered(db, q, by, bounds, first))
            return false;
        QList<TreeSearch::Row> batch;
        for (const QVariantList& r : first.rows) {
            shown.insert(r.value(0).toInt());
            if (r.value(2).toBool())
                batch.append({r.value(1).toString(), r.value(0).toInt()});
        }
        count += int(batch.size());
        if (!batch.isEmpty() && !stop)
            give(batch);
        if (first.rows.size() < kFirstBatch || stop)
            return true;
        QVariantList afterBinds;
        const QString after = afterRow(db, first.rows.last(), afterBinds);
        if (!db.R_Ary(QStringLiteral("Select noDoc, szDoc From msDoc") + zDbSchema::OfferedTitles(db)
                          + QStringLiteral(" Where ") + by.cond + after + QStringLiteral(" Order By szDoc, noDoc"),
                      pages, n, zBinds(by.binds + afterBinds)))
            return false;
    }
    const QString sq = QStringLiteral("Select noDoc From msDoc Where ")
        + (server ? QStringLiteral("noDoc = Any(Cast(? As integer Array))")
                  : QStringLiteral("noDoc In (Select value From json_each(?))"))
        + QStringLiteral(" And ") + q.exact;
    int size = kFirstBatch;
    for (qsizetype from = 0; from < n && !stop; from += size, size = qMin(size * 2, kMaxBatch)) {
        const qsizetype to = qMin<qsizetype>(from + size, n);
        QStringList nos;
        for (qsizetype i = from; i < to; ++i)
            nos << pages.rows.at(i).value(0).toString();
        const QString list = server ? '{' + nos.join(',') + '}' : '[' + nos.join(',') + ']';
        zAry held;
        qint64 k = 0;
        if (!db.R_Ary(sq, held, k, zBinds(QVariantList{list} + q.exactBinds)))
            return false;
        QSet<qint32> hit;
        for (const QVariantList& r : held.rows)
            hit.insert(r.value(0).toInt());
        QList<TreeSearch::Row> batch;
        for (qsizetype i = from; i < to; ++i)
            if (const qint32 no = pages.rows.at(i).value(0).toInt(); hit.contains(no) && !shown.contains(no))
                batch.append({pages.rows.at(i).value(1).toString(), no});
        count += int(batch.size());
        if (!batch.isEmpty() && !stop)
            give(batch);
    }
    return true;
}

// Whether the pages a narrowing offers on the server fill a screen: fewer are
// read at once in title order rather than walking every title for them.
bool offersScreen(zSvr& db, const Narrowing& by, bool& fills)
{
    // the planner would rather try each page in the order of a btree index
    const PlannerOff off(db, {QStringLiteral("enable_seqscan"), QStringLiteral("enable_indexscan")});
    const QVariant n = db.R_Val(QStringLiteral("Select Count(*) From (Select 1 From msDoc Where ") + by.cond
                                    + QStringLiteral(" Limit ?) o"),
                                QVariant(), zBinds(by.binds + QVariantList{kFirstBatch}));
    fills = n.toInt() >= kFirstBatch;
    return n.isValid();
}

// The hits of a word on the server where the first titles show none of them,
// or its index offers fewer pages than a screen: through the pages its letter
// index or trigram index offers, or where neither serves (an index still
// being built), for a word few pages hold, read whole and sorted. False when a
// statement failed; done when they were given. Else texts gets the titles the
// first screen tries by their texts alone: the pages the index offers for a
// word that shares its trigrams or letters with others can be many more than
// its hits, and the first screen then costs what those titles do, not them.
bool readFewOnServer(zSvr& db, const TreeSearch::Query& q, const std::atomic<bool>& stop,
                     const std::function<void(const QList<TreeSearch::Row>&)>& give, int& count, bool& done, int& texts)
{
    done = false;
    if (q.where.isEmpty())
        return true;
    const bool indexed = !q.grams.isEmpty() || q.trigrams;
    const Narrowing by = q.grams.isEmpty() ? Narrowing{q.where, q.binds} : Narrowing{q.grams, q.gramBinds};
    bool walk = true;
    int probed = 0;
    if (!walkServes(db, q, walk, &probed))
        return false;
    // the first titles hold hits (or are all there are): the first screen
    // from their texts, unless the index offers fewer pages than a screen,
    // which are read whole in title order; a word they show thick from the
    // titles after them too, a screen within about a thousand of them
    const bool soon = walk || probed > 0;
    const bool few = soon && indexed && probed < kFirstBatch;
    if (few && !offersScreen(db, by, walk))
        return false;
    if (soon && (walk || !few)) {
        texts = probed >= kThick ? kWalked : kProbed;
        return true;
    }
    if (indexed) {
        done = true;
        QStringList bounds;
        return (few || stretchBounds(db, q, bounds)) && readOffered(db, q, by, bounds, stop, give, count);
    }
    QList<TreeSearch::Row> all;
    if (!readFew(db, q, kOffered, all, done))
        return false;
    if (done) {
        count = int(all.size());
        if (!all.isEmpty() && !stop)
            give(all);
    }
    return true;
}

// The road of a search in a file whose first titles do not show it thick:
// false when the pages an index offers were read in title order (or a
// statement failed: ok false), else the walk's conditions in query. walk:
// the first titles foretell a screen soon (probed: they were tried already).
bool fileNarrowed(zSvr& db, const TreeSearch::Query& asked, bool walk, bool probed, TreeSearch::Query& query,
                  const std::atomic<bool>& stop, const std::function<void(const QList<TreeSearch::Row>&)>& give,
                  int& count, bool& ok)
{
    ok = true;
    QList<Narrowing> l = narrowings(db, asked, kShortCap);
    // fewer pages than a screen would have the walk go through every title
    if (const Narrowing* by = fewest(l); by && (by->pages < kFirstBatch || !walkMeets(db, asked, *by))) {
        ok = readOffered(db, asked, *by, {}, stop, give, count);
        return false;
    }
    // words more pages hold than the cap, which the first titles do not
    // show thick: the pages their index offers are put in title order
    // rather than walking every title before them
    if (l.isEmpty() && !asked.narrows.isEmpty() && !probed && !walkServes(db, asked, walk)) {
        ok = false;
        return false;
    }
    if (l.isEmpty() && !walk) {
        Narrowing all;
        QStringList conds;
        for (const TreeSearch::Query::Narrow& n : asked.narrows) {
            conds << n.cond;
            all.binds += n.binds;
        }
        all.cond = conds.join(QStringLiteral(" And "));
        all.many = true;
        ok = readOffered(db, asked, all, {}, stop, give, count);
        return false;
    }
    for (const Narrowing& n : l)
        if (!n.inWhere) {
            query.where += QStringLiteral(" And ") + n.cond;
            query.binds += n.binds;
        }
    return true;
}

// Hands the hits on in batches that grow as they keep coming. False when a
// statement failed; count holds the rows read. On SQLite the pages the
// index offers for a word are read in title order instead of walking every
// title for them, unless the first titles show them thick enough for a walk
// (thick: the first screen from those titles' texts alone); the walk takes
// the narrowing of the short words that do not offer too many. On the server
// any hit among the first titles has the first screen from their texts alone.
bool readRows(zSvr& db, const TreeSearch::Query& asked, const std::atomic<bool>& stop,
              const std::function<void(const QList<TreeSearch::Row>&)>& give, int& count)
{
    count = 0;
    TreeSearch::Query query = asked;
    int texts = 0; // titles the first screen tries by their texts alone
    if (db.engine() == zSvr::SQLite) {
        // a word the first titles show thick has its first screen from the
        // texts of those titles: its index would list every page it offers first
        bool walk = true;
        int probed = 0;
        const bool probe = !asked.indexed.isEmpty();
        if (probe && !walkServes(db, asked, walk, &probed))
            return false;
        if (probe && probed >= kThick) {
            texts = kWalked;
        } else if (bool ok = true; !fileNarrowed(db, asked, walk, probe, query, stop, give, count, ok)) {
            return ok;
        }
    } else {
        bool done = false;
        if (!readFewOnServer(db, query, stop, give, count, done, texts))
            return false;
        if (done)
            return true;
    }
    HitReader r(db, query, texts);
    int size = kFirstBatch;
    while (!stop && !r.done()) {
        QList<TreeSearch::Row> batch;
        // the first screen walks the titles in order, which the server's
        // planner would trade for reading every hit through an index and
        // sorting them (as it may for the larger batches after it)
        auto off = size == kFirstBatch ? std::make_unique<PlannerOff>(
                       db, QStringList{QStringLiteral("enable_seqscan"), QStringLiteral("enable_bitmapscan")})
                                       : nullptr;
        if (!r.next(size, batch))
            return false;
        off.reset();
        count += int(batch.size());
        if (!batch.isEmpty() && !stop)
            give(batch);
        size = qMin(size * 2, kMaxBatch);
    }
    return true;
}

// Search threads still running; at exit each is stopped and waited for.
QList<QPointer<QThread>>& threads()
{
    static QList<QPointer<QThread>> l;
    return l;
}

// How the end ends a search's statement from the window's thread when it
// has not stopped by the deadline (a server that no longer answers has the
// connection's socket shut, a file's statement is interrupted); set by the
// search's thread while the connection is open, never for a closed one.
class ConnectionCut {
public:
    void set(const zSvr& db)
    {
        const std::function<void()> cut = db.Cutter();
        const QMutexLocker l(&m_lock);
        m_cut = cut ? cut : db.Interrupter();
    }
    void clear()
    {
        const QMutexLocker l(&m_lock);
        m_cut = nullptr;
    }
    void cut()
    {
        const QMutexLocker l(&m_lock);
        if (m_cut)
            m_cut();
    }

private:
    QMutex m_lock;
    std::function<void()> m_cut;
};

} // namespace

// One search on its own thread and connection. It lives on the window's
// thread; its signals reach TreeSearch queued, tagged with the search's number.
class TreeSearchJob : public QObject {
    Q_OBJECT
public:
    std::atomic<bool> stop = false;
    ConnectionCut cut; // of its own connection

    // On a connection of its own for this search.
    void runFresh(const zSvr::ReaderSource& src, quint64 gen, const TreeSearch::Query& query)
    {
        zSvr db;
        int count = 0;
        bool read = db.D_OpenReader(src);
        if (read) {
            cut.set(db);
            read = this->read(db, gen, query, count);
            cut.clear();
        }
        emit done(gen, count, read);
    }
    // Hands the rows on in batches; false when a statement failed (a file
    // locked past the wait, a connection lost), count the rows read.
    bool read(zSvr& db, quint64 gen, const TreeSearch::Query& query, int& count)
    {
        return readRows(
            db, query, stop, [&](const QList<TreeSearch::Row>& b) { emit batch(gen, b); }, count);
    }

signals:
    void batch(quint64 gen, const QList<uTrXPageRows::Row>& rows);
    void done(quint64 gen, int count, bool read);
};

namespace {

// The kept reader: one thread whose connection stays open between searches
// while the window's database stays the one it opened (its page cache stays
// warm and a server connection is not set up again for each search). It runs
// one search at a time; a search that finds it busy gets a thread and a
// connection of its own. The connection closes after a minute without searches.
class KeptReader : public QObject {
public:
    static KeptReader& get()
    {
        KeptReader* r = made();
        // again after an end that stopped it (a test's next window)
        if (!r->m_thread.isRunning()) {
            r->m_ending = false;
            r->m_thread.start();
        }
        return *r;
    }
    // The one there is, its thread as it is (the end's stops start none).
    static KeptReader* made()
    {
        static KeptReader* r = [] {
            auto* k = new KeptReader;
            k->moveToThread(&k->m_thread);
            connect(
                &zSvr::inst(), &zSvr::eClosing, k, [k] { k->drop(); }, Qt::DirectConnection);
            return k;
        }();
        return r;
    }

    // False when it is busy with another search.
    bool take(TreeSearchJob* job, const zSvr::ReaderSource& src, quint64 gen, const TreeSearch::Query& query)
    {
        if (m_busy.exchange(true))
            return false;
        QMetaObject::invokeMethod(this, [=, this] {
            int count = 0;
            const bool read = open(src) && job->read(*m_db, gen, query, count);
            if (!read)
                close(); // the next search opens afresh
            m_idle.start();
            // free before the owner hears of the end, so that its next search finds it so
            m_busy = false;
            emit job->done(gen, count, read);
            job->deleteLater();
            // after the end is told: a search given meanwhile waits here no
            // longer than it would read the order itself
            if (read && !m_ending)
                keepOrder();
        });
        return true;
    }

    // Opens the connection before the first search, runs the searches given
    // (each to its first rows) once and reads a file's title order: the first
    // search after an opening then costs what later ones do. Left out while a
    // search runs (that one opens it). The idle closing waits for the first search.
    void warm(const zSvr::ReaderSource& src, const QList<TreeSearch::Query>& probes)
    {
        QMetaObject::invokeMethod(this, [=, this] {
            if (m_busy || !open(src))
                return;
            for (const TreeSearch::Query& q : probes) {
                if (m_ending)
                    return;
                int count = 0;
                std::atomic<bool> enough = false;
                readRows(
                    *m_db, q, enough, [&](const QList<TreeSearch::Row>&) { enough = true; }, count);
            }
            if (!m_ending)
                keepOrder();
        });
    }

    // The title order a word on many pages of a file is put in, read again
    // here once the file changed, rather than by the next search that needs it.
    void keepOrder() { TitleRanks::Of(*m_db, zDbSchema::TitleWalk(*m_db)); }

    // The window's database closes: the kept connection closes first (after a
    // search still running), so a file is left whole by the last to close it
    // and a server is left no session of the program's.
    void drop()
    {
        // at the end the stop closes it, or it was cut off and is not waited for
        if (m_thread.isRunning() && !m_ending)
            QMetaObject::invokeMethod(
                this, [this] { close(); }, Qt::BlockingQueuedConnection);
    }

    // At exit: the connection closes on its own thread, and the thread ends;
    // asked here, waited for by waitStopped.
    void askStop()
    {
        m_ending = true; // the opening's searches go no further
        QMetaObject::invokeMethod(
            this,
            [this] {
                close();
                m_thread.quit();
            },
            Qt::QueuedConnection);
    }
    bool waitStopped(QDeadlineTimer deadline)
    {
        if (!m_thread.wait(deadline))
            return false;
        m_ending = false;
        return true;
    }
    // A statement that waits for a server that no longer answers fails at once.
    void cutOff() { m_cut.cut(); }

private:
    KeptReader()
    {
        m_idle.setSingleShot(true);
        m_idle.setInterval(60000);
        m_idle.moveToThread(&m_thread);
        connect(&m_idle, &QTimer::timeout, this, [this] { close(); });
    }

    bool open(const zSvr::ReaderSource& src)
    {
        m_idle.stop();
        if (m_db && m_src.conn == src.conn && m_src.opening == src.opening)
            return true;
        close();
        m_db = std::make_unique<zSvr>();
        m_src = src;
        if (m_db->D_OpenReader(src)) {
            m_cut.set(*m_db);
            return true;
        }
        m_db.reset();
        return false;
    }
    void close()
    {
        m_cut.clear();
        m_db.reset();
    }

    QThread m_thread;
    QTimer m_idle;
    std::atomic<bool> m_busy = false;
    std::atomic<bool> m_ending = false;
    std::unique_ptr<zSvr> m_db; // on the reader's thread only
    zSvr::ReaderSource m_src;
    ConnectionCut m_cut; // of m_db
};

bool keptStarted = false;
bool owned = false;

// Searches under way, each told to stop at the end.
QList<QPointer<TreeSearchJob>>& jobs()
{
    static QList<QPointer<TreeSearchJob>> l;
    return l;
}
// Searches told to stop, until they have ended or been cut off.
QList<QPointer<TreeSearchJob>>& stopping()
{
    static QList<QPointer<TreeSearchJob>> l;
    return l;
}

void askAll()
{
    owned = false;
    for (const QPointer<TreeSearchJob>& j : std::exchange(jobs(), {}))
        if (j) {
            j->stop = true;
            stopping() << j;
        }
    if (keptStarted)
        KeptReader::get().askStop();
}

// What still runs is let go of: the threads end on their own once cut off.
void forgetAll()
{
    threads().clear();
    stopping().clear();
    keptStarted = false;
}

bool waitAll(QDeadlineTimer deadline)
{
    for (const QPointer<QThread>& t : threads())
        if (t && !t->wait(deadline))
            return false;
    if (keptStarted && !KeptReader::made()->waitStopped(deadline))
        return false;
    forgetAll();
    return true;
}

void cutAll()
{
    for (const QPointer<TreeSearchJob>& j : stopping())
        if (j)
            j->cut.cut();
    if (keptStarted)
        KeptReader::made()->cutOff();
    forgetAll();
}

// The searches' threads and the kept connection end with the program's other
// background work, before the database closes.
void startKept()
{
    keptStarted = true;
    if (!owned)
        Background::Add(Background::Part::Searches,
                        Background::Stopping{QStringLiteral("The tree search"), askAll, waitAll, cutAll});
    owned = true;
}

} // namespace

TreeSearch::TreeSearch(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<uTrXPageRows::Row>();
    qRegisterMetaType<QList<uTrXPageRows::Row>>();
}

TreeSearch::~TreeSearch() { cancel(); }

QString TreeSearch::Contains(const QString& word, QVariantList& binds, QVariantList* indexed)
{
    QVariant bind;
    const QString narrow = zDbSchema::SearchCondition(zSvr::inst(), word, bind);
    if (!narrow.isEmpty()) {
        binds << bind;
        if (indexed)
            *indexed << bind;
    }
    return (narrow.isEmpty() ? QString() : narrow + QStringLiteral(" And ")) + Holds(word, binds);
}

QString TreeSearch::Holds(const QString& word, QVariantList& binds)
{
    // The server's case-blind Like lowers every text it tries before looking;
    // a word without letters of two cases finds the same pages as it stands,
    // several times faster: by strpos, or where the trigram index serves the
    // word by the case-keeping Like (~~), which that index serves as well.
    zSvr& db = zSvr::inst();
    const QString like = '%' + zSvr::T_LikeEsc(word) + '%';
    if (db.engine() == zSvr::Postgres && word.toLower() == word && word.toUpper() == word) {
        const bool trigrams = zDbSchema::TrigramsServe(db, word);
        binds << (trigrams ? like : word);
        return trigrams ? QStringLiteral("txDoc ~~ ?") : QStringLiteral("strpos(txDoc, ?) > 0");
    }
    binds << like;
    return QStringLiteral("txDoc Like ? Escape '\\'");
}

QString TreeSearch::Where(const QString& text, QVariantList& binds, QVariantList* indexed)
{
    QStringList conds;
    for (const QString& w : text.trimmed().split(' ', Qt::SkipEmptyParts))
        conds << Contains(w, binds, indexed);
    return conds.join(QStringLiteral(" And "));
}

QString TreeSearch::Statement(const QString& text, QVariantList& binds)
{
    const QString where = Where(text, binds);
    return QStringLiteral("Select noDoc, szDoc From msDoc") + (where.isEmpty() ? QString() : " Where " + where)
        + QStringLiteral(" Order By szDoc, noDoc");
}

bool TreeSearch::bWordsOk(const QString& text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control) {
            Prompt::MsgBox(QStringLiteral("検索する文字に制御文字は使えません"), Prompt::Exclamation);
            return false;
        }
    return true;
}

TreeSearch::Query TreeSearch::queryOf(const QString& text)
{
    zSvr& src = zSvr::inst();
    Query q;
    q.where = Where(text, q.binds, &q.indexed);
    QStringList grams, likes;
    for (const QString& w : text.trimmed().split(' ', Qt::SkipEmptyParts)) {
        likes << Holds(w, q.exactBinds);
        q.trigrams = q.trigrams || zDbSchema::TrigramsServe(src, w);
        const QString c = zDbSchema::GramCondition(src, w, q.gramBinds);
        if (!c.isEmpty())
            grams << c;
        Query::Narrow n;
        QVariant bind;
        n.cond = zDbSchema::SearchCondition(src, w, bind);
        if (!n.cond.isEmpty()) {
            n.binds << bind;
        } else {
            n.cond = zDbSchema::ShortCondition(src, w, n.binds);
            if (!n.cond.isEmpty())
                q.shorts << w;
        }
        if (!n.cond.isEmpty())
            q.narrows << n;
    }
    q.grams = grams.join(QStringLiteral(" And "));
    q.exact = likes.join(QStringLiteral(" And "));
    q.walk = zDbSchema::TitleWalk(src);
    q.nullsFirst = src.engine() == zSvr::SQLite;
    return q;
}

bool TreeSearch::start(const QString& text)
{
    cancel();
    if (!bWordsOk(text))
        return false;
    zSvr& src = zSvr::inst();
    m_query = queryOf(text);
    if (src.bInTran() || !src.bOpen()) {
        runHere();
        return false;
    }
    const quint64 gen = ++m_gen;
    m_given = 0;
    auto* job = new TreeSearchJob;
    m_job = job;
    m_running = true;
    jobs().removeAll(nullptr);
    jobs() << job;
    connect(job, &TreeSearchJob::batch, this, &TreeSearch::onBatch);
    connect(job, &TreeSearchJob::done, this, &TreeSearch::onDone);
    const zSvr::ReaderSource from = src.readerSource();
    startKept();
    if (KeptReader::get().take(job, from, gen, m_query))
        return true;
    QThread* t = QThread::create([job, from, gen, query = m_query] { job->runFresh(from, gen, query); });
    connect(t, &QThread::finished, job, &QObject::deleteLater);
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    threads().removeAll(nullptr);
    threads() << t;
    t->start();
    return true;
}

void TreeSearch::warm()
{
    zSvr& src = zSvr::inst();
    if (!src.bOpen() || src.bInTran() || running())
        return;
    // words no page holds, through each index (three letters of the private
    // use area; one of them before three ASCII letters), then the first titles
    const QString absent(3, QChar(0xE000));
    const QList<Query> probes{queryOf(absent), queryOf(absent.left(1) + QStringLiteral("zqx")), queryOf({})};
    startKept();
    KeptReader::get().warm(src.readerSource(), probes);
}

void TreeSearch::cancel()
{
    if (!m_running)
        return;
    if (m_job) {
        m_job->stop = true;
        disconnect(m_job, nullptr, this, nullptr);
    }
    m_job = nullptr;
    m_running = false;
    ++m_gen;
}

// skip: rows the list already holds from a second connection that failed
// after them (the order is the statement's, so they come first here too).
void TreeSearch::runHere(int skip)
{
    const std::atomic<bool> never = false;
    int count = 0;
    const bool read = readRows(
        zSvr::inst(), m_query, never,
        [this, &skip](const QList<Row>& b) {
            const int drop = int(qMin<qsizetype>(skip, b.size()));
            skip -= drop;
            if (drop < b.size())
                emit rows(b.mid(drop));
        },
        count);
    emit finished(count, read);
}

void TreeSearch::onBatch(quint64 gen, const QList<uTrXPageRows::Row>& batch)
{
    if (gen == m_gen && m_running) {
        m_given += int(batch.size());
        emit rows(batch);
    }
}

void TreeSearch::onDone(quint64 gen, int count, bool read)
{
    if (gen != m_gen || !m_running)
        return;
    m_job = nullptr;
    m_running = false;
    // A second connection that could not open or read ends no search with its
    // rows so far: the window's own connection reads them.
    if (read)
        emit finished(count, true);
    else
        runHere(m_given);
}

#include "TreeSearch.moc"
