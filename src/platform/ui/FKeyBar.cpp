/*
 * Three inputs end in two signals: button clicks and window shortcuts go through press() to
 * keyPress, while an application-wide event filter follows the Ctrl key and emits shiftChange. The
 * bar does not change its own layer when Ctrl moves; the owner has to answer shiftChange with
 * setLayer(). Captions, tips and enabled flags are kept per layer in m_f and m_c, and showLayer()
 * copies the current layer onto the one shared row of buttons. The shortcuts and the filter exist
 * only after bindWindow() has been given a window.
 */
#include "platform/ui/FKeyBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QToolButton>

namespace pui {

FKeyBar::FKeyBar(QWidget* parent) : QWidget(parent)
{
    m_lay = new QHBoxLayout(this);
    m_lay->setContentsMargins(0, 0, 0, 0);
    m_lay->setSpacing(1);
    for (int i = 0; i < kKeys; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("key%1").arg(i + 1));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFocusPolicy(Qt::NoFocus);
        // The layer is read at the moment of the click, so the same button reports shift 0 or 2
        // depending on what is shown then.
        connect(b, &QToolButton::clicked, this, [this, i] { press(i + 1, m_layer == QLatin1String("C") ? 2 : 0); });
        m_btn[size_t(i)] = b;
    }
    rebuildGroups();
    showLayer();
}

FKeyBar::~FKeyBar()
{
    // qApp is null once the application object is gone, which can happen before a late-destroyed
    // bar gets here.
    if (qApp)
        qApp->removeEventFilter(this);
}

FKeyBar::Key* FKeyBar::keyOf(const QString& layer, int key)
{
    if (key < 1 || key > kKeys)
        return nullptr;
    if (layer.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0)
        return &m_f[size_t(key - 1)];
    if (layer.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0)
        return &m_c[size_t(key - 1)];
    return nullptr;
}

const FKeyBar::Key* FKeyBar::keyOf(const QString& layer, int key) const
{
    return const_cast<FKeyBar*>(this)->keyOf(layer, key);
}

void FKeyBar::setLayer(const QString& layer)
{
    // Upper-casing keeps m_layer to exactly "F" or "C", which the case-sensitive comparisons in
    // showLayer() and the click handler rely on.
    const QString l = layer.toUpper();
    if (l != QLatin1String("F") && l != QLatin1String("C"))
        return;
    m_layer = l;
    showLayer();
}

void FKeyBar::setCaption(const QString& layer, int key, const QString& text)
{
    if (Key* k = keyOf(layer, key)) {
        k->caption = text;
        showLayer();
    }
}

QString FKeyBar::caption(const QString& layer, int key) const
{
    const Key* k = keyOf(layer, key);
    return k ? k->caption : QString();
}

void FKeyBar::setKeyToolTip(const QString& layer, int key, const QString& text)
{
    if (Key* k = keyOf(layer, key)) {
        k->tip = text;
        showLayer();
    }
}

QString FKeyBar::keyToolTip(const QString& layer, int key) const
{
    const Key* k = keyOf(layer, key);
    return k ? k->tip : QString();
}

void FKeyBar::setKeyEnabled(const QString& layer, int key, bool on)
{
    if (Key* k = keyOf(layer, key)) {
        k->enabled = on;
        showLayer();
    }
}

bool FKeyBar::keyEnabled(const QString& layer, int key) const
{
    const Key* k = keyOf(layer, key);
    return k && k->enabled;
}

QToolButton* FKeyBar::button(int key) const { return key >= 1 && key <= kKeys ? m_btn[size_t(key - 1)] : nullptr; }

void FKeyBar::showLayer()
{
    for (int i = 0; i < kKeys; ++i) {
        const Key& k = (m_layer == QLatin1String("C") ? m_c : m_f)[size_t(i)];
        QToolButton* b = m_btn[size_t(i)];
        // A key without a caption shows its layer and number, such as "F1" or "C12".
        b->setText(k.caption.isEmpty() ? QStringLiteral("%1%2").arg(m_layer).arg(i + 1) : k.caption);
        b->setToolTip(k.tip);
        b->setEnabled(k.enabled);
    }
}

void FKeyBar::setGrouping(const QString& grouping)
{
    m_grouping = grouping;
    rebuildGroups();
}

void FKeyBar::rebuildGroups()
{
    // Deleting a layout item does not delete the widget it holds, so the buttons survive as
    // children of the bar and are added again below.
    while (QLayoutItem* it = m_lay->takeAt(0))
        delete it;
    QList<int> sizes;
    // Text that is not a number becomes 0. The loop below never gets past such a size, so no gap
    // follows from that point on.
    for (const QString& s : m_grouping.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        sizes << s.trimmed().toInt();
    int inGroup = 0, g = 0;
    for (int i = 0; i < kKeys; ++i) {
        // For "4|4|4" the gaps come before keys 5 and 9. The last group ends with the loop, so
        // nothing trails it. Keys beyond the listed sizes follow on without a gap.
        if (g < sizes.size() && sizes[g] > 0 && inGroup == sizes[g]) {
            m_lay->addSpacing(8);
            inGroup = 0;
            ++g;
        }
        m_lay->addWidget(m_btn[size_t(i)], 1);
        ++inGroup;
    }
}

bool FKeyBar::press(int key, int shift)
{
    if (key < 1 || key > kKeys)
        return false;
    // handled travels by reference, so a directly connected slot can set it before emit returns.
    // With no such slot the result stays false.
    bool handled = false;
    emit keyPress(key, shift, handled);
    return handled;
}

void FKeyBar::bindWindow(QWidget* w)
{
    qDeleteAll(m_shortcuts);
    m_shortcuts.clear();
    // The filter is dropped before the null check, so unbinding stops the Ctrl watch as well as
    // the shortcuts.
    if (qApp)
        qApp->removeEventFilter(this);
    m_win = w;
    if (!w)
        return;
    // Shortcuts see the key before the focused child does, so the text engine
    // never swallows a function key.
    for (int i = 0; i < kKeys; ++i) {
        for (int ctrl = 0; ctrl < 2; ++ctrl) {
            const QKeySequence seq(
                QKeyCombination(ctrl ? Qt::ControlModifier : Qt::NoModifier, Qt::Key(Qt::Key_F1 + i)));
            auto* sc = new QShortcut(seq, w);
            sc->setContext(Qt::WindowShortcut);
            connect(sc, &QShortcut::activated, this, [this, i, ctrl] { press(i + 1, ctrl ? 2 : 0); });
            m_shortcuts << sc;
        }
    }
    qApp->installEventFilter(this);
}

bool FKeyBar::eventFilter(QObject* o, QEvent* e)
{
    // Only the Ctrl key itself is watched here: holding it shows the "C" layer.
    if (e->type() == QEvent::WindowDeactivate && o == m_win && m_ctrl) {
        m_ctrl = false;
        emit shiftChange(0);
    }
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && m_win) {
        auto* ke = static_cast<QKeyEvent*>(e);
        auto* wo = qobject_cast<QWidget*>(o);
        // The filter sees events of the whole application, so those belonging to other top-level
        // windows are sorted out here.
        if (ke->key() == Qt::Key_Control && wo && wo->window() == m_win->window()) {
            const bool down = e->type() == QEvent::KeyPress;
            // Auto-repeat, and one key event passed from a child up to its parents, bring the same
            // state several times. Only a change is reported.
            if (down != m_ctrl) {
                m_ctrl = down;
                emit shiftChange(down ? 2 : 0);
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

} // namespace pui
