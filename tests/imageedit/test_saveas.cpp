// The save-as dialog with format options: each format written with its options,
// the overwrite question, a failed write reported, the extension given.
#include "imageedit/spImgSV.h"
#include "platform/image/ImgEngine.h"
#include "platform/base/Prompt.h"
#include "platform/base/QtLang.h"
#include "ImgTestUtil.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QSet>
#include <QProcess>
#include <QSlider>
#include <QStandardPaths>
#include <QtTest>

using namespace ImgTestUtil;

class TestSaveAs : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString dir;

    // Runs the dialog on a picture: chooses option, quality and transparency,
    // presses "保存" and answers the file dialog with name.
    void save(int option, int quality, bool transparent, const QString& name, int depth = 0, int answer = 0)
    {
        ImgEngine e;
        const int h = e.Import(picture(60, 40));
        if (depth)
            e.ChangeDepth(depth, false, false, 128);
        if (answer) // the overwrite question comes after the file name
            Prompt::Script::Answer(answer);
        Prompt::Script::Dialog([=](QDialog* d) {
            auto* sv = static_cast<spImgSV*>(d);
            sv->Options()->button(option)->setChecked(true);
            sv->Quality()->setValue(quality);
            sv->TransparentBox()->setChecked(transparent);
            sv->SaveDtl();
            return int(QDialog::Accepted);
        });
        fileAnswer(name);
        spImgSV dlg;
        dlg.Act(h);
        ImgEngine::Free(h);
    }
    // Answers the next file dialog with name; it must not ask its own overwrite question.
    static void fileAnswer(const QString& name)
    {
        Prompt::Script::Dialog([name](QDialog* d) {
            auto* fd = qobject_cast<QFileDialog*>(d);
            if (!fd || !fd->testOption(QFileDialog::DontConfirmOverwrite)
                || fd->acceptMode() != QFileDialog::AcceptSave)
                return int(QDialog::Rejected);
            fd->selectFile(name);
            return int(QDialog::Accepted);
        });
    }
    // identify's view of a file: "interlace compression quality".
    static QString identify(const QString& path)
    {
        QProcess p;
        p.start("/usr/bin/identify", {"-format", "%[interlace] %[compression] %Q", path + "[0]"});
        p.waitForFinished(TestSupport::kToolBoundMs);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private slots:
    void init() { home = freshUser(dir, true); }

    void formatsWithTheirOptions_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("identified");
        QTest::newRow("jpeg q60") << 2 << 60 << "a.jpg"
                                  << "a.jpg"
                                  << "None JPEG 60";
        QTest::newRow("progressive, quality raised to 20") << 3 << 10 << "b"
                                                           << "b.jpg"
                                                           << "JPEG JPEG 20";
        QTest::newRow("gif interlaced") << 5 << 85 << "c.gif"
                                        << "c.gif"
                                        << "GIF LZW";
        QTest::newRow("png interlaced") << 9 << 85 << "d.png"
                                        << "d.png"
                                        << "PNG Zip";
        QTest::newRow("tiff lzw") << 7 << 85 << "e.tiff"
                                  << "e.tiff"
                                  << "None LZW";
        QTest::newRow("bmp rle keeps a wrong spelling? no: gets its own") << 0 << 85 << "f.png"
                                                                          << "f.png.bmp"
                                                                          << "None None";
    }
    void formatsWithTheirOptions()
    {
        QFETCH(int, option);
        QFETCH(int, quality);
        QFETCH(QString, name);
        QFETCH(QString, written);
        QFETCH(QString, identified);
        if (!QFileInfo::exists("/usr/bin/identify"))
            QSKIP("ImageMagick's identify is not installed: the written options cannot be read");
        save(option, quality, false, dir + "/" + name);
        QVERIFY(QFileInfo::exists(dir + "/" + written));
        QVERIFY2(identify(dir + "/" + written).startsWith(identified), qPrintable(identify(dir + "/" + written)));
    }

    void overwriteAndFailures()
    {
        const QString path = dir + "/keep.png";
        TestSupport::writeFile(path, "old");
        // Asked before overwriting; No keeps the file.
        save(8, 85, false, path, 0, Prompt::No);
        QVERIFY(Prompt::Script::Last().text.contains("上書きしますか"));
        // Asked once, ours: the file dialog (answered only when told not to ask) asked none.
        int questions = 0;
        for (const Prompt::Asked& a : Prompt::Script::AskedAll())
            questions += a.kind == "msg";
        QCOMPARE(questions, 1);
        QCOMPARE(TestSupport::readFile(path), QByteArray("old"));
        // A missing folder: the failure is told.
        save(8, 85, false, dir + "/missing/x.png");
        QCOMPARE(Prompt::Script::Last().text.left(10), QString("ﾌｧｲﾙが作成できません").left(10));
        QVERIFY(!QFileInfo::exists(dir + "/missing/x.png"));
        // A transparent colour for PNG: black pixels become transparent.
        save(8, 85, true, dir + "/t.png");
        QCOMPARE(QImage(dir + "/t.png").hasAlphaChannel(), true);
    }

    // Picking a transparent colour while GIF is chosen reads it from a scratch
    // copy: a later PNG holds the picture's own colours, not 256 of them.
    void pickedColourLeavesThePictureWhole()
    {
        ImgEngine e;
        const int h = e.Import(picture(60, 40));
        const QString path = dir + "/photo.png";
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* sv = static_cast<spImgSV*>(d);
            sv->Options()->button(4)->setChecked(true); // GIF
            sv->findChild<ImgEngine*>()->emitClick(1, 30, 10);
            sv->Options()->button(8)->setChecked(true); // PNG
            sv->SaveDtl();
            return int(QDialog::Accepted);
        });
        fileAnswer(path);
        spImgSV dlg;
        dlg.Act(h);
        QSet<QRgb> colours;
        const QImage saved = QImage(path).convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < saved.height(); ++y)
            for (int x = 0; x < saved.width(); ++x)
                colours.insert(saved.pixel(x, y));
        QSet<QRgb> own;
        const QImage orig = e.ToQImage(h).convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < orig.height(); ++y)
            for (int x = 0; x < orig.width(); ++x)
                own.insert(orig.pixel(x, y));
        QVERIFY(own.size() > 256);
        QCOMPARE(colours.size(), own.size());
        ImgEngine::Free(h);
    }

    // Qt's own dialogs and buttons speak Japanese, as the programs do.
    void qtDialogsSpeakJapanese()
    {
        if (!QtLang::LoadJapanese())
            QSKIP("Qt's translations (qt6-translations-l10n) are not installed");
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("キャンセル"));
    }
};

QTEST_MAIN(TestSaveAs)
#include "test_saveas.moc"
