/*
 * Turns mouse and key events of the tree and the lists into optional callbacks, and feeds list
 * rows to the view in batches. In the row model m_rows holds the full result and m_shown counts
 * the leading rows the view knows of, so a change is announced only where it touches that leading
 * part. A list pick comes either from a selection change or from a click on the row that was
 * already current.
 */
#include "tree/uTrXViews.h"

#include "tree/uTrXData.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

void uTrXView::mousePressEvent(QMouseEvent* e)
{
    // The base class would select the item under the pointer, so a right press ends here. Its
    // release still reaches onRelease.
    if (e->button() == Qt::RightButton) {
        e->accept();
        return;
    }
    QTreeWidget::mousePressEvent(e);
}

void uTrXView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::RightButton)
        QTreeWidget::mouseReleaseEvent(e);
    if (onRelease)
        onRelease(e->button());
}

void uTrXView::keyPressEvent(QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // The keypad modifier is masked out, so Enter on the keypad counts as plain Enter.
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (enter && state() != QAbstractItemView::EditingState) {
        if (mods == Qt::NoModifier && onEnter)
            onEnter();
        e->accept();
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

QVariant uTrXPageRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown)
        return {};
    const Row& r = m_rows[index.row()];
    if (role == Qt::DisplayRole)
        return r.title;
    if (role == uTrXData::RNo)
        return r.no;
    return {};
}

bool uTrXPageRows::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_shown < m_rows.size();
}

void uTrXPageRows::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // 450 rows reach the view as 200, 200 and 50.
    const int more = int(qMin<qsizetype>(kBatch, m_rows.size() - m_shown));
    beginInsertRows({}, m_shown, m_shown + more - 1);
    m_shown += more;
    endInsertRows();
}

void uTrXPageRows::setRows(QList<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_shown = int(qMin<qsizetype>(kBatch, m_rows.size()));
    endResetModel();
}

void uTrXPageRows::append(const Row& r)
{
    if (m_shown < m_rows.size()) {
        m_rows.append(r); // the view meets it when it fetches that far
        return;
    }
    beginInsertRows({}, m_shown, m_shown);
    m_rows.append(r);
    ++m_shown;
    endInsertRows();
}

void uTrXPageRows::appendRows(const QList<Row>& rows)
{
    m_rows.append(rows);
    // Fills up the first batch at most: with 50 rows shown and 500 added, rows 50 to 199 are
    // announced and the rest wait for fetchMore.
    const int shown = int(qMin<qsizetype>(m_rows.size(), qMax(m_shown, kBatch)));
    if (shown <= m_shown)
        return; // the view fetches them as it scrolls
    beginInsertRows({}, m_shown, shown - 1);
    m_shown = shown;
    endInsertRows();
}

void uTrXPageRows::removeRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // The view has not met this row, so it goes without a signal and m_shown stays right.
    if (row >= m_shown) {
        m_rows.removeAt(row);
        return;
    }
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    --m_shown;
    endRemoveRows();
}

uTrXList::uTrXList(QWidget* parent) : QListView(parent), m_rows(new uTrXPageRows(this))
{
    setModel(m_rows);
    setUniformItemSizes(true); // one line per page: rows are laid out without measuring each
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // This must follow setModel, which creates the selection model. A change that empties the
    // selection is no pick.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (selectedRow() >= 0 && onPick)
            onPick();
    });
}

void uTrXList::setCurrentRow(int row)
{
    // Only rows already handed over have a valid index. For a row past the end the loop stops once
    // everything is fetched.
    while (row >= m_rows->rowCount() && m_rows->canFetchMore({}))
        m_rows->fetchMore({});
    setCurrentIndex(m_rows->index(row));
}

int uTrXList::selectedRow() const
{
    const QModelIndexList sel = selectionModel()->selectedIndexes();
    return sel.isEmpty() ? -1 : sel.first().row();
}

void uTrXList::mousePressEvent(QMouseEvent* e)
{
    // Read before the base class moves the current row, so that the release can tell a repeated
    // click from a new selection, which selectionChanged already reports.
    m_rowAtPress = currentRow();
    QListView::mousePressEvent(e);
}

void uTrXList::mouseReleaseEvent(QMouseEvent* e)
{
    QListView::mouseReleaseEvent(e);
    const QModelIndex i = indexAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && i.isValid() && i.row() == m_rowAtPress && onPick)
        onPick();
    m_rowAtPress = -1;
}

void uTrXCaptionEdit::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    auto* le = qobject_cast<QLineEdit*>(editor);
    QTreeWidgetItem* it = view ? view->item(index) : nullptr;
    if (le && it && onEdited)
        onEdited(it, le->text());
}
