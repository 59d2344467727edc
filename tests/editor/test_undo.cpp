// One undo right after any command that changes the page gives back exactly the
// page before the command, whether the user presses Ctrl+Z in the text or
// chooses 元に戻す, in a window shown as on a desktop; where the engine itself
// undid it, やり直し gives back the page after it.
#include "EditorHost.h"
#include "FieldAnswers.h"
#include "TestSupport.h"
#include "editordlg/TxCmd.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QtTest>

namespace {
// Where the command works: the caret or the selection it is given.
enum Where { InBody, OnWord, WholePage, AtStart, InCell, OnLastLine, OverTable, InHeading, InMark, InMarkAtStart };
// How the command is undone.
enum Road { CtrlZ, Menu };
// What the command asks, answered by the test.
enum Ask { Nothing, LinkDialog, TipDialog, PagePicker, TextClipboard, PictureClipboard, CopiedFormat };

// "Title", a body paragraph "see word here", "ZZZ", then a 2 x 2 table.
constexpr int kWord = 10, kLast = 20;

void addTable(ptext::TxEngine& e)
{
    e.setSelection(e.textLength(), 0);
    QVERIFY(e.insertTable(2, 2));
    const int t = e.tableIds().last();
    const char* cells[4] = {"abc", "def", "", "ghi"};
    for (int i = 0; i < 4; ++i)
        e.setCellText(t, 1 + i / 2, 1 + i % 2, QString::fromLatin1(cells[i]));
}

void place(ptext::TxEngine& e, int where)
{
    switch (where) {
    case InBody:
        e.setSelection(kWord - 2, 0);
        break;
    case OnWord:
        e.setSelection(kWord, 4);
        break;
    case WholePage:
        e.setSelection(0, -1);
        break;
    case AtStart:
        e.setSelection(0, 0);
        break;
    case InCell: {
        const int t = e.tableIds().last();
        e.setSelection(e.cellStart(t, 1, 1), 0);
        break;
    }
    case OnLastLine:
        e.setSelection(kLast, 3);
        break;
    case OverTable: {
        const int start = e.cellStart(e.tableIds().last(), 1, 1);
        e.setSelection(start, e.textLength() - start);
        break;
    }
    case InHeading: // "Title" in the look of heading 1
        e.setSelection(0, 5);
        applyFormat(e, 0);
        e.setSelection(2, 0);
        break;
    case InMark: // a fill-in mark "[FD]" before "word"
    case InMarkAtStart: { // "[FD]" before "Title"
        const int at = where == InMark ? kWord - 2 : 0;
        e.setSelection(at, 0);
        e.insertField(QStringLiteral("[FD]"));
        e.setFieldType(e.currentField(), 1);
        e.setSelection(at + 2, 0);
        break;
    }
    }
}
} // namespace

