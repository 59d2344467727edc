// The slider control and the rotation, colour-depth and resolution dialogs,
// driven offscreen through their controls: OK writes back, Cancel and a closed
// menu leave the picture and its edited mark alone, undo restores it exactly.
#include "imageedit/spDpi.h"
#include "imageedit/spImgC.h"
#include "imageedit/spImgR.h"
#include "imageedit/uSld.h"
#include "platform/base/Prompt.h"
#include "ImgTestUtil.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QDir>
#include <QtTest>

using namespace ImgTestUtil;

// Drives the slider control directly and the image dialogs through handlers queued with script().
// A handler must be queued before the action that opens its dialog; it then works the controls,
// closes the dialog or picks a menu answer, and control returns to the slot. The slot compares the
// editor's pixels, resolution and mode text with what they were: "読込" after loading, "編集" once a
// change has been applied. A fresh user folder is made for every test row, and the pictures are
// written there.
class TestDialogs : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString dir;

    // An editor holding a fresh picture at a depth code (24 when 0).
    std::unique_ptr<uPcE> loaded(int depth = 0, int w = 60, int h = 40)
    {
        auto ed = editor(dir);
        // The file name is fixed, so a second call within one test overwrites the picture of the
        // first.
        QString f = write(dir + "/p.bmp", picture(w, h), depth);
        ed->pcOpen(0, f, true);
        return ed;
    }
    static QImage pixels(uPcE& ed) { return ed.GetObject()->ToQImage(); }
    // Queues a handler for the next dialog, expected to be a D. fn is copied into the handler
    // because script() returns before the dialog opens. A failed check inside fn leaves fn alone,
    // not the test slot, so the code after the action still runs.
    template<class D> static void script(std::function<void(D*)> fn)
    {
        Prompt::Script::Dialog([fn](QDialog* d) {
            auto* x = qobject_cast<D*>(d);
            // A dialog of another type is answered as cancelled, without calling fn.
            if (!x)
                return int(QDialog::Rejected);
            fn(x);
            // The answer is whatever result the clicks in fn left on the dialog.
            return x->result();
        });
    }

