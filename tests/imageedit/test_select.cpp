// Selection, trim, join and shrink, with the pixel geometry of each.
#include "imageedit/uPcE.h"
#include "platform/image/ImgEngine.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "ImgTestUtil.h"
#include "TestSupport.h"

#include <QtTest>

using namespace ImgTestUtil;

// Drives the editor through the same menu texts a user picks, then checks the picture, selection,
// mode, undo count and depth code that result. Each test gets a new user folder and editor from
// init(), loads a generated picture with open(), places a selection directly on the engine and
// calls pcAct() with a menu and an item. The picture must be opened before the selection is set,
// since the selection refers to its pixels. Expected pixels come from the image that open()
// returns, so the comparison is with the picture as loaded.
class TestSelect : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString dir;
    std::unique_ptr<uPcE> ed;

    // Opens a fresh picture of a size and depth.
    QImage open(int w, int h, int depth = 0)
    {
        // The name carries size and depth, so pictures that differ in either get separate files
        // within one test's folder.
        QString f = write(dir + QString("/p%1x%2_%3.bmp").arg(w).arg(h).arg(depth), picture(w, h), depth);
        ed->pcOpen(0, f, true);
        return ed->GetObject()->ToQImage();
    }
    ImgEngine* eng() const { return ed->GetObject(); }

