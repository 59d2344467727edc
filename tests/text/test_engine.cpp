// The engine's API as the editor uses it: text positions, selection, find,
// undo, typed fields, pictures, frames, headers and footers, tables, formats,
// plain text, pages, clipboard and the view.
#include "TestSupport.h"
#include "TxFixture.h"
#include "platform/base/Codec.h"
#include "platform/base/Prompt.h"
#include "platform/text/TxDialogs.h"
#include "platform/text/TxView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QCheckBox>
#include <QDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTest>
#include <QTextTable>

using namespace ptext;

// Qt Test runs the private slots one by one, and a slot with a matching _data slot runs once for
// each row of that data. The tests build their own TxEngine, change it through its public calls
// and read the result back, often through a second engine that loads what the first one saved. No
// document passes from one test to the next; what they share is the temporary directory, the
// system clipboard and the Prompt script that answers dialogs. Selection and caret offsets count
// from 0, while field and cell starts, rows, columns, pages and lines count from 1, hence the "-
// 1" where a cell start becomes a selection.
class TestEngine : public QObject {
    Q_OBJECT
private:
    // Shared by the tests that write pictures or a PDF, so they use different file names (f.png,
    // p.png, i.png and so on). QTemporaryDir deletes the directory when the test object goes.
    QTemporaryDir m_dir;

private slots:
    // Runs before the tests; if it fails, Qt Test skips them, so no test writes to an invalid
    // path.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // one character per break: 10 paragraph, 11 line break, 12 page break
    void textPositionsCountOneCharPerBreak()
    {
        TxEngine e;
        e.setSelText(QString("ab\ncd") + QChar(11) + "ef" + QChar(12) + "gh");
        QCOMPARE(e.text(), QString("ab\ncd") + QChar(11) + "ef" + QChar(12) + "gh");
        // Ten letters less two, plus three breaks: 2 + 1 + 2 + 1 + 2 + 1 + 2 = 11. A break stored
        // as more than one character would shift every offset used below.
        QCOMPARE(e.textLength(), 11);
        e.setSelection(3, 2);
        QCOMPARE(e.selText(), QString("cd"));
        // replacing a page break by a paragraph break and a line break by a paragraph break
        e.setSelection(8, 1);
        e.setSelText("\n");
        // Offset 5 still points at the line break, because the page break replaced first lies
        // behind it and one character was swapped for one.
        e.setSelection(5, 1);
        e.setSelText("\n");
        QCOMPARE(e.text(), QString("ab\ncd\nef\ngh"));
        e.setSelStart(2);
        // A length of -1 stretches the selection from its start to the end of the text, here from
        // the first break at offset 2.
        e.setSelLength(-1);
        QCOMPARE(e.selText(), QString("\ncd\nef\ngh"));
    }

    // Every character 10 of text() is either a break the user made or the edge of
    // a table, a cell or a text frame; breakAt tells which, and, from the main
    // text, a frame's own breaks belong to the frame.
    void breaksAreToldFromStructure()
    {
        TxEngine e;
        e.setSelText(QString("ab\ncd") + QChar(11) + "ef" + QChar(12) + "gh\n");
        // The third argument is the text position. Offset 11 is the break after "gh", which the
        // table pushes back to 14 with three edge characters of its own.
        QVERIFY(e.insertTable(1, 2, 11));
        e.setSelStart(e.textLength());
        const int f = e.insertFrame(-1, 1, 0, 0, 2000, 1000, 3, 100, 100, 100, 100);
        e.activateFrame(f);
        e.setText("x\ny");
        // Offset 1 in the frame's text "x\ny" is a plain paragraph break while the frame is
        // active. Seen from the main text below, the same break is offset 17 and counts as
        // structure.
        QCOMPARE(e.breakAt(1), TxBreak::Para);
        e.activateFrame(0);
        const QString t = e.text();
        QString kinds;
        for (int i = 0; i < t.size(); ++i) {
            // Indexed by the value of TxBreak, so the letters must keep the order of that enum.
            static const char k[] = {'.', 'P', 'L', 'G', 'S'}; // none, paragraph, line, page, structure
            kinds += QLatin1Char(k[int(e.breakAt(i))]);
        }
        // Offsets 11 to 13 are the edges of the 1 x 2 table and 14 is the user's break moved
        // behind it. Offsets 15 to 19 are the frame: its start, x, its own break, y and its end.
        QCOMPARE(kinds, QString("..P..L..G..SSSPS.S.S"));
        // Positions just outside the text, before the first character and behind the last, answer
        // None instead of failing.
        QCOMPARE(e.breakAt(-1), TxBreak::None);
        QCOMPARE(e.breakAt(t.size()), TxBreak::None);
    }

