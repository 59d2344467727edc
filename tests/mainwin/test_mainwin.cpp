// The main window driven through its own menus and keys, with the prompt seam
// answering: the road of one page, restart, page commands, database files and
// the settings that survive a restart.
#include "DbFixture.h"
#include "FileSizeLimit.h"
#include "LogCapture.h"
#include "MainFixture.h"
#include "TestSupport.h"
#include "core/zSvr.h"
#include "core/zSvrJournal.h"
#include "platform/base/Codec.h"
#include "core/shared/Globals.h"
#include "platform/base/FailStep.h"
#include "platform/base/Prompt.h"
#include "core/shared/yIni.h"
#include "core/shared/sbMapi.h"
#include "platform/sys/Shell.h"
#include "platform/text/TxZip.h"
#include "editor/uFky.h"
#include "editor/uTxm.h"
#include "editordlg/TxCmd.h"
#include "editordlg/sbTxm.h"
#include "mainwin/DbFiles.h"
#include "mainwin/DemoDb.h"
#include "mainwin/MainMenus.h"
#include "mainwin/PageRoad.h"
#include "mainwin/PageWindow.h"
#include "core/shared/sbWait.h"
#include "platform/sys/SessionEnd.h"
#include "mainwin/sbDoc.h"
#include "mainwin/UsrMain.h"
#include "mainwin/WordCopy.h"
#include "mainwin/fmDoc.h"
#include "platform/ui/FKeyBar.h"
#include "tree/sbTrX.h"
#include "tree/uTrX.h"
#include "tree/uTrXViews.h"

#include <QAction>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QToolBar>
#include <QTreeWidget>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QtTest>

#include <csignal>

namespace {
// Answers the page picker: selects page n in its tree and confirms.
std::function<int(QDialog*)> pickIn(qint32 n)
{
    return [n](QDialog* d) {
        auto* p = qobject_cast<sbTrX*>(d);
        if (!p)
            return int(QDialog::Rejected);
        p->uTrx->SetLeaf(QString::number(n));
        p->mnJb_Click(0);
        return p->result();
    };
}

// Opens every menu that computes its states as it opens, as a user does.
void openMenus()
{
    for (const auto& [arr, idx] :
         QList<QPair<QString, int>>{{"mnDcDb", 1}, {"mnJb", 0}, {"mnJb", 1}, {"mnJb", 3}, {"mnJb", 4}, {"mnJb", 5}})
        emit gFm->topMenu(arr, idx)->aboutToShow();
}
} // namespace

