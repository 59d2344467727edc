// How a document database file is kept whole: a file on this PC's disk is
// written through the write-ahead log while open and whole by itself once
// closed; a file on a share keeps the rollback journal and never uses the
// log's shared memory; a program killed at any moment of a save leaves a file
// that opens, passes the damage check and holds the old or the new page.
#include "DbFixture.h"
#include "FileSizeLimit.h"
#include "SyncCount.h"
#include "TestSupport.h"

#include "core/zDbSchema.h"
#include "core/zSvr.h"
#include "core/zSvrCheck.h"
#include "core/zSvrJournal.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

namespace {

const QString kHeld = QString::fromUtf8("他のPCがこの文書ﾃﾞｰﾀｰﾍﾞｰｽを使用中です。");

// The journal's kind kept in the file's header: 1 rollback, 2 write-ahead log.
int headerMode(const QString& file)
{
    const QByteArray head = TestSupport::readFile(file).left(20);
    return head.size() == 20 && head[18] == head[19] ? head[18] : -1;
}

// Folders named "share" stand for a network share.
void shareIsRemote()
{
    zSvrJournal::remoteFor = [](const QString& f) { return f.contains(QLatin1String("/share/")); };
}

// The page a save writes: its text, data and tree caption all carry the version.
QVariantList pageOf(int v)
{
    return {QString("v%1").arg(v), QByteArray(20000 + v % 7 * 3000, char('a' + v % 26)) + "|" + QByteArray::number(v),
            QString("t%1").arg(v)};
}

// One save as the page road makes it: the page's row and its placement, together.
bool save(zSvr& db, int v)
{
    const QVariantList p = pageOf(v);
    return db.D_Tran(0)
        && TestSupport::plantPages(db, "Update msDoc Set txDoc=?, obDoc=?, szDoc=? Where noDoc=1", {p[0], p[1], p[2]})
        && db.D_ExeSqB("Update tbTree Set szDoc=? Where noLfC=1", {p[2]}) && db.D_Tran(1);
}

// The version the file holds, -1 when its parts disagree.
int versionIn(zSvr& db)
{
    const QVariantList r = db.R_Row("Select d.txDoc, d.obDoc, d.szDoc, t.szDoc From msDoc d, tbTree t "
                                    "Where d.noDoc=1 And t.noLfC=1");
    const int v = r.value(0).toString().mid(1).toInt();
    const QVariantList p = pageOf(v);
    return r.size() == 4 && r[0] == p[0] && r[1] == p[1] && r[2] == p[2] && r[3] == p[2] ? v : -1;
}

} // namespace

class TestDbJournal : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_tpl;
    int m_files = 0;

    // A fresh database with page 1 in the folder sub of the home.
    QString fresh(const QString& sub)
    {
        QDir().mkpath(m_home->filePath(sub));
        const QString f = m_home->filePath(QString("%1/db%2.txdb").arg(sub).arg(++m_files));
        QFile::copy(m_tpl, f);
        zSvr db;
        db.D_StDcDb(f);
        TestSupport::plantPages(db, "Insert Into msDoc (noDoc, szDoc) Values (1, 't0')", {});
        db.D_ExeSqB("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc) Values (0, 1, 1, 't0')", {});
        save(db, 0);
        return f;
    }

    // The child of killedSaveLeavesOldOrNew: saves versions until it is killed,
    // telling each one that committed.
    [[noreturn]] static void saveUntilKilled(const QString& file, int from)
    {
        zSvr db;
        if (!db.D_StDcDb(file))
            std::_Exit(2);
        for (int v = from;; ++v) {
            if (!save(db, v))
                std::_Exit(3);
            std::printf("saved %d %d\n", v, db.bWal() ? 2 : 1);
            std::fflush(stdout);
        }
    }

