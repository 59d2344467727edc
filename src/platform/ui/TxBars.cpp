/*
 * Each bar keeps its engine in a QPointer, which turns null when the engine is destroyed, and
 * setEngine() drops the old engine's connections before making new ones. In the button bar,
 * control runs both ways: a click goes through apply() to the engine, and refresh() copies the
 * engine's format back onto the buttons. The status bar and the rulers only read. The status bar
 * gathers bursts of notifications into one queued refresh, while the rulers ask for a repaint and
 * take all figures from the engine as they paint.
 */
#include "platform/ui/TxBars.h"

#include "platform/text/TxEngine.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <functional>

namespace pui {

// ---- button bar ---------------------------------------------------------------

TxButtonBar::TxButtonBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("vButton"));
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->setSpacing(1);
    m_font = new QComboBox(this);
    m_font->setObjectName(QStringLiteral("font"));
    m_font->setEditable(true);
    m_font->addItems(QFontDatabase::families());
    m_font->setMinimumContentsLength(10);
    m_size = new QComboBox(this);
    m_size->setObjectName(QStringLiteral("size"));
    m_size->setEditable(true);
    for (double s : {8.0, 9.0, 10.0, 10.5, 11.0, 12.0, 14.0, 16.0, 18.0, 20.0, 24.0, 28.0, 36.0, 48.0, 72.0})
        m_size->addItem(QString::number(s));
    m_size->setMinimumContentsLength(3);
    lay->addWidget(m_font);
    lay->addWidget(m_size);
    m_fontBtns << tool(QStringLiteral("bold"), QStringLiteral("B"), true)
               << tool(QStringLiteral("italic"), QStringLiteral("I"), true)
               << tool(QStringLiteral("underline"), QStringLiteral("U"), true);
    m_paraBtns << tool(QStringLiteral("left"), QStringLiteral("左"), true)
               << tool(QStringLiteral("center"), QStringLiteral("中"), true)
               << tool(QStringLiteral("right"), QStringLiteral("右"), true)
               << tool(QStringLiteral("justify"), QStringLiteral("均"), true)
               << tool(QStringLiteral("bullets"), QStringLiteral("・"), true)
               << tool(QStringLiteral("numbers"), QStringLiteral("1."), true);
    // The order in the two lists matters: the connections below and refresh() address the buttons
    // by index, with 0 to 3 in m_paraBtns for alignment, 4 for bullets and 5 for numbers.
    for (QToolButton* b : m_fontBtns + m_paraBtns)
        lay->addWidget(b);
    lay->addStretch(1);

    // textActivated comes from a user's choice, not from the setEditText() calls in refresh(), so
    // showing the caret's font does not apply it again.
    connect(m_font, &QComboBox::textActivated, this,
            [this](const QString& t) { apply([t](ptext::TxEngine& e) { e.setFontName(t); }); });
    connect(m_size, &QComboBox::textActivated, this, [this](const QString& t) {
        const double pt = t.toDouble();
        // The box is editable, and text that is not a number converts to 0, so it is dropped here
        // along with negative sizes.
        if (pt > 0)
            apply([pt](ptext::TxEngine& e) { e.setFontSize(pt); });
    });
    connect(m_fontBtns[0], &QToolButton::clicked, this,
            [this](bool on) { apply([on](ptext::TxEngine& e) { e.setBold(on); }); });
    connect(m_fontBtns[1], &QToolButton::clicked, this,
            [this](bool on) { apply([on](ptext::TxEngine& e) { e.setItalic(on); }); });
    connect(m_fontBtns[2], &QToolButton::clicked, this,
            [this](bool on) { apply([on](ptext::TxEngine& e) { e.setUnderline(on); }); });
    // Alignment numbers of the engine: 0 left, 2 centre, 1 right, 3 justified.
    const int aligns[] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i) {
        const int a = aligns[i];
        connect(m_paraBtns[i], &QToolButton::clicked, this,
                [this, a] { apply([a](ptext::TxEngine& e) { e.setAlignment(a); }); });
    }
    // Switching a list button off sends 1, the setting without a list. Bullets and numbers are
    // values of one setting, so turning one on replaces the other, and the refresh after it
    // unchecks the other button.
    connect(m_paraBtns[4], &QToolButton::clicked, this,
            [this](bool on) { apply([on](ptext::TxEngine& e) { e.setListSetting(on ? 2 : 1); }); });
    connect(m_paraBtns[5], &QToolButton::clicked, this,
            [this](bool on) { apply([on](ptext::TxEngine& e) { e.setListSetting(on ? 3 : 1); }); });
}

