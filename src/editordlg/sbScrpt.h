#pragma once
// sbScrpt: asks for the text of a script frame. One dialog serves the whole
// program; OK and Cancel only hide it, so the next call shows the text entered
// last time, while closing it by its close box forgets the text.
#include <QDialog>

class QPushButton;
class QTextEdit;

class sbScrpt : public QDialog {
    Q_OBJECT
public:
    // sTx in: ignored; out: the entered text after OK, else empty.
    static void Act(QString& sTx);
    static sbScrpt* instance(); // the live dialog (made on first use)
    static void release(); // unloads it (tests, program end)

    QTextEdit* textBox() const { return m_txRtx; }
    QPushButton* button(int i) const { return m_cmOk[i == 0 ? 0 : 1]; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    explicit sbScrpt(QWidget* parent = nullptr);
    void cmOk_Click(int index);

    QTextEdit* m_txRtx = nullptr;
    QPushButton* m_cmOk[2] = {nullptr, nullptr};
    bool m_result = false;
    bool m_unload = false;
};
