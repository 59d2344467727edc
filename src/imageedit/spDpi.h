#pragma once
// The resolution dialog: the horizontal and vertical dots per inch recorded in
// the picture, with the print size they give and, on request, the resolution of
// a printer.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class spDpi : public QDialog {
    Q_OBJECT
public:
    explicit spDpi(QWidget* parent = nullptr);

    // nKzX, nKzY: the resolution in and, when bOkC comes back true, out;
    // nPxX, nPxY: the picture's size in pixels.
    void Act(int& nKzX, int& nKzY, int nPxX, int nPxY, bool& bOkC);

    QLineEdit* txYoko = nullptr;
    QLineEdit* txTate = nullptr;
    QCheckBox* chXY = nullptr;
    QLabel* lbYoko[3] = {};
    QLabel* lbTate[3] = {};
    QLabel* lbPrn[3] = {};
    QPushButton* cmOK[2] = {};
    QPushButton* cmPrn = nullptr;
    QPushButton* ssCom = nullptr;

    // side 0 initial, 1 horizontal, 2 vertical
    void ReCalc(int side);
    void cmOk_Click(int index);
    void ssCom_Click();
    // The printer-setup dialog, then its name and resolution.
    void cmPrn_Click();
    // "#.0": one decimal place, no digit before the point below 1.
    static QString fmt(double v);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    int m_iniX = 0, m_iniY = 0, m_newX = 0, m_newY = 0, m_pxX = 0, m_pxY = 0;
    bool m_ok = false;
};
