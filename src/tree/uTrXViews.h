#pragma once
// The views inside the tree control. They only forward the user's gestures to
// the control, which decides what they mean.
#include <QAbstractListModel>
#include <QListView>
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
    std::function<void()> onEnter; // Enter without Shift, Ctrl or Alt
    QTreeWidgetItem* item(const QModelIndex& i) const { return itemFromIndex(i); }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// The rows of the search and recent lists: a page's title and number each.
// The view is handed the rows in batches as it scrolls, so a search with tens
// of thousands of hits shows at once.
class uTrXPageRows : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kBatch = 200;
    struct Row {
        QString title;
        qint32 no = 0;
    };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_shown; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    void setRows(QList<Row> rows);
    void append(const Row& r);
    // More rows at the end; the view is handed them as with setRows.
    void appendRows(const QList<Row>& rows);
    void removeRow(int row);
    const QList<Row>& rows() const { return m_rows; }

private:
    QList<Row> m_rows;
    int m_shown = 0; // rows handed to the view so far
};

// The search and recent lists: a pick is a change of the selected entry (also
// by the keys) or a click on the entry that was already selected.
class uTrXList : public QListView {
    Q_OBJECT
public:
    explicit uTrXList(QWidget* parent = nullptr);
    std::function<void()> onPick;

    uTrXPageRows* rows() const { return m_rows; }
    int count() const { return int(m_rows->rows().size()); }
    QString text(int row) const { return m_rows->rows().value(row).title; }
    qint32 pageNo(int row) const { return m_rows->rows().value(row).no; }
    int currentRow() const { return currentIndex().row(); }
    void setCurrentRow(int row);
    // The selected row, or -1.
    int selectedRow() const;
    void clear() { m_rows->setRows({}); }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    uTrXPageRows* m_rows;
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
