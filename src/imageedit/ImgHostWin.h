#pragma once
// A small host window for the image editor control: menus built from the
// control's command vocabulary, a status line, drop and pop-up, the settings the
// host keeps for the control. The test programs and the developers use it; the
// image program's main window hosts the control the same way.
#include <QMainWindow>

class uPcE;
class QLabel;
class QMenu;

class ImgHostWin : public QMainWindow {
    Q_OBJECT
public:
    explicit ImgHostWin(const QString& workFolder, QWidget* parent = nullptr);
    ~ImgHostWin() override;
    uPcE* Editor() const { return m_ed; }
    QString StatusText() const;
    QString Folder; // answers the control's folder question
    QString LastNotBuilt; // "group / item" of the last command not yet built

protected:
    void closeEvent(QCloseEvent*) override;

private:
    void updateMenus();
    uPcE* m_ed = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_mode = nullptr;
    QMenu* m_edit = nullptr;
};
