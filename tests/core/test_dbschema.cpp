// The document database schema on SQLite: the template database, the upgrade
// of an older file (its page-text index filled in parts beside another
// program, and what a half-built one says of itself checked), the opening's
// damage check beside another program's saves, and files that are no
// document database.
#include "DbFixture.h"
#include "TestSupport.h"

#include "core/UserTextFormat.h"
#include "core/zDbSchema.h"
#include "core/zSvr.h"
#include "core/zSvrCheck.h"
#include "core/zSvrJournal.h"
#include "core/shared/Globals.h"
#include "platform/base/FailStep.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QtTest>
#include <condition_variable>
#include <future>
#include <iterator>
#include <mutex>
#include <sqlite3.h>
#include <utility>

namespace {
// What another program tells of its wait for the file: each time it was
// refused, and the end of its save.
struct SaveWait {
    std::mutex m;
    std::condition_variable cv;
    int refused = 0;
    bool ended = false;
    int waitedMs = 0;
    int count()
    {
        const std::lock_guard l(m);
        return refused;
    }
    bool hasEnded()
    {
        const std::lock_guard l(m);
        return ended;
    }
    void note(bool end)
    {
        {
            const std::lock_guard l(m);
            if (end)
                ended = true;
            else
                ++refused;
        }
        cv.notify_all();
    }
    // The engine's delays between two tries of a busy file, the last repeated.
    static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    static constexpr int kLongest = int(std::size(kDelays));
    // Until it was refused once more than seen and now waits its longest
    // delay before it tries again, or its save ended.
    bool awaitAfter(int seen)
    {
        std::unique_lock l(m);
        return cv.wait_for(l, std::chrono::milliseconds(TestSupport::kEventBoundMs),
                           [&] { return ended || (refused > seen && refused >= kLongest); });
    }
    // The engine's own wait for a busy file, counted: it tries again after
    // those delays for five seconds in all.
    static int busy(void* c, int n)
    {
        auto* w = static_cast<SaveWait*>(c);
        w->note(false);
        const int d = kDelays[qMin(n, kLongest - 1)];
        if (w->waitedMs + d > 5000)
            return 0;
        w->waitedMs += d;
        QThread::msleep(d);
        return 1;
    }
};

// The parts of a file's fill, told from the statements the layer runs: a part
// begins with its transaction and fills its pages a few at a time.
struct FillParts {
    QList<int> few; // the fills of pages in each part begun
    int pages = 0; // the pages the last fill takes
    bool begun = false;
    // Notes the statement s: true when it is a fill of pages.
    bool note(const QString& s)
    {
        static const QRegularExpression offset(QStringLiteral("OFFSET (\\d+)\\)"));
        if (const auto m = offset.match(s); s.startsWith(QLatin1String("UPDATE msDocFtsUpTo")) && m.hasMatch())
            pages = m.captured(1).toInt() + 1;
        if (s == QLatin1String("begin"))
            begun = true;
        if (!s.startsWith(QLatin1String("INSERT INTO msDocFtsPart (rowid")))
            return false;
        if (std::exchange(begun, false) || few.isEmpty())
            few << 0;
        ++few.last();
        return true;
    }
    int parts() const { return int(few.size()); }
    bool firstOfPart() const { return !few.isEmpty() && few.last() == 1; }
};
} // namespace

class TestDbSchema : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    zSvr& db() { return zSvr::inst(); }

    // Makes an SQLite file with raw statements, outside the layer.
    static void rawFile(const QString& path, const QStringList& statements)
    {
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "raw");
            raw.setDatabaseName(path);
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            for (const QString& s : statements)
                QVERIFY2(q.exec(s), qPrintable(s));
            raw.close();
        }
        QSqlDatabase::removeDatabase("raw");
    }

    // Table -> lower-case columns of the open database.
    QMap<QString, QStringList> shape()
    {
        QMap<QString, QStringList> m;
        for (const QString& t : db().DbTables()) {
            QStringList cols;
            for (const QString& c : db().DbColumns(t))
                cols << c.toLower();
            cols.sort();
            m.insert(t.toLower(), cols);
        }
        return m;
    }

    // A file of the current version whose page-text index (and what stands on
    // it) an older version never made, with pages 1..n of random letters.
    static void olderFile(const QString& path, int n, int letters = 300)
    {
        QVERIFY(zDbSchema::CreateFile(path));
        rawFile(path,
                {"DROP TRIGGER msDocFtsI", "DROP TRIGGER msDocFtsD", "DROP TRIGGER msDocFtsU", "DROP TABLE msDocFtsV",
                 "DROP TABLE msDocFts",
                 QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                         "INSERT INTO msDoc (noDoc, szDoc, txDoc) SELECT i, 'p' || i, 'page ' || i || ' ' "
                         "|| lower(hex(randomblob(%2))) FROM n")
                     .arg(n)
                     .arg(letters / 2)});
    }

    // A second program's connection, waiting for the file as long as the
    // window's does, or waitMs.
    static QSqlDatabase secondProgram(const QString& path, const QString& name, int waitMs = 0)
    {
        QSqlDatabase b = QSqlDatabase::addDatabase("QSQLITE", name);
        b.setDatabaseName(path);
        b.setConnectOptions(waitMs > 0 ? QString("QSQLITE_BUSY_TIMEOUT=%1").arg(waitMs)
                                       : zSvrJournal::Options(path, false));
        return b;
    }