private slots:
    void initTestCase()
    {
        m_home = TestSupport::freshHome();
        gUsrFd = m_home->path() + "/";
        m_tpl = m_home->filePath("tpl.txdb");
        QVERIFY(zDbSchema::CreateFile(m_tpl));
        shareIsRemote();
        if (qEnvironmentVariableIsSet("MV_SAVE_CHILD"))
            saveUntilKilled(qEnvironmentVariable("MV_SAVE_CHILD"), qEnvironmentVariableIntValue("MV_SAVE_FROM"));
    }
    void cleanupTestCase() { zSvrJournal::remoteFor = nullptr; }
    void init() { Prompt::Script::Clear(); }

    // Where the file lies decides its journal while open; closed, every file is
    // whole by itself: rollback mode in its header and nothing beside it.
    void journalByPlace_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("log");
        QTest::newRow("this PC's disk") << "local" << true << true;
        QTest::newRow("a share") << "share" << true << false;
        QTest::newRow("a share, a folder name of blanks, signs and Japanese")
            << QString::fromUtf8("share/資料 置き場 #1 ?%") << true << false;
        QTest::newRow("opened to be read") << "local" << false << false;
    }
    void journalByPlace()
    {
        QFETCH(QString, folder);
        QFETCH(bool, writable);
        QFETCH(bool, log);
        const QString f = fresh(folder);
        zSvr db;
        db.bOpenReadOnly = !writable;
        QVERIFY(db.D_StDcDb(f));
        QCOMPARE(db.bReadOnly(), !writable);
        if (writable)
            QVERIFY(save(db, 1));
        QCOMPARE(db.bWal(), log);
        QCOMPARE(QFileInfo::exists(f + "-wal"), log);
        db.D_Close();
        db.bOpenReadOnly = false;
        QCOMPARE(headerMode(f), 1);
        for (const char* beside : {"-wal", "-shm", "-journal"})
            QVERIFY2(!QFileInfo::exists(f + beside), beside);
        QVERIFY(db.D_StDcDb(f));
        QCOMPARE(versionIn(db), writable ? 1 : 0);
    }

    // Another connection still open at the close: the file's log is folded
    // into the file, so the file copied alone holds every save; the last
    // connection to close returns it to the rollback journal.
    void lastToCloseLeavesTheLog()
    {
        const QString f = fresh("local");
        zSvr db, reader;
        QVERIFY(db.D_StDcDb(f));
        QVERIFY(save(db, 7));
        QVERIFY(db.bWal());
        QVERIFY(reader.D_OpenReader(db.readerSource()));
        QCOMPARE(versionIn(reader), 7);
        db.D_Close();
        QCOMPARE(QFileInfo(f + "-wal").size(), 0);
        const QString copy = m_home->filePath("local/copy.txdb");
        QVERIFY(QFile::copy(f, copy));
        reader.D_Close();
        QCOMPARE(headerMode(f), 1);
        QVERIFY(!QFileInfo::exists(f + "-wal"));
        zSvr alone;
        QVERIFY(alone.D_StDcDb(copy));
        QCOMPARE(versionIn(alone), 7);
    }

    // Another program still has the file open: the window's close leaves the
    // fold to it without a word, and its close folds the log into the file.
    void closeBesideAnotherProgramIsSilent()
    {
        const QString f = fresh("local");
        zSvr& db = zSvr::inst();
        QVERIFY(db.D_StDcDb(f));
        zSvr program;
        QVERIFY(program.D_StDcDb(f));
        QVERIFY(save(program, 8));
        QVERIFY(save(db, 9));
        QCOMPARE(versionIn(program), 9);
        QVERIFY(db.bWal() && program.bWal());
        db.D_Close();
        QCOMPARE(Prompt::Script::AskedAll().size(), 0);
        QVERIFY2(db.sFoldErr().isEmpty(), qPrintable(db.sFoldErr()));
        program.D_Close();
        QVERIFY2(program.sFoldErr().isEmpty(), qPrintable(program.sFoldErr()));
        QCOMPARE(headerMode(f), 1);
        QVERIFY(!QFileInfo::exists(f + "-wal"));
        zSvr alone;
        QVERIFY(alone.D_StDcDb(f));
        QCOMPARE(versionIn(alone), 9);
    }

    // A close on a full disk cannot fold the log back into the file: the user
    // is told, the log stays beside the file with every save, and the next
    // opening folds it, so that the file alone holds them all again.
    void closeOnAFullDiskKeepsTheLog()
    {
        const QString f = fresh("local");
        zSvr& db = zSvr::inst();
        QVERIFY(db.D_StDcDb(f));
        QVERIFY(save(db, 8));
        QVERIFY(db.D_ExeSqB("Insert Into msDic (skDic, szDic) Values ('big', ?)", {QString(300000, 'x')}));
        QVERIFY(db.bWal());
        {
            TestSupport::FileSizeLimit full(QFileInfo(f).size());
            QVERIFY(full.ok());
            db.D_Close();
        }
        QVERIFY(!db.sFoldErr().isEmpty());
        QCOMPARE(Prompt::Script::AskedAll().size(), 1);
        const QString told = Prompt::Script::Last().text;
        QVERIFY2(told.startsWith(f + " の書き込みを完了できませんでした。"), qPrintable(told));
        QVERIFY2(told.contains(f + "-wal ファイルを残しました"), qPrintable(told));
        QVERIFY(QFileInfo(f + "-wal").size() > 0);
        QVERIFY(db.D_StDcDb(f));
        QCOMPARE(versionIn(db), 8);
        QVERIFY(!db.DbRead()); // the first write's turn: the log goes into the file
        const QString alone = m_home->filePath("local/alone.txdb");
        QVERIFY(QFile::copy(f, alone));
        {
            zSvr copy;
            QVERIFY(copy.D_StDcDb(alone));
            QCOMPARE(versionIn(copy), 8);
        }
        db.D_Close();
        QVERIFY(db.sFoldErr().isEmpty());
        QCOMPARE(Prompt::Script::AskedAll().size(), 1);
        QCOMPARE(headerMode(f), 1);
        QVERIFY(!QFileInfo::exists(f + "-wal"));
    }

    // Every save asks the disk for one sync: the first after the opening, and
    // those past the log's length that the engine would fold at the commit.
    // A quiet moment folds the log into the file and begins it anew; no save
    // after that pays for it.
    void everySaveSyncsOnce()
    {
        const QString f = fresh("local");
        zSvr db;
        QVERIFY(db.D_StDcDb(f));
        QTRY_VERIFY(!db.bChecking() && db.bWal()); // the opening's check done, the log folded and begun anew
        const auto syncsOfSaves = [&](int from, int n) {
            QList<int> syncs;
            for (int v = from; v < from + n; ++v) {
                const int before = SyncCount::n;
                if (!save(db, v))
                    return QList<int>{-1};
                syncs << SyncCount::n - before;
            }
            return syncs;
        };
        const QByteArray unfolded = TestSupport::readFile(f);
        QCOMPARE(syncsOfSaves(1, 150), QList<int>(150, 1));
        QVERIFY(QFileInfo(f + "-wal").size() > 1000 * 4096); // past the engine's own mark
        QTRY_VERIFY_WITH_TIMEOUT(TestSupport::readFile(f) != unfolded, TestSupport::kEventBoundMs);
        QCOMPARE(syncsOfSaves(151, 5), QList<int>(5, 1));
        QCOMPARE(versionIn(db), 155);
    }

    // The search's second connection reads in the middle of a statement while
    // the window saves: neither waits for the other.
    void readerReadsWhileTheWindowWrites()
    {
        const QString f = fresh("local");
        zSvr db, reader;
        QVERIFY(db.D_StDcDb(f));
        for (int i = 2; i < 50; ++i)
            QVERIFY(TestSupport::plantPages(db, "Insert Into msDoc (noDoc, txDoc) Values (?, 'x')", {i}));
        QVERIFY(reader.D_OpenReader(db.readerSource()));
        QSqlQuery rows;
        bool ok = false;
        reader.R_Rset("Select noDoc From msDoc Order By noDoc", rows, ok);
        QVERIFY(ok && rows.next());
        // A save that waited for the reader's lock would give up at the busy limit.
        QVERIFY2(save(db, 3), qPrintable(db.sErr()));
        int n = 1;
        while (rows.next())
            ++n;
        QCOMPARE(n, 49);
        rows.finish();
        QCOMPARE(versionIn(reader), 3);
    }

    // A PC reaching the file over a share while this PC has it open in the
    // log's mode is refused with a message and changes nothing; after a crash
    // of the PC that had it (nobody holds it) the file is folded back and opens.
    void shareOpenerOfAFileInTheLog()
    {
        const QString f = fresh("local");
        zSvr db;
        QVERIFY(db.D_StDcDb(f));
        QVERIFY(save(db, 4));
        QVERIFY(db.bWal());
        const QFileInfo before(f), beforeWal(f + "-wal");
        zSvrJournal::remoteFor = [](const QString&) { return true; };
        zSvr other;
        QVERIFY(!other.D_StDcDb(f));
        QVERIFY2(other.sErr().startsWith(kHeld), qPrintable(other.sErr()));
        QVERIFY(!other.bOpen());
        QVERIFY(Prompt::Script::AskedAll().isEmpty()); // the window shows why the open failed
        const QFileInfo after(f), afterWal(f + "-wal");
        QCOMPARE(after.lastModified(), before.lastModified());
        QCOMPARE(after.size(), before.size());
        QCOMPARE(afterWal.lastModified(), beforeWal.lastModified());
        QCOMPARE(afterWal.size(), beforeWal.size());
        QCOMPARE(versionIn(db), 4);
        shareIsRemote();
    }

    // A PC that opened the file over a share before the PC it lies on opened it
    // and switched it to the log: its next read and write fail, it is told once,
    // and it writes nothing; the other PC's work goes on.
    void shareOpenerBeforeTheLog()
    {
        const QString f = fresh("local");
        zSvrJournal::remoteFor = [](const QString&) { return true; };
        zSvr share;
        QVERIFY(share.D_StDcDb(f));
        QCOMPARE(versionIn(share), 0);
        zSvrJournal::remoteFor = [](const QString&) { return false; };
        zSvr here;
        QVERIFY(here.D_StDcDb(f));
        QVERIFY(save(here, 5));
        QVERIFY(here.bWal());
        const QFileInfo before(f), beforeWal(f + "-wal");
        QCOMPARE(versionIn(share), -1);
        QVERIFY(!save(share, 6));
        QCOMPARE(Prompt::Script::AskedAll().size(), 1);
        QVERIFY2(Prompt::Script::Last().text.startsWith(kHeld), qPrintable(Prompt::Script::Last().text));
        QVERIFY(!share.bDamaged());
        const QFileInfo after(f), afterWal(f + "-wal");
        QCOMPARE(after.lastModified(), before.lastModified());
        QCOMPARE(after.size(), before.size());
        QCOMPARE(afterWal.lastModified(), beforeWal.lastModified());
        QCOMPARE(afterWal.size(), beforeWal.size());
        QVERIFY(save(here, 7));
        QCOMPARE(versionIn(here), 7);
        shareIsRemote();
    }

    void shareOpenerAfterACrash()
    {
        const QString f = fresh("local");
        // A program on this PC killed with the file open in the log's mode.
        QProcess child;
        runChild(child, f, 1, 2);
        QVERIFY(waitForSave(child, 20));
        int last = lastSaved(child);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(TestSupport::kEventBoundMs));
        last = qMax(last, lastSaved(child));
        QCOMPARE(headerMode(f), 2);
        QVERIFY(QFileInfo(f + "-wal").size() > 0);
        zSvrJournal::remoteFor = [](const QString&) { return true; };
        zSvr db;
        QVERIFY2(db.D_StDcDb(f), qPrintable(db.sErr()));
        QVERIFY(!db.bWal());
        QVERIFY(versionIn(db) >= last);
        QVERIFY(save(db, 1000));
        db.D_Close();
        shareIsRemote();
        QCOMPARE(headerMode(f), 1);
        QVERIFY(!QFileInfo::exists(f + "-wal"));
        QVERIFY(zSvrCheck::check(f).isEmpty());
        QVERIFY(db.D_StDcDb(f));
        QCOMPARE(versionIn(db), 1000);
    }

    // A program killed at any moment of its saves leaves a file that opens,
    // passes the damage check and holds the last committed save or a later one,
    // whole; in the journal the program chooses for the file's place.
    void killedSaveLeavesOldOrNew_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("mode");
        QTest::newRow("this PC's disk (log)") << "local" << 2;
        QTest::newRow("a share (rollback journal)") << "share" << 1;
    }
    void killedSaveLeavesOldOrNew()
    {
        QFETCH(QString, folder);
        QFETCH(int, mode);
        const QString f = fresh(folder);
        int from = 1;
        for (int round = 0; round < 8; ++round) {
            QProcess child;
            runChild(child, f, from, mode);
            // killed anywhere in the saves: during the first one after the open's
            // check, or later; the count of saves told before the kill is random
            const int told = from + int(QRandomGenerator::global()->bounded(0, 30));
            QVERIFY2(waitForSave(child, told), qPrintable(QString("the child never told save %1").arg(told)));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(TestSupport::kEventBoundMs));
            const int last = lastSaved(child);
            QVERIFY2(last >= 0, "a save went through another journal than the file's place asks for");
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            // opened as the program opens it, whose first read mends what the kill left
            zSvr db;
            QVERIFY2(db.D_StDcDb(f), qPrintable(db.sErr()));
            const int v = versionIn(db);
            QVERIFY2(v >= qMax(last, from - 1), qPrintable(QString("holds %1, saved %2").arg(v).arg(last)));
            const QString verdict = zSvrCheck::check(f);
            QVERIFY2(verdict.isEmpty(), qPrintable(verdict));
            from = v + 1;
        }
        QVERIFY(from > 1);
    }

