/*
 * Shows one options window in two forms and turns its checked radio buttons into numbers for the
 * caller. The constructor's bFormat decides which buttons exist: Act builds the form with formats,
 * ActDb the one without. Both run a dialog on the stack and read the buttons only if cmOk_Click
 * has set bOk, so a cancelled run gives iRet 0 and leaves iTr as the caller had it.
 */
#include "publish/books/sbExpDc.h"

#include "platform/base/Prompt.h"
#include "core/HomeSettings.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
const char* kHelp =
    "<b>出力範囲</b><br>文書の部・章・節で構成で構成されていた場合に二部が指定された場合、<br>"
    "現在の分節だと　二部の各章　(章の下位の節の内容は非出力)<br>"
    "現在の分節以降全てだと　第二部の各章と、各章のの節全てが出力対象となります<br><br>"
    "<b>代替URL</b><br>出力範囲が全てでない場合に、他のページへのリンクの一部が無効になってしまいます<br>"
    "このような場合に、Webに公開している場合は、http://経由のリンクに置き換える事ができます<br>"
    "HTM出力の指定(一括) 又は、サイト出力の指定(Web)で指定されます　(ここでは確認の為に表示)";
}

sbExpDc::sbExpDc(bool bFormat, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("文書出力の指定");
    auto* v = new QVBoxLayout(this);
    sPnl[0] = new QGroupBox("　出力範囲");
    auto* vOut = new QVBoxLayout(sPnl[0]);
    const char* sOut[] = {"全てのﾍﾟｰｼﾞ", "現在のﾉｰﾄﾞ", "現在のﾉｰﾄﾞ以降全て"};
    // Without formats the loop starts at 1, so opOut[0] stays null and the other indices still
    // equal the scope numbers given back in iTr.
    for (int i = bFormat ? 0 : 1; i < 3; ++i) {
        opOut[i] = new QRadioButton(sOut[i]);
        vOut->addWidget(opOut[i]);
    }
    opOut[2]->setChecked(true);
    v->addWidget(sPnl[0]);
    if (bFormat) {
        sPnl[1] = new QGroupBox("　文書形式");
        auto* vDoc = new QVBoxLayout(sPnl[1]);
        const char* sDoc[] = {"ﾃｷｽﾄ", "MSﾜｰﾄﾞ文書(通常ﾍｯﾀﾞ付き)", "MSﾜｰﾄﾞ文書(目次付きｱｳﾄﾗｲﾝ)", "MSﾜｰﾄﾞ文書(画像なし)"};
        for (int i = 0; i < 4; ++i) {
            opDoc[i] = new QRadioButton(sDoc[i]);
            vDoc->addWidget(opDoc[i]);
            // clicked comes from the user, not from setChecked, so the preselection below does not
            // call opDoc_Click before sPnl[2] and lbMsg exist.
            connect(opDoc[i], &QRadioButton::clicked, this, [this, i] { opDoc_Click(i); });
        }
        opDoc[1]->setChecked(true);
        v->addWidget(sPnl[1]);
    }
    sPnl[2] = new QGroupBox("　代替URL");
    auto* hUrl = new QHBoxLayout(sPnl[2]);
    lbSite[0] = new QLabel(gHmMd == 1 ? "Htm" : gHmMd == 2 ? "Site" : "");
    lbSite[1] = new QLabel(gHmUrl);
    hUrl->addWidget(lbSite[0]);
    hUrl->addWidget(lbSite[1], 1);
    v->addWidget(sPnl[2]);
    auto* rtex = new QTextEdit;
    rtex->setReadOnly(true);
    rtex->setHtml(kHelp);
    v->addWidget(rtex);
    lbMsg = new QLabel;
    v->addWidget(lbMsg);
    auto* h = new QHBoxLayout;
    const char* sBtn[] = {"&OK", "&Cancel"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(sBtn[i]);
        connect(b, &QPushButton::clicked, this, [this, i] { cmOk_Click(i); });
        h->addWidget(b);
    }
    v->addLayout(h);
}

void sbExpDc::cmOk_Click(int iIdx)
{
    // Closing the window by other means never gets here, and bOk keeps its initial false.
    bOk = iIdx == 0;
    done(bOk ? QDialog::Accepted : QDialog::Rejected);
}

void sbExpDc::opDoc_Click(int iIdx)
{
    sPnl[2]->setVisible(iIdx != 0);
    lbMsg->setText(iIdx == 0 ? "文書形式がテキストの場合ﾘﾝｸは設定できません" : "");
}

void sbExpDc::Act(int& iRet, int& iTr)
{
    sbExpDc dlg(true);
    Prompt::Exec(&dlg);
    iRet = 0;
    if (!dlg.bOk)
        return;
    // The format is the button's index plus one, as 0 is taken by cancel: opDoc[1] gives 2, which
    // also ends the loop.
    for (int i = 0; i < 4 && iRet == 0; ++i)
        if (dlg.opDoc[i]->isChecked())
            iRet = i + 1;
    for (int i = 0; i < 3; ++i)
        if (dlg.opOut[i]->isChecked()) {
            iTr = i;
            break;
        }
}

void sbExpDc::ActDb(int& iRet, int& iTr)
{
    sbExpDc dlg(false);
    Prompt::Exec(&dlg);
    iRet = 0;
    if (!dlg.bOk)
        return;
    iRet = 1;
    // opOut[0] is null in this form and must not be read.
    iTr = dlg.opOut[1]->isChecked() ? 1 : 2;
}
