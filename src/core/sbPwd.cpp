/*
 * Asks for a password and hands the typed text back through a reference. Act builds the dialog on
 * the stack, shows it and reads the answer once it has closed. The buttons store the answer before
 * they close the dialog, so closing it any other way leaves the answer empty. Enter in the text
 * box only moves the focus to the OK button; a second Enter presses it.
 */
#include "core/sbPwd.h"

#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

sbPwd::sbPwd(QWidget* parent) : QDialog(parent)
{
    // Act keeps the dialog on the stack, so closing it must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("パスワードを入力して下さい"), this));
    txPwd = new QLineEdit(this);
    txPwd->setObjectName(QStringLiteral("txPwd"));
    txPwd->setEchoMode(QLineEdit::Password);
    txPwd->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    txPwd->installEventFilter(this);
    lay->addWidget(txPwd);
    auto* row = new QHBoxLayout();
    row->addStretch();
    const QString caps[2] = {QStringLiteral("&OK"), QStringLiteral("&Cancel")};
    for (int i = 0; i < 2; ++i) {
        cmOk[i] = new QPushButton(caps[i], this);
        cmOk[i]->setObjectName(QStringLiteral("cmOk%1").arg(i));
        // Enter presses the focused button only, never one from the text box.
        cmOk[i]->setAutoDefault(true);
        cmOk[i]->setDefault(false);
        connect(cmOk[i], &QPushButton::clicked, this, [this, i] { cmOk_Click(i); });
        row->addWidget(cmOk[i]);
    }
    lay->addLayout(row);
}

bool sbPwd::eventFilter(QObject* o, QEvent* e)
{
    if (o == txPwd && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            cmOk[0]->setFocus();
            // The key ends here; passed on, the same Enter would also reach the dialog's own key
            // handling.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void sbPwd::cmOk_Click(int index)
{
    // Blanks are part of a password: the text is taken as typed.
    m_answer = index == 0 ? txPwd->text() : QString();
    hide();
    done(index == 0 ? QDialog::Accepted : QDialog::Rejected);
}

void sbPwd::Act(const QString& sNm, QString& sPwd)
{
    sbPwd dlg(gFmWnd);
    dlg.setWindowTitle(sNm);
    // The size has to be settled before the centring below, which works from width() and height().
    dlg.adjustSize();
    if (gFmWnd) {
        // Centred on the main window; a narrow main window gives a negative offset.
        const QRect m = gFmWnd->frameGeometry();
        dlg.move(m.left() + (m.width() - dlg.width()) / 2, m.top() + (m.height() - dlg.height()) / 2);
    }
    Prompt::Exec(&dlg);
    sPwd = dlg.answer();
    dlg.txPwd->clear();
}
