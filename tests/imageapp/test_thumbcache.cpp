// Thumbnail cache files: names that encode the folder path, the file format, and
// thumbnails made from pictures of several formats.
#include "imageapp/ThumbCache.h"
#include "platform/image/ImgEngine.h"
#include "TestSupport.h"

#include <Magick++.h>
#include <QDir>
#include <QImage>
#include <QtTest>

// Checks the thumbnail cache from the name of its file to the pictures in it: a folder path is
// encoded into a name and decoded again, a table is written and read back, and thumbnails are
// made, encoded and decoded. Most steps are tested as round trips, so a change to one direction
// needs the matching change to the other. Damaged caches and unreadable pictures must give an
// empty result.
class TestThumbCache : public QObject {
    Q_OBJECT
private slots:
    // ImageMagick has to be set up before its first use, and once is enough for the whole run.
    void initTestCase() { ImgEngine::Init(); }
    void pathEncoding_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("part");
        QTest::newRow("plain") << "/home/u/Pictures/2010"
                               << "~home~u~Pictures~2010";
        // Since "/" is written as "~", a real "~" becomes %7E; otherwise this folder and the next
        // row's would share one name.
        QTest::newRow("tilde") << "/x/a~b"
                               << "~x~a%7Eb";
        QTest::newRow("slash") << "/x/a/b"
                               << "~x~a~b";
        // The escape sign is escaped too: "%" becomes %25, while the "7E" after the slash is plain
        // text and must not be read as part of an escape.
        QTest::newRow("percent") << "/x/100%/7E"
                                 << "~x~100%25~7E";
        QTest::newRow("japanese") << QString::fromUtf8("/写真/旅行") << QString::fromUtf8("~写真~旅行");
        QTest::newRow("root") << "/"
                              << "~";
    }
    void pathEncoding()
    {
        QFETCH(QString, folder);
        QFETCH(QString, part);
        QCOMPARE(ThumbCache::EncodePath(folder), part);
        QString back;
        QVERIFY(ThumbCache::DecodePath(part, back));
        QCOMPARE(back, folder);
    }

    void fileNames()
    {
        QCOMPARE(ThumbCache::FileName("/d/Pictures/2010", 100, false, "/u/Thumb"),
                 QString("/u/Thumb/~d~Pictures~2010~100.Dat"));
        // The size is padded to three digits, 64 giving 064, and a closing slash on the cache
        // folder makes no difference. With true, as in the next check, the file goes into the
        // picture folder itself and the cache folder is not used.
        QCOMPARE(ThumbCache::FileName("/d/p", 64, false, "/u/Thumb/"), QString("/u/Thumb/~d~p~064.Dat"));
        QCOMPARE(ThumbCache::FileName("/d/p", 64, true, "/u/Thumb"), QString("/d/p/Thmb064.Dat"));
        // Folders whose names differ only where the old scheme lost information.
        QVERIFY(ThumbCache::FileName("/x/a~b", 100, false, "/t") != ThumbCache::FileName("/x/a/b", 100, false, "/t"));

        QString folder;
        int size = 0;
        QVERIFY(ThumbCache::FolderOf("/t/~x~a%7Eb~1000.Dat", folder, size));
        QCOMPARE(folder, QString("/x/a~b"));
        QCOMPARE(size, 1000);
        // The size is what follows the last "~", so a folder named with digits stays part of the
        // path: 123 is the folder and 100 the size.
        QVERIFY(ThumbCache::FolderOf("/t/~x~123~100.Dat", folder, size));
        QCOMPARE(folder, QString("/x/123"));
        QVERIFY(!ThumbCache::FolderOf("/t/notes.txt", folder, size));
        // The encoder leaves letters as they are, so an escaped "A" (%41) is no name it would
        // produce, and it is refused.
        QVERIFY(!ThumbCache::FolderOf("/t/~x%41~100.Dat", folder, size));
    }

    void longPathsAndFileRoundTrip()
    {
        QTemporaryDir d;
        const QString longFolder = "/data/" + QString(300, QChar(0x5199)); // 900 bytes in UTF-8
        const QString name = ThumbCache::FileName(longFolder, 100, false, d.path());
        // Common Linux file systems allow 255 bytes in a file name, far below the 900 of this
        // folder.
        QVERIFY(QFileInfo(name).fileName().toUtf8().size() <= 255);
        // The extra "x" comes at the very end, so names that were merely cut short would be the
        // same for both folders.
        QVERIFY(name != ThumbCache::FileName(longFolder + "x", 100, false, d.path()));

        ThumbCache::Table t;
        t.insert(QString::fromUtf8("写真.jpg"), ThumbCache::Entry{1234, 1700000000000, QByteArray("abc")});
        t.insert("b.png", ThumbCache::Entry{5, 6, QByteArray(1000, '\x7f')});
        QVERIFY(ThumbCache::Write(name, longFolder, 100, t));
        QString folder;
        int size = 0;
        // A hashed name has its folder read from the file itself.
        QVERIFY(ThumbCache::FolderOf(name, folder, size));
        QCOMPARE(folder, longFolder);
        ThumbCache::Table back;
        QVERIFY(ThumbCache::Read(name, folder, size, back));
        QCOMPARE(size, 100);
        QCOMPARE(back.size(), 2);
        QCOMPARE(back.value(QString::fromUtf8("写真.jpg")).mtime, qint64(1700000000000));
        QCOMPARE(back.value("b.png").bytes, QByteArray(1000, '\x7f'));

        // A damaged file reads as no cache.
        QByteArray bytes = TestSupport::readFile(name);
        TestSupport::writeFile(name, bytes.left(bytes.size() - 10));
        // The table still holds two entries from the good read, so finding it empty shows that a
        // failed read clears it.
        QVERIFY(!ThumbCache::Read(name, folder, size, back));
        QVERIFY(back.isEmpty());
        TestSupport::writeFile(name, "garbage");
        QVERIFY(!ThumbCache::Read(name, folder, size, back));
    }

    void thumbnailsOfFormats_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("thumb");
        // The longer side is brought down to 100 and the shape is kept: 400 by 200 is divided by
        // 4, giving 100 by 50.
        QTest::newRow("jpeg wide") << "a.jpg" << QSize(400, 200) << QSize(100, 50);
        QTest::newRow("png tall") << "b.png" << QSize(90, 300) << QSize(30, 100);
        // Both sides are already under 100, and a small picture is not enlarged.
        QTest::newRow("small bmp kept") << "c.bmp" << QSize(40, 30) << QSize(40, 30);
        QTest::newRow("pcx through Magick") << "d.pcx" << QSize(200, 200) << QSize(100, 100);
        QTest::newRow("tiff upper-case") << "e.TIF" << QSize(300, 150) << QSize(100, 50);
    }
    void thumbnailsOfFormats()
    {
        QFETCH(QString, file);
        QFETCH(QSize, source);
        QFETCH(QSize, thumb);
        QTemporaryDir d;
        const QString path = d.filePath(file);
        QImage img(source, QImage::Format_RGB32);
        img.fill(QColor(30, 120, 200));
        // These two are written by ImageMagick, as Qt itself has no PCX writer. The format is
        // named outright, so it does not hang on the file's suffix.
        if (file.endsWith(".pcx") || file.endsWith(".TIF")) {
            Magick::Image m(Magick::Geometry(size_t(source.width()), size_t(source.height())), Magick::Color("blue"));
            m.magick(file.endsWith(".pcx") ? "PCX" : "TIFF");
            m.write(path.toStdString());
        } else {
            QVERIFY(img.save(path));
        }
        const QImage t = ThumbCache::Make(path, 100);
        QCOMPARE(t.size(), thumb);
        // Only the size is compared after the round trip, not the pixels.
        const QImage back = ThumbCache::Decode(ThumbCache::Encode(t));
        QCOMPARE(back.size(), thumb);
    }

    void unreadablePicture()
    {
        QTemporaryDir d;
        TestSupport::writeFile(d.filePath("x.jpg"), "not a picture");
        // A broken file and a missing one both give a null image, which the caller has to test
        // for.
        QVERIFY(ThumbCache::Make(d.filePath("x.jpg"), 100).isNull());
        QVERIFY(ThumbCache::Make(d.filePath("missing.png"), 100).isNull());
    }
};

QTEST_MAIN(TestThumbCache)
#include "test_thumbcache.moc"
