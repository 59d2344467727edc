// The one writer of page rows on SQLite and PostgreSQL: a save names the
// version it read and steps it, another save between the read and the write
// is never written over, a count that cannot be stepped starts again, and
// bookkeeping columns leave the version alone.
#include "DbFixture.h"
#include "PgTestServer.h"
#include "TestSupport.h"

#include "core/zDbSchema.h"
#include "core/zDocRow.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"

#include <QtTest>

// Drives the page-row writer against a real database, with rows for SQLite and for a PostgreSQL
// server started for the run. A row begins with openFresh, which puts the shared connection on a
// database holding only page 1001; the test then reads its version, lets otherWrites change the
// page over a second connection, and checks what the writer reports and what is stored. The last
// test sends statements straight to the database layer through run and expects those that write
// page rows to be refused. The home folder, template file and server are made once in
// initTestCase, so openFresh depends on it having run.
class TestDocRow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    // Started once for all tests. Its state decides how PostgreSQL rows go: Missing skips them,
    // Failed stops the run in initTestCase.
    PgTestServer m_pg;
    // An SQLite file with the schema and no pages planted, copied for each SQLite row so that no
    // row sees what another wrote.
    QString m_tpl;
    // Numbers the copies db1.txdb, db2.txdb and so on. QFile::copy does not overwrite an existing
    // file, so a repeated number would make openFresh fail.
    int m_files = 0;

    // The connection under test. otherWrites deliberately makes a zSvr of its own instead, since
    // its writes must come from a second connection.
    zSvr& db() { return zSvr::inst(); }

    // A fresh database of the engine holding page 1001 ("first"); false to skip.
    bool openFresh(const QString& engine)
    {
        if (engine == "sqlite") {
            const QString f = m_home->filePath(QString("db%1.txdb").arg(++m_files));
            if (!QFile::copy(m_tpl, f) || !db().D_StDcDb(f))
                return false;
        } else {
            // All PostgreSQL rows share the one database mvrow that initTestCase creates, so it is
            // opened again here and emptied, not made anew as the SQLite file is.
            if (!m_pg.up() || !db().D_StDcDb(m_pg.writeUdl(m_home->filePath("main.udl"), "mvrow")))
                return false;
            // Both tables are emptied, as marksLeaveTheVersion and the refusal rows also write
            // tbTree.
            for (const char* t : {"msDoc", "tbTree"})
                TestSupport::plantPages(db(), QString("Delete From ") + t);
        }
        // Planting goes through TestSupport because the layer refuses an ordinary insert into
        // msDoc. inRev is left out, and the tests expect such a page to read as version 0.
        return TestSupport::plantPages(
            db(), "Insert Into msDoc (noDoc, szDoc, txDoc, saTgs) Values (1001, 'first', 'first', '.')");
    }
    // The column name is pasted into the SQL, so pass literals only. Once the page is deleted the
    // value turns into an empty string, which the "deleted" rows compare with.
    QVariant stored(const char* col) { return db().R_Val(QString("Select %1 From msDoc Where noDoc=1001").arg(col)); }
    // Runs sql by one of the layer's roads; false when it failed.
    bool run(const QString& road, const QString& sql, const QVariantList& binds)
    {
        if (road == "exec")
            return db().D_ExeSqB(sql, binds);
        if (road == "read") {
            zAry rows;
            qint64 n = 0;
            return db().R_Ary(sql, rows, n, binds);
        }
        // This road reports success through ok and not through a return value.
        if (road == "rows") {
            QSqlQuery q;
            bool ok = false;
            db().R_Rset(sql, q, ok, 0, binds);
            return ok;
        }
        // Any other road name ends here, and sql is then a bare table name, not a statement.
        return db().D_PutRow(sql, {{"noDoc", 1001}}, {{"szDoc", "planted"}});
    }
    // Another program's write, on a connection of its own.
    void otherWrites(const QString& sq)
    {
        zSvr other;
        // Opening by the path of the shared connection puts both connections on the same database,
        // whichever engine the row uses.
        QVERIFY(other.D_StDcDb(db().sPath()));
        QVERIFY2(TestSupport::plantPages(other, sq), qPrintable(other.sErr()));
        other.D_Close();
    }
