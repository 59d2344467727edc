// The three parameter records: byte layout, text fields, files.
#include "core/shared/PicRecord.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

// Pins down the byte images of three fixed-size records, and how they are read from and written to
// files. The setters fill a record whose bytes are compared at fixed offsets, and setBytes or load
// brings raw bytes back for the getters. Text is CP932 padded with blanks, numbers are
// little-endian, and flags take two bytes, FF FF for true. Input that does not fit must be refused
// and leave the record as it was.
class TestPicRecord : public QObject {
    Q_OBJECT
private slots:
    void pictureRequestLayout()
    {
        PictureRequest r;
        QVERIFY(r.setFolder(QString::fromUtf8("/home/u/画像/")));
        QVERIFY(r.setPattern("*.png"));
        QVERIFY(r.setResult("*.*"));
        r.setWidth(3000);
        r.setHeight(2000);
        r.setGif(true);
        r.setOk(false);
        const QByteArray b = r.bytes();
        // The checked tail adds up to the size: 520 + 4 for the width + 4 for the height + 2 + 2
        // for the flags = 532.
        QCOMPARE(b.size(), 532);
        // The two kanji take two bytes each in CP932, so the folder fills 8 + 4 + 1 = 13 bytes and
        // 242 blanks follow.
        const QByteArray folder = QByteArray("/home/u/") + QByteArray("\x89\xE6\x91\x9C") + "/";
        QCOMPARE(b.left(folder.size()), folder);
        QCOMPARE(b.mid(folder.size(), 255 - folder.size()), QByteArray(255 - folder.size(), ' '));
        QCOMPARE(b.mid(255, 10), QByteArray("*.png     "));
        QCOMPARE(b.mid(265, 5), QByteArray("*.*  "));
        // The length is given because the literal starts with a zero byte, where QByteArray would
        // otherwise stop. 3000.0f is 453B8000 in hex, stored lowest byte first.
        QCOMPARE(b.mid(520, 4), QByteArray("\x00\x80\x3B\x45", 4)); // 3000.0f little-endian
        QCOMPARE(b.mid(524, 4), QByteArray("\x00\x00\xFA\x44", 4)); // 2000.0f
        // Two flags side by side: gif is true (FF FF), ok is false (00 00).
        QCOMPARE(b.mid(528, 4), QByteArray("\xFF\xFF\x00\x00", 4));
        QCOMPARE(r.folder(), QString::fromUtf8("/home/u/画像/"));
        QCOMPARE(r.width(), 3000.0f);
        QVERIFY(r.gif());
        QVERIFY(!r.ok());
    }

    void otherLayouts()
    {
        PictureEditRequest e;
        QVERIFY(e.setPath("/a/b.bmp"));
        e.setWidth(100);
        e.setHeight(0);
        e.setTwips(true);
        e.setOpen(true);
        e.setDpi(300);
        e.setOk(true);
        const QByteArray b = e.bytes();
        QCOMPARE(b.size(), 273);
        QCOMPARE(b.mid(255, 4), QByteArray("\x00\x00\xC8\x42", 4));
        QCOMPARE(b.mid(263, 4), QByteArray("\xFF\xFF\xFF\xFF", 4));
        // A four-byte integer, unlike the float sizes before it: 300 is 12C in hex.
        QCOMPARE(b.mid(267, 4), QByteArray("\x2C\x01\x00\x00", 4));
        QCOMPARE(b.mid(271, 2), QByteArray("\xFF\xFF", 2));

        ClipboardEditRequest c;
        c.setWidth(1.5f);
        c.setTwips(false);
        c.setOk(true);
        // The height was not set and comes out as zero bytes; 1.5f is 3FC00000 in hex.
        QCOMPARE(c.bytes(), QByteArray("\x00\x00\xC0\x3F\x00\x00\x00\x00\x00\x00\xFF\xFF", 12));
        QVERIFY(c.setBytes(QByteArray(12, '\x01')));
        QVERIFY(c.ok()); // any non-zero flag reads as true
        QVERIFY(!c.setBytes(QByteArray(11, '\0')));
    }

