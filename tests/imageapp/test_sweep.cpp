// Every window and dialog of Fotrel that its menus reach, opened as a user opens it
// on the X display with a picture in the editor, the editor at each zoom a user can
// set: it settles, its controls are laid out, no caption shows a literal "&",
// Escape or the close box closes it, and the main window answers afterwards.
#include "TestSupport.h"
#include "WindowCheck.h"
#include "WindowSweep.h"
#include "core/shared/Globals.h"
#include "core/shared/yIni.h"
#include "imageapp/ImgCmd.h"
#include "imageapp/Usr.h"
#include "imageapp/UsrMain.h"
#include "imageapp/fmMain.h"
#include "imageapp/ppPic.h"
#include "imageedit/uPcE.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

struct Row {
    const char* item; // the menu table's array and index
    const char* what; // its caption, for the reader
};

// The windows the menus reach; items that only ask for a file or run a command
// on the picture are left out.
const Row kRows[] = {
    {"mnColor(9)", "色数 > 詳細指定"},
    {"mnRotate(8)", "回転 > 詳細指定"},
    {"mnHosei(10)", "補正 > 詳細指定"},
    {"mnKouka(11)", "効果 > 詳細指定"},
    {"mnEdt(19)", "解像度"},
    {"mnEdt(25)", "ﾊﾟﾝｳｨﾝﾄﾞｳの表示"},
    {"mnKkn(4)", "画像格納の指定"},
    {"mnApr(4)", "画像ｴﾃﾞｨﾀの登録"},
    {"mnFile(6)", "別名保存(詳細指定)"},
    {"mnFile(8)", "ｻﾌﾞﾌｫｰﾑを開く"},
    {"mnFile(14)", "印刷設定"},
    {"mnMcrS(3)", "ﾏｸﾛ > 修正・削除"},
    {"mnTree(9)", "大きなｻﾑﾈｲﾙから選択"},
    {"mnThmb(0)", "ｻﾑﾈｲﾙ > ｻｲｽﾞ等"},
};

// The editor's zoom items by percent.
const QHash<int, QString> kZoomItem = {{100, "mnZoom(5)"}, {80, "mnZoom(3)"}, {60, "mnZoom(1)"}};

// Faults seen on the X display in windows whose mend is under way elsewhere.
struct Known {
    const char* row;
    const char* fault;
};
const Known kKnown[] = {
    {"", ""},
};

const char* knownFault(const QString& row)
{
    for (const Known& k : kKnown)
        if (row == QLatin1String(k.row))
            return k.fault;
    return nullptr;
}

} // namespace

class TestSweep : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString pic;
    fmMain* fm = nullptr;

    // A menu choice as the menu form leaves it, then the dispatcher.
    void choose(const QString& item)
    {
        QAction* a = fm->Menus()->Item(item);
        QVERIFY2(a, qPrintable("no menu item " + item));
        a->trigger();
        fm->DoMenu();
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName("Fotrel");
        home = TestSupport::freshHome();
        gUsrFd = home->filePath("ud/");
        gApFd = home->filePath("ap/");
        QDir().mkpath(gUsrFd);
        gExeNm = "Fotrel";
        gCurFd = home->path();
        QGuiApplication::clipboard()->clear();
        // A picture with transparency in a folder of its own.
        QImage img(320, 240, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter(&img).fillRect(40, 30, 200, 150, QColor(200, 60, 20));
        pic = home->filePath("pics/絵 #1.png");
        QDir().mkpath(home->filePath("pics"));
        QVERIFY(img.save(pic));

        fm = new fmMain();
        Usr::SetMainWnd(fm);
        Usr::IniScrn(fm);
        gRun = true;
        QString f = pic;
        float w = 0, h = 0;
        bool ok = false, gf = false;
        fm->Act(fmMain::cmAlone, f, w, h, false, true, ok, gf);
        QString p = pic;
        fm->Editor()->pcOpen(0, p);
        QVERIFY(QTest::qWaitForWindowExposed(fm, TestSupport::kEventBoundMs));
    }
    void cleanupTestCase()
    {
        if (fm) {
            fm->PicEnd(false);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    void sweep_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("zoom");
        for (int zoom : {100, 80, 60})
            QTest::addRow("main window at %d", zoom) << QString() << zoom;
        for (const Row& r : kRows)
            QTest::addRow("%s %s", r.item, r.what) << QString::fromLatin1(r.item) << 100;
    }

    void sweep()
    {
        QFETCH(QString, item);
        QFETCH(int, zoom);
        TestSupport::WindowSweep sweep(fm, {});
        QStringList faults;
        if (item.isEmpty()) {
            TestSupport::Watchdog dog(TestSupport::windowName(fm) + " at zoom " + QString::number(zoom), 120);
            choose(kZoomItem.value(zoom));
            if (!TestSupport::drainEvents())
                faults << TestSupport::windowName(fm) + ": does not settle at zoom " + QString::number(zoom);
            faults << TestSupport::layoutFaults(fm);
        } else {
            // The item's menu opens first, so its enabling rules run as for a user.
            QAction* a = fm->Menus()->Item(item);
            QVERIFY2(a, qPrintable("no menu item " + item));
            for (int m : {ppPic::File, ppPic::Folder, ppPic::Edit, ppPic::Macro, ppPic::Settings})
                fm->Menus()->Refresh(m);
            QVERIFY2(a->isEnabled(), qPrintable(item + " is disabled"));
            const QStringList seen = sweep.runCommand(
                item, [&] { choose(item); }, zoom);
            faults << sweep.faults();
            if (seen.isEmpty() && faults.isEmpty())
                faults << "no window opened";
        }
        if (const QString answer = sweep.mainAnswers(); !answer.isEmpty())
            faults << answer;
        if (const char* known = knownFault(QTest::currentDataTag()))
            QEXPECT_FAIL("", known, Continue);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }
};

QTEST_MAIN(TestSweep)
#include "test_sweep.moc"
