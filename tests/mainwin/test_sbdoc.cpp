// The independent page-edit window beside the main window: opening where the
// main tree stands, its own page road over the shared database, its menus and
// keys, and letting go before the main window changes database or ends.
#include "MainFixture.h"
#include "TestSupport.h"
#include "core/shared/Globals.h"
#include "core/shared/yIni.h"
#include "core/zSvr.h"
#include "editor/uFky.h"
#include "editor/uTxm.h"
#include "mainwin/DemoDb.h"
#include "mainwin/MainMenus.h"
#include "mainwin/PageRoad.h"
#include "mainwin/UsrMain.h"
#include "mainwin/fmDoc.h"
#include "mainwin/sbDoc.h"
#include "platform/base/Prompt.h"
#include "platform/ui/FKeyBar.h"
#include "tree/sbTrX.h"
#include "tree/uTrX.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QtTest>

namespace {
const QString kSaveQuestion = QStringLiteral("現在の文書を保存しますか");

QString stored(qint32 n)
{
    return zSvr::inst().R_Val("Select txDoc From msDoc Where noDoc=?", QString(), {n}).toString();
}

void typeInto(uTxm* txm, const QString& text)
{
    ptext::TxEngine* e = txm->engine();
    e->setSelection(e->textLength(), 0);
    e->setSelText(text);
    txm->bDcEdt(true);
}
} // namespace

