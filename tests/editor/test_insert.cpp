// Outside content in the page: the plain text of .txt, .html, .docx, .rtf and .doc
// files inserted at the caret, a document opened by its extension, an unknown
// kind refused, and the script and text frames with their marks.
#include "editordlg/TxCmd.h"
#include "EditorHost.h"
#include "TestSupport.h"
#include "platform/base/Prompt.h"
#include "editordlg/sbScrpt.h"
#include "core/shared/sbWait.h"

#include <QPushButton>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

namespace {
// The engine's text() separates lines with character 11, while plainText() separates them with
// '\n', so an expected value has to use the separator of the call it is compared with.
const QChar kLine(11);

// A document with two lines written in the given format by the engine itself
// (.rtf and .doc go through LibreOffice).
bool writeFixture(const QString& path, int fmt)
{
    // A separate engine writes the fixture, so the page under test is not touched. The size check
    // also catches a save that reports success but leaves an empty file.
    ptext::TxEngine e;
    e.setText(QStringLiteral("一行目 first\n二行目 second"));
    return e.saveFile(path, fmt) && QFileInfo(path).size() > 0;
}
} // namespace

// Each test builds a page, queues the answer to the coming prompt or dialog, and only then runs
// the command through rtAct, because the answer is taken while the command is running. The outcome
// is read from the engine's text, selection and frames, and from bDcEdt, which tells whether the
// page counts as edited.
class TestInsert : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

    static std::unique_ptr<EditorHost> host(const QString& text)
    {
        // Selects one character from position 1: the "x" of "[x]", which an insertion then
        // replaces between the brackets, or the "b" of "abc", which a refusal must leave selected.
        return hostWithPage(text, 2, [](ptext::TxEngine& e) { e.setSelection(1, 1); });
    }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        // Needs the path of the new home, so it has to follow the line that creates it.
        resetEditorGlobals(home->path());
    }
    void cleanup() { sbScrpt::release(); }

    void insertTextOfFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("fmt");
        QTest::addColumn<bool>("office");
        QTest::newRow("txt") << "a.txt" << int(ptext::FmtText) << false;
        // The capital extension checks that the kind is recognised whatever its case.
        QTest::newRow("html") << "a.HTML" << int(ptext::FmtHtml) << false;
        QTest::newRow("docx") << "a.docx" << int(ptext::FmtDocx) << false;
        QTest::newRow("rtf") << "a.rtf" << int(ptext::FmtRtf) << true;
        QTest::newRow("doc") << "a.doc" << int(ptext::FmtDoc) << true;
    }

    void insertTextOfFile()
    {
        QFETCH(QString, name);
        QFETCH(int, fmt);
        QFETCH(bool, office);
        // Skips before any fixture is written, since writing .rtf and .doc already needs the
        // program.
        if (office && QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
            QSKIP("LibreOffice (soffice) is not installed: .rtf and .doc cannot be written or read");
        const QString path = home->path() + "/" + name;
        if (fmt == ptext::FmtHtml) // a page as a web editor writes it
            TestSupport::writeFile(path,
                                   "<html><head><meta charset=\"utf-8\"></head><body>\n<p>一行目 first</p>\n"
                                   "<p>二行目 second</p>\n</body></html>\n");
        else
            QVERIFY(writeFixture(path, fmt));
        auto h = host(QStringLiteral("[x]"));
        Prompt::Script::Text(path);
        // LibreOffice's conversion runs beside the window: it keeps repainting
        // behind the wait window meanwhile.
        int ticksWhileWaiting = 0;
        QTimer tick;
        // Counts only the ticks that find the wait window open. The timer can fire during rtAct
        // only if events are being processed meanwhile.
        QObject::connect(&tick, &QTimer::timeout, [&] { ticksWhileWaiting += sbWait::window() ? 1 : 0; });
        tick.start(5);
        h->ed->rtAct(TxCmd::InsTextFile);
        tick.stop();
        // The .rtf and .doc rows must have seen the wait window at least once, the other rows not
        // at all.
        QCOMPARE(ticksWhileWaiting > 0, office);
        QVERIFY(!sbWait::window());
        const QString t = h->ed->engine()->text();
        // The start and the end are checked separately, so a format may leave something between
        // the last line and the closing bracket. For a.txt the text starts with "[一行目 first",
        // character 11, "二行目 second".
        QVERIFY2(t.startsWith(QStringLiteral("[一行目 first") + kLine + QStringLiteral("二行目 second")),
                 qPrintable(t));
        QVERIFY(t.endsWith(QLatin1Char(']')));
        QVERIFY(!t.contains(QLatin1Char('\n')));
        QVERIFY(h->ed->bDcEdt());
    }

    void insertRefusals_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("cancelled") << QString() << QString();
        QTest::newRow("unknown kind") << QStringLiteral("a.xls") << QStringLiteral(" をｲﾝﾎﾟｰﾄできません｡");
        QTest::newRow("broken docx") << QStringLiteral("b.docx") << QStringLiteral(" をｲﾝﾎﾟｰﾄできません｡");
    }

    void insertRefusals()
    {
        QFETCH(QString, answer);
        QFETCH(QString, message);
        QString path;
        if (!answer.isEmpty()) {
            // The file really exists, so a.xls is refused for its kind and b.docx for its content.
            // In the cancelled row the path stays empty, and that is the answer queued for the
            // prompt.
            path = home->path() + "/" + answer;
            TestSupport::writeFile(path, "not a document");
        }
        auto h = host(QStringLiteral("abc"));
        Prompt::Script::Text(path);
        h->ed->rtAct(TxCmd::InsTextFile);
        QCOMPARE(h->ed->engine()->text(), QStringLiteral("abc"));
        // A refused insertion must not delete the selected text first, nor lose the selection.
        QCOMPARE(h->ed->engine()->selText(), QStringLiteral("b"));
        QVERIFY(!h->ed->bDcEdt());
        if (!message.isEmpty())
            QCOMPARE(Prompt::Script::Last().text, QStringLiteral("ﾌｧｲﾙ: ") + path + message);
    }

    void openByExtension()
    {
        const QString path = home->path() + "/page.HTM";
        TestSupport::writeFile(path, "<html><body><p>読み込み</p></body></html>");
        auto h = host(QStringLiteral("old"));
        // The path is passed with the command, so no prompt answer is queued. Opening replaces the
        // whole text and leaves the page unedited.
        h->ed->rtAct(TxCmd::OpenByExt, path);
        QCOMPARE(h->ed->engine()->plainText(), QStringLiteral("読み込み"));
        QVERIFY(!h->ed->bDcEdt());
        // A missing file or an unknown kind changes nothing.
        for (const QString& p : {home->path() + "/none.txt", home->path() + "/x.xls"}) {
            // Set again for each path, so that the second check does not depend on the first.
            h->ed->SetText(QStringLiteral("kept"));
            h->ed->rtAct(TxCmd::OpenByExt, p);
            QCOMPARE(h->ed->engine()->plainText(), QStringLiteral("kept"));
        }
    }

    void scriptFrame()
    {
        auto h = host(QStringLiteral("ab"));
        h->ed->engine()->setSelection(1, 0);
        // Runs when the command opens its dialog. The click on button 0 sets the dialog's result,
        // which is returned as the outcome.
        Prompt::Script::Dialog([](QDialog* d) {
            auto* s = qobject_cast<sbScrpt*>(d);
            s->textBox()->setPlainText(QStringLiteral("alert('x');"));
            s->button(0)->click();
            return d->result();
        });
        h->ed->rtAct(TxCmd::ScriptFrame);
        ptext::TxEngine& e = *h->ed->engine();
        QCOMPARE(e.frameIds().size(), 1);
        const int id = e.frameIds().first();
        QCOMPARE(e.frame(id).background, 0xFEFAFE);
        QCOMPARE(e.frame(id).widthTw, qRound(e.page().width * 0.95));
        // Frame 0 is the main text: after the insertion the engine is back there, not inside the
        // new frame.
        QCOMPARE(e.activeFrame(), 0);
        QVERIFY(e.plainText().startsWith(QStringLiteral("a\n")));
        QCOMPARE(e.plainText().remove(QLatin1Char('\n')), QStringLiteral("ab"));
        // The text was split after "a", so position 2 is just behind "a" and the line break.
        QCOMPARE(e.selStart(), 2);
        QVERIFY(h->ed->bDcEdt());
        QVERIFY(e.activateFrame(id));
        // With the frame active, text() returns the frame's content: a first line carrying the
        // frame's id, then the script.
        QCOMPARE(e.text(), QStringLiteral("[Script:%1]").arg(id) + kLine + QStringLiteral("alert('x');"));
        e.setSelection(1, 1);
        QCOMPARE(e.fontSize(), 9.0);
        // Returns to the main text, so the next commands run there and not inside the frame.
        e.activateFrame(0);
        // Cancelled: no frame.
        h->ed->bDcEdt(false);
        Prompt::Script::Dialog([](QDialog* d) {
            qobject_cast<sbScrpt*>(d)->button(1)->click();
            return d->result();
        });
        h->ed->rtAct(TxCmd::ScriptFrame);
        QCOMPARE(e.frameIds().size(), 1);
        QVERIFY(!h->ed->bDcEdt());
        // A plain text frame.
        h->ed->rtAct(TxCmd::TextFrame);
        QCOMPARE(e.frameIds().size(), 2);
        // The newest frame is expected last in frameIds(), with a fixed width rather than a share
        // of the page width.
        QCOMPARE(e.frame(e.frameIds().last()).widthTw, 2000);
        QVERIFY(h->ed->bDcEdt());
    }
};

QTEST_MAIN(TestInsert)
#include "test_insert.moc"
