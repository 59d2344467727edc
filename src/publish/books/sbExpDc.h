#pragma once
// Options of the exports of a part of the tree ("文書出力の指定"): the scope and,
// for the document export, the format. The alternate address that links to pages
// outside the output use is shown for information. Nothing is stored: every call
// starts from the same choices.
#include <QDialog>

class QLabel;
class QGroupBox;
class QRadioButton;

class sbExpDc : public QDialog {
    Q_OBJECT
public:
    // Document export: iRet 1 text, 2 Word with headers, 3 Word outline with
    // contents, 4 Word without pictures, 0 cancelled; iTr the scope 0-2 (unchanged
    // when cancelled).
    static void Act(int& iRet, int& iTr);
    // Export into a new database: iRet 1 or 0; iTr 1 or 2.
    static void ActDb(int& iRet, int& iTr);

    explicit sbExpDc(bool bFormat, QWidget* parent = nullptr);
    void cmOk_Click(int iIdx);
    void opDoc_Click(int iIdx);

    QRadioButton* opOut[3] = {};
    QRadioButton* opDoc[4] = {};
    QGroupBox* sPnl[3] = {};
    QLabel* lbSite[2] = {};
    QLabel* lbMsg = nullptr;
    bool bOk = false;
};
