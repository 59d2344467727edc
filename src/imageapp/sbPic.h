#pragma once
// A second editing window beside the main window: one more image editor with
// its own menu bar ("ﾌｧｲﾙ", "画像編集") and keys, for working on a second
// picture. Its commands go straight to its editor; it stores no settings.
#include <QPointer>
#include <QWidget>

class QMenu;
class QMenuBar;
class QKeyEvent;
class uPcE;

class sbPic : public QWidget {
    Q_OBJECT
public:
    // Places the window over the lower right of the main window, starts its
    // editor and shows it; returns at once. One window, made on first use.
    static sbPic* Act();
    static sbPic* Instance();

    uPcE* Editor() const { return m_ed; }
    QMenu* Menu(int index) const;
    // One menu pair: the command step.
    void Command(const QString& sGrp, const QString& sCap);
    // Sets the menu states as opening the menu does.
    void Refresh(int index);
    bool keyDown(QKeyEvent* k);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    explicit sbPic(QWidget* parent = nullptr);
    uPcE* m_ed = nullptr;
    QMenuBar* m_bar = nullptr;
    QList<QMenu*> m_menus;
    QList<int> m_index;
    static QPointer<sbPic> s_inst;
};
