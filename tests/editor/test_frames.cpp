// The text-frame commands: a page laid out as frames, the numbering preview of
// a template, and emptying frames.
#include "editordlg/sbTvw.h"
#include "EditorHost.h"
#include "TestSupport.h"
#include "platform/base/Prompt.h"

#include <QtTest>
#include <functional>

class TestFrames : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

    static QList<ptext::TxFrame> frames(ptext::TxEngine& e)
    {
        QList<ptext::TxFrame> out;
        for (int f = e.nextObject(32, 0); f != 0; f = e.nextObject(32, f))
            out << e.frame(f);
        return out;
    }

    // Two text frames at the end of the page, holding text(i); the main text is current.
    static QList<int> twoFrames(ptext::TxEngine& e, const std::function<QString(int)>& text)
    {
        e.setSelection(e.textLength(), 0);
        QList<int> ids;
        for (int i = 0; i < 2; ++i) {
            ids << e.insertFrame(-1, 1, 0, 0, 2000, 1000, 3, 100, 100, 100, 100);
            e.activateFrame(ids.last());
            e.setText(text(i));
            e.activateFrame(0);
        }
        return ids;
    }
    static QString frameText(ptext::TxEngine& e, int f)
    {
        e.activateFrame(f);
        const QString t = e.text();
        e.activateFrame(0);
        return t;
    }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        resetEditorGlobals(home->path());
        Prompt::Script::Clear();
    }

    // The two layouts give a half page or a third and two thirds of the text
    // area; a page with text asks first, and Cancel keeps it.
    void layoutFrames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QList<int>>("heights");
        QTest::newRow("half, empty page") << int(uTxm::tfTwoFrames) << QString() << 0 << QList<int>{2250};
        QTest::newRow("thirds, page with text")
            << int(uTxm::tfThreeFrames) << QStringLiteral("old") << int(Prompt::Ok) << QList<int>{750, 3750};
        QTest::newRow("cancelled") << int(uTxm::tfTwoFrames) << QStringLiteral("old") << int(Prompt::Cancel)
                                   << QList<int>{};
    }
    void layoutFrames()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(int, answer);
        QFETCH(QList<int>, heights);
        auto h = hostWithPage(text);
        ptext::TxEngine& e = *h->ed->engine();
        ptext::TxPage p;
        p.width = 12000;
        p.height = 9000;
        p.left = 1000;
        p.right = 500;
        p.top = 1100;
        p.bottom = 1150;
        e.setPage(p);
        if (answer)
            Prompt::Script::Answer(answer);
        h->ed->rtActTL(qint16(code));
        QCOMPARE(Prompt::Script::AskedAll().size(), text.isEmpty() ? 0 : 1);
        const QList<ptext::TxFrame> fs = frames(e);
        QList<int> got;
        for (const ptext::TxFrame& f : fs) {
            QCOMPARE(f.widthTw, 10500);
            got << f.heightTw;
        }
        QCOMPARE(got, heights);
        QCOMPARE(e.plainText().trimmed(), answer == int(Prompt::Cancel) ? text : QString());
        QVERIFY(!h->ed->suppressed());
    }

    // The preview numbers fill-in fields, frames and the blank cells of every
    // table (main text first, then frame by frame) in a copy; the page stays.
    void numberingPreview()
    {
        auto h = hostWithPage(QStringLiteral("A "));
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelection(2, 0);
        h->ed->rtAct(TxCmd::FillInMark, 1);
        e.setSelection(e.textLength(), 0);
        h->ed->rtAct(TxCmd::FillInMark, 1);
        e.setSelText(QStringLiteral("\n"));
        QVERIFY(e.insertTable(1, 2));
        QVERIFY(e.setCellText(e.tableIds().first(), 1, 1, QStringLiteral("kept")));
        e.setSelection(e.textLength(), 0);
        const int fr = e.insertFrame(-1, 1, 0, 0, 3000, 2000, 3, 100, 100, 100, 100);
        QVERIFY(fr > 0 && e.activateFrame(fr));
        QVERIFY(e.insertTable(1, 1));
        e.activateFrame(0);
        const QByteArray before = e.save(ptext::FmtDoc);

        QStringList fields, cells;
        QString frame;
        int labelColour = -1;
        Prompt::Script::Dialog([&](QDialog* d) {
            ptext::TxEngine* c = qobject_cast<sbTvw*>(d)->Document();
            for (int id = c->nextField(0); id != 0; id = c->nextField(id))
                fields << c->fieldText(id);
            // The main text's table list holds the frame's tables too: its first is its own.
            auto readCells = [&](int t) {
                for (int col = 1; col <= c->columnCount(t); ++col)
                    cells << c->cellText(t, 1, col);
            };
            const int t = c->tableIds().first();
            readCells(t);
            c->setSelection(c->cellStart(t, 1, 2) - 1, 1);
            labelColour = c->textColor();
            c->activateFrame(c->nextObject(32, 0));
            frame = c->text();
            readCells(c->tableIds().first());
            c->activateFrame(0);
            return int(QDialog::Rejected);
        });
        h->ed->rtActTL(uTxm::tfNumbers);
        QCOMPARE(fields, (QStringList{QStringLiteral("FD:1"), QStringLiteral("FD:2")}));
        QCOMPARE(cells, (QStringList{QStringLiteral("kept"), QStringLiteral("1,1,2"), QStringLiteral("2,1,1")}));
        QCOMPARE(labelColour, 0x808040);
        QVERIFY2(frame.startsWith(QStringLiteral("TF:1")), qPrintable(frame));
        QCOMPARE(e.save(ptext::FmtDoc), before);
        QCOMPARE(e.fieldText(e.nextField(0)), QStringLiteral("[FD]"));
    }

    // Code 4 empties the frame the user is in; code 7 every frame.
    void emptyFrames()
    {
        auto h = hostWithPage(QStringLiteral("body"));
        ptext::TxEngine& e = *h->ed->engine();
        const QList<int> ids = twoFrames(e, [](int i) { return QStringLiteral("text %1").arg(i); });
        e.activateFrame(ids.at(1));
        QCOMPARE(h->ed->currentFrame(), ids.at(1));
        h->ed->rtActTL(uTxm::tfEmpty);
        QCOMPARE(frameText(e, ids.at(0)), QStringLiteral("text 0"));
        QCOMPARE(frameText(e, ids.at(1)), QString());
        h->ed->rtActTL(uTxm::tfEmptyAll);
        QCOMPARE(frameText(e, ids.at(0)), QString());
        QCOMPARE(e.plainText().trimmed(), QStringLiteral("body"));
        h->ed->rtActTL(9); // no such code
        QCOMPARE(e.plainText().trimmed(), QStringLiteral("body"));
    }

    // After a template was started, a file opened into the page fills every
    // text frame; the main text stays.
    void openedFileFillsEveryFrame()
    {
        auto h = hostWithPage(QStringLiteral("body"));
        ptext::TxEngine& e = *h->ed->engine();
        const QList<int> ids = twoFrames(e, [](int) { return QStringLiteral("old"); });
        h->ed->T_Start(QString());
        QCOMPARE(h->ed->currentFrame(), -1);
        const QString path = TestSupport::writeFile(home->filePath(QStringLiteral("in.txt")), "filled");
        h->ed->rtAct(TxCmd::OpenByExt, path);
        QCOMPARE(h->ed->currentFrame(), -1);
        QVERIFY(!h->ed->bDcEdt());
        for (int f : ids)
            QCOMPARE(frameText(e, f).trimmed(), QStringLiteral("filled"));
        QCOMPARE(e.plainText().trimmed(), QStringLiteral("body"));
    }

    // Code 6 opens a document into the frame the user is in, code 8 into every
    // frame; the dialog proposes this month's Word work file, filter first.
    void documentIntoFrames()
    {
        auto h = hostWithPage(QStringLiteral("body"));
        ptext::TxEngine& e = *h->ed->engine();
        ptext::TxEngine word;
        word.setText(QStringLiteral("from word"));
        const QString work = gWkFd + QStringLiteral("temp.docx");
        QVERIFY(word.saveFile(work, ptext::FmtDocx));
        const QList<int> ids = twoFrames(e, [](int) { return QStringLiteral("old"); });
        e.activateFrame(ids.at(1));
        Prompt::Script::Text(work);
        h->ed->rtActTL(uTxm::tfEmptyOpen);
        const Prompt::Asked asked = Prompt::Script::Last();
        QCOMPARE(asked.title, QStringLiteral("文書の読み込み"));
        QVERIFY2(asked.extra.startsWith(work + QStringLiteral("|ﾜｰﾄﾞ文書 (*.docx)")), qPrintable(asked.extra));
        QCOMPARE(frameText(e, ids.at(0)), QStringLiteral("old"));
        QCOMPARE(frameText(e, ids.at(1)).trimmed(), QStringLiteral("from word"));
        e.setSelection(2, 0);
        Prompt::Script::Text(work);
        h->ed->rtActTL(uTxm::tfOpenAll);
        QCOMPARE(e.selStart(), 2);
        for (int f : ids)
            QCOMPARE(frameText(e, f).trimmed(), QStringLiteral("from word"));
        QCOMPARE(e.plainText().trimmed(), QStringLiteral("body"));
    }

    // Command 30 inserts a document file at the caret and marks the page edited;
    // command 1 replaces the page and leaves it unchanged.
    void openAndInsertDocument()
    {
        auto h = hostWithPage(QStringLiteral("ab"));
        ptext::TxEngine& e = *h->ed->engine();
        ptext::TxEngine doc;
        doc.setText(QStringLiteral("inserted"));
        const QString path = home->filePath(QStringLiteral("d.docx"));
        QVERIFY(doc.saveFile(path, ptext::FmtDocx));
        e.setSelection(1, 0);
        Prompt::Script::Text(path);
        h->ed->rtAct(TxCmd::InsDocFile);
        QVERIFY2(e.plainText().contains(QStringLiteral("a\ninserted")), qPrintable(e.plainText()));
        QVERIFY(h->ed->bDcEdt());
        Prompt::Script::Text(path);
        h->ed->rtAct(TxCmd::OpenFile);
        QCOMPARE(e.plainText().trimmed(), QStringLiteral("inserted"));
        QVERIFY(!h->ed->bDcEdt());
        Prompt::Script::Text(QString()); // cancelled: nothing changes
        h->ed->rtAct(TxCmd::OpenFile);
        QCOMPARE(e.plainText().trimmed(), QStringLiteral("inserted"));
    }
};

QTEST_MAIN(TestFrames)
#include "test_frames.moc"
