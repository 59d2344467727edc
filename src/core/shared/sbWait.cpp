/*
 * Keeps at most one wait window for the whole program, reached through two guarded pointers that
 * turn null when the widgets die, so win() doubles as the test for an open window. cMsg creates or
 * reuses it and sets gBusy; cEnd destroys it and clears gBusy. Scoped pairs the two calls for a
 * block of code.
 */
#include "core/shared/sbWait.h"

#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptRun.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace {
QPointer<QWidget>& win()
{
    static QPointer<QWidget> w;
    return w;
}
QPointer<QLabel>& label()
{
    static QPointer<QLabel> l;
    return l;
}

void placeNew(QWidget* w)
{
    w->adjustSize();
    const QSize sz = w->size();
    if (gExeNm.isEmpty() || !gFmWnd) {
        // Starting up: centred on the screen.
        QScreen* s = QGuiApplication::primaryScreen();
        const QRect r = s ? s->geometry() : QRect(0, 0, 1024, 768);
        w->move(r.left() + (r.width() - sz.width()) / 2, r.top() + (r.height() - sz.height()) / 2);
    } else {
        const QRect m = gFmWnd->frameGeometry();
        w->move(m.left() + (m.width() - sz.width()) / 2, m.top() + (m.height() - sz.height()) / 2);
    }
}
} // namespace

void sbWait::cMsg(QString& sMsg)
{
    if (sMsg.isEmpty())
        sMsg = QStringLiteral("ﾃﾞｰﾀｰﾍﾞｰｽ問合せ中 お待ちください");
    bool fresh = false;
    if (!win()) {
        auto* w = new QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setFrameStyle(QFrame::Panel | QFrame::Raised);
        w->setLineWidth(2);
        auto* l = new QLabel(w);
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumSize(320, 60);
        auto* lay = new QVBoxLayout(w);
        lay->addWidget(l);
        win() = w;
        label() = l;
        fresh = true;
        // The window stays on top: it steps aside for any message, which the
        // user could not see or answer behind it.
        Prompt::SetBeforeMessage([] {
            if (win())
                win()->hide();
        });
    }
    label()->setText(sMsg);
    gBusy = true;
    // Only a new window is placed, and only after its text is set, because adjustSize measures the
    // label.
    if (fresh)
        placeNew(win());
    win()->show();
    win()->raise();
    // Lets the window paint before the caller blocks this thread.
    QApplication::processEvents();
}

void sbWait::cEnd()
{
    if (win()) {
        win()->close();
        // Delete-on-close only schedules the deletion; deleting here makes win() null at once.
        delete win().data();
    }
    gBusy = false;
    QApplication::processEvents();
}

QWidget* sbWait::window() { return win(); }
QString sbWait::text() { return label() ? label()->text() : QString(); }

sbWait::Scoped::Scoped(const QString& sMsg, bool bShow)
{
    if (!bShow || win())
        return;
    // Must exist before cMsg, which already processes events.
    m_run = std::make_unique<Prompt::Nested>(nullptr);
    cMsg(sMsg);
    m_own = true;
}

sbWait::Scoped::~Scoped()
{
    // A scope that found a window open never took ownership and leaves it alone.
    if (m_own)
        cEnd();
}
