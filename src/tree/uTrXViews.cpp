#include "tree/uTrXViews.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

void uTrXView::mousePressEvent(QMouseEvent* e)
{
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
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (enter && state() != QAbstractItemView::EditingState) {
        if (mods == Qt::NoModifier && onEnter)
            onEnter();
        e->accept();
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

uTrXList::uTrXList(QWidget* parent) : QListWidget(parent)
{
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!selectedItems().isEmpty() && onPick)
            onPick();
    });
}

void uTrXList::mousePressEvent(QMouseEvent* e)
{
    m_rowAtPress = currentRow();
    QListWidget::mousePressEvent(e);
}

void uTrXList::mouseReleaseEvent(QMouseEvent* e)
{
    QListWidget::mouseReleaseEvent(e);
    const QListWidgetItem* it = itemAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && it && row(it) == m_rowAtPress && onPick)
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
