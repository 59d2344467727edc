// Fotrel's command language: the menu table and what each pair reaches, the
// menu states, macros (record, play, edit, keep), the actions on files (store,
// mail, delete, external editors), keys, and the second editor window.
#include "imageapp/ImgCmd.h"
#include "imageapp/McrText.h"
#include "imageapp/MenuTable.h"
#include "imageapp/Usr.h"
#include "imageapp/UsrMain.h"
#include "imageapp/fmMain.h"
#include "imageapp/ppPic.h"
#include "imageapp/sbMcr.h"
#include "imageapp/sbPic.h"
#include "imageapp/spPex.h"
#include "imageapp/sbKkn.h"
#include "imageapp/uTrP.h"
#include "imageedit/KeptEdit.h"
#include "imageedit/spImgTab.h"
#include "imageedit/uPcE.h"
#include "core/shared/Globals.h"
#include "core/shared/yIni.h"
#include "platform/base/FailStep.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptEnding.h"
#include "platform/image/ImgEngine.h"
#include "platform/sys/SessionEnd.h"
#include "FileSizeLimit.h"
#include "LogCapture.h"
#include "ReadHold.h"
#include "TestSupport.h"
#include "WindowCheck.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QClipboard>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <unistd.h>

namespace {
void picture(const QString& path, int w = 64, int h = 48)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 4 % 256, y * 5 % 256, (x + y) % 256));
    QVERIFY(img.save(path));
}

using Pair = QPair<QString, QString>;
const QString kCrLf = "\r\n";
} // namespace

