#pragma once
// The engine's own format dialogs: paragraph, bullets and numbering, and table
// cell properties. Each reads the format at the engine's selection when it is
// made; apply() writes the shown values back (the caller runs the dialog and
// calls apply() only when it was accepted).
#include "platform/text/TxEngine.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace pui {

class TxParaDialog : public QDialog {
    Q_OBJECT
public:
    explicit TxParaDialog(ptext::TxEngine* e, QWidget* parent = nullptr);
    void apply();
    // Lengths are shown in centimetres (567 twips a centimetre).
    QComboBox* alignment() const { return m_align; }
    QDoubleSpinBox* length(int member) const;
    QComboBox* spacingRule() const { return m_rule; }
    QSpinBox* spacing() const { return m_spacing; }

private:
    QPointer<ptext::TxEngine> m_e;
    QComboBox* m_align = nullptr;
    QList<QPair<int, QDoubleSpinBox*>> m_len;
    QComboBox* m_rule = nullptr;
    QSpinBox* m_spacing = nullptr;
};

class TxListDialog : public QDialog {
    Q_OBJECT
public:
    explicit TxListDialog(ptext::TxEngine* e, QWidget* parent = nullptr);
    void apply();
    // 1 none, 2 bullets, 3 numbers.
    QComboBox* kind() const { return m_kind; }

private:
    QPointer<ptext::TxEngine> m_e;
    QComboBox* m_kind = nullptr;
};

class TxTableDialog : public QDialog {
    Q_OBJECT
public:
    explicit TxTableDialog(ptext::TxEngine* e, QWidget* parent = nullptr);
    void apply();
    QComboBox* background() const { return m_back; }
    QComboBox* verticalAlign() const { return m_valign; }
    QSpinBox* borderWidth() const { return m_border; }
    QSpinBox* padding() const { return m_pad; }

private:
    QPointer<ptext::TxEngine> m_e;
    QComboBox* m_back = nullptr;
    QComboBox* m_valign = nullptr;
    QSpinBox* m_border = nullptr;
    QSpinBox* m_pad = nullptr;
};

}  // namespace pui
