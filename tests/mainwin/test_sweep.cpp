// Every window and dialog of Mivory that its menus reach, opened as a user opens it
// on the X display, at each zoom a user can set where the window has one: it
// settles, its controls are laid out, no caption shows a literal "&", Escape or the
// close box closes it, and the main window answers afterwards.
#include "MainFixture.h"
#include "WindowCheck.h"
#include "WindowSweep.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxView.h"

#include <QMenuBar>
#include <QProcess>
#include <QtTest>
#include <vector>

namespace {

struct Row {
    const char* path; // menu captions, " > " between them
    bool zoomed = false; // the window shows a page at a zoom of its own or the editor's
};

// The windows the menus reach. Items that open only a file dialog or a question
// are left out: those are the desktop's windows.
// The page picker is reached four ways; one of them takes it through every zoom.
const Row kRows[] = {
    {"文脈 > 貼り付け > 既存ﾍﾟｰｼﾞを参照(ﾘﾝｸ)", true},
    {"文脈 > 一括(複写・移動・削除) > 複写・移動 (指定ノードから、このノードの下位へ)", true},
    {"文脈 > 既存のﾍﾟｰｼﾞの文書を複写"},
    {"文脈 > ﾌﾟﾛﾊﾟﾃｨ"},
    {"文脈 > 逆引き", true},
    {"文脈 > 独立した編集ﾌｫｰﾑを開く", true},
    {"一括 > HTM 出力"},
    {"一括 > 文書(txt,doc)に出力"},
    {"一括 > ePub出力"},
    {"一括 > 文書ﾃﾞｰﾀｰﾍﾞｰｽへｴｸｽﾎﾟｰﾄ"},
    {"一括 > ﾍﾟｰｼﾞ全体に目を通す > 全てのﾍﾟｰｼﾞ", true},
    {"ｻｲﾄ > ﾃﾝﾌﾟﾚｰﾄを編集"},
    {"ｻｲﾄ > ｻｲﾄ出力の設定"},
    {"ｻｲﾄ > 最近更新したﾍﾟｰｼﾞを確認"},
    {"ｻｲﾄ > ﾘﾝｸ先の確認"},
    {"ｻｲﾄ > FTP同期"},
    {"ﾍﾟｰｼﾞ > ﾍﾟｰｼﾞﾋﾞｭ-・印刷", true},
    {"編集 > 検索"},
    {"編集 > 置換"},
    {"編集 > 他のﾍﾟｰｼﾞを参照", true},
    {"挿入 > 文書 > 他ﾍﾟｰｼﾞの文書"},
    {"挿入 > ﾊｲﾊﾟｰﾘﾝｸ"},
    {"挿入 > ﾀｸﾞ"},
    {"挿入 > ﾂｰﾙﾁｯﾌﾟ"},
    {"挿入 > ｲﾝﾗｲﾝﾌﾚｰﾑ"},
    {"挿入 > javascript"},
    {"書式 > ﾌｫﾝﾄ"},
    {"書式 > 段落"},
    {"書式 > ﾘｽﾄ"},
    {"表 > 挿入 > 表"},
    {"設定 > 文書ﾍﾟｰｼﾞ"},
    {"設定 > ﾍﾟｰｼﾞ表示"},
    {"設定 > ﾕｰｻﾞｰｽﾀｲﾙ"},
    {"設定 > 画像ﾚｲｱｳﾄの既定値"},
    {"設定 > 初期頁・IME･更新確認"},
    {"設定 > 既定のﾌﾞﾘﾝﾀ設定"},
    {"設定 > ﾊﾞｯｸｱｯﾌﾟとｷｬｯｼｭ"},
    // The windows' own menus: " >> " leads from the item that opens the window to
    // the item on that window's menu bar.
    {"文脈 > 逆引き >> 操作 > ﾍﾟ-ｼﾞ設定"},
    {"文脈 > 独立した編集ﾌｫｰﾑを開く >> 文脈 > 貼り付け > 既存ﾍﾟｰｼﾞを参照(ﾘﾝｸ)", true},
    {"文脈 > 独立した編集ﾌｫｰﾑを開く >> 文脈 > 一括(複写・移動・削除) > 複写・移動(ここへ)"},
    {"文脈 > 独立した編集ﾌｫｰﾑを開く >> 文脈 > 一括(複写・移動・削除) > 複写・移動(ここから)"},
    {"文脈 > 独立した編集ﾌｫｰﾑを開く >> 文脈 > 既存のﾍﾟｰｼﾞから文書を複写"},
    {"文脈 > 独立した編集ﾌｫｰﾑを開く >> 編集 > 検索"},
    {"文脈 > 独立した編集ﾌｫｰﾑを開く >> 編集 > 置換"},
    {"文脈 > 独立した編集ﾌｫｰﾑを開く >> 編集 > 他のﾍﾟｰｼﾞを参照", true},
    {"文脈 > 独立した編集ﾌｫｰﾑを開く >> 挿入 > 文書 > 他ﾍﾟｰｼﾞの文書"},
    {"文脈 > 独立した編集ﾌｫｰﾑを開く >> 挿入 > ﾊｲﾊﾟｰﾘﾝｸ"},
    {"文脈 > 独立した編集ﾌｫｰﾑを開く >> 挿入 > ﾀｸﾞ"},
    {"文脈 > 独立した編集ﾌｫｰﾑを開く >> 書式 > ﾌｫﾝﾄ"},
    {"文脈 > 独立した編集ﾌｫｰﾑを開く >> 表 > 挿入 > 表"},
    {"ｻｲﾄ > ﾃﾝﾌﾟﾚｰﾄを編集 >> ﾂｰﾙ > ﾛｺﾞ画像を作成"},
    {"ｻｲﾄ > ﾃﾝﾌﾟﾚｰﾄを編集 >> ﾂｰﾙ > ﾀｲﾄﾙ画像を作成"},
};

// Rows that once froze the program (the page picker's text view at a zoom other
// than 100 re-laid itself out for ever) run in a child process of their own, so
// that a freeze fails the row and not the rest of the sweep.
struct Isolated {
    const char* path;
    int zoom;
};
const Isolated kIsolated[] = {
    {"文脈 > 貼り付け > 既存ﾍﾟｰｼﾞを参照(ﾘﾝｸ)", 80},
    {"文脈 > 貼り付け > 既存ﾍﾟｰｼﾞを参照(ﾘﾝｸ)", 60},
};

bool isolated(const QString& path, int zoom)
{
    for (const Isolated& i : kIsolated)
        if (path == QString::fromUtf8(i.path) && i.zoom == zoom)
            return true;
    return false;
}

// Faults seen on the X display in windows whose mend is under way elsewhere. Each
// such row is expected to fail; once its window is mended the row passes, Qt Test
// calls that "unexpectedly passed", and the mark goes.
struct Known {
    const char* path;
    int zoom; // 0: at every zoom
    const char* fault;
};
const std::vector<Known> kKnown = {};

const Known* knownFault(const QString& path, int zoom)
{
    for (const Known& k : kKnown)
        if (!path.isEmpty() && path == QString::fromUtf8(k.path) && (k.zoom == 0 || k.zoom == zoom))
            return &k;
    return nullptr;
}

// Each page view of the window draws its page at the zoom the user set.
QStringList zoomFaults(QWidget* window, int zoom)
{
    QStringList faults;
    for (const ptext::TxView* v : window->findChildren<ptext::TxView*>())
        if (v->isVisible() && v->engine()->zoom() != zoom)
            faults << QString("%1: the page view %2 draws at %3 % where %4 % was set")
                          .arg(TestSupport::windowName(window), v->objectName())
                          .arg(v->engine()->zoom())
                          .arg(zoom);
    return faults;
}

} // namespace

