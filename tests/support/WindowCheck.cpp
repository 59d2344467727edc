#include "WindowCheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace TestSupport {

QString windowName(const QWidget* w)
{
    if (!w)
        return QStringLiteral("(no window)");
    const QWidget* top = w->window();
    QString name = w->objectName().isEmpty() ? QString() : w->objectName() + ' ';
    name += QString("(%1)").arg(QString::fromLatin1(w->metaObject()->className()));
    if (!top->windowTitle().isEmpty())
        name += QString(" \"%1\"").arg(top->windowTitle());
    return name;
}

namespace {

// Counts the events that make up a window's layout settling; paints, timers and
// the caret's blinking are left out, since they go on in a settled window too.
class ChurnCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::LayoutRequest:
        case QEvent::Show:
        case QEvent::Hide:
            if (o->isWidgetType())
                ++count;
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

bool drainEvents(int boundMs)
{
    ChurnCounter counter;
    qApp->installEventFilter(&counter);
    QElapsedTimer clock;
    clock.start();
    int quietRounds = 0;
    bool settled = false;
    while (clock.elapsed() < boundMs) {
        counter.count = 0;
        QTest::qWait(25);
        quietRounds = counter.count == 0 ? quietRounds + 1 : 0;
        if (quietRounds >= 4) {
            settled = true;
            break;
        }
    }
    qApp->removeEventFilter(&counter);
    return settled;
}

struct Watchdog::State {
    std::mutex m;
    std::condition_variable cv;
    std::chrono::steady_clock::time_point deadline;
    std::string what;
    int seconds = 0;
    bool stop = false;
    std::thread thread;
};

Watchdog::Watchdog(const QString& what, int seconds) : s(std::make_shared<State>())
{
    s->seconds = seconds;
    s->what = what.toStdString();
    s->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto st = s;
    s->thread = std::thread([st] {
        std::unique_lock<std::mutex> lock(st->m);
        while (!st->stop) {
            if (st->cv.wait_until(lock, st->deadline) == std::cv_status::timeout && !st->stop
                && std::chrono::steady_clock::now() >= st->deadline) {
                std::fprintf(stderr, "FAIL!  : window %s did not answer within %d s (the event loop hangs)\n",
                             st->what.c_str(), st->seconds);
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard<std::mutex> lock(s->m);
        s->stop = true;
    }
    s->cv.notify_all();
    s->thread.join();
}

void Watchdog::rearm(const QString& what)
{
    {
        std::lock_guard<std::mutex> lock(s->m);
        s->what = what.toStdString();
        s->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(s->seconds);
    }
    s->cv.notify_all();
}

namespace {

// Controls whose size the user needs to read or hit them; containers and views
// may legally be smaller than their hint and scroll.
bool isControl(const QWidget* w)
{
    if (qobject_cast<const QScrollBar*>(w))
        return false;
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QTabBar*>(w)
        || (qobject_cast<const QLabel*>(w) && !static_cast<const QLabel*>(w)->text().isEmpty());
}

// Content that lives in a scroll area's viewport may reach outside the window.
bool isScrolledContent(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (auto area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()))
            if (area->viewport() == p)
                return true;
    }
    return false;
}

// What a label without a buddy shows of its "&" marks, which only a buddy turns
// into a mnemonic: a mnemonic's "&" itself, or "&&" doubled. Empty when none.
QString literalAmpersand(const QLabel* l)
{
    if (l->buddy() || l->textFormat() == Qt::RichText || l->textFormat() == Qt::MarkdownText)
        return QString();
    const QString t = l->text();
    if (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(t))
        return QString();
    if (t.contains(QLatin1String("&&")))
        return QStringLiteral("\"&&\" (a doubled \"&\" without a buddy)");
    if (t.contains('&'))
        return QStringLiteral("a literal \"&\" (a mnemonic without a buddy)");
    return QString();
}

QString controlName(const QWidget* w)
{
    QString text;
    if (auto b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (auto l = qobject_cast<const QLabel*>(w))
        text = l->text();
    QString name = w->objectName().isEmpty() ? QString() : w->objectName() + ' ';
    name += QString("(%1)").arg(QString::fromLatin1(w->metaObject()->className()));
    if (!text.isEmpty())
        name += QString(" \"%1\"").arg(text.left(40));
    return name;
}

} // namespace

// The caption a control shows, without its mnemonic marks; empty for controls
// that show no caption of their own or whose text wraps or is rich.
QString shownCaption(const QWidget* w)
{
    QString text;
    if (auto b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (auto l = qobject_cast<const QLabel*>(w)) {
        if (l->wordWrap() || l->textFormat() == Qt::RichText
            || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
            return QString();
        if (!l->buddy())
            return l->text(); // no mnemonic: every "&" shows
        text = l->text();
    }
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove('&');
    text.replace(QLatin1String("\x01"), QLatin1String("&"));
    return text;
}

// A field or a list whose minimum size hint is the width its text needs: a combo
// box's longest item, a spin box's widest value, a line edit's widest character.
bool showsTextInItsHint(const QWidget* w)
{
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w)
        || qobject_cast<const QAbstractSpinBox*>(w);
}

// Why a control is too small to show itself, or empty. A control may be a little
// below its style's preferred minimum (a 75 px button beside the style's 80); it is
// squeezed when it cannot show a line of its font, its caption, or half its minimum width.
// A field or list cuts its text at any width below its minimum size hint.
QString squeezed(const QWidget* w)
{
    const QSize hint = w->minimumSizeHint();
    const QSize size = w->size();
    const QFontMetrics fm = w->fontMetrics();
    if (hint.isValid() && size.height() < std::min(hint.height(), fm.height() + 2))
        return QString("%1 px high, below a line of its text (%2 px)").arg(size.height()).arg(fm.height() + 2);
    const QString caption = shownCaption(w);
    int widest = 0;
    for (const QString& line : caption.split('\n'))
        widest = std::max(widest, fm.horizontalAdvance(line));
    // A pixel or two of a caption's last glyph cut off is no fault a reader sees.
    if (!caption.isEmpty() && size.width() < widest - 2)
        return QString("%1 px wide, narrower than its caption (%2 px)").arg(size.width()).arg(widest);
    // A pixel or two of the frame's margin is no fault either.
    if (showsTextInItsHint(w) && hint.isValid() && size.width() < hint.width() - 2)
        return QString("%1 px wide, below its minimum %2 px (its text is cut)").arg(size.width()).arg(hint.width());
    if (caption.isEmpty() && hint.isValid() && size.width() < hint.width() / 2)
        return QString("%1 px wide, below half its minimum %2 px").arg(size.width()).arg(hint.width());
    return QString();
}

QStringList layoutFaults(QWidget* window)
{
    QStringList faults;
    const QString where = windowName(window);
    const QRect frame = window->rect();
    const auto children = window->findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (w->window() != window || !w->isVisible() || !isControl(w))
            continue;
        const QSize size = w->size();
        if (const QString why = squeezed(w); !why.isEmpty())
            faults << QString("%1: %2 is squeezed: %3").arg(where, controlName(w), why);
        const QRect r(w->mapTo(window, QPoint(0, 0)), size);
        if (!frame.contains(r) && !isScrolledContent(w, window))
            faults << QString("%1: %2 at %3,%4 %5x%6 reaches outside the window (%7x%8)")
                          .arg(where, controlName(w))
                          .arg(r.x())
                          .arg(r.y())
                          .arg(r.width())
                          .arg(r.height())
                          .arg(frame.width())
                          .arg(frame.height());
        if (auto l = qobject_cast<QLabel*>(w))
            if (const QString shown = literalAmpersand(l); !shown.isEmpty())
                faults << QString("%1: %2 shows %3").arg(where, controlName(w), shown);
    }
    return faults;
}

} // namespace TestSupport
