#pragma once
// sbFtp: "FTP転送", the settings of the site upload: the site's home address
// and whether it is the alternate address of partial outputs, and the upload
// method with the name of its sync pattern or host setting. Stored in the
// settings row (kaUsr); confirming always yields a method and a name.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextBrowser;

class sbFtp : public QDialog {
    Q_OBJECT
public:
    // bOk is true only when the user confirmed and the settings were stored;
    // then iFtp is 1 (Harrowin) or 2 (FFFTP) and sSync the name as typed (one
    // argument for the tool). Otherwise iFtp and sSync hold the stored values.
    // A password in an FTP address is neither stored nor shown again: it is
    // taken out of the address and handed to this one upload through *pPwd.
    static void Act(int& iFtp, QString& sSync, bool& bOk, QString* pPwd = nullptr);

    explicit sbFtp(QWidget* parent = nullptr);
    void cmRet_Click(int index); // 0 OK, 1 Cancel
    bool okFlag() const { return m_ok; }

    QLineEdit* txHome = nullptr;
    QCheckBox* chWeb = nullptr;
    QLabel* lbMsg = nullptr;
    QRadioButton* opFtp[2] = {};
    QLineEdit* txFtp[2] = {};
    QPushButton* cmRet[2] = {};
    QTextBrowser* Rtex = nullptr;

private:
    void SetOkEnb();
    bool m_ok = false;
    QString m_pwd; // a password an older stored address held
};
