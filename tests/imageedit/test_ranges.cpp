// The dialog of named selection sizes and the range commands: registering a
// size, presets with a percentage, the list buttons, names that would break the
// stored list, swapping width and height, the emphasis and a range on a picture
// without a resolution.
#include "imageedit/spSize.h"
#include "platform/base/Prompt.h"
#include "ImgTestUtil.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace ImgTestUtil;

class TestRanges : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString dir;

    static void script(std::function<void(spSize*)> fn)
    {
        Prompt::Script::Dialog([fn](QDialog* d) {
            if (auto* x = qobject_cast<spSize*>(d))
                fn(x);
            return int(QDialog::Accepted);
        });
    }

private slots:
    void init() { home = freshUser(dir, false); }

    void openingWithTheSelectionSize()
    {
        spSize d;
        script([](spSize* x) {
            QCOMPARE(x->lsHani->count(), 1);
            QCOMPARE(x->lsHani->item(0)->text(), QString("Temporary(640*480 px)"));
            QCOMPARE(x->lsHani->currentRow(), 0);
            QCOMPARE(x->txSizeX[0]->text(), QString("640"));
            QVERIFY(x->cmLst[3]->isEnabled());
            QVERIFY(!x->cmLst[4]->isEnabled());
            QVERIFY(!x->cmLst[0]->isEnabled() && !x->cmLst[1]->isEnabled());
        });
        QString list;
        d.Act(list, 640, 480);
        QCOMPARE(list, QString("Temporary,640,480,px:"));
    }

    void presetsAndListButtons()
    {
        spSize d;
        script([](spSize* x) {
            // " VGA   640 x   480" at 50 %, swapped.
            x->txPsnt[0]->setText("50");
            x->chXY[0]->setChecked(true);
            x->lsSize[0]->setCurrentRow(1);
            x->ApplyPreset(0);
            QCOMPARE(x->txCap->text(), QString("VGA 50%"));
            QCOMPARE(x->txSizeX[0]->text(), QString("240"));
            QCOMPARE(x->txSizeY[0]->text(), QString("320"));
            QVERIFY(x->cmLst[4]->isEnabled());
            x->cmLst_Click(4); // added before the selected first entry
            // "L判   8.9 x 12.7" at 100 % in centimetres.
            x->lsSize[1]->setCurrentRow(6);
            x->opSize[1]->setChecked(true);
            x->ApplyPreset(1);
            QCOMPARE(x->txSizeX[1]->text(), QString("8.9"));
            QCOMPARE(x->txSizeY[1]->text(), QString("12.7"));
            x->cmLst_Click(4);
            // A name registered in another case cannot be added again.
            x->txCap->setText("vga 50%");
            QVERIFY(!x->cmLst[4]->isEnabled());
            // An out-of-range percentage is ignored.
            x->txPsnt[1]->setText("150");
            x->ApplyPreset(1);
            QCOMPARE(x->txCap->text(), QString("vga 50%"));
            // Down on the last entry is disabled; delete leaves no selection.
            QCOMPARE(x->List(), QString("L判 100%,8.9,12.7,cm:VGA 50%,240,320,px:Temporary,100,50,px:A4,21.0,29.7,cm"));
            x->SlcItem(3, false);
            QVERIFY(!x->cmLst[1]->isEnabled());
            x->lsHani->setCurrentRow(2);
            x->cmLst_Click(2);
            QCOMPARE(x->lsHani->currentRow(), -1);
            QVERIFY(!x->cmLst[2]->isEnabled());
            x->lsHani->setCurrentRow(1);
            x->cmLst_Click(0);
        });
        QString list = "A4,21.0,29.7,cm";
        d.Act(list, 100, 50);
        QCOMPARE(list, QString("VGA 50%,240,320,px:L判 100%,8.9,12.7,cm:A4,21.0,29.7,cm"));
    }

    void namesThatWouldBreakTheList()
    {
        for (const QString& bad : {QString("a,b"), QString("a:b")}) {
            spSize d;
            script([bad](spSize* x) {
                x->txCap->setText(bad);
                x->cmLst_Click(3);
                QVERIFY(Prompt::Script::Last().text.contains("使えません"));
            });
            QString list = "Temporary,10,10,px";
            d.Act(list, 10, 10);
            QCOMPARE(list, QString("Temporary,10,10,px"));
        }
    }

    void rangeCommandsOnTheEditor()
    {
        auto ed = editor(dir);
        QString f = write(dir + "/p.bmp", picture(120, 90));
        ed->pcOpen(0, f, true);
        ImgEngine* e = ed->GetObject();
        // Registering goes through the dialog; the returned list is kept.
        e->SetSelection(10, 10, 50, 30);
        script([](spSize* x) {
            x->txCap->setText("box");
            x->cmLst_Click(3);
        });
        ed->pcAct("範囲", "範囲の登録");
        QCOMPARE(ed->UsrHani(), QString("box,40,20,px"));
        // Width and height swap about the top-left corner; an edge at 0 stops it.
        ed->pcAct("範囲", "X-Y変換");
        QCOMPARE(QList<int>({e->SelLeft, e->SelTop, e->SelRight, e->SelBottom}), QList<int>({10, 10, 30, 50}));
        e->SetSelection(0, 10, 50, 30);
        ed->pcAct("範囲", "X-Y変換");
        QCOMPARE(e->SelRight, 50);
        // A centimetre range on a picture without resolution counts 96 dpi and
        // leaves the picture's resolution alone.
        e->SetDpi(0, 0);
        e->ApplyDpi();
        ed->setUsrHani("card,2.54,1.27,cm");
        ed->pcAct("範囲", "card(2.54 * 1.27 cm)");
        QCOMPARE(QList<int>({e->SelLeft, e->SelTop, e->SelRight, e->SelBottom}), QList<int>({10, 10, 106, 58}));
        e->InfoRefresh();
        QCOMPARE(e->DpiX(), 0);
        QCOMPARE(ed->EdtMode(), QString("読込"));
    }

    // A named size is looked up as a whole entry, not as a text inside another name.
    void namedSizesAreWholeEntries_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QList<int>>("selection");
        QTest::newRow("VGA 50% after SVGA 50%") << "VGA 50%(320 * 240 px)" << QList<int>{10, 10, 330, 250};
        QTest::newRow("SVGA 50%") << "SVGA 50%(400 * 300 px)" << QList<int>{10, 10, 410, 310};
        QTest::newRow("刺 after 名刺大") << "刺(30 * 20 px)" << QList<int>{10, 10, 40, 30};
        QTest::newRow("other case") << "vga 50%(320 * 240 px)" << QList<int>{10, 10, 330, 250};
        QTest::newRow("part of a name") << "GA 50%(320 * 240 px)" << QList<int>{0, 0, 0, 0};
    }

    void namedSizesAreWholeEntries()
    {
        QFETCH(QString, caption);
        QFETCH(QList<int>, selection);
        auto ed = editor(dir);
        QString f = write(dir + "/p.bmp", picture(600, 400));
        ed->pcOpen(0, f, true);
        ed->setUsrHani("SVGA 50%,400,300,px:名刺大,90,55,px:VGA 50%,320,240,px:刺,30,20,px");
        ed->pcAct("範囲", caption);
        const ImgEngine* e = ed->GetObject();
        QCOMPARE(QList<int>({e->SelLeft, e->SelTop, e->SelRight, e->SelBottom}), selection);
    }

    void emphasisInsideAndOutside()
    {
        // "ﾏｰｶｰ" inverts blue inside; "相対" pales outside; both undo exactly.
        for (const QString& item : {QString("ﾏｰｶｰ"), QString("相対")}) {
            for (int depth : {0, 8}) {
                auto ed = editor(dir);
                QString f = write(dir + "/p.bmp", picture(60, 40), depth);
                ed->pcOpen(0, f, true);
                const QImage before = ed->GetObject()->ToQImage();
                const QString code = ed->DepthCode();
                ed->GetObject()->SetSelection(10, 10, 30, 20);
                ed->pcAct("範囲", item);
                const QImage after = ed->GetObject()->ToQImage();
                QCOMPARE(ed->DepthCode(), code);
                QCOMPARE(ed->GetObject()->SelRight, 0); // the selection is cleared
                if (depth == 0) {
                    const QRgb b = before.pixel(20, 15), a = after.pixel(20, 15);
                    const QRgb bo = before.pixel(50, 35), ao = after.pixel(50, 35);
                    if (item == "ﾏｰｶｰ") {
                        QCOMPARE(a, qRgb(qRed(b), qGreen(b), 255 - qBlue(b)));
                        QCOMPARE(ao, bo);
                    } else {
                        QCOMPARE(a, b);
                        QVERIFY(qRed(ao) == qGreen(ao) && qGreen(ao) == qBlue(ao));
                    }
                }
                ed->pcAct("画像編集", "編集を一つ戻す");
                QCOMPARE(ed->GetObject()->ToQImage(), before);
            }
        }
    }
};

QTEST_MAIN(TestRanges)
#include "test_ranges.moc"
