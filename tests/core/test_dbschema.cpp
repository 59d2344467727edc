// The document database schema on SQLite: the template database, the upgrade
// of an older file, and files that are no document database.
#include "DbFixture.h"
#include "TestSupport.h"

#include "core/UserTextFormat.h"
#include "core/zDbSchema.h"
#include "core/zSvr.h"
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
        // file compared at rest: while open its last writes may be in its log).
        db().D_Close();
        const QByteArray before = TestSupport::readFile(f);
        QVERIFY(db().D_StDcDb(f));
        db().D_Close();
        QCOMPARE(TestSupport::readFile(f), before);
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
    // whole build takes several times a save's wait): its save waits for the
    // file and goes through. The open takes nothing from it: there it waits
    // two seconds at most, beside its own read.
    void secondProgramSavesMeanwhile_data()
    {
        QTest::addColumn<bool>("build");
        QTest::newRow("open beside its reader") << false;
        QTest::newRow("late build") << true;
    }
    void secondProgramSavesMeanwhile()
    {
        QFETCH(bool, build);
        const QString f = m_home->filePath("big.txdb");
        olderFile(f, build ? 100000 : 2000, build ? 600 : 300);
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
            if (build)
                FailStep::failAt = [&](const QString& s) {
                    if (s.startsWith("INSERT INTO msDocFtsPart (rowid") || s.contains("'rebuild'"))
                        filling.release();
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

    // A file of the current version made before the title index gains it on
    // its next opening; the opening after that writes nothing.
    // A part of the fill holds the file longer on a slow or crowded machine:
    // the parts after a long one are smaller, so that another program's save
    // still waits for one short part, and every page is filled all the same.
    void longPartMakesTheNextSmaller()
    {
        const QString f = m_home->filePath("slow.txdb");
        olderFile(f, 5000);
        QList<int> parts; // the pages each part takes
        FailStep::failAt = [&](const QString& s) {
            static const QRegularExpression offset("OFFSET (\\d+)\\)");
            if (const auto m = offset.match(s); s.startsWith("UPDATE msDocFtsUpTo") && m.hasMatch())
                parts << m.captured(1).toInt() + 1;
            // the first part held up as a machine under load holds it
            if (s.startsWith("INSERT INTO msDocFtsPart (rowid") && parts.size() == 1)
                QThread::msleep(600);
            return false;
        };
        const auto unhook = qScopeGuard([] { FailStep::failAt = nullptr; });
        db().bLateIndexes = true;
        QVERIFY(db().D_StDcDb(f));
        for (const zDbSchema::LateIndex& ix : zDbSchema::LateIndexes(db()))
            QVERIFY2(zDbSchema::BuildLate(db(), ix, true), qPrintable(db().sErr()));
        QVERIFY(zDbSchema::LateIndexes(db()).isEmpty());
        QVERIFY2(parts.size() >= 2, qPrintable(QString::number(parts.size())));
        QVERIFY2(parts.at(1) < parts.at(0), qPrintable(QString("%1 then %2").arg(parts.at(0)).arg(parts.at(1))));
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
        int parts = 0, pauses = 0, steps = 0, pauseMs = 0;
        FailStep::failAt = [&](const QString& s) {
            parts += s.startsWith("INSERT INTO msDocFtsPart (rowid") ? 1 : 0;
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
        QCOMPARE(parts, 1);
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
        int parts = 0;
        bool cut = false;
        FailStep::failAt = [&](const QString& s) {
            cut = s.startsWith("INSERT INTO msDocFtsPart (rowid") && ++parts == 2;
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
                QVERIFY(!zDbSchema::BuildLate(a, ix, true, [&](int) { return parts < 2; }));
        QCOMPARE(parts, 2);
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
        const QByteArray before = TestSupport::readFile(f);
        QVERIFY(db().D_StDcDb(f));
        db().D_Close();
        QCOMPARE(TestSupport::readFile(f), before);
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
