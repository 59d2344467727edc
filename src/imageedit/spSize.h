#pragma once
// The list of named selection sizes: names the size of the current selection
// or one computed from screen and paper presets with a percentage, and adds,
// modifies, deletes and reorders entries. It changes no picture.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class spSize : public QDialog {
    Q_OBJECT
public:
    explicit spSize(QWidget* parent = nullptr);

    // sHani: the list in, the edited list out; nWd, nHi: the selection's size.
    void Act(QString& sHani, int nWd, int nHi);
    // The screen's work area in pixels.
    static void ScrnSz(int& nWd, int& nHi);
    // The display form of an entry: name(width*height unit).
    static QString ShowForm(const QString& entry);
    QString List() const { return m_list; }

    QListWidget* lsHani = nullptr;
    QLineEdit* txCap = nullptr;
    QLabel* lbCap = nullptr;
    QPushButton* cmLst[5] = {};
    QRadioButton* opSize[2] = {};
    QListWidget* lsSize[2] = {};
    QLineEdit* txPsnt[2] = {};
    QCheckBox* chXY[2] = {};
    QLineEdit* txSizeX[2] = {};
    QLineEdit* txSizeY[2] = {};
    QPushButton* ssCom = nullptr;
    QPushButton* cmClose = nullptr;

    void cmLst_Click(int index);
    void ApplyPreset(int u);
    void ShwSize(int u);
    void SlcItem(int pos, bool first);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ShwLst(bool first);
    void SetPreset();
    void SetBtn();
    QString MkItem() const;
    bool nameOk();

    QString m_list;
    bool m_quiet = false;
};
