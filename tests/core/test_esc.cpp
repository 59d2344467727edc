// The escaping kit: awkward text and file names through every function, and the
// round trips that pages and addresses rely on.
#include "platform/base/Esc.h"

#include <QtTest>

// Checks the escaping functions with tables of awkward input, one pair of functions after the
// other. Text goes out through the HTML escapes and back through decode, file names through the
// percent encoding and back, and Japanese text through the two width conversions. Most tests
// compare both directions from the same row, so a new row there must be a pair that survives the
// round trip. The tests share no state and can run in any order.
class TestEsc : public QObject {
    Q_OBJECT
private slots:
    void escapes_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("attr");
        QTest::newRow("plain") << "abc"
                               << "abc"
                               << "abc";
        QTest::newRow("double quote") << "say \"hi\""
                                      << "say &quot;hi&quot;"
                                      << "say &quot;hi&quot;";
        // The only row where the two forms differ: an attribute may stand in single quotes, so
        // attr replaces the apostrophe, while text can leave it.
        QTest::newRow("single quote") << "it's"
                                      << "it's"
                                      << "it&#39;s";
        QTest::newRow("ampersand") << "a & b"
                                   << "a &amp; b"
                                   << "a &amp; b";
        QTest::newRow("markup") << "<script>x</script>"
                                << "&lt;script&gt;x&lt;/script&gt;"
                                << "&lt;script&gt;x&lt;/script&gt;";
        // Text that already looks escaped is escaped once more, so that decoding gives back the
        // characters typed and not a tag.
        QTest::newRow("reference text") << "&lt;b&gt;"
                                        << "&amp;lt;b&amp;gt;"
                                        << "&amp;lt;b&amp;gt;";
        // Characters special to addresses mean nothing in HTML and stay; percent encoding is the
        // separate work of urlSegment and urlPath.
        QTest::newRow("hash question percent") << "a#1?x=%20"
                                               << "a#1?x=%20"
                                               << "a#1?x=%20";
        QTest::newRow("non-ASCII") << QString::fromUtf8("日本語 ｶﾀｶﾅ") << QString::fromUtf8("日本語 ｶﾀｶﾅ")
                                   << QString::fromUtf8("日本語 ｶﾀｶﾅ");
    }
    void escapes()
    {
        QFETCH(QString, in);
        QFETCH(QString, text);
        QFETCH(QString, attr);
        QCOMPARE(Esc::text(in), text);
        QCOMPARE(Esc::attr(in), attr);
        // decode must undo both forms, including the &#39; that only attr writes.
        QCOMPARE(Esc::decode(Esc::text(in)), in);
        QCOMPARE(Esc::decode(Esc::attr(in)), in);
    }

    void decode_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // The output of a replacement is not read again: &amp;lt; gives &lt; and stops there. A
        // second pass would turn escaped text into markup.
        QTest::newRow("one pass") << "&amp;lt;b&amp;gt;"
                                  << "&lt;b&gt;";
        // &apos; is understood on the way in although attr itself writes &#39;.
        QTest::newRow("named") << "&quot;&lt;&gt;&amp;&apos;"
                               << "\"<>&'";
        QTest::newRow("nbsp is a blank") << "a&nbsp;b"
                                         << "a b";
        // Leading zeros are allowed, so x0027 is the apostrophe, and x3042 is the hiragana letter.
        QTest::newRow("numeric hex") << "&#x0027;&#x3042;" << QString::fromUtf8("'あ");
        QTest::newRow("numeric decimal") << "&#39;"
                                         << "'";
        // An unknown name, a lone ampersand and an empty name before a semicolon are passed
        // through unchanged, so no text is lost.
        QTest::newRow("unknown stays") << "AT&T &foo; & ;"
                                       << "AT&T &foo; & ;";
        QTest::newRow("no semicolon") << "&amp"
                                      << "&amp";
        // D800 is half of a surrogate pair and no character by itself, so the reference stays as
        // text.
        QTest::newRow("surrogate refused") << "&#xD800;"
                                           << "&#xD800;";
        // Unicode ends at 10FFFF; this is the first number past it.
        QTest::newRow("beyond unicode") << "&#x110000;"
                                        << "&#x110000;";
        // Above FFFF a QString needs two code units, so one reference yields a surrogate pair.
        QTest::newRow("astral") << "&#x1F600;" << QString::fromUtf8("😀");
    }
    void decode()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(Esc::decode(in), out);
    }

    // A file name becomes an address that a browser resolves to the same file.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("segment");
        QTest::newRow("blank") << "a b.pdf"
                               << "a%20b.pdf";
        QTest::newRow("hash") << "a#1.txt"
                              << "a%231.txt";
        QTest::newRow("question") << "what?.htm"
                                  << "what%3F.htm";
        // The percent sign must be encoded too, or decoding could take it and what follows for an
        // escape.
        QTest::newRow("percent") << "100%.txt"
                                 << "100%25.txt";
        // Both kinds of quote are encoded, so the address can stand in an attribute quoted either
        // way.
        QTest::newRow("quotes") << "it's \"x\".txt"
                                << "it%27s%20%22x%22.txt";
        QTest::newRow("ampersand") << "a&b.txt"
                                   << "a%26b.txt";
        // The escapes are the UTF-8 bytes of the name, three for each of these characters.
        QTest::newRow("non-ASCII") << QString::fromUtf8("写真.jpg") << "%E5%86%99%E7%9C%9F.jpg";
        QTest::newRow("full-width katakana") << QString::fromUtf8("カナ.png") << "%E3%82%AB%E3%83%8A.png";
        QTest::newRow("unreserved") << "A-z_0.9~"
                                    << "A-z_0.9~";
        // In a single segment the slash is data and becomes %2F; urlPath, tested below, keeps it
        // as the separator.
        QTest::newRow("slash is part of a name") << "a/b"
                                                 << "a%2Fb";
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, segment);
        QCOMPARE(Esc::urlSegment(name), segment);
        QCOMPARE(Esc::fromUrlPath(segment), name);
    }

    void paths()
    {
        // Only what lies between the slashes is encoded, and the dots of ../ are unreserved, so a
        // relative path still climbs.
        QCOMPARE(Esc::urlPath("../lnk/a#1 b.txt"), QString("../lnk/a%231%20b.txt"));
        QCOMPARE(Esc::urlPath(QString::fromUtf8("p?g_files/写.jpg")), QString("p%3Fg_files/%E5%86%99.jpg"));
        QCOMPARE(Esc::fromUrlPath("../lnk/a%231%20b.txt"), QString("../lnk/a#1 b.txt"));
        QCOMPARE(Esc::urlPath(""), QString(""));
    }

    void schemes_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("scheme");
        QTest::newRow("http") << "http://x/" << true;
        QTest::newRow("https") << "https://x/" << true;
        QTest::newRow("mailto") << "mailto:a@b" << true;
        // file: counts as no scheme, in capitals too, so such addresses are treated like local
        // paths.
        QTest::newRow("file") << "file:///home/u/a.txt" << false;
        QTest::newRow("FILE") << "FILE:///a" << false;
        // One letter before the colon is a drive, not a scheme.
        QTest::newRow("drive letter") << "C:/docs/a.txt" << false;
        QTest::newRow("relative") << "lnk/a.txt" << false;
        // A slash before the colon means the colon belongs to a path.
        QTest::newRow("colon later") << "a/b:c" << false;
        QTest::newRow("anchor") << "#TG_1001" << false;
    }
    void schemes()
    {
        QFETCH(QString, address);
        QFETCH(bool, scheme);
        QCOMPARE(Esc::hasScheme(address), scheme);
    }

    // One width conversion everywhere: katakana narrows too, blanks and ASCII both ways.
    void widths_data()
    {
        QTest::addColumn<QString>("wide");
        QTest::addColumn<QString>("narrow");
        QTest::newRow("ASCII") << QString::fromUtf8("ＡＢＣ１２３") << "ABC123";
        QTest::newRow("punctuation") << QString::fromUtf8("＃？％＆") << "#?%&";
        QTest::newRow("ideographic space") << QString::fromUtf8("ａ　ｂ") << "a b";
        QTest::newRow("full-width katakana") << QString::fromUtf8("カタカナ") << QString::fromUtf8("ｶﾀｶﾅ");
        // One full-width letter becomes two half-width ones, the base and its voice mark, and wide
        // must join them again.
        QTest::newRow("voiced katakana") << QString::fromUtf8("ガ") << QString::fromUtf8("ｶﾞ");
    }
    void widths()
    {
        QFETCH(QString, wide);
        QFETCH(QString, narrow);
        QCOMPARE(Esc::narrow(wide), narrow);
        // The way back runs on the same row, so each row must be wholly wide on one side and
        // wholly narrow on the other.
        QCOMPARE(Esc::wide(narrow), wide);
    }
    void widthLeavesKanji()
    {
        // Hiragana and kanji have no half-width forms, so narrow must leave them as they are.
        QCOMPARE(Esc::narrow(QString::fromUtf8("漢字ひらがな")), QString::fromUtf8("漢字ひらがな"));
        QCOMPARE(Esc::wide(QString::fromUtf8("漢字")), QString::fromUtf8("漢字"));
    }
};

// No GUI is needed, so this main creates only a QCoreApplication.
QTEST_GUILESS_MAIN(TestEsc)
#include "test_esc.moc"
