/*
 * Edits a text in a modal window and hands it back only when the accepting menu entry closed it.
 * The caller's text ends its lines with CR LF and the edit uses LF alone, so toEdit converts on
 * the way in and Text on the way out. Act can also preselect a macro name.
 */
#include "imageapp/sbMcr.h"

#include "imageapp/Usr.h"
#include "platform/base/Prompt.h"

#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
QString toEdit(const QString& s) { return QString(s).replace("\r\n", "\n"); }
} // namespace

sbMcr::sbMcr(QWidget* parent) : QDialog(parent)
{
    setObjectName("sbMcr");
    setWindowTitle("マクロコマンドの編集");
    auto* bar = new QMenuBar(this);
    QMenu* f = bar->addMenu("ﾌｧｲﾙ");
    f->addAction("編集取り消", this, &sbMcr::Undo)->setObjectName("mnFile(0)");
    f->addSeparator();
    f->addAction("更新して閉じる", this, &sbMcr::Accept)->setObjectName("mnFile(2)");
    f->addAction("更新しないで閉じる", this, &sbMcr::Discard)->setObjectName("mnFile(3)");
    Rtex = new QPlainTextEdit(this);
    Rtex->setFont(QFont("IPAPGothic"));
    Rtex->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setMenuBar(bar);
    v->addWidget(Rtex);
    resize(480, 360);
}

void sbMcr::Undo() { Rtex->setPlainText(toEdit(m_in)); }
void sbMcr::Accept() // NOLINT(bugprone-virtual-near-miss): see the header
{
    m_ok = true;
    accept();
}
void sbMcr::Discard()
{
    m_ok = false;
    reject();
}
QString sbMcr::Text() const { return Rtex->toPlainText().replace("\n", "\r\n"); }

void sbMcr::Act(QWidget* owner, QString& sTx, bool& bOk, int select)
{
    sbMcr dlg(owner);
    dlg.m_in = sTx;
    Usr::CtrMain(&dlg);
    dlg.Rtex->setPlainText(toEdit(sTx));
    const int at = select >= 0 ? select : int(sTx.indexOf("新規マクロ"));
    // The text at the position is compared again, so a passed position where the name does not
    // stand selects nothing.
    if (at >= 0 && sTx.mid(at, 5) == "新規マクロ") {
        // The position in the edit counts one character for each CR LF.
        const int pos = at - int(sTx.left(at).count("\r\n"));
        // In "AB", CR LF, "CD", CR LF, name, the name is at 8 in the string and at 8 - 2 = 6 in
        // the edit.
        QTextCursor c = dlg.Rtex->textCursor();
        c.setPosition(pos);
        c.setPosition(pos + 5, QTextCursor::KeepAnchor);
        dlg.Rtex->setTextCursor(c);
    }
    Prompt::Exec(&dlg);
    // m_ok starts false, so closing the window by other means leaves sTx alone.
    bOk = dlg.m_ok;
    if (bOk)
        sTx = dlg.Text();
}