    void inputPositionGivesLineAndColumn()
    {
        TxEngine e;
        e.setSelText("first\nsecond line");
        // Offset 9 is the "o" of "second". That line starts at offset 6, so the column is 9 - 6 =
        // 3, counted from 0, while page and line count from 1.
        e.setSelStart(9);
        int page, line, col;
        e.inputPosition(page, line, col);
        QCOMPARE(page, 1);
        QCOMPARE(line, 2);
        QCOMPARE(col, 3);
    }

    // Lines count from each page's top: every line of the page above the caret's,
    // looked for one by one over the whole document, on a long page with a table
    // across a page's end whose cells differ in height.
    static int linesAbove(const QTextDocument& d, const QTextBlock& caret, double pageTop, double caretY)
    {
        // A deliberately slow count to compare the engine's answer with. Qt Test does not run this
        // function as a test because it takes arguments.
        int n = 0;
        for (QTextBlock it = d.begin(); it.isValid(); it = it.next()) {
            const QRectF r = d.documentLayout()->blockBoundingRect(it);
            // One block can hold several lines, as a cell with "a\vb\vc" holds three, so lines are
            // counted and not blocks.
            for (int i = 0; i < it.layout()->lineCount(); ++i) {
                const double ly = r.top() + it.layout()->lineAt(i).y();
                // The half pixel absorbs rounding in the layout: a line exactly at the page top
                // counts, one level with the caret does not. For a caret in the second cell of a
                // row, the lines of the first cell beside or below it therefore add nothing.
                n += ly >= pageTop - 0.5 && ly < caretY - 0.5;
            }
            // The caret's block is still looked at before the walk stops, but its lines do not lie
            // above its own top and so add nothing.
            if (it == caret)
                return n;
        }
        return n;
    }

    void inputPositionCountsFromPageTop_data()
    {
        QTest::addColumn<int>("tableRows");
        QTest::addColumn<int>("tableColumns");
        // Zero rows means that no table is inserted, which leaves 300 plain paragraphs.
        QTest::newRow("paragraphs") << 0 << 0;
        QTest::newRow("one column across a page end") << 120 << 1;
        QTest::newRow("cells of two heights across a page end") << 60 << 2;
    }

    void inputPositionCountsFromPageTop()
    {
        QFETCH(int, tableRows);
        QFETCH(int, tableColumns);
        TxEngine e;
        QStringList paras;
        for (int i = 0; i < 300; ++i)
            paras << QStringLiteral("line %1").arg(i);
        e.setSelText(paras.join(QLatin1Char('\n')));
        if (tableRows > 0) {
            // The table goes in at the start of block 30, so paragraphs stand both before and
            // after it and the lines behind it are checked too.
            QVERIFY(e.insertTable(tableRows, tableColumns, e.document()->findBlockByNumber(30).position()));
            const int id = e.tableIds().constFirst();
            // Only the first column is filled. In the two-column case the second cell keeps its
            // single empty line beside three, which gives the cells their different heights.
            for (int row = 1; row <= tableRows; ++row)
                QVERIFY(e.setCellText(id, row, 1, QStringLiteral("a\vb\vc")));
        }
        // The height left for text on a page: the margins come off in twips before the conversion
        // to layout pixels.
        const double pageH = twToPx(e.page().height - e.page().top - e.page().bottom);
        int pages = 1;
        for (QTextBlock b = e.document()->begin(); b.isValid(); b = b.next()) {
            e.setSelStart(b.position());
            // Start values that no right answer can have, so an output the engine leaves unset
            // makes the comparison fail.
            int page = 0, line = 0, col = -1;
            e.inputPosition(page, line, col);
            const double y = e.document()->documentLayout()->blockBoundingRect(b).top();
            // Page n covers y from (n - 1) * pageH up to n * pageH; a block at 1.2 page heights
            // gives int(1.2) + 1 = 2.
            QCOMPARE(page, int(y / pageH) + 1);
            QCOMPARE(line, linesAbove(*e.document(), b, (page - 1) * pageH, y) + 1);
            QCOMPARE(col, 0);
            pages = std::max(pages, page);
        }
        // Makes sure the text really crossed page ends; on a single page the comparisons above
        // would prove little.
        QVERIFY(pages >= 3);
    }