    void textFields_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("padded") << QByteArray("/a/b.bmp   ") << QString("/a/b.bmp");
        // The text ends at the first zero byte, whatever follows. The length 15 is passed so that
        // the bytes after the zero reach the test.
        QTest::newRow("nul and rubbish") << QByteArray("/a/b.bmp\0xyz zz", 15) << QString("/a/b.bmp");
        QTest::newRow("blanks only") << QByteArray("          ") << QString();
        // The field is cut at the zero byte and then trimmed at both ends.
        QTest::newRow("leading blanks") << QByteArray("  /x \0 q", 8) << QString("/x");
        QTest::newRow("shift-jis") << QByteArray("\x83\x65\x83\x58\x83\x67   ") << QString::fromUtf8("テスト");
    }
    void textFields()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, text);
        PictureEditRequest e;
        // The path is the first field and the replacement keeps the length, so the record stays at
        // the 273 bytes setBytes needs.
        QByteArray b(273, ' ');
        b.replace(0, field.size(), field);
        QVERIFY(e.setBytes(b));
        QCOMPARE(e.path(), text);
    }

    void refusesWhatTheFieldCannotHold()
    {
        PictureRequest r;
        // Exactly 255 bytes fit, so the field needs no terminator.
        QVERIFY(r.setFolder(QString(255, 'a')));
        const QByteArray before = r.bytes();
        QVERIFY(!r.setFolder(QString(256, 'a')));
        QVERIFY(!r.setFolder(QString(127, QChar(0x3042)) + "ab")); // 256 bytes in CP932
        // The emoji does not exist in CP932, so it is refused although it is short enough.
        QVERIFY(!r.setFolder(QString::fromUtf8("/tmp/😀")));
        QVERIFY(!r.setPattern("*.abcdefghi"));
        QCOMPARE(r.bytes(), before);
        // The limit counts encoded bytes, not characters: 127 * 2 + 1 = 255 just fits.
        QVERIFY(PicRecord::fits(QString(127, QChar(0x3042)) + "a", 255));
    }

    void files()
    {
        QTemporaryDir d;
        const QString path = d.filePath("PC_HT.pdat");
        QString err;
        PictureRequest r;
        QVERIFY(!r.load(path, err));
        QVERIFY(err.contains(path));

        // A short file is refused with a message and leaves the record alone.
        TestSupport::writeFile(path, QByteArray(100, 'x'));
        QVERIFY(!r.load(path, err));
        // The message names the size that was found.
        QVERIFY(err.contains("100"));
        QCOMPARE(r.bytes(), QByteArray(532, '\0'));

        // Saving writes at offset 0 and keeps a longer file's tail.
        TestSupport::writeFile(path, QByteArray(600, 'z'));
        // A file longer than the record is accepted; its first 532 bytes are taken.
        QVERIFY(r.load(path, err));
        r.setOk(true);
        QVERIFY(r.save(path, err));
        const QByteArray back = TestSupport::readFile(path);
        QCOMPARE(back.size(), 600);
        // ok is the last field, bytes 530 and 531, and the only one changed since loading; 68
        // bytes of tail follow (600 - 532).
        QCOMPARE(back.mid(530, 2), QByteArray("\xFF\xFF", 2));
        QCOMPARE(back.mid(532), QByteArray(68, 'z'));
        QCOMPARE(back.left(530), QByteArray(530, 'z'));

        // Saving does not create missing folders; it fails and names the path.
        QVERIFY(!r.save(d.filePath("no/such/folder/PC_HT.pdat"), err));
        QVERIFY(err.contains("no/such/folder"));
    }
};

QTEST_GUILESS_MAIN(TestPicRecord)
#include "test_picrecord.moc"
