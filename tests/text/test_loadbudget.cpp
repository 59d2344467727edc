// One budget for a whole load: each hostile shape of a small package is
// refused with the one message naming what was too large, or loads correctly,
// in a child process whose memory and work are bounded; honest packages of the
// same kinds load whole, however tightly they pack.
#include "BoundedChild.h"
#include "OfficeShapes.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxLoadBudget.h"

#include <QLocale>
#include <QSet>
#include <QTest>
#include <QTextList>
#include <QTextTable>
#include <functional>

using namespace ptext;

// Feeds the engine packages of many shapes and checks that each is either refused with the
// expected message or loaded with its content intact. In shapes() the parent process only starts a
// child for the row and reports its faults; the child makes the package, sets its bounds, loads,
// then goes to reasonOf() for a refusal or checkLoaded() for a load. Both pick their case from
// words in the shape's name, so renaming a shape can change or drop its checks.
// savedPagesReadBack() runs without a child and takes large documents through load, save and load
// again.
class TestLoadBudget : public QObject {
    Q_OBJECT

    // What a refusal names as too large, by the shape; empty where any reason will do.
    static QString reasonOf(const QString& shape)
    {
        // The first matching word wins, so a name holding two of them gets the earlier reason.
        // Only shapes expected to be refused come here.
        if (shape.contains("note"))
            return QString::fromUtf8("脚注の参照が多すぎます。");
        if (shape.contains("list"))
            return QString::fromUtf8("段落番号・箇条書きの項目が多すぎます。");
        if (shape.contains("fonts"))
            return QString::fromUtf8("書式またはフォントの種類が多すぎます。");
        if (shape.contains("tables"))
            return QString::fromUtf8("表またはテキスト枠が多すぎます。");
        if (shape.contains("relationships"))
            return QString::fromUtf8("文書の要素が多すぎます。");
        return {};
    }

    // The items of the document's lists, and how many lists hold them.
    static std::pair<int, int> listItems(const TxEngine& e)
    {
        int items = 0;
        QSet<QTextList*> lists;
        // Counts a block only if it belongs to a list, while the set keeps each list object once.
        // Three items in one list give {3, 1}; the same items split over two lists give {3, 2},
        // which the callers reject.
        for (QTextBlock b = e.document()->begin(); b.isValid(); b = b.next())
            if (QTextList* l = b.textList()) {
                ++items;
                lists.insert(l);
            }
        return {items, int(lists.size())};
    }

