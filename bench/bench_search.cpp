// Page-text search over a generated database of 100,000 pages (made here
// through the database layer): the tree's query through the trigram index (for
// a word of one or two characters, the trigrams that begin with it and the
// texts that end with it) beside the plain Like scan of the same rows, and the
// longest pause of the window's event loop while the tree's search tab runs the
// search and shows its hits (the status line repainted at once, as the main
// window does), beside the query alone on the window's connection, the time
// until the first hits are in the list (or the search ended without any) and
// until the last one.
//
// On PostgreSQL twice: in a database of the C character class, where the
// trigram index takes only ASCII letters and digits for parts of words (a
// Japanese word is found by reading the pages of its ASCII part), and in one of
// C.UTF-8, where it takes every letter (the titles sort the same in both).
//
// In both, the letter index serves words of one or two letters (and in the C
// one Japanese words): the bench prints what it costs, its build beside the
// trigram index's and a page save with and without it, and the opening of a
// database without it: the open itself (the index left for the window to build
// beside it) beside the build the open made before, and a page save from
// another connection while the index is built concurrently beside it, as the
// window builds it, and plainly, as the open built it.
//
// The sweep: words of every kind (one kana, two kanji, three ASCII letters,
// three kanji, full-width letters, ASCII in another case than the pages', an
// accented word, a sign whose case folding is not its lower case, and words
// that share their trigrams with the other cells' words: numbers in a run, a
// common ending, half-width kana, letters cut by a hyphen or an apostrophe) on 10, 1,000,
// 10,000, 25,000 and 50,000 pages, those whose titles sort first, pages spread
// evenly over the title order, or those whose titles sort last, each searched
// through the tree's search as the window runs it: the time to its first hits
// as a ratio to the median of the generated words' (searched before and after
// the sweep in the same run).
//
// MV_BENCH_ONLY=sqlite or postgres runs one engine alone; MV_BENCH_PARTS=sweep
// runs the sweep alone.
//
// MV_BENCH_KEEP=<folder> keeps the databases and the server's data there; a
// later run with the same folder uses them instead of making them again.
#include "tests/core/PgTestServer.h"
#include "BenchUtil.h"
#include "core/shared/Globals.h"
#include "core/zDbSchema.h"
#include "core/zDocRow.h"
#include "core/zSvr.h"
#include "platform/base/Background.h"
#include "tree/TreeSearch.h"
#include "tree/uTrX.h"
#include "tree/uTrXViews.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

static QString pageText(QRandomGenerator& rng)
{
    static const char* words[] = {"東京",  "京都", "大阪", "タワー", "夜景", "page", "text", "Hello",
                                  "world", "段落", "文章", "会議",   "予定", "資料", "写真"};
    QString t;
    for (int i = 0; i < 60; ++i)
        t += QString::fromUtf8(words[rng.bounded(15)]) + QString::number(rng.bounded(1000)) + ' ';
    return t;
}

// The generated words each run searches for, from every page to a few: the
// baseline of the sweep's ratios.
static const char* const kWords[] = {"東京タワー12", "Hello123", "夜景99", "資料7", "東京"};

constexpr int kPages = 100000;

// A kind of word of the sweep: the form each of its cells plants into its
// pages and the form searched for, cell being 0 to 14.
struct Kind {
    const char* name;
    QString (*planted)(int cell);
    QString (*typed)(int cell);
};

static QString chars(std::initializer_list<char32_t> l) { return QString::fromUcs4(l.begin(), qsizetype(l.size())); }

static QString kana(int c) { return chars({char32_t(0x3041 + c * 5)}); }
static QString twoKanji(int c) { return chars({char32_t(0x9C00 + 2 * c), char32_t(0x9C01 + 2 * c)}); }
static QString ascii(int c) { return QStringLiteral("vq") + QChar('a' + c); }
static QString threeKanji(int c)
{
    return chars({char32_t(0x9D00 + 3 * c), char32_t(0x9D01 + 3 * c), char32_t(0x9D02 + 3 * c)});
}
static QString fullWidth(int c) { return chars({U'Ｑ', char32_t(U'Ａ' + c)}); }
static QString upperMixed(int c) { return QStringLiteral("Zx") + QChar('A' + c); }
static QString lowerMixed(int c) { return QStringLiteral("zX") + QChar('a' + c); }
static QString accented(int c) { return chars({U'ñ', U'ø', char32_t(0xE0 + c)}); }
static QString sign(int c) { return QStringLiteral("µ") + QChar('a' + c); }
// Words that share their trigrams with the other cells' words, as a real
// vocabulary's do: numbers in a run, a common ending, half-width kana around a
// letter of each cell, and letters cut by a sign.
static QString numberRun(int c) { return QString::number(70100 + c); }
static QString commonEnd(int c) { return chars({char32_t(0x6B00 + c)}) + QStringLiteral("り扱い"); }
static QString halfWidth(int c) { return chars({U'ﾃ', U'ﾞ', char32_t(U'ｱ' + c), U'ﾀ'}); }
static QString hyphenCut(int c) { return QStringLiteral("e-kl") + QChar('a' + c); }
static QString apostropheCut(int c) { return QStringLiteral("d'qn") + QChar('a' + c); }