private slots:
    void init() { home = freshUser(dir, false); }

    void sliderRangesAndTexts()
    {
        struct Case {
            double mn, mx;
            bool scaled;
            int lo, hi;
        };
        // A scaled range is shown on a slider of 0 to 100, as with 0 to 255; 0 to 50 is used as it
        // is.
        const Case cases[] = {
            {0, 255, true, 0, 100}, {-100, 100, true, 0, 100}, {0, 50, false, 0, 50}, {0, 5, true, 0, 100}};
        for (const Case& c : cases) {
            uSld s;
            // The spy is in place before cOn, so the count of 0 below covers both the set-up and
            // setValS: values set by the program raise no signal.
            QSignalSpy spy(&s, &uSld::eCngVL);
            const int lc = s.cOn(c.mn, c.mx, 0, 1);
            QCOMPARE(s.Scaled(), c.scaled);
            QCOMPARE(s.Slider->minimum(), c.lo);
            QCOMPARE(s.Slider->maximum(), c.hi);
            QCOMPARE(lc, 10);
            s.setValS(c.mx);
            QCOMPARE(s.Slider->value(), c.hi);
            QCOMPARE(spy.count(), 0);
        }
        uSld s;
        s.cOn(0, 255, 10, 1);
        QSignalSpy spy(&s, &uSld::eCngVL);
        // Position 50 of 100 on a range of 0 to 255 gives 127.5, and moving the slider does raise
        // the signal.
        s.Slider->setValue(50);
        QCOMPARE(s.txSld->text(), QString("127.5"));
        QCOMPARE(spy.count(), 1);
        // The box does not clamp: the slider stops at its end, the value stays.
        s.txSld->setText("999");
        QCOMPARE(s.Slider->value(), 100);
        QCOMPARE(s.ValS(), 999.0);
        // The button adds the step of 1 to the typed 999, not to the slider's end. The three
        // signals are the slider move, the typed text and this click.
        s.cmSld[1]->click();
        QCOMPARE(s.txSld->text(), QString("1000."));
        QCOMPARE(spy.count(), 3);
        s.cOn(-100, 100, 10, 1);
        // The slider's low end maps to the low end of the range, here -100, not to zero.
        s.Slider->setValue(0);
        QCOMPARE(s.ValS(), -100.0);
        // The text forms of "#.#" and "0.#".
        QCOMPARE(uSld::fmtHash(0), QString("."));
        // fmtHash drops a zero on either side of the point but keeps the point; fmtZero also keeps
        // the zero before it.
        QCOMPARE(uSld::fmtHash(5), QString("5."));
        QCOMPARE(uSld::fmtHash(0.5), QString(".5"));
        QCOMPARE(uSld::fmtZero(0), QString("0."));
        QCOMPARE(uSld::fmtZero(0.5), QString("0.5"));
        // Zero is shown as a lone point, so reading the value back has to take "." as 0.
        s.setValS(0);
        QCOMPARE(s.txSld->text(), QString("."));
        QCOMPARE(s.ValS(), 0.0);
    }

    void resolutionDialogShowsPrintSizeAndApplies()
    {
        spDpi d;
        script<spDpi>([](spDpi* x) {
            // At 72 dots per inch, 720 x 540 pixels are 10.0 x 7.5 inches; the labels with index 2
            // give the same in centimetres, 25.4 x 19.1 (19.05 rounded).
            QCOMPARE(x->lbYoko[1]->text(), QString("10.0"));
            QCOMPARE(x->lbTate[1]->text(), QString("7.5"));
            QCOMPARE(x->lbYoko[2]->text(), QString("25.4"));
            QCOMPARE(x->lbTate[2]->text(), QString("19.1"));
            // Linked boxes: Enter copies the horizontal value down and recomputes.
            x->chXY->setChecked(true);
            // Enter copies the text as typed, letters included, while the calculation uses its
            // leading number: 720 / 300 = 2.4.
            x->txYoko->setText("300abc");
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // sendEvent delivers the key before it returns, so the copied text and new sizes can
            // be checked at once.
            QApplication::sendEvent(x->txYoko, &enter);
            QCOMPARE(x->txTate->text(), QString("300abc"));
            QCOMPARE(x->lbYoko[1]->text(), QString("2.4"));
            x->cmOk_Click(0);
        });
        // Act takes the current resolution in dx and dy and returns the chosen one in them; ok
        // tells whether there is something to apply.
        int dx = 72, dy = 72;
        bool ok = false;
        d.Act(dx, dy, 720, 540, ok);
        QVERIFY(ok);
        QCOMPARE(dx, 300);
        QCOMPARE(dy, 300);
        // The same values again: nothing to apply.
        spDpi d2;
        script<spDpi>([](spDpi* x) { x->cmOk_Click(0); });
        // dx and dy hold 300 from the first dialog, and ok is still true, so Act itself has to
        // reset it.
        d2.Act(dx, dy, 720, 540, ok);
        QVERIFY(!ok);

        // Through the editor: shown as 72 without a resolution, applied on OK.
        auto ed = loaded();
        ed->GetObject()->SetDpi(0, 0);
        ed->GetObject()->ApplyDpi();
        script<spDpi>([](spDpi* x) {
            QCOMPARE(x->txYoko->text(), QString("72"));
            // Index 1 is Cancel and 0 is OK; after Cancel the mode must still be "読込".
            x->cmOk_Click(1);
        });
        ed->pcAct("画像編集", "解像度");
        QCOMPARE(ed->EdtMode(), QString("読込"));
        script<spDpi>([](spDpi* x) {
            // Different values across and down show that the two resolutions are applied
            // separately.
            x->txYoko->setText("200");
            x->txTate->setText("150");
            x->ReCalc(2);
            x->cmOk_Click(0);
        });
        ed->pcAct("画像編集", "解像度");
        ed->GetObject()->InfoRefresh();
        QCOMPARE(ed->GetObject()->DpiX(), 200);
        QCOMPARE(ed->GetObject()->DpiY(), 150);
        QCOMPARE(ed->EdtMode(), QString("編集"));
    }

    // Resolutions of 0 and below are refused with a message; the dialog stays open.
    void resolutionRefusesZeroAndNegative_data()
    {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::newRow("zero across") << "0"
                                     << "150";
        QTest::newRow("negative down") << "150"
                                       << "-20";
        // Text with no leading number is refused, unlike "300abc" above, which counts as 300.
        QTest::newRow("not a number") << "abc"
                                      << "150";
    }

    void resolutionRefusesZeroAndNegative()
    {
        QFETCH(QString, x);
        QFETCH(QString, y);
        auto ed = loaded();
        ed->GetObject()->InfoRefresh();
        const int dpiX = ed->GetObject()->DpiX(), dpiY = ed->GetObject()->DpiY();
        bool stayed = false;
        // OK is tried first and must not accept the dialog; Cancel then ends it. The outcome is
        // kept in stayed because it is checked after the dialog has gone. Capturing by reference
        // works as the dialog runs inside pcAct, while these locals still exist.
        script<spDpi>([&](spDpi* d) {
            d->txYoko->setText(x);
            d->txTate->setText(y);
            d->cmOk_Click(0);
            stayed = d->result() != QDialog::Accepted;
            d->cmOk_Click(1);
        });
        ed->pcAct("画像編集", "解像度");
        QVERIFY(stayed);
        QCOMPARE(Prompt::Script::Last().text, QString("解像度には 1 以上の数値を指定して下さい"));
        ed->GetObject()->InfoRefresh();
        QCOMPARE(ed->GetObject()->DpiX(), dpiX);
        QCOMPARE(ed->GetObject()->DpiY(), dpiY);
        QCOMPARE(ed->EdtMode(), QString("読込"));
    }

    // A cancelled adjustment dialog leaves no undo step and writes no undo copy;
    // an applied one leaves one.
    void cancelledDialogLeavesNoUndoStep_data()
    {
        QTest::addColumn<QString>("group");
        QTest::newRow("色数") << "色数";
        QTest::newRow("補正") << "補正";
        QTest::newRow("効果") << "効果";
        QTest::newRow("回転") << "回転";
    }

    void cancelledDialogLeavesNoUndoStep()
    {
        QFETCH(QString, group);
        auto ed = loaded();
        // The handler takes any dialog, since the four groups open different types.
        Prompt::Script::Dialog([](QDialog*) { return int(QDialog::Rejected); });
        ed->pcAct(group, "詳細指定");
        QCOMPARE(ed->UndoCount(), 0);
        // The undo copies are files in the work folder, so the count of 0 alone would not show one
        // left behind.
        QVERIFY(QDir(ed->WorkFolder()).entryList({"$$Undo*"}, QDir::Files).isEmpty());
        QCOMPARE(ed->EdtMode(), QString("読込"));
    }

    void referenceLineAngles()
    {
        struct Case {
            QPoint a, b;
            int horiz, vert;
        };
        // Angles are in hundredths of a degree. 10 down over 100 across is atan(0.1) = 5.71
        // degrees, so 571 against the horizontal and 571 - 9000 = -8429 against the vertical. A
        // line that is exactly level or upright gives 0 for both, not a quarter turn.
        const Case cases[] = {{{10, 10}, {110, 20}, 571, -8429},
                              {{10, 10}, {20, 110}, 8429, -571},
                              {{10, 10}, {110, 10}, 0, 0},
                              {{10, 10}, {10, 90}, 0, 0}};
        for (const Case& c : cases) {
            QCOMPARE(spImgR::LineAngle(c.a, c.b, false), c.horiz);
            QCOMPARE(spImgR::LineAngle(c.a, c.b, true), c.vert);
        }
    }

    void rotationDialogWritesBackOnlyOnUpdate()
    {
        auto ed = loaded();
        const QImage before = pixels(*ed);
        // "閉じる" and a menu closed without a choice both leave the editor alone.
        for (const QString& answer : {spImgFrm::MenuClose(), QString()}) {
            script<spImgR>([answer](spImgR* x) {
                // One click is a quarter turn, so the 60 x 40 picture becomes 40 wide in the
                // preview, while the editor's own picture stays as it was.
                x->cmRect[2]->click();
                QCOMPARE(x->Preview()->Width(), 40);
                x->MenuResult(answer);
            });
            ed->pcAct("回転", "詳細指定");
            QCOMPARE(ed->EdtMode(), QString("読込"));
            QCOMPARE(pixels(*ed), before);
        }
        // Turns accumulate; "戻す" starts again from the editor's picture.
        script<spImgR>([before](spImgR* x) {
            x->cmRect[0]->click();
            x->lbCom[1]->click();
            QCOMPARE(x->Preview()->ToQImage(), before);
            // Two quarter turns make 180 degrees whichever way they go, and the last button
            // mirrors left to right; the expected picture below is built in that order.
            x->cmRect[2]->click();
            x->cmRect[2]->click();
            x->cmRect[5]->click();
            x->MenuResult(spImgFrm::MenuUpdate());
        });
        ed->pcAct("回転", "詳細指定");
        QCOMPARE(ed->EdtMode(), QString("編集"));
        QImage expect = before.transformed(QTransform().rotate(180)).mirrored(true, false);
        QCOMPARE(pixels(*ed), expect);
        // One undo takes back both turns and the mirroring, as the dialog writes its result as a
        // single step.
        ed->pcAct("画像編集", "編集を一つ戻す");
        QCOMPARE(pixels(*ed), before);
    }

    void rotationDialogReferenceLineAndDepth()
    {
        // A 256-colour picture turns at 16 bits; a 256-grey one keeps its depth.
        for (int depth : {8, 80}) {
            // The codes are not bit counts: 8 is 256 colours and 80 is 256 greys, and both are
            // stored at 8 bits.
            auto ed = loaded(depth, 120, 80);
            script<spImgR>([depth](spImgR* x) {
                QVERIFY(!x->cmLine[0]->isEnabled());
                // The first click sets the start of the line and the second its end; the buttons
                // that turn by the line stay disabled until both are there.
                x->Click(10, 10);
                QCOMPARE(x->lbPoint->text(), QString("基準線の終了位置を指定して下さい"));
                x->Click(110, 20);
                QVERIFY(x->cmLine[0]->isEnabled());
                QCOMPARE(x->Preview()->Figures.size(), 1);
                x->cmLine[0]->click();
                x->Preview()->InfoRefresh();
                QCOMPARE(x->Preview()->Bits(), depth == 8 ? 16 : 8);
                // Turning 120 x 80 by 5.71 degrees needs about 119.4 + 8.0 = 127 pixels across, so
                // the picture grows to hold its corners.
                QVERIFY(x->Preview()->Width() > 120);
                // Clearing removes the line and asks for a new start, but keeps the turn already
                // made: the editor's picture is still wider than 120 afterwards.
                x->cmClr_Click();
                QVERIFY(!x->cmLine[1]->isEnabled());
                QCOMPARE(x->lbPoint->text(), QString("基準線の開始位置を指定して下さい"));
                x->MenuResult(spImgFrm::MenuUpdate());
            });
            ed->pcAct("回転", "詳細指定");
            QVERIFY(ed->GetObject()->Width() > 120);
        }
    }

    void colourDepthDialog()
    {
        auto ed = loaded();
        const QImage before = pixels(*ed);
        // Opens on the picture's own depth; Cancel changes nothing.
        script<spImgC>([](spImgC* x) {
            // Index 6 is 24-bit colour, the depth of the loaded picture. The threshold and the
            // inversion are disabled here because they belong to black and white, index 0.
            QVERIFY(x->opColor[6]->isChecked());
            QVERIFY(!x->Threshold->Slider->isEnabled());
            QVERIFY(!x->cmRvC->isEnabled());
            x->opColor[2]->setChecked(true);
            x->cmOk[1]->click();
        });
        ed->pcAct("色数", "詳細指定");
        QCOMPARE(ed->EdtMode(), QString("読込"));
        QCOMPARE(pixels(*ed), before);
        // 16 greys: grey pixels with at most 16 levels.
        script<spImgC>([](spImgC* x) {
            x->opColor[2]->setChecked(true);
            x->cmOk[0]->click();
        });
        ed->pcAct("色数", "詳細指定");
        QCOMPARE(ed->EdtMode(), QString("編集"));
        QCOMPARE(ed->DepthCode(), QString("40."));
        QSet<QRgb> levels;
        const QImage now = pixels(*ed);
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x) {
                const QRgb c = now.pixel(x, y);
                QCOMPARE(qRed(c), qGreen(c));
                QCOMPARE(qGreen(c), qBlue(c));
                levels.insert(c);
            }
        // More than 2 levels rules out a black and white result that would also pass as grey.
        QVERIFY(levels.size() <= 16 && levels.size() > 2);
        // Undoing brings back the 24-bit picture, so the black and white conversion below does not
        // start from the greys.
        ed->pcAct("画像編集", "編集を一つ戻す");
        QCOMPARE(pixels(*ed), before);
        // Black and white follows the threshold; the inversion flips it.
        script<spImgC>([](spImgC* x) {
            x->opColor[0]->setChecked(true);
            QVERIFY(x->Threshold->Slider->isEnabled());
            x->Threshold->txSld->setText("255");
            const QImage dark = x->Preview()->ToQImage();
            x->cmRvC->click();
            const QImage light = x->Preview()->ToQImage();
            // A black and white pixel is 0 or 255, so a pixel and its inversion add up to 255
            // whichever of the two the threshold gave.
            QCOMPARE(qRed(dark.pixel(0, 0)) + qRed(light.pixel(0, 0)), 255);
            x->cmOk[0]->click();
        });
        ed->pcAct("色数", "詳細指定");
        QCOMPARE(ed->DepthCode(), QString("1."));
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
