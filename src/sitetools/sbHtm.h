#pragma once
// sbHtm: "Htm一括出力の指定", the options of the static HTML export. It shows
// the output folder; the user picks frames or the tree-style menu, the page
// layout, the upload tool with its sync name, the home address and whether it
// serves as the alternate address, emptying first, and the first page's name.
// The stored choices live in the settings row (kaUsr); the frames choice and
// the emptying option start afresh each time.
//
// For the caller: bDel true means "remove what an earlier export wrote into the
// folder first" (never the folder's other files); the user has been asked about
// it here, with the folder named, so the caller asks nothing more. sTpNm is ""
// or a bare file name. sSync goes to the upload tool as one argument; a
// password typed into an address is never stored: it comes back in *pPwd for
// this run's upload only.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextBrowser;

class sbHtm : public QDialog {
    Q_OBJECT
public:
    // iRet: 0 nothing to do (cancelled, only stored, or storing failed), 1 write
    // without frames, 2 with frames, 3 only upload. iFtp 0 none, 1 Harrowin,
    // 2 FFFTP; iLout 0 fixed, 1 variable, 2 liquid. On cancel or failure
    // sTpNm, iFtp, sSync and iLout carry the stored values and bDel is unchanged.
    static void Act(const QString& sPh, int& iRet, QString& sTpNm, bool& bDel, int& iFtp, QString& sSync, int& iLout,
                    QString* pPwd = nullptr);

    explicit sbHtm(QWidget* parent = nullptr);
    // Menu item i (0 output, 1 store only, 2 upload only, 4 cancel): checks the
    // choices; the dialog closes only when they pass.
    void mnRet_Click(int i);
    int action() const { return m_act; }

    QLabel* lbPath = nullptr;
    QRadioButton* opHmt[2] = {};
    QRadioButton* opLout[3] = {};
    QRadioButton* opFtp[3] = {};
    QLineEdit* txFtp = nullptr;
    QLineEdit* txHome = nullptr;
    QCheckBox* chWeb = nullptr;
    QLabel* lbMsg = nullptr;
    QCheckBox* chDel = nullptr;
    QLineEdit* txHtm = nullptr;
    QComboBox* cbKak = nullptr;
    QPushButton* cmRet[2] = {};
    QTextBrowser* Rtex = nullptr;

private:
    void opHmt_Click(int index);
    QString firstName() const;
    int m_act = 4;
    QString m_path;
    QString m_pwd; // a password an older stored address held
};
