// The document database schema on SQLite: the template database, the upgrade
// of an older file, and files that are no document database.
#include "TestSupport.h"

#include "core/UserTextFormat.h"
#include "core/zDbSchema.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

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

private slots:
    void init()
    {
        m_home = TestSupport::freshHome();
        gUsrFd = m_home->path() + "/";
    }
    void cleanup() { db().D_Close(); }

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
        QCOMPARE(s.keys(), (QStringList{"kausr", "kaver", "msdic", "msdoc", "tbhtm", "tbtree"}));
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
        QVERIFY(db().D_ExeSq("Insert Into msDoc (noDoc) Values (1001)"));
        QVERIFY(!db().D_ExeSq("Insert Into msDoc (noDoc) Values (1001)"));
        QCOMPARE(db().R_Row("Select boCod, boUse, boPng, wkRnd, szDoc, obDoc, dyHtm From msDoc"),
                 (QVariantList{0, 0, 0, 0.0, "", QVariant(), QVariant()}));
        // The site build's column additions change nothing and fail quietly.
        QVERIFY(!db().D_ExeSq("Alter Table msDoc Add saTgs memo"));
    }

    void upgradeOldFile()
    {
        const QString f = m_home->filePath("old.txdb");
        rawFile(f, {"CREATE TABLE msDoc (noDoc INTEGER, szDoc TEXT, txDoc TEXT, obDoc BLOB, dyUdt DATETIME, "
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
        QCOMPARE(db().R_Row("Select DmFmt, HsPub, HiHome From kaUsr"), (QVariantList{"<USR_LSP>1.5</USR_LSP>", "pc1", 0}));
        QCOMPARE(gUsLsp, 1.5f);
        QVERIFY(!db().D_ExeSq("Insert Into tbTree (noLfP, noLfC) Values (0, 1001)"));
        QCOMPARE(db().R_Val("Select noVer From kaVer").toInt(), zDbSchema::nVersion);
        // Opening again finds the current version and changes nothing.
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
        rawFile(old, {"CREATE TABLE msDoc (noDoc INTEGER)", "CREATE TABLE tbTree (noLfP INTEGER, noLfC INTEGER)",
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
