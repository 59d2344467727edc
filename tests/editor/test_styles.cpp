// The paragraph styles through command 60: the look each style gives, the
// paragraph breaks around and inside a styled range, headings refused over a
// list, the typing format at an empty selection, and fields keeping their look.
#include "EditorHost.h"
#include "TestSupport.h"
#include "platform/base/Prompt.h"

#include <QtTest>

using ptext::TxAttr::Alignment;
using ptext::TxAttr::IndentLeft;
using ptext::TxAttr::SpaceAfter;
using ptext::TxAttr::SpaceBefore;

// Each case builds a new editor through host(), selects a range in the engine, sends a style
// number through style() and reads the attributes back at a selection. Expected values come from
// the tables gUsFmt and gUsLsp, which host() fills again before each use. In the texts "\n" ends a
// paragraph, while "\v" is a line break inside one, so comparing text() shows which kind of break
// a style left behind.
class TestStyles : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

    // iTy goes straight to cOn; headingNeedsAnEditableType passes 0 to get an editor whose text a
    // style must not change.
    std::unique_ptr<EditorHost> host(const QString& text, int iTy = 2)
    {
        auto h = std::make_unique<EditorHost>();
        h->ed->cOn(h.get(), qint16(iTy));
        // The formats are set after cOn, so whatever switching on left in these eight entries is
        // replaced and the expected values are known.
        for (int i = 0; i < 8; ++i)
            gUsFmt[size_t(i)] = Frmt::DefFmt(i);
        gUsFmt[1].attr[1] = 2; // a centred 見出２ shows the heading's own alignment
        gUsLsp = 1.2f;
        h->ed->SetText(text);
        // Setting up is not an edit. Clearing the flag and then the log leaves just what the style
        // command causes, which the counts of exactly one in eachStyleGivesItsLook depend on.
        h->ed->bDcEdt(false);
        h->log.clear();
        return h;
    }

    static void style(EditorHost& h, int n) { h.ed->rtAct(TxCmd::Style, n); }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        resetEditorGlobals(home->path());
    }

    void eachStyleGivesItsLook_data()
    {
        QTest::addColumn<int>("sty");
        for (int k = 0; k < 6; ++k)
            QTest::addRow("%d", k) << k;
    }

    void eachStyleGivesItsLook()
    {
        QFETCH(int, sty);
        auto h = host(QStringLiteral("abc\ndef"));
        ptext::TxEngine& e = *h->ed->engine();
        // Offset 4 is the "d" after "abc" and its break, so the second paragraph is selected whole
        // and the first can serve as the untouched neighbour.
        e.setSelection(4, 3);
        style(*h, sty);
        // Compared by its start because a heading over the last paragraph adds a break at the end,
        // as headingOverWholeTextEndsWithBreak shows.
        QVERIFY(e.text().startsWith(QStringLiteral("abc\ndef")));
        QCOMPARE(e.selStart(), 4);
        QCOMPARE(e.selLength(), 3);
        const UserTextFormat& f = gUsFmt[size_t(sty)];
        QCOMPARE(e.fontName(), f.font);
        QCOMPARE(e.fontSize(), double(f.size));
        QCOMPARE(e.textColor(), f.colour);
        QCOMPARE(e.backColor(), f.background);
        QCOMPARE(e.bold(), f.attr[0] != 0);
        QVERIFY(!e.underline());
        // Styles 0 to 2 are the headings and bring their own alignment and frame; 3 to 5 leave the
        // alignment at 0 and the frame value at 7936.
        QCOMPARE(e.attr(Alignment), sty < 3 ? f.attr[1] : 0);
        QCOMPARE(e.attr(ptext::TxAttr::Frame19), sty < 3 ? f.attr[4] : 7936);
        // Styles 0 to 3 set the indent, the spacing and the line height of the paragraph; 4 and 5
        // change the look of the letters alone.
        if (sty < 4) {
            QCOMPARE(e.attr(IndentLeft), int(f.attr[5]));
            QCOMPARE(e.attr(SpaceBefore), int(f.attr[6]));
            QCOMPARE(e.attr(SpaceAfter), int(f.attr[7]));
            QCOMPARE(e.lineSpacingRule(), 0);
            // Line spacing is in twips, twenty to the point: a 12 pt format gives 12 * 20 * 1.2 =
            // 288. The rounding takes up what the floating-point factor leaves over.
            QCOMPARE(e.lineSpacing(), qRound(f.size * 20 * 1.2));
        } else {
            // Emphasis and supplement keep the paragraph's indents.
            QCOMPARE(e.attr(IndentLeft), 0);
            QCOMPARE(e.lineSpacing(), 0);
        }
        // The paragraph before keeps its look; the page counts as edited.
        e.setSelection(0, 3);
        // A different size is demanded for the headings alone, since the other styles may share
        // their size with plain text.
        QVERIFY(e.fontSize() != f.size || sty >= 3);
        QCOMPARE(e.attr(IndentLeft), 0);
        QVERIFY(h->ed->bDcEdt());
        QCOMPARE(h->count(QStringLiteral("eEdtCng:1")), 1);
        QCOMPARE(h->count(QStringLiteral("eRtAct:60")), 1);
    }

    void headingLineSpacing()
    {
        // 14 pt with the factor 1.2 gives 336 twips.
        auto h = host(QStringLiteral("title"));
        h->ed->engine()->setSelection(0, 5);
        style(*h, 0);
        QCOMPARE(h->ed->engine()->lineSpacing(), 336);
    }

    void bodyJoinsSelectedParagraphs()
    {
        auto h = host(QStringLiteral("one\ntwo\nthree\nfour"));
        ptext::TxEngine& e = *h->ed->engine();
        // The 13 characters are "one", "two" and "three" with the two breaks between them. The
        // break before "four" lies outside, so it has to stay a paragraph end.
        e.setSelection(0, 13);
        style(*h, 3);
        QCOMPARE(e.text(), QStringLiteral("one\vtwo\vthree\nfour"));
        // The three line starts hold after the joining too, because each paragraph break is
        // swapped for a line break of the same length.
        for (int p : {0, 4, 8}) {
            e.setSelection(p, 3);
            QCOMPARE(e.fontSize(), 10.0);
            QCOMPARE(e.attr(IndentLeft), 60);
        }
        e.setSelection(14, 4);
        QCOMPARE(e.attr(IndentLeft), 0);
    }

    void headingMakesItsOwnParagraph()
    {
        // A heading after a line break: the line break before and the one after
        // become paragraph breaks, so only that line is the heading.
        auto h = host(QStringLiteral("abc\vdef\vghi"));
        ptext::TxEngine& e = *h->ed->engine();
        // Only "def" is selected, without the breaks on either side; the style has to reach past
        // the selection to change them.
        e.setSelection(4, 3);
        style(*h, 1);
        QCOMPARE(e.text(), QStringLiteral("abc\ndef\nghi"));
        // The look can be read without selecting again: the breaks were replaced one for one, so
        // offsets 4 to 6 are still "def".
        QCOMPARE(e.fontSize(), 12.0);
        QCOMPARE(e.attr(Alignment), 2);
        e.setSelection(0, 3);
        QCOMPARE(e.attr(Alignment), 0);
        e.setSelection(8, 3);
        QCOMPARE(e.attr(Alignment), 0);
    }

    void headingOverWholeTextEndsWithBreak()
    {
        auto h = host(QStringLiteral("title"));
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelection(0, 5);
        style(*h, 0);
        QCOMPARE(e.text(), QStringLiteral("title\n"));
        QCOMPARE(e.fontSize(), 14.0);
    }

    void headingRefusedOverList()
    {
        auto h = host(QStringLiteral("item"));
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelection(0, 4);
        e.setListSetting(2);
        // The answer is queued first because the message box opens inside the style command.
        Prompt::Script::Answer(Prompt::Ok);
        style(*h, 0);
        const Prompt::Asked a = Prompt::Script::Last();
        QCOMPARE(a.text, QStringLiteral("ﾘｽﾄを含む範囲に対しては､見出しのｽﾀｲﾙは設定できません"));
        QCOMPARE(a.style, Prompt::OkOnly);
        // A refusal must leave list, size and text alone, and must also lift the event suppression
        // that the command set on its way in.
        QCOMPARE(e.listSetting(), 2);
        QVERIFY(e.fontSize() != 14.0);
        QCOMPARE(e.text(), QStringLiteral("item"));
        QVERIFY(!h->ed->suppressed());
        // Automatic mode refuses without a word.
        Prompt::Script::Clear();
        // A negative number is the automatic form of a style: -1 stands for heading 1 here, and -3
        // for the body in automaticBodyInMidLineKeepsSpacing.
        style(*h, -1);
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
    }

    void headingNeedsAnEditableType()
    {
        auto h = host(QStringLiteral("abc"), 0);
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelection(0, 3);
        style(*h, 0);
        QVERIFY(e.fontSize() != 14.0);
        QCOMPARE(e.text(), QStringLiteral("abc"));
    }

    void emptySelectionSetsTypingFormat()
    {
        auto h = host(QStringLiteral("abcdef"));
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelection(3, 0);
        style(*h, 4);
        QCOMPARE(e.text(), QStringLiteral("abcdef"));
        QCOMPARE(e.selStart(), 3);
        // The format set at the caret must survive until the next key; "X" lands at offset 3 and
        // is the one character that turns bold.
        h->type(QStringLiteral("X"));
        e.setSelection(3, 1);
        QCOMPARE(e.selText(), QStringLiteral("X"));
        QVERIFY(e.bold());
        QCOMPARE(e.fontSize(), 10.0);
        e.setSelection(0, 3);
        QVERIFY(!e.bold());
    }

    void automaticBodyInMidLineKeepsSpacing()
    {
        auto h = host(QStringLiteral("abcdef"));
        ptext::TxEngine& e = *h->ed->engine();
        // The selection starts at offset 2, inside the line, so the letters take the body size
        // while the paragraph's indent stays 0.
        e.setSelection(2, 2);
        style(*h, -3);
        QCOMPARE(e.fontSize(), 10.0);
        QCOMPARE(e.attr(IndentLeft), 0);
        // At the start of a line the paragraph takes the body's indent too.
        e.setSelection(0, 0);
        style(*h, -3);
        QCOMPARE(e.attr(IndentLeft), 60);
    }

    void fieldsKeepTheirLook()
    {
        auto h = host(QStringLiteral("see "));
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelection(4, 0);
        const int id = e.insertField(QStringLiteral("link"));
        e.setFieldType(id, 1);
        e.setFieldData(id, QStringLiteral("https://example.org/"));
        // The range covers the plain "see " and the field together, so one style command has to
        // treat the two parts differently.
        e.setSelection(0, e.textLength());
        style(*h, 5);
        e.setSelection(0, 3);
        QCOMPARE(e.textColor(), gUsFmt[5].colour);
        // The start counts from one and setSelection from zero, hence the minus one; the four
        // characters are "link".
        e.setSelection(e.fieldStart(id) - 1, 4);
        // Red sits in the low byte, so this is red 128, green 128, blue 255. The field keeps its
        // link colour and underline, and its size is that of the body (entry 3), not of style 5.
        QCOMPARE(e.textColor(), 0xFF8080);
        QVERIFY(e.underline());
        QCOMPARE(e.fontSize(), double(gUsFmt[3].size));
    }
};

QTEST_MAIN(TestStyles)
#include "test_styles.moc"
