// The named selection sizes appear in the editing menu's selection submenu,
// above the range commands, and follow every change of the editor's list.
#include "imageapp/ppPic.h"
#include "imageedit/uPcE.h"
#include "TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

class TestRangeMenu : public QObject {
    Q_OBJECT
private slots:
    void menuFollowsTheList()
    {
        auto home = TestSupport::freshHome();
        ppPic pp;
        uPcE ed;
        connect(&ed, &uPcE::eHaniList, &pp, &ppPic::StHani);
        ed.setUsrHani("名刺,9.1,5.5,cm:bad:A&B,210,297,mm");
        QCOMPARE(ed.UsrHani(), QString("名刺,9.1,5.5,cm:A&B,210,297,mm"));
        QCOMPARE(pp.Hani(), QStringList({"名刺(9.1 * 5.5 cm)", "A&B(210 * 297 px)"}));
        // In the selection submenu, before "範囲の登録"; choosing one leaves its pair.
        QMenu* sub = nullptr;
        for (QAction* a : pp.Top(ppPic::Edit)->actions())
            if (a->menu() && a->text() == "選択範囲")
                sub = a->menu();
        QVERIFY(sub);
        QStringList order;
        for (QAction* a : sub->actions())
            if (!a->isSeparator() && a->isVisible())
                order << a->data().toStringList().value(1);
        QCOMPARE(order.mid(0, 3), QStringList({"名刺(9.1 * 5.5 cm)", "A&B(210 * 297 px)", "範囲の登録"}));
        for (QAction* a : sub->actions())
            if (a->data().toStringList().value(1) == "名刺(9.1 * 5.5 cm)")
                a->trigger();
        QCOMPARE(pp.sGrp, QString("範囲"));
        QCOMPARE(pp.sCap, QString("名刺(9.1 * 5.5 cm)"));
        // An empty list empties the menu.
        ed.setUsrHani("");
        QVERIFY(pp.Hani().isEmpty());
    }
};

QTEST_MAIN(TestRangeMenu)
#include "test_rangemenu.moc"