static const Kind kKinds[] = {
    {"one kana", kana, kana},
    {"two kanji", twoKanji, twoKanji},
    {"ASCII 3", ascii, ascii},
    {"three kanji", threeKanji, threeKanji},
    {"full width", fullWidth, fullWidth},
    {"other case", upperMixed, lowerMixed},
    {"accented", accented, accented},
    {"sign µ", sign, sign},
    {"number run", numberRun, numberRun},
    {"common end", commonEnd, commonEnd},
    {"half width", halfWidth, halfWidth},
    {"hyphen cut", hyphenCut, hyphenCut},
    {"apostrophe", apostropheCut, apostropheCut},
};
static const int kSpreads[] = {10, 1000, 10000, 25000, 50000};
static const char* const kPlaces[] = {"first", "spread", "last"};

// The ranks in title order of the pages a cell's word is planted into.
static QList<int> ranksOf(int spread, int place)
{
    QList<int> r;
    for (int k = 0; k < spread; ++k)
        r << (place == 0 ? k : place == 1 ? int(qint64(k) * kPages / spread) : kPages - spread + k);
    return r;
}

static QString title(int no) { return QStringLiteral("page %1").arg(no); }

// The words the sweep plants into each page, by page number.
static QList<QString> sweepWords()
{
    QList<int> byTitle; // page numbers in title order
    for (int i = 1; i <= kPages; ++i)
        byTitle << i;
    std::sort(byTitle.begin(), byTitle.end(), [](int a, int b) { return title(a) < title(b); });
    QList<QString> add(kPages + 1);
    for (const Kind& k : kKinds)
        for (int s = 0; s < int(std::size(kSpreads)); ++s)
            for (int p = 0; p < 3; ++p)
                for (const int rank : ranksOf(kSpreads[s], p))
                    add[byTitle[rank]] += ' ' + k.planted(s * 3 + p);
    return add;
}

static double search(zSvr& db, const QString& word, bool indexed, int& hits)
{
    QString sq = QStringLiteral("Select noDoc, szDoc From msDoc Where txDoc Like ? Escape '\\'");
    QVariantList binds{QString('%' + zSvr::T_LikeEsc(word) + '%')};
    QVariant b;
    QVariantList narrow;
    QString cond = indexed ? zDbSchema::SearchCondition(db, word, b) : QString();
    if (!cond.isEmpty())
        narrow << b;
    else if (indexed) // a word of one or two characters
        cond = zDbSchema::ShortCondition(db, word, narrow);
    if (!cond.isEmpty()) {
        sq = QStringLiteral("Select noDoc, szDoc From msDoc Where ") + cond + " And txDoc Like ? Escape '\\'";
        binds = narrow + binds;
    }
    QElapsedTimer t;
    t.start();
    hits = db.R_Ary(sq + " Order By szDoc", zBinds(binds)).count();
    return t.nsecsElapsed() / 1e6;
}

