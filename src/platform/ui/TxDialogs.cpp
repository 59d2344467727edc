/*
 * Each constructor builds its form with frame() and addRow() and fills it from the engine, which
 * must not be null at that point. Nothing is sent to the engine until apply(), which reads the
 * controls and calls the matching setters. The engine is held in a QPointer, so apply() does
 * nothing if it was destroyed while the dialog was open. Combo boxes carry the engine's own
 * numbers as item data, which keeps the order and wording of the entries independent of the values
 * written.
 */
#include "platform/ui/TxDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <cmath>
#include <QSpinBox>

namespace pui {

namespace {
constexpr double kTwPerCm = 567.0;

// The form and its OK / cancel buttons.
QFormLayout* frame(QDialog* d, const QString& title)
{
    d->setWindowTitle(title);
    auto* form = new QFormLayout(d);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("ｷｬﾝｾﾙ"));
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    // The button row goes in first, and addRow() relies on it being there: it inserts each new row
    // just above the last one, which keeps the buttons at the bottom.
    form->addRow(box);
    return form;
}

void addRow(QFormLayout* form, const QString& label, QWidget* w)
{
    form->insertRow(form->rowCount() - 1, label, w);
}

QSpinBox* twipsBox(QWidget* parent, int value, int max)
{
    auto* s = new QSpinBox(parent);
    // The range has to be set before the value. A new spin box ends at 99 and would cut a larger
    // value down to that.
    s->setRange(0, max);
    s->setSuffix(QStringLiteral(" twip"));
    s->setValue(value);
    return s;
}
}  // namespace

// ---- paragraph --------------------------------------------------------------------

TxParaDialog::TxParaDialog(ptext::TxEngine* e, QWidget* parent) : QDialog(parent), m_e(e)
{
    QFormLayout* form = frame(this, QStringLiteral("段落"));
    m_align = new QComboBox(this);
    // Alignment numbers of the engine: 0 left, 1 right, 2 centre, 3 justified.
    m_align->addItem(QStringLiteral("左揃え"), 0);
    m_align->addItem(QStringLiteral("右揃え"), 1);
    m_align->addItem(QStringLiteral("中央揃え"), 2);
    m_align->addItem(QStringLiteral("両端揃え"), 3);
    // findData() returns -1 for a value that is not in the list; the first entry is shown then.
    m_align->setCurrentIndex(std::max(0, m_align->findData(e->alignment())));
    addRow(form, QStringLiteral("配置"), m_align);
    const QList<QPair<int, QString>> lens = {{ptext::TxAttr::IndentLeft, QStringLiteral("左インデント")},
                                             {ptext::TxAttr::IndentRight, QStringLiteral("右インデント")},
                                             {ptext::TxAttr::IndentFirst, QStringLiteral("1行目")},
                                             {ptext::TxAttr::SpaceBefore, QStringLiteral("段落前")},
                                             {ptext::TxAttr::SpaceAfter, QStringLiteral("段落後")}};
    for (const auto& l : lens) {
        auto* s = new QDoubleSpinBox(this);
        // The first-line indent may be negative, down to -20 cm, for a hanging first line. The
        // other four lengths start at 0.
        s->setRange(l.first == ptext::TxAttr::IndentFirst ? -20 : 0, 50);
        s->setDecimals(2);
        s->setSingleStep(0.1);
        s->setSuffix(QStringLiteral(" cm"));
        // 720 twips give 720 / 567 = 1.2698, which the box rounds to 1.27 cm.
        s->setValue(e->attr(l.first) / kTwPerCm);
        m_len.append({l.first, s});
        addRow(form, l.second, s);
    }
    m_rule = new QComboBox(this);
    // The rule decides how the number in m_spacing is read: as twips for rule 0, as a percentage
    // for rule 1. The box itself has one range for both and does not convert its value when the
    // rule changes.
    m_rule->addItem(QStringLiteral("最小値 (twip)"), 0);
    m_rule->addItem(QStringLiteral("倍数 (%)"), 1);
    m_rule->setCurrentIndex(std::max(0, m_rule->findData(e->lineSpacingRule())));
    m_spacing = new QSpinBox(this);
    m_spacing->setRange(0, 10000);
    m_spacing->setValue(e->lineSpacing());
    addRow(form, QStringLiteral("行間"), m_rule);
    addRow(form, QString(), m_spacing);
}