QToolButton* TxButtonBar::tool(const QString& name, const QString& text, bool checkable)
{
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setCheckable(checkable);
    // Without focus on click, the text keeps its caret and selection focus while a format button
    // is used.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    return b;
}

void TxButtonBar::setEngine(ptext::TxEngine* e)
{
    // This cuts all signals from the old engine to this bar. Otherwise the old engine's caret
    // moves would go on refreshing a bar that now shows another one.
    if (m_e)
        disconnect(m_e, nullptr, this, nullptr);
    m_e = e;
    if (e) {
        connect(e, &ptext::TxEngine::selectionMoved, this, &TxButtonBar::refresh);
        connect(e, &ptext::TxEngine::documentReplaced, this, &TxButtonBar::refresh);
    }
    // With a null engine refresh() returns at once, so the last values shown stay on the buttons.
    refresh();
}

void TxButtonBar::apply(const std::function<void(ptext::TxEngine&)>& fn)
{
    // Changes are dropped while refresh() is filling the controls, when no engine is bound, and
    // when the engine's edit mode is anything but 0.
    if (m_sync || !m_e || m_e->editMode() != 0)
        return;
    fn(*m_e);
    // A checkable button has already toggled itself by now. Reading the state back corrects it:
    // clicking the active alignment button unchecks it, and this checks it again.
    refresh();
}

void TxButtonBar::setButtonSets(int fontSet, int paraSet)
{
    m_fontSet = fontSet;
    m_paraSet = paraSet;
    // This changes only whether the controls can be used. The choice is not consulted by
    // refresh(), so disabled buttons still follow the caret's format.
    m_font->setEnabled(fontSet != 0);
    m_size->setEnabled(fontSet != 0);
    for (QToolButton* b : m_fontBtns)
        b->setEnabled(fontSet != 0);
    for (QToolButton* b : m_paraBtns)
        b->setEnabled(paraSet != 0);
}

void TxButtonBar::refresh()
{
    if (!m_e)
        return;
    // The flag is held while the controls are written, so a signal set off by that cannot reach
    // the engine through apply().
    m_sync = true;
    m_font->setEditText(m_e->fontName());
    m_size->setEditText(QString::number(m_e->fontSize()));
    m_fontBtns[0]->setChecked(m_e->bold());
    m_fontBtns[1]->setChecked(m_e->italic());
    m_fontBtns[2]->setChecked(m_e->underline());
    const int a = m_e->alignment();
    const int aligns[] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i)
        m_paraBtns[i]->setChecked(a == aligns[i]);
    m_paraBtns[4]->setChecked(m_e->listSetting() == 2);
    m_paraBtns[5]->setChecked(m_e->listSetting() == 3);
    m_sync = false;
}

// ---- status bar ---------------------------------------------------------------

TxStatusBar::TxStatusBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("vStatus"));
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(2, 1, 2, 1);
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(this);
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumWidth(60);
        m_fields << l;
        lay->addWidget(l);
    }
    lay->addStretch(1);
    refresh();
}

void TxStatusBar::setEngine(ptext::TxEngine* e)
{
    if (m_e)
        disconnect(m_e, nullptr, this, nullptr);
    m_e = e;
    if (e) {
        connect(e, &ptext::TxEngine::selectionMoved, this, &TxStatusBar::refreshLater);
        connect(e, &ptext::TxEngine::changed, this, &TxStatusBar::refreshLater);
    }
    refresh();
}

void TxStatusBar::refreshLater()
{
    // One refresh is enough for any number of notifications that arrive before the event loop
    // runs, since it reads the position at that later time.
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
}