private slots:
    void init()
    {
        m_home = TestSupport::freshHome();
        gUsrFd = m_home->path() + "/";
    }
    void cleanup()
    {
        db().D_Close();
        db().bLateIndexes = false;
    }

    void templateDatabase()
    {
        QVERIFY(zDbSchema::ChkMoto());
        const QString moto = gUsrFd + "Dbs/Moto.txdb";
        QCOMPARE(zDbSchema::MotoPath(), moto);
        const QByteArray bytes = TestSupport::readFile(moto);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!QFile::exists(moto + ".part"));
        QVERIFY(zDbSchema::ChkMoto());
        QCOMPARE(TestSupport::readFile(moto), bytes);
        QVERIFY(!zDbSchema::CreateFile(moto));

        QVERIFY(db().D_StDcDb(moto));
        const auto s = shape();
        QStringList tables = s.keys();
        QVERIFY(tables.contains("msdocfts"));
        tables.removeIf([](const QString& t) { return t.startsWith("msdocfts"); });
        QCOMPARE(tables, (QStringList{"kausr", "kaver", "msdic", "msdoc", "tbhtm", "tbtree"}));
        for (const char* c : {"satgs", "txhd", "txbd", "dyhtm", "wkrnd", "obdoc", "bopng"})
            QVERIFY2(s["msdoc"].contains(c), c);
        for (const char* c : {"dyudt_p", "dypub", "bohogo", "bohide"})
            QVERIFY2(s["tbtree"].contains(c), c);
        QCOMPARE(s["kausr"].size(), 23);
        QCOMPARE(s["tbhtm"].size(), 12);
        // The document-database test of the main window passes.
        QCOMPARE(db().R_Val("Select DmFmt From kaUsr", "***").toString(), Frmt::DefDmFmt());
        QCOMPARE(db().R_Val("Select Count(*) From kaUsr").toInt(), 1);
        QCOMPARE(db().R_Row("Select HiPfold, HsPfold, HiPopS, HsPub From kaUsr"), (QVariantList{1, "Images", 3, ""}));
        QCOMPARE(db().R_Val("Select noVer From kaVer").toInt(), zDbSchema::nVersion);
        QCOMPARE(db().R_Val("Select Count(*) From msDoc").toInt(), 0);
        // Keys hold: one placement per parent and page, one row per page.
        QVERIFY(db().D_ExeSq("Insert Into tbTree (noLfP, noLfC) Values (0, 1001)"));
        QVERIFY(!db().D_ExeSq("Insert Into tbTree (noLfP, noLfC) Values (0, 1001)"));
        QVERIFY(TestSupport::plantPages(db(), "Insert Into msDoc (noDoc) Values (1001)"));
        QVERIFY(!TestSupport::plantPages(db(), "Insert Into msDoc (noDoc) Values (1001)"));
        QCOMPARE(db().R_Row("Select boCod, boUse, boPng, wkRnd, szDoc, obDoc, dyHtm From msDoc"),
                 (QVariantList{0, 0, 0, 0.0, "", QVariant(), QVariant()}));
        // The site build's column additions change nothing and fail quietly.
        QVERIFY(!db().D_ExeSq("Alter Table msDoc Add saTgs memo"));
    }

    void upgradeOldFile()
    {
        const QString f = m_home->filePath("old.txdb");
        rawFile(f,
                // Each statement is one string split over two lines, not two missing a comma.
                // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
                {"CREATE TABLE msDoc (noDoc INTEGER, szDoc TEXT, txDoc TEXT, obDoc BLOB, dyUdt DATETIME, "
                 "wkRnd DOUBLE, boCod SMALLINT, boUse SMALLINT, boPng SMALLINT)",
                 "CREATE TABLE tbTree (noLfP INTEGER, noLfC INTEGER, inSrt INTEGER, szDoc TEXT, boLnk SMALLINT, "
                 "boHide SMALLINT, boHogo SMALLINT, boUse SMALLINT, dyUdt DATETIME)",
                 "CREATE TABLE kaUsr (DmFmt TEXT, HsPub TEXT)",
                 "INSERT INTO kaUsr VALUES ('<USR_LSP>1.5</USR_LSP>', 'pc1')",
                 "INSERT INTO msDoc (noDoc, szDoc) VALUES (1001, 'kept')",
                 "INSERT INTO tbTree (noLfP, noLfC, inSrt, szDoc) VALUES (0, 1001, 1, 'kept')"});
        QVERIFY(db().D_StDcDb(f));
        QVERIFY(zDbSchema::CreateFile(m_home->filePath("new.txdb")));
        const auto upgraded = shape();
        {
            zSvr fresh;
            QVERIFY(fresh.D_StDcDb(m_home->filePath("new.txdb")));
            for (const QString& t : fresh.DbTables()) {
                QStringList cols;
                for (const QString& c : fresh.DbColumns(t))
                    cols << c.toLower();
                cols.sort();
                QCOMPARE(upgraded.value(t.toLower()), cols);
            }
        }
        QCOMPARE(db().R_Row("Select szDoc, saTgs, txBd, dyHtm From msDoc"), (QVariantList{"kept", "", "", QVariant()}));
        QCOMPARE(db().R_Row("Select DmFmt, HsPub, HiHome From kaUsr"),
                 (QVariantList{"<USR_LSP>1.5</USR_LSP>", "pc1", 0}));
        QCOMPARE(gUsLsp, 1.5f);
        QVERIFY(!db().D_ExeSq("Insert Into tbTree (noLfP, noLfC) Values (0, 1001)"));
        QCOMPARE(db().R_Val("Select noVer From kaVer").toInt(), zDbSchema::nVersion);
        // Opening again finds the current version and changes nothing (the
        // file compared at rest: while open its last writes may be in its log;
        // the switch to the log and back counts the header's counters up).
        db().D_Close();
        const QByteArray before = TestSupport::sqliteContent(f);
        QVERIFY(db().D_StDcDb(f));
        db().D_Close();
        QCOMPARE(TestSupport::sqliteContent(f), before);
    }

    // A file of the schema before the page's save count opens with the
    // column added (every page at 0) and keeps its pages.
    void versionOneFileGainsTheSaveCount()
    {
        const QString f = m_home->filePath("v1.txdb");
        QVERIFY(zDbSchema::CreateFile(f));
        rawFile(f,
                {"ALTER TABLE msDoc DROP COLUMN inRev", "UPDATE kaVer SET noVer = 1",
                 "INSERT INTO msDoc (noDoc, szDoc) VALUES (1001, 'kept')"});
        QVERIFY(db().D_StDcDb(f));
        QCOMPARE(db().R_Row("Select szDoc, inRev From msDoc"), (QVariantList{"kept", 0}));
        QCOMPARE(db().R_Val("Select noVer From kaVer").toInt(), zDbSchema::nVersion);
    }

    // The page-text search through the substring index finds exactly what the
    // plain scan finds, after inserts, updates and deletes, and an older file
    // gains the index on open.
    void searchIndexAgreesWithScan()
    {
        const QString old = m_home->filePath("noindex.txdb");
        rawFile(old,
                {"CREATE TABLE msDoc (noDoc INTEGER, szDoc TEXT, txDoc TEXT, obDoc BLOB, dyUdt DATETIME, "
                 "wkRnd DOUBLE, boCod SMALLINT, boUse SMALLINT, boPng SMALLINT)",
                 "CREATE TABLE tbTree (noLfP INTEGER, noLfC INTEGER, inSrt INTEGER, szDoc TEXT)",
                 "CREATE TABLE kaUsr (DmFmt TEXT, HsPub TEXT)",
                 "INSERT INTO msDoc (noDoc, szDoc, txDoc) VALUES (1, 'old', 'Tokyo tower 東京タワー')"});
        QVERIFY(db().D_StDcDb(old));
        QVERIFY(db().DbTables().contains("msDocFts", Qt::CaseInsensitive));
        const QStringList texts = {"東京タワーの夜景", "Hello WORLD",    "100% 純度_test",
                                   "京都と東京",       "tower\"quote\"", "emoji 😀😀😀 end"};
        for (int i = 0; i < texts.size(); ++i)
            QVERIFY(TestSupport::plantPages(db(), "Insert Into msDoc (noDoc, szDoc, txDoc) Values (?, ?, ?)",
                                            {100 + i, QString::number(i), texts[i]}));
        QVERIFY(TestSupport::plantPages(db(), "Update msDoc Set txDoc = ? Where noDoc = ?", {"Kyoto only", 103}));
        QVERIFY(TestSupport::plantPages(db(), "Delete From msDoc Where noDoc = 101"));
        auto find = [&](const QString& word, bool indexed) {
            QString sq = "Select noDoc From msDoc Where txDoc Like ? Escape '\\'";
            QVariantList binds{QString('%' + zSvr::T_LikeEsc(word) + '%')};
            QVariant b;
            const QString cond = indexed ? zDbSchema::SearchCondition(db(), word, b) : QString();
            if (!cond.isEmpty()) {
                sq += " And " + cond;
                binds << b;
            }
            QList<int> out;
            for (const QVariantList& r : db().R_Ary(sq + " Order By noDoc", zBinds(binds)).rows)
                out << r.value(0).toInt();
            return out;
        };
        const QStringList words = {"東京タワー", "東京", "hello", "world", "100%", "_te", "Kyoto", "京都と", "r\"q",
                                   "😀😀😀", "tower", "nothing",
                                   // whole texts with blanks, as the reverse-lookup window searches
                                   "Tokyo tower", "o t", "100% 純", "ello  w"};
        for (const QString& w : words) {
            QVariant b;
            QCOMPARE(zDbSchema::SearchCondition(db(), w, b).isEmpty(), w.toUcs4().size() < 3);
            QCOMPARE(find(w, true), find(w, false));
        }
        QCOMPARE(find("tower", true), (QList<int>{1, 104}));
        QCOMPARE(find("hello", true), QList<int>{});
        QCOMPARE(find("京都と", true), QList<int>{});
    }

    // The page-text index is filled in parts: a fill stopped between them
    // leaves the file whole, the search does without the index meanwhile (an
    // earlier version too, which finds no index and builds it whole itself),
    // the pages written meanwhile on either side of the last one filled are
    // kept in step, and the next build goes on where it stopped, or clears
    // what the fill left when an earlier version built the index meanwhile.
    void stoppedTrigramBuildGoesOn_data()
    {
        QTest::addColumn<bool>("earlier");
        QTest::newRow("goes on") << false;
        QTest::newRow("an earlier version builds it meanwhile") << true;
    }
    void stoppedTrigramBuildGoesOn()
    {
        QFETCH(bool, earlier);
        const QString f = m_home->filePath("parts.txdb");
        olderFile(f, 7000);
        db().bLateIndexes = true;
        const auto reopen = [&] {
            db().D_Close();
            QVERIFY(db().D_StDcDb(f));
        };
        reopen();
        const auto trigrams = [&] {
            for (const zDbSchema::LateIndex& ix : zDbSchema::LateIndexes(db()))
                if (ix.name == "msdocfts")
                    return ix;
            return zDbSchema::LateIndex{};
        };
        QCOMPARE(trigrams().name, QString("msdocfts"));
        int parts = 0;
        QVERIFY(!zDbSchema::BuildLate(db(), trigrams(), true, [&](int percent) {
            [&] { QVERIFY(percent > 0 && percent < 100); }();
            return ++parts < 2;
        }));
        QCOMPARE(parts, 2);
        QVariant bind;
        QVERIFY(zDbSchema::SearchCondition(db(), "zzyzx", bind).isEmpty());
        // the first two parts are filled (pages from 1), the rest not
        for (const char* sq :
             {"Update msDoc Set txDoc = 'alpha zzyzx' Where noDoc = 10",
              "Update msDoc Set txDoc = 'beta zzyzx' Where noDoc = 6500",
              "Update msDoc Set noDoc = 7500, txDoc = 'eps zzyzx' Where noDoc = 30",
              "Delete From msDoc Where noDoc = 20", "Update msDoc Set txDoc = 'zeta zzyzx' Where noDoc = 6901",
              "Update msDoc Set noDoc = 20 Where noDoc = 6901", "Delete From msDoc Where noDoc = 6600",
              "Insert Into msDoc (noDoc, txDoc) Values (9000, 'gamma zzyzx')",
              "Insert Into msDoc (noDoc, txDoc) Values (0, 'delta zzyzx')"})
            QVERIFY2(TestSupport::plantPages(db(), sq), sq);
        // the name an earlier version searches through is not there yet
        QVERIFY(!db().DbTables().contains("msDocFts", Qt::CaseInsensitive));
        if (earlier)
            for (const char* sq :
                 {"CREATE VIRTUAL TABLE msDocFts USING fts5(txDoc, content='msDoc', content_rowid='noDoc', "
                  "tokenize='trigram')",
                  "CREATE TRIGGER msDocFtsI AFTER INSERT ON msDoc BEGIN "
                  "INSERT INTO msDocFts (rowid, txDoc) VALUES (new.noDoc, new.txDoc); END",
                  "CREATE TRIGGER msDocFtsD AFTER DELETE ON msDoc BEGIN "
                  "INSERT INTO msDocFts (msDocFts, rowid, txDoc) VALUES ('delete', old.noDoc, old.txDoc); END",
                  "CREATE TRIGGER msDocFtsU AFTER UPDATE OF noDoc, txDoc ON msDoc BEGIN "
                  "INSERT INTO msDocFts (msDocFts, rowid, txDoc) VALUES ('delete', old.noDoc, old.txDoc); "
                  "INSERT INTO msDocFts (rowid, txDoc) VALUES (new.noDoc, new.txDoc); END",
                  "INSERT INTO msDocFts (msDocFts) VALUES ('rebuild')"})
                QVERIFY2(db().D_ExeSq(sq), sq);
        reopen();
        QCOMPARE(trigrams().name, QString("msdocfts"));
        QVERIFY(zDbSchema::BuildLate(db(), trigrams(), true));
        QCOMPARE(trigrams().name, QString());
        for (const char* left : {"msDocFtsUpTo", "msDocFtsPart", "msDocFtsPartI", "msDocFtsPartD", "msDocFtsPartU"})
            QVERIFY2(db().R_Val("Select Count(*) From sqlite_master Where name = ?", -1, {QString(left)}).toInt() == 0,
                     left);
        QVERIFY2(db().D_ExeSq("Insert Into msDocFts (msDocFts, rank) Values ('integrity-check', 1)"),
                 qPrintable(db().sErr()));
        const QString cond = zDbSchema::SearchCondition(db(), "zzyzx", bind);
        QVERIFY(!cond.isEmpty());
        QList<int> hits;
        for (const QVariantList& r :
             db().R_Ary("Select noDoc From msDoc Where " + cond + " Order By noDoc", {bind}).rows)
            hits << r.value(0).toInt();
        QCOMPARE(hits, (QList<int>{0, 10, 20, 6500, 7500, 9000}));
        // later writes go through the plain triggers
        QVERIFY2(TestSupport::plantPages(db(), "Update msDoc Set txDoc = 'plain' Where noDoc = 6500"),
                 qPrintable(db().sErr()));
        QVERIFY(db().D_ExeSq("Insert Into msDocFts (msDocFts, rank) Values ('integrity-check', 1)"));
    }

    // Another program saves a page while this one opens the file, or builds
    // the page-text index an older version left out (100,000 pages, whose
    // whole build takes several times a save's wait; or a few hundred on a
    // machine so crowded that each page costs 25 ms, where a part of 200 pages
    // would hold the file past the save's wait): its save waits for the file
    // and goes through. The open takes nothing from it: there it waits two
    // seconds at most, beside its own read.
    void secondProgramSavesMeanwhile_data()
    {
        QTest::addColumn<bool>("build");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("pageMs"); // what filling a page costs on top
        QTest::newRow("open beside its reader") << false << 2000 << 0;
        QTest::newRow("late build") << true << 100000 << 0;
        QTest::newRow("late build on a crowded machine") << true << 300 << 25;
    }
    void secondProgramSavesMeanwhile()
    {
        QFETCH(bool, build);
        QFETCH(int, pages);
        QFETCH(int, pageMs);
        const QString f = m_home->filePath("big.txdb");
        olderFile(f, pages, build ? 600 : 300);
        {
            // the other program has the file open, in its log, and reads it
            zSvr other;
            other.bLateIndexes = true;
            QVERIFY(other.D_StDcDb(f));
            QVERIFY(TestSupport::plantPages(other, "Update msDoc Set szDoc = 'first' Where noDoc = 1"));
            QVERIFY(other.bWal());
            QSqlDatabase reader = secondProgram(f, "reader");
            QSqlDatabase saver = secondProgram(f, "saver", build ? 0 : 2000);
            QVERIFY(reader.open() && saver.open());
            // on the open's row it is in the middle of a read
            QSqlQuery held(reader);
            if (!build)
                QVERIFY(held.exec("Begin") && held.exec("Select Count(*) From msDoc") && held.next());
            // On the build's row it saves once as each part of the page-text
            // index begins to fill (the build goes on meanwhile).
            QSemaphore filling;
            FillParts fill;
            if (build)
                FailStep::failAt = [&](const QString& s) {
                    if (!fill.note(s))
                        return false;
                    if (fill.firstOfPart())
                        filling.release();
                    // on the crowded machine each page of a fill costs pageMs more
                    QThread::msleep(ulong(pageMs) * ulong(fill.pages));
                    return false;
                };
            const auto unhook = qScopeGuard([] { FailStep::failAt = nullptr; });
            auto first = std::async(std::launch::async, [&] {
                zSvr a;
                a.bLateIndexes = true;
                bool ok = a.D_StDcDb(f) && a.D_Tran(0) && a.D_Tran(2);
                if (build)
                    for (const zDbSchema::LateIndex& ix : zDbSchema::LateIndexes(a))
                        ok = zDbSchema::BuildLate(a, ix, true) && ok;
                a.D_Close();
                return ok;
            });
            int saves = 0;
            QSqlQuery save(saver);
            QVERIFY(save.prepare("Update msDoc Set szDoc = ? Where noDoc = ?"));
            do {
                if (build && !filling.tryAcquire(1, 50))
                    continue;
                save.addBindValue(QString("saved %1").arg(saves));
                save.addBindValue(2 + saves % 1000);
                QVERIFY2(save.exec(), qPrintable(save.lastError().text()));
                ++saves;
            } while (first.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready);
            QVERIFY(first.get());
            QVERIFY(saves > 0);
            held.finish();
            if (!build)
                QVERIFY(held.exec("Commit"));
        }
        QSqlDatabase::removeDatabase("reader");
        QSqlDatabase::removeDatabase("saver");
        if (build) {
            QVERIFY(db().D_StDcDb(f));
            QVERIFY(zDbSchema::LateIndexes(db()).isEmpty());
        }
    }

    // A part of the fill holds the file longer on a slow or crowded machine:
    // a part ends once it has held the file its time, however few pages that
    // was, so that another program's save still waits for one short part; a
    // quick part takes more (at most a thousand), and every page is filled.
    void partEndsOnceItHeldItsTime()
    {
        const QString f = m_home->filePath("slow.txdb");
        olderFile(f, 5000);
        FillParts fill;
        FailStep::failAt = [&](const QString& s) {
            // the first fill held up as a machine under load holds it
            if (fill.note(s) && fill.parts() == 1 && fill.firstOfPart())
                QThread::msleep(600);
            return false;
        };
        const auto unhook = qScopeGuard([] { FailStep::failAt = nullptr; });
        db().bLateIndexes = true;
        QVERIFY(db().D_StDcDb(f));
        for (const zDbSchema::LateIndex& ix : zDbSchema::LateIndexes(db()))
            QVERIFY2(zDbSchema::BuildLate(db(), ix, true), qPrintable(db().sErr()));
        QVERIFY(zDbSchema::LateIndexes(db()).isEmpty());
        QVERIFY2(fill.parts() >= 2, qPrintable(QString::number(fill.parts())));
        QCOMPARE(fill.few.at(0), 1);
        QVERIFY2(fill.few.at(1) > 1, "a quick part took no more pages than a slow one");
        for (const int few : std::as_const(fill.few))
            QVERIFY2(few * fill.pages <= 1000, qPrintable(QString::number(few)));
        QCOMPARE(db().R_Val("Select Count(*) From msDocFts Where msDocFts Match 'page'", 0).toInt(), 5000);
    }

    // Parts one after another, each holding the file until another program's
    // save waits its longest delay for it: the save gets the file in the pause
    // after a part, while the fill has parts to go, not once the fill is over.
    void saveGoesInAfterOnePart()
    {
        const QString f = m_home->filePath("held.txdb");
        olderFile(f, 3000);
        SaveWait wait;
        QSemaphore begun;
        FailStep::failAt = [&](const QString& s) {
            if (s.startsWith("INSERT INTO msDocFtsPart (rowid")) {
                const int seen = wait.count();
                begun.release();
                wait.awaitAfter(seen);
            }
            return false;
        };
        const auto unhook = qScopeGuard([] { FailStep::failAt = nullptr; });
        enum Fill { NotOpened, Stopped, Whole };
        auto first = std::async(std::launch::async, [&] {
            zSvr a;
            a.bLateIndexes = true;
            Fill fill = NotOpened;
            if (a.D_StDcDb(f))
                for (const zDbSchema::LateIndex& ix : zDbSchema::LateIndexes(a))
                    if (ix.name == "msdocfts") // stopped once the save is in
                        fill =
                            zDbSchema::BuildLate(a, ix, true, [&](int) { return !wait.hasEnded(); }) ? Whole : Stopped;
            a.D_Close();
            return fill;
        });
        {
            QSqlDatabase saver = secondProgram(f, "saver");
            QVERIFY(saver.open());
            sqlite3_busy_handler(zSvrJournal::HandleOf(saver), SaveWait::busy, &wait);
            const bool partBegun = begun.tryAcquire(1, TestSupport::kEventBoundMs);
            QSqlQuery save(saver);
            const bool ok = partBegun && save.exec("Update msDoc Set szDoc = 'saved' Where noDoc = 7");
            wait.note(true);
            QVERIFY(partBegun);
            QVERIFY2(ok, qPrintable(save.lastError().text()));
        }
        QSqlDatabase::removeDatabase("saver");
        QVERIFY2(wait.count() > 0, "the save never waited for a part");
        QVERIFY2(first.get() == Stopped, "the save went in only once the fill was over");
    }

    // A stop asked in the pause after a part ends the pause and the fill there:
    // no other part begins, the share is not asked, and the next fill goes on.
    void stopInPauseBeginsNoPart()
    {
        const QString f = m_home->filePath("paused.txdb");
        olderFile(f, 3000);
        db().bLateIndexes = true;
        QVERIFY(db().D_StDcDb(f));
        int pauses = 0, steps = 0, pauseMs = 0;
        FillParts fill;
        FailStep::failAt = [&](const QString& s) {
            fill.note(s);
            return false;
        };
        const auto unhook = qScopeGuard([] { FailStep::failAt = nullptr; });
        for (const zDbSchema::LateIndex& ix : zDbSchema::LateIndexes(db()))
            if (ix.name == "msdocfts")
                QVERIFY(!zDbSchema::BuildLate(
                    db(), ix, true,
                    [&](int) {
                        ++steps;
                        return true;
                    },
                    [&](int ms) {
                        pauseMs = ms;
                        return ++pauses > 1;
                    }));
        QCOMPARE(fill.parts(), 1);
        QCOMPARE(pauses, 1);
        QVERIFY(pauseMs > 0);
        QCOMPARE(steps, 0);
        for (const zDbSchema::LateIndex& ix : zDbSchema::LateIndexes(db()))
            QVERIFY2(zDbSchema::BuildLate(db(), ix, true, {}, [](int) { return true; }), qPrintable(ix.name));
        QCOMPARE(db().R_Val("Select Count(*) From msDocFts Where msDocFts Match 'page'", 0).toInt(), 3000);
    }

    // The end of the program interrupts the fill in the middle of a part: the
    // part is undone whole and the fill goes on from there at the next opening,
    // every page in the index once.
    void interruptedPartIsUndoneWhole()
    {
        const QString f = m_home->filePath("cut.txdb");
        olderFile(f, 3000, 600);
        zSvr a;
        a.bLateIndexes = true;
        QVERIFY(a.D_StDcDb(f));
        // The end's interrupt lands inside the second part's fill, which runs
        // on the statement kept from the first: the engine's progress calls
        // within that statement end it as sqlite3_interrupt does.
        sqlite3* handle = zSvrJournal::HandleOf(QSqlDatabase::database(a.readerSource().conn, false));
        QVERIFY(handle);
        FillParts fill;
        bool cut = false;
        FailStep::failAt = [&](const QString& s) {
            cut = fill.note(s) && fill.parts() == 2 && fill.firstOfPart();
            return false;
        };
        sqlite3_progress_handler(
            handle, 100, [](void* c) { return std::exchange(*static_cast<bool*>(c), false) ? 1 : 0; }, &cut);
        const auto unhook = [&] {
            FailStep::failAt = nullptr;
            if (handle) // before the connection closes
                sqlite3_progress_handler(std::exchange(handle, nullptr), 0, nullptr, nullptr);
        };
        const auto unhooked = qScopeGuard(unhook);
        for (const zDbSchema::LateIndex& ix : zDbSchema::LateIndexes(a))
            if (ix.name == "msdocfts")
                QVERIFY(!zDbSchema::BuildLate(a, ix, true, [&](int) { return fill.parts() < 2; }));
        QCOMPARE(fill.parts(), 2);
        QVERIFY(!a.bInTran());
        unhook();
        a.D_Close();
        db().bLateIndexes = true;
        QVERIFY(db().D_StDcDb(f));
        for (const zDbSchema::LateIndex& ix : zDbSchema::LateIndexes(db()))
            QVERIFY2(zDbSchema::BuildLate(db(), ix, true), qPrintable(ix.name));
        QVERIFY2(db().D_ExeSq("Insert Into msDocFts (msDocFts, rank) Values ('integrity-check', 1)"),
                 qPrintable(db().sErr()));
        QCOMPARE(db().R_Val("Select Count(*) From msDocFts Where msDocFts Match 'page'", 0).toInt(), 3000);
    }

    // A file whose page-text index an older version left out, its fill
    // stopped after the first part: some of its 1500 pages, at most a thousand,
    // are in the part, every one up to the mark.
    static void halfBuiltFile(const QString& path)
    {
        olderFile(path, 1500, 100);
        zSvr a;
        a.bLateIndexes = true;
        QVERIFY(a.D_StDcDb(path));
        for (const zDbSchema::LateIndex& ix : zDbSchema::LateIndexes(a))
            if (ix.name == "msdocfts")
                QVERIFY(!zDbSchema::BuildLate(a, ix, true, {}, [](int) { return false; }));
        const int upTo = a.R_Val("Select upTo From msDocFtsUpTo", 0).toInt();
        QVERIFY2(upTo >= 50 && upTo < 1500, qPrintable(QString::number(upTo)));
    }

    // What a file says of its half-built page-text index is checked before it
    // is believed: a mark lost, odd or not where the part ends, or a table gone
    // under the part's triggers. The opening puts it right and says so in the
    // log; saves go through at once, and the build ends (beside the window, or
    // whole in the opening, as a copy or a compaction opens a file) with every
    // page in the index once.
    void halfBuiltIndexIsPutRight_data()
    {
        QTest::addColumn<QStringList>("odd");
        QTest::addColumn<bool>("late");
        const QStringList noMark{"UPDATE msDocFtsUpTo SET upTo = NULL"};
        const QStringList markGone{"DROP TABLE msDocFtsUpTo"};
        QTest::newRow("the honest half") << QStringList() << true;
        QTest::newRow("no mark") << noMark << true;
        QTest::newRow("no mark, built in the opening") << noMark << false;
        QTest::newRow("no row of the mark") << QStringList{"DELETE FROM msDocFtsUpTo"} << true;
        QTest::newRow("mark beyond the last page") << QStringList{"UPDATE msDocFtsUpTo SET upTo = 100000"} << true;
        QTest::newRow("mark ahead of the part") << QStringList{"UPDATE msDocFtsUpTo SET upTo = upTo + 100"} << true;
        QTest::newRow("mark behind the part") << QStringList{"UPDATE msDocFtsUpTo SET upTo = upTo - 20"} << true;
        QTest::newRow("mark not a number") << QStringList{"UPDATE msDocFtsUpTo SET upTo = 'x'"} << true;
        QTest::newRow("mark table gone") << markGone << true;
        QTest::newRow("mark table gone, built in the opening") << markGone << false;
        QTest::newRow("part table gone") << QStringList{"DROP TABLE msDocFtsPart"} << true;
    }
    void halfBuiltIndexIsPutRight()
    {
        QFETCH(QStringList, odd);
        QFETCH(bool, late);
        const QString f = m_home->filePath("half.txdb");
        halfBuiltFile(f);
        rawFile(f, odd);
        const QRegularExpression told("did not agree with its mark");
        if (odd.isEmpty())
            QTest::failOnWarning(told);
        else
            QTest::ignoreMessage(QtWarningMsg, told);
        // The fill's mark moves some thirty times for these pages: a fill that
        // moves it ten times as often does not end, and is failed there.
        int moves = 0;
        FailStep::failAt = [&](const QString& s) { return s.startsWith("UPDATE msDocFtsUpTo") && ++moves > 300; };
        const auto unhook = qScopeGuard([] { FailStep::failAt = nullptr; });
        db().bLateIndexes = late;
        QVERIFY(db().D_StDcDb(f));
        const auto saved = [&](int page, const QString& word) {
            return TestSupport::plantPages(db(), "Update msDoc Set txDoc = txDoc || ? Where noDoc = ?",
                                           {QString(' ' + word), page});
        };
        QVERIFY2(saved(7, "savedfirst"), qPrintable(db().sErr()));
        for (const zDbSchema::LateIndex& ix : zDbSchema::LateIndexes(db()))
            QVERIFY2(zDbSchema::BuildLate(db(), ix, true, {}, [](int) { return true; }),
                     qPrintable(ix.name + ": " + db().sErr()));
        QVERIFY2(moves <= 300, "the fill does not end");
        QVERIFY(zDbSchema::LateIndexes(db()).isEmpty());
        QVERIFY2(saved(1400, "savedlast"), qPrintable(db().sErr()));
        QVERIFY2(db().D_ExeSq("Insert Into msDocFts (msDocFts, rank) Values ('integrity-check', 1)"),
                 qPrintable(db().sErr()));
        QCOMPARE(db().R_Row("Select Count(*), Count(Distinct rowid) From msDocFts Where msDocFts Match 'page'"),
                 (QVariantList{1500, 1500}));
        for (const auto& [word, page] : {std::pair{"savedfirst", 7}, std::pair{"savedlast", 1400}})
            QCOMPARE(db().R_Ary("Select rowid From msDocFts Where msDocFts Match ?", {QString(word)}).rows,
                     (QList<QVariantList>{{page}}));
    }

    // The parts of a fill skip the sync of their commit only in the log's
    // mode: a file on a share keeps the rollback journal, where a commit not
    // synced can leave the file damaged at a power cut.
    void partsSyncAsTheirJournalAsks_data()
    {
        QTest::addColumn<bool>("share");
        QTest::addColumn<int>("sync"); // PRAGMA synchronous during the parts
        QTest::newRow("the log (a disk of this PC)") << false << 1;
        QTest::newRow("the rollback journal (a share)") << true << 2;
    }
    void partsSyncAsTheirJournalAsks()
    {
        QFETCH(bool, share);
        QFETCH(int, sync);
        const QString f = m_home->filePath("synced.txdb");
        olderFile(f, 300);
        zSvrJournal::remoteFor = [share](const QString&) { return share; };
        const auto unhook = qScopeGuard([] {
            FailStep::failAt = nullptr;
            zSvrJournal::remoteFor = nullptr;
        });
        zSvr a;
        a.bLateIndexes = true;
        QVERIFY(a.D_StDcDb(f));
        sqlite3* handle = zSvrJournal::HandleOf(QSqlDatabase::database(a.readerSource().conn, false));
        QVERIFY(handle);
        QList<int> seen;
        FailStep::failAt = [&](const QString& s) {
            const auto note = [](void* c, int, char** v, char**) {
                static_cast<QList<int>*>(c)->append(QByteArray(v[0]).toInt());
                return 0;
            };
            if (s.startsWith("INSERT INTO msDocFtsPart (rowid"))
                sqlite3_exec(handle, "PRAGMA synchronous", note, &seen, nullptr);
            return false;
        };
        for (const zDbSchema::LateIndex& ix : zDbSchema::LateIndexes(a))
            QVERIFY2(zDbSchema::BuildLate(a, ix, true, {}, [](int) { return true; }), qPrintable(ix.name));
        QCOMPARE(a.bWal(), !share);
        QVERIFY(!seen.isEmpty());
        for (const int v : std::as_const(seen))
            QCOMPARE(v, sync);
        // the connection's own again after the fill
        QCOMPARE(a.R_Val("PRAGMA synchronous").toInt(), 2);
        a.D_Close();
    }

    // Two programs fill one older file's index: the one whose fill the other
    // ended finds the index whole and ends as built, its other indexes too.
    void fillEndedByAnotherProgram()
    {
        const QString f = m_home->filePath("two.txdb");
        olderFile(f, 3000);
        rawFile(f, {"DROP INDEX ixDocNoSz"});
        zSvr a, b;
        a.bLateIndexes = b.bLateIndexes = true;
        QVERIFY(a.D_StDcDb(f) && b.D_StDcDb(f));
        const QList<zDbSchema::LateIndex> todo = zDbSchema::LateIndexes(a);
        QCOMPARE(todo.size(), 3);
        // the other program builds them all while this one pauses after its first part
        bool other = false, otherOk = true;
        const zDbSchema::LatePause otherBuilds = [&](int) {
            if (!std::exchange(other, true))
                for (const zDbSchema::LateIndex& its : zDbSchema::LateIndexes(b))
                    otherOk = zDbSchema::BuildLate(b, its, true, {}, [](int) { return true; }) && otherOk;
            return true;
        };
        for (const zDbSchema::LateIndex& ix : todo)
            QVERIFY2(zDbSchema::BuildLate(a, ix, true, {}, otherBuilds), qPrintable(ix.name + ": " + a.sErr()));
        QVERIFY(other && otherOk);
        QVERIFY(zDbSchema::LateIndexes(a).isEmpty());
        QVERIFY2(a.D_ExeSq("Insert Into msDocFts (msDocFts, rank) Values ('integrity-check', 1)"),
                 qPrintable(a.sErr()));
        QCOMPARE(a.R_Row("Select Count(*), Count(Distinct rowid) From msDocFts Where msDocFts Match 'page'"),
                 (QVariantList{3000, 3000}));
    }

    // Another program saves while this one opens a file whose damage check
    // reads longer than that program's wait (held here until the saves are
    // done): the check reads beside, in the log's mode, where no save waits
    // for it, and finds the file whole.
    void savesGoThroughTheCheck()
    {
        const QString f = m_home->filePath("checked.txdb");
        QVERIFY(zDbSchema::CreateFile(f));
        rawFile(f,
                {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                 "INSERT INTO msDoc (noDoc, szDoc, txDoc) SELECT i, 'p' || i, 'page ' || i FROM n"});
        std::mutex m;
        std::condition_variable cv;
        bool held = false, saved = false;
        zSvrCheck::whileChecking = [&](const std::atomic<bool>&) {
            std::unique_lock l(m);
            if (std::exchange(held, true))
                return;
            cv.notify_all();
            cv.wait_for(l, std::chrono::milliseconds(TestSupport::kEventBoundMs), [&] { return saved; });
        };
        // the check goes on before what it uses, also when a check below fails
        const auto release = qScopeGuard([&] {
            {
                const std::lock_guard l(m);
                saved = true;
            }
            cv.notify_all();
            db().D_Close();
            zSvrCheck::whileChecking = nullptr;
        });
        {
            QSqlDatabase saver = secondProgram(f, "saver");
            QVERIFY(saver.open());
            QVERIFY(db().D_StDcDb(f));
            {
                std::unique_lock l(m);
                QVERIFY(cv.wait_for(l, std::chrono::milliseconds(TestSupport::kEventBoundMs), [&] { return held; }));
            }
            QSqlQuery save(saver);
            QVERIFY(save.prepare("Update msDoc Set szDoc = ? Where noDoc = ?"));
            for (int i = 1; i <= 20; ++i) {
                save.addBindValue(QString("saved %1").arg(i));
                save.addBindValue(i);
                QVERIFY2(save.exec(), qPrintable(save.lastError().text()));
            }
            QVERIFY(db().bChecking());
        }
        QSqlDatabase::removeDatabase("saver");
        {
            const std::lock_guard l(m);
            saved = true;
        }
        cv.notify_all();
        QVERIFY(!db().DbRead());
        QVERIFY(!db().bDamaged());
        QVERIFY(db().bWal());
        QCOMPARE(db().R_Val("Select szDoc From msDoc Where noDoc = 20").toString(), QString("saved 20"));
    }

    // A file of the current version made before the title index gains it on
    // its next opening; the opening after that writes nothing.
    void titleIndexAddedOnce()
    {
        const QString f = m_home->filePath("notitle.txdb");
        QVERIFY(zDbSchema::CreateFile(f));
        rawFile(f, {"DROP INDEX ixDocSz"});
        auto titleIndexes = [&] {
            return db().R_Val("Select Count(*) From sqlite_master Where type = 'index' And name = 'ixDocSz'").toInt();
        };
        QVERIFY(db().D_StDcDb(f));
        QCOMPARE(titleIndexes(), 1);
        QCOMPARE(zDbSchema::TitleWalk(db()), QString(" INDEXED BY ixDocSz"));
        db().D_Close();
        const QByteArray before = TestSupport::sqliteContent(f);
        QVERIFY(db().D_StDcDb(f));
        db().D_Close();
        QCOMPARE(TestSupport::sqliteContent(f), before);
    }

    void otherFilesLeftAlone()
    {
        // An SQLite file of another program opens but is not changed.
        const QString other = m_home->filePath("other.txdb");
        rawFile(other, {"CREATE TABLE foo (a INTEGER)"});
        QVERIFY(db().D_StDcDb(other));
        QCOMPARE(db().DbTables(), QStringList{"foo"});
        QCOMPARE(db().R_Val("Select DmFmt From kaUsr", "***").toString(), QString("***"));

        // An old file opened read-only is not upgraded.
        const QString old = m_home->filePath("ro.txdb");
        rawFile(old,
                {"CREATE TABLE msDoc (noDoc INTEGER)", "CREATE TABLE tbTree (noLfP INTEGER, noLfC INTEGER)",
                 "CREATE TABLE kaUsr (DmFmt TEXT)"});
        TestSupport::writeFile(m_home->filePath("ro.udl"), "Provider=SQLite\nDatabase=ro.txdb\nMode=Read\n");
        QVERIFY(db().D_StDcDb(m_home->filePath("ro.udl")));
        QCOMPARE(db().DbTables().size(), 3);
        QCOMPARE(db().DbColumns("msDoc"), QStringList{"noDoc"});

        // Files that are no database fail cleanly and stay as they were.
        const QByteArray junk = QByteArray("SQLite format 3") + QByteArray(3000, '\x01');
        const QString bad = TestSupport::writeFile(m_home->filePath("bad.txdb"), junk);
        QVERIFY(!db().D_StDcDb(bad));
        QVERIFY(!db().bOpen());
        QCOMPARE(TestSupport::readFile(bad), junk);
        QVERIFY(!db().D_StDcDb(m_home->path()));
    }
};

QTEST_MAIN(TestDbSchema)
#include "test_dbschema.moc"
