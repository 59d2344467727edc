// The picture sizing window: the first size (limited to the text width), the
// place by the mouse pointer, the bitmap OK writes at the size the user made,
// enhanced metafiles through LibreOffice Draw, and Cancel, the close box and
// unreadable files.
#include "editordlg/sbWmf.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QPushButton>
#include <QScreen>
#include <QtEndian>
#include <QtTest>

namespace {
// A placeable Windows metafile of one red rectangle filling wTw x hTw twips.
QByteArray redWmf(qint16 wTw, qint16 hTw)
{
    QByteArray body;
    auto word = [&body](quint16 v) { body.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto record = [&](quint16 fn, std::initializer_list<quint16> params) {
        const quint32 size = 3 + quint32(params.size());
        word(quint16(size & 0xFFFF));
        word(quint16(size >> 16));
        word(fn);
        for (quint16 p : params)
            word(p);
    };
    record(0x020B, {0, 0}); // window origin
    record(0x020C, {quint16(hTw), quint16(wTw)}); // window extent
    record(0x02FC, {0, 0x00FF, 0x0000, 0}); // solid red brush
    record(0x012D, {0}); // select it
    record(0x041B, {quint16(hTw), quint16(wTw), 0, 0}); // rectangle
    record(0x0000, {}); // end
    QByteArray std;
    auto word2 = [&std](quint16 v) { std.append(char(v & 0xFF)).append(char(v >> 8)); };
    const quint32 sizeWords = quint32(18 + body.size()) / 2;
    for (quint16 v : {quint16(1), quint16(9), quint16(0x0300), quint16(sizeWords & 0xFFFF), quint16(sizeWords >> 16),
                      quint16(1), quint16(7), quint16(0), quint16(0)})
        word2(v);
    const quint16 head[10] = {0xCDD7, 0x9AC6, 0, 0, 0, quint16(wTw), quint16(hTw), 1440, 0, 0};
    QByteArray placeable;
    quint16 sum = 0;
    for (quint16 v : head) {
        sum ^= v;
        placeable.append(char(v & 0xFF)).append(char(v >> 8));
    }
    placeable.append(char(sum & 0xFF)).append(char(sum >> 8));
    return placeable + std + body;
}

// An enhanced metafile of one red rectangle of w x h pixels (96 dpi): the
// header record, a solid red brush, the rectangle, the end record.
QByteArray redEmf(int w, int h)
{
    QByteArray recs;
    auto u32 = [](QByteArray& b, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    auto record = [&](quint32 type, std::initializer_list<quint32> params) {
        u32(recs, type);
        u32(recs, 8 + 4 * quint32(params.size()));
        for (quint32 p : params)
            u32(recs, p);
    };
    record(39, {1, 0, 0x000000FF, 0}); // brush 1: solid, red
    record(37, {1}); // select it
    record(43, {0, 0, quint32(w - 1), quint32(h - 1)}); // rectangle
    record(14, {0, 16, 20}); // end of file
    const quint32 wMm = quint32(w * 2540 / 96), hMm = quint32(h * 2540 / 96); // 0.01 mm
    QByteArray head;
    u32(head, 1);
    u32(head, 108);
    for (quint32 v : {0u, 0u, quint32(w - 1), quint32(h - 1), 0u, 0u, wMm, hMm})
        u32(head, v);
    u32(head, 0x464D4520); // " EMF"
    u32(head, 0x10000);
    u32(head, quint32(108 + recs.size()));
    u32(head, 5); // records
    u32(head, 2); // handles (16 bits) and a reserved 16 bits
    for (quint32 v : {0u, 0u, 0u, 1024u, 768u, 271u, 203u, 0u, 0u, 0u, 270933u, 203200u})
        u32(head, v);
    return head + recs;
}

QByteArray redSvg(int w, int h)
{
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1px\" height=\"%2px\" viewBox=\"0 0 %1 %2\">"
               "<rect width=\"%1\" height=\"%2\" fill=\"#ff0000\"/></svg>")
        .arg(w)
        .arg(h)
        .toUtf8();
}
} // namespace

class TestWmf : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = home->filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return path;
    }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        Prompt::Script::Clear();
        gFmWnd = nullptr;
    }

    // The picture opens at its own size, or at the maximum width with its
    // proportions; the window adds 500 x 920 twips.
    void firstSize_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("maxWd");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("window");
        QTest::newRow("wider than the text") << redSvg(800, 400) << 9000 << QSize(9000, 4500) << QSize(9500, 5420);
        QTest::newRow("no limit") << redSvg(800, 400) << 0 << QSize(12000, 6000) << QSize(12500, 6920);
        QTest::newRow("metafile") << redWmf(1440, 720) << 9000 << QSize(1440, 720) << QSize(1940, 1640);
    }
    void firstSize()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, maxWd);
        QFETCH(QSize, picture);
        QFETCH(QSize, window);
        QSize pic, win;
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* w = qobject_cast<sbWmf*>(d);
            pic = w->PictureTw();
            win = w->WindowTw();
            return int(QDialog::Rejected);
        });
        bool ok = true;
        sbWmf::Act(write("p.pic", bytes), home->filePath("Wrk.bmp"), maxWd, ok);
        QVERIFY(!ok);
        QCOMPARE(pic, picture);
        QCOMPARE(win, window);
    }

    // Centred on the pointer, but never off the top left of the screen nor past
    // the main window's bottom right corner.
    void placeByPointer()
    {
        QWidget main;
        main.setGeometry(100, 100, 800, 600);
        main.show();
        gFmWnd = &main;
        const QString file = write("p.svg", redSvg(200, 100));
        QList<QRect> places;
        for (QPoint at : {QPoint(0, 0), main.frameGeometry().bottomRight()}) {
            QCursor::setPos(at);
            if (QCursor::pos() != at)
                QSKIP("this display does not let the test move the mouse pointer");
            Prompt::Script::Dialog([&](QDialog* d) {
                places << d->frameGeometry();
                return int(QDialog::Rejected);
            });
            bool ok = false;
            sbWmf::Act(file, home->filePath("Wrk.bmp"), 0, ok);
        }
        QCOMPARE(places.at(0).topLeft(), QPoint(0, 0));
        const QRect m = main.frameGeometry();
        QVERIFY2(qAbs(places.at(1).right() - m.right()) <= 1 && qAbs(places.at(1).bottom() - m.bottom()) <= 1,
                 qPrintable(QStringLiteral("%1,%2").arg(places.at(1).right()).arg(places.at(1).bottom())));
    }

    // A picture larger than the screen opens smaller, proportions kept, with the
    // whole window (its frame too) on the screen.
    void opensWithinTheScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("taller than the screen") << QSize(300, 3000);
        QTest::newRow("wider than the screen") << QSize(4000, 200);
        QTest::newRow("larger both ways") << QSize(5000, 5000);
    }
    void opensWithinTheScreen()
    {
        QFETCH(QSize, size);
        QRect frame, area;
        QSize pic;
        Prompt::Script::Dialog([&](QDialog* d) {
            d->show();
            if (!QTest::qWaitForWindowExposed(d))
                return int(QDialog::Rejected);
            // The window manager's frame comes after the window shows.
            static_cast<void>(QTest::qWaitFor([d] { return d->frameGeometry() != d->geometry(); }, 5000));
            frame = d->frameGeometry();
            area = d->screen()->availableGeometry();
            pic = qobject_cast<sbWmf*>(d)->PictureTw();
            d->hide();
            return int(QDialog::Rejected);
        });
        bool ok = false;
        sbWmf::Act(write("p.svg", redSvg(size.width(), size.height())), home->filePath("Wrk.bmp"), 0, ok);
        QVERIFY2(area.contains(frame),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height())
                                .arg(area.width())
                                .arg(area.height())));
        QVERIFY(qAbs(double(pic.width()) / pic.height() - double(size.width()) / size.height())
                < 0.02 * size.width() / size.height());
    }

    // After the user resized the window, OK draws the picture at the new size
    // into a 96-dpi bitmap.
    void okWritesTheSizedBitmap_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("svg") << redSvg(300, 150);
        QTest::newRow("wmf") << redWmf(3000, 1500);
    }
    void okWritesTheSizedBitmap()
    {
        QFETCH(QByteArray, bytes);
        const QString out = home->filePath("Wrk.bmp");
        QSize pic;
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* w = qobject_cast<sbWmf*>(d);
            d->show();
            const QSize before = w->PictureTw();
            d->resize(d->width() - 100, d->height() - 50);
            pic = w->PictureTw();
            if (pic == before)
                return int(QDialog::Rejected);
            w->cmRet(0)->click();
            return d->result();
        });
        bool ok = false;
        sbWmf::Act(write("p.pic", bytes), out, 0, ok);
        QVERIFY(ok);
        QImage img(out);
        QCOMPARE(img.size(), QSize(qRound(pic.width() / 15.0), qRound(pic.height() / 15.0)));
        QCOMPARE(img.dotsPerMeterX(), 3780);
        QCOMPARE(QColor(img.pixel(img.width() / 2, img.height() / 2)), QColor(Qt::red));
    }

    // An enhanced metafile, from a file or the clipboard, goes through LibreOffice
    // Draw; without Draw the user is told so and nothing is inserted.
    void enhancedMetafileThroughDraw_data()
    {
        QTest::addColumn<bool>("clipboard");
        QTest::newRow("file") << false;
        QTest::newRow("clipboard") << true;
    }
    void enhancedMetafileThroughDraw()
    {
        QFETCH(bool, clipboard);
        const QString out = home->filePath("Wrk.bmp");
        const QByteArray emf = redEmf(200, 100);
        QSize natural;
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* w = qobject_cast<sbWmf*>(d);
            natural = w->PictureTw();
            w->cmRet(0)->click();
            return d->result();
        });
        bool ok = false;
        if (clipboard) {
            auto* md = new QMimeData;
            md->setData(QStringLiteral("image/x-emf"), emf);
            QApplication::clipboard()->setMimeData(md);
            sbWmf::ActCp(out, 0, ok);
        } else {
            sbWmf::Act(write("p.emf", emf), out, 0, ok);
        }
        const QString office = QFileInfo(QStandardPaths::findExecutable(QStringLiteral("soffice"))).canonicalFilePath();
        if (office.isEmpty() || !QFileInfo::exists(QFileInfo(office).path() + QStringLiteral("/libsdlo.so"))) {
            QVERIFY(!ok);
            QCOMPARE(Prompt::Script::Last().text,
                     QStringLiteral("LibreOffice Draw が見つからないため､この図形ファイルを開けません"));
            QSKIP("LibreOffice Draw is not installed");
        }
        QVERIFY(ok);
        QVERIFY(!natural.isEmpty());
        // Draw lays the drawing on a page of its own: the red rectangle is on it.
        const QImage img = QImage(out).convertToFormat(QImage::Format_RGB32);
        int red = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                red += QColor(img.pixel(x, y)) == QColor(Qt::red);
        QVERIFY2(red > 100, qPrintable(QString::number(red)));
    }

    // Cancel, the close box, a window shrunk to nothing and an unreadable file
    // all answer false and leave no bitmap, not even one of an earlier use.
    void noPicture_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("shown");
        QTest::newRow("cancel") << redSvg(100, 50) << "cancel" << true;
        QTest::newRow("close box") << redSvg(100, 50) << "close" << true;
        QTest::newRow("no size left") << redSvg(100, 50) << "shrink" << true;
        QTest::newRow("not a picture") << QByteArray("plain words") << "" << false;
        QTest::newRow("full disk") << redSvg(300, 150) << "full disk" << true;
    }
    void noPicture()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, how);
        QFETCH(bool, shown);
        const QString out = write("Wrk.bmp", QByteArray("old picture"));
        bool stillOpen = false;
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* w = qobject_cast<sbWmf*>(d);
            if (how == "cancel") {
                w->cmRet(1)->click();
            } else if (how == "shrink") {
                d->show();
                d->resize(20, 20);
                w->cmRet(0)->click();
                stillOpen = d->isVisible() && w->PictureTw().isEmpty();
                d->hide();
            } else if (how == "full disk") {
                d->show();
                {
                    TestSupport::FileSizeLimit full(16);
                    w->cmRet(0)->click();
                }
                stillOpen = d->isVisible();
                d->hide();
            }
            return int(QDialog::Rejected);
        });
        bool ok = true;
        sbWmf::Act(write("p.pic", bytes), out, 0, ok);
        QVERIFY(!ok);
        QCOMPARE(Prompt::Script::Pending(), shown ? 0 : 1);
        QCOMPARE(QFile::exists(out), !shown);
        QCOMPARE(stillOpen, how == "shrink" || how == "full disk");
        if (how == "full disk")
            QCOMPARE(Prompt::Script::Last().text, QStringLiteral("ﾌｧｲﾙ: %1 に書き込めません｡").arg(out));
    }
};

QTEST_MAIN(TestWmf)
#include "test_wmf.moc"