void TxStatusBar::refresh()
{
    // Clearing the flag first lets a notification that arrives from here on queue a new refresh.
    m_pending = false;
    int page = 1, line = 1, col = 0;
    if (m_e)
        m_e->inputPosition(page, line, col);
    m_fields[0]->setText(QStringLiteral("Page %1").arg(page));
    m_fields[1]->setText(QStringLiteral("Line %1").arg(line));
    m_fields[2]->setText(QStringLiteral("Col %1").arg(col));
    m_fields[3]->setText(QStringLiteral("Section 1"));
}

QString TxStatusBar::fieldText(int i) const { return i >= 0 && i < m_fields.size() ? m_fields[i]->text() : QString(); }

// ---- rulers -------------------------------------------------------------------

TxRuler::TxRuler(Qt::Orientation o, QWidget* parent) : QWidget(parent), m_o(o)
{
    setObjectName(o == Qt::Horizontal ? QStringLiteral("vRuler") : QStringLiteral("vRulerV"));
}

void TxRuler::setEngine(ptext::TxEngine* e)
{
    if (m_e)
        disconnect(m_e, nullptr, this, nullptr);
    m_e = e;
    if (e) {
        // QWidget::update has several overloads; qOverload<>() picks the one without arguments.
        connect(e, &ptext::TxEngine::displayChanged, this, qOverload<>(&QWidget::update));
        connect(e, &ptext::TxEngine::selectionMoved, this, qOverload<>(&QWidget::update));
    }
    update();
}

QSize TxRuler::sizeHint() const
{
    // 300 twips at 15 twips a pixel make a ruler 20 pixels thick, whatever the zoom.
    const int t = thicknessTw() / 15;
    return m_o == Qt::Horizontal ? QSize(400, t) : QSize(t, 400);
}

void TxRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    if (!m_e)
        return;
    // One mark per centimetre (567 twips), a number every centimetre; margins grey.
    const ptext::TxPage pg = m_e->page();
    // At 100 % zoom this is 1/15 pixel per twip, so the first centimetre mark stands at int(567 /
    // 15) = 37. At 200 % it stands at 75.
    const double scale = m_e->zoom() / 100.0 / 15.0; // pixels per twip
    const bool hor = m_o == Qt::Horizontal;
    const double len = hor ? pg.width : pg.height;
    const double m1 = hor ? pg.left : pg.top;
    const double m2 = hor ? pg.right : pg.bottom;
    const int thick = hor ? height() : width();
    // Fills a stretch of the ruler given in twips. A margin of 1134 twips at 100 % covers pixels
    // from 0 up to int(75.6) = 75.
    auto band = [&](double from, double to) {
        const int a = int(from * scale), b = int(to * scale);
        p.fillRect(hor ? QRect(a, 0, b - a, thick) : QRect(0, a, thick, b - a), palette().mid());
    };
    band(0, m1);
    band(len - m2, len);
    p.setPen(palette().text().color());
    // A page 11906 twips wide gets marks 0 to 20, since 20 * 567 = 11340 still fits and 21 * 567 =
    // 11907 does not. Positions are computed from cm each time, so rounding does not add up along
    // the ruler.
    for (int cm = 0; cm * 567 <= len; ++cm) {
        const int at = int((cm * 567) * scale);
        if (hor) {
            p.drawLine(at, thick - 4, at, thick);
            // The mark at the page edge gets no number; its text box would start 8 pixels before
            // the ruler.
            if (cm > 0)
                p.drawText(at - 8, 1, 16, thick - 4, Qt::AlignCenter, QString::number(cm));
        } else {
            p.drawLine(thick - 4, at, thick, at);
            if (cm > 0)
                p.drawText(1, at - 8, thick - 4, 16, Qt::AlignCenter, QString::number(cm));
        }
    }
    if (hor) {
        // The value is measured from the left margin, so 0 puts this full-height line right at the
        // margin's edge.
        const int ind = int((m1 + m_e->attr(75)) * scale);
        p.drawLine(ind, 0, ind, thick);
    }
}

} // namespace pui
