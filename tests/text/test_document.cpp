// The engine's documents keep their lists as Qt's own do: after each edit the
// same items in the same order, numbered alike, and the same text announced
// changed to the layout.
#include "platform/text/TxDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <functional>

using namespace ptext;

namespace {
using Edit = std::function<void(QTextDocument&)>;

// A numbered list of five items after a plain paragraph, with a bulleted list
// of two items inside it after its third.
void fiveItems(QTextDocument& d)
{
    // The blocks come out as 0 "before", 1 to 4 "item 0" to "item 3", 5 and 6 the inner items, 7
    // "item 3b" and 8 "item 4". The edits below pick their places by these numbers, so a change
    // here moves all of them.
    QTextCursor c(&d);
    c.insertText("before");
    c.insertBlock();
    QTextListFormat numbered;
    numbered.setStyle(QTextListFormat::ListDecimal);
    QTextList* list = c.createList(numbered);
    c.insertText("item 0");
    for (int i = 1; i < 5; ++i) {
        // A new block takes over the format of the one before it, list included, so the items join
        // without being added.
        c.insertBlock();
        c.insertText(QString("item %1").arg(i));
        if (i == 3) {
            QTextListFormat bullets;
            bullets.setStyle(QTextListFormat::ListDisc);
            bullets.setIndent(2);
            c.insertBlock();
            // The block was just split off an outer item; createList moves it into the new list.
            c.createList(bullets);
            c.insertText("inner a");
            c.insertBlock();
            c.insertText("inner b");
            c.insertBlock();
            // This block inherited the inner list, so it is put back into the outer one, and "item
            // 4" then follows it there.
            list->add(c.block());
            c.insertText("item 3b");
        }
    }
}

QTextBlock blockAt(QTextDocument& d, int n) { return d.findBlockByNumber(n); }

// Each block's list (by the order lists are first met), its number there and the text
// the list gives it.
QStringList listsOf(QTextDocument& d)
{
    // List pointers differ between two documents, so a list is named by the order in which it is
    // met.
    QList<QTextList*> seen;
    QStringList out;
    for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
        QTextList* l = b.textList();
        if (l && !seen.contains(l))
            seen << l;
        // Block 7 of the document built above gives "0:4:5.:6": first list, fifth item counted
        // from 0, shown as "5.", of six items.
        out << (l ? QString("%1:%2:%3:%4")
                        .arg(seen.indexOf(l))
                        .arg(l->itemNumber(b))
                        .arg(l->itemText(b))
                        .arg(l->count())
                  : QString("-"));
    }
    return out;
}
} // namespace

// Runs every edit on a plain QTextDocument and on a TxDocument built alike, with Qt's result as
// the expected one. The edits take a QTextDocument reference, so the same code serves both.
class TestDocument : public QObject {
    Q_OBJECT

    static QMap<QString, Edit> edits()
    {
        return {
            {"items joining at the end", [](QTextDocument&) {}},
            {"an item typed in the middle",
             [](QTextDocument& d) {
                 // The new item comes after "item 1", so the items behind it must move up by one.
                 QTextCursor c(blockAt(d, 2));
                 c.movePosition(QTextCursor::EndOfBlock);
                 c.insertBlock();
                 c.insertText("new");
             }},
            {"an item joined to the item before it",
             [](QTextDocument& d) {
                 // The cursor stands at the start of "item 2", so the character deleted is the
                 // paragraph separator, which leaves "item 1item 2".
                 QTextCursor c(blockAt(d, 3));
                 c.deletePreviousChar();
             }},
            {"items removed with the text between them",
             [](QTextDocument& d) {
                 QTextCursor c(blockAt(d, 2));
                 // The selection runs from the start of "item 1" to two letters into "inner b", so
                 // it crosses both lists and leaves "ner b".
                 c.setPosition(blockAt(d, 6).position() + 2, QTextCursor::KeepAnchor);
                 c.removeSelectedText();
             }},
            {"an item taken out of its list",
             [](QTextDocument& d) { blockAt(d, 2).textList()->remove(blockAt(d, 2)); }},
            {"a paragraph before the list added to it",
             [](QTextDocument& d) { blockAt(d, 1).textList()->add(blockAt(d, 0)); }},
            {"a removal undone",
             [](QTextDocument& d) {
                 QTextCursor c(blockAt(d, 3));
                 // This selects the separator before the block as well, so the whole item goes and
                 // the undo must bring it back at its old place in the list.
                 c.select(QTextCursor::BlockUnderCursor);
                 c.removeSelectedText();
                 d.undo();
             }},
            {"everything removed",
             [](QTextDocument& d) {
                 QTextCursor c(&d);
                 c.select(QTextCursor::Document);
                 // A document keeps one empty block even then.
                 c.removeSelectedText();
             }},
            {"the list's paragraphs given another list",
             [](QTextDocument& d) {
                 // The old list loses its first items, while "item 3b" and "item 4" stay in it and
                 // need new numbers.
                 QTextCursor c(blockAt(d, 1));
                 c.setPosition(blockAt(d, 4).position(), QTextCursor::KeepAnchor);
                 QTextListFormat f;
                 f.setStyle(QTextListFormat::ListUpperRoman);
                 c.createList(f);
             }},
        };
    }

private slots:
    void listsAsQtKeepsThem_data()
    {
        QTest::addColumn<QString>("edit");
        // Only the name goes into the row and the test looks the edit up by it, so names must
        // differ. The map sorts them, so rows run in alphabetical order.
        for (const QString& name : edits().keys())
            QTest::newRow(qPrintable(name)) << name;
    }

    void listsAsQtKeepsThem()
    {
        QFETCH(QString, edit);
        QTextDocument qt;
        TxDocument ours;
        // the changes are announced to a layout
        qt.documentLayout();
        ours.documentLayout();
        // The spies start before the documents are filled, so the changes made while building are
        // compared too.
        QSignalSpy qtChanges(&qt, &QTextDocument::contentsChange);
        QSignalSpy ourChanges(&ours, &QTextDocument::contentsChange);
        fiveItems(qt);
        fiveItems(ours);
        // Checked before the edit, so that a difference in building is not taken for one made by
        // the edit.
        QCOMPARE(listsOf(ours), listsOf(qt));
        edits().value(edit)(qt);
        edits().value(edit)(ours);
        QCOMPARE(ours.toPlainText(), qt.toPlainText());
        QCOMPARE(listsOf(ours), listsOf(qt));
        // Each entry holds position, characters removed and characters added, so the announcements
        // must agree in number, order and extent, not just in the final text.
        QCOMPARE(ourChanges, qtChanges);
    }
};

QTEST_MAIN(TestDocument)
#include "test_document.moc"
