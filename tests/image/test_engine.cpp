// The raster engine: depth codes through files, region-bounded edits, the pixel
// operations of our own, geometry, and the errors of bad input.
#include "platform/image/ImgEngine.h"
#include "platform/base/FailStep.h"
#include "ReadHold.h"
#include "TestSupport.h"

#include <Magick++.h>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {
// A colourful test picture: a gradient with a few flat patches.
QImage sample(int w = 40, int h = 30)
{
    QImage q(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            q.setPixel(x, y, qRgb((x * 255) / (w - 1), (y * 255) / (h - 1), ((x + y) * 7) % 256));
    for (int y = 5; y < 12; ++y)
        for (int x = 20; x < 30; ++x)
            q.setPixel(x, y, qRgb(200, 30, 60));
    for (int i = 0; i < w * h; i += 37) // specks for the noise filter
        q.setPixel(i % w, i / w, qRgb(255, 255, 255));
    return q;
}

// The picture as a JPEG whose pixels stay as stored and whose EXIF segment
// carries the orientation tag (Qt's writer would turn the pixels instead).
QByteArray withOrientation(const QImage& img, quint16 orientation)
{
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    if (!img.save(&buf, "JPEG", 95) || !jpeg.startsWith("\xFF\xD8"))
        return {};
    // APP1 "Exif": a big-endian TIFF header and one IFD entry, tag 0x0112 (SHORT).
    QByteArray exif("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 24);
    exif += char(orientation >> 8);
    exif += char(orientation & 0xFF);
    exif += QByteArray(6, '\0'); // padding of the value, then no next IFD
    const int length = exif.size() + 2;
    QByteArray app1("\xFF\xE1", 2);
    app1 += char(length >> 8);
    app1 += char(length & 0xFF);
    return jpeg.insert(2, app1 + exif);
}

QPolygon rectPoly(int l, int t, int r, int b)
{
    return QPolygon({QPoint(l, t), QPoint(r, t), QPoint(r, b), QPoint(l, b)});
}

// ImageMagick's temporary files under a folder (its folders not counted).
QStringList libraryFiles(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, {"magick-*"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}
} // namespace

class TestEngine : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString dir;
private slots:
    void initTestCase()
    {
        home = TestSupport::freshHome();
        dir = home->path();
        ImgEngine::Init();
    }

    // The header read: a TIFF signature counts only whole ("MM\0*", "II*\0"), so
    // another file that merely starts with "MM" or "II" has no header depth.
    void tiffHeaderNeedsTheWholeSignature_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("bigEndian");
        QTest::addColumn<int>("bits");
        QTest::newRow("big-endian TIFF") << QByteArray("MM\0*", 4) << true << 8;
        QTest::newRow("little-endian TIFF") << QByteArray("II*\0", 4) << false << 8;
        QTest::newRow("MM without the signature") << QByteArray("MM\1*", 4) << true << 0;
        QTest::newRow("II without the signature") << QByteArray("II*\1", 4) << false << 0;
    }
    void tiffHeaderNeedsTheWholeSignature()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, bigEndian);
        QFETCH(int, bits);
        // One directory at offset 8 with 8 bits a sample, 1 sample a pixel.
        auto num = [&](quint32 v, int n) {
            QByteArray b;
            for (int i = 0; i < n; ++i)
                b.append(char((v >> (8 * (bigEndian ? n - 1 - i : i))) & 0xff));
            return b;
        };
        QByteArray b = head + num(8, 4) + num(2, 2);
        b += num(258, 2) + num(3, 2) + num(1, 4) + num(8, 2) + num(0, 2);
        b += num(277, 2) + num(3, 2) + num(1, 4) + num(1, 2) + num(0, 2);
        b += num(0, 4);
        QCOMPARE(ImgEngine::HeaderBits(b), bits);
    }

    void depthRoundTrip_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("grey");
        QTest::addColumn<int>("format");
        for (int f : {int(ImgFmt::BmpRaw), int(ImgFmt::Png)}) {
            const char* fn = f ? "png" : "bmp";
            QTest::addRow("1 %s", fn) << 1 << 1 << false << f;
            QTest::addRow("4 %s", fn) << 4 << 4 << false << f;
            QTest::addRow("40 %s", fn) << 40 << 4 << true << f;
            QTest::addRow("8 %s", fn) << 8 << 8 << false << f;
            QTest::addRow("80 %s", fn) << 80 << 8 << true << f;
            QTest::addRow("24 %s", fn) << 24 << 24 << false << f;
            QTest::addRow("32 %s", fn) << 32 << 32 << false << f;
        }
        QTest::addRow("16 bmp") << 16 << 16 << false << int(ImgFmt::BmpRaw);
    }
    void depthRoundTrip()
    {
        QFETCH(int, code);
        QFETCH(int, bits);
        QFETCH(bool, grey);
        QFETCH(int, format);
        ImgEngine e;
        QVERIFY(e.Import(sample()));
        QVERIFY(e.ChangeDepth(code, false, true, 128));
        QVERIFY(e.InfoRefresh());
        QCOMPARE(e.Bits(), bits);
        QCOMPARE(e.Grey(), grey);
        const QImage before = e.ToQImage();
        e.FileName = dir + "/d.img";
        QVERIFY(e.Save(format));
        ImgEngine r;
        r.FileName = e.FileName;
        QVERIFY2(r.Load(), qPrintable(QString::number(r.LastError())));
        QCOMPARE(r.Bits(), bits);
        QCOMPARE(r.Grey(), grey);
        QCOMPARE(r.ToQImage(), before);
        QCOMPARE(r.DataSize(), qint64(((40 * bits + 31) / 32) * 4) * 30);
    }

    void fewColoursKeepTheirDepth()
    {
        // A two-colour picture at 8 bits must not come back as 1 bit.
        QImage q(8, 8, QImage::Format_ARGB32);
        q.fill(Qt::white);
        q.setPixel(3, 3, qRgb(255, 0, 0));
        ImgEngine e;
        e.Import(q);
        QVERIFY(e.ChangeDepth(8, false, false, 128));
        e.FileName = dir + "/few.bmp";
        QVERIFY(e.Save(ImgFmt::BmpRaw));
        ImgEngine r;
        r.FileName = e.FileName;
        QVERIFY(r.Load());
        QCOMPARE(r.Bits(), 8);
    }

    void regionBoundsEveryEdit_data()
    {
        using Op = std::function<bool(ImgEngine&, const QPolygon&)>;
        QTest::addColumn<Op>("op");
        QTest::newRow("noise") << Op([](ImgEngine& e, const QPolygon& p) { return e.NoiseRemove(p, false, 50); });
        QTest::newRow("blur") << Op([](ImgEngine& e, const QPolygon& p) { return e.Blur(p, 2); });
        QTest::newRow("sharpen") << Op([](ImgEngine& e, const QPolygon& p) { return e.Sharpen(p, 50); });
        QTest::newRow("smooth edges") << Op([](ImgEngine& e, const QPolygon& p) { return e.SmoothEdges(p); });
        QTest::newRow("tone curve") << Op([](ImgEngine& e, const QPolygon& p) {
            return e.ToneCurve(p, true, {0, 64, 128, 192, 255}, {0, 30, 128, 225, 255}, true, true, true);
        });
        QTest::newRow("emboss") << Op([](ImgEngine& e, const QPolygon& p) { return e.Emboss(p, 0, 3, 100); });
        QTest::newRow("mosaic") << Op([](ImgEngine& e, const QPolygon& p) { return e.Mosaic(p, 10, 10); });
        QTest::newRow("outline") << Op([](ImgEngine& e, const QPolygon& p) { return e.Outline(p, 0, 0, 10); });
        QTest::newRow("motion") << Op([](ImgEngine& e, const QPolygon& p) { return e.Motion(p, 2, 30, 20); });
        QTest::newRow("wave") << Op([](ImgEngine& e, const QPolygon& p) { return e.Wave(p, 0, 20, 10, 0.5); });
        QTest::newRow("ripple") << Op([](ImgEngine& e, const QPolygon& p) { return e.Ripple(p, 20, 5, 0.5, false); });
        QTest::newRow("swirl") << Op([](ImgEngine& e, const QPolygon& p) { return e.Swirl(p, 360, 1); });
        QTest::newRow("lens") << Op([](ImgEngine& e, const QPolygon& p) { return e.Lens(p, 3, false); });
        QTest::newRow("canvas") << Op([](ImgEngine& e, const QPolygon& p) { return e.Canvas(p, 1, 20); });
        QTest::newRow("invert") << Op([](ImgEngine& e, const QPolygon& p) { return e.Invert(p, true, false, false); });
        QTest::newRow("saturation") << Op([](ImgEngine& e, const QPolygon& p) { return e.Saturation(p, 200); });
        QTest::newRow("brightness") << Op([](ImgEngine& e, const QPolygon& p) { return e.Brightness(p, 80, 80, 80); });
        QTest::newRow("fill") << Op([](ImgEngine& e, const QPolygon& p) { return e.Fill(p, 255, 255, 255); });
    }
    void regionBoundsEveryEdit()
    {
        QFETCH(std::function<bool(ImgEngine&, const QPolygon&)>, op);
        const QPolygon poly = rectPoly(8, 6, 27, 20);
        const QRect inside(QPoint(8, 6), QPoint(27, 20));
        for (int side : {1, 0}) {
            ImgEngine e;
            e.Import(sample());
            const QImage before = e.ToQImage();
            e.Side = side;
            e.Mode = 2;
            QVERIFY(op(e, poly));
            const QImage after = e.ToQImage();
            int changedIn = 0, changedOut = 0;
            for (int y = 0; y < before.height(); ++y)
                for (int x = 0; x < before.width(); ++x)
                    if (before.pixel(x, y) != after.pixel(x, y))
                        (inside.contains(x, y) ? changedIn : changedOut)++;
            if (side == 1) {
                QCOMPARE(changedOut, 0);
                QVERIFY(changedIn > 0);
            } else {
                QCOMPARE(changedIn, 0);
                QVERIFY(changedOut > 0);
            }
        }
    }

    void ownOperationsDoWhatTheySay()
    {
        ImgEngine e;
        // Tone curve: the S-curve darkens the quarter tones and lightens the three-quarter tones.
        QImage g(3, 1, QImage::Format_ARGB32);
        g.setPixel(0, 0, qRgb(64, 64, 64));
        g.setPixel(1, 0, qRgb(128, 128, 128));
        g.setPixel(2, 0, qRgb(192, 192, 192));
        e.Import(g);
        QVERIFY(e.ToneCurve({}, false, {0, 64, 128, 192, 255}, {0, 30, 128, 225, 255}, true, true, true));
        QImage t = e.ToQImage();
        QCOMPARE(qRed(t.pixel(0, 0)), 30);
        QCOMPARE(qRed(t.pixel(1, 0)), 128);
        QCOMPARE(qRed(t.pixel(2, 0)), 225);

        // Lens: a dot in the middle grows.
        QImage dot(41, 41, QImage::Format_ARGB32);
        dot.fill(Qt::white);
        for (int y = 19; y <= 21; ++y)
            for (int x = 19; x <= 21; ++x)
                dot.setPixel(x, y, qRgb(0, 0, 0));
        auto dark = [](const QImage& q) {
            int n = 0;
            for (int y = 0; y < q.height(); ++y)
                for (int x = 0; x < q.width(); ++x)
                    n += qRed(q.pixel(x, y)) < 128;
            return n;
        };
        e.Import(dot);
        QVERIFY(e.Lens({}, 3, false));
        QVERIFY(dark(e.ToQImage()) >= 9 * 4);

        // Ripple: straight stripes become curved; the centre stays.
        QImage stripes(40, 40, QImage::Format_ARGB32);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                stripes.setPixel(x, y, (x / 4) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        e.Import(stripes);
        QVERIFY(e.Ripple({}, 20, 6, 0.25, false));
        t = e.ToQImage();
        int differentRows = 0;
        for (int y = 1; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (t.pixel(x, y) != t.pixel(x, 0)) {
                    ++differentRows;
                    break;
                }
        QVERIFY(differentRows > 10);

        // Canvas: a flat picture gets a repeating weave.
        QImage flat(32, 32, QImage::Format_ARGB32);
        flat.fill(qRgb(128, 128, 128));
        e.Import(flat);
        QVERIFY(e.Canvas({}, 0, 40));
        t = e.ToQImage();
        QVERIFY(t.pixel(3, 3) != t.pixel(0, 3));
        QCOMPARE(t.pixel(3, 3), t.pixel(19, 19));
    }

    void geometry()
    {
        ImgEngine e;
        e.Import(sample(100, 50));
        const QImage src = e.ToQImage();
        QVERIFY(e.Crop(10, 5, 19, 9));
        QCOMPARE(QSize(e.Width(), e.Height()), QSize(10, 5));
        QCOMPARE(e.ToQImage().pixel(0, 0), src.pixel(10, 5));
        QVERIFY(!e.Crop(500, 500, 600, 600));

        e.Import(src);
        QVERIFY(e.Rotate(9000, false, false, Qt::white, false)); // anticlockwise
        QCOMPARE(QSize(e.Width(), e.Height()), QSize(50, 100));
        QCOMPARE(e.ToQImage().pixel(0, 0), src.pixel(99, 0));
        e.Import(src);
        QVERIFY(e.Rotate(0, true, false, Qt::white, false));
        QCOMPARE(e.ToQImage().pixel(0, 0), src.pixel(99, 0));

        // Paste: the top-left lands at (centre - x, centre - y).
        e.Import(src);
        QImage red(5, 5, QImage::Format_ARGB32);
        red.fill(qRgb(255, 0, 0));
        ImgEngine w;
        const int h = w.Import(red);
        QVERIFY(e.Paste(h, 100 / 2 - 1 - 10, 0));
        QCOMPARE(e.ToQImage().pixel(10, 24), qRgb(255, 0, 0));
        QCOMPARE(e.ToQImage().pixel(9, 24), src.pixel(9, 24));

        QVERIFY(e.Resize(25, 10, true));
        QCOMPARE(QSize(e.Width(), e.Height()), QSize(25, 10));
    }

    void handlesAreShared()
    {
        ImgEngine a, b;
        const int h = a.Import(sample());
        const int c = b.Copy(h);
        QVERIFY(c != h && ImgEngine::Exists(c));
        b.SetImage(c);
        QCOMPARE(b.ToQImage(), a.ToQImage());
        QVERIFY(b.Fill({}, 0, 0, 0));
        QVERIFY(b.ToQImage() != a.ToQImage());
        ImgEngine::Free(c);
        QVERIFY(!ImgEngine::Exists(c));
    }

    void badInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error");
        QByteArray png = "\x89PNG\r\n\x1a\n" + QByteArray(40, '\x07');
        QTest::newRow("damaged") << png << "x.png" << int(ImgErr::Damaged);
        QTest::newRow("unknown format") << QByteArray("just some text, no picture\n") << "x.xyz"
                                        << int(ImgErr::BadFile);
        QTest::newRow("empty") << QByteArray() << "e.bmp" << int(ImgErr::Damaged);
        // A bitmap header that claims 70000 x 70000 pixels.
        QByteArray bmp(54, '\0');
        bmp[0] = 'B';
        bmp[1] = 'M';
        auto put32 = [&](int o, quint32 v) {
            for (int i = 0; i < 4; ++i)
                bmp[o + i] = char((v >> (8 * i)) & 0xff);
        };
        put32(2, 54 + 16);
        put32(10, 54);
        put32(14, 40);
        put32(18, 70000);
        put32(22, 70000);
        bmp[26] = 1;
        bmp[28] = 24;
        bmp += QByteArray(16, '\0');
        QTest::newRow("over-large") << bmp << "big.bmp" << int(ImgErr::Memory);
    }
    void badInput()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(int, error);
        ImgEngine e;
        e.FileName = TestSupport::writeFile(dir + "/" + name, bytes);
        QVERIFY(!e.Load());
        QCOMPARE(e.LastError(), error);
        QCOMPARE(e.Image(), 0);
    }
    void missingAndUnwritable()
    {
        ImgEngine e;
        e.FileName = dir + "/none.png";
        QVERIFY(!e.Load());
        QCOMPARE(e.LastError(), int(ImgErr::NotFound));
        e.Import(sample());
        e.FileName = dir + "/no/such/folder/x.png";
        QVERIFY(!e.Save(ImgFmt::Png));
        QCOMPARE(e.LastError(), int(ImgErr::CannotCreate));
        e.FileName = dir + "/x.fpx";
        QVERIFY(!e.Save(ImgFmt::Fpx));
        QCOMPARE(e.LastError(), int(ImgErr::Unsupported));
    }
    void dpiAndComment()
    {
        ImgEngine e;
        e.Import(sample());
        e.SetDpi(300, 150);
        QVERIFY(e.ApplyDpi());
        e.Comment = QString::fromUtf8("テスト");
        e.FileName = dir + "/c.png";
        QVERIFY(e.Save(ImgFmt::Png));
        ImgEngine r;
        r.FileName = e.FileName;
        QVERIFY(r.Load());
        QCOMPARE(r.DpiX(), 300);
        QCOMPARE(r.DpiY(), 150);
        QCOMPARE(r.Comment, QString::fromUtf8("テスト"));
    }

    void loadTakesWhatTheFileMeans()
    {
        // An EXIF orientation is applied: a 40x20 picture, red left and blue right,
        // stored with the tag "turned right" opens 20x40, red above blue.
        QImage stored(40, 20, QImage::Format_RGB32);
        stored.fill(Qt::blue);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                stored.setPixel(x, y, qRgb(255, 0, 0));
        QVERIFY(TestSupport::writeFile(dir + "/turned.jpg", withOrientation(stored, 6)).size() > 0);
        ImgEngine e;
        e.FileName = dir + "/turned.jpg";
        QVERIFY(e.Load());
        QCOMPARE(QSize(e.Width(), e.Height()), QSize(20, 40));
        const QImage upright = e.ToQImage();
        QVERIFY(qRed(upright.pixel(10, 8)) > 200 && qBlue(upright.pixel(10, 8)) < 60);
        QVERIFY(qBlue(upright.pixel(10, 32)) > 200 && qRed(upright.pixel(10, 32)) < 60);

        // Only the first frame of an animation.
        std::vector<Magick::Image> frames;
        frames.emplace_back(Magick::Geometry(30, 10), Magick::Color("blue"));
        for (int i = 0; i < 20; ++i)
            frames.emplace_back(Magick::Geometry(50, 50), Magick::Color("green"));
        Magick::writeImages(frames.begin(), frames.end(), (dir + "/anim.gif").toStdString());
        e.FileName = dir + "/anim.gif";
        QVERIFY(e.Load());
        QCOMPARE(QSize(e.Width(), e.Height()), QSize(30, 10));
        QCOMPARE(qBlue(e.ToQImage().pixel(5, 5)), 255);
    }

    void transparencyOfPalettePictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("png with tRNS") << "t.png";
        QTest::newRow("gif with a transparent index") << "t.gif";
    }
    void transparencyOfPalettePictures()
    {
        QFETCH(QString, name);
        // A red disc-free square on a transparent field: 8-bit palette file.
        Magick::Image m(Magick::Geometry(20, 20), Magick::Color("transparent"));
        m.fillColor(Magick::Color("red"));
        m.draw(Magick::DrawableRectangle(5, 5, 14, 14));
        m.type(Magick::PaletteMatteType);
        m.magick(name.endsWith("gif") ? "GIF" : "PNG8");
        m.write((dir + "/" + name).toStdString());
        ImgEngine e;
        e.FileName = dir + "/" + name;
        QVERIFY(e.Load());
        QVERIFY(e.Bits() <= 8);
        QVERIFY(e.Keyed());
        QCOMPARE(qAlpha(e.ToQImage().pixel(1, 1)), 0);
        QCOMPARE(e.ToQImage().pixel(8, 8), qRgb(255, 0, 0));
        // Through an edit and a save in the same format the field stays transparent.
        QVERIFY(e.Brightness(QPolygon(), 10, 10, 10));
        const QString out = dir + "/out-" + name;
        e.FileName = out;
        QVERIFY(e.Save(name.endsWith("gif") ? ImgFmt::Gif : ImgFmt::Png));
        const QImage back(out);
        QCOMPARE(qAlpha(back.pixel(1, 1)), 0);
        QCOMPARE(qAlpha(back.pixel(8, 8)), 255);
        // A format without transparency shows white there, as the view does.
        e.FileName = dir + "/out.bmp";
        QVERIFY(e.Save(ImgFmt::BmpRaw));
        QCOMPARE(QImage(dir + "/out.bmp").pixel(1, 1), qRgb(255, 255, 255));
    }

    void alphaLeavesOntoWhite()
    {
        // Red hidden under fully transparent pixels must not come to light at 24 bits.
        QImage q(10, 10, QImage::Format_ARGB32);
        q.fill(qRgba(255, 0, 0, 0));
        q.setPixel(5, 5, qRgba(0, 0, 255, 255));
        q.save(dir + "/rgba.png");
        ImgEngine e;
        e.FileName = dir + "/rgba.png";
        QVERIFY(e.Load());
        QCOMPARE(e.Bits(), 32);
        QVERIFY(e.ChangeDepth(24, false, false, 128));
        QCOMPARE(e.ToQImage().pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(e.ToQImage().pixel(5, 5), qRgb(0, 0, 255));
    }

    void largePicturesDecodeApartWithinTheBudget()
    {
        QImage big(2500, 2000, QImage::Format_RGB32);
        big.fill(Qt::darkCyan);
        QVERIFY(big.save(dir + "/big.png"));
        QImage small(4, 4, QImage::Format_RGB32);
        small.fill(Qt::yellow);
        QVERIFY(small.save(dir + "/small.png"));
        ImgEngine e;
        QSignalSpy waits(&e, &ImgEngine::decoding);
        e.FileName = dir + "/big.png";
        QVERIFY(e.Load());
        QCOMPARE(waits.count(), 2); // on a worker, with the wait display up meanwhile
        QCOMPARE(e.Width(), 2500);

        // Cancelled: no message, and the picture held stays.
        e.FileName = dir + "/small.png";
        QVERIFY(e.Load());
        connect(&e, &ImgEngine::decoding, &e, [&e](bool on) {
            if (on)
                e.CancelLoad();
        });
        e.FileName = dir + "/big.png";
        QVERIFY(!e.Load());
        QCOMPARE(e.LastError(), 0);
        QCOMPARE(e.Width(), 4);
        disconnect(&e, &ImgEngine::decoding, &e, nullptr);

        // Over the memory budget: refused before decoding.
        ImgEngine::SetMemoryBudget(2500 * 2000);
        QVERIFY(!e.Load());
        QCOMPARE(e.LastError(), int(ImgErr::Memory));
        QCOMPARE(e.Width(), 4);
        ImgEngine::SetMemoryBudget(0);
        QVERIFY(e.Load());
    }

    // キャンセル while a large picture is read: the load comes back at once with
    // nothing changed, and the read stops at its next row. The read is held at
    // its first row until the cancel is pressed, as a slow read would be there;
    // a read the cancel did not stop would come by its next row again.
    void cancelEndsTheRead()
    {
        const QString tmp = dir + "/Magick";
        ImgEngine::SetTempFolder(tmp);
        const QString file = dir + "/photo.png";
        QVERIFY(sample(400, 300).save(file));
        ImgEngine::SetThreadArea(1000); // read on the worker, as a large picture is
        ReadHold hold;
        ImgEngine e;
        QTimer poll;
        poll.setInterval(0);
        connect(&poll, &QTimer::timeout, &e, [&] {
            if (!hold.held())
                return;
            poll.stop();
            e.CancelLoad();
            hold.release();
        });
        connect(&e, &ImgEngine::decoding, &e, [&poll](bool on) {
            if (on)
                poll.start();
        });
        e.FileName = file;
        const bool loaded = e.Load();
        hold.end(); // a read never held goes on, and the checks below tell
        ImgEngine::SetThreadArea(0);
        QVERIFY(hold.held());
        QVERIFY(!loaded);
        QVERIFY(e.Cancelled());
        QCOMPARE(e.LastError(), 0);
        QCOMPARE(e.Image(), 0);
        QCOMPARE(hold.rowsAfter(), 0);
        QCOMPARE(libraryFiles(tmp), QStringList());
    }

    // Photographs the library warns about open as the library reads them, the
    // same on the window's road (a worker, for a large picture) as read in
    // place: an XMP packet its XML reader cannot parse, a file cut short.
    void photographsOpenOnEveryRoad_data()
    {
        QTest::addColumn<QString>("how");
        // Beyond the worker's threshold, as a photograph is.
        QTest::newRow("XMP the library warns about") << "xmp";
        QTest::newRow("cut short") << "cut";
    }
    void photographsOpenOnEveryRoad()
    {
        QFETCH(QString, how);
        const QString file = TestSupport::writeFile(dir + "/photo.jpg", TestSupport::warnedJpeg(how, 2400, 1800));
        QImage inPlace;
        std::thread([&] {
            ImgEngine e;
            e.FileName = file;
            if (e.Load())
                inPlace = e.ToQImage();
        }).join();
        QVERIFY(!inPlace.isNull());
        ImgEngine e;
        bool worker = false;
        connect(&e, &ImgEngine::decoding, &e, [&worker](bool on) { worker = worker || on; });
        e.FileName = file;
        QVERIFY2(e.Load(), qPrintable(QString::number(e.LastError())));
        QVERIFY(worker);
        QVERIFY(e.ToQImage() == inPlace);
    }

    void temporaryFilesInOwnFolder()
    {
        const QString tmp = dir + "/Magick";
        QDir().mkpath(tmp + "/magick-999999999");
        TestSupport::writeFile(tmp + "/magick-999999999/magick-left", "x");
        ImgEngine::SetTempFolder(tmp);
        QVERIFY(!QFileInfo::exists(tmp + "/magick-999999999"));
        QVERIFY(QFileInfo(tmp + QString("/magick-%1").arg(QCoreApplication::applicationPid())).isDir());
    }
};

QTEST_MAIN(TestEngine)
#include "test_engine.moc"