class TestUndo : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

    static void prepareAsk(EditorHost& h, int ask)
    {
        switch (ask) {
        case LinkDialog:
            answerLink(QStringLiteral("word"), QStringLiteral("http://example.com/"));
            break;
        case TipDialog:
            answerTip(QStringLiteral("説明"));
            break;
        case PagePicker:
            h.ed->PickPage = [](QString& page, QString&) { page = QStringLiteral("1005"); };
            break;
        case TextClipboard:
            QApplication::clipboard()->setText(QStringLiteral("pasted\r\ntext"));
            break;
        case PictureClipboard: {
            QImage img(40, 20, QImage::Format_RGB32);
            img.fill(Qt::blue);
            QApplication::clipboard()->setImage(img);
            break;
        }
        case CopiedFormat: {
            ptext::TxEngine& e = *h.ed->engine();
            e.setSelection(kWord, 4);
            e.setTextColor(0x0000FF);
            e.setSelection(kWord, 0);
            h.ed->rtAct(TxCmd::FmtCopy);
            break;
        }
        default:
            break;
        }
    }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        resetEditorGlobals(home->path());
        Prompt::Script::Clear();
    }

    void undoGivesBackThePageBeforeTheCommand_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<int>("where");
        QTest::addColumn<int>("ask");
        QTest::addColumn<int>("road");
        QTest::addColumn<bool>("redo");
        struct Row {
            const char* name;
            int cmd;
            const char* arg;
            int where;
            int ask;
            bool redo = false; // undone by the engine itself, so やり直し brings it back
        };
        const Row rows[] = {
            {"paste as text", TxCmd::PasteAs, "TXT", InBody, TextClipboard, true},
            {"paste as object", TxCmd::PasteAs, "OBJ", InBody, TextClipboard},
            {"paste a picture", TxCmd::PasteAs, "PIC", InBody, PictureClipboard},
            // Commands the engine carries out in several steps of its own.
            {"paste as text into a table cell", TxCmd::PasteAs, "TXT", InCell, TextClipboard, true},
            {"paste as object into a table cell", TxCmd::PasteAs, "OBJ", InCell, TextClipboard},
            // the heading turns into body text before the text goes in
            {"paste as text into a heading", TxCmd::PasteAs, "TXT", InHeading, TextClipboard},
            // A fill-in mark taken out: the mark goes, then "@" comes, each undone
            // alone by the engine; at the page start these are exactly two steps.
            {"fill-in mark removed", TxCmd::FillInMark, "0", InMark, Nothing},
            {"fill-in mark at the page start removed", TxCmd::FillInMark, "0", InMarkAtStart, Nothing},
            {"F2 over a table", TxCmd::Style, "0", OverTable, Nothing},
            {"F6 over a table", TxCmd::Style, "4", OverTable, Nothing},
            {"F2 heading 1", TxCmd::Style, "0", WholePage, Nothing},
            {"F3 heading 2", TxCmd::Style, "1", WholePage, Nothing},
            {"F4 heading 3", TxCmd::Style, "2", WholePage, Nothing},
            {"F5 body", TxCmd::Style, "3", WholePage, Nothing},
            {"F6 emphasis", TxCmd::Style, "4", WholePage, Nothing},
            {"F7 note", TxCmd::Style, "5", WholePage, Nothing},
            {"F5 on one line", TxCmd::Style, "3", OnLastLine, Nothing},
            {"reformat", TxCmd::Reformat, "", AtStart, Nothing},
            {"indent", TxCmd::Indent, "", OnWord, Nothing},
            {"format paste", TxCmd::FmtPaste, "", OnLastLine, CopiedFormat},
            {"table row below", TxCmd::TableInsert, "下", InCell, Nothing},
            {"table column right", TxCmd::TableInsert, "右", InCell, Nothing},
            {"table row delete", TxCmd::TableDelete, "行", InCell, Nothing},
            {"table column delete", TxCmd::TableDelete, "列", InCell, Nothing},
            {"table delete", TxCmd::TableDelete, "表", InCell, Nothing},
            {"table split", TxCmd::TableSplit, "下", InCell, Nothing},
            {"hyperlink", TxCmd::Hyperlink, "", OnWord, LinkDialog},
            {"tag", TxCmd::Tag, "", OnWord, PagePicker},
            {"tooltip", TxCmd::Tooltip, "", OnWord, TipDialog},
            {"hyperlink from the text menu", -TxCmd::Hyperlink, "", OnWord, LinkDialog},
            {"tooltip from the text menu", -TxCmd::Tooltip, "", OnWord, TipDialog},
            {"fill-in mark", TxCmd::FillInMark, "1", InBody, Nothing},
            {"page break", TxCmd::PageBreak, "", InBody, Nothing, true},
            {"text frame", TxCmd::TextFrame, "", InBody, Nothing},
            {"cut", TxCmd::Cut, "", OnWord, Nothing, true},
            {"clear", TxCmd::Clear, "", OnWord, Nothing},
        };
        for (const Row& r : rows) {
            QTest::addRow("%s, Ctrl+Z", r.name)
                << r.cmd << QString::fromUtf8(r.arg) << r.where << r.ask << int(CtrlZ) << r.redo;
            QTest::addRow("%s, menu", r.name)
                << r.cmd << QString::fromUtf8(r.arg) << r.where << r.ask << int(Menu) << r.redo;
        }
    }

    // The user has typed before the command (the engine has steps of its own to
    // undo); the command runs as a host's menu or function key sends it, or from
    // the text menu.
    void undoGivesBackThePageBeforeTheCommand()
    {
        QFETCH(int, cmd);
        QFETCH(QString, arg);
        QFETCH(int, where);
        QFETCH(int, ask);
        QFETCH(int, road);
        QFETCH(bool, redo);
        auto h = hostWithPage(QStringLiteral("Title\nsee word here\nZZZ"), 2, [](ptext::TxEngine& e) {
            e.setSelection(0, -1);
            applyFormat(e, 3);
            addTable(e);
        });
        h->resize(700, 500);
        h->show();
        QApplication::setActiveWindow(h.get());
        QVERIFY(QTest::qWaitForWindowActive(h.get()));
        ptext::TxView* view = h->ed->view();
        view->setFocus();
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelection(kLast + 3, 0);
        QTest::keyClick(view, Qt::Key_X);
        QCOMPARE(e.text().mid(kLast, 4), QStringLiteral("ZZZx"));
        prepareAsk(*h, ask);
        place(e, where);
        const QString text = e.text();
        const QByteArray before = e.save(ptext::FmtSnapshot);

        if (cmd < 0) { // a field command chosen in the text menu of a right click
            chooseInMenu(-cmd, 0);
            emit view->mouseDown(2, 0, 10, 10);
        } else {
            h->ed->rtAct(cmd, arg);
        }
        const QByteArray after = e.save(ptext::FmtSnapshot);
        QVERIFY2(after != before, "the command changed nothing");

        if (road == CtrlZ) {
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        } else {
            h->ed->rtAct(TxCmd::Undo);
        }
        QCOMPARE(e.text(), text);
        QVERIFY(e.save(ptext::FmtSnapshot) == before);
        if (redo) {
            h->ed->rtAct(TxCmd::Redo);
            QVERIFY(e.save(ptext::FmtSnapshot) == after);
        }
    }
};

QTEST_MAIN(TestUndo)
#include "test_undo.moc"
