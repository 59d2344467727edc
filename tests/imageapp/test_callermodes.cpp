// Fotrel for a caller: the three parameter files, what each mode returns, the
// refused cases, checked by reading the record bytes. A driver plays the user
// once the window waits for the choice.
#include "imageapp/Usr.h"
#include "imageapp/UsrMain.h"
#include "imageapp/fmMain.h"
#include "imageapp/ppPic.h"
#include "imageapp/uTrP.h"
#include "imageedit/KeptEdit.h"
#include "imageedit/uPcE.h"
#include "platform/image/ImgEngine.h"
#include "platform/base/Codec.h"
#include "core/shared/Globals.h"
#include "core/shared/PicRecord.h"
#include "platform/base/Prompt.h"
#include "platform/sys/SessionEnd.h"
#include "core/shared/yIni.h"
#include "RealProgram.h"
#include "TestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <functional>

namespace {
// Draws one pixel in each column over the fill, so the picture is not of one colour. The row is x
// % h, which keeps it inside a picture wider than high: with 64 x 48, column 50 lands on row 2. A
// failed save is recorded, but QVERIFY returns from this helper alone and the calling test goes
// on.
void picture(const QString& path, QColor c = QColor(30, 120, 200), int w = 64, int h = 48)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    for (int x = 0; x < w; ++x)
        img.setPixel(x, x % h, qRgb(x * 4 % 256, 200, 90));
    QVERIFY(img.save(path));
}

// The text fields of the records are filled up with spaces, not with NUL bytes, so the byte checks
// compare the rest of a field with this.
QByteArray blanks(int n) { return QByteArray(n, ' '); }

} // namespace