class TestPageEdit : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString db;

    // The main window on a page, then the page-edit window from its context menu.
    sbDoc* open(const QString& page)
    {
        Usr::Main({db, page});
        if (!gFm)
            return nullptr;
        gFm->trigger("mnTree", 24);
        return sbDoc::Open();
    }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName("Mivory"); }
    void init()
    {
        home = fixture::programHome();
        db = home->filePath("data/demo.txdb");
        QVERIFY(fixture::copyDemo(db));
    }
    void cleanup()
    {
        Prompt::Script::Clear();
        for (int i = 0; i < 4; ++i)
            Prompt::Script::Answer(Prompt::No);
        gBusy = false;
        if (sbDoc* w = sbDoc::Open())
            w->close();
        if (gFm) {
            gFm->close();
            delete gFm;
            gFm = nullptr;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Prompt::Script::Clear();
        zSvr::inst().D_Close();
        yIni::release();
        yIni::setProgramFolder(QString());
    }

    // It opens on the main window's node and page, in its own tree; a tag node
    // or a list page leaves its context menu off; the main tree is untouched.
    void opensWhereTheMainWindowIs()
    {
        sbDoc* w = open("1005");
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QString("Mivory"));
        QCOMPARE(w->curNo(), 1005);
        QCOMPARE(w->editor()->Title(), gFm->editor()->Title());
        QCOMPARE(w->tree()->SlctdKy(), gFm->tree()->SlctdKy());
        QVERIFY(w->act("mnDcDb", 1)->isEnabled());
        QCOMPARE(w->act("mnTree", 0)->text(), QString("前に新規ﾍﾟｰｼﾞ(&P)"));
        QVERIFY(w->HavePage());

        // Another node here changes nothing in the main window.
        w->tree()->SetLeaf("1003");
        QCOMPARE(w->curNo(), 1003);
        QCOMPARE(gFm->curNo(), 1005);
        // A page chosen in a list below the tree loads, and the context menu is
        // for tree nodes only; a protected placement is told.
        emit w->tree()->eSetDoc("", "1004", "画像", 2, true);
        QCOMPARE(w->curNo(), 1004);
        QVERIFY(!w->act("mnDcDb", 1)->isEnabled());
        QCOMPARE(w->keyBar()->panel()->text().trimmed(), QString("文書No:1004"));
        emit w->tree()->eSetDoc("", "1002", "使い方", 0, false);
        QVERIFY(w->act("mnDcDb", 1)->isEnabled());
        QVERIFY(!w->menuBar()->actions().isEmpty());
        QVERIFY(!w->act("mnDb", 0)); // no database menu
        QVERIFY(!w->act("mnTree", 24)); // nor the main window's own context items
    }

    // The same page held in both windows: the later save asks before it
    // overwrites what the other window wrote; No writes nothing.
    void samePageSavedInBothWindowsAsks()
    {
        sbDoc* w = open("1004");
        QVERIFY(w);
        typeInto(w->editor(), "\nここで保存");
        w->fnMenu(mgEdit, 18);
        QVERIFY(stored(1004).contains("ここで保存"));
        QVERIFY(!w->editor()->bDcEdt());

        typeInto(gFm->editor(), "\nあちらで保存");
        Prompt::Script::Answer(Prompt::No);
        gFm->fnMenu(mgEdit, 18);
        QCOMPARE(Prompt::Script::Last().text,
                 QString("文書No:1004 は読み込んだ後に他の画面かPCで更新されています\n上書きして良いですか"));
        QVERIFY(stored(1004).contains("ここで保存"));
        QVERIFY(!stored(1004).contains("あちらで保存"));
        QVERIFY(gFm->editor()->bDcEdt());
        Prompt::Script::Answer(Prompt::Yes);
        gFm->fnMenu(mgEdit, 18);
        QVERIFY(stored(1004).contains("あちらで保存"));
    }

    // Before the main window opens or closes a database, the page-edit window
    // asks about its unsaved page: Cancel keeps everything, No closes it.
    void databaseChangeAsksFirst_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("close") << "close";
        QTest::newRow("open another") << "open";
        QTest::newRow("exit") << "exit";
    }
    void databaseChangeAsksFirst()
    {
        QFETCH(QString, command);
        const QString other = home->filePath("data/other.txdb");
        QVERIFY(QFile::copy(db, other));
        sbDoc* w = open("1002");
        QVERIFY(w);
        typeInto(w->editor(), "\n未保存");
        auto run = [&] {
            if (command == "close")
                gFm->trigger("mnDb", 6);
            else if (command == "open")
                gFm->OpenDb(other);
            else
                gFm->close();
        };
        Prompt::Script::Answer(Prompt::Cancel);
        run();
        QCOMPARE(Prompt::Script::Last().text, kSaveQuestion);
        QCOMPARE(sbDoc::Open(), w);
        QCOMPARE(gFm->dbPath(), db);
        QVERIFY(gFm->isVisible());
        QVERIFY(w->editor()->bDcEdt());

        Prompt::Script::Answer(Prompt::Yes);
        run();
        QVERIFY(!sbDoc::Open());
        if (command == "open")
            QCOMPARE(gFm->dbPath(), other);
        if (command == "close")
            QVERIFY(gFm->dbPath().isEmpty());
        // The page went into the database it came from.
        zSvr::inst().D_Close();
        QVERIFY(zSvr::inst().D_StDcDb(db));
        QVERIFY(stored(1002).contains("未保存"));
    }

    // A node whose page has no row leaves the page shown and current.
    void nodeWithoutRowKeepsThePage()
    {
        sbDoc* w = open("1002");
        QVERIFY(w);
        QVERIFY(zSvr::inst().D_ExeSq(
            "Insert Into tbTree (noLfP, noLfC, szDoc, inSrt, boLnk, boHide) Values (1001, 1099, 'なし', 99, 0, 0)"));
        w->tree()->RefreshTree();
        w->road().SetDoc("1099", "なし", 0, false);
        QCOMPARE(w->curNo(), 1002);
        QCOMPARE(w->editor()->Title(), gFm->editor()->Title());
    }

    // First opening: designed size, tree pane 3600 twips, key bar shown;
    // closing stores 位置SUB and the next opening comes back there.
    void remembersItsPlace()
    {
        sbDoc* w = open("1002");
        QVERIFY(w);
        QVERIFY2(w->keyBar()->isVisible(), qPrintable(QString("%1 %2").arg(w->isVisible()).arg(w->bFkyShow)));
        QVERIFY(w->act("mnDisp", 0)->isChecked());
        w->trigger("mnDisp", 0);
        QVERIFY(!w->keyBar()->isVisible());
        w->setGeometry(40, 50, 700, 500);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!sbDoc::Open());
        yIni& ini = yIni::inst();
        ini.GetGtx("位置SUB");
        QCOMPARE(ini.vGtVal("Function", ""), QString("非表示"));
        for (const char* k : {"Left", "Top", "Width", "Height", "TrxWd"})
            QVERIFY2(ini.vGtVal(QString(k), 0) > 0, k);

        gFm->trigger("mnTree", 24);
        w = sbDoc::Open();
        QVERIFY(w);
        QCOMPARE(w->geometry().size(), QSize(700, 500));
        QVERIFY(!w->keyBar()->isVisible());
    }

    // The keys and the dispatcher: F9 and Ctrl+F1/F2 are not bound; Ctrl+A
    // reaches the editor while the tree has the focus; no menu handles Ctrl+V.
    void keysAndDispatcher()
    {
        sbDoc* w = open("1002");
        QVERIFY(w);
        const QString map = w->keyBar()->KeyMap();
        for (const char* k : {"F9=", "C1=", "C2=", "F1=", "C10="})
            QVERIFY2(!map.contains(QString(k)), k);
        QVERIFY(map.contains("C3=" + uFky::sHex(mgEdit, 15)));
        QVERIFY(map.contains("C4=" + uFky::sHex(mgEdit, 16)));
        QCOMPARE(map.count('='), 14);

        w->tree()->setFocus();
        w->fnMenu(mgEdit, 10);
        ptext::TxEngine* e = w->editor()->engine();
        QCOMPARE(e->selLength(), e->textLength());
        // Groups other than 3, 5 and 6 do nothing here.
        const qint32 before = w->curNo();
        w->fnMenu(mgTree, 1);
        QCOMPARE(w->curNo(), before);

        // F8 saves this window's page.
        typeInto(w->editor(), "\nF8");
        w->keyBar()->keyControl()->press(8, 0);
        QVERIFY(stored(1002).contains("F8"));
    }

    // "他のﾍﾟｰｼﾞを参照" opens the editor's own page browser: Ctrl+F4 in the main
    // window, Ctrl+F3 in this window; its menu item is enabled in both.
    void keyOpensThePageBrowser_data()
    {
        QTest::addColumn<bool>("sub");
        QTest::addColumn<int>("key");
        QTest::newRow("main window, Ctrl+F4") << false << 4;
        QTest::newRow("page-edit window, Ctrl+F3") << true << 3;
    }
    void keyOpensThePageBrowser()
    {
        QFETCH(bool, sub);
        QFETCH(int, key);
        sbDoc* w = open("1002");
        QVERIFY(w);
        QWidget* win = sub ? static_cast<QWidget*>(w) : static_cast<QWidget*>(gFm);
        uFky* keys = sub ? w->keyBar() : gFm->keyBar();
        keys->keyControl()->press(key, 2);
        sbTrX* b = nullptr;
        for (sbTrX* x : win->findChildren<sbTrX*>())
            if (x->isVisible())
                b = x;
        QVERIFY(b);
        QCOMPARE(b->mode(), 2);
        QVERIFY(b->windowTitle().startsWith(QString("他ﾍﾟｰｼﾞを参照")));
        b->close();
    }

    // New, duplicate and delete work on this window's own tree and page.
    void pageCommands()
    {
        sbDoc* w = open("1002");
        QVERIFY(w);
        const qint32 mainPage = gFm->curNo();
        w->trigger("mnTree", 11); // duplicate: the stored page as a new, unsaved page
        QVERIFY(w->road().bNewPage());
        QCOMPARE(w->tree()->SlctdKy(), QString("NewNode"));
        QVERIFY(w->editor()->engine()->plainText().contains(stored(1002).left(5)));
        const qint32 n = w->curNo();
        QVERIFY(n > 1012);
        w->editor()->Title("複写");
        w->fnMenu(mgEdit, 18);
        QCOMPARE(zSvr::inst().R_Val("Select szDoc From msDoc Where noDoc=?", "", {n}).toString(), QString("複写"));
        QCOMPARE(gFm->curNo(), mainPage);
    }

    // The menu table: every entry exists with its caption; the states follow
    // the rules in each situation; paste as object and the second paste item
    // are never enabled; no table is inserted inside a text frame here.
    void menusBySituation_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("page") << "page" << QStringList{"mnDcDb 1 1",  "mnTree 0 1",  "mnTree 1 1",  "mnTree 2 1",
                                                       "mnTree 17 1", "mnTree 14 1", "mnEdit 3 0",  "mnEdit 9 1",
                                                       "mnPast 0 0",  "mnEdit 6 0",  "mnLocal 3 1", "mnTbl 3 0"};
        QTest::newRow("selection") << "selection"
                                   << QStringList{"mnEdit 3 1", "mnEdit 4 1", "mnEdit 18 1", "mnPast 0 0",
                                                  "mnEdit 6 0"};
        QTest::newRow("table") << "table" << QStringList{"mnTbl 3 1", "mnTslc 0 1", "mnTbl 2 1", "mnTbl 4 1"};
        QTest::newRow("heading") << "heading" << QStringList{"mnLocal 3 0", "mnLocal 11 0", "mnSelc 17 0", "mnTbl 0 0"};
        QTest::newRow("text frame") << "frame" << QStringList{"mnTbl 0 0"};
        QTest::newRow("new page") << "new" << QStringList{"mnTree 0 0", "mnTree 1 0", "mnTree 9 1", "mnTree 17 0"};
    }
    void menusBySituation()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, expected);
        sbDoc* w = open("1002");
        QVERIFY(w);
        for (const MenuEntry& m : sbDoc::MenuTable()) {
            QAction* a = w->act(m.arr, m.idx);
            QVERIFY2(a, m.arr);
            if (QString::fromUtf8(m.caption) != "-")
                QVERIFY2(a->text().startsWith(QString::fromUtf8(m.caption)), m.caption);
        }
        ptext::TxEngine* e = w->editor()->engine();
        if (situation == "page") {
            e->setSelection(0, 0);
        } else if (situation == "selection") {
            typeInto(w->editor(), "x");
            e->setSelection(0, 1);
        } else if (situation == "table") {
            e->setSelection(e->textLength(), 0);
            e->insertTable(2, 2, 0);
            e->setSelection(e->cellStart(e->tableIds().value(0), 1, 1), 0);
        } else if (situation == "heading") {
            e->setSelection(0, 0);
            w->editor()->rtAct(TxCmd::Style, 0);
        } else if (situation == "frame") {
            e->activateFrame(e->insertFrame(-1, 2, 0, 0, 3000, 2000, 3, 100, 100, 100, 100));
            bool hd = false, tf = false;
            w->editor()->ChkJbMn3(hd, tf);
            QVERIFY(tf);
        } else if (situation == "new") {
            w->trigger("mnTree", 1);
        }
        for (const auto& [arr, idx] :
             QList<QPair<QString, int>>{{"mnDcDb", 1}, {"mnJb", 1}, {"mnJb", 3}, {"mnJb", 4}, {"mnJb", 5}})
            emit w->topMenu(arr, idx)->aboutToShow();
        for (const QString& row : expected) {
            const QStringList f = row.split(' ');
            QAction* a = w->act(f[0], f[1].toInt());
            QVERIFY2(a, qPrintable(row));
            QVERIFY2(a->isEnabled() == (f[2] == "1"), qPrintable(situation + ": " + row));
        }
    }
};

QTEST_MAIN(TestPageEdit)
#include "test_sbdoc.moc"
