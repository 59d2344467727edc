// The page's Word copy as the main window writes and reads it: a copy belongs
// to one database and page, so neither another database of the same name nor
// a save that did not happen can put its text into a page.
#include "DbFixture.h"
#include "MainFixture.h"
#include "TestSupport.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "core/shared/yIni.h"
#include "editor/uFky.h"
#include "editor/uTxm.h"
#include "mainwin/DemoDb.h"
#include "mainwin/PageRoad.h"
#include "mainwin/UsrMain.h"
#include "mainwin/WordCopy.h"
#include "mainwin/fmDoc.h"
#include "platform/base/Prompt.h"
#include "platform/text/TxEngine.h"
#include "platform/ui/FKeyBar.h"
#include "tree/uTrX.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

class TestWordCopy : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString dbA, dbB; // two databases named "demo" in different folders

    void start(const QString& db, bool bDocCash)
    {
        Usr::Main({db, "1001"});
        QVERIFY(gFm);
        gFm->road().bDocCash = bDocCash;
    }
    void stop()
    {
        Prompt::Script::Answer(Prompt::No); // the save question, if any
        gFm->close();
        delete gFm;
        gFm = nullptr;
        yIni::release();
        Prompt::Script::Clear();
    }
    static void type(const QString& text)
    {
        ptext::TxEngine* e = gFm->editor()->engine();
        e->setSelection(e->textLength(), 0);
        e->setSelText(text);
        gFm->editor()->bDcEdt(true);
    }
    static QByteArray stampText()
    {
        QFile f(WordCopy::Folder() + "1002.id");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString shown() { return gFm->editor()->engine()->plainText(); }
    // Damages a database file where its check meets it and its pages do not:
    // a table of filler rows is added at the end and its last pages overwritten.
    static bool damageTail(const QString& path)
    {
        {
            QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "damage");
            d.setDatabaseName(path);
            if (!d.open())
                return false;
            QSqlQuery q(d);
            q.exec("PRAGMA journal_mode=DELETE");
            if (!q.exec("Create Table zzFiller (n Integer, b Blob)"))
                return false;
            for (int i = 0; i < 40; ++i)
                q.exec(QString("Insert Into zzFiller Values (%1, zeroblob(3000))").arg(i));
        }
        QSqlDatabase::removeDatabase("damage");
        return TestSupport::overwriteSqlitePages(path, TestSupport::PagesAt::Tail);
    }
    static QString copyText(qint32 n)
    {
        QFile f(WordCopy::Path(n));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        ptext::TxEngine e;
        e.load(f.readAll(), ptext::FmtDoc);
        return e.plainText();
    }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName("Mivory"); }
    void init()
    {
        home = fixture::programHome();
        dbA = home->filePath("a/demo.txdb");
        dbB = home->filePath("b/demo.txdb");
        QVERIFY(fixture::copyDemo(dbA));
        QVERIFY(fixture::copyDemo(dbB));
    }
    void cleanup()
    {
        if (gFm)
            stop();
        zSvr::inst().D_Close();
        yIni::setProgramFolder(QString());
    }

    // A saved page's copy lies in the folder named after the open database and
    // is read back; the other database of the same name does not read it.
    void savedCopyBelongsToItsDatabase()
    {
        start(dbA, true);
        gFm->tree()->SetLeaf("1002");
        type("\nAで保存した行");
        gFm->keyBar()->keyControl()->press(8, 0);
        QVERIFY(!gFm->editor()->bDcEdt());
        QCOMPARE(WordCopy::Path(1002), gUsrFd + "Dbs/demo_doc/1002.docx");
        QVERIFY(copyText(1002).contains("Aで保存した行"));
        QString title;
        QVERIFY(WordCopy::Usable(1002, title));
        // A later save names its own save count: the stamp of the earlier
        // version no longer matches the row.
        const QByteArray stamp = stampText();
        type("\n二度目の保存");
        gFm->keyBar()->keyControl()->press(8, 0);
        QVERIFY(copyText(1002).contains("二度目の保存"));
        QVERIFY(WordCopy::Usable(1002, title));
        QVERIFY(stampText() != stamp);
        stop();

        start(dbB, true);
        gFm->tree()->SetLeaf("1002");
        QVERIFY(!shown().contains("Aで保存した行"));
        stop();

        start(dbA, true);
        gFm->tree()->SetLeaf("1002");
        QVERIFY(shown().contains("Aで保存した行"));
    }

    // A copy torn by a crash (its writing asks no sync of the disk: the row is
    // the page), or damaged on the disk, is not read: a part that fails its
    // check (here the styles) would load as a page without it and go into the
    // row at the next save. The page comes from its row, which writes the copy
    // afresh.
    void damagedCopyLoadsTheRow_data()
    {
        QTest::addColumn<QString>("harm");
        QTest::newRow("a part damaged") << "part";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("empty") << "empty";
    }
    void damagedCopyLoadsTheRow()
    {
        QFETCH(QString, harm);
        start(dbA, true);
        gFm->tree()->SetLeaf("1002");
        type("\n傷む前の行");
        gFm->keyBar()->keyControl()->press(8, 0);
        QVERIFY(!gFm->editor()->bDcEdt());
        gFm->tree()->SetLeaf("1001");
        QByteArray bytes = TestSupport::readFile(WordCopy::Path(1002));
        if (harm == "part") {
            const qsizetype name = bytes.indexOf("word/styles.xml");
            QVERIFY(name >= 30 && bytes.mid(name - 30, 4) == "PK\x03\x04");
            const int extra = uchar(bytes[name - 2]) | uchar(bytes[name - 1]) << 8;
            const qsizetype data = name + 15 + extra;
            for (int i = 40; i < 48; ++i)
                bytes[data + i] = char(~bytes[data + i]);
        } else {
            bytes.truncate(harm == "cut" ? bytes.size() / 2 : 0);
        }
        const QDateTime when = QFileInfo(WordCopy::Path(1002)).lastModified();
        TestSupport::writeFile(WordCopy::Path(1002), bytes);
        {
            QFile f(WordCopy::Path(1002));
            QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime));
        }
        QString title;
        QVERIFY(!WordCopy::Usable(1002, title));
        gFm->tree()->SetLeaf("1002");
        QVERIFY(shown().contains("傷む前の行"));
        QVERIFY(TestSupport::readFile(WordCopy::Path(1002)) != bytes);
        QVERIFY(WordCopy::Usable(1002, title));
    }

    // F8 on a file whose damage check failed: the damage was told at the open;
    // the save says that it wrote nothing and leaves no copy behind.
    void damagedDatabaseKeepsNoCopy()
    {
        QVERIFY(damageTail(dbA));
        start(dbA, true);
        QTRY_VERIFY(zSvr::inst().bDamaged());
        QCOMPARE(Prompt::Script::AskedAll().size(), 1);
        gFm->tree()->SetLeaf("1002");
        type("\n壊れたファイルに書かない行");
        Prompt::Script::Clear();
        gFm->keyBar()->keyControl()->press(8, 0);
        QVERIFY(gFm->editor()->bDcEdt());
        QCOMPARE(Prompt::Script::AskedAll().size(), 1);
        QCOMPARE(Prompt::Script::Last().text,
                 QString("ﾃﾞｰﾀｰﾍﾞｰｽﾌｧｲﾙが破損しているため書き込みません\n文書No:1002 は保存されていません"));
        QVERIFY(!QFile::exists(WordCopy::PathToWrite(1002)));
        QVERIFY(QDir(WordCopy::Folder()).entryList({"*.new"}, QDir::Files).isEmpty());
    }

    // The editor writes the copy before the page reaches the database: when
    // the save is refused, that copy must not pass for the page of any database.
    void refusedSaveLeavesNoUsableCopy()
    {
        start(dbA, true);
        gFm->tree()->SetLeaf("1002"); // copy stamped for A
        stop();

        start(dbB, false);
        gFm->tree()->SetLeaf("1002");
        type("\nBの保存されなかった行");
        // Another window saved the page meanwhile; the user keeps that version.
        QVERIFY(TestSupport::plantPages(zSvr::inst(), "Update msDoc Set dyUdt=? Where noDoc=1002",
                                        {QDateTime::currentDateTime().addSecs(-5)}));
        Prompt::Script::Answer(Prompt::No);
        gFm->keyBar()->keyControl()->press(8, 0);
        QVERIFY(gFm->editor()->bDcEdt());
        QVERIFY(!copyText(1002).contains("Bの保存されなかった行"));
        QVERIFY(!QFile::exists(WordCopy::PathToWrite(1002)));
        QString title;
        QVERIFY(!WordCopy::Usable(1002, title));
        stop();

        start(dbA, true);
        gFm->tree()->SetLeaf("1002");
        QVERIFY(!shown().contains("Bの保存されなかった行"));
        QVERIFY(!shown().isEmpty());
    }
};

QTEST_MAIN(TestWordCopy)
#include "test_wordcopy.moc"
