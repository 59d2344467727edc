// The image editor control in its host: opening, status, depth commands, frame,
// undo, reset, the command language and its closing rules, settings, messages.
#include "imageedit/ImgHostWin.h"
#include "imageedit/uPcE.h"
#include "platform/image/ImgEngine.h"
#include "platform/image/ImgOps.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "platform/base/FailStep.h"
#include "platform/base/PromptEnding.h"
#include "ImgTestUtil.h"
#include "ReadHold.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QSpinBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>
#include <mutex>
#include <condition_variable>

using namespace ImgTestUtil;

class TestUPcE : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString dir;
    QTemporaryDir saneDir;

    QString wrk() const { return dir + "/Wrk/"; }

private slots:
    void init() { home = freshUser(dir, true); }
    // SANE reads its configuration folder once a process: one folder for all tests.
    void initTestCase()
    {
        TestSupport::writeFile(saneDir.path() + "/dll.conf", "test\n");
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(saneDir.path()));
    }

    void hostOpensConvertsFramesUndoesAndResets()
    {
        ImgHostWin host(wrk());
        uPcE* ed = host.Editor();
        const QString file = write(dir + "/pic.bmp", picture());
        QSignalSpy files(ed, &uPcE::eStFile);
        QString path = file;
        ed->pcOpen(1, path, false);
        QCOMPARE(ed->prFile(), file);
        QCOMPARE(ed->EdtMode(), QString("読込"));
        QCOMPARE(files.count(), 1);
        QCOMPARE(ed->DepthCode(), QString("24."));
        QCOMPARE(host.StatusText(), QString(" ｲﾒｰｼﾞｻｲｽﾞ:32,400  色数:16,777,216 (24bit)  ﾌｧｲﾙｻｲｽﾞ: 32,454"));
        QCOMPARE(host.windowTitle(), file);

        const QImage original = ed->GetObject()->ToQImage();
        const QList<QPair<QString, QString>> depths = {
            {"白黒", "1."},        {"16色(4bit)", "4."}, {"ｸﾞﾚ-(4bit)", "40."}, {"256色(8bit)", "8."},
            {"ｸﾞﾚ-(8bit)", "80."}, {"16ﾋﾞｯﾄ", "16."},    {"32ﾋﾞｯﾄ", "32."},     {"24ﾋﾞｯﾄ", "24."}};
        for (const auto& [item, code] : depths) {
            ed->pcAct("画像編集", "読込時に戻す");
            ed->pcAct("色数", item);
            QCOMPARE(ed->DepthCode(), code);
            QCOMPARE(ed->EdtMode(), QString("編集"));
            // Each depth survives its undo copy: undo gives the same pixels and code back.
            const QImage now = ed->GetObject()->ToQImage();
            ed->pcAct("画像編集", "画像枠を追加");
            ed->pcAct("画像編集", "編集を一つ戻す");
            QVERIFY2(ed->GetObject()->ToQImage() == now, qPrintable(code));
            QCOMPARE(ed->DepthCode(), code);
        }

        // Reload, then two edits and two undos give the loaded pixels back.
        ed->pcAct("画像編集", "読込時に戻す");
        QCOMPARE(ed->UndoCount(), 0);
        QCOMPARE(ed->GetObject()->ToQImage(), original);
        ed->pcAct("色数", "256色(8bit)");
        ed->pcAct("画像編集", "画像枠を追加");
        const QImage framed = ed->GetObject()->ToQImage();
        QCOMPARE(framed.pixel(0, 0), qRgb(128, 128, 128));
        QCOMPARE(framed.pixel(60, 89), qRgb(128, 128, 128)); // the thick bottom band
        QCOMPARE(framed.pixel(119 - 33, 40), qRgb(128, 128, 128)); // the thick right band
        QCOMPARE(ed->DepthCode(), QString("24."));
        QCOMPARE(ed->UndoCount(), 2);
        ed->pcAct("画像編集", "編集を一つ戻す");
        QCOMPARE(ed->DepthCode(), QString("8."));
        QCOMPARE(ed->EdtMode(), QString("編集"));
        ed->pcAct("画像編集", "編集を一つ戻す");
        QCOMPARE(ed->GetObject()->ToQImage(), original);
        QCOMPARE(ed->UndoCount(), 0);
        QCOMPARE(ed->EdtMode(), QString("読込"));
        ed->pcAct("画像編集", "編集を一つ戻す"); // nothing left: nothing happens
        QCOMPARE(ed->GetObject()->ToQImage(), original);

        ed->pcAct("ﾌｧｲﾙ", "初期化");
        QCOMPARE(ed->GetObject()->Image(), 0);
        QCOMPARE(ed->prFile(), file);
        bool pic, edited, rng, undo, pan, tb;
        int bits;
        ed->GtMnState(pic, edited, rng, undo, bits, pan, tb);
        QVERIFY(!pic && !rng && !undo);
        QCOMPARE(bits, 24);
        ed->pcAct("ﾌｧｲﾙ", "上書き保存"); // nothing to write
        QCOMPARE(Prompt::Script::AskedAll().size(), 0);
    }

    // An undo gives back exactly the picture shown before the step, also after
    // a step of the library that works with more than 8 bits a channel, and for a
    // CMYK picture brought to RGB on loading.
    void undoGivesBackThePictureShown_data()
    {
        QTest::addColumn<QString>("group"); // the library's step before the one undone
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("cmyk");
        QTest::newRow("ぼかし") << "補正"
                                << "ぼかし" << false;
        QTest::newRow("ｼｬ-ﾌﾟ") << "補正"
                               << "ｼｬ-ﾌﾟ" << false;
        QTest::newRow("縮小") << "ﾘｻｲｽﾞ"
                              << "縦横比率を変えて縮小" << false;
        QTest::newRow("CMYK brought to RGB") << QString() << QString() << true;
    }
    void undoGivesBackThePictureShown()
    {
        QFETCH(QString, group);
        QFETCH(QString, item);
        QFETCH(bool, cmyk);
        ImgHostWin host(wrk());
        uPcE* ed = host.Editor();
        QString file = write(dir + "/u.bmp", picture(120, 90));
        if (cmyk) {
            file = dir + "/u.jpg";
            QProcess convert;
            convert.start("/usr/bin/convert", {dir + "/u.bmp", "-colorspace", "CMYK", "-quality", "95", file});
            if (!convert.waitForFinished(120000) && convert.error() == QProcess::FailedToStart)
                QSKIP("ImageMagick's convert could not be installed");
            QCOMPARE(convert.exitCode(), 0);
        }
        ed->pcOpen(0, file, true);
        if (!group.isEmpty()) {
            if (group == "ﾘｻｲｽﾞ") // the reduction is to the size of a range
                ed->GetObject()->SetSelection(0, 0, 79, 59);
            ed->pcAct(group, item);
            QCOMPARE(ed->EdtMode(), QString("編集"));
        }
        const QImage shown = ed->GetObject()->ToQImage();
        ed->pcAct("明度", "明るく");
        QVERIFY(ed->GetObject()->ToQImage() != shown);
        ed->pcAct("画像編集", "編集を一つ戻す");
        const QImage back = ed->GetObject()->ToQImage();
        QCOMPARE(back.size(), shown.size());
        int off = 0;
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < back.width(); ++x)
                off += back.pixel(x, y) != shown.pixel(x, y);
        QCOMPARE(off, 0);
    }

    void dropOpensKnownExtensionsOnly()
    {
        ImgHostWin host(wrk());
        uPcE* ed = host.Editor();
        const QImage img = picture(20, 10);
        for (const QString name : {"a.jpeg", "b.tiff", "c.Bmp"}) {
            const QString ext = QFileInfo(name).suffix().toLower();
            const QString f = write(dir + "/" + name, img, 0,
                                    ext == "jpeg"       ? ImgFmt::Jpeg
                                        : ext == "tiff" ? ImgFmt::Tiff
                                                        : ImgFmt::BmpRaw);
            emit ed->GetObject()->fileDropped(f);
            QCOMPARE(ed->prFile(), f);
        }
        const QString other = TestSupport::writeFile(dir + "/d.txt", "text");
        emit ed->GetObject()->fileDropped(other);
        QVERIFY(ed->prFile().endsWith("c.Bmp"));
    }

    void statusTexts_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("colours");
        QTest::newRow("24") << 24 << "24."
                            << "色数:16,777,216 (24bit)";
        QTest::newRow("80") << 80 << "80."
                            << "色数:256 (8bit)";
        QTest::newRow("40") << 40 << "40."
                            << "色数:16 (4bit)";
        QTest::newRow("1") << 1 << "1."
                           << "色数:2 (1bit)";
        QTest::newRow("32") << 32 << "32."
                            << "色数:4,294,967,296 (32bit)";
    }
    void statusTexts()
    {
        QFETCH(int, depth);
        QFETCH(QString, code);
        QFETCH(QString, colours);
        uPcE ed;
        ed.cOn(nullptr, wrk());
        QString text, bt;
        connect(&ed, &uPcE::eStPcTyp, this, [&](const QString&, const QString& b, const QString& t) {
            bt = b;
            text = t;
        });
        QString f = write(dir + "/s.bmp", picture(), depth);
        ed.pcOpen(0, f, true);
        QCOMPARE(bt, code);
        QVERIFY2(text.contains(colours), qPrintable(text));
        QVERIFY(text.contains("ﾌｧｲﾙｻｲｽﾞ: "));
    }

    void fileDetailsGoToClipboardAndBox()
    {
        uPcE ed;
        ed.cOn(nullptr, wrk());
        QString f = write(dir + "/i.bmp", picture(1200, 10));
        ed.pcOpen(0, f, true);
        ed.pcAct("ﾌｧｲﾙ", "ﾌｧｲﾙの詳細");
        const QString expect = "ｲﾒｰｼﾞｻｲｽﾞ: 36,000\n巾: 1,200ﾋﾟｸｾﾙ\n高さ: 10ﾋﾟｸｾﾙ\n解像度巾: 72ﾋﾟｸｾﾙ/ｲﾝﾁ\n"
                               "解像度高さ: 72ﾋﾟｸｾﾙ/ｲﾝﾁ\n色数: 16,777,216 (24bit)\nﾌｧｲﾙｻｲｽﾞ: 36,054\n\n"
                               "***  Clipboard に貼り付けました";
        QCOMPARE(Prompt::Script::Last().text, expect);
        QCOMPARE(QGuiApplication::clipboard()->text(), expect);
    }

    void badFilesGiveTheirMessage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("damaged") << QByteArray("\x89PNG\r\n\x1a\n" + QByteArray(30, 'x')) << "bad.png"
                                 << "ﾌｧｲﾙが壊れています";
        QTest::newRow("unknown") << QByteArray("no picture here") << "u.xyz"
                                 << "ﾌｧｲﾙが不正です";
        QByteArray bmp(70, '\0');
        bmp[0] = 'B';
        bmp[1] = 'M';
        bmp[10] = 54;
        bmp[14] = 40;
        bmp[18] = char(0x70);
        bmp[19] = char(0x11);
        bmp[20] = 1; // 70,000 pixels wide
        bmp[22] = char(0x70);
        bmp[23] = char(0x11);
        bmp[24] = 1;
        bmp[26] = 1;
        bmp[28] = 24;
        QTest::newRow("too large") << bmp << "big.bmp"
                                   << "ﾒﾓﾘｴﾗｰが発生しました";
    }
    void badFilesGiveTheirMessage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, message);
        uPcE ed;
        ed.cOn(nullptr, wrk());
        QString good = write(dir + "/good.bmp", picture(10, 10));
        ed.pcOpen(0, good, true);
        QString bad = TestSupport::writeFile(dir + "/" + name, bytes);
        ed.pcOpen(0, bad, true);
        QCOMPARE(Prompt::Script::Last().text, message);
        // The picture shown and its file stay.
        QCOMPARE(ed.prFile(), good);
        QCOMPARE(ed.GetObject()->Width(), 10);
        QString missing = dir + "/gone.png";
        ed.pcOpen(0, missing, true);
        QCOMPARE(Prompt::Script::Last().text, QString("ﾌｧｲﾙが見つかりません"));
    }

    void errorTable()
    {
        QCOMPARE(uPcE::IkErrMsg(0), QString());
        QCOMPARE(uPcE::IkErrMsg(1), QString());
        QCOMPARE(uPcE::IkErrMsg(2), QString("その他のｴﾗｰが発生しました"));
        QCOMPARE(uPcE::IkErrMsg(111), QString("その他のｴﾗｰが発生しました"));
        QCOMPARE(uPcE::IkErrMsg(-1), QString("その他のｴﾗｰが発生しました"));
        QCOMPARE(uPcE::IkErrMsg(22), QString("ﾌｧｲﾙが書き込みできません"));
        QCOMPARE(uPcE::IkErrMsg(110), QString("解像度が不正です"));
    }

    void everyCommandActsOrSaysNotBuilt()
    {
        ImgHostWin host(wrk());
        uPcE* ed = host.Editor();
        QString f = write(dir + "/all.bmp", picture(60, 40));
        int notBuilt = 0;
        connect(ed, &uPcE::notBuilt, this, [&] { ++notBuilt; });
        Prompt::Script::Text(""); // the dialogs that ask are cancelled
        for (const auto& [group, items] : uPcE::Commands())
            for (const QString& item : items) {
                QString p = f;
                ed->pcOpen(0, p, true);
                ed->GetObject()->SetSelection(5, 5, 30, 20);
                const int before = notBuilt;
                for (int i = 0; i < 3; ++i)
                    Prompt::Script::Text("");
                ed->pcAct(group, item);
                if (!uPcE::IsBuilt(group, item)) {
                    QCOMPARE(notBuilt, before + 1);
                    QVERIFY(host.StatusText().contains(group + " / " + item));
                } else
                    QCOMPARE(notBuilt, before);
                if (ed->ToolBarShown())
                    ed->pcAct("画像編集", "ﾂｰﾙﾊﾞｰを表示");
                Prompt::Script::Clear();
            }
        QCOMPARE(notBuilt, 0); // every command of the vocabulary is carried out
    }

    void closingRulesMarkOnlyRealEdits()
    {
        uPcE ed;
        ed.cOn(nullptr, wrk());
        QString f = write(dir + "/r.bmp", picture(40, 30));
        ed.pcOpen(0, f, true);
        // Unknown or empty items change nothing.
        for (const auto& [g, j] :
             QList<QPair<QString, QString>>{{"補正", ""}, {"色数", "謎"}, {"ﾌｧｲﾙ", ""}, {"", ""}}) {
            ed.pcAct(g, j);
            QCOMPARE(ed.EdtMode(), QString("読込"));
        }
        // A refused effect leaves the picture unedited.
        ed.pcAct("色数", "256色(8bit)");
        ed.pcAct("編集状態", "読込");
        ed.pcAct("補正", "ぼかし");
        QCOMPARE(Prompt::Script::Last().text, QString("ｴﾌｪｸﾄ処理は 24Bit Color 以上必要です"));
        QCOMPARE(ed.EdtMode(), QString("読込"));
        // Grey passes the check.
        ed.pcAct("色数", "ｸﾞﾚ-(8bit)");
        ed.pcAct("編集状態", "読込");
        ed.pcAct("明度", "明るく");
        QCOMPARE(ed.EdtMode(), QString("編集"));
        // Without a picture a turn does nothing and marks nothing.
        ed.pcAct("ﾌｧｲﾙ", "初期化");
        ed.pcAct("編集状態", "読込");
        ed.pcAct("回転", "右90度");
        QCOMPARE(ed.EdtMode(), QString("読込"));
        QCOMPARE(ed.GetObject()->Image(), 0);
    }

    void everyPixelChangeMarksTheEdit_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("selection");
        QTest::newRow("frame") << "画像編集"
                               << "画像枠を追加" << false;
        QTest::newRow("trim") << "画像編集"
                              << "ﾄﾘﾐﾝｸﾞ" << true;
        QTest::newRow("shrink") << "ﾘｻｲｽﾞ"
                                << "縦横比率を変えて縮小" << true;
        QTest::newRow("join") << "綴じ込み"
                              << "横方向" << true;
        QTest::newRow("turn") << "回転"
                              << "右90度" << false;
        QTest::newRow("depth") << "色数"
                               << "白黒" << false;
        QTest::newRow("invert") << "色反転"
                                << "Blue" << false;
    }
    void everyPixelChangeMarksTheEdit()
    {
        QFETCH(QString, group);
        QFETCH(QString, item);
        QFETCH(bool, selection);
        uPcE ed;
        ed.cOn(nullptr, wrk());
        QString f = write(dir + "/m.bmp", picture(40, 30));
        ed.pcOpen(0, f, true);
        const QImage before = ed.GetObject()->ToQImage();
        if (selection)
            ed.GetObject()->SetSelection(5, 5, 20, 15);
        ed.pcAct(group, item);
        QVERIFY(ed.GetObject()->ToQImage() != before);
        QCOMPARE(ed.EdtMode(), QString("編集"));
        // So opening another file asks first.
        Prompt::Script::Answer(Prompt::Cancel);
        QString other = write(dir + "/n.bmp", picture(8, 8));
        ed.pcOpen(1, other, false);
        QCOMPARE(Prompt::Script::Last().text, QString("現在の画像の変更を保存しますか"));
        QCOMPARE(ed.prFile(), f);
    }

    void saveThatDidNotWriteStopsTheCaller()
    {
        uPcE ed;
        ed.cOn(nullptr, wrk());
        // A new picture: Yes, then the save dialog is cancelled.
        ed.pcAct("ﾌｧｲﾙ", "新規作成");
        ed.pcAct("色反転", "Red Green Blue");
        const QImage edited = ed.GetObject()->ToQImage();
        Prompt::Script::Answer(Prompt::Yes);
        Prompt::Script::Text("");
        QString other = write(dir + "/other.bmp", picture(8, 8));
        ed.pcOpen(1, other, false);
        QCOMPARE(ed.EdtMode(), QString("編集"));
        QCOMPARE(ed.GetObject()->ToQImage(), edited);
        QCOMPARE(ed.prFile(), QString());

        // Automatic update into a file that cannot be written: the message, and
        // the turn stays with the picture.
        QString f = write(dir + "/ro.bmp", picture(20, 10));
        ed.pcAct("編集更新", "確認無");
        ed.pcOpen(0, f, true);
        ed.pcAct("編集更新", "自動更新");
        ed.pcAct("回転", "右90度");
        QVERIFY(QFile::remove(f));
        QVERIFY(QDir().mkpath(f)); // a folder where the file was: no write can succeed
        Prompt::Script::Clear();
        QCOMPARE(ed.vCheckSave(), int(Prompt::Cancel));
        QCOMPARE(Prompt::Script::Last().text, QString("ﾌｧｲﾙが作成できません"));
        ed.pcOpen(1, other, false);
        QCOMPARE(ed.prFile(), f);
        QCOMPARE(ed.GetObject()->Width(), 10);
        QCOMPARE(ed.EdtMode(), QString("編集"));
    }

    void largePictureWaitsAndCancels()
    {
        uPcE ed;
        ed.cOn(nullptr, wrk());
        QString small = write(dir + "/small.bmp", picture(20, 10));
        ed.pcOpen(0, small, true);
        QImage big(2500, 2000, QImage::Format_RGB32);
        big.fill(Qt::darkGreen);
        QVERIFY(big.save(dir + "/big.png"));
        // The wait display is up while the picture decodes; its cancel keeps the old one.
        bool shown = false;
        connect(&ed, &uPcE::eDecoding, this, [&shown](QProgressDialog* w) {
            shown = w->isVisible() && w->isModal();
            w->findChild<QPushButton*>()->click();
        });
        QString p = dir + "/big.png";
        ed.pcOpen(0, p, true);
        QVERIFY(shown);
        QCOMPARE(ed.prFile(), small);
        QCOMPARE(ed.GetObject()->Width(), 20);
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        QVERIFY(QFileInfo(wrk() + "Magick").isDir()); // the library's temporary files go here
    }

    // A file on a slow disk (a network folder, a card reader), read beside the
    // window: the window goes on answering while a piece is long in coming;
    // キャンセル gives the window back at once, and the read stops at its next
    // piece instead of going on to the end of the file (which the program's end
    // would wait for). (The size read beside the window is lowered for the test.)
    void slowReadCancelsAtItsNextPiece()
    {
        uPcE ed;
        ed.cOn(nullptr, wrk());
        QString small = write(dir + "/small.bmp", picture(20, 10));
        ed.pcOpen(0, small, true);
        // Some twenty pieces.
        QString slow = write(dir + "/slow.bmp", picture(300, 360));
        ImgEngine::SetThreadArea(1000);
        QVERIFY(QFileInfo(slow).size() > 16 * ImgEngine::kReadPiece);
        ImgEngine::WaitForCancelled();
        std::mutex m;
        std::condition_variable cv;
        bool released = false;
        int pieces = 0;
        FailStep::failAt = [&](const QString& step) {
            if (step != QLatin1String("picture-fetch"))
                return false;
            std::unique_lock<std::mutex> lock(m);
            if (++pieces == 2) // the disk is long in giving its second piece
                cv.wait_for(lock, std::chrono::milliseconds(TestSupport::kEventBoundMs), [&] { return released; });
            return false;
        };
        const auto heldPieces = [&] {
            std::lock_guard<std::mutex> lock(m);
            return pieces;
        };
        bool answered = false;
        connect(&ed, &uPcE::eDecoding, this, [&](QProgressDialog* w) {
            // The window's events run while the piece is awaited; then the user cancels.
            auto* look = new QTimer(w);
            connect(look, &QTimer::timeout, w, [&answered, &heldPieces, w, look] {
                if (heldPieces() < 2)
                    return;
                look->stop();
                answered = true;
                w->findChild<QPushButton*>()->click();
            });
            look->start(1);
        });
        const auto unhook = qScopeGuard([&] {
            {
                std::lock_guard<std::mutex> lock(m);
                released = true;
            }
            cv.notify_all();
            ImgEngine::WaitForCancelled();
            FailStep::failAt = {};
            ImgEngine::SetThreadArea(0);
        });
        ed.pcOpen(0, slow, true);
        QVERIFY(answered);
        int held = 0;
        {
            std::lock_guard<std::mutex> lock(m);
            held = pieces;
            released = true;
        }
        cv.notify_all();
        QCOMPARE(held, 2); // the window came back while the read waited for its piece
        ImgEngine::WaitForCancelled();
        QCOMPARE(heldPieces(), 2); // stopped at its next piece, not read to the end
        QCOMPARE(ed.prFile(), small);
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
    }

    // A photograph of a few megabytes on a slow disk is read beside the window
    // too: the window's events run while a piece is long in coming, the wait
    // display comes up once the read is not quick, and キャンセル or the end of
    // the session gives the window back without waiting for the piece (the read
    // stops at its next one); a read that comes to its end opens the picture.
    void slowSmallReadKeepsTheWindowAnswering_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("キャンセル") << "cancel";
        QTest::newRow("the end of the session") << "end";
        QTest::newRow("the read's end") << "read";
    }
    void slowSmallReadKeepsTheWindowAnswering()
    {
        QFETCH(QString, how);
        uPcE ed;
        ed.cOn(nullptr, wrk());
        QString small = write(dir + "/small.bmp", picture(20, 10));
        ed.pcOpen(0, small, true);
        // Some twenty pieces, far below the size that counts as large.
        QString slow = write(dir + "/slow.bmp", picture(300, 360));
        QVERIFY(QFileInfo(slow).size() > 16 * ImgEngine::kReadPiece);
        QVERIFY(QFileInfo(slow).size() < ImgEngine::ThreadArea());
        ReadHold hold("picture-fetch"); // the disk is long in giving the first piece
        const auto unhook = qScopeGuard([&] {
            hold.end();
            Prompt::SetEnding(false);
        });
        // A timer of the window's: it fires only while the window's events run.
        int ticks = 0;
        QTimer tick;
        tick.setInterval(1);
        connect(&tick, &QTimer::timeout, &ed, [&] {
            if (!hold.held() || ticks++)
                return;
            if (how == "end") {
                Prompt::SetEnding(true);
                Prompt::CloseAll();
            } else if (how == "read")
                hold.release();
        });
        bool shown = false;
        connect(&ed, &uPcE::eDecoding, this, [&](QProgressDialog* w) {
            shown = true;
            if (how == "cancel")
                w->findChild<QPushButton*>()->click();
        });
        tick.start();
        ed.pcOpen(0, slow, true);
        tick.stop();
        const bool stillHeld = !hold.stuck();
        hold.end();
        QVERIFY2(ticks > 0, "the window's events did not run while the read waited");
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        if (how == "read") {
            QCOMPARE(ed.prFile(), slow);
            QCOMPARE(ed.GetObject()->Width(), 300);
            return;
        }
        QVERIFY(how != "cancel" || shown);
        QVERIFY(stillHeld); // the window came back while the read waited for its piece
        QCOMPARE(hold.rowsAfter(), 0); // stopped at its next piece, not read to the end
        QCOMPARE(ed.prFile(), small);
    }

    // An edit and its undo on a large picture run off the window thread with the
    // wait display; its cancel leaves the picture, its undo history and its state
    // as they were. (The size that counts as large is lowered for the test.)
    void largeEditsRunOffTheWindowThread()
    {
        ImgEngine::SetThreadArea(1000);
        uPcE ed;
        ed.cOn(nullptr, wrk());
        QString f = write(dir + "/e.bmp", picture(120, 90));
        ed.pcOpen(0, f, true);
        const QImage before = ed.GetObject()->ToQImage();
        int shown = 0;
        bool cancelNext = false, eventsRan = false;
        connect(&ed, &uPcE::eDecoding, this, [&](QProgressDialog* w) {
            ++shown;
            QVERIFY(w->isVisible() && w->isModal());
            QTimer::singleShot(0, this, [&eventsRan] { eventsRan = true; });
            if (cancelNext && shown == 2) // the first display is the undo copy's, the second the blur's
                w->findChild<QPushButton*>()->click();
        });
        cancelNext = true;
        ed.pcAct("補正", "ぼかし");
        QCOMPARE(shown, 2);
        QVERIFY(eventsRan);
        QCOMPARE(ed.GetObject()->ToQImage(), before);
        QCOMPARE(ed.UndoCount(), 0);
        QCOMPARE(ed.EdtMode(), QString("読込"));
        QVERIFY(Prompt::Script::AskedAll().isEmpty());

        cancelNext = false;
        shown = 0;
        ed.pcAct("補正", "ぼかし");
        QCOMPARE(shown, 2);
        QVERIFY(ed.GetObject()->ToQImage() != before);
        QCOMPARE(ed.UndoCount(), 1);
        ed.pcAct("画像編集", "編集を一つ戻す");
        QCOMPARE(shown, 3);
        QCOMPARE(ed.GetObject()->ToQImage(), before);
        ImgEngine::SetThreadArea(0);
    }

    // Our own pixel loops look at the cancel between rows: a cancel stops them
    // where they are and the picture stays as it was.
    void ownEffectsStopOnCancel_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("item");
        for (const char* item : {"ｴﾝﾎﾞｽ", "輪郭", "波", "波紋", "ﾚﾝｽﾞ", "ｷｬﾝﾊﾞｽ", "ﾓｰｼｮﾝ"})
            QTest::newRow(item) << "効果" << QString(item);
        QTest::newRow("ｽﾌﾟﾗｲﾝ補正") << "補正"
                                    << "ｽﾌﾟﾗｲﾝ補正";
    }

    void ownEffectsStopOnCancel()
    {
        QFETCH(QString, group);
        QFETCH(QString, item);
        ImgEngine::SetThreadArea(1000);
        uPcE ed;
        ed.cOn(nullptr, wrk());
        QString f = write(dir + "/c.bmp", picture(120, 90));
        ed.pcOpen(0, f, true);
        ImgEngine* eng = ed.GetObject();
        const QImage before = eng->ToQImage();
        // The cancel comes while the worker is at the tenth row.
        std::atomic_int rows{0};
        ImgOps::SetRowHook([&] {
            if (++rows == 10)
                eng->CancelLoad();
        });
        ed.pcAct(group, item);
        ImgOps::SetRowHook({});
        ImgEngine::SetThreadArea(0);
        QCOMPARE(rows.load(), 10);
        QVERIFY(eng->Cancelled());
        QCOMPARE(eng->ToQImage(), before);
        QCOMPARE(ed.UndoCount(), 0);
        QCOMPARE(ed.EdtMode(), QString("読込"));
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
    }

    void printsAtPhysicalSize()
    {
        const QString pdfimages = QStandardPaths::findExecutable("pdfimages");
        uPcE ed;
        ed.cOn(nullptr, wrk());
        ed.pcAct("ﾌｧｲﾙ", "印刷"); // no picture: nothing happens
        QVERIFY(!QFile::exists(dir + "/print.pdf"));
        // 1200 x 600 pixels at 300 dpi: 101.6 x 50.8 mm on the page.
        QImage q(1200, 600, QImage::Format_RGB32);
        q.fill(Qt::darkBlue);
        q.setDotsPerMeterX(qRound(300 / 0.0254));
        q.setDotsPerMeterY(qRound(300 / 0.0254));
        QVERIFY(q.save(dir + "/p300.png"));
        QString f = dir + "/p300.png";
        ed.pcOpen(0, f, true);
        ed.pcAct("ﾌｧｲﾙ", "印刷");
        QVERIFY(ed.LastResult());
        QVERIFY(QFileInfo(dir + "/print.pdf").size() > 0);
        if (pdfimages.isEmpty())
            QSKIP("pdfimages (poppler-utils) is not installed: the printed size cannot be read");
        auto ppi = [&]() {
            QProcess p;
            p.start(pdfimages, {"-list", dir + "/print.pdf"});
            p.waitForFinished(TestSupport::kToolBoundMs);
            const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            const QStringList cols = lines.value(2).simplified().split(' ');
            return QPair<int, double>(cols.value(3).toInt(), cols.value(12).toDouble()); // width, x-ppi
        };
        QCOMPARE(ppi().first, 1200);
        QVERIFY2(qAbs(ppi().second - 300) <= 1, qPrintable(QString::number(ppi().second)));
        // Wider than the page at 100 dpi: shrunk to the printable width, never beyond.
        QImage wide(3000, 300, QImage::Format_RGB32);
        wide.fill(Qt::darkRed);
        wide.setDotsPerMeterX(qRound(100 / 0.0254));
        wide.setDotsPerMeterY(qRound(100 / 0.0254));
        QVERIFY(wide.save(dir + "/wide.png"));
        f = dir + "/wide.png";
        ed.pcOpen(0, f, true);
        ed.pcAct("ﾌｧｲﾙ", "印刷");
        const double mm = 3000 / ppi().second * 25.4;
        QVERIFY2(mm > 150 && mm <= 210, qPrintable(QString::number(mm)));
    }

    void conversionLeavesTheEditorAlone()
    {
        uPcE ed;
        ed.cOn(nullptr, wrk());
        QString f = write(dir + "/held.bmp", picture(30, 20));
        ed.pcOpen(0, f, true);
        ed.pcAct("明度", "暗く");
        const QImage held = ed.GetObject()->ToQImage();
        const QString src = write(dir + "/src.bmp", picture(50, 40));
        int q = 0;
        ed.aeCnvPic(src, dir + "/out.GIF", q);
        QCOMPARE(q, 100);
        QImageReader gif(dir + "/out.GIF");
        QCOMPARE(gif.format(), QByteArray("gif"));
        QCOMPARE(gif.size(), QSize(50, 40));
        ed.aeCnvPic(src, dir + "/noext", q);
        QCOMPARE(QImageReader(dir + "/noext").format(), QByteArray("jpeg"));
        // The editor's picture, file and edit state are as they were.
        QCOMPARE(ed.GetObject()->ToQImage(), held);
        QCOMPARE(ed.prFile(), f);
        QCOMPARE(ed.EdtMode(), QString("編集"));
        // A capture replaces the picture: the save question comes first, and Cancel keeps it.
        Prompt::Script::Answer(Prompt::Cancel);
        ed.aeSaveCapt(dir + "/cap.png", false);
        QCOMPARE(Prompt::Script::Last().text, QString("現在の画像の変更を保存しますか"));
        QCOMPARE(ed.GetObject()->ToQImage(), held);
        QVERIFY(!QFile::exists(dir + "/cap.png"));
    }

    void scanThroughSane()
    {
        uPcE ed;
        ed.cOn(nullptr, wrk());
        // No device: the engine's message, and nothing changes.
        TestSupport::writeFile(saneDir.path() + "/dll.conf", "\n");
        ed.pcAct("ﾌｧｲﾙ", "ｽｷｬﾅｰから読込");
        QCOMPARE(Prompt::Script::Last().text, QString("ﾃﾞｰﾀｿｰｽがありません"));
        QCOMPARE(ed.GetObject()->Image(), 0);
        // SANE's test device: 25.4 x 12.7 mm at 100 dpi gives 100 x 50 pixels at 100 dpi.
        TestSupport::writeFile(saneDir.path() + "/dll.conf", "test\n");
        Prompt::Script::Dialog([](QDialog* d) {
            d->findChild<QSpinBox*>("dpi")->setValue(100);
            d->findChild<QDoubleSpinBox*>("width")->setValue(25.4);
            d->findChild<QDoubleSpinBox*>("height")->setValue(12.7);
            return int(QDialog::Accepted);
        });
        QSignalSpy files(&ed, &uPcE::eStFile);
        ed.pcAct("ﾌｧｲﾙ", "ｽｷｬﾅｰから読込");
        // (the test device rounds the area to its own steps: within two pixels)
        QVERIFY2(qAbs(ed.GetObject()->Width() - 100) <= 2 && qAbs(ed.GetObject()->Height() - 50) <= 2,
                 qPrintable(QString("%1x%2").arg(ed.GetObject()->Width()).arg(ed.GetObject()->Height())));
        QCOMPARE(ed.GetObject()->DpiX(), 100);
        QCOMPARE(files.count(), 1);
        QCOMPARE(ed.prFile(), QString());
        QCOMPARE(ed.EdtMode(), QString("読込"));
        // The source list names the test device; cancelling the options scans nothing.
        Prompt::Script::Dialog([](QDialog* d) {
            auto* list = d->findChild<QListWidget*>("devices");
            return list && list->count() > 0 && list->item(0)->data(Qt::UserRole).toString().startsWith("test:")
                ? int(QDialog::Accepted)
                : int(QDialog::Rejected);
        });
        ed.pcAct("ﾌｧｲﾙ", "ｽｷｬﾝｿｰｽ");
        QCOMPARE(Prompt::Script::Last().kind, QString("dialog"));
        Prompt::Script::Dialog([](QDialog*) { return int(QDialog::Rejected); });
        ed.pcAct("ﾌｧｲﾙ", "ｽｷｬﾅｰから読込");
        QVERIFY(ed.GetObject()->Width() > 90);
    }

    void clipboardCopyAndNew()
    {
        uPcE ed;
        ed.cOn(nullptr, wrk());
        QString f = write(dir + "/c.bmp", picture(40, 30));
        ed.pcOpen(0, f, true);
        const QImage whole = ed.GetObject()->ToQImage();
        // The selection only, at 96 dpi; the editor's picture is unchanged.
        ed.GetObject()->SetSelection(5, 6, 14, 10);
        ed.pcAct("画像編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ");
        QVERIFY(ed.LastResult());
        QCOMPARE(ed.EdtMode(), QString("読込"));
        QCOMPARE(ed.GetObject()->ToQImage(), whole);
        const QImage clip = QGuiApplication::clipboard()->image();
        QCOMPARE(clip.size(), QSize(10, 5));
        QCOMPARE(qRound(clip.dotsPerMeterX() * 0.0254), 96);
        QCOMPARE(clip.pixel(0, 0) | 0xff000000u, whole.pixel(5, 6) | 0xff000000u);

        // Pasted as new: an untitled picture of 96 dpi.
        QSignalSpy files(&ed, &uPcE::eStFile);
        ed.pcAct("画像編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから新規");
        QCOMPARE(ed.GetObject()->Width(), 10);
        QCOMPARE(ed.GetObject()->DpiX(), 96);
        QCOMPARE(ed.prFile(), QString());
        QCOMPARE(files.count(), 1);
        QCOMPARE(files.first().first().toString(), QString());
        QCOMPARE(ed.EdtMode(), QString("読込"));
        QCOMPARE(ed.DepthCode(), QString("24."));

        // A drawing goes through the viewer; cancelling it clears the editor.
        auto* md = new QMimeData;
        md->setData("image/svg+xml",
                    "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50'>"
                    "<rect width='100' height='50' fill='red'/></svg>");
        QGuiApplication::clipboard()->setMimeData(md);
        Prompt::Script::Dialog([](QDialog*) { return int(QDialog::Accepted); });
        ed.pcAct("画像編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから新規");
        QVERIFY(ed.GetObject()->Width() > 1);
        QCOMPARE(qRed(ed.GetObject()->ToQImage().pixel(1, 1)), 255);
        Prompt::Script::Dialog([](QDialog*) { return int(QDialog::Rejected); });
        ed.pcAct("画像編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから新規");
        QCOMPARE(ed.GetObject()->Image(), 0);

        // Nothing usable: the engine's message.
        QGuiApplication::clipboard()->setText("words");
        ed.pcAct("画像編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから新規");
        QCOMPARE(Prompt::Script::Last().text, QString("表示ｲﾒｰｼﾞﾃﾞｰﾀがありません"));
    }

    // A red disc on a transparent ground, written as a 32-bit PNG.
    static QImage disc()
    {
        QImage q(40, 40, QImage::Format_ARGB32);
        q.fill(Qt::transparent);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if ((x - 20) * (x - 20) + (y - 20) * (y - 20) < 100)
                    q.setPixel(x, y, qRgb(255, 0, 0));
        return q;
    }

    static QByteArray pngOf(const QImage& q)
    {
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        q.save(&buf, "PNG");
        return b;
    }

    // Transparent pixels keep their transparency where the target holds it and
    // are laid onto white where it does not: copy, paste (decoded or as a picture), print.
    void transparencyThroughClipboardAndPrint_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("copy") << "copy";
        QTest::newRow("paste picture") << "paste picture";
        QTest::newRow("paste png") << "paste png";
        QTest::newRow("print") << "print";
    }

    void transparencyThroughClipboardAndPrint()
    {
        QFETCH(QString, road);
        uPcE ed;
        ed.cOn(nullptr, wrk());
        QVERIFY(disc().save(dir + "/disc.png"));
        QString f = dir + "/disc.png";
        if (!road.startsWith("paste")) {
            ed.pcOpen(0, f, true);
            QCOMPARE(ed.DepthCode(), QString("32."));
        }
        if (road == "copy") {
            ed.pcAct("画像編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ");
            const QImage clip = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(qAlpha(clip.pixel(0, 0)), 0);
            QCOMPARE(clip.convertToFormat(QImage::Format_RGB32).pixel(0, 0), qRgb(255, 255, 255));
            QCOMPARE(clip.pixel(20, 20), qRgb(255, 0, 0));
            return;
        }
        if (road == "print") {
            const QString pdfimages = QStandardPaths::findExecutable("pdfimages");
            if (pdfimages.isEmpty())
                QSKIP("pdfimages (poppler-utils) is not installed: the printed picture cannot be read");
            ed.pcAct("ﾌｧｲﾙ", "印刷");
            QVERIFY(ed.LastResult());
            QCOMPARE(QProcess::execute(pdfimages, {"-png", dir + "/print.pdf", dir + "/printed"}), 0);
            const QImage printed(dir + "/printed-000.png");
            QVERIFY(!printed.isNull());
            // The PDF keeps the picture JPEG-compressed: a few levels off at most.
            auto near = [](QRgb a, QRgb b) {
                return qAbs(qRed(a) - qRed(b)) <= 12 && qAbs(qGreen(a) - qGreen(b)) <= 12
                    && qAbs(qBlue(a) - qBlue(b)) <= 12;
            };
            QVERIFY(near(printed.pixel(0, 0), qRgb(255, 255, 255)));
            QVERIFY(near(printed.pixel(printed.width() / 2, printed.height() / 2), qRgb(255, 0, 0)));
            return;
        }
        auto* md = new QMimeData;
        if (road == "paste png")
            md->setData("image/png", pngOf(disc()));
        else
            md->setImageData(disc());
        QGuiApplication::clipboard()->setMimeData(md);
        ed.pcAct("画像編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから新規");
        QCOMPARE(ed.GetObject()->Width(), 40);
        QCOMPARE(ed.DepthCode(), QString("32."));
        QCOMPARE(ed.GetObject()->DpiX(), 96);
        const QImage got = ed.GetObject()->ToQImage();
        QCOMPARE(qAlpha(got.pixel(0, 0)), 0);
        QCOMPARE(got.pixel(20, 20), qRgb(255, 0, 0));
    }

    // A clipboard picture is decoded by the engine: Qt's reader limit does not
    // refuse it, and a picture over the engine's budget gets the budget's message.
    void clipboardDecodesUnderTheEngineBudget()
    {
        uPcE ed;
        ed.cOn(nullptr, wrk());
        QImage photo = picture(900, 700);
        const int limit = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(1); // megabytes: smaller than this picture
        auto* md = new QMimeData;
        md->setData("image/png", pngOf(photo));
        QGuiApplication::clipboard()->setMimeData(md);
        ed.pcAct("画像編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから新規");
        QImageReader::setAllocationLimit(limit);
        QCOMPARE(ed.GetObject()->Width(), 900);
        QCOMPARE(ed.GetObject()->ToQImage().pixel(40, 10), photo.pixel(40, 10));
        QVERIFY(Prompt::Script::AskedAll().isEmpty());

        ImgEngine::SetMemoryBudget(qint64(900) * 700 * ImgEngine::kBytesPerPixel - 1);
        ed.pcAct("画像編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから新規");
        ImgEngine::SetMemoryBudget(0);
        QCOMPARE(Prompt::Script::Last().text, QString("ﾒﾓﾘｴﾗｰが発生しました"));
    }

    // Each one-click operation gives ImageMagick's pixels for the same operation:
    // `convert` on the same file, compared with `compare -metric RMSE` (the
    // normalised error at most the row's tolerance).
    void quickOperationsMatchImageMagick_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("convert");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("ぼかし") << "補正"
                                << "ぼかし" << QStringList{"-blur", "0x2"} << 0.004;
        QTest::newRow("ｼｬ-ﾌﾟ") << "補正"
                               << "ｼｬ-ﾌﾟ" << QStringList{"-unsharp", "0x1+1+0"} << 0.004;
        QTest::newRow("鮮やか") << "彩度"
                                << "鮮やか" << QStringList{"-modulate", "100,300,100"} << 0.004;
        QTest::newRow("淡く") << "彩度"
                              << "淡く" << QStringList{"-modulate", "100,40,100"} << 0.004;
        QTest::newRow("明るく") << "明度"
                                << "明るく" << QStringList{"-evaluate", "add", "31.372549%"} << 0.004;
        QTest::newRow("やや暗く") << "明度"
                                  << "やや暗く" << QStringList{"-evaluate", "subtract", "15.686275%"} << 0.004;
        QTest::newRow("色反転 RGB") << "色反転"
                                    << "Red Green Blue" << QStringList{"-negate"} << 0.0;
        QTest::newRow("色反転 Red") << "色反転"
                                    << "Red" << QStringList{"-channel", "R", "-negate", "+channel"} << 0.0;
        QTest::newRow("渦巻") << "効果"
                              << "渦巻" << QStringList{"-swirl", "360"} << 0.004;
        QTest::newRow("ﾓｻﾞｲｸ") << "効果"
                               << "ﾓｻﾞｲｸ" << QStringList{"-scale", "10%", "-scale", "1000%"} << 0.004;
        QTest::newRow("右90度") << "回転"
                                << "右90度" << QStringList{"-rotate", "90"} << 0.0;
        QTest::newRow("左180度") << "回転"
                                 << "左180度" << QStringList{"-rotate", "180"} << 0.0;
        QTest::newRow("左右反転") << "回転"
                                  << "左右反転" << QStringList{"-flop"} << 0.0;
        QTest::newRow("上下反転") << "回転"
                                  << "上下反転" << QStringList{"-flip"} << 0.0;
    }

    void quickOperationsMatchImageMagick()
    {
        QFETCH(QString, group);
        QFETCH(QString, item);
        QFETCH(QStringList, convert);
        QFETCH(double, tolerance);
        if (!QFileInfo::exists("/usr/bin/convert") || !QFileInfo::exists("/usr/bin/compare"))
            QSKIP("ImageMagick's convert and compare are not installed: nothing to compare with");
        const QString src = dir + "/src.png", ours = dir + "/ours.png", ref = dir + "/ref.png";
        QVERIFY(picture(60, 40).convertToFormat(QImage::Format_RGB32).save(src));
        uPcE ed;
        ed.cOn(nullptr, wrk());
        QString f = src;
        ed.pcOpen(0, f, true);
        ed.pcAct(group, item);
        QVERIFY(ed.LastResult());
        QVERIFY(ed.GetObject()->ToQImage().convertToFormat(QImage::Format_RGB32).save(ours));
        QCOMPARE(QProcess::execute("/usr/bin/convert", QStringList{src} + convert + QStringList{ref}), 0);
        QProcess cmp;
        cmp.start("/usr/bin/compare", {"-metric", "RMSE", ours, ref, "null:"});
        QVERIFY(cmp.waitForFinished(TestSupport::kToolBoundMs));
        // compare prints "absolute (normalised)" on its error output.
        const QString said = QString::fromUtf8(cmp.readAllStandardError());
        const double rmse = said.section('(', 1).section(')', 0, 0).toDouble();
        QVERIFY2(said.contains('(') && rmse <= tolerance, qPrintable(said));
    }

    void quickOperationsStayInTheSelection()
    {
        uPcE ed;
        ed.cOn(nullptr, wrk());
        QString f = write(dir + "/q.bmp", picture(40, 30));
        ed.pcOpen(0, f, true);
        const QImage before = ed.GetObject()->ToQImage();
        ed.GetObject()->SetSelection(5, 6, 20, 15);
        ed.pcAct("色反転", "Red");
        const QImage after = ed.GetObject()->ToQImage();
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
                if (x >= 5 && x <= 20 && y >= 6 && y <= 15)
                    QCOMPARE(b, qRgb(255 - qRed(a), qGreen(a), qBlue(a)));
                else
                    QCOMPARE(b, a);
            }
        // Turns: 256 colours go to 16 bits first and stay there; both half turns agree.
        ed.pcAct("色数", "256色(8bit)");
        ed.pcAct("回転", "右90度");
        QCOMPARE(ed.DepthCode(), QString("16."));
        QCOMPARE(ed.GetObject()->Width(), 30);
        const QImage turned = ed.GetObject()->ToQImage();
        ed.pcAct("回転", "右180度");
        const QImage r180 = ed.GetObject()->ToQImage();
        ed.pcAct("画像編集", "編集を一つ戻す");
        ed.pcAct("回転", "左180度");
        QCOMPARE(ed.GetObject()->ToQImage(), r180);
        QVERIFY(r180 != turned);
    }

    void checkSaveAndItsEvent()
    {
        uPcE ed;
        ed.cOn(nullptr, wrk());
        QCOMPARE(ed.vCheckSave(), 0);
        QCOMPARE(Prompt::Script::AskedAll().size(), 0);
        QString f = write(dir + "/c.bmp", picture(20, 20));
        ed.pcOpen(0, f, true);
        ed.pcAct("明度", "暗く");
        QSignalSpy modes(&ed, &uPcE::eEdtMode);
        Prompt::Script::Answer(Prompt::No);
        QCOMPARE(ed.vCheckSave(), int(Prompt::No));
        QCOMPARE(Prompt::Script::Last().text, QString("現在の画像の変更を保存しますか"));
        QCOMPARE(Prompt::Script::Last().style, int(Prompt::YesNoCancel));
        QCOMPARE(modes.count(), 1);
        QCOMPARE(ed.EdtMode(), QString("読込"));
        // Cancel at an open: the host hears the unchanged file again.
        ed.pcAct("明度", "暗く");
        QSignalSpy files(&ed, &uPcE::eStFile);
        Prompt::Script::Answer(Prompt::Cancel);
        QString other = write(dir + "/o.bmp", picture(8, 8));
        ed.pcOpen(1, other, false);
        QCOMPARE(files.count(), 1);
        QCOMPARE(files.first().first().toString(), f);
        QCOMPARE(ed.prFile(), f);
        // Mode 1 never asks, mode 2 saves over the file.
        ed.pcAct("編集更新", "確認無");
        QCOMPARE(ed.vCheckSave(), int(Prompt::No));
        ed.pcAct("編集更新", "自動更新");
        const QByteArray before = TestSupport::readFile(f);
        QCOMPARE(ed.vCheckSave(), int(Prompt::Yes));
        QVERIFY(TestSupport::readFile(f) != before);
        QCOMPARE(ed.EdtMode(), QString("読込"));
    }

    void settings()
    {
        uPcE ed;
        int q, u, m;
        QString d, k;
        ed.GetPram(q, u, d, m, k);
        QCOMPARE(d, QString("ｽｹｰﾙ"));
        QCOMPARE(q, 85);
        ed.SetPram(0, 2, "縦合わせ", 1, "PNG");
        ed.GetPram(q, u, d, m, k);
        QCOMPARE(q, 85);
        QCOMPARE(u, 2);
        QCOMPARE(d, QString("縦合わせ"));
        QCOMPARE(m, 1);
        QCOMPARE(k, QString("png"));
    }

    void jpegQualityPrompt_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("quality");
        QTest::newRow("150") << "150" << 100;
        QTest::newRow("5") << "5" << 20;
        QTest::newRow("text") << "abc" << 70;
        QTest::newRow("64.6") << "64.6" << 65;
        QTest::newRow("cancel") << "" << 70;
    }
    void jpegQualityPrompt()
    {
        QFETCH(QString, answer);
        QFETCH(int, quality);
        uPcE ed;
        ed.SetPram(70, 0, "ｽｹｰﾙ", 0, "jpg");
        Prompt::Script::Text(answer);
        ed.pcAct("JPG", "品質");
        QCOMPARE(Prompt::Script::Last().text, QString("JPEGの品質(20~100)を入力"));
        QCOMPARE(Prompt::Script::Last().title, QString("JPG"));
        QCOMPARE(Prompt::Script::Last().extra, QString("70"));
        QCOMPARE(ed.JpgQuality(), quality);
    }

    void undoFoldersAreOwnAndCapped()
    {
        uPcE a, b;
        a.cOn(nullptr, wrk());
        b.cOn(nullptr, wrk());
        QVERIFY(a.WorkFolder() != b.WorkFolder());
        QVERIFY(a.WorkFolder().startsWith(wrk()));
        QString f = write(dir + "/u.bmp", picture(40, 30));
        a.pcOpen(0, f, true);
        b.pcOpen(0, f, true);
        a.pcAct("明度", "明るく");
        b.pcAct("明度", "明るく");
        b.cOff();
        QCOMPARE(a.UndoCount(), 1);
        a.pcAct("画像編集", "編集を一つ戻す");
        QCOMPARE(a.UndoCount(), 0);
        QCOMPARE(a.EdtMode(), QString("読込"));
        QVERIFY(!QFileInfo::exists(b.WorkFolder()));
        // Undo copies are stored compressed, well under the uncompressed bitmap.
        const qint64 raw = 40 * 30 * 3 + 54;
        a.pcAct("明度", "やや暗く");
        const QFileInfoList first = QDir(a.WorkFolder()).entryInfoList({"$$Undo*"}, QDir::Files);
        QCOMPARE(first.size(), 1);
        QVERIFY2(first.first().size() < raw * 9 / 10, qPrintable(QString::number(first.first().size())));
        // The cap drops the oldest copies but keeps the newest.
        a.UndoCap = 3 * first.first().size() + 100;
        for (int i = 0; i < 6; ++i)
            a.pcAct("明度", "やや暗く");
        qint64 total = 0;
        const QFileInfoList kept = QDir(a.WorkFolder()).entryInfoList({"$$Undo*"}, QDir::Files);
        for (const QFileInfo& fi : kept)
            total += fi.size();
        QCOMPARE(int(kept.size()), a.UndoCount());
        QVERIFY(a.UndoCount() >= 2 && a.UndoCount() < 7);
        QVERIFY(total <= a.UndoCap);
        const QString folder = a.WorkFolder();
        a.cOff();
        QVERIFY(!QFileInfo::exists(folder));
    }
};

QTEST_MAIN(TestUPcE)
#include "test_upce.moc"