class TestCommands : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString dir;

    // The main window on its own, as start-up runs it.
    fmMain* window(const QString& file = QString())
    {
        auto* fm = new fmMain();
        Usr::SetMainWnd(fm);
        Usr::IniScrn(fm);
        gRun = true;
        QString f = file;
        float w = 0, h = 0;
        bool ok = false, gf = false;
        fm->Act(fmMain::cmAlone, f, w, h, false, true, ok, gf);
        if (!file.isEmpty()) {
            QString p = file;
            fm->Editor()->pcOpen(0, p);
        }
        return fm;
    }
    void end(fmMain* fm)
    {
        fm->PicEnd(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A work area of 1280 x 1080 pixels.
    static void setWorkArea()
    {
        gWkLf = 0;
        gWkTp = 0;
        gWkWd = qRound(1280 * Usr::TwipsPerPixelX());
        gWkHi = qRound(1080 * Usr::TwipsPerPixelY());
    }
    // A choice from the menus: what the menu form leaves, then the dispatcher.
    static void choose(fmMain* fm, const QString& g, const QString& c)
    {
        fm->Menus()->sGrp = g;
        fm->Menus()->sCap = c;
        fm->DoMenu();
    }
    static QImage shown(uPcE* ed) { return ed->GetObject()->ToQImage(); }
    // Fotrel on its own with a picture opened and turned: the edit the end of
    // a session must keep.
    void startEdited(QPointer<fmMain>& fm, QImage& edited)
    {
        const QString file = dir + "/in/a.png";
        picture(file);
        gExeNm = Usr::ExeName(QCoreApplication::applicationFilePath());
        yIni::inst().W_UserData();
        QVERIFY(Usr::Main({}));
        fm = Usr::MainWnd();
        QVERIFY(fm && fm->isVisible());
        QString p = file;
        fm->Editor()->pcOpen(0, p);
        fm->Editor()->pcAct("回転", "右90度");
        edited = shown(fm->Editor());
    }
    // The newest edit kept at the end of a session ("" when none is).
    static QString lastKeep()
    {
        const QStringList keeps = KeptEdit::All(gUsrFd + "Wrk/");
        return keeps.isEmpty() ? QString() : keeps.last();
    }
    // Every kept picture on the disk, held by a program or not.
    static QStringList keptPictures()
    {
        QStringList out;
        QDirIterator it(gUsrFd + "Wrk/Unsaved", {"Unsaved.png"}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out;
    }
    // The same pixels, whatever the files say beside them (colour space, resolution).
    static bool samePixels(QImage a, QImage b)
    {
        a = a.convertToFormat(QImage::Format_ARGB32);
        b = b.convertToFormat(QImage::Format_ARGB32);
        if (a.size() != b.size())
            return false;
        for (int y = 0; y < a.height(); ++y)
            if (memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0)
                return false;
        return true;
    }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName("Fotrel"); }
    void init()
    {
        home = TestSupport::freshHome();
        dir = home->path();
        gUsrFd = dir + "/ud/";
        gApFd = dir + "/ap/";
        QDir().mkpath(gUsrFd);
        gExeNm = "Fotrel";
        gCurFd = dir;
        gRootFd.clear();
        yIni::release();
        ImgCmd::SetDetailSave(nullptr);
        // A picture on the clipboard would become the start picture.
        QGuiApplication::clipboard()->clear();
    }

    // SIGTERM on a full disk: the settings cannot be written; the end says so
    // on standard error only (no one would answer a message) and ends.
    void sigtermOnAFullDisk()
    {
        QVERIFY(Usr::Main({}));
        QPointer<fmMain> fm = Usr::MainWnd();
        QVERIFY(fm && fm->isVisible());
        Prompt::Script::Clear();
        TestSupport::LogCapture log;
        {
            TestSupport::FileSizeLimit full(0);
            QVERIFY(full.ok());
            ::raise(SIGTERM);
            QTRY_VERIFY(!fm || !fm->isVisible());
        }
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        QVERIFY(log.has("設定ﾌｧｲﾙに書き込めませんでした"));
        delete fm.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The program has ended; the tests after this one start anew.
        SessionEnd::Install({});
    }

    // The end of a session while the second window waits for a large picture's
    // read: the read is let go of, not waited for, and stops at its next row;
    // the program ends with the main window's edited picture kept, asking
    // nothing. The read is held at its first row, as a slow one would be; it
    // is let go by hand when the end waits for it a bound long.
    void sessionEndStopsThePictureRead()
    {
        const QString photo = dir + "/big/photo.png";
        picture(photo, 400, 300);
        QPointer<fmMain> fm;
        QImage edited;
        startEdited(fm, edited);
        if (QTest::currentTestFailed())
            return;
        fm->DoCmd("ﾌｧｲﾙ", "ｻﾌﾞﾌｫｰﾑを開く");
        sbPic* sub = sbPic::Instance();
        QVERIFY(sub && sub->isVisible());
        Prompt::Script::Clear();

        ReadHold hold;
        bool raised = false;
        QTimer turn;
        turn.setInterval(0);
        connect(&turn, &QTimer::timeout, this, [&] {
            if (hold.held() && !raised) {
                raised = true;
                ::raise(SIGTERM);
            }
        });
        // The photo is read on the worker, the edited picture kept in place.
        ImgEngine::SetThreadArea(100000);
        turn.start();
        QString h = photo;
        sub->Editor()->pcOpen(0, h);
        turn.stop();
        hold.end();
        ImgEngine::SetThreadArea(0);
        QVERIFY(raised);
        QVERIFY2(!hold.stuck(), "the end waited for the picture's read");
        QCOMPARE(hold.rowsAfter(), 0);
        QTRY_VERIFY(!fm || !fm->isVisible());
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        QVERIFY(samePixels(QImage(lastKeep()), edited));
        delete fm.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SessionEnd::Install({});
    }

    // Photographs the library warns about open on every road a user takes: the
    // window's open and a picture named at the start, nothing asked.
    void photographsOpenOnEveryRoad_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("named");
        for (const char* how : {"xmp", "cut"}) {
            QTest::addRow("%s, opened in the window", how) << QString(how) << false;
            QTest::addRow("%s, named at the start", how) << QString(how) << true;
        }
    }
    void photographsOpenOnEveryRoad()
    {
        QFETCH(QString, how);
        QFETCH(bool, named);
        // A photograph's size: read on the worker, as the window reads one.
        const QString photo =
            TestSupport::writeFile(dir + "/photos/photo.jpg", TestSupport::warnedJpeg(how, 2400, 1800));
        gExeNm = Usr::ExeName(QCoreApplication::applicationFilePath());
        yIni::inst().W_UserData();
        Prompt::Script::Clear();
        QVERIFY(Usr::Main(named ? QStringList{photo} : QStringList()));
        QPointer<fmMain> fm = Usr::MainWnd();
        QVERIFY(fm && fm->isVisible());
        if (!named) {
            QString p = photo;
            fm->Editor()->pcOpen(0, p);
        }
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        QCOMPARE(fm->Editor()->prFile(), photo);
        QCOMPARE(shown(fm->Editor()).size(), QSize(2400, 1800));
        end(fm);
        SessionEnd::Install({});
    }

    // The end of a session while a command of the main window waits in a loop
    // of its own: for the clipboard to offer a picture (it holds only text),
    // or for the preview of the adjustment dialog the end closed to come in;
    // or while a command lets events through (the browser turning to
    // thumbnails). The window stays until the command has returned, the program
    // ends, asking nothing, and keeps the edited picture.
    void sessionEndDuringAWait_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::newRow("clipboard") << "clipboard";
        QTest::newRow("adjustment's preview") << "preview";
        QTest::newRow("thumbnails") << "thumbnails";
    }
    void sessionEndDuringAWait()
    {
        QFETCH(QString, wait);
        QPointer<fmMain> fm;
        QImage edited;
        startEdited(fm, edited);
        if (QTest::currentTestFailed())
            return;
        Prompt::Script::Clear();

        // The preview's worker is held until the end has been heard.
        QThreadPool* pool = &spImgTab::PreviewPool();
        const int threads = pool->maxThreadCount();
        std::mutex m;
        std::condition_variable cv;
        bool release = false;
        const auto letGo = [&] {
            std::lock_guard<std::mutex> hold(m);
            release = true;
            cv.notify_all();
        };
        QTimer turn;
        turn.setInterval(0);
        connect(&turn, &QTimer::timeout, this, [&] {
            if (Prompt::Ending())
                letGo();
        });
        bool previewing = false;
        if (wait == "thumbnails") {
            ::raise(SIGTERM);
            fm->Browser()->ShwThmb(true);
        } else if (wait == "clipboard") {
            QGuiApplication::clipboard()->setText("文字だけ");
            // The signal is heard at the first turn of events, inside the command.
            ::raise(SIGTERM);
            fm->DoCmd("画像編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから新規");
        } else {
            pool->waitForDone();
            pool->setMaxThreadCount(1);
            QSemaphore holding;
            pool->start([&] {
                holding.release();
                std::unique_lock<std::mutex> hold(m);
                cv.wait(hold, [&] { return release; });
            });
            holding.acquire();
            Prompt::Script::Dialog([&previewing](QDialog* d) {
                auto* adjust = qobject_cast<spImgTab*>(d);
                if (adjust) {
                    adjust->ssRbn->setChecked(true); // a preview starts on the held pool
                    previewing = QApplication::overrideCursor() != nullptr;
                }
                ::raise(SIGTERM);
                return int(QDialog::Rejected);
            });
            turn.start();
            fm->DoCmd("補正", "詳細指定");
        }
        const bool alive = fm;
        turn.stop();
        letGo();
        pool->waitForDone();
        pool->setMaxThreadCount(threads);
        QVERIFY2(alive, "the end took the window away while its command still ran");
        QVERIFY(wait != "preview" || previewing);
        QTRY_VERIFY(!fm || !fm->isVisible());
        for (const Prompt::Asked& a : Prompt::Script::AskedAll())
            QVERIFY2(a.kind == "dialog", qPrintable(a.text));
        QVERIFY(samePixels(QImage(lastKeep()), edited));
        delete fm.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SessionEnd::Install({});
    }

    // The adjustment dialog waits for its preview asleep, not turning a core:
    // the preview is held on the pool until the window thread has gone to
    // sleep in that wait.
    void previewWaitSleeps()
    {
        QPointer<fmMain> fm;
        QImage edited;
        startEdited(fm, edited);
        if (QTest::currentTestFailed())
            return;
        QThreadPool* pool = &spImgTab::PreviewPool();
        const int threads = pool->maxThreadCount();
        pool->waitForDone();
        pool->setMaxThreadCount(1);
        std::mutex m;
        std::condition_variable cv;
        bool release = false, waiting = false, slept = false;
        QSemaphore holding;
        pool->start([&] {
            holding.release();
            std::unique_lock<std::mutex> hold(m);
            cv.wait_for(hold, std::chrono::milliseconds(TestSupport::kEventBoundMs), [&] { return release; });
        });
        holding.acquire();
        const auto sleeps = connect(
            QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [&] {
                if (!waiting)
                    return;
                slept = true;
                std::lock_guard<std::mutex> hold(m);
                release = true;
                cv.notify_all();
            },
            Qt::DirectConnection);
        Prompt::Script::Dialog([&](QDialog* d) {
            if (auto* adjust = qobject_cast<spImgTab*>(d)) {
                adjust->ssRbn->setChecked(true); // a preview starts on the held pool
                waiting = true; // the dialog's end waits for it
            }
            return int(QDialog::Rejected);
        });
        fm->DoCmd("補正", "詳細指定");
        waiting = false;
        disconnect(sleeps);
        pool->waitForDone();
        pool->setMaxThreadCount(threads);
        QVERIFY(slept);
        end(fm);
        SessionEnd::Install({});
    }

    // The end of a session keeps the picture as the editor holds it, asked
    // nothing, whatever its file held (16 bits, frames after the first, EXIF,
    // 4 megapixels and more), in a keep of its own beside an earlier one; the
    // next start offers it back as the edited picture of its file. On a full
    // disk the earlier keep stays whole, its companion too.
    void sessionEndKeepsTheEditedPicture_data()
    {
        QTest::addColumn<QStringList>("make"); // convert's arguments, %1 the file
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("lost"); // what saving it over its file asks about
        QTest::addColumn<bool>("full");
        const QStringList ramp = {"-size", "40x30", "gradient:red-blue"};
        const QStringList half = {"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel"};
        QTest::newRow("8-bit") << ramp + QStringList{"PNG24:%1"} << "plain.png" << QString() << false;
        QTest::newRow("16-bit with alpha") << ramp + half + QStringList{"-depth", "16", "PNG64:%1"} << "deep.png"
                                           << "16ﾋﾞｯﾄ/ﾁｬﾝﾈﾙの階調" << false;
        QTest::newRow("frames") << QStringList{"-size", "20x20", "xc:red", "xc:green", "xc:blue", "-loop", "0", "%1"}
                                << "anim.gif"
                                << "2枚目以降の画像 (全3枚)" << false;
        // Its EXIF block is put in below: saved over its file, the block stays.
        QTest::newRow("EXIF") << ramp + QStringList{"JPEG:%1"} << "photo.jpg" << QString() << false;
        QTest::newRow("4 megapixels") << QStringList{"-size", "2100x2000", "gradient:red-blue", "PNG24:%1"}
                                      << "large.png" << QString() << false;
        QTest::newRow("full disk") << ramp + QStringList{"PNG24:%1"} << "plain.png" << QString() << true;
    }
    void sessionEndKeepsTheEditedPicture()
    {
        QFETCH(QStringList, make);
        QFETCH(QString, name);
        QFETCH(QString, lost);
        QFETCH(bool, full);
        const QString file = dir + "/in/" + name;
        QDir().mkpath(dir + "/in");
        const int made = TestSupport::convert(make, file);
        if (made < 0)
            QSKIP("ImageMagick's convert could not be installed");
        QCOMPARE(made, 0);
        const QByteArray exif =
            QByteArray("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x01\0\0\0\0\0\0", 32);
        if (name.endsWith(".jpg")) {
            QByteArray jpeg = TestSupport::readFile(file);
            const int length = int(exif.size()) + 2;
            TestSupport::writeFile(
                file, jpeg.insert(2, QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + exif));
        }
        gExeNm = Usr::ExeName(QCoreApplication::applicationFilePath());
        yIni::inst().W_UserData(); // the folder the start will use
        // What an earlier version kept: the picture and its companion in the work folder.
        const QString earlierKeep = gUsrFd + "Wrk/Unsaved.png";
        QImage earlier(8, 8, QImage::Format_RGB32);
        earlier.fill(Qt::green);
        QDir().mkpath(gUsrFd + "Wrk");
        QVERIFY(earlier.save(earlierKeep));
        const QByteArray earlierBytes = TestSupport::readFile(earlierKeep);

        Prompt::Script::Answer(Prompt::No); // the earlier keep is offered and not wanted
        QVERIFY(Usr::Main({}));
        QPointer<fmMain> fm = Usr::MainWnd();
        QVERIFY(fm && fm->isVisible());
        QCOMPARE(Prompt::Script::Last().text,
                 QString("前回の終了時に保存されていなかった画像の編集内容があります\n読み込みますか"));
        QVERIFY(!QFileInfo::exists(earlierKeep));
        QString p = file;
        fm->Editor()->pcOpen(0, p);
        fm->Editor()->pcAct("回転", "右90度");
        const QImage edited = shown(fm->Editor());
        QVERIFY(earlier.save(earlierKeep)); // one more earlier keep, there at the end
        const QString earlierInfo =
            TestSupport::writeFile(gUsrFd + "Wrk/Unsaved.txt", "/somewhere/else.png\n1\n8\n0\n");
        Prompt::Script::Clear();
        {
            TestSupport::LogCapture log;
            std::unique_ptr<TestSupport::FileSizeLimit> disk;
            if (full)
                disk = std::make_unique<TestSupport::FileSizeLimit>(0);
            ::raise(SIGTERM);
            QTRY_VERIFY(!fm || !fm->isVisible());
            QCOMPARE(log.has("編集中の画像を保存できませんでした"), full);
        }
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        delete fm.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SessionEnd::Install({});
        QCOMPARE(TestSupport::readFile(earlierKeep), earlierBytes);
        QCOMPARE(TestSupport::readFile(earlierInfo), QByteArray("/somewhere/else.png\n1\n8\n0\n"));
        const QStringList keeps = KeptEdit::All(gUsrFd + "Wrk/");
        QCOMPARE(keeps.size(), full ? 1 : 2);
        if (full)
            return;
        const QString& kept = keeps.last();
        QVERIFY(samePixels(QImage(lastKeep()), edited));
        QCOMPARE(uPcE::KeptFile(kept), file);

        // The next start offers both keeps, the earlier first; this one is taken back.
        Prompt::Script::Answer(Prompt::No);
        Prompt::Script::Answer(Prompt::Yes);
        QVERIFY(Usr::Main({}));
        fm = Usr::MainWnd();
        QVERIFY(fm);
        QCOMPARE(Prompt::Script::Last().text,
                 "前回の終了時に保存されていなかった画像の編集内容があります\n" + file + "\n読み込みますか");
        uPcE* ed = fm->Editor();
        QCOMPARE(ed->prFile(), file);
        QCOMPARE(ed->EdtMode(), QString("編集"));
        QVERIFY(samePixels(shown(ed), edited));
        QCOMPARE(KeptEdit::All(gUsrFd + "Wrk/"), QStringList());
        // Saved over its file, it is asked about what the file held beyond it.
        const QByteArray before = TestSupport::readFile(file);
        Prompt::Script::Answer(Prompt::No);
        const int asked = int(Prompt::Script::AskedAll().size());
        fm->DoCmd("ﾌｧｲﾙ", "上書き保存");
        if (!lost.isEmpty()) {
            QCOMPARE(Prompt::Script::Last().text, lost + " は保存時に失われます。保存しますか");
            QCOMPARE(TestSupport::readFile(file), before);
        } else if (name.endsWith(".jpg")) {
            QCOMPARE(int(Prompt::Script::AskedAll().size()), asked);
            QVERIFY(TestSupport::readFile(file).contains(exif.mid(6, 16)));
        } else {
            QCOMPARE(int(Prompt::Script::AskedAll().size()), asked);
            QVERIFY(samePixels(QImage(file), edited));
        }
        end(fm);
    }

    // Two programs ended together (a stand-alone one and one Mivory started, as
    // a logout ends them), one of them on a picture of 4 megapixels: each edit
    // is kept with its own file, and a start with a picture named offers both,
    // each with the file it belongs to.
    void keepsOfTwoProgramsAreEachOffered()
    {
        const QString small = dir + "/in/small.png", large = dir + "/in/large.png", named = dir + "/in/named.png";
        picture(small);
        picture(large, 2100, 2000);
        picture(named);
        gExeNm = Usr::ExeName(QCoreApplication::applicationFilePath());
        yIni::inst().W_UserData();
        gWkFd = gUsrFd + "Wrk/"; // as the start sets it
        QList<QImage> edits;
        Prompt::SetEnding(true); // as at a logout: no wait may run
        for (const QString& f : {small, large}) {
            QPointer<fmMain> fm = window(f);
            fm->Editor()->pcAct("回転", "右90度");
            edits << shown(fm->Editor());
            TestSupport::LogCapture log;
            fm->EndSession();
            QVERIFY(!log.has("編集中の画像を保存できませんでした"));
            delete fm.data();
        }
        Prompt::SetEnding(false);
        Prompt::Script::Clear();
        Prompt::Script::Answer(Prompt::No);
        Prompt::Script::Answer(Prompt::Yes);
        QVERIFY(Usr::Main({named}));
        QPointer<fmMain> fm = Usr::MainWnd();
        QVERIFY(fm);
        const QString ask = "前回の終了時に保存されていなかった画像の編集内容があります\n%1\n読み込みますか";
        QStringList asked;
        for (const Prompt::Asked& a : Prompt::Script::AskedAll())
            asked << a.text;
        QCOMPARE(asked, QStringList({ask.arg(small), ask.arg(large)}));
        QCOMPARE(fm->Editor()->prFile(), large);
        QVERIFY(samePixels(shown(fm->Editor()), edits[1]));
        end(fm);
        SessionEnd::Install({});
    }

    // An edit kept at a logout, its file changed by another program since:
    // taken back and saved over its file, the save asks first and writes
    // nothing without はい; the keep stays until the edit is in a file.
    void aKeptEditAsksBeforeNewerWork_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("いいえ") << int(Prompt::No);
        QTest::newRow("はい") << int(Prompt::Yes);
    }
    void aKeptEditAsksBeforeNewerWork()
    {
        QFETCH(int, answer);
        const QString file = dir + "/in/chg.png";
        picture(file);
        gExeNm = Usr::ExeName(QCoreApplication::applicationFilePath());
        yIni::inst().W_UserData();
        gWkFd = gUsrFd + "Wrk/";
        Prompt::SetEnding(true); // as at a logout
        QPointer<fmMain> fm = window(file);
        fm->Editor()->pcAct("回転", "右90度");
        const QImage edited = shown(fm->Editor());
        fm->EndSession();
        delete fm.data();
        Prompt::SetEnding(false);
        picture(file, 30, 20); // another program's work
        const QByteArray newer = TestSupport::readFile(file);

        Prompt::Script::Clear();
        Prompt::Script::Answer(Prompt::Yes); // the keep is taken back
        QVERIFY(Usr::Main({}));
        fm = Usr::MainWnd();
        QVERIFY(fm);
        QCOMPARE(fm->Editor()->prFile(), file);
        Prompt::Script::Answer(answer);
        fm->DoCmd("ﾌｧｲﾙ", "上書き保存");
        QCOMPARE(Prompt::Script::Last().text, file + "\nは編集を始めた後に変更されています。上書きしますか");
        const QStringList held = keptPictures();
        if (answer == Prompt::No) {
            QCOMPARE(TestSupport::readFile(file), newer);
            QCOMPARE(held.size(), 1);
            QVERIFY(samePixels(QImage(held.first()), edited));
        } else {
            QVERIFY(samePixels(QImage(file), edited));
            QCOMPARE(held, QStringList());
        }
        end(fm);
        SessionEnd::Install({});
    }

    // A keep's question closed by the end of the program was never answered:
    // the keep is not taken for declined, and stays.
    void theEndDuringTheOfferLeavesTheKeep()
    {
        const QString file = dir + "/in/a.png";
        picture(file);
        gExeNm = Usr::ExeName(QCoreApplication::applicationFilePath());
        yIni::inst().W_UserData();
        gWkFd = gUsrFd + "Wrk/";
        Prompt::SetEnding(true);
        QPointer<fmMain> fm = window(file);
        fm->Editor()->pcAct("回転", "右90度");
        fm->EndSession();
        delete fm.data();
        const QStringList kept = keptPictures();
        QCOMPARE(kept.size(), 1);
        const QByteArray keep = TestSupport::readFile(kept.first());
        fm = window();
        {
            TestSupport::LogCapture log;
            fm->OfferKept(); // asked while the end runs: its cancelling answer, いいえ
            QVERIFY(log.has("前回の終了時に保存されていなかった画像の編集内容があります"));
        }
        Prompt::SetEnding(false);
        const QStringList after = keptPictures();
        QCOMPARE(after.size(), 1);
        QCOMPARE(TestSupport::readFile(after.first()), keep);
        end(fm);
        SessionEnd::Install({});
    }

    // ---- the menu table ----

    void everyPairReachesItsHandler()
    {
        fmMain* fm = window();
        ppPic* menus = fm->Menus();
        // Pairs whose command is not carried out by this build: shown disabled.
        const QSet<Pair> unbuilt = {{"範囲", "範囲の登録"},
                                    {"範囲", "X-Y変換"},
                                    {"範囲", "相対"},
                                    {"範囲", "ﾏｰｶｰ"},
                                    {"範囲", "選択範囲を拡大"},
                                    {"ﾌｧｲﾙ", "別名保存(詳細指定)"},
                                    {"色数", "詳細指定"},
                                    {"補正", "詳細指定"},
                                    {"効果", "詳細指定"},
                                    {"回転", "詳細指定"},
                                    {"画像編集", "解像度"},
                                    {"範囲", "選択範囲を強調"},
                                    {"範囲", "?"},
                                    {"範囲", ""},
                                    {"ﾂﾘｰ", ""}};
        // Items that do slow or outside work when run (scanner, printer, a tool
        // window of their own) are only looked up.
        const QSet<QString> notRun = {"ｽｷｬﾅｰから読込", "ｽｷｬﾝｿｰｽ", "印刷設定", "印刷", "ﾌｧｲﾙを開く", "ﾂｰﾙﾊﾞｰを表示"};
        int editor = 0, router = 0;
        for (const Pair& p : menus->Pairs()) {
            const ImgCmd::Owner o = ImgCmd::OwnerOf(p.first, p.second);
            if (o == ImgCmd::Owner::None) {
                QVERIFY2(unbuilt.contains(p) || !uPcE::IsBuilt(p.first, p.second),
                         qPrintable(p.first + "/" + p.second));
                continue;
            }
            if (o != ImgCmd::Owner::Editor) {
                ++router;
                continue;
            }
            ++editor;
            if (notRun.contains(p.second))
                continue;
            fm->Editor()->pcAct("表示", "Refresh");
            fm->DoCmd(p.first, p.second);
            QVERIFY2(fm->Editor()->LastItem() == p.second, qPrintable(p.first + "/" + p.second));
        }
        QVERIFY(editor > 80);
        QVERIFY(router > 30);
        // The router keeps its own groups from the editor.
        for (const Pair& p : QList<Pair>{{"削除前", "確認無"}, {"ｻﾑﾈｲﾙ", "直下"}, {"行指定", "移動時"}}) {
            fm->Editor()->pcAct("表示", "Refresh");
            fm->DoCmd(p.first, p.second);
            QCOMPARE(fm->Editor()->LastItem(), QString("Refresh"));
        }
        QVERIFY(!fm->ConfirmDelete());
        QVERIFY(gTmbDr);
        // The detailed save: disabled while no dialog is registered; once one is,
        // the router hands it the window and its editor.
        QString p = dir + "/p/a.png";
        picture(p);
        fm->Editor()->pcOpen(0, p);
        ImgCmd::SetDetailSave(nullptr);
        menus->Refresh(ppPic::File);
        QVERIFY(!menus->Item("mnFile(6)")->isEnabled());
        uPcE* asked = nullptr;
        ImgCmd::SetDetailSave([&](QWidget*, uPcE* ed, const QString&) { asked = ed; });
        menus->Refresh(ppPic::File);
        QVERIFY(menus->Item("mnFile(6)")->isEnabled());
        fm->DoCmd("ﾌｧｲﾙ", "別名保存(詳細指定)");
        QCOMPARE(asked, fm->Editor());
        end(fm);
    }

    void choicesStoreTheirPairs_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("command");
        QTest::newRow("access key cut") << "mnFile(0)"
                                        << "ﾌｧｲﾙ"
                                        << "新規作成";
        QTest::newRow("parentheses kept") << "mnFile(6)"
                                          << "ﾌｧｲﾙ"
                                          << "別名保存(詳細指定)";
        QTest::newRow("leading blank") << "mnZoom(0)"
                                       << "拡大"
                                       << " 50%";
        QTest::newRow("half-width kana") << "mnColor(2)"
                                         << "色数"
                                         << "ｸﾞﾚ-(4bit)";
        QTest::newRow("return") << "mnRet(2)"
                                << "取込"
                                << "選択256";
        QTest::newRow("external editor") << "mnApr(2)"
                                         << "APR"
                                         << "2";
        QTest::newRow("editor registration") << "mnApr(4)"
                                             << "APR"
                                             << "4";
        QTest::newRow("tree mode") << "mnTree(1)"
                                   << "ﾂﾘｰ"
                                   << "表示T";
        QTest::newRow("scan source") << "mnUsr(6)"
                                     << "ﾌｧｲﾙ"
                                     << "ｽｷｬﾝｿｰｽ";
        QTest::newRow("adjustment dialog") << "mnPed(1)"
                                           << "spImg"
                                           << "閉じる";
        QTest::newRow("large thumbnails") << "mnCpd(2)"
                                          << "Cpds"
                                          << "貼り付け";
        QTest::newRow("store") << "mnKkn(4)"
                               << "格納"
                               << "画像格納の指定";
        QTest::newRow("macro stop") << "mnMcrS(2)"
                                    << "ﾏｸﾛ"
                                    << "終了";
    }
    void choicesStoreTheirPairs()
    {
        QFETCH(QString, item);
        ppPic menus;
        QAction* a = menus.Item(item);
        QVERIFY(a);
        a->setEnabled(true);
        a->trigger();
        QTEST(menus.sGrp, "group");
        QTEST(menus.sCap, "command");
    }

    void openingParentsAndToggles()
    {
        ppPic menus;
        // Opening a parent that stores its pair, then leaving it.
        emit menus.Item("mnTree(8)")->menu()->aboutToShow();
        QCOMPARE(Pair(menus.sGrp, menus.sCap), Pair("ﾂﾘｰ", ""));
        emit menus.Item("mnHani(8)")->menu()->aboutToShow();
        QCOMPARE(Pair(menus.sGrp, menus.sCap), Pair("範囲", "選択範囲を強調"));
        menus.Item("mnEmph(0)")->trigger();
        QCOMPARE(Pair(menus.sGrp, menus.sCap), Pair("範囲", "相対"));
        // The pan window alternates, starting unchecked.
        QAction* pan = menus.Item("mnEdt(25)");
        pan->setEnabled(true);
        QVERIFY(!pan->isChecked());
        for (const char* want : {"表示", "非表示", "表示"}) {
            pan->trigger();
            QCOMPARE(Pair(menus.sGrp, menus.sCap), Pair("ﾊﾟﾝｳｨﾝﾄﾞｳ", want));
        }
        // An exclusive group keeps one mark.
        menus.Item("mnUdt(2)")->trigger();
        QVERIFY(menus.Item("mnUdt(2)")->isChecked());
        QVERIFY(!menus.Item("mnUdt(0)")->isChecked());
        QCOMPARE(Pair(menus.sGrp, menus.sCap), Pair("編集更新", "自動更新"));
        // Both windows' menus come from the one table, with the same captions.
        QCOMPARE(menus.Item("mnZoom(11)")->text(), QString("1000%"));
        QCOMPARE(menus.Item("mnColor(2)")->text(), QString("ｸﾞﾚ-(4bit)"));
    }

    void menuStatesFollowTheSituation_data()
    {
        QTest::addColumn<int>("situation"); // 0 no picture, 1 loaded, 2 edited, 3 recording with a store folder
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("disabled");
        QTest::newRow("no picture") << 0 << QStringList{"mnFile(0)", "mnMcrS(1)", "mnMcrS(3)"}
                                    << QStringList{"mnFile(4)", "mnFile(5)", "mnFile(20)", "mnEdt(1)", "mnEdt(3)",
                                                   "mnEdt(13)", "mnKkn(0)",  "mnMcrS(2)",  "mnEdt(8)"};
        QTest::newRow("loaded") << 1 << QStringList{"mnFile(5)", "mnFile(15)", "mnEdt(3)", "mnEdt(13)", "mnEdt(17)"}
                                << QStringList{"mnFile(4)", "mnEdt(0)", "mnEdt(1)", "mnEdt(8)", "mnHani(2)"};
        QTest::newRow("edited") << 2 << QStringList{"mnFile(4)", "mnEdt(0)", "mnEdt(1)"} << QStringList{"mnEdt(8)"};
        QTest::newRow("recording") << 3 << QStringList{"mnMcrS(2)", "mnKkn(0)", "mnKkn(2)"}
                                   << QStringList{"mnMcrS(1)", "mnMcrS(3)"};
    }
    void menuStatesFollowTheSituation()
    {
        QFETCH(int, situation);
        const QString pic = dir + "/p/a.png";
        picture(pic);
        fmMain* fm = window(situation >= 1 ? pic : QString());
        if (situation == 2)
            fm->Editor()->pcAct("回転", "右90度");
        if (situation == 3) {
            fm->SetKkn(dir, "img", "jpg");
            Prompt::Script::Answer(Prompt::Ok);
            choose(fm, "ﾏｸﾛ", "開始");
            QVERIFY(fm->Recording());
        }
        ppPic* m = fm->Menus();
        for (int top : {ppPic::File, ppPic::Edit, ppPic::Macro, ppPic::Folder})
            m->Refresh(top);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, disabled);
        for (const QString& n : enabled)
            QVERIFY2(m->Item(n)->isEnabled(), qPrintable(n));
        for (const QString& n : disabled)
            QVERIFY2(!m->Item(n)->isEnabled(), qPrintable(n));
        // Check marks: the depth of the picture, the folder pane's mode.
        QCOMPARE(m->Item("mnColor(6)")->isChecked(), situation >= 1);
        QVERIFY(m->Item("mnTree(0)")->isChecked());
        end(fm);
    }

    void callerModesShowTheReturnBlock()
    {
        ppPic menus;
        menus.prShwRetB(true);
        menus.prFileEnd(false);
        QVERIFY(menus.Item("mnRetB(1)")->isVisible());
        QVERIFY(!menus.Item("mnFile(20)")->isVisible());
        menus.prShwRetB(false);
        QVERIFY(!menus.Item("mnRetB(3)")->isVisible());
        menus.StHnEx("User.Range (10.0 * 20.0 px)");
        QCOMPARE(menus.HnEx(), QString("User.Range (10.0 * 20.0 px)"));
    }

    // The restored place fits the whole frame (title bar and borders), not only
    // the inner area, into the work area.
    void restoredPlaceFitsTheFrame_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("inner");
        QTest::addColumn<QRect>("fitted");
        QTest::newRow("inside") << QRect(100, 100, 810, 630) << QRect(105, 130, 800, 595) << QRect(105, 130, 800, 595);
        QTest::newRow("lower edge 20 px below")
            << QRect(100, 470, 810, 630) << QRect(105, 500, 800, 595) << QRect(105, 30, 800, 595);
        QTest::newRow("taller than the area")
            << QRect(0, 0, 810, 1200) << QRect(5, 30, 800, 1165) << QRect(5, 30, 800, 1045);
        QTest::newRow("left of the area")
            << QRect(-50, 100, 810, 630) << QRect(-45, 130, 800, 595) << QRect(5, 130, 800, 595);
    }

    void restoredPlaceFitsTheFrame()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, inner);
        QFETCH(QRect, fitted);
        setWorkArea();
        QCOMPARE(fmMain::FrameFit(frame, inner), fitted);
    }

    // The window manager's frame reaches the window in parts and in any order
    // with the first activation: the restored place is fitted again until the
    // title bar is known, and left to the user after that. Each step is a frame,
    // its inner area and the inner place the fit sets (none: a null rect).
    void restoredPlaceWaitsForTheWholeFrame_data()
    {
        QTest::addColumn<QList<QRect>>("frames");
        QTest::addColumn<QList<QRect>>("inners");
        QTest::addColumn<QList<QRect>>("fitted");
        const QRect below(105, 500, 800, 595), whole(100, 470, 810, 630), top(105, 30, 800, 595);
        const QRect atTop(105, 0, 800, 595), bordersBelow(104, 500, 802, 595), none;
        QTest::newRow("not framed yet, then framed")
            << QList<QRect>{below, whole} << QList<QRect>{below, below} << QList<QRect>{none, top};
        // borders first, nothing on top: fitted to the top edge, then the title bar sticks out above it
        QTest::newRow("borders first, then the title bar") << QList<QRect>{bordersBelow, QRect(100, -30, 810, 630)}
                                                           << QList<QRect>{below, atTop} << QList<QRect>{atTop, top};
        QTest::newRow("the same borders again") << QList<QRect>{bordersBelow, QRect(104, 0, 802, 595)}
                                                << QList<QRect>{below, atTop} << QList<QRect>{atTop, none};
        QTest::newRow("framed, then moved by the user")
            << QList<QRect>{whole, QRect(100, 600, 810, 630)} << QList<QRect>{below, QRect(105, 630, 800, 595)}
            << QList<QRect>{top, none};
        // while it is reparented the window passes through the parent's corner
        QTest::newRow("a frame that does not hold the window")
            << QList<QRect>{QRect(0, 0, 1, 1), whole} << QList<QRect>{QRect(0, 0, 800, 595), below}
            << QList<QRect>{none, top};
        QTest::newRow("framed while passing through another place")
            << QList<QRect>{QRect(-5, -30, 810, 630)} << QList<QRect>{QRect(0, 0, 800, 595)} << QList<QRect>{top};
    }

    void restoredPlaceWaitsForTheWholeFrame()
    {
        QFETCH(QList<QRect>, frames);
        QFETCH(QList<QRect>, inners);
        QFETCH(QList<QRect>, fitted);
        setWorkArea();
        fmMain::PlaceFit fit{true, QPoint(105, 500), {}};
        for (qsizetype i = 0; i < frames.size(); ++i)
            QCOMPARE(fmMain::FitPending(fit, frames[i], inners[i]), fitted[i]);
    }

    // On the display: a stored place whose frame reaches below the screen comes
    // back with its whole frame on the screen once the window manager framed it.
    void restoredPlaceKeepsTheFrameOnTheScreen()
    {
        if (QGuiApplication::platformName() != "xcb")
            QSKIP("needs an X display with a window manager (scripts/with-display.sh could not start one)");
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The inner area ends on the area's last row, so the frame's lower edge lies below it.
        const QRect place(area.left() + 100, area.bottom() + 1 - 500, 800, 500);
        yIni& ini = yIni::inst();
        bool ok = false;
        ini.GetTxt(gUsrFd + "User.xml", ok);
        ini.GetGtx("画面");
        ini.SetVal("LEFT", place.left() * Usr::TwipsPerPixelX());
        ini.SetVal("TOP", place.top() * Usr::TwipsPerPixelY());
        ini.SetVal("WIDTH", place.width() * Usr::TwipsPerPixelX());
        ini.SetVal("HEIGHT", place.height() * Usr::TwipsPerPixelY());
        ini.SetGtx();
        ini.SetTxt(ok);
        QVERIFY(ok);
        fmMain* fm = window();
        QVERIFY(QTest::qWaitForWindowExposed(fm));
        // Framed by the window manager: the frame holds the inner area and more.
        const auto framedInside = [fm, area] {
            const QRect f = fm->frameGeometry();
            return f != fm->geometry() && f.contains(fm->geometry()) && area.contains(f);
        };
        const auto where = [fm] {
            const QRect f = fm->frameGeometry(), g = fm->geometry();
            return QString("frame %1,%2 %3x%4, inner %5,%6 %7x%8")
                .arg(f.x())
                .arg(f.y())
                .arg(f.width())
                .arg(f.height())
                .arg(g.x())
                .arg(g.y())
                .arg(g.width())
                .arg(g.height());
        };
        // a busy machine can keep the window manager from framing it for a while
        QTRY_VERIFY2_WITH_TIMEOUT(framedInside(), qPrintable(where()), TestSupport::kEventBoundMs);
        // It stays there: nothing moves it back out once the window is settled.
        QVERIFY(TestSupport::drainEvents());
        QVERIFY2(framedInside(), qPrintable(where()));
        end(fm);
    }

    // ---- the macro text ----

    void macroText()
    {
        const QString text = "[ a ]" + kCrLf + "x⇒y" + kCrLf + kCrLf + "[b]" + kCrLf + "p⇒q" + kCrLf + "no arrow"
            + kCrLf + "[新規マクロ]" + kCrLf + "1⇒2" + kCrLf + "[新規マクロ]" + kCrLf + "3⇒4" + kCrLf + "[x";
        QCOMPARE(McrText::Names(text), (QStringList{"a", "b", "新規マクロ", "新規マクロ"}));
        QCOMPARE(McrText::Body(text, 0), QString("x⇒y"));
        QCOMPARE(McrText::Lines(McrText::Body(text, 1)), (QVector<Pair>{{"p", "q"}}));
        // Two macros of one name are two macros: each is found by its place.
        QCOMPARE(McrText::Body(text, 3), QString("3⇒4" + kCrLf + "[x").section('[', 0, 0).chopped(2));
        QCOMPARE(McrText::Body(text, 4), QString());
        // Brackets inside a recorded line are data: no phantom macro, the line stays whole.
        const QString folder = "[a]" + kCrLf + "ﾌｫﾙﾀﾞ指定⇒/home/u/Photos [2020]" + kCrLf + "回転⇒右90度" + kCrLf + kCrLf
            + "[b]" + kCrLf + "p⇒q";
        QCOMPARE(McrText::Names(folder), (QStringList{"a", "b"}));
        QCOMPARE(McrText::Lines(McrText::Body(folder, 0)),
                 (QVector<Pair>{{"ﾌｫﾙﾀﾞ指定", "/home/u/Photos [2020]"}, {"回転", "右90度"}}));
        QCOMPARE(McrText::Body(folder, 1), QString("p⇒q"));
        // Appending a recording: one line break more after one, none after two.
        int at = 0;
        QCOMPARE(McrText::Append("[a]" + kCrLf + "x⇒y" + kCrLf, "r⇒s", &at),
                 "[a]" + kCrLf + "x⇒y" + kCrLf + kCrLf + "[新規マクロ]" + kCrLf + "r⇒s");
        QCOMPARE(McrText::Append("[a]" + kCrLf + kCrLf, "r⇒s"), "[a]" + kCrLf + kCrLf + "[新規マクロ]" + kCrLf + "r⇒s");
        QCOMPARE(McrText::Append("", "r⇒s", &at), "[新規マクロ]" + kCrLf + "r⇒s");
        QCOMPARE(at, 1);
        // The stored form round-trips "~" and "%" too; old stored texts read as before.
        for (const QString& s : {text, QString("a~b" + kCrLf + "%7E%25%%~~" + kCrLf), QString("拡大⇒ 50%")})
            QCOMPARE(McrText::FromStored(McrText::ToStored(s)), s);
        QCOMPARE(McrText::ToStored("[a]" + kCrLf + "拡大⇒ 50%"), QString("[a]~拡大⇒ 50%"));
        QCOMPARE(McrText::FromStored("[a]~x⇒y~~[b]"), "[a]" + kCrLf + "x⇒y" + kCrLf + kCrLf + "[b]");
    }

    void macroMenuListsByPosition()
    {
        ppPic menus;
        const QString text = "[新規マクロ]" + kCrLf + "a⇒1" + kCrLf + kCrLf + "[新規マクロ]" + kCrLf + "b⇒2";
        menus.MacroMenu(text);
        QVERIFY(menus.Item("mnMcR(1)")->isVisible());
        menus.Item("mnMcR(1)")->trigger();
        QCOMPARE(Pair(menus.sGrp, menus.sCap), Pair("ｺﾏﾝﾄﾞ", "b⇒2"));
        menus.MacroMenu("");
        QVERIFY(!menus.Item("mnMcR(0)")->isVisible());
        QVERIFY(!menus.Item("mnMcR(1)")->isVisible());
    }

    void recordPlayEditAndKeepMacros()
    {
        const QString pic = dir + "/p/a.png", hand = dir + "/p/b.png";
        picture(pic);
        picture(hand);
        const QList<Pair> cmds = {{"回転", "右90度"}, {"色反転", "Red"}, {"回転", "左右反転"}};
        fmMain* fm = window(hand);
        for (const Pair& p : cmds)
            fm->DoCmd(p.first, p.second);
        const QImage byHand = shown(fm->Editor());
        end(fm);

        fm = window(pic);
        Prompt::Script::Answer(Prompt::Ok);
        choose(fm, "ﾏｸﾛ", "開始");
        QCOMPARE(fm->windowTitle(), QString("マクロ記録中・・・"));
        for (const Pair& p : cmds)
            choose(fm, p.first, p.second);
        QCOMPARE(shown(fm->Editor()), byHand);
        // Stopping opens the editor with the new macro's name selected; it is renamed.
        Prompt::Script::Answer(Prompt::Ok);
        QString selected;
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* m = qobject_cast<sbMcr*>(d);
            selected = m->Rtex->textCursor().selectedText();
            m->Rtex->textCursor().insertText("回す");
            m->Accept();
            return int(QDialog::Accepted);
        });
        choose(fm, "ﾏｸﾛ", "終了");
        QCOMPARE(selected, QString("新規マクロ"));
        QVERIFY(!fm->Recording());
        QCOMPARE(fm->MacroText(), "[回す]" + kCrLf + "回転⇒右90度" + kCrLf + "色反転⇒Red" + kCrLf + "回転⇒左右反転");

        // A second recording of one command: both macros play.
        Prompt::Script::Answer(Prompt::Ok);
        choose(fm, "ﾏｸﾛ", "開始");
        choose(fm, "回転", "右180度");
        Prompt::Script::Answer(Prompt::Ok);
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* m = qobject_cast<sbMcr*>(d);
            selected = m->Rtex->textCursor().selectedText();
            // The new block is selected, not an older one of the same name.
            [&] { QVERIFY(m->Rtex->textCursor().selectionStart() > 10); }();
            m->Accept();
            return int(QDialog::Accepted);
        });
        choose(fm, "ﾏｸﾛ", "終了");
        QCOMPARE(selected, QString("新規マクロ"));
        QString p = pic;
        fm->Editor()->pcOpen(0, p);
        auto play = [&](int k) {
            fm->Menus()->Item("mnMcR(" + QString::number(k) + ")")->trigger();
            fm->DoMenu();
        };
        play(0);
        QCOMPARE(shown(fm->Editor()), byHand);
        play(1);
        QCOMPARE(shown(fm->Editor()), byHand.transformed(QTransform().rotate(180)));

        // Edited text with a "~" in it; kept over a restart.
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* m = qobject_cast<sbMcr*>(d);
            m->Rtex->setPlainText(m->Rtex->toPlainText().replace("[回す]", "[回す~1]"));
            m->Accept();
            return int(QDialog::Accepted);
        });
        choose(fm, "ﾏｸﾛ", "修正");
        const QString kept = fm->MacroText();
        QVERIFY(kept.startsWith("[回す~1]" + kCrLf));
        end(fm);
        QVERIFY(!TestSupport::readFile(gUsrFd + "User.xml").contains("回す~1"));

        fm = window(pic);
        QCOMPARE(fm->MacroText(), kept);
        QCOMPARE(fm->Menus()->Item("mnMcR(0)")->text(), QString("回す~1"));
        play(0);
        QCOMPARE(shown(fm->Editor()), byHand);
        end(fm);
    }

    void macroEditorCancelAndUndo()
    {
        const QString in = "[新規マクロ]" + kCrLf + "a⇒b";
        QString t = in;
        bool ok = true;
        Prompt::Script::Dialog([](QDialog* d) {
            auto* m = qobject_cast<sbMcr*>(d);
            m->Rtex->setPlainText("changed");
            m->Undo();
            m->Accept();
            return int(QDialog::Accepted);
        });
        sbMcr::Act(nullptr, t, ok);
        QVERIFY(ok);
        QCOMPARE(t, in);
        Prompt::Script::Dialog([](QDialog* d) {
            qobject_cast<sbMcr*>(d)->Rtex->setPlainText("changed");
            return int(QDialog::Rejected); // the close box
        });
        sbMcr::Act(nullptr, t, ok);
        QVERIFY(!ok);
        QCOMPARE(t, in);
    }

    // ---- actions on files ----

    void storeWithTheNextNumber_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow("next after the highest") << QStringList{"img001.jpg", "img009.jpg", "IMG050.JPG"} << "jpg"
                                                << "img010.jpg" << QByteArray("\xFF\xD8");
        QTest::newRow("four digits") << QStringList{"img999.png"} << "png"
                                     << "img1000.png" << QByteArray("\x89PNG");
        QTest::newRow("empty extension is jpg") << QStringList{} << ""
                                                << "img001.jpg" << QByteArray("\xFF\xD8");
        QTest::newRow("bmp") << QStringList{"img2x.bmp"} << "bmp"
                             << "img003.bmp" << QByteArray("BM");
    }
    void storeWithTheNextNumber()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, ext);
        QFETCH(QString, written);
        QFETCH(QByteArray, magic);
        const QString store = dir + "/store";
        QDir().mkpath(store);
        for (const QString& f : present)
            TestSupport::writeFile(store + "/" + f, "x");
        if (QTest::currentDataTag() == QByteArray("bmp"))
            TestSupport::writeFile(store + "/img002.bmp", "taken");
        const QString pic = dir + "/p/a.png";
        picture(pic);
        fmMain* fm = window(pic);
        fm->SetKkn(store, "img", ext);
        fm->DoCmd("格納", "連番をつけて保存");
        QCOMPARE(Prompt::Script::Last().text, store + "/" + written + " に保存しました");
        QVERIFY(TestSupport::readFile(store + "/" + written).startsWith(magic));
        QCOMPARE(fm->CurrentFile(), store + "/" + written);
        QCOMPARE(fm->KknExt(), ext.isEmpty() ? QString("jpg") : ext);
        // The editor keeps its own file and picture.
        QCOMPARE(fm->Editor()->prFile(), pic);
        end(fm);
    }

    void storeWithoutAFolder()
    {
        const QString pic = dir + "/p/a.png";
        picture(pic);
        fmMain* fm = window(pic);
        fm->DoCmd("格納", "連番をつけて保存");
        QCOMPARE(Prompt::Script::Last().text, QString("格納先が指定されていません"));
        // The store dialog: a folder that is gone is dropped.
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* k = qobject_cast<sbKkn*>(d);
            k->txFld->setText(dir + "/gone");
            k->txPfx->setText("p");
            k->opPic[1]->setChecked(true);
            return int(QDialog::Accepted);
        });
        fm->DoCmd("格納", "画像格納の指定");
        QCOMPARE(fm->KknFolder(), QString());
        fm->SetKkn(dir, "p", "gif");
        QDir().rmdir(dir + "/gone");
        end(fm);
    }

    void storeDialog()
    {
        QString fd = dir, pfx = "a", ext = "gif";
        bool ok = false;
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* k = qobject_cast<sbKkn*>(d);
            [&] { QVERIFY(k->opPic[2]->isChecked()); }();
            // A cancelled folder dialog keeps the box.
            Prompt::Script::Text("");
            k->cmFold_Click();
            [&] { QCOMPARE(k->txFld->text(), dir); }();
            return int(QDialog::Accepted);
        });
        sbKkn::Act(nullptr, fd, pfx, ext, ok);
        QVERIFY(ok);
        QCOMPARE(ext, QString("png"));
        Prompt::Script::Dialog([](QDialog* d) {
            qobject_cast<sbKkn*>(d)->txPfx->setText("zz");
            return int(QDialog::Rejected);
        });
        sbKkn::Act(nullptr, fd, pfx, ext, ok);
        QVERIFY(!ok);
        QCOMPARE(pfx, QString("a"));
    }

    void mailThroughTheMailProgram()
    {
        const QString bin = dir + "/bin", log = dir + "/mail.log";
        TestSupport::writeFile(bin + "/xdg-email",
                               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log.toUtf8() + "'\n");
        QFile::setPermissions(bin + "/xdg-email",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", bin.toUtf8() + ":" + oldPath);
        const QString pic = dir + "/p/a b.png";
        picture(pic);
        fmMain* fm = window(pic);
        fm->DoCmd("ﾌｧｲﾙ", "画像を添付してﾒｰﾙ");
        qputenv("PATH", oldPath);
        const QString sent = gUsrFd + "Wrk/pic.jpg";
        QVERIFY(TestSupport::readFile(sent).startsWith("\xFF\xD8"));
        const QStringList args = QString::fromUtf8(TestSupport::readFile(log)).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(args.contains("画像を送ります"), qPrintable(args.join('|')));
        QCOMPARE(args.value(args.indexOf("--attach") + 1), sent);
        QCOMPARE(fm->Editor()->prFile(), pic);
        end(fm);
    }

    void deleteToTheTrash()
    {
        const QString pic = dir + "/p/a.png", other = dir + "/p/b.png";
        picture(pic);
        picture(other);
        fmMain* fm = window(pic);
        QCOMPARE(fm->CurrentFile(), pic);
        // Declined: the file and its picture stay.
        Prompt::Script::Answer(Prompt::No);
        fm->DoCmd("ﾌｧｲﾙ", "ﾌｧｲﾙを削除");
        QVERIFY(QFileInfo::exists(pic));
        QCOMPARE(fm->Editor()->prFile(), pic);
        QVERIFY(fm->Editor()->GetObject()->Image() != 0);
        // Without the question it goes to the trash and the picture closes.
        fm->DoCmd("削除前", "確認無");
        const int asked = int(Prompt::Script::AskedAll().size());
        fm->DoCmd("ﾌｧｲﾙ", "ﾌｧｲﾙを削除");
        QCOMPARE(int(Prompt::Script::AskedAll().size()), asked);
        QVERIFY(!QFileInfo::exists(pic));
        QVERIFY(fm->CurrentFile() != pic);
        // No current file: nothing is deleted.
        QString none;
        fmMain* fm2 = fm;
        fm2->DoCmd("ﾌｧｲﾙ", "ﾌｧｲﾙを削除");
        QVERIFY(QFileInfo::exists(other));
        end(fm);
    }

    void externalEditorGetsTheFileAsOneArgument()
    {
        const QString prog = dir + "/my tools/ed \"it\" 's.sh", log = dir + "/apr.log";
        TestSupport::writeFile(prog,
                               "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + log.toUtf8() + ".part'; mv '"
                                   + log.toUtf8() + ".part' '" + log.toUtf8() + "'\n");
        QFile::setPermissions(prog, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString pic = dir + "/p/my \"best\" 'pic' $x.png";
        picture(pic);
        fmMain* fm = window(pic);
        fm->SetApr(1, "Ed," + prog);
        QVERIFY(fm->Menus()->Item("mnApr(1)")->isVisible());
        QCOMPARE(fm->Menus()->Item("mnApr(1)")->text(), QString("Ed"));
        fm->DoCmd("APR", "1");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(log), TestSupport::kEventBoundMs);
        QCOMPARE(QString::fromUtf8(TestSupport::readFile(log)), "1\n" + pic + "\n");
        // A missing program is named and nothing starts.
        fm->SetApr(2, "Gone," + dir + "/none");
        fm->DoCmd("APR", "2");
        QCOMPARE(Prompt::Script::Last().text, dir + "/none が見つかりません");
        end(fm);
    }

    void externalEditorRegistration()
    {
        QString e1 = "Paint,/usr/bin/paint", e2 = "NoPath", e3 = ",";
        Prompt::Script::Dialog([](QDialog* d) {
            auto* p = qobject_cast<spPex*>(d);
            [&] {
                QCOMPARE(p->txName[0]->text(), QString("Paint"));
                QCOMPARE(p->txExe[0]->text(), QString("/usr/bin/paint"));
                QCOMPARE(p->txName[1]->text(), QString("NoPath"));
            }();
            // A cancelled file dialog keeps the path.
            Prompt::Script::Text("");
            p->cmFile_Click(0);
            p->txName[2]->clear();
            return int(QDialog::Accepted);
        });
        QVERIFY(spPex::Act(nullptr, e1, e2, e3));
        QCOMPARE((QStringList{e1, e2, e3}), (QStringList{"Paint,/usr/bin/paint", "NoPath,", ","}));
        // A caption with "," is refused: nothing changes.
        Prompt::Script::Dialog([](QDialog* d) {
            qobject_cast<spPex*>(d)->txName[0]->setText("a,b");
            return int(QDialog::Accepted);
        });
        QVERIFY(!spPex::Act(nullptr, e1, e2, e3));
        QCOMPARE(e1, QString("Paint,/usr/bin/paint"));
        QVERIFY(Prompt::Script::Last().text.contains("\",\""));
    }

    // ---- keys ----

    void keysOfTheMainWindow()
    {
        const QString pic = dir + "/p/a.png";
        picture(pic, 40, 20);
        fmMain* fm = window(pic);
        fm->activateWindow();
        auto key = [&](int k, Qt::KeyboardModifiers m) {
            QKeyEvent e(QEvent::KeyPress, k, m);
            return fm->keyDown(&e);
        };
        QVERIFY(key(Qt::Key_R, Qt::ControlModifier));
        QCOMPARE(shown(fm->Editor()).size(), QSize(20, 40));
        // Ctrl+X is not one of the window's keys; Shift with Ctrl sends nothing.
        QVERIFY(!key(Qt::Key_X, Qt::ControlModifier));
        QVERIFY(!key(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier));
        QCOMPARE(shown(fm->Editor()).size(), QSize(20, 40));
        QVERIFY(key(Qt::Key_Z, Qt::ControlModifier));
        QCOMPARE(shown(fm->Editor()).size(), QSize(40, 20));
        // Function-key labels: one highlighted at a time, cleared by a key.
        fm->FncHi(3);
        QCOMPARE(fm->FncLit(), 3);
        QVERIFY(key(Qt::Key_F8, Qt::ShiftModifier));
        QCOMPARE(fm->FncLit(), 0);
        end(fm);
    }

    void stampsCycleAndAreKept()
    {
        for (const char* n : {"a.bmp", "b.bmp"}) {
            QImage img(8, 8, QImage::Format_RGB32);
            img.fill(Qt::blue);
            QDir().mkpath(gApFd);
            QVERIFY(img.save(gApFd + n));
        }
        fmMain* fm = window();
        QCOMPARE(fm->Stamp(), QString("a.bmp"));
        for (const char* want : {"b.bmp", "a.bmp", "b.bmp"}) {
            fm->StStamp(true);
            QCOMPARE(fm->Stamp(), QString(want));
        }
        end(fm);
        fm = window();
        QCOMPARE(fm->Stamp(), QString("b.bmp"));
        end(fm);
    }

    // ---- settings ----

    void settingsSurviveARestart()
    {
        fmMain* fm = window();
        fm->SetApr(0, "Paint,/usr/bin/paint");
        fm->DoCmd("ｻﾑﾈｲﾙ", "直下");
        fm->DoCmd("削除前", "確認無");
        fm->SetKkn(dir, "pre", "png");
        fm->SetMacroText("[a]" + kCrLf + "x⇒~y");
        end(fm);
        gTmbDr = false;
        fm = window();
        QCOMPARE(fm->Apr(0), QString("Paint,/usr/bin/paint"));
        QVERIFY(fm->Menus()->Item("mnApr(0)")->isVisible());
        QVERIFY(!fm->Menus()->Item("mnApr(1)")->isVisible());
        QVERIFY(gTmbDr);
        QVERIFY(fm->Menus()->Item("mnTmbFd(0)")->isChecked());
        QVERIFY(!fm->ConfirmDelete());
        QVERIFY(fm->Menus()->Item("mnDel(1)")->isChecked());
        QCOMPARE(fm->KknFolder(), dir);
        QCOMPARE(fm->KknExt(), QString("png"));
        QCOMPARE(fm->MacroText(), "[a]" + kCrLf + "x⇒~y");
        end(fm);
    }

    void failedSettingsWriteIsReported()
    {
        fmMain* fm = window();
        // The settings file's place is a folder now: it cannot be written.
        QFile::remove(gUsrFd + "User.xml");
        QDir().mkpath(gUsrFd + "User.xml/x");
        end(fm);
        QVERIFY(Prompt::Script::Last().text.startsWith("設定ﾌｧｲﾙに書き込めませんでした"));
    }

    // ---- the second window ----

    void secondWindowEditsItsOwnPicture()
    {
        const QString a = dir + "/p/a.png", b = dir + "/p/b.png";
        picture(a, 40, 20);
        picture(b, 30, 30);
        fmMain* fm = window(a);
        fm->Editor()->pcAct("回転", "右90度");
        QCOMPARE(fm->Editor()->UndoCount(), 1);
        fm->DoCmd("ﾌｧｲﾙ", "ｻﾌﾞﾌｫｰﾑを開く");
        sbPic* sub = sbPic::Instance();
        QVERIFY(sub && sub->isVisible());
        QString p = b;
        sub->Editor()->pcOpen(0, p);
        sub->Command("色反転", "Red");
        sub->Command("回転", "左90度");
        QCOMPARE(sub->Editor()->UndoCount(), 2);
        QVERIFY(sub->Editor()->WorkFolder() != fm->Editor()->WorkFolder());
        // The menus of its bar come from the table; with no state they follow the picture.
        sub->Refresh(1);
        QVERIFY(sub->Menu(1)->findChild<QAction*>("mnFile(5)")->isEnabled());
        QVERIFY(!sub->Menu(3)->findChild<QAction*>("mnHani(5)")->isEnabled());
        // Keys: Ctrl+Shift+C and Alt+C send nothing.
        QKeyEvent cs(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QKeyEvent ac(QEvent::KeyPress, Qt::Key_C, Qt::AltModifier);
        QVERIFY(!sub->keyDown(&cs));
        QVERIFY(!sub->keyDown(&ac));
        // Closing it with a changed picture asks; cancelling keeps it.
        Prompt::Script::Answer(Prompt::Cancel);
        sub->Command("ﾌｧｲﾙ", "終了(&X)");
        QVERIFY(sub->isVisible());
        Prompt::Script::Answer(Prompt::No);
        sub->Command("ﾌｧｲﾙ", "終了");
        QVERIFY(!sub->isVisible());
        // The main editor kept its undo history and its files.
        QCOMPARE(fm->Editor()->UndoCount(), 1);
        fm->Editor()->pcAct("画像編集", "編集を一つ戻す");
        QCOMPARE(shown(fm->Editor()).size(), QSize(40, 20));
        end(fm);
    }
};

QTEST_MAIN(TestCommands)
#include "test_commands.moc"