private slots:
    void init()
    {
        home = freshUser(dir, false);
        ed = editor(dir);
    }
    // The editor goes before the next init() replaces home, so it never outlives the folder it was
    // made for.
    void cleanup() { ed.reset(); }

    void joinRemovesTheBand_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QSize>("result");
        // The selection 10 to 19 includes both ends, so ten columns go and 100 becomes 90 at full
        // height; by rows, 50 becomes 40.
        QTest::newRow("columns") << "横方向" << QSize(90, 50);
        QTest::newRow("rows") << "縦方向" << QSize(100, 40);
    }
    void joinRemovesTheBand()
    {
        QFETCH(QString, item);
        QFETCH(QSize, result);
        const QImage src = open(100, 50);
        eng()->SetSelection(10, 10, 19, 19);
        ed->pcAct("綴じ込み", item);
        const QImage out = eng()->ToQImage();
        QCOMPARE(out.size(), result);
        QCOMPARE(ed->EdtMode(), QString("編集"));
        QCOMPARE(ed->UndoCount(), 1);
        if (item == "横方向") {
            // The pixels on both sides of the seam show that exactly the band went: 9 stays, 10
            // now holds what was at 20, and the last column comes from 99.
            QCOMPARE(out.pixel(9, 30), src.pixel(9, 30));
            QCOMPARE(out.pixel(10, 30), src.pixel(20, 30));
            QCOMPARE(out.pixel(89, 49), src.pixel(99, 49));
        } else {
            QCOMPARE(out.pixel(30, 9), src.pixel(30, 9));
            QCOMPARE(out.pixel(30, 10), src.pixel(30, 20));
            QCOMPARE(out.pixel(99, 39), src.pixel(99, 49));
        }
        // A right edge of 0 is how these tests recognise that no selection is left.
        QCOMPARE(eng()->SelRight, 0);
    }

    void joinKeepsTheDepth_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<QString>("code");
        QTest::newRow("256 colours") << 8 << "8.";
        QTest::newRow("16 greys") << 40 << "40.";
    }
    void joinKeepsTheDepth()
    {
        QFETCH(int, depth);
        QFETCH(QString, code);
        open(60, 40, depth);
        QCOMPARE(ed->DepthCode(), code);
        eng()->SetSelection(5, 5, 9, 9);
        ed->pcAct("綴じ込み", "横方向");
        // Columns 5 to 9 are five, so 60 becomes 55; the depth code must survive the rebuilt
        // picture.
        QCOMPARE(eng()->Width(), 55);
        QCOMPARE(ed->DepthCode(), code);
    }

    // Both actions must be silent here: same pixels, mode still that of a loaded picture, no undo
    // step and no message.
    void joinOrTrimWithoutSelectionDoesNothing()
    {
        const QImage src = open(30, 20);
        ed->pcAct("綴じ込み", "横方向");
        ed->pcAct("画像編集", "ﾄﾘﾐﾝｸﾞ");
        QCOMPARE(eng()->ToQImage(), src);
        QCOMPARE(ed->EdtMode(), QString("読込"));
        QCOMPARE(ed->UndoCount(), 0);
        QCOMPARE(Prompt::Script::AskedAll().size(), 0);
    }

    void trimKeepsTheSelection()
    {
        const QImage src = open(60, 40);
        eng()->SetSelection(10, 5, 29, 24);
        ed->pcAct("画像編集", "ﾄﾘﾐﾝｸﾞ");
        // Both edges count: 10 to 29 and 5 to 24 give 20 by 20, which copy() takes as width and
        // height.
        QCOMPARE(eng()->ToQImage(), src.copy(10, 5, 20, 20));
        QCOMPARE(ed->EdtMode(), QString("編集"));
        ed->pcAct("画像編集", "編集を一つ戻す");
        QCOMPARE(eng()->ToQImage(), src);
    }

    void shrink_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QRect>("sel");
        QTest::addColumn<QSize>("result");
        // Here the size is right minus left, without the extra pixel that join and trim count: 210
        // - 10 = 200, half of 400, so the height follows as 150. By height, 160 - 10 = 150 gives
        // 200 wide; "both" takes 120 by 30 without keeping the ratio.
        QTest::newRow("by width") << "横方向を基準に縮小" << QRect(QPoint(10, 10), QPoint(210, 60)) << QSize(200, 150);
        QTest::newRow("by height") << "縦方向を基準に縮小" << QRect(QPoint(10, 10), QPoint(50, 160)) << QSize(200, 150);
        QTest::newRow("both") << "縦横比率を変えて縮小" << QRect(QPoint(0, 1), QPoint(120, 31)) << QSize(120, 30);
    }
    void shrink()
    {
        QFETCH(QString, item);
        QFETCH(QRect, sel);
        QFETCH(QSize, result);
        open(400, 300);
        eng()->SetSelection(sel.left(), sel.top(), sel.right(), sel.bottom());
        ed->pcAct("ﾘｻｲｽﾞ", item);
        QCOMPARE(QSize(eng()->Width(), eng()->Height()), result);
        QCOMPARE(eng()->SelRight, 0);
    }

    void shrinkDepthsAndMessage()
    {
        open(40, 30, 8);
        // Unlike join and trim, shrinking without a selection tells the user to choose one. The
        // undo count is 1 afterwards, though the mode stays that of a loaded picture.
        ed->pcAct("ﾘｻｲｽﾞ", "横方向を基準に縮小");
        QCOMPARE(Prompt::Script::Last().text, QString("先に範囲を指定し､そのｻｲｽﾞに合わせて縮小します"));
        QCOMPARE(ed->UndoCount(), 1);
        QCOMPARE(ed->EdtMode(), QString("読込"));
        eng()->SetSelection(0, 1, 20, 10);
        ed->pcAct("ﾘｻｲｽﾞ", "横方向を基準に縮小");
        // Shrinking a picture opened at 8 leaves it at "16.", whereas one opened at 80 keeps its
        // code.
        QCOMPARE(ed->DepthCode(), QString("16."));
        open(40, 30, 80);
        eng()->SetSelection(0, 1, 20, 10);
        ed->pcAct("ﾘｻｲｽﾞ", "横方向を基準に縮小");
        QCOMPARE(ed->DepthCode(), QString("80."));
    }

    void setRectClipsToThePicture_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QRect>("sel");
        QTest::newRow("inside") << QSize(200, 100) << QSizeF(50, 30) << QRect(QPoint(10, 10), QPoint(60, 40));
        // The range starts at 10,10, so the right edge would be 10 + 50 = 60 and is cut to 40, the
        // picture's width rather than its last column, 39. The bottom, 10 + 30 = 40, just fits.
        QTest::newRow("too wide") << QSize(40, 40) << QSizeF(50, 30) << QRect(QPoint(10, 10), QPoint(40, 40));
        QTest::newRow("too large") << QSize(200, 100) << QSizeF(500, 500) << QRect(QPoint(10, 10), QPoint(200, 100));
    }
    void setRectClipsToThePicture()
    {
        QFETCH(QSize, image);
        QFETCH(QSizeF, size);
        QFETCH(QRect, sel);
        open(image.width(), image.height());
        ed->SetRect(size.width(), size.height());
        QCOMPARE(QRect(QPoint(eng()->SelLeft, eng()->SelTop), QPoint(eng()->SelRight, eng()->SelBottom)), sel);
        // The corners run clockwise from the top left, x and y in separate arrays.
        QCOMPARE(ed->CornerX(), (std::array<int, 4>{sel.left(), sel.right(), sel.right(), sel.left()}));
        QCOMPARE(ed->CornerY(), (std::array<int, 4>{sel.top(), sel.top(), sel.bottom(), sel.bottom()}));
    }

    void namedRanges()
    {
        // Colons part the entries and commas their fields. The entry without a size and the one
        // with a zero width are dropped; the others keep their order.
        ed->setUsrHani("名刺,9.1,5.5,cm:bad:A4,210,297,mm:zero,0,5,px");
        QCOMPARE(ed->UsrHani(), QString("名刺,9.1,5.5,cm:A4,210,297,mm"));
        open(2000, 1000);
        // The resolution turns centimetres into pixels: 9.1 / 2.54 * 300 is about 1075 and 5.5 /
        // 2.54 * 300 about 650, which added to the start at 10 give 1085 and 660.
        eng()->SetDpi(300, 300);
        eng()->ApplyDpi();
        ed->pcAct("範囲", "名刺(9.1 * 5.5 cm)");
        QCOMPARE(QRect(QPoint(eng()->SelLeft, eng()->SelTop), QPoint(eng()->SelRight, eng()->SelBottom)),
                 QRect(QPoint(10, 10), QPoint(1085, 660)));
        // A range in px ignores the resolution: 640 + 10 and 480 + 10.
        ed->pcAct("範囲", "User.Range (640.0 * 480.0 px)");
        QCOMPARE(QPoint(eng()->SelRight, eng()->SelBottom), QPoint(650, 490));
        ed->pcAct("範囲", "範囲のｸﾘｱ");
        QCOMPARE(eng()->SelRight, 0);
    }

    void drawnFourPointFigureSelects()
    {
        const QImage src = open(60, 40);
        ed->pcAct("画像編集", "ﾂｰﾙﾊﾞｰを表示");
        QVERIFY(ed->ToolBarShown());
        // Three points do not make a range, so the menu state must report none.
        ImgEngine::Figure three{3, {}, {}, {QPoint(1, 1), QPoint(5, 5), QPoint(9, 1)}};
        eng()->Figures = {three};
        bool pic, edited, rng, undo, pan, tb;
        int bits;
        ed->GtMnState(pic, edited, rng, undo, bits, pan, tb);
        QVERIFY(!rng);
        // Four points count as a range without any SetSelection() call; trimming cuts to their
        // bounds, both edges included, and removes the figure.
        ImgEngine::Figure four{4, {}, {}, {QPoint(10, 5), QPoint(29, 5), QPoint(29, 24), QPoint(10, 24)}};
        eng()->Figures = {four};
        ed->GtMnState(pic, edited, rng, undo, bits, pan, tb);
        QVERIFY(rng && tb);
        ed->pcAct("画像編集", "ﾄﾘﾐﾝｸﾞ");
        QCOMPARE(eng()->ToQImage(), src.copy(10, 5, 20, 20));
        QVERIFY(eng()->Figures.isEmpty());
        // The same item switches the toolbar off again.
        ed->pcAct("画像編集", "ﾂｰﾙﾊﾞｰを表示");
        QVERIFY(!ed->ToolBarShown());
    }
};

QTEST_MAIN(TestSelect)
#include "test_select.moc"
