#pragma once
// sbNoUse: the list of the site's files that no published page needs. A click
// opens a file; the menu copies the list or moves a row's file, or every
// listed file, with its pictures to the trash.
#include "sitetools/SiteFiles.h"

#include <QWidget>

class QAction;
class QLabel;
class QSplitter;
class QTableWidget;

class sbNoUse : public QWidget {
    Q_OBJECT
public:
    // Fills and shows the window (modeless); bRet false when the site was never written.
    static sbNoUse* Act(const QString& sDb, bool& bRet);

    explicit sbNoUse(QWidget* parent = nullptr);
    bool Fill();
    // 0 copy the list, 2 recycle the active row, 3 recycle all and close, 5 close.
    void mnFile_Click(int index);
    void RowClick(int row);

    SiteFiles files;
    QSplitter* Splitter = nullptr;
    QTableWidget* vSpr = nullptr;
    QTableWidget* vSpr2 = nullptr;
    QLabel* Label1 = nullptr;
    QAction* mnFile[6] = {};

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QString copyText() const;
    void reportFailed(const QStringList& failed);
};