// The search tab of a shown tree over the database at path.
static void windowPauses(const QString& path, int pages)
{
    zSvr::inst().D_StDcDb(path);
    QWidget host;
    auto* tree = new uTrX(&host);
    tree->setGeometry(0, 0, 320, 560);
    auto* status = new QLabel(&host);
    status->setGeometry(0, 570, 320, 24);
    QObject::connect(tree, &uTrX::eFmMsg, status, [status](const QString& m) {
        status->setText(m);
        QCoreApplication::processEvents();
    });
    host.resize(320, 600);
    host.show();
    tree->SetNodes(QStringLiteral("0")); // the database's tree shown, as the main window does
    tree->SetFrame(2);
    // the first search starts half a second after the tree shows: a user's typing
    QElapsedTimer typing;
    typing.start();
    while (typing.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::printf("%-8s %-16s %8s %14s %14s %14s %14s %14s %8s\n", "pages", "word", "hits", "window pause", "idle pause",
                "query alone", "first hits in", "all hits in", "ratio");
    QElapsedTimer all;
    double firstIn = 0;
    QObject::connect(tree->lsFind->model(), &QAbstractItemModel::rowsInserted, &host, [&] {
        if (firstIn == 0)
            firstIn = all.nsecsElapsed() / 1e6;
    });
    // The first search after the opening counts like the others (marked
    // "first"); its word is searched for again last.
    QList<const char*> words(std::begin(kWords), std::end(kWords));
    words << kWords[0];
    for (qsizetype i = 0; i < words.size(); ++i) {
        const char* w = words[i];
        const QString word = QString::fromUtf8(w);
        double allIn = 0;
        firstIn = 0;
        const double pause = BenchUtil::longestPause({
                                                         [&] { tree->cmbFind->setEditText(word); },
                                                         [&] {
                                                             all.start();
                                                             tree->cmFind->click();
                                                         },
                                                     },
                                                     200, [&] {
                                                         if (tree->bSearching())
                                                             return false;
                                                         if (allIn == 0)
                                                             allIn = all.nsecsElapsed() / 1e6;
                                                         if (firstIn == 0)
                                                             firstIn = allIn;
                                                         return true;
                                                     });
        const int hits = tree->lsFind->count();
        const QString said = status->text();
        // the same window idle for as long as the search ran
        QElapsedTimer idle;
        idle.start();
        const double idlePause = BenchUtil::longestPause({}, 200, [&] { return idle.nsecsElapsed() / 1e6 >= allIn; });
        QVariantList binds;
        const QString sql = TreeSearch::Statement(word, binds);
        const double alone = BenchUtil::timed([&] { zSvr::inst().R_Ary(sql, zBinds(binds)); });
        std::printf("%-8d %-16s %8d %11.1f ms %11.1f ms %11.1f ms %11.1f ms %11.1f ms %7.2fx  (%s)%s\n", pages, w, hits,
                    pause, idlePause, alone, firstIn, allIn, pause / idlePause, qPrintable(said),
                    i == 0                      ? "  first"
                        : i == words.size() - 1 ? "  again"
                                                : "");
    }
    zSvr::inst().D_Close();
}

// Fills the open database with generated pages and the sweep's words, unless
// it has them already; many rows a statement, so that the server's take
// seconds rather than minutes.
static void generate(zSvr& db)
{
    if (db.R_Val(QStringLiteral("Select Count(*) From msDoc"), 0).toInt() == kPages)
        return;
    QRandomGenerator rng(7);
    const QByteArray docData(6000, 'x'); // the document value beside each text, as real pages have
    const QList<QString> add = sweepWords();
    constexpr int kRows = 200;
    QStringList values(kRows, QStringLiteral("(?, ?, ?, ?)"));
    const QString insert = QStringLiteral("Insert Into msDoc (noDoc, szDoc, txDoc, obDoc) Values ") + values.join(',');
    const zDocRow::Scope planted(db);
    db.D_Tran(0);
    for (int i = 1; i <= kPages; i += kRows) {
        QVariantList binds;
        for (int no = i; no < i + kRows; ++no)
            binds << no << title(no) << pageText(rng) + add[no] << docData;
        db.D_ExeSqB(insert, binds);
    }
    db.D_Tran(1);
}

// Milliseconds until the first hits of a search for word through the tree's
// search (or its end without any), and its hits once it ended.
static double firstHits(const QString& word, int& hits)
{
    TreeSearch s;
    QElapsedTimer t;
    double first = -1;
    QObject::connect(&s, &TreeSearch::rows, [&] {
        if (first < 0)
            first = t.nsecsElapsed() / 1e6;
    });
    bool ended = false;
    QObject::connect(&s, &TreeSearch::finished, [&](int count) {
        hits = count;
        ended = true;
    });
    t.start();
    if (s.start(word))
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return first < 0 ? t.nsecsElapsed() / 1e6 : first;
}

// The median of l.
static double median(QList<double> l)
{
    std::sort(l.begin(), l.end());
    return l.isEmpty() ? 0 : l.size() % 2 ? l[l.size() / 2] : (l[l.size() / 2 - 1] + l[l.size() / 2]) / 2;
}

// The sweep over the database the window's connection has open: each cell's
// first hits beside the generated words' median.
static void sweep()
{
    TreeSearch warm;
    warm.warm();
    QList<double> common;
    const auto commonWords = [&] {
        for (const char* w : kWords) {
            int hits = 0;
            common << firstHits(QString::fromUtf8(w), hits);
        }
    };
    commonWords();
    struct Cell {
        QString word;
        int hits;
        double ms;
    };
    QList<Cell> cells;
    for (const Kind& k : kKinds)
        for (int s = 0; s < int(std::size(kSpreads)); ++s)
            for (int p = 0; p < 3; ++p) {
                Cell c{k.typed(s * 3 + p), 0, 0};
                c.ms = firstHits(c.word, c.hits);
                cells << c;
            }
    commonWords();
    const double base = median(common);
    std::printf("sweep at %d pages: first hits in ms, and as a ratio to the generated words' median, %.1f ms\n", kPages,
                base);
    std::printf("%-12s %-8s", "kind", "pages");
    for (const char* p : kPlaces)
        std::printf(" %22s", p);
    std::printf("\n");
    double worst = 0;
    for (qsizetype i = 0; i < cells.size(); i += 3) {
        const int spread = kSpreads[(i / 3) % std::size(kSpreads)];
        std::printf("%-12s %-8d", kKinds[i / 15].name, spread);
        for (qsizetype p = i; p < i + 3; ++p) {
            const Cell& c = cells[p];
            worst = qMax(worst, c.ms / base);
            std::printf(" %-6s %7.1f %5.1fx%s", qPrintable(c.word), c.ms, c.ms / base, c.hits == spread ? "  " : " !");
        }
        std::printf("\n");
    }
    std::printf("worst cell %.1fx the generated words; ! marks a cell whose hits are not its pages\n", worst);
}

// Seconds to make again the index ix of the open server database, as the
// opening of a database without it does.
static double rebuild(zSvr& db, const char* ix)
{
    db.D_ExeSq(QStringLiteral("Drop Index If Exists %1").arg(ix));
    return BenchUtil::timed([&] { zDbSchema::Upgrade(db); }) / 1000;
}

// Milliseconds per page save (the text of a page written and committed), each
// page written twice so that its text is as before.
static double saveMs(zSvr& db, int saves)
{
    const zAry pages = db.R_Ary(QStringLiteral("Select noDoc, txDoc From msDoc Order By noDoc Limit ?"), {saves / 2});
    const zDocRow::Scope planted(db);
    return BenchUtil::timed([&] {
               for (const QVariantList& p : pages.rows)
                   for (const QString& t : {p.value(1).toString() + QStringLiteral(" 追記"), p.value(1).toString()})
                       db.D_ExeSqB(QStringLiteral("Update msDoc Set txDoc = ? Where noDoc = ?"), {t, p.value(0)});
           })
        / (2 * pages.count());
}

// The cost of the letter index in the open server database.
static void letterIndexCost(zSvr& db)
{
    const double with = saveMs(db, 400);
    db.D_ExeSq(QStringLiteral("Drop Index If Exists ixDocGrams"));
    const double without = saveMs(db, 400);
    const double letters = rebuild(db, "ixDocGrams"), trigrams = rebuild(db, "ixDocTrgm");
    const auto mb = [&](const char* ix) {
        return db.R_Val(QStringLiteral("Select pg_relation_size(?)"), 0, zBinds{QString::fromLatin1(ix)}).toDouble()
            / 1e6;
    };
    std::printf("index build at 100,000 pages: letters %.1f s (%.1f MB), trigrams %.1f s (%.1f MB); page save: %.2f "
                "ms with the letter index, %.2f ms without\n",
                letters, mb("ixdocgrams"), trigrams, mb("ixdoctrgm"), with, without);
}

// The opening of the open server database made without its letter index:
// milliseconds of the open, and of a page save from this connection while the
// index is built on another one, concurrently and plainly, beside each build's
// seconds.
static void olderOpening(zSvr& db)
{
    db.D_ExeSq(QStringLiteral("Drop Index If Exists ixDocGrams"));
    const double open = BenchUtil::timed([&] { zDbSchema::Upgrade(db, true); });
    const zSvr::ReaderSource src = db.readerSource();
    const auto saveDuring = [&](bool concurrently, double& build) {
        db.D_ExeSq(QStringLiteral("Drop Index If Exists ixDocGrams"));
        QThread* t = QThread::create([&] {
            zSvr b;
            if (b.D_OpenReader(src, true))
                build = BenchUtil::timed([&] {
                            zDbSchema::BuildLate(b, {QStringLiteral("ixdocgrams"), QString(), false}, concurrently);
                        })
                    / 1000;
        });
        t->start();
        // the save once the build has its table
        while (t->isRunning()
               && db.R_Val(QStringLiteral("Select Count(*) From pg_stat_progress_create_index"), 0).toInt() == 0)
            QThread::msleep(20);
        const zDocRow::Scope planted(db);
        const double save =
            BenchUtil::timed([&] { db.D_ExeSq(QStringLiteral("Update msDoc Set txDoc = txDoc Where noDoc = 1")); });
        t->wait();
        delete t;
        return save;
    };
    double concurrent = 0, plain = 0;
    const double saveBeside = saveDuring(true, concurrent), saveHeld = saveDuring(false, plain);
    std::printf("opening without the letter index at 100,000 pages: %.1f ms (the open building it: %.1f s); a page "
                "save meanwhile %.1f ms beside the concurrent build (%.1f s), %.1f ms beside a plain one\n",
                open, plain, saveBeside, concurrent, saveHeld);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir temp;
    const QString keep = qEnvironmentVariable("MV_BENCH_KEEP");
    const QDir dir(keep.isEmpty() ? temp.path() : keep);
    if (!dir.mkpath("."))
        return 1;
    gUsrFd = dir.path() + "/";
    const QString only = qEnvironmentVariable("MV_BENCH_ONLY");
    const bool all = qEnvironmentVariable("MV_BENCH_PARTS") != QLatin1String("sweep");
    if (only != QLatin1String("postgres")) {
        const QString path = dir.filePath(QStringLiteral("sweep%1.txdb").arg(kPages));
        if (!QFile::exists(path) && !zDbSchema::CreateFile(path))
            return 1;
        {
            zSvr db;
            if (!db.D_StDcDb(path))
                return 1;
            generate(db);
            std::printf("SQLite\n%-8s %-16s %8s %12s %12s %8s\n", "pages", "word", "hits", "index ms", "scan ms",
                        "ratio");
            for (const char* w : kWords) {
                int hi = 0, hs = 0;
                const QString word = QString::fromUtf8(w);
                const double ix = search(db, word, true, hi), sc = search(db, word, false, hs);
                std::printf("%-8d %-16s %8d %12.1f %12.1f %7.2fx%s\n", kPages, w, hi, ix, sc, ix / sc,
                            hi == hs ? "" : "  HITS DIFFER");
            }
        }
        if (all)
            windowPauses(path, kPages);
        zSvr::inst().D_StDcDb(path);
        sweep();
        zSvr::inst().D_Close();
    }
    if (only == QLatin1String("sqlite"))
        return 0;
    // The same on a PostgreSQL server, where one can start. The server's
    // folder is a folder of its own: the server's user cannot reach into this
    // run's private folder.
    PgTestServer pg(keep.isEmpty() ? QString() : dir.filePath(QStringLiteral("pg")));
    if (pg.start() != PgTestServer::Up) {
        std::printf("PostgreSQL: no server could start, left out\n");
        return 0;
    }
    for (const char* ctype : {"C", "C.UTF-8"}) {
        const QString name = QStringLiteral("sweep_%1").arg(QString(ctype).remove('.').remove('-').toLower());
        pg.admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE '%2'").arg(name, ctype));
        const QString udl = pg.writeUdl(dir.filePath(name + ".udl"), name);
        {
            zSvr db;
            if (!db.D_StDcDb(udl)) {
                std::printf("PostgreSQL, LC_CTYPE %s: no such database (%s), left out\n", ctype, qPrintable(pg.log()));
                continue;
            }
            generate(db);
            db.D_ExeSq("ANALYZE");
        }
        std::printf("PostgreSQL, LC_CTYPE %s\n", ctype);
        if (all)
            windowPauses(udl, kPages);
        zSvr::inst().D_StDcDb(udl);
        sweep();
        // the searches' kept reader ends before the server does, as at the program's end
        Background::Shutdown();
        zSvr::inst().D_Close();
        if (!all)
            continue;
        // after the searches, which would otherwise meet pages the rebuilds
        // pushed out of the server's cache
        zSvr db;
        if (db.D_StDcDb(udl)) {
            letterIndexCost(db);
            olderOpening(db);
        }
    }
    return 0;
}
