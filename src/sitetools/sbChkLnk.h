#pragma once
// sbChkLnk: "ﾘﾝｸの確認", the window of the link checker. Each Act runs the
// check with a progress display that can be cancelled and shows one row per
// link (dead ones in red), the tag targets that are missing or not published,
// the unreferenced enlarged pictures and the repaired site-folder prefixes.
#include "sitetools/LinkCheck.h"

#include <QWidget>

class QAction;
class QLineEdit;
class QTableWidget;

class sbChkLnk : public QWidget {
    Q_OBJECT
public:
    // Runs the check in the one window (created on first use) and shows it.
    static sbChkLnk* Act();

    explicit sbChkLnk(QWidget* parent = nullptr);
    // Runs the check and fills the window; false when it was cancelled.
    bool Run();
    // 0 copy the result to the clipboard, 1 delete the unreferenced enlarged
    // pictures, 3 close.
    void mnFile_Click(int index);
    // The delete item is usable only while there is something to delete.
    void mnJb_Click();

    LinkCheck check;
    QTableWidget* vSpr = nullptr;
    QLineEdit* txDno[4] = {};
    QAction* mnFile[4] = {};

private:
    void fill();
};
