/*
 * Provides the thumbnail layout fields as a reusable widget, and a small modal dialog around them.
 * Set writes values into the fields as they are, while Get reads them back within the limits of
 * Clamp. spTmb::Act joins the two: it fills the fields, runs the dialog and changes the caller's
 * values only on OK.
 */
#include "imageapp/spTmb.h"

#include "core/shared/Globals.h"
#include "core/shared/Vb.h"
#include "imageapp/Usr.h"
#include "platform/base/Prompt.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TmbFields::TmbFields(QWidget* parent) : QWidget(parent)
{
    txCL = new QLineEdit(this);
    txRw = new QLineEdit(this);
    txSz = new QLineEdit(this);
    chFn = new QCheckBox("ﾌｧｲﾙ名を表示する", this);
    auto* sz = new QHBoxLayout();
    sz->addWidget(txSz);
    sz->addWidget(new QLabel("(ﾋﾟｸｾﾙ)", this));
    auto* f = new QFormLayout(this);
    f->addRow("列数", txCL);
    f->addRow("行数", txRw);
    f->addRow("画像ｻｲｽﾞ", sz);
    f->addRow(chFn);
}

void TmbFields::Set(int nCL, int nRw, int nSz, bool bFn)
{
    txCL->setText(QString::number(nCL));
    txRw->setText(QString::number(nRw));
    txSz->setText(QString::number(nSz));
    chFn->setChecked(bFn);
}

// Static, so that values from elsewhere can be limited without a widget. A size of 2000 becomes
// 1024, and 5 becomes 16.
void TmbFields::Clamp(int& nCL, int& nRw, int& nSz)
{
    nCL = qBound(1, nCL, 50);
    nRw = qBound(1, nRw, 50);
    nSz = qBound(16, nSz, 1024);
}

// Text that reads as 0 ends at the lower limits: 1 column, 1 row, 16 pixels. The fields themselves
// are not corrected; a caller that stays open calls Set for that.
void TmbFields::Get(int& nCL, int& nRw, int& nSz, bool& bFn) const
{
    nCL = Vb::toInt32(Vb::val(txCL->text()));
    nRw = Vb::toInt32(Vb::val(txRw->text()));
    nSz = Vb::toInt32(Vb::val(txSz->text()));
    Clamp(nCL, nRw, nSz);
    bFn = chFn->isChecked();
}

spTmb::spTmb(QWidget* parent) : QDialog(parent)
{
    setObjectName("spTmb");
    setWindowTitle("ｻﾑﾈｲﾙの表示設定");
    Fields = new TmbFields(this);
    auto* box = new QDialogButtonBox(this);
    box->addButton("&OK", QDialogButtonBox::AcceptRole);
    box->addButton("&Cancel", QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Fields);
    v->addWidget(box);
}

bool spTmb::Act(int& nCL, int& nRw, int& nSz, bool& bFn)
{
    spTmb dlg(Usr::MainForm());
    Usr::CtrMain(&dlg);
    // Cleared before the modal run and still clear on return, whatever it was before.
    gBusy = false;
    dlg.Fields->Set(nCL, nRw, nSz, bFn);
    if (Prompt::Exec(&dlg) != QDialog::Accepted)
        return false;
    dlg.Fields->Get(nCL, nRw, nSz, bFn);
    return true;
}
