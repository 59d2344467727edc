#pragma once
// The macro text editor: the whole macro text as plain text, to rename, delete,
// reorder or change macros. Modal; "更新して閉じる" accepts the text.
#include <QDialog>

class QPlainTextEdit;

class sbMcr : public QDialog {
    Q_OBJECT
public:
    // sTx: the macro text in (lines ended by CR LF), the edited text out when bOk.
    // select: where the name to select starts, -1 for the first "新規マクロ".
    static void Act(QWidget* owner, QString& sTx, bool& bOk, int select = -1);

    explicit sbMcr(QWidget* parent = nullptr);
    QPlainTextEdit* Rtex = nullptr;
    // The menu commands, by their captions.
    void Undo();
    // The menu command 更新して閉じる; it ends in QDialog::accept, which it does not override.
    void Accept(); // NOLINT(bugprone-virtual-near-miss)
    void Discard();
    QString Text() const;

private:
    QString m_in;
    bool m_ok = false;
};
