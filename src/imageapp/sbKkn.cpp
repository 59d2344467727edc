/*
 * Lets the user change a folder, a name prefix and a picture format held by the caller. Act copies
 * the caller's strings into the controls, runs the dialog modally and copies the controls back
 * only after it was accepted. The position in opPic ties a radio button to its stored format name.
 */
#include "imageapp/sbKkn.h"

#include "imageapp/Usr.h"
#include "platform/base/Prompt.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {
// In the order of the opPic buttons, since Act uses the index of the checked button to pick the
// name: button 1, "Jpg", stores "jpg".
const char* const kFormats[3] = {"bmp", "jpg", "png"};
}

sbKkn::sbKkn(QWidget* parent) : QDialog(parent)
{
    setObjectName("sbKkn");
    txFld = new QLineEdit(this);
    auto* cmFold = new QToolButton(this);
    cmFold->setObjectName("cmFold");
    cmFold->setText("...");
    connect(cmFold, &QToolButton::clicked, this, &sbKkn::cmFold_Click);
    auto* fldRow = new QHBoxLayout();
    fldRow->addWidget(txFld, 1);
    fldRow->addWidget(cmFold);
    txPfx = new QLineEdit(this);
    auto* picRow = new QHBoxLayout();
    const char* const names[3] = {"Bmp", "Jpg", "Png"};
    for (int i = 0; i < 3; ++i) {
        opPic[i] = new QRadioButton(names[i], this);
        picRow->addWidget(opPic[i]);
    }
    auto* form = new QFormLayout();
    form->addRow("ﾌｫﾙﾀﾞの指定", fldRow);
    form->addRow("ﾌﾟﾚﾌｨｯｸｽ", txPfx);
    form->addRow("画像形式", picRow);
    auto* box = new QDialogButtonBox(this);
    box->addButton("&Ok", QDialogButtonBox::AcceptRole)->setObjectName("cmOk0");
    box->addButton("&Cancel", QDialogButtonBox::RejectRole)->setObjectName("cmOk1");
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(box);
}

void sbKkn::cmFold_Click()
{
    QString fld = txFld->text(), title = "ﾌｫﾙﾀﾞの指定";
    Usr::BrwsFld(fld, title);
    if (!fld.isEmpty())
        txFld->setText(fld);
}

void sbKkn::Act(QWidget* owner, QString& sFld, QString& sPfx, QString& sKak, bool& bOk)
{
    sbKkn dlg(owner);
    dlg.txFld->setText(sFld);
    dlg.txPfx->setText(sPfx);
    // The match is exact. Whatever is neither "bmp" nor "jpg", an empty string or "JPG" included,
    // checks button 2, so pressing Ok then stores "png".
    dlg.opPic[sKak == "bmp" ? 0 : sKak == "jpg" ? 1 : 2]->setChecked(true);
    Usr::CtrMain(&dlg);
    bOk = Prompt::Exec(&dlg) == QDialog::Accepted;
    if (!bOk)
        return;
    sFld = dlg.txFld->text();
    sPfx = dlg.txPfx->text();
    for (int i = 0; i < 3; ++i)
        if (dlg.opPic[i]->isChecked()) {
            sKak = kFormats[i];
            break;
        }
}
