// Text codecs and the number/text rules that stored data relies on.
#include "FileSizeLimit.h"
#include "platform/base/Codec.h"
#include "platform/base/Esc.h"
#include "core/shared/Vb.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

// Checks the text codecs and number rules by comparing fixed inputs with exact bytes, texts and
// values. The table-driven cases fetch one row at a time from their _data slot. The file cases
// write in a temporary folder of their own and read the result back from disk, so no case depends
// on another. Where a write has to fail, a FileSizeLimit in an inner block stands in for the full
// disk, and the checks follow once that block has ended.
class TestCodec : public QObject {
    Q_OBJECT
private slots:
    void sjisRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // The text is U+FF5E, which code page 932 pairs with 81 60; other Shift-JIS tables use
        // U+301C there, and text written with one table would not come back the same through the
        // other.
        QTest::newRow("wave dash") << QString::fromUtf8("～") << QByteArray("\x81\x60");
        QTest::newRow("circled one") << QString::fromUtf8("①") << QByteArray("\x87\x40");
        QTest::newRow("half-width kana") << QString::fromUtf8("ｶﾅ") << QByteArray("\xB6\xC5");
        // Code page 932 holds this character at two places, so the row also fixes which of them is
        // written: FB FC.
        QTest::newRow("ibm extension taka") << QString::fromUtf8("髙") << QByteArray("\xFB\xFC");
        QTest::newRow("ascii") << QString("a<b>&") << QByteArray("a<b>&");
        QTest::newRow("kanji") << QString::fromUtf8("運用") << QByteArray("\x89\x5E\x97\x70");
    }
    void sjisRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Codec::toSjis(text), bytes);
        QCOMPARE(Codec::fromSjis(bytes), text);
    }
    void sjisUnmappable()
    {
        // The emoji takes two UTF-16 units in a QString but must give a single question mark, not
        // one for each unit.
        QCOMPARE(Codec::toSjis(QString::fromUtf8("a😀b")), QByteArray("a?b"));
        // 81 opens a two-byte character. With no second byte after it, it becomes one U+FFFD and
        // the text before it is kept.
        QCOMPARE(Codec::fromSjis(QByteArray("a\x81")), QString::fromUtf8("a\xEF\xBF\xBD"));
        QCOMPARE(Codec::toSjis(QString::fromUtf8("aあ")).size(), qsizetype(3));
    }
    void utf8Bom()
    {
        // The literals are split after BF because a hex escape takes in every hex digit that
        // follows, and a, b and c are hex digits.
        QCOMPARE(Codec::toUtf8Bom("abc"),
                 QByteArray("\xEF\xBB\xBF"
                            "abc"));
        QCOMPARE(Codec::fromUtf8(QByteArray("\xEF\xBB\xBF"
                                            "abc")),
                 QString("abc"));
        QCOMPARE(Codec::fromUtf8(QByteArray("abc")), QString("abc"));
        QTemporaryDir d;
        const QString f = d.filePath("x.txt");
        QVERIFY(Codec::writeSjisFile(f, QString::fromUtf8("一\r\n")));
        // The third argument appends: the text read back below holds both writes, with the CR LF
        // of the first unchanged.
        QVERIFY(Codec::writeSjisFile(f, QString::fromUtf8("二"), true));
        QString back;
        QVERIFY(Codec::readSjisFile(f, back));
        QCOMPARE(back, QString::fromUtf8("一\r\n二"));
        // A failed read also empties the target, which still held the text of the read before.
        QVERIFY(!Codec::readSjisFile(d.filePath("missing"), back));
        QVERIFY(back.isEmpty());
    }
    // A full disk: the write fails, says so, and the file it was to replace stays
    // whole, with no temporary file left beside it.
    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("size");
        // Each row gives the size a file may reach and the size of the new content, so the write
        // breaks off at the start, early on, or after 16384 of 40000 bytes.
        QTest::newRow("nothing fits, small file") << 0 << 100;
        QTest::newRow("cut short, small file") << 10 << 100;
        QTest::newRow("cut short, large file") << 100 << 40000;
        QTest::newRow("cut at the buffer size") << 16384 << 40000;
    }
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(int, limit);
        QFETCH(int, size);
        QTemporaryDir d;
        const QString f = d.filePath("User.xml");
        const QByteArray old("<?xml version='1.0' encoding='Shift-JIS' ?>\r\n<old/>");
        QVERIFY(Codec::writeFileAtomic(f, old));
        // Both results start as success, so the checks below pass only if the two writes really
        // reported failure.
        bool written = true;
        Codec::WriteResult res = Codec::WriteResult::Written;
        {
            TestSupport::FileSizeLimit full{rlim_t(limit)};
            QVERIFY(full.ok());
            written = Codec::writeFileAtomic(f, QByteArray(size, 'x'));
            res = Codec::writeFileChecked(f, QByteArray(size, 'y'));
        }
        QVERIFY(!written);
        QCOMPARE(int(res), int(Codec::WriteResult::CannotWrite));
        QFile in(f);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), old);
        // Hidden files are listed too, so a leftover temporary file with a leading dot would also
        // be found.
        QCOMPARE(QDir(d.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"User.xml"});
    }
    void appendOnAFullDiskFails()
    {
        QTemporaryDir d;
        const QString f = d.filePath("log.txt");
        QVERIFY(Codec::writeSjisFile(f, "start"));
        bool ok = true;
        {
            // The file already holds 5 bytes, so a limit of 8 leaves room for 3 of the 9 to be
            // appended.
            TestSupport::FileSizeLimit full(8);
            ok = Codec::writeSjisFile(f, "more text", true);
        }
        QVERIFY(!ok);
    }
    void writeKeepsModeAndFollowsLinks()
    {
        QTemporaryDir d;
        const QString f = d.filePath("a.txt");
        QVERIFY(Codec::writeFileAtomic(f, "1"));
        QVERIFY(QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(QFile::link(f, d.filePath("link.txt")));
        // Writing through the link must change the file it points to. Renaming a new file over the
        // link's own path would leave a plain file there and the old text in a.txt.
        QVERIFY(Codec::writeFileAtomic(d.filePath("link.txt"), "2"));
        QVERIFY(QFileInfo(d.filePath("link.txt")).isSymLink());
        // QFile reports the current user's rights beside the owner's, so both pairs are expected
        // although only the owner's were set.
        QCOMPARE(QFile::permissions(f), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QFile in(f);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), QByteArray("2"));
    }
    // Written again with the bytes it holds, a file stays the same file; any
    // other bytes replace it.
    void writeIfChangedKeepsTheSameFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("kept");
        QTest::newRow("same") << QByteArray("<p>頁</p>") << true;
        // This row has the same length as the old content, so comparing sizes is not enough to
        // notice the change; the next two rows differ in length alone.
        QTest::newRow("one byte changed") << QByteArray("<p>頁</q>") << false;
        QTest::newRow("longer") << QByteArray("<p>頁</p>\r") << false;
        QTest::newRow("shorter") << QByteArray("<p>頁</p") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void writeIfChangedKeepsTheSameFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, kept);
        QTemporaryDir d;
        const QString f = d.filePath("1001.htm");
        QVERIFY(Codec::writeFileAtomic(f, QByteArray("<p>頁</p>")));
        // The inode number shows whether the path still leads to the same file: rewriting in place
        // keeps it, while renaming a new file over it brings another.
        const auto inode = [&f] {
            struct stat st { };
            return ::stat(QFile::encodeName(f).constData(), &st) == 0 ? st.st_ino : 0;
        };
        const QDateTime old(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        {
            // The file is dated back to 2001, so a date later than 2021 can only come from the
            // write under test. The block closes the file before that write.
            QFile aged(f);
            QVERIFY(aged.open(QIODevice::ReadWrite) && aged.setFileTime(old, QFileDevice::FileModificationTime));
        }
        const auto before = inode();
        QVERIFY(Codec::writeFileIfChanged(f, bytes));
        QCOMPARE(inode() == before, kept);
        // Kept or replaced, the file carries the date of this write.
        QVERIFY(QFileInfo(f).lastModified() > old.addYears(20));
        QFile in(f);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), bytes);
        QCOMPARE(QDir(d.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"1001.htm"});
    }
    void roundEven_data()
    {
        QTest::addColumn<double>("in");
        QTest::addColumn<int>("out");
        // Halves go to the even neighbour: 2.5 gives 2 but 3.5 gives 4. Past the half the nearest
        // number wins, as 1205.51 gives 1206.
        QTest::newRow("2.5") << 2.5 << 2;
        QTest::newRow("3.5") << 3.5 << 4;
        QTest::newRow("-2.5") << -2.5 << -2;
        QTest::newRow("1204.5") << 1204.5 << 1204;
        QTest::newRow("1205.51") << 1205.51 << 1206;
        // A value beyond the int range stops at the largest int instead of wrapping round.
        QTest::newRow("huge") << 1e12 << 2147483647;
    }
    void roundEven()
    {
        QFETCH(double, in);
        QFETCH(int, out);
        QCOMPARE(Vb::toInt32(in), out);
    }
    void val_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<double>("out");
        QTest::newRow("plain") << "1205" << 1205.0;
        QTest::newRow("trailing letters") << "12abc" << 12.0;
        // Blanks are skipped even between digits, so this reads as 12 and not as 1.
        QTest::newRow("blanks inside") << " 1 2 " << 12.0;
        QTest::newRow("no number") << "Data\\a.txdb" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("decimal") << "-3.25x" << -3.25;
        QTest::newRow("exponent") << "1.5e3" << 1500.0;
        QTest::newRow("hex") << "&H1F" << 31.0;
        QTest::newRow("full-width digits are no number") << QString::fromUtf8("１２") << 0.0;
    }
    void val()
    {
        QFETCH(QString, in);
        QFETCH(double, out);
        QCOMPARE(Vb::val(in), out);
    }
    void widths()
    {
        QCOMPARE(Vb::toFullDigits("p12"), QString::fromUtf8("p１２"));
        QCOMPARE(Esc::narrow(QString::fromUtf8("ＡＢ　１")), QString("AB 1"));
        QCOMPARE(Esc::wide("A 1"), QString::fromUtf8("Ａ　１"));
    }
    void numAndDateText()
    {
        QCOMPARE(Vb::numText(1024), QString("1024"));
        // This is 2^53 - 1, still exact in a double; the text must show every digit, with no
        // exponent and no rounding.
        QCOMPARE(Vb::numText(9007199254740991.0), QString("9007199254740991"));
        QCOMPARE(Vb::numText(850.5), QString("850.5"));
        QCOMPARE(Vb::numText(-0.25), QString("-0.25"));
        const QDateTime d(QDate(2026, 12, 14), QTime(5, 6, 7));
        QCOMPARE(Vb::dateText(d), QString("2026/12/14 05:06:07"));
        bool ok = false;
        QCOMPARE(Vb::parseDate("2026/12/14 05:06:07", &ok), d);
        QVERIFY(ok);
        QCOMPARE(Vb::parseDate("2026/12/14", &ok).date(), QDate(2026, 12, 14));
        // ok is still true from the parse before, so the check shows that a failed parse sets it
        // to false.
        Vb::parseDate("not a date", &ok);
        QVERIFY(!ok);
    }
};

QTEST_GUILESS_MAIN(TestCodec)
#include "test_codec.moc"
