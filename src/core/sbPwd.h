#pragma once
// The password prompt of a server database: asked once per open attempt when
// the server wants a password. The password is handed back for that one attempt
// and never stored.
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

class sbPwd : public QDialog {
    Q_OBJECT
public:
    // Shows the prompt titled sNm (the name of the database file) centred on the
    // main window; sPwd receives the password as typed, or the empty text when
    // the user cancelled, closed the window or typed nothing.
    static void Act(const QString& sNm, QString& sPwd);

    explicit sbPwd(QWidget* parent = nullptr);

    QLineEdit* txPwd = nullptr;
    QPushButton* cmOk[2] = {nullptr, nullptr}; // 0 "&OK", 1 "&Cancel"
    QString answer() const { return m_answer; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void cmOk_Click(int index);
    QString m_answer; // set only by the two buttons
};