    void find_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("expected");
        // The options are bits added together: 16 is in every row, 4 more (20) matches case and 1
        // more (17) searches backwards. The text "abc abc ABC" has its candidates at offsets 0, 4
        // and 8.
        QTest::newRow("from start") << 0 << 16 << "abc" << 0;
        QTest::newRow("ignores case") << 0 << 16 << "ABC" << 0;
        QTest::newRow("match case") << 0 << 20 << "ABC" << 8;
        // A start of -1 searches from the current selection, which the test puts on offset 2.
        // Forwards the next match is at 4; backwards it is the one at 0.
        QTest::newRow("from selection") << -1 << 16 << "abc" << 4;
        QTest::newRow("backwards") << -1 << 17 << "abc" << 0;
        QTest::newRow("missing") << 0 << 16 << "zzz" << -1;
    }

    void find()
    {
        QFETCH(int, start);
        QFETCH(int, options);
        QFETCH(QString, what);
        QFETCH(int, expected);
        TxEngine e;
        e.setSelText("abc abc ABC");
        e.setSelection(2, 1);
        QCOMPARE(e.find(what, start, options), expected);
        // A match also becomes the selection. Both sides are lowered because the match may differ
        // in case from the text searched for.
        if (expected >= 0)
            QCOMPARE(e.selText().toLower(), what.toLower());
    }

    void undoAndRedo()
    {
        TxEngine e;
        e.setSelText("one");
        // Each call has to be an undo step of its own; if the two were merged, one undo would
        // empty the document.
        e.setSelText(" two");
        QVERIFY(e.canUndo());
        e.undo();
        QCOMPARE(e.text(), QString("one"));
        QVERIFY(e.canRedo());
        e.redo();
        QCOMPARE(e.text(), QString("one two"));
    }

    void typedFields()
    {
        TxEngine e;
        e.setSelText("see ");
        int a = e.insertField("page");
        e.setFieldData(a, "TG_12_34");
        e.setFieldType(a, 2);
        e.setFieldEditAttr(a, 149);
        e.setSelText(" and ");
        int b = e.insertField("x");
        e.setFieldData(b, "TP_tip");
        QCOMPARE(e.currentField(), b);
        // Starting from 0 gives the first field, and 0 comes back after the last, so a loop can
        // use 0 as both its start and its end.
        QCOMPARE(e.nextField(0), a);
        QCOMPARE(e.nextField(a), b);
        QCOMPARE(e.nextField(b), 0);
        TxField f = e.field(a);
        // "page" follows the four characters of "see ", so it takes offsets 4 to 7, and start and
        // end are reported from 1 with the end included: 5 and 8.
        QCOMPARE(f.start, 5);
        QCOMPARE(f.end, 8);
        QCOMPARE(f.text, QString("page"));
        QCOMPARE(f.editAttr, 149);
        QVERIFY(e.fieldPosition(b).x() > e.fieldPosition(a).x());
        // the input position is in a field when the character before the caret is
        e.setSelStart(6);
        QCOMPARE(e.fieldAtInput(), a);
        e.setSelStart(4);
        QCOMPARE(e.fieldAtInput(), 0);
        // typing after a field does not lengthen it
        e.setSelStart(e.textLength());
        // Sets a character format at the caret first, so the "!" is typed with a changed format
        // and must still stay out of the field ending there.
        e.setUnderline(false);
        e.setSelText("!");
        QCOMPARE(e.fieldText(b), QString("x"));
        // The id and the data stay with the field when its text is replaced by a longer one.
        QVERIFY(e.setFieldText(a, "other page"));
        QCOMPARE(e.fieldText(a), QString("other page"));
        QCOMPARE(e.fieldData(a), QString("TG_12_34"));
        // removing keeps the text; removing with text takes it away
        QVERIFY(e.removeField(a, false));
        QCOMPARE(e.fieldIds(), QList<int>{b});
        QCOMPARE(e.text(), QString("see other page and x!"));
        QVERIFY(e.removeField(b, true));
        QCOMPARE(e.text(), QString("see other page and !"));
        // a picture inside a field reads as character 1
        int c = e.insertField("  ");
        // The field's start counts from 1 and the selection from 0, so the unchanged number lands
        // one character into the field, between its two blanks.
        e.setSelection(e.field(c).start, 0);
        e.insertPicture(txfixture::writePicture(m_dir.path(), "f.png", Qt::red, "PNG"));
        QCOMPARE(e.fieldText(c), QString(" ") + QChar(1) + " ");
        // all fields in one walk, each as field(id) gives it: in a table cell too
        e.setSelStart(0);
        e.setSelText("front ");
        e.setSelStart(0);
        int d = e.insertField("first");
        e.setFieldData(d, "TP_a");
        e.setFieldType(d, 2);
        // The table goes in at the end of the text and takes the caret into its first cell, so the
        // next field is created inside it.
        e.setSelStart(e.textLength());
        e.insertTable(2, 2);
        int g = e.insertField("in cell");
        e.setFieldEditAttr(g, 7);
        // Joins all values of a field into one string, so one comparison covers them all and a
        // failure shows which value differs.
        auto show = [](const TxField& f) {
            return QStringList{
                QString::number(f.id),   QString::number(f.start),   QString::number(f.end), f.text, f.data,
                QString::number(f.type), QString::number(f.editAttr)}
                .join('|');
        };
        QStringList oneByOne, oneWalk;
        for (int id : e.fieldIds())
            oneByOne << show(e.field(id));
        for (const TxField& f : e.fields())
            oneWalk << show(f);
        // The fields a and b are gone, which leaves "first", the blank one with the picture and
        // "in cell". Checking the count also keeps two empty lists from passing as equal.
        QCOMPARE(oneWalk.size(), 3);
        QCOMPARE(oneWalk, oneByOne);
    }

    void picturesAsObjects()
    {
        TxEngine e;
        QString png = txfixture::writePicture(m_dir.path(), "p.png", Qt::green, "PNG", 60, 30);
        int p = e.insertPicture(png, -1, 50, 100);
        QVERIFY(p > 0);
        QCOMPARE(e.objectKind(p), 2);
        TxPicture s = e.picture(p);
        // A pixel is 15 twips. The scales given are 50 % across and 100 % down, so 60 pixels
        // become 60 * 15 / 2 = 450 twips and 30 pixels become 30 * 15 = 450.
        QCOMPARE(s.widthTw, 60 * 15 / 2);
        QCOMPARE(s.heightTw, 30 * 15);
        QCOMPARE(s.pixelWidth, 60);
        // The size in pixels stays that of the picture file, whatever the scale.
        QCOMPARE(s.positionMode, 0);
        int q = e.insertAnchoredPicture(png, -1, 2, 0, 0, 100, 100, 3, 320, 320, 320, 320);
        QCOMPARE(e.objectMember(q, 60), 1);
        QCOMPARE(e.objectMember(q, 61), 3);
        // Member 61 and textFlow are the same value reached in two ways; changing it must leave
        // the gaps alone.
        QVERIFY(e.setObjectMember(q, 61, 0));
        QCOMPARE(e.picture(q).textFlow, 0);
        QCOMPARE(e.picture(q).gapL, 320);
        // Asking for 4 walks both pictures although objectKind calls the first one 2. As with
        // fields, 0 starts the walk and ends it.
        QCOMPARE(e.nextObject(4, 0), p);
        QCOMPARE(e.nextObject(4, p), q);
        QCOMPARE(e.nextObject(4, q), 0);
        QVERIFY(e.deleteObject(p));
        QCOMPARE(e.pictureIds(), QList<int>{q});
        // The document has no typed text, so the picture that is left must be enough to make it
        // count as not empty.
        QVERIFY(!e.isEmpty());
        // A file that cannot be read gives 0, which is never a picture's id here: the successful
        // insert above had to be greater.
        QCOMPARE(e.insertPicture(m_dir.path() + "/missing.png"), 0);
    }

    void textFramesHaveTheirOwnText()
    {
        TxEngine e;
        e.setSelText("main");
        int f = e.insertFrame(-1, 1, 0, 0, 2000, 1000, 3, 100, 100, 100, 100);
        QCOMPARE(e.objectKind(f), 32);
        QCOMPARE(e.nextObject(32, 0), f);
        // From here on text, selection, save and load work on the frame until 0 is activated.
        QVERIFY(e.activateFrame(f));
        QCOMPARE(e.activeFrame(), f);
        e.setSelText("in frame");
        QCOMPARE(e.text(), QString("in frame"));
        TxFrame s = e.frame(f);
        QCOMPARE(s.widthTw, 2000);
        s.background = 0xFAFEFE;
        QVERIFY(e.setFrame(f, s));
        // a whole load or save with the frame active acts on the frame's text
        QByteArray part = e.save(FmtSnapshot);
        TxEngine other;
        other.setSelText("loaded into the frame");
        QVERIFY(e.load(other.save(FmtDoc), FmtDoc));
        QCOMPARE(e.text(), QString("loaded into the frame"));
        TxEngine back;
        // The snapshot was taken before the load replaced the frame's text, so it holds the old
        // words, and it opens as a document of its own.
        QVERIFY(back.load(part, FmtSnapshot));
        QCOMPARE(back.text(), QString("in frame"));
        QVERIFY(e.activateFrame(0));
        // Only the beginning is compared, because the main text also reads the frame's edges and
        // contents behind "main".
        QVERIFY(e.text().startsWith("main"));
        QVERIFY(!e.plainText().contains("in frame"));
        QVERIFY(e.deleteObject(f));
        QCOMPARE(e.frameIds().size(), 0);
    }

    void headersAndFooters()
    {
        TxEngine e;
        // The kinds are bits: 1 and 4 are switched on together and read back as 5.
        e.setHeaderFooterKinds(1 | 4);
        QCOMPARE(e.headerFooterKinds(), 5);
        QVERIFY(e.activateHeaderFooter(1));
        e.setSelText("Header");
        QCOMPARE(e.text(), QString("Header"));
        // Kind 2 was not switched on, so it cannot be activated.
        QVERIFY(!e.activateHeaderFooter(2));
        QVERIFY(e.activateHeaderFooter(0));
        // Back in the main text, which was never typed into; the header's words must not appear
        // there.
        QCOMPARE(e.text(), QString());
        e.setHeaderFooterKinds(4);
        QCOMPARE(e.headerFooterKinds(), 4);
    }

    void tables()
    {
        TxEngine e;
        e.setSelText("x\n");
        // Inserting a table moves the caret into its first cell, which is why the table and row at
        // the input can be asked for straight away.
        QVERIFY(e.insertTable(2, 2));
        int t = e.tableAtInput();
        QVERIFY(t > 0);
        QCOMPARE(e.currentRow(), 1);
        e.setCellText(t, 1, 2, "B1");
        QCOMPARE(e.cellText(t, 1, 2), QString("B1"));
        // The cell's start counts from 1 over the whole text, so 1 comes off before it is used
        // with mid().
        QCOMPARE(e.text().mid(e.cellStart(t, 1, 2) - 1, e.cellTextLength(t, 1, 2)), QString("B1"));
        QVERIFY(e.insertRows(2, 2));
        QCOMPARE(e.rowCount(t), 4);
        QVERIFY(e.insertColumn(1));
        QCOMPARE(e.columnCount(t), 3);
        // The new column pushed B1 from column 2 to column 3. It is still in row 1, so the two new
        // rows went in below it.
        QCOMPARE(e.cellText(t, 1, 3), QString("B1"));
        // The caret is put in row 3 because the split happens at the caret's row: t keeps rows 1
        // and 2 under its old id and the rest becomes a second table.
        e.setSelection(e.cellStart(t, 3, 1) - 1, 0);
        QVERIFY(e.splitTable(1));
        QCOMPARE(e.tableIds().size(), 2);
        QCOMPARE(e.rowCount(t), 2);
        // The deletions act on the cell holding the caret, so it is put back into a known cell
        // before each step.
        e.setSelection(e.cellStart(t, 1, 1) - 1, 0);
        QVERIFY(e.deleteColumn());
        QCOMPARE(e.columnCount(t), 2);
        e.setSelection(e.cellStart(t, 1, 1) - 1, 0);
        QVERIFY(e.deleteSelectedRows());
        QCOMPARE(e.rowCount(t), 1);
        e.setSelection(e.cellStart(t, 1, 1) - 1, 0);
        e.setCellBackground(0x0000FF);
        QCOMPARE(e.cellBackground(), 0x0000FF);
        // Deleting the last row takes the whole table with it, which leaves only the one split off
        // earlier.
        QVERIFY(e.deleteSelectedRows());
        QCOMPARE(e.tableIds().size(), 1);
    }

    void attributeNumbers_data()
    {
        QTest::addColumn<int>("member");
        QTest::addColumn<int>("value");
        // These members take a plain number, so one value serves them all, and each row is named
        // after its member's number to show which one failed.
        for (int m : {int(TxAttr::IndentLeft), int(TxAttr::IndentFirst), int(TxAttr::IndentRight),
                      int(TxAttr::SpaceBefore), int(TxAttr::SpaceAfter), int(TxAttr::Frame17), int(TxAttr::Frame18),
                      int(TxAttr::Frame19), int(TxAttr::Kept48), int(TxAttr::Kept53)})
            QTest::newRow(qPrintable(QString::number(m))) << m << 160;
        QTest::newRow("alignment") << int(TxAttr::Alignment) << 2;
        QTest::newRow("bold") << int(TxAttr::Bold) << 1;
        QTest::newRow("list") << int(TxAttr::ListSetting) << 3;
    }

    void attributeNumbers()
    {
        QFETCH(int, member);
        QFETCH(int, value);
        TxEngine e;
        e.setSelText("abc");
        e.setSelection(0, 3);
        e.setAttr(member, value);
        QCOMPARE(e.attr(member), value);
        // and they survive the document data
        TxEngine r;
        QVERIFY(r.load(e.save(FmtDoc), FmtDoc));
        // Loading brings its own selection, so the first character is selected again before the
        // attribute is read.
        r.setSelection(0, 1);
        QCOMPARE(r.attr(member), value);
    }

    void listsOfTwoKinds()
    {
        TxEngine e;
        e.setListSetting(2);
        e.setSelText("bullet one\nbullet two\n");
        // The text typed before ends with a break, so the caret stands in a new third paragraph
        // and only that one changes to the other kind.
        e.setListSetting(3);
        e.setSelText("number one");
        e.setSelection(0, 3);
        QCOMPARE(e.listSetting(), 2);
        e.setSelStart(e.textLength());
        QCOMPARE(e.listSetting(), 3);
        e.setSelection(0, -1);
        QCOMPARE(e.listSetting(), 0); // mixed
        // Setting a value over a mixed selection gives it to every paragraph, so reading it back
        // no longer answers 0.
        e.setListSetting(1);
        QCOMPARE(e.listSetting(), 1);
    }

    void characterFormats()
    {
        TxEngine e;
        e.setSelText("abc");
        e.setSelection(0, 3);
        e.setFontName(QString::fromUtf8("ＭＳ 明朝"));
        e.setFontSize(10.5);
        e.setItalic(true);
        e.setStrike(true);
        e.setTextColor(0x0000FF);
        e.setBackColor(0xFFFFFF);
        QCOMPARE(e.fontName(), QString::fromUtf8("ＭＳ 明朝"));
        QCOMPARE(e.fontSize(), 10.5);
        QVERIFY(e.italic() && e.strike() && !e.underline() && !e.bold());
        QCOMPARE(e.textColor(), 0x0000FF);
        QCOMPARE(e.backColor(), 0xFFFFFF);
        // -1 takes the background away, which is not the same as the white set above.
        e.setBackColor(-1);
        QCOMPARE(e.backColor(), -1);
        e.setLineSpacing(0, 336);
        QCOMPARE(e.lineSpacingRule(), 0);
        QCOMPARE(e.lineSpacing(), 336);
    }

    void plainTextFormat()
    {
        TxEngine e;
        e.setSelText(QString::fromUtf8("一行目") + QChar(11) + QString::fromUtf8("続き\n二段落"));
        bool ok = false;
        QByteArray b = e.save(FmtText, false, &ok);
        QVERIFY(ok);
        // The saved bytes are Shift-JIS, and the line break stays character 11, distinct from the
        // paragraph break.
        QCOMPARE(Codec::fromSjis(b), QString::fromUtf8("一行目") + QChar(11) + QString::fromUtf8("続き\n二段落"));
        TxEngine r;
        QVERIFY(r.load(b, FmtText));
        QCOMPARE(r.text(), e.text());
        // The same format number also accepts UTF-8: the loader has to tell the encoding from the
        // bytes, as nothing in the call names it.
        QVERIFY(r.load(QString::fromUtf8("ＵＴＦ８\nです").toUtf8(), FmtText));
        QCOMPARE(r.text(), QString::fromUtf8("ＵＴＦ８\nです"));
    }

    void insertDocumentDataAtSelection()
    {
        TxEngine src;
        src.setSelText("inner ");
        int f = src.insertField("tag");
        src.setFieldData(f, "TG_5");
        src.insertPicture(txfixture::writePicture(m_dir.path(), "i.png", Qt::red, "PNG"));
        TxEngine e;
        e.setSelText("ab");
        int own = e.insertField("mine");
        e.setFieldData(own, "TG_1");
        e.setSelStart(1);
        // The last argument inserts at the selection instead of replacing the document. With the
        // caret after "a", "ab" and the field "mine" end up around the inserted text.
        QVERIFY(e.load(src.save(FmtDoc), FmtDoc, true));
        QVERIFY(e.text().startsWith(QString("ainner tag") + QChar(1) + "b"));
        QStringList data;
        for (int id : e.fieldIds())
            data << e.fieldData(id);
        // Ids are listed by place in the text, so the inserted field comes before the one that was
        // there first.
        QCOMPARE(data, QStringList({"TG_5", "TG_1"}));
        // Each engine hands out its own ids, so an incoming field may carry one already in use
        // here and must end up with a different one.
        QVERIFY(e.fieldIds().value(0) != e.fieldIds().value(1));
        QCOMPARE(e.pictureIds().size(), 1);
        QVERIFY(!e.pictureBytes(e.pictureIds().first()).isEmpty());
    }

    void clipboardKeepsFieldsAndPictures()
    {
        TxEngine e;
        int f = e.insertField("link");
        e.setFieldData(f, "http://x/");
        e.insertPicture(txfixture::writePicture(m_dir.path(), "c.png", Qt::blue, "PNG"));
        e.setSelection(0, -1);
        QVERIFY(e.canCopy());
        // Action 2 puts the selection on the clipboard and 3 pastes it. A second engine does the
        // pasting, so the field data and picture have to travel with the clipboard.
        QVERIFY(e.clipboardAction(2));
        TxEngine t;
        QVERIFY(t.canPaste());
        QVERIFY(t.clipboardAction(3));
        QCOMPARE(t.fieldData(t.fieldIds().value(0)), QString("http://x/"));
        QCOMPARE(t.pictureIds().size(), 1);
        // Replaces the engine's own clipboard data with text alone, as another program would leave
        // it.
        QApplication::clipboard()->setText("plain\ntext");
        QVERIFY(t.clipboardAction(3));
        QVERIFY(t.text().endsWith("plain\ntext"));
    }

    void pagesPdfAndRendering()
    {
        TxEngine e;
        txfixture::buildLong(e, m_dir.path(), 3, true);
        e.setHeaderFooterKinds(1);
        e.activateHeaderFooter(1);
        e.setSelText("HEAD");
        // Back to the main text before pages are counted and drawn, so the later edit at the end
        // goes there and not into the header.
        e.activateHeaderFooter(0);
        QVERIFY(e.pageCount() >= 3);
        // Half the page in each direction, to match the 50 % zoom passed to renderPage.
        QImage img(int(twToPx(e.page().width) / 2), int(twToPx(e.page().height) / 2), QImage::Format_RGB32);
        img.fill(Qt::gray);
        QPainter p(&img);
        e.renderPage(p, 1, 50);
        p.end();
        // The image was filled with grey, so white this close to the corner can only come from the
        // page being drawn.
        QCOMPARE(img.pixel(2, 2), qRgb(255, 255, 255)); // the page is painted
        QString pdf = m_dir.path() + "/out.pdf";
        QVERIFY(e.saveFile(pdf, FmtPdf));
        QByteArray bytes = TestSupport::readFile(pdf);
        QVERIFY(bytes.startsWith("%PDF"));
        // Counts the page objects of the PDF. The character after "/Page" is part of the search so
        // that the "/Pages" node of the page tree is not counted as well.
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "),
                 qsizetype(e.pageCount()));
        // With no view showing it, the pages still follow an edit (print and PDF
        // draw from them).
        const int before = e.pageCount();
        e.setSelStart(e.textLength());
        // A page break followed by one short line must add exactly one page.
        e.setSelText(QString(QChar(12)) + "one more page");
        QCOMPARE(e.pageCount(), before + 1);
    }

    void failedLoadKeepsTheDocument()
    {
        TxEngine e;
        e.setSelText("keep me");
        // Both failures, unreadable bytes and a missing file, must be noticed before the current
        // text is given up.
        QVERIFY(!e.load("garbage", FmtDoc));
        QVERIFY(!e.loadFile(m_dir.path() + "/none.docx", FmtDocx));
        QCOMPARE(e.text(), QString("keep me"));
    }

    // the engine's dialogs act on the selection only when confirmed
    void dialogs()
    {
        auto home = TestSupport::freshHome();
        TxEngine e;
        e.setSelText("abc");
        e.setSelection(0, 3);
        // The script stands in for the user and answers the dialog when it opens, so it has to be
        // set before the call that opens it.
        Prompt::Script::Dialog([](QDialog*) { return int(QDialog::Rejected); });
        QVERIFY(!TxDialogs::font(e));
        QVERIFY(!e.bold());
        Prompt::Script::Dialog([](QDialog* d) {
            // Widgets are looked up by object name. Renaming one in the dialog makes findChild
            // return null and this test crash.
            d->findChild<QCheckBox*>("bold")->setChecked(true);
            d->findChild<QDoubleSpinBox*>("size")->setValue(12);
            return int(QDialog::Accepted);
        });
        QVERIFY(TxDialogs::font(e));
        QVERIFY(e.bold());
        QCOMPARE(e.fontSize(), 12.0);
        Prompt::Script::Dialog([](QDialog* d) {
            d->findChild<QComboBox*>("align")->setCurrentIndex(2);
            d->findChild<QSpinBox*>("left")->setValue(400);
            return int(QDialog::Accepted);
        });
        QVERIFY(TxDialogs::paragraph(e));
        QCOMPARE(e.attr(TxAttr::Alignment), 2);
        QCOMPARE(e.attr(TxAttr::IndentLeft), 400);
        Prompt::Script::Dialog([](QDialog* d) {
            d->findChild<QComboBox*>("list")->setCurrentIndex(2);
            return int(QDialog::Accepted);
        });
        QVERIFY(TxDialogs::list(e));
        // The list box counts from 0 and the setting from 1, so entry 2 gives 3; the alignment box
        // above maps entry 2 straight to 2.
        QCOMPARE(e.listSetting(), 3);
        Prompt::Script::Dialog([](QDialog* d) {
            d->findChild<QSpinBox*>("marginLeft")->setValue(1440);
            return int(QDialog::Accepted);
        });
        QVERIFY(TxDialogs::page(e));
        QCOMPARE(e.page().left, 1440.0);
        // Only the left margin was edited. The top margin keeps its half twip, which a
        // whole-number field would lose on accepting.
        QCOMPARE(e.page().top, 850.5);
        int pic = e.insertPicture(txfixture::writePicture(m_dir.path(), "d.png", Qt::red, "PNG"));
        // The object dialog works on the current object, so the picture has to be made current
        // first.
        e.setCurrentObject(pic);
        Prompt::Script::Dialog([](QDialog* d) {
            d->findChild<QComboBox*>("mode")->setCurrentIndex(1);
            d->findChild<QSpinBox*>("gap")->setValue(320);
            return int(QDialog::Accepted);
        });
        QVERIFY(TxDialogs::object(e));
        QCOMPARE(e.picture(pic).positionMode, 1);
        QCOMPARE(e.picture(pic).gapB, 320);
        QVERIFY(!TxDialogs::table(e)); // not in a table
    }

    // the view edits the engine's document through the engine's cursor
    void viewFollowsTheEngine()
    {
        TxEngine e;
        // The view keeps a pointer to the engine. Being declared after it, the view is destroyed
        // first.
        TxView v(&e);
        v.resize(400, 300);
        e.setSelText("hello");
        QCOMPARE(v.toPlainText(), QString("hello"));
        e.setSelection(1, 2);
        QCOMPARE(v.textCursor().selectedText(), QString("el"));
        int swallowed = 0;
        // The handler gets the key by reference before the view acts on it; setting it to 0 drops
        // the key, so Return adds no paragraph.
        connect(&v, &TxView::keyDown, this, [&](int& key, int) {
            if (key == 13) {
                key = 0;
                ++swallowed;
            }
        });
        QTest::keyClick(&v, Qt::Key_Return);
        QCOMPARE(swallowed, 1);
        QCOMPARE(e.text(), QString("hello"));
        e.setSelStart(5);
        QTest::keyClicks(&v, "!");
        QCOMPARE(e.text(), QString("hello!"));
        // The engine's own selection moved with the typing, so view and engine share one caret.
        QCOMPARE(e.selStart(), 6);
        // at 200 % a point of the window is half as far into the document
        e.setZoom(200);
        double x = 0, y = 0;
        connect(&v, &TxView::mouseDown, this, [&](int, int, double tx, double ty) {
            x = tx;
            y = ty;
        });
        QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, QPoint(100, 50));
        // At 200 % the point (100, 50) is (50, 25) in document pixels, and at 15 twips a pixel
        // that is 750 and 375.
        QCOMPARE(x, 750.0);
        QCOMPARE(y, 375.0);
        e.setZoom(100);
        e.setEditMode(1);
        QVERIFY(v.isReadOnly());
        TxEngine other;
        other.setSelText("replaced");
        // Read-only mode holds back the user, not the program: a load still replaces the text and
        // the view shows it.
        QVERIFY(e.load(other.save(FmtDoc), FmtDoc));
        QCOMPARE(v.toPlainText(), QString("replaced"));
        // the view follows a header while it is edited, and survives its removal
        e.setHeaderFooterKinds(1);
        e.activateHeaderFooter(1);
        e.setSelText("head");
        QCOMPARE(v.toPlainText(), QString("head"));
        // The header being edited is removed here, so the view has to return to the main text by
        // itself.
        e.setHeaderFooterKinds(0);
        QCOMPARE(v.toPlainText(), QString("replaced"));
        // Destroys now whatever was queued with deleteLater, so the repaint that follows would
        // touch a dead document if the view still held on to the header's.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        v.repaint();
    }
};

// Supplies main() with a QApplication, which the view, the dialogs and the clipboard need. The
// class is declared in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestEngine)
#include "test_engine.moc"
