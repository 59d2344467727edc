/*
 * Lets the user pick a page from a list of the database's pages, narrowed by typing part of a
 * title. The constructor and each change of the filter text run the same fill, which stores number
 * and title with every row. After the dialog closes, the caller reads the choice from the current
 * row.
 */
#include "mainwin/PagePickDlg.h"

#include "core/zSvr.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

PagePickDlg::PagePickDlg(const QString& sCaption, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(sCaption.trimmed());
    auto* lay = new QVBoxLayout(this);
    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(QStringLiteral("表題で絞り込み"));
    m_list = new QListWidget(this);
    auto* bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    lay->addWidget(m_filter);
    lay->addWidget(m_list, 1);
    lay->addWidget(bb);
    resize(420, 480);
    connect(bb, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(m_filter, &QLineEdit::textChanged, this, &PagePickDlg::fill);
    // The filter has not changed yet, so the first filling needs its own call.
    fill();
}

// Reads the table again at each change and drops the current row, so a selection does not outlast
// typing. A filter of blanks alone shows every page.
void PagePickDlg::fill()
{
    m_list->clear();
    const QString f = m_filter->text().trimmed();
    const zAry rows = zSvr::inst().R_Ary(QStringLiteral("Select noDoc, szDoc From msDoc Order By noDoc"));
    for (int r = 0; r < rows.count(); ++r) {
        const QString title = rows(1, r).toString();
        if (!f.isEmpty() && !title.contains(f, Qt::CaseInsensitive))
            continue;
        // Giving the list as parent also adds the row to it. The title is stored apart, so it need
        // not be cut out of the shown text.
        auto* it = new QListWidgetItem(QStringLiteral("%1  %2").arg(rows(0, r).toInt()).arg(title), m_list);
        it->setData(Qt::UserRole, rows(0, r).toInt());
        it->setData(Qt::UserRole + 1, title);
    }
}

// Searches only the rows shown: a page hidden by the filter gives false and leaves the current row
// alone.
bool PagePickDlg::choose(qint32 n)
{
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(Qt::UserRole).toInt() == n) {
            m_list->setCurrentRow(i);
            return true;
        }
    return false;
}

// 0 means no current row.
qint32 PagePickDlg::pageNo() const
{
    const QListWidgetItem* it = m_list->currentItem();
    return it ? it->data(Qt::UserRole).toInt() : 0;
}

QString PagePickDlg::pageTitle() const
{
    const QListWidgetItem* it = m_list->currentItem();
    return it ? it->data(Qt::UserRole + 1).toString() : QString();
}