    // What the loaded document holds that its shape is about.
    static void checkLoaded(const QString& shape, TxEngine& e)
    {
        const QString text = e.text();
        // The first matching branch decides, and a name that matches none passes with no check of
        // its content.
        if (shape.startsWith("a header named")) {
            QCOMPARE(e.headerFooterKinds(), 1);
            QCOMPARE(e.headerFooter(1)->toPlainText().count("head"), 2000);
            QCOMPARE(text, QString("body"));
        } else if (shape.startsWith("a numbered list")) {
            // The count is the fifth word of the name, index 4 when split at spaces. The English
            // locale is needed to read a number with group commas: "20,000" gives 20000, where a
            // plain toInt() would give 0.
            const int items = QLocale(QLocale::English).toInt(shape.section(' ', 4, 4));
            QCOMPARE(listItems(e), std::make_pair(items, 1));
            QVERIFY(text.contains(QString("item %1").arg(items - 1)));
            TxEngine back;
            QVERIFY(back.load(e.save(FmtDoc), FmtDoc));
            QCOMPARE(listItems(back), std::make_pair(items, 1));
        } else if (shape.endsWith("empty fields")) {
            // The fields must all be there after the load and gone after pageSave(), while their
            // surrounding text stays.
            QCOMPARE(e.fieldIds().size(), 20000);
            QVERIFY(office::pageSave(e));
            QCOMPARE(e.fieldIds().size(), 0);
            QCOMPARE(e.text().count('x'), 20000);
            QVERIFY(!e.text().contains(QChar(11)));
        } else if (shape.contains(" pictures of ")) {
            const int pictures = QLocale(QLocale::English).toInt(shape.section(' ', 0, 0));
            QCOMPARE(e.pictureIds().size(), pictures);
            QVERIFY(office::pageSave(e));
            QCOMPARE(e.picture(e.pictureIds().constLast()).saveMode, 1);
            TxEngine back;
            QVERIFY(back.load(e.save(FmtDoc), FmtDoc));
            QCOMPARE(back.pictureIds().size(), pictures);
            // A set merges equal byte arrays, so its size tells whether the first and last
            // pictures share their bytes: 1 for one image, 2 for different ones. Pictures between
            // them are not compared.
            const QSet<QByteArray> ends{back.pictureBytes(back.pictureIds().constFirst()),
                                        back.pictureBytes(back.pictureIds().constLast())};
            QCOMPARE(ends.size(), shape.endsWith("one image") ? 1 : 2);
        } else if (shape == "a million runs") {
            QCOMPARE(text.size(), 1000000);
        } else if (shape.endsWith("empty paragraphs")) {
            QCOMPARE(e.document()->blockCount(), 100000);
        } else if (shape.startsWith("notes referred to once")) {
            QVERIFY2(text.contains("[1] note 1note 1"), qPrintable(text));
            QVERIFY2(text.contains("[3] note 3note 3"), qPrintable(text));
        } else if (shape.contains("runs of fonts")) {
            QTextCursor c(e.document());
            // A cursor reports the format of the character before it, hence the + 1: it reads the
            // first letter of run 76543, counting from 0.
            c.setPosition(hostile::kLettersPerRun * 76543 + 1);
            QCOMPARE(c.charFormat().font().families().value(0), QString("F76543"));
            QCOMPARE(text.size(), hostile::kLettersPerRun * 100000);
        } else if (shape.startsWith("HTML")) {
            QTextCursor c(e.document());
            // With two positions to a run, 2 * 57 + 1 = 115 reads the character at 114, the first
            // of run 57.
            c.setPosition(2 * 57 + 1);
            QCOMPARE(c.charFormat().font().families().value(0), QString("F57"));
        } else if (shape.startsWith("long declaration")) {
            QVERIFY2(text.startsWith(QString::fromUtf8("x")), qPrintable(text.left(40)));
        } else if (shape.startsWith("ids")) {
            QCOMPARE(e.fieldIds().size(), 1);
            QCOMPARE(e.field(e.fieldIds().value(0)).data, QString("TG_top"));
            // The new id must be positive, which an id wrapped past the int range would fail, and
            // must not repeat a field's or table's id.
            const int fresh = e.newId();
            QVERIFY2(fresh > 0, qPrintable(QString::number(fresh)));
            QVERIFY(!e.fieldIds().contains(fresh) && !e.tableIds().contains(fresh));
            const QByteArray saved = e.save(FmtDoc);
            TxEngine back;
            QVERIFY(back.load(saved, FmtDoc));
            QCOMPARE(back.field(back.fieldIds().value(0)).data, QString("TG_top"));
        } else if (shape.startsWith("plain text")) {
            QVERIFY(text.startsWith("The quick brown fox"));
            QVERIFY(text.count(QChar(10)) > 10000);
        } else if (shape.contains("table of")) {
            QCOMPARE(e.tableIds().size(), 1);
            const int id = e.tableIds().value(0);
            // Rows and columns are folded into one number: 4,000 rows of 63 columns give 4000063,
            // and 200 rows of 10 give 200010. This stays unambiguous while there are fewer than
            // 1000 columns.
            QCOMPARE(e.rowCount(id) * 1000 + e.columnCount(id), shape.contains("4,000") ? 4000063 : 200010);
            QCOMPARE(text.count('c'), e.rowCount(id) * e.columnCount(id));
        } else if (shape.startsWith("a real-like")) {
            QVERIFY(e.tableIds().size() > 100);
            QVERIFY2(text.size() > 500'000, qPrintable(QString::number(text.size())));
        }
    }

private slots:
    void shapes_data()
    {
        QTest::addColumn<QString>("shape");
        for (const hostile::Shape& s : hostile::shapes())
            QTest::newRow(s.name) << QString(s.name);
    }

    void shapes()
    {
        QFETCH(QString, shape);
        if (!BoundedChild::inChild()) {
            const QStringList faults = BoundedChild::runRow();
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
            return;
        }
        const hostile::Shape* s = hostile::shapeNamed(shape);
        QVERIFY(s);
        const QByteArray data = s->make();
        QVERIFY(!data.isEmpty());
        // Called after the package is made and before the engine exists, so the making runs
        // outside the bounds and the load within them.
        BoundedChild::limit();
        TxEngine e;
        // Text put in beforehand shows whether a refused load leaves the open document untouched.
        e.setSelText("previous");
        const bool loaded = e.load(data, s->html ? FmtHtml : FmtDoc);
        QVERIFY2(loaded == s->loads, qPrintable(e.lastError()));
        if (!s->loads) {
            const QString why = reasonOf(shape);
            // With no specific reason known, only the start of the message is checked; otherwise
            // the whole message must match exactly.
            if (why.isEmpty())
                QVERIFY2(e.lastError().startsWith(TxLoadBudget::refusal() + '\n'), qPrintable(e.lastError()));
            else
                QCOMPARE(e.lastError(), TxLoadBudget::refusal() + '\n' + why);
            QCOMPARE(e.text(), QString("previous"));
            return;
        }
        QVERIFY2(e.lastError().isEmpty(), qPrintable(e.lastError()));
        checkLoaded(shape, e);
    }

    // A page is never saved in a form its reader refuses: a document that
    // would pack too tightly for what it holds is stored unpacked, and loads
    // again. The in-process snapshot is always made and always reads back.
    // A page the engine made, its document data packed whole.
    static QByteArray pageOf(const std::function<void(TxEngine&)>& make)
    {
        TxEngine e;
        make(e);
        return office::packedWhole(e.save(FmtSnapshot));
    }

    void savedPagesReadBack_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<int>("paragraphs"); // at least, the cells' included
        // stored, not packed, the same paragraphs load
        ptext::TxZipWriter stored;
        stored.add("word/document.xml",
                   hostile::documentOf(QByteArray("<w:p>" + hostile::run("x") + "</w:p>").repeated(200000)), false);
        QTest::newRow("200,000 paragraphs alike") << stored.finish() << 200000;
        QTest::newRow("200,000 paragraphs alike, packed") << office::packedWhole(stored.finish()) << 200000;
        QTest::newRow("a real-like document of 12.6 MB") << hostile::realLike(12'600'000) << 1;
        QTest::newRow("100,000 short lines packed") << pageOf([](TxEngine& e) {
            QStringList lines;
            for (int i = 0; i < 100000; ++i)
                lines << QString::number(i);
            // The line breaks stand only between lines, so 100,000 lines make 100,000 paragraphs.
            e.setText(lines.join('\n'));
        }) << 100000;
        // 20,000 x 10 cells with at least one paragraph each give the minimum of 200,000.
        QTest::newRow("a table of 20,000 x 10 packed")
            << pageOf([](TxEngine& e) { QVERIFY(office::makeTable(e, 20000, 10)); }) << 200000;
    }

    void savedPagesReadBack()
    {
        QFETCH(QByteArray, package);
        QFETCH(int, paragraphs);
        TxEngine e;
        QVERIFY2(e.load(package, FmtDoc), qPrintable(e.lastError()));
        QVERIFY2(e.document()->blockCount() >= paragraphs, qPrintable(QString::number(e.document()->blockCount())));
        bool ok = false;
        const QByteArray saved = e.save(FmtDoc, false, &ok);
        QVERIFY2(ok, qPrintable(e.lastError()));
        TxEngine back;
        QVERIFY2(back.load(saved, FmtDoc), qPrintable(back.lastError()));
        QCOMPARE(back.text(), e.text());
        bool snapped = false;
        const QByteArray snapshot = e.save(FmtSnapshot, false, &snapped);
        QVERIFY(snapped);
        // Loads over the text already in this engine, so a load that added instead of replacing
        // would show in the size compared next.
        QVERIFY2(back.load(snapshot, FmtSnapshot), qPrintable(back.lastError()));
        QCOMPARE(back.text().size(), e.text().size());
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestLoadBudget)
#include "test_loadbudget.moc"
