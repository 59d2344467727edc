/*
 * Asks for a text in a modal window that is kept between calls. Act clears two flags, runs the
 * dialog and then reads them: only OK sets m_result to true, and only the close box sets m_unload.
 * The dialog is reached through live(), a guarded pointer that turns null when the object is
 * destroyed, so instance() then builds a new one.
 */
#include "editordlg/sbScrpt.h"

#include "platform/base/Prompt.h"
#include "core/shared/Usr.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

namespace {
QPointer<sbScrpt>& live()
{
    static QPointer<sbScrpt> p;
    return p;
}
// Twips to pixels, halves rounded up: at 15 twips a pixel, 1125 gives 75.
int px(double tw) { return int(tw / Usr::TwipsPerPixelX() + 0.5); }
} // namespace

sbScrpt::sbScrpt(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Scriptの指定"));
    setModal(true);
    m_txRtx = new QTextEdit(this);
    m_txRtx->setObjectName(QStringLiteral("txRtx"));
    m_txRtx->setAcceptRichText(false);
    const char* caps[2] = {"&Ok", "&Cancel"};
    for (int i = 0; i < 2; ++i) {
        m_cmOk[i] = new QPushButton(QString::fromLatin1(caps[i]), this);
        m_cmOk[i]->setObjectName(QStringLiteral("cmOk%1").arg(i));
        m_cmOk[i]->resize(px(1125), px(375));
        connect(m_cmOk[i], &QPushButton::clicked, this, [this, i] { cmOk_Click(i); });
    }
    resize(px(6000), px(4000));
}

sbScrpt* sbScrpt::instance()
{
    if (!live())
        live() = new sbScrpt();
    return live();
}

void sbScrpt::release()
{
    delete live().data();
    live() = nullptr;
}

void sbScrpt::Act(QString& sTx)
{
    sbScrpt* d = instance();
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect a = s->geometry();
        d->move(a.left() + (a.width() - d->width()) / 2, a.top() + (a.height() - d->height()) / 2);
    }
    // Escape rejects the dialog through neither handler below, so without these resets it would
    // repeat the last answer.
    d->m_result = false;
    d->m_unload = false;
    Prompt::Exec(d);
    d->hide();
    sTx = d->m_result ? d->m_txRtx->toPlainText() : QString();
    // Closed by its close box: the dialog is unloaded with its text.
    if (d->m_unload) {
        d->deleteLater();
        // deleteLater waits for the event loop; clearing the pointer now keeps the next Act from
        // reusing the dying dialog.
        live() = nullptr;
    }
}

void sbScrpt::cmOk_Click(int index)
{
    m_result = index == 0;
    hide();
    accept();
}

void sbScrpt::closeEvent(QCloseEvent* e)
{
    m_result = false;
    m_unload = true;
    QDialog::closeEvent(e);
}

void sbScrpt::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    const int sw = width(), sh = height();
    const int wb = m_cmOk[0]->width(), hb = m_cmOk[0]->height();
    const int g50 = px(50), g100 = px(100), g150 = px(150);
    m_txRtx->setGeometry(g50, g50, std::max(0, sw - g100), std::max(0, sh - hb - g150));
    // The buttons keep to the lower right corner, and 0 is the limit in a tiny window.
    const int left = std::max(0, sw - 2 * wb - g100), top = std::max(0, sh - hb - g50);
    m_cmOk[0]->move(left, top);
    m_cmOk[1]->move(left + wb + g50, top);
}