class TestSweep : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString db;
    int m_zoom = 0; // the editor's zoom the running main window started with

    // Starts Mivory on the demo database with the editor's zoom stored in the
    // settings file as the display settings write it (the program reads the file
    // at its start, so a zoom only held in memory would be lost).
    bool start(int zoom)
    {
        fixture::closeMain();
        yIni::setProgramFolder(home->filePath("prog"));
        yIni& ini = yIni::inst();
        ini.W_UserData();
        bool ok = true;
        ini.GetTxt(gUsrFd + "User.xml", ok);
        ini.GetGtx(QStringLiteral("TX_DISP"));
        ini.SetVal(QStringLiteral("ZOOM"), zoom);
        ini.SetGtx();
        ini.SetTxt(ok);
        if (!ok)
            return false;
        Usr::Main({db, "1002"});
        m_zoom = zoom;
        return true;
    }

    // Runs the current row alone in a child process; its failures, or why it ended.
    static QStringList inChild()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MV_SWEEP_ROW", "1");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString("sweep:%1").arg(QString::fromUtf8(QTest::currentDataTag()))});
        if (!child.waitForFinished(TestSupport::kToolBoundMs)) {
            child.kill();
            child.waitForFinished();
            return {QString("the row did not end within %1 s").arg(TestSupport::kToolBoundMs / 1000)};
        }
        QStringList faults;
        for (const QString& l : QString::fromUtf8(child.readAll()).split('\n'))
            if (l.startsWith("FAIL!"))
                faults << l;
        if (child.exitCode() != 0 && faults.isEmpty())
            faults << QString("the row ended with status %1").arg(child.exitCode());
        return faults;
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName("Mivory");
        home = fixture::programHome();
        db = home->filePath("data/demo.txdb");
        QVERIFY(fixture::copyDemo(db));
    }
    void cleanupTestCase() { fixture::closeMain(); }

    void sweep_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("zoom");
        for (int zoom : {100, 80, 60}) {
            QTest::addRow("main window at %d", zoom) << QString() << zoom;
            for (const Row& r : kRows)
                if (zoom == 100 || r.zoomed)
                    QTest::addRow("%s at %d", r.path, zoom) << QString::fromUtf8(r.path) << zoom;
        }
    }

    void sweep()
    {
        QFETCH(QString, path);
        QFETCH(int, zoom);
        if (!gFm || m_zoom != zoom) {
            TestSupport::Watchdog dog(QString("main window starting at zoom %1").arg(zoom), 120);
            QVERIFY2(start(zoom), "the settings file could not be written");
            QVERIFY(gFm);
            QVERIFY(QTest::qWaitForWindowExposed(gFm, TestSupport::kEventBoundMs));
        }
        // The child reports the row's own result; the expected-failure mark is the parent's.
        const bool child = qEnvironmentVariableIsSet("MV_SWEEP_ROW");
        const Known* known = child ? nullptr : knownFault(path, zoom);
        QStringList faults;
        if (isolated(path, zoom) && !child) {
            faults << inChild();
            if (known)
                QEXPECT_FAIL("", known->fault, Continue);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
            return;
        }
        TestSupport::WindowSweep sweep(gFm);
        sweep.setZoomCheck(zoomFaults);
        if (path.isEmpty()) {
            TestSupport::Watchdog dog(TestSupport::windowName(gFm), 120);
            if (!TestSupport::drainEvents())
                faults << TestSupport::windowName(gFm) + ": does not settle at zoom " + QString::number(zoom);
            faults << TestSupport::layoutFaults(gFm) << zoomFaults(gFm, zoom);
        } else if (path.contains(" >> ")) {
            const QStringList seen =
                sweep.runWithin(path.section(" >> ", 0, 0).split(" > "), path.section(" >> ", 1).split(" > "), zoom);
            qInfo().noquote() << "opened:" << seen.join(", ");
            faults << sweep.faults();
        } else {
            const QStringList seen = sweep.run(path.split(" > "), zoom);
            qInfo().noquote() << "opened:" << seen.join(", ");
            faults << sweep.faults();
        }
        if (const QString answer = sweep.mainAnswers(); !answer.isEmpty())
            faults << answer;
        if (known)
            QEXPECT_FAIL("", known->fault, Continue);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }
};

QTEST_MAIN(TestSweep)
#include "test_sweep.moc"
