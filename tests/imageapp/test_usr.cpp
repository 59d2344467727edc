// Fotrel's module helpers: text cutting, file tests and lists, dialog placement,
// the folder dialog and the splitter panes.
#include "imageapp/Usr.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "TestSupport.h"

#include <QSplitter>
#include <QtTest>

// Calls the text, file, placement and splitter helpers of Usr directly and compares what they
// leave behind. Many of them write through their reference arguments, so a slot checks the
// arguments after a call as well as the result, and sets a key or mark again before reusing it.
// Dialogs and messages go through Prompt::Script: an answer is queued before the call, and the
// last prompt is read back after it.
class TestUsr : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

private slots:
    void init() { home = TestSupport::freshHome(); }

    // GtItem returns the text between a key and the next end mark, untrimmed: "(" and "*" cut
    // "120.0 " out of the caption, trailing blank included.
    void gtItem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("result");
        const QString cap = "User.Range (120.0 * 80.0 px)";
        QTest::newRow("width") << cap << "("
                               << "*"
                               << "120.0 ";
        QTest::newRow("height") << cap << "*"
                                << "px"
                                << " 80.0 ";
        QTest::newRow("key in other case") << cap << "USER.range ("
                                           << "*"
                                           << "120.0 ";
        QTest::newRow("key missing") << cap << "["
                                     << "*"
                                     << "";
        // An empty key means the item starts at the beginning of the text.
        QTest::newRow("no key") << "a,b,c"
                                << ""
                                << ","
                                << "a";
        // With no end mark after the key, or an empty one, the item runs to the end of the text.
        QTest::newRow("no later end mark") << "k=value"
                                           << "k="
                                           << ";"
                                           << "value";
        QTest::newRow("no end mark") << "k=value"
                                     << "k="
                                     << ""
                                     << "value";
    }
    void gtItem()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, end);
        QFETCH(QString, result);
        QCOMPARE(Usr::GtItem(text, key, end), result);
    }

    void cutting()
    {
        QString s = "/a/b/";
        Usr::CutEnd(s, "/");
        QCOMPARE(s, QString("/a/b"));
        Usr::CutEnd(s, "/");
        QCOMPARE(s, QString("/a/b"));
        // An empty mark stands for "/", and AddEnd writes that default back into e.
        QString e;
        QString t;
        Usr::AddEnd(t, e);
        QCOMPARE(t, QString("/"));
        QCOMPARE(e, QString("/"));
        s = "Name(&X)";
        Usr::CutAt(s, "(&");
        QCOMPARE(s, QString("Name"));
        QString sep, l, r;
        // An empty separator becomes "," and is handed back; the split is at the first one, so r
        // keeps "b,c".
        Usr::SpltAt("a,b,c", sep, l, r);
        QCOMPARE(sep, QString(","));
        QCOMPARE(l, QString("a"));
        QCOMPARE(r, QString("b,c"));
        sep = "=";
        // Without the separator the whole text goes left, and r, still "b,c" from the call before,
        // is emptied.
        Usr::SpltAt("abc", sep, l, r);
        QCOMPARE(l, QString("abc"));
        QVERIFY(r.isEmpty());
    }

    void filesAndPatterns()
    {
        const QString d = home->path() + "/f";
        for (const char* n : {"a.bmp", "B.BMP", "c1.jpg", "c22.jpg", ".h.bmp", "x.Bmp"})
            TestSupport::writeFile(d + "/" + n, "12345");
        QVERIFY(!Usr::IsFolder(""));
        QVERIFY(!Usr::IsFile(""));
        QVERIFY(Usr::IsFolder(d));
        QVERIFY(Usr::IsFile(d + "/a.bmp"));
        QCOMPARE(Usr::FileSz(d + "/a.bmp"), qint64(5));
        QCOMPARE(Usr::FileSz(d + "/none"), qint64(0));

        QString ret;
        // Patterns respect case, so B.BMP and x.Bmp stay out, while the hidden file is listed.
        // Names are joined by tabs.
        Usr::LstFls(d, "*.bmp", ret);
        QCOMPARE(ret, QString(".h.bmp\ta.bmp"));
        // "#" stands for one digit, which is why c22.jpg does not match.
        Usr::LstFls(d, "c#.jpg", ret);
        QCOMPARE(ret, QString("c1.jpg"));
        // B.BMP passes the bracket, as "B" is not in a-b, but fails on the lower-case "mp".
        Usr::LstFls(d, "[!a-b]*.?mp", ret);
        QCOMPARE(ret, QString(".h.bmp\tx.Bmp"));
        Usr::LstFls(d + "/none", "*", ret);
        QVERIFY(ret.isEmpty());
        QCOMPARE(Prompt::Script::Last().text, d + "/none/ Not Found ");

        QList<Usr::FlInfo> t;
        int n = 0;
        // Here extensions ignore case and the hidden file is left out: six files written, five
        // found, sorted without regard to case.
        Usr::GtFlsInfo(d, "BMP;jpg", t, n);
        QCOMPARE(n, 5);
        QStringList names;
        for (const auto& f : t)
            names << f.name;
        QCOMPARE(names, (QStringList{"a.bmp", "B.BMP", "c1.jpg", "c22.jpg", "x.Bmp"}));
        QCOMPARE(t.first().size, qint64(5));
    }

    void placementAndFolderDialog()
    {
        gWkLf = 0;
        gWkTp = 0;
        gWkWd = 15000;
        gWkHi = 12000;
        qint32 l = 0, tp = 0, w = 20000, h = 3000;
        // A width of 20000 does not fit the 15000 available and is cut down to it.
        Usr::PosNear(l, tp, w, h);
        QCOMPARE(l, 0);
        QCOMPARE(w, 15000);

        QString fld = home->path() + "/missing", title;
        Prompt::Script::Text(home->path());
        Usr::BrwsFld(fld, title);
        QCOMPARE(fld, home->path());
        QCOMPARE(title, QString("ﾌｫﾙﾀﾞの指定"));
        QVERIFY(Prompt::Script::Last().extra.isEmpty()); // a start folder that does not exist is dropped
        Prompt::Script::Text("");
        Usr::BrwsFld(fld, title);
        QVERIFY(fld.isEmpty());
    }

    void panes()
    {
        QWidget main;
        auto* sp = new QSplitter(Qt::Horizontal, &main);
        // Panes are found by object name, the part of the key before "/".
        sp->setObjectName("Splitter");
        auto* a = new QWidget;
        a->setObjectName("pTrP");
        auto* b = new QWidget;
        b->setObjectName("pPcE");
        sp->addWidget(a);
        sp->addWidget(b);
        sp->resize(600, 400);
        main.resize(600, 400);
        Usr::SetMainForm(&main);
        QString key = "pTrP/W";
        Usr::StPane(key, 3000, true); // 200 px at 15 twips a pixel
        QCOMPARE(key, QString("pTrP"));
        QCOMPARE(a->minimumWidth(), 200);
        key = "pTrP/W";
        QCOMPARE(Usr::GtPane(key), 200 * Usr::TwipsPerPixelX());
        QCOMPARE(key, QString("pTrP"));
        Usr::UnlkPane({"pTrP/W"});
        QCOMPARE(a->minimumWidth(), 0);
        key = "pTrP/W";
        // A size of 0 sets nothing, and the key keeps its "/W" as the sign of that.
        Usr::StPane(key, 0, true);
        QCOMPARE(key, QString("pTrP/W"));
        // The form is a local of this slot, so Usr must let go of it before it is destroyed.
        Usr::SetMainForm(nullptr);
    }
};

QTEST_MAIN(TestUsr)
#include "test_usr.moc"
