#pragma once
// Scripted answers to the windows the field commands open (the link page of the
// settings dialog, the tooltip dictionary) and a choice in the text menu.
#include "editordlg/sbDic.h"
#include "editordlg/sbTxm.h"
#include "platform/base/Prompt.h"

#include <QLineEdit>
#include <QPushButton>

// Answers the next link dialog with a caption and a target (OK), or cancels it.
inline void answerLink(const QString& caption, const QString& target, bool ok = true)
{
    Prompt::Script::Dialog([=](QDialog* d) {
        auto* dlg = qobject_cast<sbTxm*>(d);
        if (!dlg)
            return 0;
        if (auto* t = dlg->findChild<QLineEdit*>(QStringLiteral("txLnk0")))
            t->setText(target);
        if (auto* c = dlg->findChild<QLineEdit*>(QStringLiteral("txLnk1")))
            c->setText(caption);
        (ok ? dlg->OkButton() : dlg->CancelButton())->click();
        return dlg->result();
    });
}

// Answers the next tooltip dictionary with a description (OK, confirming a new
// phrase).
inline void answerTip(const QString& description)
{
    Prompt::Script::Answer(Prompt::Ok);
    Prompt::Script::Dialog([=](QDialog* d) {
        auto* dic = dynamic_cast<sbDic*>(d);
        if (!dic)
            return 0;
        dic->txSZ->setText(description);
        dic->cmOk[0]->click();
        return dic->result();
    });
}

// Chooses a code and argument in the next text menu.
inline void chooseInMenu(qint32 code, int arg)
{
    sbTxm::PopupScript = [=](sbTxm& s, QMenu*) {
        s.iRJb = code;
        s.vOpt = arg;
        sbTxm::PopupScript = nullptr;
    };
}
