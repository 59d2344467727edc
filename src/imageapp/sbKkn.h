#pragma once
// The store settings: the folder pictures are stored in with numbered names,
// their name prefix and their format (bmp, jpg or png).
#include <QDialog>

class QLineEdit;
class QRadioButton;

class sbKkn : public QDialog {
    Q_OBJECT
public:
    // bOk tells whether Ok was pressed; only then are the three texts rewritten.
    static void Act(QWidget* owner, QString& sFld, QString& sPfx, QString& sKak, bool& bOk);

    explicit sbKkn(QWidget* parent = nullptr);
    QLineEdit* txFld = nullptr;
    QLineEdit* txPfx = nullptr;
    QRadioButton* opPic[3] = {};
    // The folder button: a cancelled folder dialog keeps what the box held.
    void cmFold_Click();
};
