// Typed fields as the user makes them: hyperlinks, tags, tooltips and fill-in
// marks inserted, changed and removed through the commands and the menus, with
// the look every reader expects, and a page with every kind kept through the
// saved document data and the Word copy.
#include "editordlg/TxCmd.h"
#include "EditorHost.h"
#include "FieldAnswers.h"
#include "TestSupport.h"
#include "editordlg/sbDic.h"
#include "platform/base/Prompt.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
const QString kPara(QChar(10));

struct Look {
    QString font;
    double size;
    int colour;
    bool underline;
};

Look lookAt(ptext::TxEngine& e, int pos)
{
    const int s = e.selStart(), l = e.selLength();
    e.setSelection(pos, 1);
    Look k{e.fontName(), e.fontSize(), e.textColor(), e.underline()};
    e.setSelection(s, l);
    return k;
}

} // namespace

class TestFields : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

    static std::unique_ptr<EditorHost> host(const QString& text) { return hostWithBodyPage(text); }

    static void rightClick(EditorHost& h) { emit h.ed->view()->mouseDown(2, 0, 10, 10); }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        resetEditorGlobals(home->path());
        Prompt::Script::Clear();
        sbTxm::PopupScript = nullptr;
    }

    // A new field of each kind: its data, type, text, the kind's look in the body
    // font, a line break at the end of the selection left outside, and body text
    // typed right after it.
    void insertEachKind_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("colour");
        QTest::newRow("hyperlink") << int(TxCmd::Hyperlink) << QStringLiteral("http://example.com/") << 1 << 0xFF8080;
        QTest::newRow("tag") << int(TxCmd::Tag) << QStringLiteral("TG_1005") << 2 << 0x808000;
        QTest::newRow("tag on a link placement") << int(TxCmd::Tag) << QStringLiteral("TG_12_34") << 2 << 0x808000;
        QTest::newRow("tooltip") << int(TxCmd::Tooltip) << QStringLiteral("TP_ａｂガ") << 2 << 0x404080;
    }

    void insertEachKind()
    {
        QFETCH(int, code);
        QFETCH(QString, data);
        QFETCH(int, type);
        QFETCH(int, colour);
        auto h = host(QStringLiteral("see word") + kPara + QStringLiteral("next"));
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelection(4, 5); // "word" and the paragraph end
        if (code == TxCmd::Hyperlink)
            answerLink(QStringLiteral("word"), data);
        else if (code == TxCmd::Tooltip)
            answerTip(QStringLiteral("ａ＠ｂ!ガ"));
        QString askedPage, askedCaption;
        h->ed->PickPage = [&](QString& page, QString& caption) {
            askedPage = page;
            askedCaption = caption;
            page = data.mid(3);
        };
        h->ed->rtAct(code);
        QCOMPARE(e.fieldIds().size(), 1);
        const ptext::TxField f = e.field(e.fieldIds().first());
        QCOMPARE(f.text, QStringLiteral("word"));
        QCOMPARE(f.data, data);
        QCOMPARE(f.type, type);
        QCOMPARE(f.editAttr, 149);
        QCOMPARE(e.text(), QStringLiteral("see word") + kPara + QStringLiteral("next"));
        QCOMPARE(e.fieldEnd(f.id), 8);
        if (code == TxCmd::Tag)
            QCOMPARE(askedCaption, QStringLiteral("word"));
        // typing right after the field gives plain body text
        QCOMPARE(e.selStart(), 8);
        e.setSelText(QStringLiteral("!"));
        const Look after = lookAt(e, 8);
        QVERIFY(!after.underline);
        QCOMPARE(after.colour, gUsFmt[3].colour);
        QCOMPARE(e.fieldText(f.id), QStringLiteral("word"));
        const Look k = lookAt(e, 4);
        QCOMPARE(k.font, gUsFmt[3].font);
        QCOMPARE(k.size, double(gUsFmt[3].size));
        QCOMPARE(k.colour, colour);
        QVERIFY(k.underline);
        QVERIFY(h->ed->bDcEdt());
    }

    // A cancelled dialog or picker, or a tag whose page reads 0, changes nothing.
    void cancelChangesNothing_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("page");
        QTest::newRow("link dialog cancelled") << int(TxCmd::Hyperlink) << QString();
        QTest::newRow("picker cancelled") << int(TxCmd::Tag) << QString();
        QTest::newRow("page 0") << int(TxCmd::Tag) << QStringLiteral("0");
        QTest::newRow("tip cancelled") << int(TxCmd::Tooltip) << QString();
    }

    void cancelChangesNothing()
    {
        QFETCH(int, code);
        QFETCH(QString, page);
        auto h = host(QStringLiteral("see word"));
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelection(4, 4);
        if (code == TxCmd::Hyperlink)
            answerLink(QStringLiteral("word"), QStringLiteral("http://x/"), false);
        h->ed->PickPage = [&](QString& p, QString&) { p = page; };
        h->ed->rtAct(code);
        QVERIFY(e.fieldIds().isEmpty());
        QCOMPARE(e.text(), QStringLiteral("see word"));
        QVERIFY(!h->ed->bDcEdt());
    }

    // Change and remove through the text menu, which offers only the items of
    // the kind at the caret; removing keeps the caption as body text.
    void changeAndRemoveThroughMenu()
    {
        auto h = host(QStringLiteral("see word"));
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelection(4, 4);
        h->ed->PickPage = [](QString& p, QString&) { p = QStringLiteral("1005"); };
        h->ed->rtAct(TxCmd::Tag);
        const int id = e.fieldIds().first();
        e.setSelection(6, 0);
        h->ed->bDcEdt(false);
        QString offered;
        h->ed->PickPage = [&](QString& p, QString& c) {
            offered = p;
            p = QStringLiteral("2001");
            c = QStringLiteral("other");
        };
        chooseInMenu(TxCmd::Tag, 1);
        rightClick(*h);
        QCOMPARE(offered, QStringLiteral("1005"));
        QCOMPARE(e.fieldData(id), QStringLiteral("TG_2001"));
        QCOMPARE(e.fieldText(id), QStringLiteral("other"));
        QVERIFY(h->ed->bDcEdt());
        sbTxm* sb = h->ed->menuHost();
        QVERIFY(sb->item(sbTxm::mnLocal, 15)->isVisible());
        QVERIFY(!sb->item(sbTxm::mnLocal, 12)->isVisible());
        QVERIFY(!sb->item(sbTxm::mnLocal, 14)->isEnabled());
        e.setSelection(6, 0);
        chooseInMenu(TxCmd::Tag, 2);
        rightClick(*h);
        QVERIFY(e.fieldIds().isEmpty());
        QCOMPARE(e.text(), QStringLiteral("see other"));
        QVERIFY(!lookAt(e, 5).underline);
        QCOMPARE(lookAt(e, 5).colour, gUsFmt[3].colour);
        // outside any field the insert items are offered again
        e.setSelection(1, 0);
        chooseInMenu(0, 0);
        rightClick(*h);
        QVERIFY(sb->item(sbTxm::mnLocal, 14)->isEnabled());
        QVERIFY(!sb->item(sbTxm::mnLocal, 15)->isVisible());
    }

    // The fill-in mark: inserted as "[FD]" with "@", removed back to "@"; any
    // type-1 field at the caret is taken, and nothing happens elsewhere.
    void fillInMark()
    {
        auto h = host(QStringLiteral("ab"));
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelection(1, 0);
        h->ed->rtAct(TxCmd::FillInMark, 1);
        QCOMPARE(e.text(), QStringLiteral("a[FD]b"));
        const ptext::TxField f = e.field(e.fieldIds().first());
        QCOMPARE(f.data, QStringLiteral("@"));
        QCOMPARE(f.type, 1);
        QCOMPARE(f.editAttr, 149);
        QVERIFY(h->ed->bDcEdt());
        h->ed->bDcEdt(false);
        e.setSelection(0, 0);
        h->ed->rtAct(TxCmd::FillInMark, 0);
        QCOMPARE(e.text(), QStringLiteral("a[FD]b"));
        QVERIFY(!h->ed->bDcEdt());
        e.setSelection(3, 0);
        h->ed->rtAct(TxCmd::FillInMark, 0);
        QCOMPARE(e.text(), QStringLiteral("a@b"));
        QVERIFY(e.fieldIds().isEmpty());
        QVERIFY(h->ed->bDcEdt());
    }

    // Links of a picture: a two-blank field beside it; copying the previous link
    // keeps its target; removing the link takes the blanks away as well.
    void pictureLinks()
    {
        auto h = host(QStringLiteral("ab"));
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelection(0, 0);
        h->ed->PickPage = [](QString& p, QString&) { p = QStringLiteral("77"); };
        h->ed->rtAct(TxCmd::Tag); // no caption: refused
        QVERIFY(e.fieldIds().isEmpty());
        // a tag on "a", then a picture right after it
        e.setSelection(0, 1);
        h->ed->rtAct(TxCmd::Tag);
        QCOMPARE(e.fieldIds().size(), 1);
        e.setSelection(2, 0);
        const QString png = home->filePath(QStringLiteral("p.png"));
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(png));
        const int pic = e.insertPicture(png);
        QVERIFY(pic > 0);
        const int before = e.textLength();
        e.setCurrentObject(pic);
        e.setSelection(2, 0);
        h->ed->bDcEdt(false);
        sbTxm::PopupScript = [](sbTxm& s, QMenu*) {
            QVERIFY(s.item(sbTxm::mnObjct, 18)->isVisible());
            QCOMPARE(s.item(sbTxm::mnObjct, 18)->text(), QStringLiteral("直前のﾀｸﾞを複写"));
            s.iOndx = 18;
        };
        emit h->ed->view()->objectClicked(pic);
        QCOMPARE(e.fieldIds().size(), 2);
        const ptext::TxField copy = e.field(e.fieldIds().last());
        QCOMPARE(copy.data, QStringLiteral("TG_77"));
        QCOMPARE(QString(copy.text).remove(QChar(1)), QStringLiteral("  "));
        QVERIFY(h->ed->bDcEdt());
        QVERIFY(e.textLength() > before);
        sbTxm::PopupScript = nullptr;
    }

    // Every field kind with its look, a picture and a table survive the saved
    // document data and the Word copy written on save.
    void fieldsSurviveSaveAndWordCopy()
    {
        auto h = host(QStringLiteral("link tag tip mark") + kPara);
        ptext::TxEngine& e = *h->ed->engine();
        const QString copyPath = home->filePath(QStringLiteral("copy.docx"));
        h->ed->WordCopyPath = [&](qint32) { return copyPath; };
        h->ed->rtAct(TxCmd::WordCopies, true);
        e.setSelection(0, 4);
        answerLink(QStringLiteral("link"), QStringLiteral("http://example.com/a"));
        h->ed->rtAct(TxCmd::Hyperlink);
        e.setSelection(5, 3);
        h->ed->PickPage = [](QString& p, QString&) { p = QStringLiteral("12_34"); };
        h->ed->rtAct(TxCmd::Tag);
        e.setSelection(9, 3);
        answerTip(QStringLiteral("説明"));
        h->ed->rtAct(TxCmd::Tooltip);
        e.setSelection(13, 4);
        e.setSelText(QString());
        h->ed->rtAct(TxCmd::FillInMark, 1);
        e.setSelection(e.textLength(), 0);
        e.insertTable(3, 3);
        h->ed->rtAct(TxCmd::Save);
        QVERIFY(QFile::exists(copyPath));

        auto describe = [](ptext::TxEngine& x) {
            QStringList out;
            for (int id : x.fieldIds()) {
                const ptext::TxField f = x.field(id);
                const Look k = lookAt(x, f.start - 1);
                out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                           .arg(f.text, f.data)
                           .arg(f.type)
                           .arg(f.editAttr)
                           .arg(k.colour)
                           .arg(k.underline);
            }
            return out;
        };
        const QStringList want = describe(e);
        QCOMPARE(want.size(), 4);
        for (const QByteArray& bytes : {h->savedData, TestSupport::readFile(copyPath)}) {
            ptext::TxEngine back;
            QVERIFY(back.load(bytes, ptext::FmtDoc));
            QCOMPARE(describe(back), want);
            QCOMPARE(back.fieldIds(), e.fieldIds());
            QCOMPARE(back.tableIds().size(), 1);
        }
    }

    // Tag renumbering for a merge: whole entries only, two-part tags, a tag
    // whose page is missing keeps its caption unlinked, and tags in headers and
    // footers are renumbered like those of the body.
    void renumberTags_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("after"); // empty: unlinked
        QTest::addColumn<int>("part"); // 0 the body, else the header or footer kind
        QTest::newRow("listed") << "TG_1001"
                                << "1001=2001,"
                                << "TG_2001" << 0;
        QTest::newRow("any case, any order") << "tg_1002"
                                             << "1001=2001,1002=2002,"
                                             << "TG_2002" << 0;
        QTest::newRow("whole entry only") << "TG_1001"
                                          << "11001=5,"
                                          << "" << 0;
        QTest::newRow("missing page") << "TG_1005"
                                      << "1001=2001,"
                                      << "" << 0;
        QTest::newRow("parent and page") << "TG_12_34"
                                         << "12=112,34=134,"
                                         << "TG_112_134" << 0;
        QTest::newRow("page only listed") << "TG_12_34"
                                          << "34=134,"
                                          << "TG_134" << 0;
        QTest::newRow("parent only listed") << "TG_12_34"
                                            << "12=112,"
                                            << "" << 0;
        QTest::newRow("not a tag") << "TP_12"
                                   << "12=13,"
                                   << "TP_12" << 0;
        QTest::newRow("in the header") << "TG_1001"
                                       << "1001=2001,"
                                       << "TG_2001" << 1;
        QTest::newRow("in the first page's header") << "TG_12_34"
                                                    << "12=112,34=134,"
                                                    << "TG_112_134" << 2;
        QTest::newRow("in the footer") << "TG_1002"
                                       << "1002=2002,"
                                       << "TG_2002" << 4;
        QTest::newRow("missing page in the footer") << "TG_1005"
                                                    << "1001=2001,"
                                                    << "" << 4;
    }
    void renumberTags()
    {
        QFETCH(QString, data);
        QFETCH(QString, list);
        QFETCH(QString, after);
        QFETCH(int, part);
        auto h = host(QStringLiteral("x "));
        ptext::TxEngine& e = *h->ed->engine();
        ptext::TxEngine src;
        if (part != 0) {
            src.setText(QStringLiteral("body"));
            src.setHeaderFooterKinds(part);
            QVERIFY(src.activateHeaderFooter(part));
        }
        src.setSelText(QStringLiteral("see "));
        const int id = src.insertField(QStringLiteral("page"));
        src.setFieldType(id, 2);
        src.setFieldData(id, data);
        src.setSelection(0, 4);
        src.setSelText(QStringLiteral("go "));
        src.activateHeaderFooter(0);
        QByteArray bytes = src.save(ptext::FmtDoc);
        uTxm::T_CnvTG(bytes, list);
        QCOMPARE(e.text(), QStringLiteral("x ")); // the page in the editor stays
        ptext::TxEngine back;
        QVERIFY(back.load(bytes, ptext::FmtDoc));
        if (part != 0)
            QVERIFY(back.activateHeaderFooter(part));
        QCOMPARE(back.text(), QStringLiteral("go page"));
        if (after.isEmpty()) {
            QVERIFY(back.fieldIds().isEmpty());
            QVERIFY(!lookAt(back, 4).underline);
        } else {
            QCOMPARE(back.fieldIds().size(), 1);
            QCOMPARE(back.fieldData(back.fieldIds().first()), after);
        }
    }

    // Filling a template by numbers: fields in field order (a hyperlink counts,
    // a number past the end takes the last), tables of the main text before those
    // of the frames, frame data, and a field replaced by a picture.
    void fillTemplate()
    {
        auto h = host(QStringLiteral("A "));
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelection(2, 0);
        h->ed->rtAct(TxCmd::FillInMark, 1);
        e.setSelText(QStringLiteral(" "));
        e.setSelection(0, 1);
        answerLink(QStringLiteral("A"), QStringLiteral("http://x/"));
        h->ed->rtAct(TxCmd::Hyperlink);
        e.setSelection(e.textLength(), 0);
        h->ed->rtAct(TxCmd::FillInMark, 1);
        e.setSelText(QStringLiteral("\n"));
        e.insertTable(2, 2);
        const int fr = e.insertFrame(-1, 2, 0, 0, 3000, 2000, 3, 100, 100, 100, 100);
        e.activateFrame(fr);
        e.insertTable(1, 2);
        e.activateFrame(0);
        h->ed->T_Start(QString());
        h->ed->T_TxFdTx(1, QStringLiteral("link"));
        h->ed->T_TxFdTx(2, QStringLiteral("one"));
        h->ed->T_TxFdTx(5, QStringLiteral("last"));
        QStringList texts;
        for (int id : e.fieldIds())
            texts << e.fieldText(id);
        QCOMPARE(texts, QStringList({QStringLiteral("link"), QStringLiteral("one"), QStringLiteral("last")}));
        h->ed->TvCelVL(2, 1, 2, QStringLiteral("in frame"));
        QCOMPARE(h->ed->currentFrame(), fr);
        QCOMPARE(h->ed->TvCelVL(2, 1, 2), QStringLiteral("in frame"));
        h->ed->TvCelVL(1, 2, 1, QStringLiteral("main"));
        QCOMPARE(h->ed->TvCelVL(1, 2, 1), QStringLiteral("main"));
        QCOMPARE(h->ed->currentFrame(), 0);
        h->ed->TvCelVL(9, 1, 1, QStringLiteral("nowhere")); // no such table: ignored
        const QString png = home->filePath(QStringLiteral("f.png"));
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(img.save(png));
        h->ed->T_TxFdPc(3, png);
        QCOMPARE(e.pictureIds().size(), 1);
        h->ed->T_End();
        QCOMPARE(e.selStart(), e.textLength());
    }
};

QTEST_MAIN(TestFields)
#include "test_fields.moc"
