// The thumbnail layout dialog and the large-thumbnail window: layout numbers
// kept within what the view shows, the layout kept in the settings, and files
// exchanged with the file managers through the clipboard.
#include "imageapp/FileClip.h"
#include "imageapp/ThumbPane.h"
#include "imageapp/Usr.h"
#include "imageapp/spTmS.h"
#include "imageapp/spTmb.h"
#include "core/shared/Globals.h"
#include "core/shared/yIni.h"
#include "platform/base/Prompt.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

// Drives the layout dialog, the clipboard exchange, the paste and the large-thumbnail window
// through their own entry points, with Prompt::Script standing in for the user. A dialog action or
// an answer is queued before the call that will ask for it, so the order of the queue has to match
// the order of the questions. Each test begins in init(), which makes a fresh home, points gUsrFd
// into it and loads the settings anew, because gUsrFd and the yIni instance are shared by the
// whole process.
class TestLargeThumbs : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString dir;

    // The folder is made first because QImage::save does not create missing folders. A failed
    // QVERIFY in here returns from this helper only: the test is marked as failed, but its caller
    // carries on.
    void picture(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QImage img(20, 10, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(path));
    }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName("Fotrel"); }
    void init()
    {
        home = TestSupport::freshHome();
        dir = home->path();
        // The closing slash is needed, since names such as "Thumb" and "User.xml" are appended to
        // it directly.
        gUsrFd = dir + "/ud/";
        QDir().mkpath(gUsrFd + "Thumb");
        // Released before inst() is called, so that settings held from the test before do not
        // carry over into this home.
        yIni::release();
        bool ok = false;
        yIni::inst().GetTxt(gUsrFd + "User.xml", ok);
    }

    void layoutNumbersAreKeptInRange_data()
    {
        QTest::addColumn<QString>("cl");
        QTest::addColumn<QString>("rw");
        QTest::addColumn<QString>("sz");
        QTest::addColumn<QList<int>>("want");
        QTest::newRow("plain") << "4"
                               << "6"
                               << "150" << QList<int>{4, 6, 150};
        // Rounding goes to the nearest whole number: cutting off the fraction would give 2, 3 and
        // 99 here.
        QTest::newRow("rounded") << "2.6"
                                 << "3.4"
                                 << "99.5" << QList<int>{3, 3, 100};
        QTest::newRow("zero and negative") << "0"
                                           << "-3"
                                           << "-10" << QList<int>{1, 1, 16};
        // Text that is no number, or no text, ends at the same lower limits as zero: 1 column, 1
        // row, 16 pixels.
        QTest::newRow("not numbers") << "abc"
                                     << ""
                                     << "x" << QList<int>{1, 1, 16};
        // The upper limits are 50, 50 and 1024; 51 is the first row count past its limit.
        QTest::newRow("too large") << "900"
                                   << "51"
                                   << "99999" << QList<int>{50, 50, 1024};
    }
    void layoutNumbersAreKeptInRange()
    {
        QFETCH(QString, cl);
        QFETCH(QString, rw);
        QFETCH(QString, sz);
        QFETCH(QList<int>, want);
        // No data row expects a size of 200, so arguments left untouched by the dialog cannot
        // pass.
        int c = 3, r = 5, s = 200;
        bool fn = false;
        // Queued before Act, which opens the dialog. The function fills in the fields as a user
        // would, and its return value is the dialog's result.
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* t = qobject_cast<spTmb*>(d);
            t->Fields->txCL->setText(cl);
            t->Fields->txRw->setText(rw);
            t->Fields->txSz->setText(sz);
            t->Fields->chFn->setChecked(true);
            return int(QDialog::Accepted);
        });
        QVERIFY(spTmb::Act(c, r, s, fn));
        QCOMPARE((QList<int>{c, r, s}), want);
        QVERIFY(fn);
        // Cancel, or the close box, changes nothing.
        Prompt::Script::Dialog([](QDialog* d) {
            // No data row expects 9 columns, so a refused dialog that still wrote its fields would
            // show in c.
            qobject_cast<spTmb*>(d)->Fields->txCL->setText("9");
            return int(QDialog::Rejected);
        });
        QVERIFY(!spTmb::Act(c, r, s, fn));
        QCOMPARE(c, want[0]);
    }

    void clipboardFollowsTheFileManagers_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QByteArray>("gnome");
        QTest::addColumn<QByteArray>("kde");
        QTest::newRow("copy") << false << QByteArray("copy") << QByteArray("0");
        QTest::newRow("cut") << true << QByteArray("cut") << QByteArray("1");
    }
    void clipboardFollowsTheFileManagers()
    {
        QFETCH(bool, cut);
        // The names hold a space, a letter outside ASCII and a "#", which would start a fragment
        // in a URL left unencoded; they come back whole only if encoded and decoded as URLs.
        const QStringList files = {dir + "/a b.png", dir + "/ü#1.png"};
        FileClip::Set(files, cut);
        const QMimeData* md = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(md->urls().size(), 2);
        const QList<QByteArray> lines = md->data("x-special/gnome-copied-files").split('\n');
        QTEST(lines.value(0), "gnome");
        QCOMPARE(QUrl::fromEncoded(lines.value(1)).toLocalFile(), files[0]);
        QTEST(md->data("application/x-kde-cutselection"), "kde");
        QStringList back;
        QCOMPARE(FileClip::Get(back), cut ? FileClip::Effect::Move : FileClip::Effect::Copy);
        QCOMPARE(back, files);
        // A plain list of files from another program is a copy.
        auto* plain = new QMimeData();
        plain->setUrls({QUrl::fromLocalFile(files[0])});
        // The clipboard takes ownership of the object, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(plain);
        QCOMPARE(FileClip::Get(back), FileClip::Effect::Copy);
        QGuiApplication::clipboard()->clear();
        QCOMPARE(FileClip::Get(back), FileClip::Effect::None);
    }

    void pasteAsksBeforeOverwriting()
    {
        const QString src = dir + "/src", dst = dir + "/dst";
        TestSupport::writeFile(src + "/a.png", "new a");
        TestSupport::writeFile(src + "/b.png", "new b");
        TestSupport::writeFile(src + "/c.png", "new c");
        TestSupport::writeFile(dst + "/a.png", "old a");
        TestSupport::writeFile(dst + "/b.png", "old b");
        const QStringList files = {src + "/a.png", src + "/b.png", src + "/c.png"};
        // a: keep the old one; b: overwrite; c: no conflict.
        Prompt::Script::Answer(Prompt::No);
        // Answers are used up in the order of the conflicts, a and then b. The 2 returned below
        // counts the files copied, b and c, and leaves out the one declined.
        Prompt::Script::Answer(Prompt::Yes);
        QCOMPARE(FileClip::Paste(files, FileClip::Effect::Copy, dst), 2);
        QCOMPARE(TestSupport::readFile(dst + "/a.png"), QByteArray("old a"));
        QCOMPARE(TestSupport::readFile(dst + "/b.png"), QByteArray("new b"));
        QCOMPARE(TestSupport::readFile(dst + "/c.png"), QByteArray("new c"));
        // The last question is still the one about b, which shows that c was copied without
        // asking.
        QCOMPARE(Prompt::Script::Last().text, QString("b.png は既にあります。上書きしますか?"));
        QVERIFY(QFileInfo::exists(src + "/b.png"));
        // A cut moves; Cancel stops before the rest.
        TestSupport::writeFile(src + "/d.png", "d");
        Prompt::Script::Answer(Prompt::Cancel);
        // The conflict on a.png meets the Cancel, so d.png stays in the source folder although
        // nothing of that name is in the way.
        QCOMPARE(FileClip::Paste({src + "/a.png", src + "/d.png"}, FileClip::Effect::Move, dst), 0);
        QVERIFY(QFileInfo::exists(src + "/d.png"));
        // No answer is queued for this call, because dst has no d.png yet.
        QCOMPARE(FileClip::Paste({src + "/d.png"}, FileClip::Effect::Move, dst), 1);
        QVERIFY(!QFileInfo::exists(src + "/d.png"));
        QVERIFY(QFileInfo::exists(dst + "/d.png"));
    }

    void largeWindowKeepsItsLayoutAndExchangesFiles()
    {
        const QString fd = dir + "/pics", other = dir + "/other";
        picture(fd + "/1.png");
        picture(fd + "/2.png");
        QDir().mkpath(other);
        QWidget owner;
        owner.setGeometry(100, 80, 800, 600);
        // Closed with the close box: "" comes back, the layout is kept.
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* w = qobject_cast<spTmS*>(d);
            // On failure QCOMPARE returns without a value, which a function returning int does not
            // allow, so the checks sit in a void lambda called on the spot. A failed check leaves
            // only that lambda, and the dialog still gets closed.
            [&] {
                QCOMPARE(w->geometry(), QRect(100, 80, 784, 594));
                QCOMPARE(w->Fields->txCL->text(), QString("3"));
            }();
            // The same lower limit holds here as in the layout dialog: "0" becomes 1, seen in
            // PerRow after the click and later in the settings.
            w->Fields->txCL->setText("0");
            w->Fields->txSz->setText("64");
            w->ssRbn_Click();
            [&] { QCOMPARE(w->IkThumb->PerRow, 1); }();
            return int(QDialog::Rejected);
        });
        QCOMPARE(spTmS::Act(&owner, fd), QString());
        yIni& ini = yIni::inst();
        ini.GetGtx("THUMB");
        // The 3 and 200 passed along differ from the values expected, so they cannot be mistaken
        // for stored ones.
        QCOMPARE(int(ini.vGtVal("列数", 3)), 1);
        QCOMPARE(int(ini.vGtVal("PC_SIZE", 200)), 64);

        // Copy from the folder, paste into another shown in the window.
        spTmS w(&owner);
        // This window is built directly and not through Act, so its folder, layout and loading are
        // set up by hand, in that order.
        w.Folder = fd;
        w.ThmbSet(false);
        w.LdThmb();
        QTRY_COMPARE_WITH_TIMEOUT(w.IkThumb->Count(), 2, TestSupport::kEventBoundMs);
        // Thumbnails are numbered from 1, so 2 is the second picture, 2.png.
        w.IkThumb->SetCurrent(2);
        QCOMPARE(w.Selection(), QStringList{fd + "/2.png"});
        w.Operate("ｺﾋﾟｰ");
        // The folder changes between the copy and the paste: the clipboard still names the file in
        // fd, while the paste goes to the folder now shown.
        w.Folder = other;
        w.Operate("貼り付け");
        QVERIFY(QFileInfo::exists(other + "/2.png"));
        QVERIFY(QFileInfo::exists(fd + "/2.png"));
        // Nothing here calls LdThmb after the paste, so the count going from 2 to 1 shows that the
        // paste reloads the list itself.
        QTRY_COMPARE_WITH_TIMEOUT(w.IkThumb->Count(), 1, TestSupport::kEventBoundMs);
        // Delete: declined keeps the file, accepted sends it to the trash.
        w.IkThumb->SetCurrent(1);
        Prompt::Script::Answer(Prompt::No);
        w.Operate("削除");
        QVERIFY(QFileInfo::exists(other + "/2.png"));
        Prompt::Script::Answer(Prompt::Yes);
        w.Operate("削除");
        QVERIFY(!QFileInfo::exists(other + "/2.png"));
        // Opening a thumbnail hands it back.
        w.Folder = fd;
        w.LdThmb();
        QTRY_COMPARE_WITH_TIMEOUT(w.IkThumb->Count(), 2, TestSupport::kEventBoundMs);
        // Select opens the thumbnail and so fills Chosen, whereas SetCurrent above only moves the
        // current one.
        w.IkThumb->Select(1);
        QCOMPARE(w.Chosen, fd + "/1.png");
    }
};

QTEST_MAIN(TestLargeThumbs)
#include "test_largethumbs.moc"