class TestMainWin : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString db;

    static QString stored(qint32 n)
    {
        return zSvr::inst().R_Val("Select txDoc From msDoc Where noDoc=?", QString(), {n}).toString();
    }
    // Starts Mivory as the command line does.
    void start(const QStringList& args)
    {
        Usr::Main(args);
        QVERIFY(gFm);
    }
    // Closes the window as the user does; the close runs the shutdown.
    void stop()
    {
        gFm->close();
        delete gFm;
        gFm = nullptr;
        yIni::release();
    }
    // Types at the end of the page in the editor.
    static void type(const QString& text)
    {
        ptext::TxEngine* e = gFm->editor()->engine();
        e->setSelection(e->textLength(), 0);
        e->setSelText(text);
        gFm->editor()->bDcEdt(true);
    }
    static void key(int k, bool ctrl = false) { gFm->keyBar()->keyControl()->press(k, ctrl ? 2 : 0); }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName("Mivory"); }
    void init()
    {
        home = fixture::programHome();
        db = home->filePath("data/demo.txdb");
        QVERIFY(fixture::copyDemo(db));
        FailStep::failAt = nullptr;
    }
    void cleanup()
    {
        if (gFm) {
            gBusy = false;
            Prompt::Script::Clear();
            Prompt::Script::Answer(Prompt::No);
            stop();
        }
        zSvr::inst().D_Close();
        yIni::setProgramFolder(QString());
    }

    // Start on a page, edit, save with F8, restart and find the text.
    void roadOfOnePage()
    {
        start({db, "1001"});
        QCOMPARE(gFm->windowTitle(), db);
        QCOMPARE(gFm->curNo(), 1001);
        QCOMPARE(gFm->editor()->Title(), QString("ようこそ"));
        QCOMPARE(gFm->act("mnTree", 0)->text(), QString("前に新規ﾍﾟｰｼﾞ(&P)"));
        QVERIFY(gFm->act("mnDb", 6)->isEnabled());
        QVERIFY(gFm->act("mnJb", 0)->isEnabled());

        gFm->tree()->SetLeaf("1002");
        QCOMPARE(gFm->curNo(), 1002);
        type("\nF8で保存した行");
        key(8);
        QVERIFY(!gFm->editor()->bDcEdt());
        QVERIFY(stored(1002).contains("F8で保存した行"));
        stop();

        start({});
        QCOMPARE(gFm->dbPath(), db);
        gFm->tree()->SetLeaf("1002");
        QVERIFY(gFm->editor()->engine()->plainText().contains("F8で保存した行"));
    }

    // A path relative to the current folder is kept absolute, so the next
    // start (from anywhere) opens it again.
    void relativePathOnCommandLine()
    {
        const QString keep = QDir::currentPath();
        QDir::setCurrent(home->filePath("data"));
        start({"demo.txdb", "1002"});
        QDir::setCurrent(keep);
        QCOMPARE(gFm->dbPath(), db);
        stop();
        start({});
        QCOMPARE(gFm->dbPath(), db);
    }

    // SIGTERM with an edited page: the ordinary shutdown runs without a
    // question; with auto-save the page is saved when that needs no question,
    // otherwise a copy is kept and the next start offers it back.
    void sigtermKeepsTheEditedPage_data()
    {
        QTest::addColumn<int>("autoSave");
        QTest::addColumn<QString>("situation");
        QTest::newRow("auto-save off") << 0 << "page";
        QTest::newRow("auto-save on") << 5 << "page";
        QTest::newRow("auto-save on, new page without a title") << 5 << "new";
        QTest::newRow("auto-save on, page saved meanwhile elsewhere") << 5 << "meanwhile";
    }
    void sigtermKeepsTheEditedPage()
    {
        QFETCH(int, autoSave);
        QFETCH(QString, situation);
        start({db});
        gFm->tree()->SetLeaf("1002");
        gFm->road().iAutoSave = autoSave;
        gFm->setGeometry(60, 70, 800, 500);
        if (situation == "new")
            key(9);
        type(situation == "new" ? "終了時の行" : "\n終了時の行");
        if (situation == "meanwhile")
            QVERIFY(TestSupport::plantPages(zSvr::inst(), "Update msDoc Set dyUdt=? Where noDoc=1002",
                                            {QDateTime(QDate(2030, 1, 2), QTime(3, 4))}));
        const qint32 page = gFm->curNo();
        const bool saved = autoSave > 0 && situation == "page";
        Prompt::Script::Clear();
        ::raise(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!gFm->isVisible(), TestSupport::kEventBoundMs);
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        const QString xml = Codec::fromSjis(TestSupport::readFile(gUsrFd + "User.xml"));
        QVERIFY(xml.contains("<位置>"));
        QVERIFY(zSvr::inst().D_StDcDb(db));
        QCOMPARE(stored(page).contains("終了時の行"), saved);
        zSvr::inst().D_Close();
        QCOMPARE(QFile::exists(PageRoad::UnsavedDoc()), !saved);
        delete gFm;
        gFm = nullptr;
        yIni::release();

        Prompt::Script::Answer(Prompt::Yes);
        start({});
        if (saved)
            gFm->tree()->SetLeaf("1002");
        QCOMPARE(gFm->curNo(), page);
        QVERIFY(gFm->editor()->engine()->plainText().contains("終了時の行"));
        QCOMPARE(gFm->editor()->bDcEdt(), !saved);
        QVERIFY(!QFile::exists(PageRoad::UnsavedDoc()));
        if (!saved)
            QVERIFY(Prompt::Script::Last().text.startsWith(
                QString("前回の終了時に保存されていなかった編集内容があります\n文書No:%1").arg(page)));
    }

    // Edits in both page windows at SIGTERM: each is kept in its own slot and
    // comes back in its own window, for its own page.
    void sigtermKeepsBothWindowsWork()
    {
        start({db, "1002"});
        type("\n主画面の行");
        gFm->trigger("mnTree", 24);
        sbDoc* w = sbDoc::Open();
        QVERIFY(w);
        w->tree()->SetLeaf("1003");
        QCOMPARE(w->curNo(), 1003);
        ptext::TxEngine* e = w->editor()->engine();
        e->setSelection(e->textLength(), 0);
        e->setSelText("\n別画面の行");
        w->editor()->bDcEdt(true);
        Prompt::Script::Clear();
        ::raise(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!gFm->isVisible(), TestSupport::kEventBoundMs);
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        QVERIFY(QFile::exists(PageRoad::UnsavedDoc()));
        QVERIFY(QFile::exists(PageRoad::UnsavedDoc(QString::fromLatin1(sbDoc::kSlot))));
        delete gFm;
        gFm = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        yIni::release();

        Prompt::Script::Answer(Prompt::Yes);
        Prompt::Script::Answer(Prompt::Yes);
        start({});
        QCOMPARE(Prompt::Script::AskedAll().size(), 2);
        QCOMPARE(gFm->curNo(), 1002);
        QVERIFY(gFm->editor()->engine()->plainText().contains("主画面の行"));
        w = sbDoc::Open();
        QVERIFY(w);
        QCOMPARE(w->curNo(), 1003);
        QVERIFY(w->editor()->engine()->plainText().contains("別画面の行"));
        QVERIFY(w->editor()->bDcEdt());
        QVERIFY(!QFile::exists(PageRoad::UnsavedDoc(QString::fromLatin1(sbDoc::kSlot))));
        Prompt::Script::Answer(Prompt::No);
        w->close();
    }

    // SIGTERM while the start-up offers kept work back: the question was never
    // answered, so the work stays for the next start, and the program ends in
    // order at once instead of staying alive without a window.
    void sigtermDuringTheStartQuestion()
    {
        start({db, "1002"});
        type("\n残す行");
        ::raise(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!gFm->isVisible(), TestSupport::kEventBoundMs);
        delete gFm;
        gFm = nullptr;
        yIni::release();
        QVERIFY(QFile::exists(PageRoad::UnsavedDoc()));

        // The wait window stays up, so that start-up reuses it and its own
        // hook does not replace this one.
        QString wait = QStringLiteral("待機");
        sbWait::cMsg(wait);
        Prompt::SetBeforeMessage([] {
            ::raise(SIGTERM);
            for (int i = 0; i < 200 && !SessionEnd::Requested(); ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        });
        Prompt::Script::Clear();
        Prompt::Script::Answer(Prompt::No); // what the closed box reports
        const bool running = Usr::Main({});
        Prompt::SetBeforeMessage(nullptr);
        QVERIFY(!running);
        QVERIFY(gFm && !gFm->isVisible());
        QCOMPARE(Prompt::Script::AskedAll().size(), 1);
        QVERIFY(QFile::exists(PageRoad::UnsavedDoc()));
        QVERIFY(QFile::exists(PageRoad::UnsavedInfo()));
        delete gFm;
        gFm = nullptr;
        yIni::release();

        Prompt::Script::Answer(Prompt::Yes);
        start({});
        QCOMPARE(gFm->curNo(), 1002);
        QVERIFY(gFm->editor()->engine()->plainText().contains("残す行"));
    }

    // SIGTERM or SIGHUP while the message about a damaged settings file is on
    // the screen at start: the program ends at once; the shutdown, which reads
    // the same settings, shows nothing but writes what it cannot read to
    // standard error.
    void signalWhileTheDamagedSettingsShow_data()
    {
        QTest::addColumn<int>("sig");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalWhileTheDamagedSettingsShow()
    {
        QFETCH(int, sig);
        start({db, "1002"});
        stop();
        const QString xml = gUsrFd + "User.xml";
        QByteArray bytes = TestSupport::readFile(xml);
        QVERIFY(bytes.contains(Codec::toSjis("</位置>")));
        bytes.replace(Codec::toSjis("</位置>"), QByteArray());
        TestSupport::writeFile(xml, bytes);

        // The wait window stays up, so that start-up reuses it and its own
        // hook does not replace this one.
        QString wait = QStringLiteral("待機");
        sbWait::cMsg(wait);
        Prompt::SetBeforeMessage([sig] {
            ::raise(sig);
            for (int i = 0; i < 200 && !SessionEnd::Requested(); ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        });
        Prompt::Script::Clear();
        TestSupport::LogCapture log;
        const bool running = Usr::Main({});
        Prompt::SetBeforeMessage(nullptr);
        QVERIFY(!running);
        QVERIFY(gFm && !gFm->isVisible());
        QCOMPARE(Prompt::Script::AskedAll().size(), 1);
        QVERIFY(Prompt::Script::Last().text.startsWith("<位置> の設定が読み込めません"));
        QVERIFY(log.has("<位置> の設定が読み込めません"));
        delete gFm;
        gFm = nullptr;
        yIni::release();
    }

    // SIGTERM on a full disk: the settings cannot be written; the end says so
    // on standard error only and ends.
    void sigtermOnAFullDisk()
    {
        start({db, "1002"});
        Prompt::Script::Clear();
        TestSupport::LogCapture log;
        {
            TestSupport::FileSizeLimit full(0);
            QVERIFY(full.ok());
            ::raise(SIGTERM);
            QTRY_VERIFY(!gFm->isVisible());
        }
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        QVERIFY(log.has("設定ﾌｧｲﾙに書き込めませんでした"));
        delete gFm;
        gFm = nullptr;
        yIni::release();
    }

    // SIGTERM while a window of the editor runs its own loop on the screen: the
    // window closes and returns as if cancelled, then the ordinary end runs
    // (the page is kept) and nothing uses a window the end took away.
    void sigtermWhileAnEditorWindowIsOpen_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("caption");
        QTest::newRow("find") << int(TxCmd::Find) << QString() << QString("検索･置換");
        QTest::newRow("page setup") << int(TxCmd::PageSetup) << QString() << QString("ﾍﾟｰｼﾞ設定");
        QTest::newRow("table") << int(TxCmd::TableInsert) << QString("表") << QString("表の設定");
    }
    void sigtermWhileAnEditorWindowIsOpen()
    {
        QFETCH(int, cmd);
        QFETCH(QString, arg);
        QFETCH(QString, caption);
        start({db, "1002"});
        type("\n窓を開いたままの行");
        QString shown;
        int result = -1;
        Prompt::Script::Dialog([&](QDialog* d) {
            shown = d->windowTitle();
            QTimer::singleShot(0, d, [] { ::raise(SIGTERM); });
            result = d->exec();
            return result;
        });
        qint32 code = cmd;
        gFm->editor()->rtAct(code, arg.isEmpty() ? QVariant() : QVariant(arg));
        QCOMPARE(shown, caption);
        QCOMPARE(result, int(QDialog::Rejected));
        QTRY_VERIFY(!gFm->isVisible());
        QVERIFY(QFile::exists(PageRoad::UnsavedDoc()));
        delete gFm;
        gFm = nullptr;
        yIni::release();
    }

    void unsavedChangesOnClose()
    {
        start({db, "1002"});
        type("\n閉じる前");
        Prompt::Script::Answer(Prompt::Cancel);
        gFm->trigger("mnExit", 1);
        QVERIFY(gFm->isVisible() || !gFm->editor()->bDcEdt());
        QVERIFY(gFm->editor()->bDcEdt());
        QVERIFY(!gBusy);
        Prompt::Script::Answer(Prompt::Yes);
        gFm->close();
        QCOMPARE(Prompt::Script::Last().text, QString("現在の文書を保存しますか"));
        // The shutdown closed the database: read it anew.
        QVERIFY(zSvr::inst().D_StDcDb(db));
        QVERIFY(stored(1002).contains("閉じる前"));
        delete gFm;
        gFm = nullptr;
    }

    // F9 begins a page after the current one; F8 stores it and the menus know
    // the database has pages.
    void newPageWithKeys()
    {
        start({db, "1002"});
        key(9);
        QCOMPARE(gFm->curNo(), 1013);
        QCOMPARE(gFm->tree()->SlctdKy(), QString("NewNode"));
        gFm->editor()->Title("新しいページ");
        type("本文");
        key(8);
        QCOMPARE(zSvr::inst().R_Val("Select szDoc From msDoc Where noDoc=1013", "").toString(),
                 QString("新しいページ"));
        QVERIFY(gFm->tree()->SlctdKy().endsWith("-1013"));
        QVERIFY(zSvr::inst().R_Val("Select Count(*) From tbTree Where noLfC=1013", 0).toInt() == 1);
    }

    // Ctrl+A, F5 and Ctrl+Z pressed in the text: the undo takes back the whole
    // style; after the style again, 編集 > 元に戻す does the same.
    void undoTakesBackAStyleWithKeys()
    {
        start({db, "1001"});
        gFm->show();
        QApplication::setActiveWindow(gFm);
        QVERIFY(QTest::qWaitForWindowActive(gFm));
        ptext::TxView* view = gFm->editor()->view();
        ptext::TxEngine* e = gFm->editor()->engine();
        view->setFocus();
        const QByteArray page = e->save(ptext::FmtSnapshot);
        for (bool menu : {false, true}) {
            QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(view, Qt::Key_F5);
            QVERIFY(e->save(ptext::FmtSnapshot) != page);
            if (menu)
                gFm->act("mnEdit", 0)->trigger();
            else
                QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY2(e->save(ptext::FmtSnapshot) == page, menu ? "menu" : "Ctrl+Z");
        }
    }

    // F9, then another page opened from the search list: the pending new page
    // goes, and saving the other page stores no placement of it under itself.
    void pendingNewPageGoesWhenAnotherPageOpens()
    {
        start({db, "1006"});
        uTrX* tree = gFm->tree();
        key(9);
        QCOMPARE(tree->SlctdKy(), QString("NewNode"));
        // A pick in the search list, as the user makes it.
        tree->stTab->setCurrentIndex(1);
        tree->cmbFind->setEditText("mivory");
        QTest::mouseClick(tree->cmFind, Qt::LeftButton);
        QTRY_VERIFY(!tree->bSearching());
        int row = -1;
        for (int i = 0; i < tree->lsFind->count() && row < 0; ++i)
            if (tree->lsFind->text(i) == QString("ようこそ"))
                row = i;
        QVERIFY(row >= 0);
        const QRect r = tree->lsFind->visualRect(tree->lsFind->model()->index(row, 0));
        QTest::mouseClick(tree->lsFind->viewport(), Qt::LeftButton, {}, r.center());
        QTRY_COMPARE(gFm->curNo(), 1001);
        QVERIFY(!tree->bNewPending());
        QVERIFY(!tree->node("NewNode"));
        // The tree shows the page the editor shows.
        const QString shown = tree->SlctdKy();
        QCOMPARE(uTrX::KyToNo(shown), QString("1001"));
        type("追記");
        key(8);
        QCOMPARE(zSvr::inst().R_Val("Select Count(*) From tbTree Where noLfP=1001 And noLfC=1001", -1).toInt(), 0);
        QCOMPARE(zSvr::inst().R_Val("Select Count(*) From tbTree Where noLfC=1001 And boLnk=0", -1).toInt(), 1);
        // The next F9 places the new page right after that node.
        key(9);
        QTreeWidgetItem* n = tree->node("NewNode");
        QTreeWidgetItem* s = tree->node(shown);
        QVERIFY(n && s);
        QCOMPARE(n->parent(), s->parent());
        const auto index = [](QTreeWidgetItem* it) {
            return it->parent() ? it->parent()->indexOfChild(it) : it->treeWidget()->indexOfTopLevelItem(it);
        };
        QCOMPARE(index(n), index(s) + 1);
    }

    // "最新の状態に更新" while a new page has text: nothing is lost; the page
    // stays pending at its place and F8 stores it there.
    void refreshKeepsThePendingNewPage()
    {
        start({db, "1002"});
        const QString parent = zSvr::inst().R_Val("Select noLfP From tbTree Where noLfC=1002", "").toString();
        key(9);
        gFm->editor()->Title("新しいページ");
        type("消えない本文");
        Prompt::Script::Answer(Prompt::Cancel);
        gFm->road().RefreshPage();
        QCOMPARE(Prompt::Script::Last().text, QString("現在の文書を保存しますか"));
        QCOMPARE(gFm->curNo(), 1013);
        Prompt::Script::Answer(Prompt::No);
        gFm->road().RefreshPage();
        QCOMPARE(gFm->curNo(), 1013);
        QCOMPARE(gFm->tree()->SlctdKy(), QString("NewNode"));
        QVERIFY(gFm->editor()->engine()->plainText().contains("消えない本文"));
        for (const Prompt::Asked& a : Prompt::Script::AskedAll())
            QVERIFY(!a.text.contains("削除されています"));
        type("。");
        key(8);
        QVERIFY(stored(1013).contains("消えない本文"));
        QCOMPARE(zSvr::inst().R_Val("Select noLfP From tbTree Where noLfC=1013", "").toString(), parent);
    }

    void pageCommandsFromMenus()
    {
        start({db, "1002"});
        gFm->trigger("mnTree", 11); // duplicate
        QCOMPARE(gFm->curNo(), 1013);
        QCOMPARE(gFm->editor()->Title(), QString("使い方"));
        gFm->trigger("mnEdit", 18);
        QCOMPARE(stored(1013), stored(1002));

        // Delete the duplicate: the tree asks; OK removes its placement.
        Prompt::Script::Answer(Prompt::Ok);
        gFm->trigger("mnTree", 17);
        QCOMPARE(zSvr::inst().R_Val("Select Count(*) From tbTree Where noLfC=1013", 0).toInt(), 0);

        // Insert another page at the caret, chosen in the picker.
        gFm->tree()->SetLeaf("1003");
        Prompt::Script::Dialog(pickIn(1007));
        gFm->trigger("mnInsDc", 1);
        QVERIFY(gFm->editor()->engine()->plainText().contains("見本のデータベースを作りました"));
        gFm->editor()->bDcEdt(false);

        // Copy another page's document into this one: asked first, then written.
        Prompt::Script::Answer(Prompt::Ok);
        Prompt::Script::Dialog(pickIn(1005));
        gFm->trigger("mnTree", 14);
        QCOMPARE(gFm->curNo(), 1003);
        QCOMPARE(zSvr::inst().R_Val("Select szDoc From msDoc Where noDoc=1003", "").toString(),
                 QString("タグとリンク"));
        QCOMPARE(stored(1003), stored(1005));
    }

    // A .docx whose styles are past the reader's limits loads without them:
    // each way a file comes into a page, in either page window, says which part
    // was left out, with the page as it loaded.
    void docxPartLeftOutIsNamed_data()
    {
        QTest::addColumn<bool>("pageEdit"); // the page-edit window, else the main window
        QTest::addColumn<QString>("way");
        for (const bool pageEdit : {false, true})
            for (const char* way : {"open", "insert", "import"})
                QTest::addRow("%s, %s", pageEdit ? "page-edit window" : "main window", way) << pageEdit << way;
        QTest::newRow("main window, open into a started template") << false << "template";
    }

    void docxPartLeftOutIsNamed()
    {
        QFETCH(bool, pageEdit);
        QFETCH(QString, way);
        const QByteArray w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
        QByteArray overLimit;
        for (int i = 0; i < 5000; ++i)
            overLimit += " a" + QByteArray::number(i) + "=\"\"";
        ptext::TxZipWriter z;
        z.add("word/document.xml",
              "<w:document " + w + "><w:body><w:p><w:r><w:t>取り込む本文</w:t></w:r></w:p></w:body></w:document>");
        z.add("word/styles.xml", "<w:styles " + w + "><w:rPr" + overLimit + "/></w:styles>");
        const QString path = TestSupport::writeFile(home->filePath("styles.docx"), z.finish());

        start({db, "1002"});
        PageWindow* win = gFm;
        if (pageEdit) {
            gFm->trigger("mnTree", 24);
            win = sbDoc::Open();
            QVERIFY(win);
        }
        ptext::TxEngine* e = win->editor()->engine();
        int frame = 0;
        if (way == "template") {
            frame = e->insertFrame(-1, 1, 0, 0, 2000, 1000, 3, 100, 100, 100, 100);
            win->editor()->T_Start(QString());
        }
        Prompt::Script::Clear();
        Prompt::Script::Text(path);
        if (way == "insert")
            win->trigger("mnInsDc", 0);
        else if (way == "import")
            win->trigger("mnLocal", 1);
        else
            win->editor()->findChild<QToolBar*>("tlBar")->findChild<QAction*>("Open")->trigger();

        const QList<Prompt::Asked> asked = Prompt::Script::AskedAll();
        QCOMPARE(asked.size(), 2); // the file, then the part left out
        QCOMPARE(asked[1].kind, QString("msg"));
        QCOMPARE(asked[1].text, QString("文書のスタイル (word/styles.xml) が大きすぎるため読み込めませんでした。"));
        if (frame)
            e->activateFrame(frame);
        QVERIFY2(e->text().contains("取り込む本文"), qPrintable(e->text()));
        e->activateFrame(0);
        if (pageEdit) {
            Prompt::Script::Answer(Prompt::No);
            win->close();
        }
    }

    void treeWindowsFromTheMenu()
    {
        // Properties, the batch dialog and the reverse lookup open on the page
        // shown; the batch dialog is followed by the repair of the originals.
        start({db, "1002"});
        Prompt::Script::Clear();
        for (int i = 0; i < 3; ++i)
            Prompt::Script::Dialog([](QDialog*) { return int(QDialog::Rejected); });
        gFm->trigger("mnTree", 20);
        gFm->trigger("mnTrRet", 1);
        gFm->trigger("mnTree", 22);
        QStringList opened;
        for (const auto& a : Prompt::Script::AskedAll())
            opened << a.kind + ":" + a.text;
        QCOMPARE(opened, QStringList({"dialog:sbProp", "dialog:sbTrRet", "dialog:sbRev"}));
        QCOMPARE(gFm->curNo(), 1002);
    }

    void registersTheFileType()
    {
        // The menu registers ".txdb" for this program, for the user alone.
        start({db, "1002"});
        Prompt::Script::Clear();
        gFm->trigger("mnApSys", 0);
        const QString exe = QCoreApplication::applicationFilePath();
        QCOMPARE(Prompt::Script::Last().text, "拡張子(*.txdb)を " + exe + " と関連付けしました");
        const QString desk = QString::fromUtf8(
            TestSupport::readFile(qEnvironmentVariable("XDG_DATA_HOME") + "/applications/mivory.desktop"));
        QVERIFY(desk.contains("MimeType=application/x-txdb;"));
    }

    void dispatcherGroups()
    {
        start({db, "1002"});
        // "初期化" with Cancel leaves the page as it is.
        const QString before = gFm->editor()->engine()->plainText();
        Prompt::Script::Answer(Prompt::Cancel);
        gFm->fnMenu(mgEdit, 8);
        QCOMPARE(gFm->editor()->engine()->plainText(), before);
        // Groups the window does not handle (numbers no MenuGroup carries) do nothing.
        gFm->fnMenu(12, 0);
        gFm->fnMenu(7, 3);
        QCOMPARE(gFm->editor()->engine()->plainText(), before);
        // F2 sends the paragraph style whatever has the focus; Ctrl+F2 the page view.
        QList<int> sent;
        // On a real display the page view takes the focus, and the window
        // coming back repaints the editor's bar: not a key's command.
        connect(gFm->editor(), &uTxm::eRtAct, this, [&sent](qint32& iJb) {
            if (iJb != TxCmd::RepaintBar)
                sent << iJb;
        });
        gFm->tree()->setFocus();
        key(2);
        key(2, true);
        QCOMPARE(sent, (QList<int>{TxCmd::Style, TxCmd::PageView}));
        // Undo only acts while the editor has the focus.
        type("x");
        gFm->tree()->setFocus();
        gFm->trigger("mnEdit", 0);
        QVERIFY(gFm->editor()->engine()->plainText().endsWith("x"));
    }

    // A menu item or toolbar button whose editor command has no handler yet is
    // disabled, also after its menu worked out its states; built ones keep theirs.
    void unbuiltCommandsAreDisabled()
    {
        start({db, "1002"});
        type("x");
        QApplication::clipboard()->setText("clip");
        gFm->editor()->engine()->setSelection(0, 1);
        for (int m : {0, 1})
            emit gFm->topMenu("mnJb", m)->aboutToShow();
        struct Item {
            const char* arr;
            int idx;
            bool enabled;
        };
        const Item items[] = {
            {"mnPast", 0, true},
            {"mnPast", 2, false},
            {"mnPast", 3, true}, // paste by kind is built; no picture to
                                 // paste
            {"mnFile", 0, true},
            {"mnFile", 6, true},
            {"mnFile", 2, true}, // browser view, export and page view are
                                 // built
            {"mnEdit", 15, true},
            {"mnLocal", 4, true},
            {"mnLocal", 5, true},
            {"mnLocal", 11, true},
            {"mnUser", 6, true},
            {"mnEdit", 4, true},
            {"mnEdit", 10, true},
            {"mnEdit", 18, true},
            {"mnSelc", 9, true},
            {"mnLocal", 3, true},
            {"mnLocal", 18, true},
            {"mnTins", 0, true},
            {"mnUser", 0, true},
        };
        for (const Item& it : items)
            QVERIFY2(gFm->act(it.arr, it.idx)->isEnabled() == it.enabled,
                     qPrintable(QString("%1(%2)").arg(it.arr).arg(it.idx)));
        auto* bar = gFm->editor()->findChild<QToolBar*>("tlBar");
        QVERIFY(bar);
        for (const auto& [key, enabled] :
             QList<QPair<QString, bool>>{{"Print", true}, {"Preview", true}, {"Find", true}})
            QVERIFY2(bar->findChild<QAction*>(key)->isEnabled() == enabled, qPrintable(key));
    }

    void menuStatesBySituation_data()
    {
        QTest::addColumn<QString>("situation");
        // "array index enabled" triples.
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no database") << "none"
                                     << QStringList{"mnDb 0 1",   "mnDb 1 1",   "mnDb 2 0",   "mnDb 6 0", "mnDbRet 0 0",
                                                    "mnDcDb 1 0", "mnDcDb 2 0", "mnDcDb 3 0", "mnJb 0 0", "mnJb 1 0",
                                                    "mnJb 3 0",   "mnJb 4 0",   "mnJb 5 0",   "mnJb 6 0", "mnJb 7 1"};
        QTest::newRow("server database") << "server" << QStringList{"mnDb 2 0",   "mnDb 6 1", "mnDbRet 0 1",
                                                                    "mnDcDb 1 1", "mnJb 1 1", "mnJb 3 1"};
        QTest::newRow("page without selection")
            << "page"
            << QStringList{"mnDb 2 1",    "mnDcDb 1 1",  "mnDcDb 3 1",  "mnEdit 3 0",  "mnEdit 4 0",  "mnEdit 9 1",
                           "mnEdit 12 1", "mnTree 1 1",  "mnTree 17 1", "mnTree 20 1", "mnTree 21 1", "mnTree 22 1",
                           "mnLocal 3 1", "mnSelc 17 1", "mnTbl 3 0",   "mnTbl 2 0",   "mnTslc 0 0",  "mnWeb 12 1"};
        QTest::newRow("page with selection")
            << "selection" << QStringList{"mnEdit 3 1", "mnEdit 4 1", "mnEdit 9 1", "mnEdit 18 1", "mnTbl 3 0"};
        QTest::newRow("inside a table") << "table" << QStringList{"mnTbl 3 1", "mnTslc 0 1", "mnTslc 2 1",
                                                                  "mnTbl 2 1", "mnTbl 4 1",  "mnLocal 3 1"};
        QTest::newRow("in a heading") << "heading"
                                      << QStringList{"mnLocal 0 0",  "mnLocal 3 0",  "mnLocal 8 0", "mnLocal 18 0",
                                                     "mnLocal 11 0", "mnLocal 12 0", "mnSelc 17 0", "mnSelc 18 0",
                                                     "mnSelc 0 1",   "mnTbl 0 0",    "mnTbl 3 0"};
        QTest::newRow("in a tag field") << "field" << QStringList{"mnLocal 11 0", "mnLocal 12 0", "mnLocal 14 0",
                                                                  "mnLocal 3 1",  "mnLocal 8 1",  "mnTbl 0 0"};
    }

    // Every menu opened in each situation: the items follow their rules, and an
    // item whose window or command is not built yet stays disabled throughout.
    void menuStatesBySituation()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, expected);
        if (situation == "server") {
            start({TestSupport::writeFile(home->filePath("data/link.udl"),
                                          ("Provider=SQLite\nDatabase=" + db + "\n").toUtf8())});
        } else {
            start({db, "1002"});
        }
        gFm->SetTrMenu(true);
        ptext::TxEngine* e = gFm->editor()->engine();
        if (situation == "none") {
            Prompt::Script::Answer(Prompt::No);
            gFm->trigger("mnDb", 6);
        } else if (situation == "page") {
            e->setSelection(0, 0);
        } else if (situation == "selection") {
            type("x");
            e->setSelection(0, 1);
        } else if (situation == "table") {
            e->setSelection(e->textLength(), 0);
            e->insertTable(2, 2, 0);
            const int t = e->tableIds().value(0);
            e->setSelection(e->cellStart(t, 1, 1), 0);
        } else if (situation == "heading") {
            e->setSelection(0, 0);
            gFm->editor()->rtAct(TxCmd::Style, 0);
        } else if (situation == "field") {
            gFm->editor()->SetText("ab");
            e->setSelection(2, 0);
            e->setFieldData(e->insertField("tag"), "TG_12_34");
            e->setSelection(1, 2);
        }
        openMenus();
        for (const QString& row : expected) {
            const QStringList f = row.split(' ');
            QAction* a = gFm->act(f[0], f[1].toInt());
            QVERIFY2(a, qPrintable(row));
            QVERIFY2(a->isEnabled() == (f[2] == "1"), qPrintable(situation + ": " + row));
        }
        for (const MenuEntry& m : MainMenuTable())
            if (m.rule == MenuRule::Unbuilt)
                QVERIFY2(!gFm->act(m.arr, m.idx)->isEnabled(), qPrintable(QString("%1 %2").arg(m.arr).arg(m.idx)));
    }

    // The menus of the table all exist with their captions; shown-only keys are no shortcuts.
    void menuTable()
    {
        start({db, "1002"});
        for (const MenuEntry& m : MainMenuTable()) {
            QAction* a = gFm->act(m.arr, m.idx);
            QVERIFY2(a, m.arr);
            if (QString::fromUtf8(m.caption) != "-")
                QVERIFY2(a->text().startsWith(QString::fromUtf8(m.caption)), m.caption);
            QCOMPARE(a->isVisible(), !m.hidden);
        }
        // Delete belongs to the control that has the focus: it never clears the page from the tree.
        QVERIFY(gFm->act("mnEdit", 9)->shortcut().isEmpty());
        QVERIFY(gFm->act("mnSelc", 0)->shortcut().isEmpty());
        QCOMPARE(gFm->act("mnEdit", 0)->shortcut(), QKeySequence("Ctrl+Z"));
        QCOMPARE(gFm->act("mnPast", 3)->shortcut(), QKeySequence("Ctrl+T"));
        // Separators where the indexes leave a gap.
        const QList<QAction*> tree = gFm->topMenu("mnDcDb", 1)->actions();
        QVERIFY(tree.at(3)->isSeparator());
        QCOMPARE(tree.at(4), gFm->act("mnTree", 4));
    }

    void headerFooterItems()
    {
        start({db, "1002"});
        ptext::TxEngine* e = gFm->editor()->engine();
        gFm->trigger("mnFooter", 1);
        QCOMPARE(e->headerFooterKinds(), 8);
        emit gFm->topMenu("mnJb", 3)->aboutToShow();
        QVERIFY(gFm->act("mnFooter", 1)->isChecked());
        QVERIFY(!gFm->act("mnHeader", 0)->isChecked());
        // Unchecking switches it off again.
        gFm->trigger("mnFooter", 1);
        QCOMPARE(e->headerFooterKinds(), 0);
    }

    void tagReport()
    {
        start({db, "1002"});
        QVERIFY(TestSupport::plantPages(zSvr::inst(), "Update msDoc Set saTgs='.1.'", {}));
        gFm->trigger("mnTree", 21);
        QCOMPARE(Prompt::Script::Last().text, QString("この文書はタグ参照されていません"));
        QVERIFY(TestSupport::plantPages(zSvr::inst(), "Update msDoc Set saTgs='.1002.' Where noDoc<>1002", {}));
        const zAry rows = zSvr::inst().R_Ary("Select noDoc, szDoc From msDoc Where noDoc<>1002");
        QVERIFY(rows.count() > 0);
        gFm->trigger("mnTree", 21);
        const QString msg = Prompt::Script::Last().text;
        QVERIFY2(msg.startsWith(rows.rows[0][1].toString() + " (" + rows.rows[0][0].toString() + ")\n"),
                 qPrintable(msg));
        QVERIFY(msg.endsWith("\tからタグ参照されています"));
        QCOMPARE(msg.count('\n'), rows.count());
    }

    void menuStates()
    {
        start({db, "1002"});
        gFm->SetTrMenu(true);
        QVERIFY(gFm->HavePage());
        Prompt::Script::Answer(Prompt::No);
        gFm->trigger("mnDb", 6);
        QCOMPARE(gFm->windowTitle(), QString());
        for (const auto& [arr, idx] : QList<QPair<QString, int>>{{"mnDb", 2},
                                                                 {"mnDb", 6},
                                                                 {"mnDbRet", 0},
                                                                 {"mnDbRet", 1},
                                                                 {"mnDcDb", 1},
                                                                 {"mnJb", 0},
                                                                 {"mnJb", 1},
                                                                 {"mnJb", 6}})
            QVERIFY2(!gFm->act(arr, idx)->isEnabled(), qPrintable(arr + QString::number(idx)));
        QVERIFY(!gFm->HavePage());
    }

    void closeAsksAboutUnsavedPage()
    {
        start({db, "1002"});
        type("x");
        Prompt::Script::Answer(Prompt::Cancel);
        gFm->trigger("mnDb", 6);
        QCOMPARE(gFm->dbPath(), db);
        QVERIFY(gFm->editor()->bDcEdt());
    }

    // A file that is no document database is refused at the open and left
    // exactly as it was: no byte written into it, nothing beside it.
    void notADocumentDatabase_data()
    {
        QTest::addColumn<QStringList>("tables"); // empty: a file of zero bytes
        QTest::newRow("zero bytes") << QStringList();
        QTest::newRow("SQLite without the page table")
            << QStringList{"CREATE TABLE kaUsr (DmFmt TEXT)", "INSERT INTO kaUsr VALUES ('<USR_LSP>1</USR_LSP>')",
                           "CREATE TABLE tbTree (noLfP INTEGER, noLfC INTEGER, inSrt INTEGER, szDoc TEXT)"};
    }
    void notADocumentDatabase()
    {
        QFETCH(QStringList, tables);
        const QString other = TestSupport::writeFile(home->filePath("data/plain.txdb"), "");
        if (!tables.isEmpty()) {
            {
                QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "raw");
                raw.setDatabaseName(other);
                QVERIFY(raw.open());
                for (const QString& t : tables)
                    QVERIFY2(QSqlQuery(raw).exec(t), qPrintable(t));
                raw.close();
            }
            QSqlDatabase::removeDatabase("raw");
        }
        const QByteArray before = TestSupport::readFile(other);
        start({db, "1002"});
        gFm->OpenDb(other);
        QCOMPARE(Prompt::Script::Last().text, QString("Mivoryの文書データーベースではありません"));
        QCOMPARE(gFm->windowTitle(), other);
        QVERIFY(!gFm->settings().recent.contains(other));
        QVERIFY(!gFm->act("mnDb", 6)->isEnabled());
        QVERIFY(!gFm->keyBar()->panel()->text().contains(other));
        // The connection stays; what comes next through it (a write waits for
        // the file's check first) writes nothing into the file either.
        QVERIFY(!zSvr::inst().DbRead());
        QCOMPARE(TestSupport::readFile(other), before);
        // A good one reports its opening after it opened.
        gFm->OpenDb(db);
        QCOMPARE(gFm->keyBar()->panel()->text().trimmed(), db + "をｵ-ﾌﾟﾝしました");
        QVERIFY(gFm->act("mnDb", 6)->isEnabled());
        QCOMPARE(TestSupport::readFile(other), before);
        for (const char* beside : {"-wal", "-shm", "-journal"})
            QVERIFY2(!QFileInfo::exists(other + beside), beside);
        // Refused as the last one before the window closes, it is not the
        // database the next start offers.
        gFm->OpenDb(other);
        QCOMPARE(Prompt::Script::Last().text, QString("Mivoryの文書データーベースではありません"));
        QVERIFY(!gFm->settings().recent.contains(other));
        stop();
        Prompt::Script::Clear();
        start({});
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        QVERIFY(gFm->windowTitle() != other);
        QCOMPARE(TestSupport::readFile(other), before);
    }

    // A file that another PC has open from its own disk, in its write-ahead log,
    // is not opened over the share: the user is told why and the file is left as it was.
    void aFileAnotherPcHoldsIsRefusedOverAShare()
    {
        const QString held = home->filePath("data/held.txdb");
        QVERIFY(QFile::copy(db, held));
        zSvr otherPc;
        QVERIFY(otherPc.D_StDcDb(held));
        QVERIFY(otherPc.D_ExeSq("Update kaUsr Set HsPub='pc2'"));
        QVERIFY(otherPc.bWal());
        const QDateTime written = QFileInfo(held + "-wal").lastModified();
        start({db, "1002"});
        zSvrJournal::remoteFor = [held](const QString& f) { return f == held; };
        gFm->OpenDb(held);
        zSvrJournal::remoteFor = nullptr;
        QCOMPARE(Prompt::Script::Last().text,
                 held
                     + "\nを開けませんでした\n他のPCがこの文書ﾃﾞｰﾀｰﾍﾞｰｽを使用中です。\n"
                       "そのPCで閉じてから開いて下さい。");
        QCOMPARE(Prompt::Script::Last().title, QString("DataBase Open Error !!"));
        QVERIFY(!gFm->act("mnDb", 6)->isEnabled());
        QCOMPARE(QFileInfo(held + "-wal").lastModified(), written);
        QCOMPARE(otherPc.R_Val("Select HsPub From kaUsr").toString(), QString("pc2"));
    }

    // Opening, creating and closing a database first ask about the unsaved
    // page; Cancel keeps the page, its changes and the database.
    void databaseCommandsAskAboutUnsavedPage_data()
    {
        QTest::addColumn<QString>("arr");
        QTest::addColumn<int>("idx");
        QTest::newRow("open") << "mnDb" << 1;
        QTest::newRow("new") << "mnDb" << 0;
        QTest::newRow("close") << "mnDb" << 6;
    }
    void databaseCommandsAskAboutUnsavedPage()
    {
        QFETCH(QString, arr);
        QFETCH(int, idx);
        const QString other = home->filePath("data/other.txdb");
        QVERIFY(QFile::copy(db, other));
        start({db, "1002"});
        type("\n未保存");
        if (idx != 6)
            Prompt::Script::Text(idx == 1 ? other : home->filePath("data/new.txdb"));
        Prompt::Script::Answer(Prompt::Cancel);
        gFm->trigger(arr, idx);
        QCOMPARE(Prompt::Script::Last().text, QString("現在の文書を保存しますか"));
        QCOMPARE(gFm->dbPath(), db);
        QCOMPARE(gFm->curNo(), 1002);
        QVERIFY(gFm->editor()->bDcEdt());
        QVERIFY(gFm->editor()->engine()->plainText().contains("未保存"));
        QVERIFY(!QFile::exists(home->filePath("data/new.txdb")));
    }

    void openingTheTemplateAsks()
    {
        start({db, "1002"});
        const QString moto = gUsrFd + "Dbs/Moto.txdb";
        QVERIFY(QFile::copy(db, moto));
        Prompt::Script::Answer(Prompt::Cancel);
        gFm->OpenDb(moto);
        QVERIFY(Prompt::Script::Last().text.startsWith(moto + "は新規ﾃﾞｰﾀｰﾍﾞｰｽの雛形です"));
        QCOMPARE(gFm->dbPath(), db);
    }

    void settingsSurviveRestart()
    {
        start({db, "1002"});
        gFm->setGeometry(40, 50, 900, 600);
        gFm->splitter()->setSizes({300, 600});
        gFm->trigger("mnDisp", 0);
        QVERIFY(!gFm->bFkyShow);
        gFm->road().iAutoSave = 7;
        gFm->road().bDocCash = true;
        gFm->editor()->bStrNo = true;
        gFm->tree()->SetLeaf("1003");
        stop();

        start({});
        QCOMPARE(gFm->dbPath(), db);
        QCOMPARE(gFm->curNo(), 1003);
        QVERIFY(!gFm->bFkyShow);
        QVERIFY(!gFm->act("mnDisp", 0)->isChecked());
        QCOMPARE(gFm->road().iAutoSave, 7);
        QVERIFY(gFm->road().bDocCash);
        QVERIFY(gFm->road().bSaveDoc);
        QCOMPARE(gFm->settings().nTrxWd, 4500);
        QCOMPARE(gFm->settings().recent, QStringList{db});
        QVERIFY(qAbs(gFm->splitter()->sizes().value(0) - 300) <= 2);
    }

    // The backup and cache dialog changes the four options in place; the Word
    // copy follows at the next save, and the options survive a restart.
    void saveOptionsDialog()
    {
        start({db, "1002"});
        QStringList shown;
        Prompt::Script::Dialog([&](QDialog* d) {
            for (const char* n : {"chDcS", "chDbS", "chAsv", "chCsh"})
                shown << (d->findChild<QCheckBox*>(n)->isChecked() ? "1" : "0");
            shown << QString::number(d->findChild<QComboBox*>("cbAsv")->currentIndex());
            d->findChild<QCheckBox*>("chDcS")->click();
            d->findChild<QCheckBox*>("chAsv")->click(); // selects 10 minutes
            d->findChild<QCheckBox*>("chCsh")->click();
            return int(QDialog::Accepted);
        });
        gFm->trigger("mnUser", 9);
        QCOMPARE(shown, (QStringList{"1", "1", "0", "0", "-1"}));
        QVERIFY(!gFm->road().bSaveDoc);
        QCOMPARE(gFm->road().iAutoSave, 10);
        QVERIFY(gFm->road().bDocCash);
        QVERIFY(gFm->settings().bSaveDb);
        QVERIFY(!gFm->editor()->wordCopy());
        const QString copy = WordCopy::Path(1002);
        QFile::remove(copy);
        type("x");
        gFm->road().SavePage();
        QVERIFY(!QFile::exists(copy));

        // Cancel keeps everything as it is.
        Prompt::Script::Dialog([](QDialog* d) {
            d->findChild<QCheckBox*>("chDbS")->click();
            return int(QDialog::Rejected);
        });
        gFm->trigger("mnUser", 9);
        QVERIFY(gFm->settings().bSaveDb);
        stop();

        start({db, "1002"});
        QVERIFY(!gFm->road().bSaveDoc);
        QCOMPARE(gFm->road().iAutoSave, 10);
        QVERIFY(gFm->road().bDocCash);
        QVERIFY(!gFm->editor()->wordCopy());
        // Back on: the next save writes the copy again.
        Prompt::Script::Dialog([](QDialog* d) {
            d->findChild<QCheckBox*>("chDcS")->click();
            d->findChild<QCheckBox*>("chAsv")->click(); // off: 0 though 10 stays selected
            return int(QDialog::Accepted);
        });
        gFm->trigger("mnUser", 9);
        QCOMPARE(gFm->road().iAutoSave, 0);
        type("y");
        gFm->road().SavePage();
        QVERIFY(QFile::exists(copy));
    }

    void firstStartDefaults()
    {
        start({});
        QCOMPARE(gFm->dbPath(), QString());
        QCOMPARE(gFm->windowTitle(), QString());
        QVERIFY(!gFm->act("mnDb", 6)->isEnabled());
        QVERIFY(gFm->bFkyShow);
        QVERIFY(gFm->road().bSaveDoc);
        QVERIFY(gFm->settings().bSaveDb);
        QVERIFY(!gFm->road().bDocCash);
        QCOMPARE(gFm->road().iAutoSave, 0);
        QCOMPARE(gFm->settings().nIeWd, 1024);
        QVERIFY(qAbs(gFm->splitter()->sizes().value(0) - 2800 / 15) <= 2);
        // A database inside the user-data folder is kept relative to it.
        QCOMPARE(MainSettings::ToStored(gUsrFd + "Dbs/a.txdb"), QString("Dbs/a.txdb"));
        QCOMPARE(MainSettings::FromStored("Dbs/a.txdb"), gUsrFd + "Dbs/a.txdb");
        QCOMPARE(MainSettings::FromStored("/x/a.txdb"), QString("/x/a.txdb"));
    }

    void recentList()
    {
        start({});
        // No recent database: the item "1." opens the dialog; Cancel hides it.
        QCOMPARE(gFm->act("mnDbs", 0)->text(), QString("1."));
        Prompt::Script::Text("");
        gFm->trigger("mnDbs", 0);
        QCOMPARE(Prompt::Script::Last().title, QString("文書ﾃﾞｰﾀｰﾍﾞｰｽを開く"));
        QVERIFY(!gFm->act("mnDbs", 0)->isVisible());

        QStringList files;
        for (int i = 0; i < 11; ++i) {
            files << home->filePath(QString("data/r%1.txdb").arg(i));
            QVERIFY(QFile::copy(db, files.last()));
            gFm->OpenDb(files.last());
        }
        QCOMPARE(gFm->settings().recent.size(), 9);
        QCOMPARE(gFm->act("mnDbs", 0)->data().toString(), files[10]);
        QCOMPARE(gFm->act("mnDbs", 9), nullptr);
        // Opening one already listed keeps the order.
        gFm->trigger("mnDbs", 2);
        QCOMPARE(gFm->dbPath(), files[8]);
        QCOMPARE(gFm->act("mnDbs", 0)->data().toString(), files[10]);
        // A listed file that is gone: the item goes.
        QFile::remove(files[9]);
        gFm->trigger("mnDbs", 1);
        QVERIFY(!gFm->settings().recent.contains(files[9]));
    }

    // --- database files ---

    void newDatabase()
    {
        start({db, "1002"});
        QDir().mkpath(gUsrFd + "Site/Moto/cmn");
        TestSupport::writeFile(gUsrFd + "Site/Moto/cmn/site.css", "x");
        TestSupport::writeFile(gUsrFd + "Site/Project.old/keep.htm", "mine");
        const QString path = gUsrFd + "Dbs/Project.old.txdb";
        // The existing site folder is named and Cancel keeps everything.
        Prompt::Script::Text(path);
        Prompt::Script::Answer(Prompt::Cancel);
        gFm->trigger("mnDb", 0);
        QCOMPARE(Prompt::Script::Last().text,
                 gUsrFd + "Site/Project.old\nは既に存在します\nごみ箱へ移動して新しく作りますか");
        QVERIFY(QFile::exists(gUsrFd + "Site/Project.old/keep.htm"));
        QCOMPARE(gFm->dbPath(), db);

        Prompt::Script::Text(path);
        Prompt::Script::Answer(Prompt::Ok);
        gFm->trigger("mnDb", 0);
        QCOMPARE(gFm->dbPath(), path);
        QCOMPARE(gFm->windowTitle(), path);
        QVERIFY(QFile::exists(gUsrFd + "Site/Project.old/cmn/site.css"));
        QVERIFY(!QFile::exists(gUsrFd + "Site/Project.old/keep.htm"));
        QCOMPARE(gFm->curNo(), 1001);
        QCOMPARE(gFm->act("mnTree", 0)->text(), QString("最初のﾍﾟｰｼﾞ(&P)"));
        gFm->editor()->Title("最初");
        type("はじめ");
        key(8);
        QCOMPARE(zSvr::inst().R_Val("Select szDoc From msDoc Where noDoc=1001", "").toString(), QString("最初"));
        QCOMPARE(gFm->act("mnTree", 0)->text(), QString("前に新規ﾍﾟｰｼﾞ(&P)"));

        // Without a template site in the user-data folder the shipped one
        // becomes it, and the new database's site folder is its copy.
        QDir(gUsrFd + "Site/Moto").removeRecursively();
        Prompt::Script::Text(gUsrFd + "Dbs/second.txdb");
        gFm->trigger("mnDb", 0);
        QCOMPARE(gFm->dbPath(), gUsrFd + "Dbs/second.txdb");
        for (const QString f : {"Template/tpl-fx.htm", "Template/tpl-el.htm", "cmn/navi-fx.css", "cmn/logo.png"}) {
            QVERIFY2(QFile::exists(gUsrFd + "Site/Moto/" + f), qPrintable(f));
            QVERIFY2(QFile::exists(gUsrFd + "Site/second/" + f), qPrintable(f));
        }
        // With no template anywhere the new database gets an empty site folder;
        // a failed site copy is reported.
        QDir(gUsrFd + "Site/Moto").removeRecursively();
        const QByteArray src = qgetenv("MIVORY_SOURCE_DIR");
        qputenv("MIVORY_SOURCE_DIR", home->filePath("nowhere").toUtf8());
        Prompt::Script::Text(gUsrFd + "Dbs/fourth.txdb");
        gFm->trigger("mnDb", 0);
        qputenv("MIVORY_SOURCE_DIR", src);
        QCOMPARE(gFm->dbPath(), gUsrFd + "Dbs/fourth.txdb");
        QVERIFY(QFileInfo(gUsrFd + "Site/fourth").isDir());
        QVERIFY(QDir(gUsrFd + "Site/fourth").isEmpty());
        FailStep::failAt = [](const QString& s) { return s == "site-copy"; };
        Prompt::Script::Text(gUsrFd + "Dbs/third.txdb");
        gFm->trigger("mnDb", 0);
        QCOMPARE(gFm->keyBar()->panel()->text().trimmed(), QString("新規作成に失敗しました"));
    }

    // A name whose site folder would be the template's or the whole "Site"
    // folder is refused before any question, and nothing moves.
    void newDatabaseRefusesNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("template") << "Moto.txdb";
        QTest::newRow("template, other case") << "moto.txdb";
        QTest::newRow("only the extension") << ".txdb";
    }
    void newDatabaseRefusesNames()
    {
        QFETCH(QString, name);
        start({db, "1002"});
        TestSupport::writeFile(gUsrFd + "Site/Moto/cmn/site.css", "x");
        TestSupport::writeFile(gUsrFd + "Site/other/keep.htm", "mine");
        Prompt::Script::Text(gUsrFd + "Dbs/" + name);
        Prompt::Script::Answer(Prompt::Ok);
        gFm->trigger("mnDb", 0);
        QCOMPARE(Prompt::Script::Last().text, name + " という名前の文書ﾃﾞｰﾀｰﾍﾞｰｽは作成できません");
        for (const Prompt::Asked& a : Prompt::Script::AskedAll())
            QVERIFY(!a.text.contains("ごみ箱"));
        QVERIFY(QFile::exists(gUsrFd + "Site/Moto/cmn/site.css"));
        QVERIFY(QFile::exists(gUsrFd + "Site/other/keep.htm"));
        QCOMPARE(gFm->dbPath(), db);
        QVERIFY(!DbFiles::MakeSiteFolder(gUsrFd + "Dbs/" + name));
    }

    void saveAs()
    {
        start({db, "1002"});
        Prompt::Script::Text(db);
        gFm->trigger("mnDb", 2);
        QCOMPARE(Prompt::Script::Last().text, QString("複写先と現在のﾌｧｲﾙが同一です"));

        // A failed copy keeps the previous database open.
        const QString copy = home->filePath("data/copy.txdb");
        FailStep::failAt = [](const QString& s) { return s == "copy"; };
        Prompt::Script::Text(copy);
        gFm->trigger("mnDb", 2);
        FailStep::failAt = nullptr;
        QCOMPARE(gFm->dbPath(), db);
        QVERIFY(zSvr::inst().bOpen());
        QCOMPARE(zSvr::inst().sPath(), db);
        QVERIFY(!QFile::exists(copy));

        Prompt::Script::Text(copy);
        gFm->trigger("mnDb", 2);
        QCOMPARE(gFm->dbPath(), copy);
        QCOMPARE(zSvr::inst().sPath(), copy);
        QCOMPARE(gFm->settings().recent.first(), copy);
    }

    void serverDatabaseHasNoSaveAs()
    {
        const QString udl = TestSupport::writeFile(home->filePath("data/link.udl"),
                                                   ("Provider=SQLite\nDatabase=" + db + "\n").toUtf8());
        start({udl});
        QVERIFY(gFm->act("mnDb", 6)->isEnabled());
        QVERIFY(!gFm->act("mnDb", 2)->isEnabled());
        // Compaction there only reports the purge.
        Prompt::Script::Answer(Prompt::Yes);
        gFm->trigger("mnDbRet", 0);
        QCOMPARE(Prompt::Script::Last().text, QString("参照されていない文書はありませんでした"));
        QVERIFY(zSvr::inst().bOpen());
    }

    void compactionWithPurge_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("backup kept") << true;
        QTest::newRow("no backup") << false;
    }
    void compactionWithPurge()
    {
        QFETCH(bool, keep);
        start({db, "1002"});
        gFm->settings().bSaveDb = keep;
        zSvr& s = zSvr::inst();
        // 1011 placed only under a page the top no longer reaches.
        QVERIFY(s.D_ExeSq("Update tbTree Set noLfP=5000 Where noLfC=1011"));
        QVERIFY(s.D_ExeSq("Insert Into tbHtm (noDoc, szTtl) Values (1011, 'x')"));
        Prompt::Script::Answer(Prompt::Yes);
        gFm->trigger("mnDbRet", 0);
        const QString msg = Prompt::Script::Last().text;
        QCOMPARE(msg,
                 "１件 削除しました\n" + gUsrFd + "Dbs/demo_doc にﾜｰﾄﾞ文書でBackUpしました\n" + db
                     + "の最適化をしました");
        QVERIFY(QFile::exists(gUsrFd + "Dbs/demo_doc/1011.docx"));
        QCOMPARE(s.R_Val("Select Count(*) From msDoc Where noDoc=1011", 0).toInt(), 0);
        QCOMPARE(s.R_Val("Select Count(*) From tbHtm Where noDoc=1011", 0).toInt(), 0);
        QCOMPARE(s.R_Val("Select Count(*) From msDoc", 0).toInt(), 11);
        const QString backup = home->filePath("data/demo$$$.txdb");
        QCOMPARE(QFile::exists(backup), keep);
        // The backup is the file as it was before compaction, not the compacted copy.
        if (keep)
            QVERIFY(QFileInfo(backup).size() >= QFileInfo(db).size());
        QCOMPARE(s.sPath(), db);

        // Nothing unreferenced: the message says so.
        Prompt::Script::Answer(Prompt::Yes);
        gFm->trigger("mnDbRet", 0);
        QCOMPARE(Prompt::Script::Last().text, "参照されていない文書はありませんでした\n" + db + "の最適化をしました");
    }

    void compactionFailures_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("purge") << "purge-delete";
        QTest::newRow("backup of pages") << "purge-backup";
        QTest::newRow("replace") << "compact-replace";
    }
    void compactionFailures()
    {
        QFETCH(QString, step);
        start({db, "1002"});
        zSvr& s = zSvr::inst();
        QVERIFY(s.D_ExeSq("Update tbTree Set noLfP=5000 Where noLfC=1011"));
        FailStep::failAt = [step](const QString& x) { return x == step; };
        Prompt::Script::Answer(Prompt::Yes);
        gFm->trigger("mnDbRet", 0);
        FailStep::failAt = nullptr;
        const QString msg = Prompt::Script::Last().text;
        if (step.startsWith("purge")) {
            // Nothing was deleted, and no backup is claimed.
            QVERIFY(!msg.contains("BackUpしました"));
            QVERIFY(msg.startsWith("参照されていない文書の削除に失敗しました"));
            QCOMPARE(s.R_Val("Select Count(*) From tbTree Where noLfC=1011", 0).toInt(), 1);
        } else {
            QVERIFY(msg.endsWith(db + "の最適化に失敗しました"));
        }
        QCOMPARE(s.sPath(), db);
        QCOMPARE(s.R_Val("Select Count(*) From msDoc Where noDoc=1002", 0).toInt(), 1);
        QVERIFY(!QFile::exists(home->filePath("data/demo$$$.txdb")) || step != "compact-replace" || QFile::exists(db));
    }

    void clearDatabase()
    {
        start({db, "1002"});
        type("x");
        gFm->tree()->SetLeaf("1002");
        gFm->tree()->trCopy(false);
        QCOMPARE(gFm->tree()->clip().count(), 1);
        Prompt::Script::Answer(Prompt::Yes);
        gFm->trigger("mnDbRet", 1);
        QCOMPARE(gFm->tree()->clip().count(), 0); // its pages are gone
        QCOMPARE(zSvr::inst().R_Val("Select Count(*) From msDoc", -1).toInt(), 0);
        QCOMPARE(zSvr::inst().R_Val("Select Count(*) From tbTree", -1).toInt(), 0);
        QCOMPARE(zSvr::inst().R_Val("Select Count(*) From kaUsr", 0).toInt(), 1);
        QVERIFY(!gFm->act("mnEdit", 18)->isEnabled());
        QCOMPARE(gFm->curNo(), 0);
        QVERIFY(!gFm->editor()->bDcEdt());
    }

    void resetPublishingPc()
    {
        start({db, "1002"});
        QVERIFY(zSvr::inst().D_ExeSq("Update kaUsr Set HsPub='PC1'"));
        for (int i = 14; i <= 16; ++i)
            gFm->editor()->menuHost()->item(sbTxm::mnObjct, i)->setVisible(false);
        Prompt::Script::Answer(Prompt::Cancel);
        gFm->trigger("mnWeb", 12);
        QVERIFY(Prompt::Script::Last().text.startsWith("現在 Webへ出力できるPCは PC1 です(ﾊﾞﾌﾞﾘｯｼｭ権限)\n"));
        QCOMPARE(zSvr::inst().R_Val("Select HsPub From kaUsr", "").toString(), QString("PC1"));
        Prompt::Script::Answer(Prompt::Ok);
        gFm->trigger("mnWeb", 12);
        QCOMPARE(Prompt::Script::Last().text, QString("Web出力PCの初期化を行いました"));
        QCOMPARE(zSvr::inst().R_Val("Select HsPub From kaUsr", "x").toString(), QString());
        // The editor's links to enlarged pictures are offered again.
        for (int i = 14; i <= 16; ++i)
            QVERIFY(gFm->editor()->menuHost()->item(sbTxm::mnObjct, i)->isVisible());
    }

    // The preview size: one item checked, its numbers stored at once in
    // "IE_画面" and checked again at the next start by the width.
    void previewSizeMenu()
    {
        start({db, "1002"});
        QVERIFY(gFm->act("mnIeSize", 1)->isChecked());
        gFm->trigger("mnIeSize", 2);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(gFm->act("mnIeSize", i)->isChecked(), i == 2);
        yIni& ini = yIni::inst();
        ini.GetGtx("IE_画面");
        QCOMPARE(ini.vGtVal("Width", 0), 1280.0);
        QCOMPARE(ini.vGtVal("Height", 0), 1024.0);
        stop();
        start({db, "1002"});
        QVERIFY(gFm->act("mnIeSize", 2)->isChecked());
        QVERIFY(!gFm->act("mnIeSize", 1)->isChecked());
    }

    // The site map of the whole site from the top page without a question;
    // from another page after one, named by that page.
    void siteMap()
    {
        const QString opener = Shell::opener();
        Shell::setOpener("true");
        start({db, "1001"});
        const QString tpl = gUsrFd + "Site/demo/Template/";
        gFm->trigger("mnWeb", 7);
        QVERIFY(QFileInfo(tpl + "sitemap.htm").size() > 0);
        QVERIFY(QString::fromUtf8(TestSupport::readFile(tpl + "sitemap.htm")).contains("使い方"));
        gFm->tree()->SetLeaf("1005");
        Prompt::Script::Clear();
        Prompt::Script::Answer(Prompt::Cancel);
        gFm->trigger("mnWeb", 7);
        QCOMPARE(Prompt::Script::Last().text,
                 QString("トップページが指定されていないので、現在のページ以下のマップとなりますが、良いですか"));
        QVERIFY(!QFile::exists(tpl + "sitemap_1005.htm"));
        Prompt::Script::Answer(Prompt::Ok);
        gFm->trigger("mnWeb", 7);
        QVERIFY(QFileInfo(tpl + "sitemap_1005.htm").size() > 0);
        // No current page: said so, nothing asked, nothing written.
        gFm->SetCurNo(0);
        Prompt::Script::Clear();
        gFm->trigger("mnWeb", 7);
        QCOMPARE(Prompt::Script::AskedAll().size(), 1);
        QCOMPARE(Prompt::Script::Last().text, QString("ﾍﾟｰｼﾞが指定されていません"));
        QVERIFY(!QFile::exists(tpl + "sitemap_0.htm"));
        Shell::setOpener(opener);
    }

    // Mail: the body is the page's text, the subject its first heading cut to
    // 25 characters, and the page goes along as a PDF or Word file when asked.
    void mailThePage()
    {
        const QString log = home->filePath("mail.log");
        const QString prog = TestSupport::writeFile(home->filePath("mail.sh"),
                                                    ("#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + log + "'\n").toUtf8());
        QFile::setPermissions(prog, QFile::permissions(prog) | QFileDevice::ExeOwner);
        sbMapi::setProgram(prog);
        start({db, "1002"});
        const QString subject = QString(30, QChar(u'題'));
        gFm->editor()->SetText(subject + "\n本文の行");
        gFm->editor()->engine()->setSelection(0, 0);
        gFm->editor()->rtAct(TxCmd::Style, 0);
        struct Case {
            int idx;
            const char* ext;
            QByteArray magic;
        };
        for (const Case& c : {Case{0, ".pdf", "%PDF"}, Case{1, ".doc", "\xD0\xCF\x11\xE0"}, Case{2, "", ""}}) {
            QFile::remove(log);
            Prompt::Script::Clear();
            // The mail goes out once the page's file is made (a Word file through
            // LibreOffice); the program waits for the mail program's exit.
            gFm->trigger("mnMail", c.idx);
            QVERIFY2(QFileInfo::exists(log),
                     qPrintable(QString("the mail program did not run; told: ") + Prompt::Script::Last().text));
            const QStringList args = QString::fromUtf8(TestSupport::readFile(log)).split(QChar(0));
            QCOMPARE(args.value(args.indexOf("--subject") + 1), subject.left(25));
            QVERIFY(args.value(args.indexOf("--body") + 1).contains(subject));
            const QString file = gWkFd + "1002" + c.ext;
            QCOMPARE(args.contains("--attach"), c.idx < 2);
            if (c.idx < 2) {
                QCOMPARE(args.value(args.indexOf("--attach") + 1), file);
                QVERIFY(TestSupport::readFile(file).startsWith(c.magic));
            }
        }
        sbMapi::setProgram("xdg-email");
    }

    // The structure update (its item stays hidden) asks and changes nothing.
    void structureUpdate()
    {
        start({db, "1002"});
        const int before = zSvr::inst().DbColumns("msDoc").size();
        Prompt::Script::Answer(Prompt::Ok);
        gFm->UdtDbStruct();
        QCOMPARE(Prompt::Script::Last().text, QString("更新しました"));
        QCOMPARE(zSvr::inst().DbColumns("msDoc").size(), before);
    }

    // The site menu opens the template designer for the page shown, or says
    // that no template is named.
    void templateDesigner()
    {
        start({db, "1004"});
        QVERIFY(zSvr::inst().D_ExeSqB("Delete From tbHtm Where noDoc = 1001", {})); // the demo names one
        Prompt::Script::Clear();
        gFm->trigger("mnWeb", 6);
        QCOMPARE(Prompt::Script::Last().text, QString("ﾃﾝﾌﾟﾚｰﾄが指定されていません　Web出力時の指定を行って下さい"));
        QVERIFY(zSvr::inst().D_ExeSqB("Insert Into tbHtm (noDoc, saTpl) Values (1001, 'tpl-fx.htm')", {}));
        Prompt::Script::Clear();
        gFm->trigger("mnWeb", 6);
        QCOMPARE(Prompt::Script::Last().kind, QString("dialog"));
        QCOMPARE(Prompt::Script::Last().text, QString("sbCss"));
    }
};

QTEST_MAIN(TestMainWin)
#include "test_mainwin.moc"
