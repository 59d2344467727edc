// The table page ("TB"): rows and columns of a new table, inserted at the caret.
#include "editordlg/sbTxmPageKit.h"

#include "core/shared/Vb.h"

#include <QLabel>
#include <QListWidget>

namespace {
using namespace sbTxmKit;

// Two lists give the size of the table. Their choice is used only in Ok, which passes the numbers
// to the bound engine.
class TablePage : public sbTxmPage {
public:
    TablePage(sbTxm& dlg, QWidget* parent) : sbTxmPage(parent), m_dlg(dlg)
    {
        label(this, QStringLiteral("行:"), 300, 150, 900, 250)->setObjectName(QStringLiteral("Label1_0"));
        label(this, QStringLiteral("列:"), 1500, 150, 900, 250)->setObjectName(QStringLiteral("Label1_3"));
        m_rows = list(QStringLiteral("lstRw"), 300);
        m_cols = list(QStringLiteral("LstCL"), 1500);
    }

    void Open(const QString&, bool) override
    {
        // Rows count from 0 and the numbers from 1, so the page starts with 5 rows and 1 column.
        m_rows->setCurrentRow(4);
        m_cols->setCurrentRow(0);
    }

    bool Ok(QString&) override
    {
        ptext::TxEngine* e = m_dlg.BoundTx();
        // insertTable needs an engine and a choice in both lists; without one of them nothing is
        // inserted and false is returned.
        if (!e || !m_rows->currentItem() || !m_cols->currentItem())
            return false;
        const int rows = int(Vb::val(m_rows->currentItem()->text()));
        const int cols = int(Vb::val(m_cols->currentItem()->text()));
        return e->insertTable(rows, cols, -1);
    }

    QWidget* FocusTarget() override { return m_rows; }

private:
    QListWidget* list(const QString& name, double left)
    {
        auto* l = new QListWidget(this);
        l->setObjectName(name);
        place(l, left, 420, 900, 1700);
        // Pads the numbers to two places so that they line up; Ok reads them with Vb::val, which
        // skips the leading blank.
        for (int i = 1; i <= 20; ++i)
            l->addItem(QStringLiteral("%1").arg(i, 2));
        return l;
    }

    sbTxm& m_dlg;
    QListWidget* m_rows;
    QListWidget* m_cols;
};
} // namespace

sbTxmPage* sbTxmKit::makeTablePage(sbTxm& dlg, QWidget* parent) { return new TablePage(dlg, parent); }
