#pragma once
// The views inside the tree control. They only forward the user's gestures to
// the control, which decides what they mean.
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <functional>

// The tree view and the dated list: mouse-button releases and Enter. The right
// button leaves the selection where it is: the host's menu acts on the page shown.
class uTrXView : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    std::function<void(Qt::MouseButton)> onRelease;
    std::function<void()> onEnter;   // Enter without Shift, Ctrl or Alt
    QTreeWidgetItem* item(const QModelIndex& i) const { return itemFromIndex(i); }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// The search and recent lists: a pick is a change of the selected entry (also
// by the keys) or a click on the entry that was already selected.
class uTrXList : public QListWidget {
    Q_OBJECT
public:
    explicit uTrXList(QWidget* parent = nullptr);
    std::function<void()> onPick;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int m_rowAtPress = -1;
};

// In-place caption edits of the tree: the control decides what is stored and
// what the node shows, so the editor's text never goes straight into the item.
class uTrXCaptionEdit : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    std::function<void(QTreeWidgetItem*, const QString&)> onEdited;
    uTrXView* view = nullptr;

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
