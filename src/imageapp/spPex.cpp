/*
 * Edits three "caption,program" entries in a grid of three rows. Act splits each entry into its
 * row, runs the dialog and joins the rows again once the dialog was accepted and the captions
 * passed CheckNames. The comma is the separator, which is why captions are checked for it.
 */
#include "imageapp/spPex.h"

#include "imageapp/Usr.h"
#include "platform/base/Prompt.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

spPex::spPex(QWidget* parent) : QDialog(parent)
{
    setObjectName("spPex");
    setWindowTitle("画像ｴﾃﾞｨﾀの登録");
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel("    Caption                 |  File Path", this), 0, 0, 1, 3);
    for (int i = 0; i < 3; ++i) {
        txName[i] = new QLineEdit(this);
        txExe[i] = new QLineEdit(this);
        txExe[i]->setMinimumWidth(260);
        auto* b = new QToolButton(this);
        b->setText("..");
        // The row number is captured by value, as the loop variable is gone when the button is
        // clicked.
        connect(b, &QToolButton::clicked, this, [this, i] { cmFile_Click(i); });
        g->addWidget(txName[i], i + 1, 0);
        g->addWidget(txExe[i], i + 1, 1);
        g->addWidget(b, i + 1, 2);
    }
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("cmOk");
    // A failed check keeps the dialog open, with the focus on the caption to correct.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (CheckNames())
            accept();
    });
    g->addWidget(ok, 4, 2);
}

void spPex::cmFile_Click(int i)
{
    const QString f = Prompt::OpenFile("画像ｴﾃﾞｨﾀの指定", txExe[i]->text(), "ｱﾌﾟﾘｹｰｼｮﾝ (*)");
    if (!f.isEmpty())
        txExe[i]->setText(f);
}

// Stops at the first bad row, so one message appears at a time. The path is not checked.
bool spPex::CheckNames()
{
    for (int i = 0; i < 3; ++i)
        if (txName[i]->text().contains(',')) {
            Prompt::MsgBox("Caption に \",\" は使えません", Prompt::Exclamation);
            txName[i]->setFocus();
            return false;
        }
    return true;
}

bool spPex::Act(QWidget* owner, QString& sEx1, QString& sEx2, QString& sEx3)
{
    QString* e[3] = {&sEx1, &sEx2, &sEx3};
    spPex dlg(owner);
    for (int i = 0; i < 3; ++i) {
        if (e[i]->isEmpty())
            continue;
        QString sep = ",", cap, exe;
        Usr::SpltAt(*e[i], sep, cap, exe);
        dlg.txName[i]->setText(cap);
        dlg.txExe[i]->setText(exe);
    }
    Usr::CtrMain(&dlg);
    // A scripted run has no button to press: the names are checked on accept too.
    if (Prompt::Exec(&dlg) != QDialog::Accepted || !dlg.CheckNames())
        return false;
    // Caption "Ed" and path "/bin/ed" become "Ed,/bin/ed". All three entries are rewritten,
    // changed or not.
    for (int i = 0; i < 3; ++i)
        *e[i] = dlg.txName[i]->text() + "," + dlg.txExe[i]->text();
    return true;
}
