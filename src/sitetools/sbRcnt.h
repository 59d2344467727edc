#pragma once
// sbRcnt: "最近更新したﾍﾟｰｼﾞ", each page's last change in the database beside
// the time its published file was written, newest file first, so that pages
// to publish again stand out. A click opens the page's published file. It only
// reads.
#include <QWidget>

class QTableWidget;

class sbRcnt : public QWidget {
    Q_OBJECT
public:
    // Fills and shows the one window (modeless) for the site folder sPh.
    static sbRcnt* Act(const QString& sPh);

    explicit sbRcnt(QWidget* parent = nullptr);
    void FillLst();
    // Opens the file of the row (column 4) when there is one; false otherwise.
    bool RowClick(int row);

    QString sSite;
    QTableWidget* vSpr = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void StPos(bool bSave);
};
