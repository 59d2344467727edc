// The one writer of page rows on SQLite and PostgreSQL: a save names the
// version it read and steps it, another save between the read and the write
// is never written over, a count that cannot be stepped starts again, and
// bookkeeping columns leave the version alone.
#include "PgTestServer.h"
#include "TestSupport.h"

#include "core/zDbSchema.h"
#include "core/zDocRow.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"

#include <QtTest>

class TestDocRow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    PgTestServer m_pg;
    QString m_tpl;
    int m_files = 0;

    zSvr& db() { return zSvr::inst(); }

    // A fresh database of the engine holding page 1001 ("first"); false to skip.
    bool openFresh(const QString& engine)
    {
        if (engine == "sqlite") {
            const QString f = m_home->filePath(QString("db%1.txdb").arg(++m_files));
            if (!QFile::copy(m_tpl, f) || !db().D_StDcDb(f))
                return false;
        } else {
            if (!m_pg.up() || !db().D_StDcDb(m_pg.writeUdl(m_home->filePath("main.udl"), "mvrow")))
                return false;
            for (const char* t : {"msDoc", "tbTree"})
                db().D_ExeSq(QString("Delete From ") + t);
        }
        return db().D_ExeSq("Insert Into msDoc (noDoc, szDoc, txDoc, saTgs) Values (1001, 'first', 'first', '.')");
    }
    QVariant stored(const char* col) { return db().R_Val(QString("Select %1 From msDoc Where noDoc=1001").arg(col)); }
    // Another program's write, on a connection of its own.
    void otherWrites(const QString& sq)
    {
        zSvr other;
        QVERIFY(other.D_StDcDb(db().sPath()));
        QVERIFY2(other.D_ExeSq(sq), qPrintable(other.sErr()));
        other.D_Close();
    }
#define OPEN_ENGINE()                                                                                                  \
    QFETCH(QString, engine);                                                                                           \
    if (engine == "postgres" && m_pg.state() == PgTestServer::Missing)                                                 \
        QSKIP("PostgreSQL is not installed");                                                                          \
    QVERIFY2(openFresh(engine), qPrintable(db().sErr() + " " + m_pg.log()))

private slots:
    void initTestCase()
    {
        m_home = TestSupport::freshHome();
        gUsrFd = m_home->path() + "/";
        m_tpl = m_home->filePath("tpl.txdb");
        QVERIFY(zDbSchema::CreateFile(m_tpl));
        m_pg.start();
        QVERIFY2(m_pg.state() != PgTestServer::Failed, qPrintable(m_pg.log()));
        if (m_pg.up())
            QVERIFY2(m_pg.admin("CREATE DATABASE mvrow"), qPrintable(m_pg.log()));
    }
    void cleanupTestCase()
    {
        db().D_Close();
        m_pg.stop();
    }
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
            QTest::addRow("%s, saved by another", engine)
                << engine << "Update msDoc Set txDoc='theirs', inRev=Coalesce(inRev, 0)+1 Where noDoc=1001"
                << int(zDocRow::Changed) << "theirs";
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
        QVERIFY(ok && read.row);
        QCOMPARE(read.rev, 0);
        if (!meanwhile.isEmpty())
            otherWrites(meanwhile);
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
        QCOMPARE(int(zDocRow::Refresh(db(), 1001, read.rev, t)), int(zDocRow::Changed));
        const qint64 now = zDocRow::Read(db(), 1001, ok).rev;
        if (text == "mine") {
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
            QTest::addRow("%s, below the limit", engine)
                << engine << "2147483646" << qint64(2147483646) << qint64(2147483647);
            QTest::addRow("%s, at the limit", engine) << engine << "2147483647" << qint64(2147483647) << qint64(1);
            QTest::addRow("%s, negative", engine) << engine << "-5" << qint64(-1) << qint64(1);
            QTest::addRow("%s, none", engine) << engine << "Null" << qint64(0) << qint64(1);
        }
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
        otherWrites("Update msDoc Set inRev=" + count + " Where noDoc=1001");
        bool ok = false;
        QCOMPARE(zDocRow::Read(db(), 1001, ok).rev, read);
        QVERIFY(ok);
        qint64 rev = read;
        zDocRow::Cols c;
        c.txDoc = QString("mine");
        QCOMPARE(int(zDocRow::Save(db(), 1001, rev, c)), int(zDocRow::Written));
        QCOMPARE(rev, written);
        QCOMPARE(zDocRow::Read(db(), 1001, ok).rev, written);
        QCOMPARE(stored("txDoc").toString(), QString("mine"));
        // The next save steps on from there.
        QCOMPARE(int(zDocRow::Save(db(), 1001, rev, c)), int(zDocRow::Written));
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
        otherWrites("Update msDoc Set inRev=4 Where noDoc=1001");
        zDocRow::Cols c;
        c.txHd = QString("<head>");
        c.txBd = QString("<body>");
        c.boCod = 1;
        c.boPng = 1;
        c.dyHtm = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        c.wkRnd = 12345;
        QVERIFY(zDocRow::Mark(db(), 1001, c));
        bool ok = false;
        QCOMPARE(zDocRow::Read(db(), 1001, ok).rev, 4);
        QCOMPARE(stored("txHd").toString(), QString("<head>"));
        QCOMPARE(stored("boCod").toInt(), 1);
        QCOMPARE(stored("wkRnd").toDouble(), 12345.0);
        c = {};
        c.dyHtm = QVariant();
        QVERIFY(zDocRow::Mark(db(), 1001, c));
        QVERIFY(stored("dyHtm").isNull() || !stored("dyHtm").isValid());
        QVERIFY(zDocRow::Mark(db(), 1001, {})); // nothing to write
        // The whole-table writes: placed pages marked, the others deleted.
        QVERIFY(db().D_ExeSq("Insert Into msDoc (noDoc, szDoc) Values (1002, 'loose')"));
        QVERIFY(db().D_ExeSq("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boHide) Values (0, 1001, 1, 'x', 0)"));
        QVERIFY(zDocRow::MarkPlaced(db(), true));
        QCOMPARE(stored("boUse").toInt(), 1);
        QVERIFY(zDocRow::DeleteUnused(db()));
        QCOMPARE(db().R_Val("Select Count(*) From msDoc").toInt(), 1);
        QCOMPARE(zDocRow::Read(db(), 1001, ok).rev, 4);
        QVERIFY(zDocRow::DeleteAll(db()));
        QCOMPARE(db().R_Val("Select Count(*) From msDoc").toInt(), 0);
    }
};

QTEST_MAIN(TestDocRow)
#include "test_docrow.moc"