// Each test gets a home folder of its own in init(), writes a parameter file there, makes a main
// window and hands the file to one of the Usr::Prm calls. Such a call returns after the choice has
// been made, so the user's part has to be set up before it. What comes back is then read from the
// file.
class TestCallerModes : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString dir;

    // A fresh main window the way start-up makes it.
    fmMain* window()
    {
        // The window is made known to Usr before IniScrn and before a start call, as these work on
        // Usr's main window. The tests do not delete it: it goes when the program part ends, and
        // settle() carries that deletion out.
        auto* fm = new fmMain();
        Usr::SetMainWnd(fm);
        Usr::IniScrn(fm);
        gRun = true;
        return fm;
    }

    // Plays the user once the window waits; gives up (closing without a picture)
    // when that never happens.
    void whenWaiting(fmMain* fm, std::function<void(fmMain*)> fn)
    {
        // The QPointer turns null when the window is deleted. Should that happen before it waits,
        // the timer removes itself and fn does not run.
        QPointer<fmMain> p(fm);
        auto* t = new QTimer(this);
        t->setInterval(5);
        connect(t, &QTimer::timeout, this, [p, fn, t] {
            if (!p) {
                t->deleteLater();
                return;
            }
            if (p->Waiting()) {
                // Stopped before fn runs: fn opens pictures and gives commands, and if one of them
                // lets events through, a running timer would call fn a second time. The timer is
                // removed with deleteLater because this code is running from its own signal.
                t->stop();
                t->deleteLater();
                fn(p);
            }
        });
        t->start();
    }
    // Must come before the Usr::Prm call it is meant for, since the timer behind it fires inside
    // that call. An empty picturePath leaves the editor as the start filled it.
    void choose(fmMain* fm, const QString& picturePath, const QString& choice)
    {
        whenWaiting(fm, [picturePath, choice](fmMain* w) {
            if (!picturePath.isEmpty()) {
                // The captured path is const inside the lambda, so pcOpen is handed a copy.
                QString p = picturePath;
                w->Editor()->pcOpen(0, p);
            }
            w->DoCmd("取込", choice);
        });
    }
    // Carries out pending deleteLater calls at once. Between the calls of a test no event loop
    // runs, so without this a closed window would still exist and the checks that Usr::MainWnd()
    // is null would fail.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Writes the request to a fixed place, so a later call in the same test replaces the earlier
    // record. Width and height of 0 are what the tests use that do not look at a preset range.
    QString htRecord(const QString& folder, const QString& pattern = "*.png", float w = 0, float h = 0)
    {
        PictureRequest r;
        r.setFolder(folder);
        r.setPattern(pattern);
        // Leaves text in the result field, so a result that comes back blank shows that the field
        // was really overwritten.
        r.setResult("*.png");
        r.setWidth(w);
        r.setHeight(h);
        const QString path = dir + "/mv/PC_HT.pdat";
        QDir().mkpath(dir + "/mv");
        QString err;
        // QVERIFY leaves its function with a plain return, which does not compile in a function
        // that returns a value. The lambda gives it a void function to leave; a failure is
        // recorded and the path is returned all the same.
        [&] { QVERIFY(r.save(path, err)); }();
        return path;
    }
    PictureRequest readHT(const QString& path)
    {
        PictureRequest r;
        QString err;
        [&] { QVERIFY(r.load(path, err)); }();
        return r;
    }
    // Runs one picture request with a choice and returns the record as it came back.
    PictureRequest runHT(const QString& folder, const QString& pattern, const QString& pic, const QString& choice)
    {
        const QString pdat = htRecord(folder, pattern);
        fmMain* fm = window();
        // Set up first, since PrmHT does not return until the choice has been made. The record is
        // read after settle(), when the window is gone.
        choose(fm, pic, choice);
        [&] { QVERIFY(Usr::PrmHT(pdat)); }();
        settle();
        return readHT(pdat);
    }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName("Fotrel"); }
    void init()
    {
        home = TestSupport::freshHome();
        dir = home->path();
        // Ends with a slash because file names are put straight behind it, as in gUsrFd +
        // "User.xml".
        gUsrFd = dir + "/ud/";
        QDir().mkpath(gUsrFd);
        gExeNm = "Fotrel";
        gCurFd.clear();
        gRootFd.clear();
        // The settings object is shared by the whole process. It is dropped after the folder has
        // changed, so that a test does not go on with the settings of the one before.
        yIni::release();
        // The clipboard outlives a test as well, and a picture left on it could turn up in the
        // next start.
        QGuiApplication::clipboard()->clear();
    }
    // Runs after a failed test too, where QVERIFY left before the test's own settle().
    void cleanup() { settle(); }

    void startKinds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::newRow("request") << "PC_HT.PDAT" << int(Usr::StartKind::NewPicture);
        QTest::newRow("request lower") << "pc_ht.pdat" << int(Usr::StartKind::NewPicture);
        QTest::newRow("edit file") << "PC_FL.pdat" << int(Usr::StartKind::EditFile);
        QTest::newRow("clipboard") << "Pc_Cp.PDat" << int(Usr::StartKind::EditClipboard);
        QTest::newRow("another record") << "X.pdat" << int(Usr::StartKind::Other);
        QTest::newRow("picture") << "a.png" << int(Usr::StartKind::Other);
    }
    void startKinds()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        // The file has to be there: the next check but one gives a missing folder with the right
        // file name and expects Other. The content does not matter, as one letter is enough for
        // each kind.
        const QString path = TestSupport::writeFile(dir + "/k/" + name, "x");
        QCOMPARE(int(Usr::Classify(path)), kind);
        QCOMPARE(int(Usr::Classify(dir + "/k/missing/PC_HT.pdat")), int(Usr::StartKind::Other));
        QCOMPARE(int(Usr::Classify(dir + "/k")), int(Usr::StartKind::Folder));
        QCOMPARE(int(Usr::Classify("")), int(Usr::StartKind::Empty));
        QCOMPARE(Usr::ExeName("/opt/x/Fotrel_DV"), QString("Fotrel"));
        // The text is cut at the first NUL and then trimmed at both ends, so the "zz" behind the
        // NUL is dropped while the blank between a and b stays.
        QCOMPARE(Usr::TrimNul(QString("  a b ") + QChar(0) + "zz"), QString("a b"));
    }

    void standaloneStartChoosesTheFile()
    {
        // The second file by name is opened, so a browser that simply took the first of the folder
        // would be noticed.
        const QString pic = dir + "/pics/b.png";
        picture(dir + "/pics/a.png");
        picture(pic);
        fmMain* fm = window();
        Usr::OpnArg(pic);
        QCOMPARE(gCurFd, dir + "/pics");
        QCOMPARE(fm->Mode(), fmMain::cmAlone);
        QVERIFY(!fm->Waiting());
        QCOMPARE(fm->Browser()->Path(), dir + "/pics");
        QCOMPARE(fm->Editor()->prFile(), pic);
        QCOMPARE(fm->CurrentFile(), pic);
        // The end command of the file menu closes everything and saves the settings.
        fm->DoCmd("ﾌｧｲﾙ", "終了");
        // The end command leaves the deletion of the window pending; MainWnd() is null after this.
        settle();
        QVERIFY(!Usr::MainWnd());
        QString text;
        QVERIFY(Codec::readSjisFile(gUsrFd + "User.xml", text));
        QVERIFY(text.contains("<PATH>" + dir + "/pics</PATH>"));
    }

    // The start-up wait display's cancel gives up the read of a huge picture
    // (18000 pixels a side, a few dozen kilobytes on disk) while the library is
    // still at it: the main window comes up at once, empty, without a message,
    // and the picture is not read again.
    void standaloneStartCancelsTheRead()
    {
        const QString pic = dir + "/huge/white.png";
        TestSupport::writeFile(pic, TestSupport::oneBitPng(18000, 18000));
        // 18000 x 18000 are 324 million pixels, about 1.3 GB at four bytes each. With a budget of
        // 2^40 bytes the read is not turned down for its size before the cancel can be pressed.
        ImgEngine::SetMemoryBudget(qint64(1) << 40); // read on any machine: the cancel comes first
        fmMain* fm = window();
        int shown = 0;
        connect(fm->Editor(), &uPcE::eDecoding, this, [&shown](QProgressDialog* w) {
            // The button is pressed from the event loop, not from inside the signal. With the
            // display as context object the press is dropped if the display is already gone.
            ++shown;
            // pressed once the display is up and the worker reads
            QTimer::singleShot(0, w, [w] { w->findChild<QPushButton*>()->click(); });
        });
        Usr::OpnArg(pic);
        // Put back before the first check, because a failing check leaves the test and the large
        // budget would stay for the tests after it.
        ImgEngine::SetMemoryBudget(0);
        QVERIFY(fm->isVisible());
        // A second read after the cancel would have shown the display again and counted 2.
        QCOMPARE(shown, 1);
        QCOMPARE(fm->Editor()->GetObject()->Image(), 0);
        QCOMPARE(fm->Editor()->prFile(), QString());
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        fm->DoCmd("ﾌｧｲﾙ", "終了");
        settle();
        QVERIFY(!Usr::MainWnd());
    }

    void newPictureGetsTheNextNumber()
    {
        const QString out = dir + "/mv/Wrk/";
        // The numbers 002 to 006 are free here, yet 008 is expected: the new number is the highest
        // one plus one, and gaps are not filled.
        picture(out + "001.png");
        picture(out + "007.png");
        const QString pic = dir + "/in/photo.png";
        picture(pic);
        const QString pdat = htRecord(out, "*.png", 567, 567);
        // Kept to show that the fields belonging to the caller come back byte for byte.
        const QByteArray before = TestSupport::readFile(pdat);
        fmMain* fm = window();
        QString preset;
        whenWaiting(fm, [&](fmMain* w) {
            // Read while the window waits, as window and menus are gone once PrmHT has returned.
            // The expected 37.8 is 567 / 15, the record's size divided by the twips of a pixel at
            // 96 dpi.
            preset = w->Menus()->HnEx();
            QString p = pic;
            w->Editor()->pcOpen(0, p);
            w->DoCmd("取込", "選択");
        });
        QVERIFY(Usr::PrmHT(pdat));
        settle();
        QVERIFY(!Usr::MainWnd());
        QCOMPARE(preset, QString("User.Range (37.8 * 37.8 px)"));
        const QByteArray after = TestSupport::readFile(pdat);
        // The checks below follow the layout: 265 bytes of folder and pattern, 255 of result, 8 of
        // sizes and 4 of flags make 532.
        QCOMPARE(after.size(), 532);
        QCOMPARE(after.left(265), before.left(265)); // folder and pattern as they were
        QCOMPARE(after.mid(520, 8), before.mid(520, 8)); // sizes as they were
        const QByteArray result = (out + "008.png").toUtf8();
        // Lengths are counted in UTF-8 bytes, not in characters, since the field is 255 bytes long
        // whatever the path holds.
        QCOMPARE(after.mid(265, result.size()), result);
        QCOMPARE(after.mid(265 + result.size(), 255 - result.size()), blanks(255 - result.size()));
        // Two flags of two bytes each, where True is FF FF. The last one is OK; the one before it
        // tells of a GIF and stays False for a PNG. The length 4 is needed because the text starts
        // with NUL bytes.
        QCOMPARE(after.mid(528, 4), QByteArray("\x00\x00\xFF\xFF", 4));
        QVERIFY(QFileInfo(out + "008.png").isFile());
        QVERIFY(QFileInfo(gUsrFd + "User.xml").isFile()); // settings written at the end
    }

    void numbering_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty folder") << QStringList{} << "001.png";
        // Numbers are compared by value, not as text: 1000 is above 1, so 1001 follows and the
        // name grows to four digits.
        QTest::newRow("past 999") << QStringList{"001.png", "1000.png"} << "1001.png";
        // The digits at the end of a name count, so pic12 gives 13, written with three digits as
        // 013. A name without digits adds nothing.
        QTest::newRow("digits after a name") << QStringList{"abc.png", "pic12.png"} << "013.png";
        QTest::newRow("other letter case") << QStringList{"007.PNG"} << "008.png";
        // With the pattern *.png the 050.jpg is passed over, so 002.png is the highest and 003
        // comes next.
        QTest::newRow("other extensions do not count") << QStringList{"050.jpg", "002.png"} << "003.png";
    }
    void numbering()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        const QString out = dir + "/out/";
        QDir().mkpath(out);
        // Numbering goes by names, so the files need not be pictures. Their one-byte content shows
        // at the end whether one was written over.
        for (const QString& f : existing)
            TestSupport::writeFile(out + f, "x");
        const QString pic = dir + "/in/p.png";
        picture(pic);
        const PictureRequest r = runHT(out, "*.png", pic, "選択");
        QVERIFY(r.ok());
        QCOMPARE(r.result(), out + expected);
        for (const QString& f : existing)
            QCOMPARE(TestSupport::readFile(out + f), QByteArray("x")); // nothing written over
    }

    void anyExtensionByDepth()
    {
        // The folder is not made here and has no slash at its end: the save has to create it and
        // put the separator in.
        const QString out = dir + "/out";
        const QString pic = dir + "/in/p.png";
        picture(pic);
        // With a pattern that names no extension, the choice decides the format: 選択256 gives a GIF
        // and sets the record's GIF flag, 選択 gives a JPEG here.
        PictureRequest r = runHT(out, "*.*", pic, "選択256");
        QVERIFY(r.ok());
        QVERIFY(r.gif());
        QCOMPARE(r.result(), out + "/001.gif");
        QVERIFY(QFileInfo(out + "/001.gif").isFile());
        r = runHT(out, "*", pic, "選択");
        QVERIFY(r.ok());
        QVERIFY(!r.gif());
        // The 001.gif of the first run counts although the new file is a JPEG, because the pattern
        // * takes in all extensions.
        QCOMPARE(r.result(), out + "/002.jpg");
        // Asks the image reader for the format, so that a file with a .jpg name and other content
        // is noticed.
        QCOMPARE(QImageReader(out + "/002.jpg").format(), QByteArray("jpeg"));
    }

    void pictureOfTheCallersFolder()
    {
        // The steps build on each other: the folder starts with 005.png, and each later request
        // that saves a new file takes the next number, 006, 007 and 008. A step put in between
        // shifts the numbers expected after it.
        const QString out = dir + "/site";
        const QString own = out + "/005.png";
        picture(own);
        const QByteArray ownBytes = TestSupport::readFile(own);
        // An unchanged picture that already lies in the caller's folder is returned by its own
        // path; the file list below shows that no copy was made.
        PictureRequest r = runHT(out, "*.png", own, "選択");
        QVERIFY(r.ok());
        QVERIFY(!r.gif());
        QCOMPARE(r.result(), own);
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{"005.png"});
        // Only a range is wanted: a new file.
        r = runHT(out, "*.png", own, "範囲");
        QCOMPARE(r.result(), out + "/006.png");
        QCOMPARE(TestSupport::readFile(own), ownBytes);
        // A folder that only begins like the caller's is another folder.
        const QString other = dir + "/site2/a.png";
        picture(other);
        r = runHT(out, "*.png", other, "選択");
        QCOMPARE(r.result(), out + "/007.png");
        // A changed picture of the caller's folder is saved as a new file, its changes kept.
        const QString pdat = htRecord(out);
        fmMain* fm = window();
        whenWaiting(fm, [&](fmMain* w) {
            QString p = own;
            w->Editor()->pcOpen(0, p);
            // Turning 64 x 48 by a right angle gives 48 x 64, so the size of the saved file tells
            // whether the change went into it.
            w->Editor()->pcAct("回転", "右90度");
            w->DoCmd("取込", "選択");
        });
        QVERIFY(Usr::PrmHT(pdat));
        settle();
        r = readHT(pdat);
        QCOMPARE(r.result(), out + "/008.png");
        QCOMPARE(QImage(out + "/008.png").size(), QSize(48, 64));
        QCOMPARE(TestSupport::readFile(own), ownBytes);
    }

    void noPictureReturned_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("withPicture");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("message");
        QTest::newRow("not chosen") << "*.png" << true << "非選択"
                                    << "";
        // An empty choice stands for ending through the file menu instead of choosing from 取込.
        QTest::newRow("file menu end") << "*.png" << true << ""
                                       << "";
        // Choosing with an empty editor ends the request like 非選択, with no picture.
        QTest::newRow("empty editor") << "*.png" << false << "選択"
                                      << "";
        // The pattern may hold a file name part alone. With a folder in it the save is refused
        // with a message that quotes the pattern.
        QTest::newRow("pattern with a folder") << "../*.png" << true << "選択"
                                               << "画像の保存先のﾌｧｲﾙ名の指定が正しくありません\n../*.png";
        QTest::newRow("pattern with a name") << "a/b.png" << true << "選択"
                                             << "画像の保存先のﾌｧｲﾙ名の指定が正しくありません\na/b.png";
    }
    void noPictureReturned()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, withPicture);
        QFETCH(QString, choice);
        QFETCH(QString, message);
        const QString out = dir + "/out";
        const QString pic = dir + "/in/p.png";
        picture(pic);
        const QString pdat = htRecord(out, pattern);
        {
            // The caller's OK flag left at True must come back False.
            PictureRequest r = readHT(pdat);
            r.setOk(true);
            QString err;
            QVERIFY(r.save(pdat, err));
        }
        fmMain* fm = window();
        whenWaiting(fm, [&](fmMain* w) {
            if (withPicture) {
                QString p = pic;
                w->Editor()->pcOpen(0, p);
            }
            if (choice.isEmpty())
                w->DoCmd("ﾌｧｲﾙ", "終了");
            else
                w->DoCmd("取込", choice);
        });
        // True although no picture comes back: the return value says that the request was handled,
        // and the record's OK flag says whether there is a picture. A record that cannot be used
        // gives false, as in shortRecordIsRefused.
        QVERIFY(Usr::PrmHT(pdat));
        settle();
        const QByteArray b = TestSupport::readFile(pdat);
        // Blank, although htRecord left "*.png" in this field.
        QCOMPARE(b.mid(265, 255), blanks(255));
        QCOMPARE(b.mid(528, 4), QByteArray(4, '\0'));
        QVERIFY(QDir(out).entryList(QDir::Files).isEmpty());
        if (!message.isEmpty())
            QCOMPARE(Prompt::Script::Last().text, message);
    }

    void pathTooLongForTheRecord()
    {
        // Makes a folder path of exactly 250 characters: dir, one slash and 249 - dir.size()
        // letters. It still goes into the record, but "/001.png" adds 8 and the result would need
        // 258 bytes in a field of 255. The refusal must come before anything is written.
        const QString out = dir + "/" + QString(249 - dir.size(), 'd');
        QCOMPARE(out.size(), 250);
        const QString pic = dir + "/in/p.png";
        picture(pic);
        const PictureRequest r = runHT(out, "*.png", pic, "選択");
        QVERIFY(!r.ok());
        QVERIFY(r.result().isEmpty());
        QVERIFY(Prompt::Script::Last().text.startsWith("画像の保存先のﾊﾟｽが長すぎるか"));
        QVERIFY(QDir(out).entryList(QDir::Files).isEmpty());
    }

    void shortRecordIsRefused()
    {
        // 100 bytes are fewer than the 532 of a whole record. The start is refused, the window
        // closed, and the file left as it was, with no answer written into it.
        const QString pdat = TestSupport::writeFile(dir + "/mv/PC_HT.pdat", QByteArray(100, 'a'));
        window();
        QVERIFY(!Usr::PrmHT(pdat));
        settle();
        QVERIFY(!Usr::MainWnd());
        QVERIFY(Prompt::Script::Last().text.startsWith("ﾊﾟﾗﾒﾀﾌｧｲﾙの長さが足りません"));
        QCOMPARE(TestSupport::readFile(pdat), QByteArray(100, 'a'));
    }

    void editNamedFile()
    {
        const QString named = dir + "/doc/blue.png";
        picture(named, Qt::blue);
        // A picture on the clipboard does not replace the file the caller named.
        QImage red(20, 20, QImage::Format_RGB32);
        red.fill(Qt::red);
        QGuiApplication::clipboard()->setImage(red);
        PictureEditRequest rec;
        QVERIFY(rec.setPath(named));
        rec.setOpen(true);
        rec.setDpi(300);
        const QString pdat = dir + "/PC_FL.pdat";
        QString err;
        QVERIFY(rec.save(pdat, err));
        fmMain* fm = window();
        QString held;
        whenWaiting(fm, [&](fmMain* w) {
            // Taken before the turn, to show which picture the start had opened by itself.
            held = w->Editor()->prFile();
            w->Editor()->pcAct("回転", "右90度");
            w->DoCmd("取込", "選択");
        });
        QVERIFY(Usr::PrmFL(pdat));
        settle();
        QCOMPARE(held, named);
        PictureEditRequest back;
        QVERIFY(back.load(pdat, err));
        QVERIFY(back.ok());
        // The caller's path stays in the record, filled up with blanks to 255 bytes; the picture
        // is saved over the named file, not under a new number.
        QCOMPARE(back.bytes().left(named.toUtf8().size()), named.toUtf8());
        QCOMPARE(back.bytes().mid(named.toUtf8().size(), 255 - named.toUtf8().size()),
                 blanks(255 - named.toUtf8().size()));
        const QImage saved(named);
        QCOMPARE(saved.size(), QSize(48, 64));
        // PNG keeps the resolution in whole dots per metre. 300 dpi is stored as 11811, which
        // gives 299.9994 when multiplied by 0.0254, hence the rounding.
        QCOMPARE(qRound(saved.dotsPerMeterX() * 0.0254), 300);
    }

    // いいえ to what the save would lose keeps the user in Fotrel with the
    // picture: nothing written, the caller still waiting; a second choice
    // answered はい returns the picture.
    void declinedLossKeepsTheUserHere()
    {
        const QString out = dir + "/mv/Wrk/";
        const QString pic = dir + "/in/deep.png";
        QDir().mkpath(dir + "/in");
        QImage deep(40, 30, QImage::Format_RGBA64);
        deep.fill(QColor(30, 120, 200));
        QVERIFY(deep.save(pic));
        // In a PNG the bit depth is byte 24, behind 8 bytes of signature, 8 of chunk length and
        // type, and 4 each of width and height. Without 16 bits in the file there would be no loss
        // to ask about.
        QCOMPARE(int(uchar(TestSupport::readFile(pic).at(24))), 16); // 16 bits a channel in the file
        const QString pdat = htRecord(out, "*.png");
        fmMain* fm = window();
        // The states are collected here and checked after PrmHT. A failing check inside the
        // callback would leave it before the second choice, and PrmHT would go on waiting.
        bool stillWaiting = false, visible = false;
        QString held, asked;
        // Starts at -1, so a callback that never ran is not taken for an empty folder.
        int filesAfterNo = -1;
        whenWaiting(fm, [&](fmMain* w) {
            QString p = pic;
            w->Editor()->pcOpen(0, p);
            // The answer is laid ready before the command, because the question is asked and
            // answered while DoCmd runs.
            Prompt::Script::Answer(Prompt::No);
            w->DoCmd("取込", "選択");
            asked = Prompt::Script::Last().text;
            stillWaiting = w->Waiting();
            visible = w->isVisible();
            held = w->Editor()->prFile();
            filesAfterNo = int(QDir(out).entryList(QDir::Files).size());
            Prompt::Script::Answer(Prompt::Yes);
            w->DoCmd("取込", "選択");
        });
        QVERIFY(Usr::PrmHT(pdat));
        settle();
        QCOMPARE(asked, QString("16ﾋﾞｯﾄ/ﾁｬﾝﾈﾙの階調 は保存時に失われます。保存しますか"));
        QVERIFY(stillWaiting);
        QVERIFY(visible);
        QCOMPARE(held, pic);
        QCOMPARE(filesAfterNo, 0);
        const PictureRequest r = readHT(pdat);
        QVERIFY(r.ok());
        QCOMPARE(r.result(), out + "001.png");
        QVERIFY(QFileInfo(out + "001.png").isFile());
    }

    void refusedSaveIsNoAnswer()
    {
        // A named file whose format cannot be written: the caller hears OK False.
        const QString named = dir + "/doc/pic.tga";
        QDir().mkpath(dir + "/doc");
        QImage img(16, 8, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(img.save(dir + "/doc/src.png"));
        // PNG data under a .tga name: the start can open it, while the save goes by the extension
        // and has to refuse.
        QVERIFY(QFile::copy(dir + "/doc/src.png", named));
        PictureEditRequest rec;
        QVERIFY(rec.setPath(named));
        rec.setOpen(true);
        const QString pdat = dir + "/PC_FL.pdat";
        QString err;
        QVERIFY(rec.save(pdat, err));
        fmMain* fm = window();
        whenWaiting(fm, [&](fmMain* w) {
            // The turn makes a save necessary.
            w->Editor()->pcAct("回転", "右90度");
            w->DoCmd("取込", "選択");
        });
        QVERIFY(Usr::PrmFL(pdat));
        settle();
        QCOMPARE(Prompt::Script::Last().text, QString("拡張子 .tga の形式では保存できません"));
        PictureEditRequest back;
        QVERIFY(back.load(pdat, err));
        QVERIFY(!back.ok());
    }

    void startOutsideTheTreeRoot()
    {
        // The stored root does not reach the picture's folder: it opens all the same,
        // and the stored root stays the user's.
        QTemporaryDir elsewhere;
        const QString pic = elsewhere.path() + "/pics/rocket.png";
        picture(pic);
        QDir().mkpath(dir + "/myroot");
        // Stores the root in the settings file as the program would: load the file, take the
        // group, set the value, put the group back, write the file. The release afterwards makes
        // the start read it again.
        yIni& ini = yIni::inst();
        bool read = false;
        ini.GetTxt(gUsrFd + "User.xml", read);
        ini.GetGtx("設定");
        ini.SetVal("ROOT", dir + "/myroot");
        ini.SetGtx();
        ini.SetTxt();
        yIni::release();
        fmMain* fm = window();
        Usr::OpnArg(pic);
        QCOMPARE(fm->Browser()->Path(), elsewhere.path() + "/pics");
        QCOMPARE(fm->Editor()->prFile(), pic);
        fm->DoCmd("ﾌｧｲﾙ", "終了");
        settle();
        QString text;
        QVERIFY(Codec::readSjisFile(gUsrFd + "User.xml", text));
        QVERIFY(text.contains("<ROOT>" + dir + "/myroot</ROOT>"));

        // A path that is not there is told.
        window();
        Usr::OpnArg(elsewhere.path() + "/nothing.png");
        QVERIFY(Prompt::Script::Last().text.startsWith("ﾌｧｲﾙが見つかりません"));
        // The message about the missing file leaves the window open, so it has to be ended here.
        Usr::MainWnd()->DoCmd("ﾌｧｲﾙ", "終了");
        settle();
    }

    void commandsNotBuiltAreDisabled()
    {
        ppPic menus;
        // An action carries its group and command as a list of two texts in its data. findChildren
        // goes down into the submenus, so entries at any depth are found.
        auto find = [&](const QString& g, const QString& c) -> QAction* {
            for (QMenu* top : {menus.Top(ppPic::File), menus.Top(ppPic::Edit)})
                for (QAction* a : top->findChildren<QAction*>())
                    if (a->data().toStringList() == QStringList{g, c})
                        return a;
            return nullptr;
        };
        // Shows that the search works at all; if it found nothing, the loop below would pass
        // without having checked an action.
        QVERIFY(find("ﾌｧｲﾙ", "印刷"));
        for (const auto& [g, c] : menus.Pairs())
            if (QAction* a = find(g, c); a && a->isVisible()) // a hidden action also reads disabled
                QVERIFY2(a->isEnabled() || (g == "ﾌｧｲﾙ" && c == "複写して新規") || !uPcE::IsBuilt(g, c),
                         qPrintable(g + " / " + c));
        QVERIFY(find("画像編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ")->isEnabled());
    }

    // The end of a session (SIGTERM) while Fotrel, started by a caller, waits
    // for the user's choice with an edited picture: the start returns as the
    // program's end does (main returns 0), nothing is asked, the caller hears
    // no picture and nothing of the caller's is written, and the picture is
    // kept as the editor holds it for the next start on its own.
    void sessionEndInCallerMode_data()
    {
        QTest::addColumn<QString>("record");
        QTest::newRow("new picture") << "PC_HT";
        QTest::newRow("named file") << "PC_FL";
        QTest::newRow("clipboard picture") << "PC_CP";
    }
    void sessionEndInCallerMode()
    {
        QFETCH(QString, record);
        const QString pic = dir + "/in/p.png", out = dir + "/mv/Wrk/";
        picture(pic);
        QDir().mkpath(out);
        const QByteArray picBytes = TestSupport::readFile(pic);
        QImage clip(30, 20, QImage::Format_RGB32);
        clip.fill(Qt::green);
        QGuiApplication::clipboard()->setImage(clip);
        const QString pdat = dir + "/mv/" + record + ".pdat";
        QString err;
        if (record == "PC_HT") {
            htRecord(out);
        } else if (record == "PC_FL") {
            PictureEditRequest rec;
            QVERIFY(rec.setPath(pic));
            rec.setOpen(true);
            QVERIFY(rec.save(pdat, err));
        } else {
            ClipboardEditRequest rec;
            QVERIFY(rec.save(pdat, err));
        }
        gExeNm = Usr::ExeName(QCoreApplication::applicationFilePath());
        yIni::inst().W_UserData(); // the folder the start will use
        QImage edited;
        QPointer<fmMain> fm;
        // Usr::Main makes its own window, so whenWaiting(), which needs one beforehand, cannot be
        // used. This timer looks for the main window at each turn of events until it waits.
        QTimer turn;
        turn.setInterval(0);
        connect(&turn, &QTimer::timeout, this, [&] {
            fmMain* w = Usr::MainWnd();
            if (fm || !w || !w->Waiting())
                return;
            // Set before the picture is opened and turned: fm being set is what keeps a further
            // tick from doing it all again.
            fm = w;
            // The request for a new picture starts with an empty editor; the other two records
            // bring their picture along.
            if (record == "PC_HT") {
                QString p = pic;
                w->Editor()->pcOpen(0, p);
            }
            w->Editor()->pcAct("回転", "右90度");
            // Copied before the signal, as the window may be gone when the kept file is compared.
            edited = w->Editor()->GetObject()->ToQImage();
            // Drops what was asked up to here, so the check for no questions covers the end of the
            // session alone.
            Prompt::Script::Clear();
            ::raise(SIGTERM);
        });
        turn.start();
        const bool runs = Usr::Main({pdat});
        turn.stop();
        settle();
        SessionEnd::Install({}); // the program has ended; later tests start anew
        QVERIFY(!runs);
        QVERIFY(fm.isNull() || !fm->isVisible());
        // Shows that the window was reached and the picture edited; otherwise the checks for
        // nothing asked and nothing changed would mean little.
        QVERIFY(!edited.isNull());
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        // The caller hears no picture, and nothing of its own changed.
        const QByteArray back = TestSupport::readFile(pdat);
        if (record == "PC_HT") {
            QVERIFY(!readHT(pdat).ok());
            QVERIFY(QDir(out).entryList(QDir::Files).isEmpty());
        } else if (record == "PC_FL") {
            PictureEditRequest r;
            QVERIFY(r.setBytes(back));
            QVERIFY(!r.ok());
        } else {
            ClipboardEditRequest r;
            QVERIFY(r.setBytes(back));
            QVERIFY(!r.ok());
            // Still 30 x 20. The turned picture would be 20 x 30, so the edit did not reach the
            // caller's clipboard.
            QCOMPARE(QGuiApplication::clipboard()->image().size(), clip.size());
        }
        QCOMPARE(TestSupport::readFile(pic), picBytes);
        // The edit is kept for the next start.
        const QStringList keeps = KeptEdit::All(gUsrFd + "Wrk/");
        QCOMPARE(keeps.size(), 1);
        const QString& kept = keeps.first();
        // The pixels, whatever colour space the file names.
        const auto pixels = [](const QImage& i) {
            // Both sides are brought to one format of four bytes a pixel. Rows then have no
            // filling bytes, so the whole buffer can be compared.
            const QImage a = i.convertToFormat(QImage::Format_ARGB32);
            return QByteArray(reinterpret_cast<const char*>(a.constBits()), a.sizeInBytes());
        };
        QCOMPARE(QImage(kept).size(), edited.size());
        QCOMPARE(pixels(QImage(kept)), pixels(edited));
        // The keep remembers the file the edit belongs to. A picture from the clipboard has none,
        // so the name is empty.
        QCOMPARE(uPcE::KeptFile(kept), record == "PC_CP" ? QString() : pic);
    }

    // The program as Mivory starts it, ended by SIGTERM once its window shows:
    // status 0, and the record says no picture.
    void sessionEndEndsTheCallerProgram()
    {
        const QString out = dir + "/mv/Wrk/";
        QDir().mkpath(out);
        const QString pdat = htRecord(out);
        {
            // The caller's OK flag left at True must come back False.
            PictureRequest r = readHT(pdat);
            r.setOk(true);
            QString err;
            QVERIFY(r.save(pdat, err));
        }
        // Running the real program needs outside tools; without them the test is skipped with the
        // reason, not failed.
        if (const QString why = TestSupport::RealProgram::toolsMissing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        TestSupport::RealProgram p;
        QVERIFY2(p.start("fotrel", {pdat}, {.home = dir}), qPrintable(p.why()));
        // Once its window shows, the program waits for the user's choice.
        QVERIFY2(p.shown(), "no window of the program showed");
        QVERIFY2(p.endBy(SIGTERM), "the program did not end");
        QCOMPARE(p.endFault(), QString());
        const PictureRequest r = readHT(pdat);
        QVERIFY(!r.ok());
        QVERIFY(r.result().isEmpty());
        QVERIFY(QDir(out).entryList(QDir::Files).isEmpty());
    }

    void editClipboardPicture()
    {
        QImage pic(30, 20, QImage::Format_RGB32);
        pic.fill(Qt::green);
        QGuiApplication::clipboard()->setImage(pic);
        ClipboardEditRequest rec;
        // OK starts as True, so the zero bytes checked after the first run must have been written
        // by it.
        rec.setOk(true);
        const QString pdat = dir + "/PC_CP.pdat";
        QString err;
        QVERIFY(rec.save(pdat, err));
        // Closed without taking: OK comes back False although it was True.
        fmMain* fm = window();
        bool had = false;
        whenWaiting(fm, [&](fmMain* w) {
            bool exPc, ed, rct, undo, pnw, tbar;
            int bits, tree;
            // Fills all its arguments, so each needs a variable; exPc is the one used, telling
            // whether the editor holds a picture.
            w->GtMnState(exPc, ed, rct, undo, bits, pnw, tbar, tree);
            had = exPc;
            w->DoCmd("取込", "非選択");
        });
        QVERIFY(Usr::PrmCP(pdat));
        settle();
        QVERIFY(had);
        // In this record the OK flag is bytes 10 and 11, two bytes as in the picture request: zero
        // for False, FF FF for True.
        QCOMPARE(TestSupport::readFile(pdat).mid(10, 2), QByteArray(2, '\0'));

        // Set again, so that the second run starts from the same picture whatever the first one
        // left on the clipboard.
        QGuiApplication::clipboard()->setImage(pic);
        fm = window();
        whenWaiting(fm, [&](fmMain* w) {
            w->Editor()->pcAct("回転", "右90度");
            w->DoCmd("取込", "選択");
        });
        QVERIFY(Usr::PrmCP(pdat));
        settle();
        QCOMPARE(TestSupport::readFile(pdat).mid(10, 2), QByteArray("\xFF\xFF", 2));
        // The result goes back through the clipboard, not through a file: 30 x 20 has become 20 x
        // 30.
        QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(20, 30));
    }
};

// Makes the application object and runs the private slots as tests. The moc file has to be
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestCallerModes)
#include "test_callermodes.moc"
