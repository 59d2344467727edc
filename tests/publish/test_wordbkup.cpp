// The Word backup of every page and the export option dialogs.
#include "DbFixture.h"
#include "publish/books/WordBkup.h"
#include "publish/books/sbExpDc.h"

#include "HostileDb.h"
#include "HtmFixture.h"
#include "TestSupport.h"
#include "core/HomeSettings.h"
#include "platform/base/Prompt.h"
#include "platform/text/TxEngine.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QtTest>

// Runs the Word backup and the export dialogs without a user: each test queues its answers or a
// dialog callback in Prompt::Script, calls the code and then compares files, prompts or returned
// values. The tests share one demo database, to which setup adds a page without a document and an
// unreadable one. Queued answers are used in order, so they have to match the sequence of prompts.
// The last test swaps in another database, which makes its place at the end part of the design.
class TestWordBkup : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_home;

private slots:
    void initTestCase()
    {
        m_home = TestSupport::freshHome();
        QString err;
        QVERIFY2(openDemoDb(m_home->path(), err), qPrintable(err));
        // A page without a document, and one whose stored data cannot be read.
        QVERIFY(
            TestSupport::plantPages(zSvr::inst(), "Insert Into msDoc (noDoc, szDoc, boCod) Values (7, 'null', 0)", {}));
        QVERIFY(TestSupport::plantPages(zSvr::inst(),
                                        "Insert Into msDoc (noDoc, szDoc, obDoc, boCod) Values (8, 'bad', ?, 0)",
                                        {QByteArray("not a document")}));
    }
    // Qt Test calls this before every test function and data row, so leftover answers or recorded
    // prompts from one test cannot reach the next.
    void init() { Prompt::Script::Clear(); }
    void cleanupTestCase() { zSvr::inst().D_Close(); }

    // One file per page with a document, in the folder the Word copies use; a page
    // that fails is named and the others are written; a second run replaces.
    void backup()
    {
        const QString fd = gUsrFd + "Dbs/demo_doc/";
        auto pathOf = [&fd](qint32 n) { return fd + QString::number(n) + ".docx"; };
        // Page 1001 has a document, so this file must be overwritten. The load at the end shows
        // it, since these bytes are no docx package.
        TestSupport::writeFile(fd + "1001.docx", "stale");
        // One answer per prompt, in order: the confirmation, the list of failed pages and the
        // completion notice.
        Prompt::Script::Answer(Prompt::Ok);
        Prompt::Script::Answer(Prompt::Ok);
        Prompt::Script::Answer(Prompt::Ok);
        WordBkup::Act(fd, pathOf);
        const QList<Prompt::Asked> asked = Prompt::Script::AskedAll();
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked[0].text, "全てのﾍﾟｰｼﾞをﾜｰﾄﾞ文書に保存します\r (出力先:" + fd + ")");
        QCOMPARE(asked[1].text, QString("次のﾍﾟｰｼﾞは保存できませんでした: 8"));
        QCOMPARE(asked[2].text, QString("ﾜｰﾄﾞで一括ﾊﾞｯｸｱｯﾌﾟを完了しました"));
        // Page 7 has no document, so it is skipped without being named as a failure; page 8 is
        // named, and no partial file stays behind.
        QVERIFY(!QFileInfo::exists(fd + "7.docx"));
        QVERIFY(!QFileInfo::exists(fd + "8.docx"));
        const int pages = zSvr::inst().R_Val("Select Count(*) From msDoc Where obDoc Is Not Null", 0).toInt();
        // The query counts page 8, whose obDoc is filled though unreadable, but not page 7. With
        // 10 such rows, 9 files are expected.
        QCOMPARE(QDir(fd).entryList({"*.docx"}, QDir::Files).size(), pages - 1);
        ptext::TxEngine e;
        QVERIFY(e.load(TestSupport::readFile(fd + "1001.docx"), ptext::FmtDocx));
        QVERIFY(!e.plainText().isEmpty());
    }

    void cancelledBackupWritesNothing()
    {
        const QString fd = gUsrFd + "none/";
        Prompt::Script::Answer(Prompt::Cancel);
        // The missing folder shows that the confirmation comes before the output folder is
        // created.
        WordBkup::Act(fd, [&fd](qint32 n) { return fd + QString::number(n) + ".docx"; });
        QVERIFY(!QFileInfo::exists(fd));
    }

    void documentOptions_data()
    {
        QTest::addColumn<int>("doc");
        QTest::addColumn<int>("out");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("ret");
        QTest::addColumn<int>("scope");
        // doc and out are button indexes, with -1 leaving the preselected button alone. An
        // accepted dialog returns the document index plus one and the output index as it is: 2 and
        // 1 give 3 and 1, and the defaults 1 and 2 give 2 and 2.
        QTest::newRow("text, all") << 0 << 0 << true << 1 << 0;
        QTest::newRow("outline, node") << 2 << 1 << true << 3 << 1;
        QTest::newRow("defaults") << -1 << -1 << true << 2 << 2;
        // Cancelling returns 0 whatever was selected, and the scope keeps the 9 it started with.
        QTest::newRow("cancel") << 3 << 0 << false << 0 << 9;
    }
    void documentOptions()
    {
        QFETCH(int, doc);
        QFETCH(int, out);
        QFETCH(bool, ok);
        QFETCH(int, ret);
        QFETCH(int, scope);
        gHmMd = 1;
        gHmUrl = "https://example.com/";
        // The callback plays the user on the finished dialog. It reports a wrong state by
        // returning -1, because QVERIFY returns without a value and cannot be used in a lambda
        // that yields an int.
        Prompt::Script::Dialog([=](QDialog* d) {
            auto* dlg = static_cast<sbExpDc*>(d);
            if (!dlg->opOut[2]->isChecked() || !dlg->opDoc[1]->isChecked() || dlg->lbSite[0]->text() != "Htm")
                return -1;
            if (doc >= 0) {
                dlg->opDoc[doc]->setChecked(true);
                // setChecked does not emit clicked, so the handler that adapts the dialog to the
                // document type is called directly.
                dlg->opDoc_Click(doc);
            }
            if (out >= 0)
                dlg->opOut[out]->setChecked(true);
            // Plain text cannot carry links, so choosing it must hide this panel and show the
            // message. isVisibleTo answers for the panel even while the dialog itself is not on
            // screen.
            if (doc == 0
                && (dlg->sPnl[2]->isVisibleTo(dlg)
                    || dlg->lbMsg->text() != "文書形式がテキストの場合ﾘﾝｸは設定できません"))
                return -1;
            // 0 stands for the OK button and 1 for cancel; the handler sets the result that is
            // read next.
            dlg->cmOk_Click(ok ? 0 : 1);
            return dlg->result();
        });
        // Start values that no row expects as a return code or an accepted scope, so an untouched
        // variable can be told from a written one.
        int iRet = -1, iTr = 9;
        sbExpDc::Act(iRet, iTr);
        QCOMPARE(iRet, ret);
        QCOMPARE(iTr, scope);
    }

    void databaseOptions()
    {
        Prompt::Script::Dialog([](QDialog* d) {
            auto* dlg = static_cast<sbExpDc*>(d);
            // In the database form these two buttons do not exist and their pointers are null, so
            // code shared by both forms has to test them before use.
            if (dlg->opOut[0] || dlg->opDoc[0])
                return -1;
            dlg->opOut[1]->setChecked(true);
            dlg->cmOk_Click(0);
            return dlg->result();
        });
        int iRet = 0, iTr = 0;
        sbExpDc::ActDb(iRet, iTr);
        QCOMPARE(iRet, 1);
        QCOMPARE(iTr, 1);
        // Closed without OK: nothing changes.
        Prompt::Script::Dialog([](QDialog*) { return 0; });
        // Both variables still hold 1 from the accepted call: the return code must be reset to 0
        // while the scope is kept.
        sbExpDc::ActDb(iRet, iTr);
        QCOMPARE(iRet, 0);
        QCOMPARE(iTr, 1);
    }

    // Every kind of picture a page holds is in its backup, and nothing else.
    // (Last: it leaves the hostile database open.)
    void picturesOfEveryKind()
    {
        QString err;
        QVERIFY2(HostileDb::open(err), qPrintable(err));
        const QString fd = gUsrFd + "Dbs/hostile_doc/";
        QStringList aFail;
        // Run does the writing without the prompts of Act, so no answers are queued; it returns a
        // count and collects the failed pages in aFail.
        QVERIFY(WordBkup::Run([&fd](qint32 n) { return fd + QString::number(n) + ".docx"; }, aFail) > 0);
        QCOMPARE(aFail, QStringList());
        const QMap<qint32, int> counts = HostileDb::pictureCounts();
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            int shown = 0;
            const QByteArray doc = TestSupport::readFile(fd + QString::number(it.key()) + ".docx");
            // The check also fills shown, which is then compared with the page's expected count,
            // so a missing picture and a surplus one both fail.
            QCOMPARE(docxPictureFaults(doc, shown), QStringList());
            QCOMPARE(shown, it.value());
        }
    }
};

QTEST_MAIN(TestWordBkup)
#include "test_wordbkup.moc"