private:
    int m_childMode = 0, m_childFrom = 0;
    QString m_childOut;

    void runChild(QProcess& child, const QString& f, int from, int mode)
    {
        m_childMode = mode;
        m_childFrom = from;
        m_childOut.clear();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MV_SAVE_CHILD", f);
        env.insert("MV_SAVE_FROM", QString::number(from));
        // A killed child cannot remove its own home: it makes it inside this one.
        env.insert("TMPDIR", m_home->path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        // any function: the child turns to its saves in initTestCase
        child.start(QCoreApplication::applicationFilePath(), {"journalByPlace"});
    }

    // Waits for the child's report of save `v` (or a later one); false when the
    // child ends or goes quiet first, or saved in another journal.
    bool waitForSave(QProcess& child, int v)
    {
        for (int last = lastSaved(child); last < v; last = lastSaved(child))
            if (last < 0 || !child.waitForReadyRead(TestSupport::kEventBoundMs))
                return false;
        return true;
    }

    // The last save the child told; -1 when a save after its first (which
    // runs before the file's check has passed) was not in the expected mode.
    int lastSaved(QProcess& child)
    {
        m_childOut += QString::fromUtf8(child.readAllStandardOutput());
        int last = 0;
        for (const QString& l : m_childOut.split('\n')) {
            const QStringList w = l.split(' ');
            if (w.size() != 3 || w[0] != "saved")
                continue;
            last = w[1].toInt();
            if (last > m_childFrom && w[2].toInt() != m_childMode)
                return -1;
        }
        return last;
    }
};

QTEST_MAIN(TestDbJournal)
#include "test_dbjournal.moc"