QDoubleSpinBox* TxParaDialog::length(int member) const
{
    // Looks the box up by the attribute number it was built for; a number outside the five listed
    // in the constructor gives null.
    for (const auto& l : m_len)
        if (l.first == member)
            return l.second;
    return nullptr;
}

void TxParaDialog::apply()
{
    if (!m_e)
        return;
    m_e->setAlignment(m_align->currentData().toInt());
    // Rounding to the nearest twip matters because a plain cast would cut fractions off: 0.10 cm
    // is 56.7 twips and becomes 57, not 56. The 1.27 cm above comes back as 720.
    for (const auto& l : std::as_const(m_len))
        m_e->setAttr(l.first, int(std::lround(l.second->value() * kTwPerCm)));
    m_e->setLineSpacing(m_rule->currentData().toInt(), m_spacing->value());
}

// ---- bullets and numbering ------------------------------------------------------------

TxListDialog::TxListDialog(ptext::TxEngine* e, QWidget* parent) : QDialog(parent), m_e(e)
{
    QFormLayout* form = frame(this, QStringLiteral("箇条書きと段落番号"));
    m_kind = new QComboBox(this);
    m_kind->addItem(QStringLiteral("なし"), 1);
    m_kind->addItem(QStringLiteral("箇条書き"), 2);
    m_kind->addItem(QStringLiteral("段落番号"), 3);
    // The entries carry 1, 2 and 3 while their indexes run from 0, so the setting is looked up by
    // data and not used as an index.
    m_kind->setCurrentIndex(std::max(0, m_kind->findData(e->listSetting())));
    addRow(form, QStringLiteral("種類"), m_kind);
}

void TxListDialog::apply()
{
    if (m_e)
        m_e->setListSetting(m_kind->currentData().toInt());
}

// ---- table cells ------------------------------------------------------------------------

TxTableDialog::TxTableDialog(ptext::TxEngine* e, QWidget* parent) : QDialog(parent), m_e(e)
{
    QFormLayout* form = frame(this, QStringLiteral("表のﾌﾟﾛﾊﾟﾃｨ"));
    m_back = new QComboBox(this);
    // Colours are numbers with red in the lowest byte, as the yellow entry shows: 0xCCFFFF has red
    // FF, green FF and blue CC. Written in the usual RRGGBB order, yellow and light blue would
    // change places. -1 stands for no background.
    const QList<QPair<QString, int>> colors = {{QStringLiteral("なし"), -1},     {QStringLiteral("白"), 0xFFFFFF},
                                               {QStringLiteral("灰色"), 0xC0C0C0}, {QStringLiteral("黄"), 0xCCFFFF},
                                               {QStringLiteral("水色"), 0xFFFFCC}, {QStringLiteral("薄緑"), 0xCCFFCC},
                                               {QStringLiteral("桃色"), 0xFFCCFF}};
    for (const auto& c : colors)
        m_back->addItem(c.first, c.second);
    const int cur = m_back->findData(e->cellBackground());
    // A cell colour outside the list gets an entry of its own, placed last and selected. Without
    // it the dialog would show another colour, and accepting it unchanged would repaint the cells.
    if (cur < 0)
        m_back->addItem(QStringLiteral("現在の色"), e->cellBackground());
    m_back->setCurrentIndex(cur < 0 ? m_back->count() - 1 : cur);
    addRow(form, QStringLiteral("背景色"), m_back);
    m_valign = new QComboBox(this);
    m_valign->addItem(QStringLiteral("上"), 0);
    m_valign->addItem(QStringLiteral("中央"), 1);
    m_valign->addItem(QStringLiteral("下"), 2);
    m_valign->setCurrentIndex(std::max(0, m_valign->findData(e->cellVerticalAlign())));
    addRow(form, QStringLiteral("縦位置"), m_valign);
    // Border width and padding stay in twips from the engine to the box and back, with no
    // conversion as in the paragraph dialog. The limits are 300 and 1440.
    m_border = twipsBox(this, e->cellBorderWidth(), 300);
    addRow(form, QStringLiteral("罫線の幅"), m_border);
    m_pad = twipsBox(this, e->cellPadding(), 1440);
    addRow(form, QStringLiteral("余白"), m_pad);
}

void TxTableDialog::apply()
{
    if (!m_e)
        return;
    // All four properties are written, including those the user left alone.
    m_e->setCellBackground(m_back->currentData().toInt());
    m_e->setCellVerticalAlign(m_valign->currentData().toInt());
    m_e->setCellBorderWidth(m_border->value());
    m_e->setCellPadding(m_pad->value());
}

}  // namespace pui
