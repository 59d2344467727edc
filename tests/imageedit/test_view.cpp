// View modes and zoom, mouse modes, toolbar and pan window, blank pictures and
// vector pictures through their viewer.
#include "imageedit/ImgHostWin.h"
#include "imageedit/sbWmf.h"
#include "imageedit/uPcE.h"
#include "platform/image/ImgEngine.h"
#include "platform/image/ImgView.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "ImgTestUtil.h"
#include "TestSupport.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace ImgTestUtil;

namespace {
// Delivers one synthetic mouse event straight to the widget. sendEvent returns only after the
// handlers have run, so a test can check the result on the next line without spinning the event
// loop. The button that changed and the buttons held are separate arguments, because handlers see
// them separately.
void mouse(QWidget* w, QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons held)
{
    QMouseEvent e(t, QPointF(p), w->mapToGlobal(QPointF(p)), b, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Press, two moves and release with the left button. The moves pass NoButton as the changed button
// and Left as held, as Qt does for real moves, and the release reports nothing held any more. The
// midpoint move gives the handler an intermediate position before the final one.
void drag(QWidget* w, QPoint from, QPoint to)
{
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void click(QWidget* w, QPoint at, Qt::MouseButton b)
{
    mouse(w, QEvent::MouseButtonPress, at, b, b);
    mouse(w, QEvent::MouseButtonRelease, at, b, Qt::NoButton);
}

// A placeable metafile of 1 x 0.5 inch: a red rectangle on white.
QByteArray wmf()
{
    // b takes the placeable header and the standard header, rec the drawing records. They are kept
    // apart because the standard header states the total length, which is known only once rec is
    // complete.
    QByteArray b;
    auto w16 = [&](int v) {
        b.append(char(v & 0xff));
        b.append(char((v >> 8) & 0xff));
    };
    auto w32 = [&](quint32 v) {
        w16(int(v & 0xffff));
        w16(int(v >> 16));
    };
    w32(0x9AC6CDD7u);
    w16(0);
    w16(0);
    w16(0);
    // Right and bottom edge, then units per inch: 1000 / 1000 gives 1 inch of width and 500 / 1000
    // gives half an inch of height.
    w16(1000);
    w16(500);
    w16(1000);
    w32(0);
    // The checksum is the XOR of the ten little-endian words written so far, 20 bytes in all. The
    // uchar casts keep bytes above 0x7f from being sign-extended into the high byte.
    quint16 sum = 0;
    for (int i = 0; i < 20; i += 2)
        sum ^= quint16(uchar(b[i]) | (uchar(b[i + 1]) << 8));
    w16(sum);
    QByteArray rec;
    auto r16 = [&](int v) {
        rec.append(char(v & 0xff));
        rec.append(char((v >> 8) & 0xff));
    };
    auto record = [&](int fn, const QList<int>& words) {
        // A record's size counts 16-bit words and includes its own head: two words for the size
        // and one for the function. The rectangle with four parameters therefore has size 7.
        const int size = 3 + int(words.size());
        r16(size & 0xffff);
        r16(size >> 16);
        r16(fn);
        for (int x : words)
            r16(x);
    };
    record(0x020B, {0, 0}); // window origin
    // Metafile parameters are stored last argument first, so this is height 500 before width 1000.
    record(0x020C, {500, 1000}); // window extent
    record(0x02FC, {0, 0x00FF, 0, 0}); // solid red brush
    record(0x012D, {0}); // select it
    // Bottom, right, top, left: the rectangle runs from (100, 100) to (900, 400) and leaves a
    // margin inside the 1000 x 500 window.
    record(0x041B, {400, 900, 100, 100});
    record(0x0000, {});
    w16(1);
    w16(9);
    w16(0x0300);
    // Total length in words, with the 18 bytes of this header but not the placeable one. Here the
    // records take 31 words, so the field holds 9 + 31 = 40.
    w32(quint32((18 + rec.size()) / 2));
    w16(1);
    // Size in words of the largest record; the brush and the rectangle both have 3 + 4 = 7. Adding
    // a longer record means raising this.
    w32(7);
    w16(0);
    return b + rec;
}
} // namespace

// Each private slot is a test that works in its own user folder and drives the editor through the
// same Japanese command strings pcAct receives. Dialogs and messages go through Prompt::Script, so
// an answer has to be queued before the call that opens the dialog.
class TestView : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString dir;

private slots:
    // Qt Test runs this before each test function and each data row. The new folder is made first,
    // then the assignment destroys the previous one, and dir is refilled, so files written by one
    // test are gone for the next.
    void init() { home = freshUser(dir, false); }

    void viewModesPlaceThePicture()
    {
        ImgEngine e;
        e.Import(picture(200, 100));
        ImgView v;
        v.setEngine(&e);
        v.resize(400, 300);
        v.show();
        const QSize vp = v.viewport()->size();
        QCOMPARE(vp, QSize(400, 300));
        // The picture is 200 x 100 in a 400 x 300 viewport. Modes 1 and 4 keep its proportions and
        // stop at the width, a factor of 2 giving 400 x 200; mode 2 fills the viewport and
        // distorts it.
        const QList<QPair<int, QSizeF>> cases = {{1, {400, 200}}, {2, {400, 300}}, {4, {400, 200}}};
        for (const auto& [mode, size] : cases) {
            QVERIFY(e.Draw(mode));
            QCOMPARE(v.imageRect().size(), size);
        }
        // Mode 3 uses the zoom factors: 200 x 100 at 0.5 is 100 x 50, centred at (400 - 100) / 2 =
        // 150 and (300 - 50) / 2 = 125.
        e.ZoomX = e.ZoomY = 0.5;
        e.Draw(3);
        QCOMPARE(v.imageRect(), QRectF(150, 125, 100, 50));
        // Mode 5 fits the height and lets the width run past the viewport. The expected height is
        // read again after drawing instead of being fixed at 300.
        e.Draw(5);
        QCOMPARE(v.imageRect().height(), qreal(v.viewport()->height()));
        QCOMPARE(v.imageRect().width(), 2 * v.imageRect().height());
        // With no image set, Draw has nothing to place and reports false.
        e.SetImage(0);
        QVERIFY(!e.Draw(1));
    }

    void viewCommands()
    {
        uPcE ed;
        ed.cOn(nullptr, dir + "/Wrk/");
        QSignalSpy views(&ed, &uPcE::eChgViewMode);
        // Nothing is open yet, so a refresh must not announce a view mode.
        ed.pcAct("表示", "Refresh");
        QCOMPARE(views.count(), 0);
        QString f = write(dir + "/v.bmp", picture(80, 60));
        ed.pcOpen(0, f, true);
        ed.pcAct("表示", "縦合わせ");
        QCOMPARE(ed.ViewMode(), 5);
        QCOMPARE(views.last().first().toInt(), 5);
        // An unknown view command reports an error text, and the last announced mode is still 5.
        ed.pcAct("表示", "謎");
        QCOMPARE(Prompt::Script::Last().text, QString("Err pcView"));
        QCOMPARE(views.last().first().toInt(), 5);
        // A percent command sets the zoom and also switches to mode 3, the mode that uses it. The
        // leading blank is part of the command text and must be accepted.
        ed.pcAct("拡大", " 50%");
        QCOMPARE(ed.GetObject()->ZoomX, 0.5);
        QCOMPARE(ed.ViewMode(), 3);
        ed.pcAct("拡大", "1000%");
        QCOMPARE(ed.GetObject()->ZoomY, 10.0);
        // Sent twice on purpose: repeating a zoom sets the same value again and neither toggles
        // nor accumulates.
        ed.pcAct("拡大", "100%");
        ed.pcAct("拡大", "100%");
        QCOMPARE(ed.GetObject()->ZoomX, 1.0);
        // The zoom mouse mode shows actual size without touching the zoom.
        ed.pcAct("拡大", "200%");
        ed.pcAct("表示", "ｽｹｰﾙ");
        ed.pcAct("ﾏｳｽﾄﾞﾗｯｸﾞ", "拡大縮小");
        QCOMPARE(ed.ViewMode(), 3);
        QCOMPARE(ed.GetObject()->ZoomX, 2.0);
        QCOMPARE(ed.MouseMode(), 2);
        QCOMPARE(ed.GetObject()->Pointer, 15);
    }

    void mouseModesSelectMoveAndZoom()
    {
        uPcE ed;
        ed.cOn(nullptr, dir + "/Wrk/");
        ed.resize(400, 300);
        ed.show();
        QString f = write(dir + "/m.bmp", picture(200, 100));
        ed.pcOpen(0, f, true);
        ed.pcAct("表示", "ｽﾄﾚｯﾁ");
        QWidget* vp = ed.View()->viewport();
        QCOMPARE(vp->size(), QSize(400, 300));
        ImgEngine* e = ed.GetObject();
        ed.pcAct("ﾏｳｽﾄﾞﾗｯｸﾞ", "矩形選択");
        QCOMPARE(e->Pointer, 17);
        // The stretched 200 x 100 picture is scaled by 2 across and 3 down, so the selection in
        // picture pixels is (20 / 2, 30 / 3) = (10, 10) to (100 / 2, 150 / 3) = (50, 50).
        drag(vp, QPoint(20, 30), QPoint(100, 150));
        QCOMPARE(QRect(QPoint(e->SelLeft, e->SelTop), QPoint(e->SelRight, e->SelBottom)),
                 QRect(QPoint(10, 10), QPoint(50, 50)));
        QSignalSpy pop(&ed, &uPcE::ePopUp);
        click(vp, QPoint(10, 10), Qt::RightButton);
        QCOMPARE(pop.count(), 1);

        ed.pcAct("拡大", "400%");
        ed.pcAct("ﾏｳｽﾄﾞﾗｯｸﾞ", "位置移動");
        QScrollBar* h = ed.View()->horizontalScrollBar();
        // At 400% the picture is 800 pixels wide in a 400 pixel window, which leaves room to
        // scroll; without it the next drag could not move the bar.
        QVERIFY(h->maximum() > 100);
        const int before = h->value();
        drag(vp, QPoint(200, 100), QPoint(150, 100));
        // Dragging 50 pixels to the left pulls the picture along, so the scroll position rises by
        // the same 50.
        QCOMPARE(h->value(), before + 50);
        QCOMPARE(e->SelRight, 50); // moving leaves the selection alone

        ed.pcAct("拡大", "100%");
        ed.pcAct("ﾏｳｽﾄﾞﾗｯｸﾞ", "拡大縮小");
        click(vp, QPoint(50, 50), Qt::LeftButton);
        // Compared with a tolerance because 1.1 has no exact binary value.
        QVERIFY(qAbs(e->ZoomX - 1.1) < 1e-9);
        click(vp, QPoint(50, 50), Qt::RightButton);
        QVERIFY(qAbs(e->ZoomX - 1.0) < 1e-9);
        // In zoom mode the right button zooms out, so the popup count stays at the one from
        // rectangle selection.
        QCOMPARE(pop.count(), 1);
    }

    void toolbarMakesRoomAndPanWindowFollowsTheView()
    {
        ImgHostWin host(dir + "/Wrk/");
        host.setGeometry(0, 40, 600, 400);
        host.show();
        uPcE* ed = host.Editor();
        QString f = write(dir + "/t.bmp", picture(60, 40));
        ed->pcOpen(0, f, true);
        QSignalSpy bar(ed, &uPcE::eShwTBar);
        ed->pcAct("画像編集", "ﾂｰﾙﾊﾞｰを表示");
        QCOMPARE(bar.count(), 1);
        QVERIFY(ed->ToolBar()->isVisible());
        // The window gives up 68 pixels on its left for the toolbar and keeps its right edge: 68 +
        // 532 = 600.
        QCOMPARE(host.geometry().x(), 68);
        QCOMPARE(host.geometry().width(), 532);
        QCOMPARE(ed->ToolBar()->windowTitle(), QString("ToolBar"));
        // A line drawn with the toolbar becomes part of the picture when it closes.
        const QImage before = ed->GetObject()->ToQImage();
        ed->ToolBar()->SelectTool(2);
        drag(ed->View()->viewport(), ed->View()->imageRect().topLeft().toPoint() + QPoint(2, 2),
             ed->View()->imageRect().center().toPoint());
        QCOMPARE(ed->GetObject()->Figures.size(), 1);
        QCOMPARE(ed->EdtMode(), QString("編集"));
        // The same command toggles, so this second call closes the toolbar and merges the figure
        // into the pixels.
        ed->pcAct("画像編集", "ﾂｰﾙﾊﾞｰを表示");
        QVERIFY(!ed->ToolBarShown());
        QVERIFY(ed->GetObject()->ToQImage() != before);
        // Two undo steps are needed to get back to the pixels taken before the line was drawn.
        ed->pcAct("画像編集", "編集を一つ戻す");
        ed->pcAct("画像編集", "編集を一つ戻す");
        QCOMPARE(ed->GetObject()->ToQImage(), before);

        // The stamp: its key colour (blue) lets the picture through; undo takes it away.
        QImage stamp(4, 4, QImage::Format_RGB32);
        stamp.fill(qRgb(0, 255, 0));
        stamp.setPixel(0, 0, qRgb(0, 0, 255));
        // BMP stores the pixels without loss, so the blue key colour survives exactly.
        stamp.save(dir + "/stamp.bmp");
        ed->pcAct("画像編集", "ﾂｰﾙﾊﾞｰを表示");
        ed->pcStampFL(dir + "/stamp.bmp");
        ed->ToolBar()->SelectTool(5);
        // Actual size makes one viewport pixel equal one picture pixel, so the click offset of
        // about 20 can be checked directly at pixel (20, 20).
        ed->pcAct("表示", "実寸");
        const QImage plain = ed->GetObject()->ToQImage();
        const QPointF at = ed->View()->imageRect().topLeft() + QPointF(20.5, 20.5);
        click(ed->View()->viewport(), at.toPoint(), Qt::LeftButton);
        const QImage stamped = ed->GetObject()->ToQImage();
        QCOMPARE(stamped.pixel(20, 20), qRgb(0, 255, 0));
        QCOMPARE(stamped.pixel(18, 18), plain.pixel(18, 18));
        QCOMPARE(ed->EdtMode(), QString("編集"));
        ed->pcAct("画像編集", "ﾂｰﾙﾊﾞｰを表示");
        ed->pcAct("画像編集", "編集を一つ戻す");
        ed->pcAct("画像編集", "編集を一つ戻す");
        QCOMPARE(ed->GetObject()->ToQImage(), plain);

        ed->pcAct("ﾊﾟﾝｳｨﾝﾄﾞｳ", "表示");
        QVERIFY(ed->PanWindow()->isVisible());
        QVERIFY(ed->PanWindow()->x() >= 0);
        // Scaled view closes the pan window without a separate command.
        ed->pcAct("表示", "ｽｹｰﾙ");
        QVERIFY(!ed->PanWindow()->isVisible());
    }

    void newBlankPicture()
    {
        uPcE ed;
        ed.cOn(nullptr, dir + "/Wrk/");
        ed.resize(500, 250);
        ed.show();
        QSignalSpy files(&ed, &uPcE::eStFile);
        ed.pcAct("ﾌｧｲﾙ", "新規作成");
        // The blank picture takes four fifths of the editor size here: 500 x 250 gives 400 x 200.
        QCOMPARE(QSize(ed.GetObject()->Width(), ed.GetObject()->Height()), QSize(400, 200));
        QCOMPARE(ed.GetObject()->ToQImage().pixel(5, 5), qRgb(255, 255, 255));
        QCOMPARE(files.count(), 1);
        // The file signal is sent once with an empty name, as a new picture has no file yet.
        QCOMPARE(files.first().first().toString(), QString());
        QCOMPARE(ed.EdtMode(), QString("読込"));
    }

    void vectorPictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("svg") << "v.svg"
                             << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='120' height='60'>"
                                           "<rect width='120' height='60' fill='white'/><rect x='20' y='10' width='80' "
                                           "height='40' fill='#ff0000'/></svg>");
        QTest::newRow("wmf") << "v.wmf" << wmf();
    }
    void vectorPictures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = TestSupport::writeFile(dir + "/" + name, bytes);
        QSize natural;
        // An empty target size is passed here because only the natural size, returned through the
        // last argument, is wanted.
        ImgEngine::RenderVector(path, QSize(), &natural);
        QVERIFY(!natural.isEmpty());
        uPcE ed;
        ed.cOn(nullptr, dir + "/Wrk/");
        QString old = write(dir + "/old.bmp", picture(30, 20));
        ed.pcOpen(0, old, true);
        // Cancelled: the old picture stays, with its file.
        QString p = path;
        ed.pcOpen(0, p, true);
        QCOMPARE(Prompt::Script::Last().kind, QString("dialog"));
        QCOMPARE(Prompt::Script::Last().title, QString("ﾍﾞｸﾀ⇒変換　ｻｲｽﾞを指定して下さい"));
        QCOMPARE(ed.prFile(), old);
        QCOMPARE(ed.GetObject()->Width(), 30);
        // Enlarged by 1000 twips each way, then OK.
        const int grow = int(1000 / 15);
        // Stands in for the user at the next dialog: it enlarges the dialog and accepts. The
        // picture must grow by exactly as much as the dialog, so the frame around it has to keep a
        // constant size.
        Prompt::Script::Dialog([grow](QDialog* d) {
            d->resize(d->width() + grow, d->height() + grow);
            return int(QDialog::Accepted);
        });
        ed.pcOpen(0, p, true);
        QCOMPARE(QSize(ed.GetObject()->Width(), ed.GetObject()->Height()), natural + QSize(grow, grow));
        const QImage img = ed.GetObject()->ToQImage();
        const QRgb mid = img.pixel(img.width() / 2, img.height() / 2);
        // The thresholds leave room for smoothing and scaling; on failure the pixel is printed in
        // hex.
        QVERIFY2(qRed(mid) > 200 && qGreen(mid) < 60, qPrintable(QString::number(mid, 16)));
        if (name.endsWith(".svg")) // the metafile reader fits the drawing to its own outline
            QCOMPARE(img.pixel(1, 1) | 0xff000000u, qRgb(255, 255, 255));
        // A converted vector picture is a bitmap with no file of its own, so the name is empty and
        // the vector file is not taken as its source.
        QCOMPARE(ed.prFile(), QString());
        QCOMPARE(ed.EdtMode(), QString("読込"));
    }

    void viewerNeverGoesBelowAPicture()
    {
        fotrel::sbWmf v;
        // The viewer asks this callback for a rendering at a given size. An empty size would yield
        // a null QImage, which is what the final check on out detects.
        v.SetPicture(
            [](const QSize& s) {
                QImage i(s, QImage::Format_RGB32);
                i.fill(Qt::white);
                return i;
            },
            QSize(50, 50));
        // Far smaller than the picture and its surroundings need, so the remaining picture area
        // must be held at 1 x 1 or more.
        v.resize(1, 1);
        QVERIFY(v.PictureSize().width() >= 1 && v.PictureSize().height() >= 1);
        QImage out;
        bool ok = false;
        Prompt::Script::Dialog([](QDialog* d) {
            d->resize(2, 2);
            return int(QDialog::Accepted);
        });
        // 750 twips at 15 per pixel are 50 pixels, matching the picture size set above.
        v.Act(0, 0, 750, 750, out, ok);
        QVERIFY(ok);
        QVERIFY(!out.isNull());
    }

    void drawingExchangeFormatThroughLibreOffice()
    {
        // The canonical path follows symbolic links from the command on the search path to the
        // real program folder, where the Draw library is looked for. It is empty when soffice is
        // not found.
        const QString office = QFileInfo(QStandardPaths::findExecutable("soffice")).canonicalFilePath();
        if (office.isEmpty() || !QFileInfo::exists(QFileInfo(office).path() + "/libsdlo.so")) {
            // Without LibreOffice Draw the user is told so.
            const QString path = TestSupport::writeFile(dir + "/d.dxf", "0\nSECTION\n0\nEOF\n");
            uPcE ed;
            ed.cOn(nullptr, dir + "/Wrk/");
            QString p = path;
            ed.pcOpen(0, p, true);
            QCOMPARE(Prompt::Script::Last().text,
                     QString("LibreOffice Draw が見つからないため､この図形ファイルを開けません"));
            QSKIP("LibreOffice Draw is not installed");
        }
        // A minimal drawing with one line from (0, 0) to (100, 50), written as alternating group
        // codes and values.
        const QString path = TestSupport::writeFile(
            dir + "/d.dxf",
            "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n100\n21\n50\n31\n0\n0\nENDSEC\n0\nEOF\n");
        uPcE ed;
        ed.cOn(nullptr, dir + "/Wrk/");
        Prompt::Script::Dialog([](QDialog*) { return int(QDialog::Accepted); });
        QString p = path;
        ed.pcOpen(0, p, true);
        QVERIFY(ed.GetObject()->Image() != 0);
        const QImage img = ed.GetObject()->ToQImage();
        // Counts dark pixels, each true comparison adding 1. At least one proves the line was
        // drawn, and fewer than half rules out a black background.
        int dark = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                dark += qGray(img.pixel(x, y)) < 128;
        QVERIFY(dark > 0 && dark < img.width() * img.height() / 2); // the line, on white
    }
};

// Supplies main with the application object that widgets need. The moc include after it is
// required because a Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestView)
#include "test_view.moc"
