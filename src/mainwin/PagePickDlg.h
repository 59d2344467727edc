#pragma once
// A plain page picker (every page by number and title, with a filter) that the
// main window uses until the tree's own picker window exists.
#include <QDialog>

class QLineEdit;
class QListWidget;

class PagePickDlg : public QDialog {
    Q_OBJECT
public:
    explicit PagePickDlg(const QString& sCaption, QWidget* parent = nullptr);

    // Selects the entry of page n (tests and callers); false when not listed.
    bool choose(qint32 n);
    qint32 pageNo() const;
    QString pageTitle() const;

private:
    void fill();

    QLineEdit* m_filter = nullptr;
    QListWidget* m_list = nullptr;
};
