#pragma once
// The EPUB options dialog ("ePub出力の指定"): scope, book metadata, file name and
// the page options, stored in the settings row for the next time.
#include "publish/books/yEpub.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QTextEdit;

class sbEpub : public QDialog {
    Q_OBJECT
public:
    // Loads the stored options into o, shows the dialog, and stores what the user
    // confirmed. o.iRet: 0 nothing to write (cancelled or settings only), else the scope.
    static void Act(const QString& sPh, EpubOpts& o);

    explicit sbEpub(QWidget* parent = nullptr);
    QString GetCel(int iCol, int iRow) const;
    void ShwHelp(int iRow);
    void cmOk_Click(int iIdx);

    QRadioButton* opOut[3] = {};
    QTableWidget* vSpr = nullptr;
    QLineEdit* txNam = nullptr;
    QCheckBox* chTable = nullptr;
    QCheckBox* chFont = nullptr;
    QCheckBox* chFld = nullptr;
    QLabel* lbMsg = nullptr;
    QTextEdit* Rtex = nullptr;
    int iResult = 2;

private:
    void Load(const QString& sPh, const EpubOpts& o);
};
