// Page-text search over generated databases of 10,000 and 100,000 pages (made
// here through the database layer): the tree's query through the trigram index
// (for a word of one or two characters, the trigrams that begin with it and the
// texts that end with it) beside the plain Like scan of the same rows, and the longest pause of the
// window's event loop while the tree's search tab runs the search and shows
// its hits (the status line repainted at once, as the main window does), beside
// the query alone on the window's connection, the time until the first hits
// are in the list (or the search ended without any) and until the last one.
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
// Beside the generated words, a few are planted: a two-character and a
// one-character word few pages hold (some at the very end of a page's text),
// a word three pages in a hundred hold and one ten in a hundred hold, a
// two-character word ten times in each of a few pages, all of them pages whose
// titles sort last, and a two-letter full-width word (its lower-case form on
// as many other pages). The first search after the database opens is measured as the
// others are, and each search's longest window pause stands beside that of
// the same window left idle for as long.
//
// MV_BENCH_ONLY=sqlite or postgres runs one engine alone.
//
// MV_BENCH_KEEP=<folder> keeps the databases and the server's data there; a
// later run with the same folder uses them instead of making them again.
#include "tests/core/PgTestServer.h"
#include "BenchUtil.h"
#include "core/shared/Globals.h"
#include "core/zDbSchema.h"
#include "core/zSvr.h"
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

// The words each run searches for: generated ones from every page to none,
// then the planted ones.
static const char* const kWords[] = {"東京タワー12", "Hello123", "夜景99", "資料7", "東京", "梅雨",
                                     "鮭",           "紅葉",     "若葉",   "雪崩",  "ＸＹ", "xq"};

// Appends text to the pages whose titles sort last, share pages in 10,000 of them.
static void toLast(zSvr& db, int pages, int share, const QString& text)
{
    const zAry last = db.R_Ary(QStringLiteral("Select noDoc From msDoc Order By szDoc Desc, noDoc Desc Limit ?"),
                               zBinds{qint64(pages) * share / 10000});
    for (const QVariantList& r : last.rows)
        db.D_ExeSqB(QStringLiteral("Update msDoc Set txDoc = txDoc || ? Where noDoc = ?"), {text, r.value(0)});
}

// Plants the rare words into the generated pages, each once: "梅雨" into every
// 2,000th page (half of them at the end of the text), "鮭" at the end of every
// 2,500th, "紅葉" into the three pages in a hundred whose titles sort last,
// "若葉" into the ten in a hundred, "雪崩" ten times into the two in a hundred,
// "ＸＹ" into every 5,000th page (half of them at the end) and "ｘｙ" into as
// many others.
static void plant(zSvr& db, int pages)
{
    const auto has = [&](const char* w) {
        return db.R_Val(QStringLiteral("Select Count(*) From msDoc Where txDoc Like ?"), 0,
                        zBinds{QString('%' + QString::fromUtf8(w) + '%')})
                   .toInt()
            > 0;
    };
    const QString add = QStringLiteral("Update msDoc Set txDoc = txDoc || ? Where noDoc = ?");
    const QString front = QStringLiteral("Update msDoc Set txDoc = ? || txDoc Where noDoc = ?");
    db.D_Tran(0);
    if (!has("紅葉")) {
        for (int i = 1000; i <= pages; i += 2000)
            db.D_ExeSqB((i / 2000) % 2 ? add : front,
                        {(i / 2000) % 2 ? QStringLiteral(" 梅雨") : QStringLiteral("梅雨 "), i});
        for (int i = 1250; i <= pages; i += 2500)
            db.D_ExeSqB(add, {QStringLiteral(" 鮭"), i});
        toLast(db, pages, 300, QStringLiteral(" 紅葉"));
    }
    if (!has("若葉"))
        toLast(db, pages, 1000, QStringLiteral(" 若葉"));
    if (!has("雪崩"))
        toLast(db, pages, 200, QStringLiteral(" 雪崩").repeated(10));
    if (!has("ＸＹ"))
        for (int i = 2500; i <= pages; i += 5000) {
            const bool end = (i / 5000) % 2;
            db.D_ExeSqB(end ? add : front, {end ? QStringLiteral(" ＸＹ") : QStringLiteral("ＸＹ "), i});
            db.D_ExeSqB(add, {QStringLiteral(" ｘｙ"), i + 1});
        }
    db.D_Tran(1);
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

// Fills the open database with generated pages, unless it has them already.
static void generate(zSvr& db, int pages)
{
    if (db.R_Val(QStringLiteral("Select Count(*) From msDoc"), 0).toInt() == pages)
        return;
    QRandomGenerator rng(7);
    const QByteArray docData(6000, 'x'); // the document value beside each text, as real pages have
    db.D_Tran(0);
    for (int i = 1; i <= pages; ++i)
        db.D_ExeSqB(QStringLiteral("Insert Into msDoc (noDoc, szDoc, txDoc, obDoc) Values (?, ?, ?, ?)"),
                    {i, QStringLiteral("page %1").arg(i), pageText(rng), docData});
    db.D_Tran(1);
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
    std::printf("SQLite\n%-8s %-16s %8s %12s %12s %8s\n", "pages", "word", "hits", "index ms", "scan ms", "ratio");
    const QString only = qEnvironmentVariable("MV_BENCH_ONLY");
    for (int pages : {10000, 100000}) {
        if (only == QLatin1String("postgres"))
            break;
        const QString path = dir.filePath(QStringLiteral("s%1.txdb").arg(pages));
        if (!QFile::exists(path) && !zDbSchema::CreateFile(path))
            return 1;
        zSvr db;
        if (!db.D_StDcDb(path))
            return 1;
        generate(db, pages);
        plant(db, pages);
        for (const char* w : kWords) {
            int hi = 0, hs = 0;
            const QString word = QString::fromUtf8(w);
            const double ix = search(db, word, true, hi), sc = search(db, word, false, hs);
            std::printf("%-8d %-16s %8d %12.1f %12.1f %7.2fx%s\n", pages, w, hi, ix, sc, ix / sc,
                        hi == hs ? "" : "  HITS DIFFER");
        }
        db.D_Close();
        windowPauses(path, pages);
    }
    if (only == QLatin1String("sqlite"))
        return 0;
    // The same window on a PostgreSQL server of 100,000 pages, where one can start.
    // The server's folder is a folder of its own: the server's user cannot reach
    // into this run's private folder.
    PgTestServer pg(keep.isEmpty() ? QString() : dir.filePath(QStringLiteral("pg")));
    if (pg.start() != PgTestServer::Up) {
        std::printf("PostgreSQL: no server could start, left out\n");
        return 0;
    }
    for (const char* ctype : {"C", "C.UTF-8"}) {
        const QString name = QStringLiteral("bench_%1").arg(QString(ctype).remove('.').remove('-').toLower());
        pg.admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE '%2'").arg(name, ctype));
        const QString udl = pg.writeUdl(dir.filePath(name + ".udl"), name);
        {
            zSvr db;
            if (!db.D_StDcDb(udl)) {
                std::printf("PostgreSQL, LC_CTYPE %s: no such database (%s), left out\n", ctype, qPrintable(pg.log()));
                continue;
            }
            generate(db, 100000);
            plant(db, 100000);
            db.D_ExeSq("ANALYZE");
        }
        std::printf("PostgreSQL, LC_CTYPE %s\n", ctype);
        windowPauses(udl, 100000);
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