// A macro and not a function, because QFETCH declares engine in the test itself and QSKIP and
// QVERIFY2 return from the function they stand in. From a helper they would leave only the helper,
// and the test would run on without a database.
#define OPEN_ENGINE()                                                                                                  \
    QFETCH(QString, engine);                                                                                           \
    if (engine == "postgres" && m_pg.state() == PgTestServer::Missing)                                                 \
        QSKIP("PostgreSQL is not installed");                                                                          \
    QVERIFY2(openFresh(engine), qPrintable(db().sErr() + " " + m_pg.log()))

private slots:
    void initTestCase()
    {
        m_home = TestSupport::freshHome();
        // The slash is added because QTemporaryDir::path() gives the folder without one.
        gUsrFd = m_home->path() + "/";
        m_tpl = m_home->filePath("tpl.txdb");
        QVERIFY(zDbSchema::CreateFile(m_tpl));
        m_pg.start();
        // A missing server passes here and becomes a skip in each PostgreSQL row; only one that
        // failed to start ends the run, with its log as the message.
        QVERIFY2(m_pg.state() != PgTestServer::Failed, qPrintable(m_pg.log()));
        // The name must match the one openFresh passes to writeUdl.
        if (m_pg.up())
            QVERIFY2(m_pg.admin("CREATE DATABASE mvrow"), qPrintable(m_pg.log()));
    }
    void cleanupTestCase()
    {
        // Closed before the server stops, as the last row may have left the connection on
        // PostgreSQL.
        db().D_Close();
        m_pg.stop();
    }
    // Qt calls this before every data row, so scripted prompts do not carry over from one row to
    // the next.
    void init() { Prompt::Script::Clear(); }

    // What happened to the page between the read and the write decides.
    void saveNamesTheVersionItRead_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("meanwhile"); // another program's statement, or none
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text"); // the page's text after the save
        for (const char* engine : {"sqlite", "postgres"}) {
            QTest::addRow("%s, nothing", engine) << engine << "" << int(zDocRow::Written) << "mine";
            // Steps the count as a save would. Coalesce is needed because the planted page may
            // hold Null there, and Null+1 stays Null, which would hide the change.
            QTest::addRow("%s, saved by another", engine)
                << engine << "Update msDoc Set txDoc='theirs', inRev=Coalesce(inRev, 0)+1 Where noDoc=1001"
                << int(zDocRow::Changed) << "theirs";
            // A vanished page is reported as Changed too, and the empty text shows that the save
            // did not insert it again.
            QTest::addRow("%s, deleted", engine)
                << engine << "Delete From msDoc Where noDoc=1001" << int(zDocRow::Changed) << "";
        }
    }
    void saveNamesTheVersionItRead()
    {
        OPEN_ENGINE();
        QFETCH(QString, meanwhile);
        QFETCH(int, result);
        QFETCH(QString, text);
        bool ok = false;
        const zDocRow::Version read = zDocRow::Read(db(), 1001, ok);
        // ok tells whether the query worked, row whether the page exists; a missing page would
        // otherwise look like one with no count.
        QVERIFY(ok && read.row);
        QCOMPARE(read.rev, 0);
        if (!meanwhile.isEmpty())
            otherWrites(meanwhile);
        // A copy, because Save steps the variable it is given (0 to 1 when written) while read.rev
        // must keep the old version for the Refresh further down.
        qint64 rev = read.rev;
        zDocRow::Cols c;
        c.txDoc = QString("mine");
        c.obDoc = QByteArray("doc");
        QCOMPARE(int(zDocRow::Save(db(), 1001, rev, c)), result);
        QCOMPARE(stored("txDoc").toString(), text);
        if (result == zDocRow::Written) {
            QCOMPARE(rev, 1);
            QCOMPARE(zDocRow::Read(db(), 1001, ok).rev, 1);
            QCOMPARE(stored("obDoc").toByteArray(), QByteArray("doc"));
        }
        // A refresh of the tags names the version too (the one read is gone
        // in every row), and steps nothing.
        zDocRow::Cols t;
        t.saTgs = QString(".7.");
        // read.rev is 0, but by now the page is at 1 through our save or the other program's, or
        // it is gone. Each case must answer Changed.
        QCOMPARE(int(zDocRow::Refresh(db(), 1001, read.rev, t)), int(zDocRow::Changed));
        const qint64 now = zDocRow::Read(db(), 1001, ok).rev;
        if (text == "mine") {
            // With the current version, 1, the same tags are written, and reading again still
            // gives 1.
            QCOMPARE(int(zDocRow::Refresh(db(), 1001, now, t)), int(zDocRow::Written));
            QCOMPARE(stored("saTgs").toString(), QString(".7."));
            QCOMPARE(zDocRow::Read(db(), 1001, ok).rev, now);
        }
    }

    // A crafted or damaged count cannot be stepped: it reads as -1, and the
    // save that names it starts the count again, once, without a loop.
    void countThatCannotBeStepped_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("count"); // as SQL
        QTest::addColumn<qint64>("read");
        QTest::addColumn<qint64>("written");
        for (const char* engine : {"sqlite", "postgres"}) {
            // The last count that can be stepped: 2147483646 becomes 2147483647, the largest
            // signed 32-bit number.
            QTest::addRow("%s, below the limit", engine)
                << engine << "2147483646" << qint64(2147483646) << qint64(2147483647);
            // The limit itself still reads as a valid version, but stepping it would overflow, so
            // the save writes 1.
            QTest::addRow("%s, at the limit", engine) << engine << "2147483647" << qint64(2147483647) << qint64(1);
            QTest::addRow("%s, negative", engine) << engine << "-5" << qint64(-1) << qint64(1);
            // Null reads as 0, not as -1: a page without a count is normal, and its first save
            // gives 1.
            QTest::addRow("%s, none", engine) << engine << "Null" << qint64(0) << qint64(1);
        }
        // This row and those below run on SQLite only, whose columns can hold text, bytes,
        // fractions and 64-bit integers whatever type was declared.
        QTest::addRow("sqlite, beyond the limit") << "sqlite"
                                                  << "9223372036854775807" << qint64(-1) << qint64(1);
        QTest::addRow("sqlite, text") << "sqlite"
                                      << "'abc'" << qint64(-1) << qint64(1);
        QTest::addRow("sqlite, bytes") << "sqlite"
                                       << "X'01'" << qint64(-1) << qint64(1);
        QTest::addRow("sqlite, a fraction") << "sqlite"
                                            << "1.5" << qint64(-1) << qint64(1);
    }
    void countThatCannotBeStepped()
    {
        OPEN_ENGINE();
        QFETCH(QString, count);
        QFETCH(qint64, read);
        QFETCH(qint64, written);
        // The count is pasted in as SQL, so Null, X'01' and 'abc' reach the column with their own
        // types.
        otherWrites("Update msDoc Set inRev=" + count + " Where noDoc=1001");
        bool ok = false;
        QCOMPARE(zDocRow::Read(db(), 1001, ok).rev, read);
        QVERIFY(ok);
        // For a damaged count this is -1, and Save must match the row by it although the column
        // holds something else, such as -5 or 'abc'.
        qint64 rev = read;
        zDocRow::Cols c;
        c.txDoc = QString("mine");
        QCOMPARE(int(zDocRow::Save(db(), 1001, rev, c)), int(zDocRow::Written));
        QCOMPARE(rev, written);
        QCOMPARE(zDocRow::Read(db(), 1001, ok).rev, written);
        QCOMPARE(stored("txDoc").toString(), QString("mine"));
        // The next save steps on from there.
        QCOMPARE(int(zDocRow::Save(db(), 1001, rev, c)), int(zDocRow::Written));
        // From 2147483647 the second save wraps to 1; in the other rows it goes from 1 to 2, which
        // shows that the repaired count steps normally.
        QCOMPARE(zDocRow::Read(db(), 1001, ok).rev, written == 2147483647 ? 1 : written + 1);
    }

    // Bookkeeping columns are written whatever the version, and step nothing.
    void marksLeaveTheVersion_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgres") << "postgres";
    }
    void marksLeaveTheVersion()
    {
        OPEN_ENGINE();
        // A count of 4 tells an untouched version from one that was stepped (5) or started again
        // (1).
        otherWrites("Update msDoc Set inRev=4 Where noDoc=1001");
        zDocRow::Cols c;
        c.txHd = QString("<head>");
        c.txBd = QString("<body>");
        c.boCod = 1;
        c.boPng = 1;
        c.dyHtm = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        c.wkRnd = 12345;
        // Mark takes no version, so there is nothing for it to compare and no Changed answer to
        // handle.
        QVERIFY(zDocRow::Mark(db(), 1001, c));
        bool ok = false;
        QCOMPARE(zDocRow::Read(db(), 1001, ok).rev, 4);
        QCOMPARE(stored("txHd").toString(), QString("<head>"));
        QCOMPARE(stored("boCod").toInt(), 1);
        QCOMPARE(stored("wkRnd").toDouble(), 12345.0);
        QVERIFY(zDocRow::ClearConverted(db()));
        // The stored value passes through vDate first, so that one comparison serves both engines.
        QCOMPARE(zSvr::vDate(stored("dyHtm")), zDocRow::ClearedDate());
        QCOMPARE(zDocRow::Read(db(), 1001, ok).rev, 4);
        c = {};
        // Setting a member to a null QVariant writes Null, while a member left unset leaves its
        // column alone. Columns left empty altogether, as in the call with {}, still count as
        // success.
        c.dyHtm = QVariant();
        QVERIFY(zDocRow::Mark(db(), 1001, c));
        QVERIFY(stored("dyHtm").isNull() || !stored("dyHtm").isValid());
        QVERIFY(zDocRow::Mark(db(), 1001, {})); // nothing to write
        // The whole-table writes: placed pages marked, the others deleted.
        QVERIFY(TestSupport::plantPages(db(), "Insert Into msDoc (noDoc, szDoc) Values (1002, 'loose')"));
        // Places page 1001 in the tree and leaves 1002 out. tbTree holds no page rows, so the
        // ordinary road is open to it.
        QVERIFY(db().D_ExeSq("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boHide) Values (0, 1001, 1, 'x', 0)"));
        QVERIFY(zDocRow::MarkPlaced(db(), true));
        QCOMPARE(stored("boUse").toInt(), 1);
        QVERIFY(zDocRow::DeleteUnused(db()));
        QCOMPARE(db().R_Val("Select Count(*) From msDoc").toInt(), 1);
        // The count of 1 alone does not say which page survived; version 4 shows it is 1001.
        QCOMPARE(zDocRow::Read(db(), 1001, ok).rev, 4);
        QVERIFY(zDocRow::DeleteAll(db()));
        QCOMPARE(db().R_Val("Select Count(*) From msDoc").toInt(), 0);
    }

    // A write of page rows from anywhere but zDocRow is refused by the database
    // layer however it is spelt and by whichever road it is run; the page and
    // its count stay, and the connection's last error says why.
    void writesOutsideTheWriterAreRefused_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("road"); // exec, read, rows, putrow (sql: the table)
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("binds");
        QTest::addColumn<bool>("refused");
        // %1 takes the spellings of the table name. Several are valid in one engine only, yet they
        // are expected to be refused in both with the layer's own message, not with a syntax error
        // from the database.
        const QString update = QString("Update %1 Set szDoc='planted' Where noDoc=1001");
        for (const char* engine : {"sqlite", "postgres"}) {
            const auto row = [engine](const char* name, const char* road, const QString& sql, bool refused = true,
                                      const QVariantList& binds = {}) {
                QTest::addRow("%s, %s", engine, name) << QString(engine) << road << sql << binds << refused;
            };
            row("update", "exec", "Update msDoc Set szDoc=? Where noDoc=?", true, {"planted", 1001});
            row("mixed case", "exec", "uPdAtE MSDOC sEt szDoc='planted' wHeRe noDoc=1001");
            // The whole name exists only at run time, so the refusal has to look at the finished
            // statement.
            row("name built with arg", "exec", update.arg(QString("ms") + "Doc"));
            row("quoted", "exec", update.arg("\"msDoc\""));
            row("quoted lower", "exec", update.arg("\"msdoc\""));
            row("backquoted", "exec", update.arg("`msDoc`"));
            row("bracketed", "exec", update.arg("[msDoc]"));
            row("as a string", "exec", update.arg("'msDoc'"));
            row("qualified main", "exec", update.arg("main.msDoc"));
            row("qualified public", "exec", update.arg("public.msdoc"));
            row("qualified and quoted", "exec", update.arg("\"main\" . \"msDoc\""));
            // \006D is the letter m, so the identifier reads msdoc once its escapes are resolved.
            row("unicode escaped", "exec", update.arg("U&\"\\006Dsdoc\""));
            row("comment between", "exec", "Update/* x */msDoc Set szDoc='planted' Where noDoc=1001");
            row("line comment between", "exec", "Delete -- x\nFrom msDoc Where noDoc=1001");
            row("update only", "exec", update.arg("Only msdoc"));
            row("update or replace", "exec", update.arg("Or Replace msDoc"));
            row("delete", "exec", "Delete From msDoc Where noDoc=?", true, {1001});
            row("delete only", "exec", "Delete From Only msdoc Where noDoc=1001");
            row("insert or replace", "exec", "Insert Or Replace Into msDoc (noDoc, szDoc) Values (1001, 'planted')");
            row("replace into", "exec", "Replace Into msDoc (noDoc, szDoc) Values (1001, 'planted')");
            row("upsert", "exec",
                "Insert Into msDoc (noDoc, szDoc) Values (1001, 'x') "
                "On Conflict (noDoc) Do Update Set szDoc='planted'");
            row("insert", "exec", "Insert Into msDoc (noDoc, szDoc) Values (?, ?)", true, {1002, "planted"});
            // The statement opens with With, so its first word does not show that it writes.
            row("with a common table", "exec",
                "With n As (Select 1001 As no) Update msDoc Set szDoc='planted' Where noDoc In (Select no From n)");
            // The page table comes second in the list; looking at the first name only would let it
            // through.
            row("truncate", "exec", "Truncate tbTree, msdoc");
            // The write sits inside a dollar-quoted string that the server runs, so this string
            // must be searched, unlike the quoted text in the rows that pass.
            row("in a block", "exec", "Do $$ Begin Update msdoc Set szDoc='planted' Where noDoc=1001; End $$");
            // In an E string \' is an escaped quote, so the string closes at the next quote and
            // the Update is live. Read without escapes, the two quotes would count as a doubled
            // one and the Update would seem to lie inside the string.
            row("after an escaped string", "exec", "Select E'\\'' ; Update msdoc Set szDoc='planted' Where noDoc=1001");
            // Returning makes a write hand back rows, so it can travel by the two reading roads as
            // well.
            row("returning, read", "read", update.arg("msDoc") + " Returning noDoc");
            row("returning, rows", "rows", update.arg("msDoc") + " Returning noDoc");
            row("put row", "putrow", "msDoc");
            // From here on nothing may be refused: the write to msDoc is only text in a string or
            // a comment, or the table is another one.
            row("another table", "exec", "Update tbTree Set szDoc='Update msDoc Set' Where noLfC=1001", false);
            row("a statement in a string", "exec",
                "Insert Into tbTree (noLfP, noLfC, szDoc) Values (0, 1001, 'Delete From msDoc')", false);
            row("a read", "read", "Select szDoc From msDoc Where szDoc <> 'Update msDoc'", false);
            row("a commented write", "exec",
                "Update tbTree Set szDoc='x' Where noLfC=1001 -- Update msDoc Set szDoc='planted'", false);
            // The name merely begins with msDoc, so names must be compared whole.
            row("the search index", "exec", "Insert Into msDocFts (msDocFts) Values ('rebuild')", false);
        }
    }
    void writesOutsideTheWriterAreRefused()
    {
        OPEN_ENGINE();
        QFETCH(QString, road);
        QFETCH(QString, sql);
        QFETCH(QVariantList, binds);
        QFETCH(bool, refused);
        if (!refused) {
            // What the statement may do is not refused for the page rows' sake.
            run(road, sql, binds);
            QVERIFY2(!db().sErr().contains("zDocRow"), qPrintable(db().sErr()));
            return;
        }
        QVERIFY2(!run(road, sql, binds), qPrintable(sql));
        QVERIFY2(db().sErr().contains("page rows are written only through zDocRow"), qPrintable(db().sErr()));
        // The unchanged title and the count of 1 together cover updates, deletes and inserts, and
        // version 0 below shows that the count was not touched either.
        QCOMPARE(stored("szDoc").toString(), QString("first"));
        QCOMPARE(db().R_Val("Select Count(*) From msDoc").toInt(), 1);
        bool ok = false;
        QCOMPARE(zDocRow::Read(db(), 1001, ok).rev, 0);
        // The writer's own writes still pass on the same connection.
        zDocRow::Cols c;
        c.szDoc = QString("mine");
        // Nothing has stepped the page, so 0 is still its version and Save accepts it.
        qint64 rev = 0;
        QCOMPARE(int(zDocRow::Save(db(), 1001, rev, c)), int(zDocRow::Written));
        QVERIFY(zDocRow::Insert(db(), 1002, c));
        QCOMPARE(db().R_Val("Select Count(*) From msDoc").toInt(), 2);
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in this .cpp and
// not in a header.
QTEST_MAIN(TestDocRow)
#include "test_docrow.moc"
