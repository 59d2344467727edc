#pragma once
// The menus of Fotrel's main window. They are never shown as a menu bar: the
// main window pops one of them up on request, and a chosen item leaves its
// command pair (group, item) in sGrp and sCap for the requester to act on.
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QVector>

class QAction;
class QMenu;
class QWidget;

class ppPic : public QObject {
    Q_OBJECT
public:
    // Top-level menus, by the index the requesters use.
    enum Menu : int { Ret = 0, File = 1, Folder = 2, Edit = 3, Settings = 5 };

    explicit ppPic(QObject* parent = nullptr);
    ~ppPic() override;

    QString sGrp;
    QString sCap;

    // Pops up a menu at the pointer and returns when it closes; sGrp and sCap hold
    // the choice, both empty when none was made.
    void PopUp(QWidget* owner, int menu, const QPoint& at);
    QMenu* Top(int menu) const;

    // The return-to-caller block of the editing menu.
    void prShwRetB(bool bShw);
    // The file menu's file entries (details), shown in stand-alone mode only.
    void prFileEnd(bool bShw);
    // The preset selection entry of the selection submenu ("" hides it).
    void StHnEx(const QString& caption);
    QString HnEx() const;
    // The named selection sizes, listed above the range commands.
    void StHani(const QStringList& caps);
    QStringList Hani() const;
    // Check marks of the settings menus.
    void SetParam(int iUpd, bool bSlcEnt, const QString& sScale, int iMouse, bool bTmbDr);
    // The edit-state text of the editor.
    void prEdtMode(const QString& sMd);
    QString EdtMode() const { return m_edtMode; }

    // Disables the items whose commands the editor does not carry out yet (and
    // enables them again once their dialog has registered).
    void StBuilt();

    // Every command pair the menus can produce (for tests and macros).
    QVector<QPair<QString, QString>> Pairs() const;

private:
    QAction* item(QMenu* m, const QString& caption, const QString& group, const QString& cmd = QString());
    QMenu* sub(QMenu* m, const QString& caption);
    void build();
    void checkOne(const QString& group, const QString& cmd);

    QVector<QMenu*> m_top;
    QVector<QAction*> m_retB;
    QVector<QAction*> m_fileEnd;
    QAction* m_hnEx = nullptr;
    QAction* m_hnExSep = nullptr;
    QMenu* m_haniMenu = nullptr;
    QAction* m_haniSep = nullptr;
    QVector<QAction*> m_hani;
    QVector<QAction*> m_all;
    QSet<QAction*> m_offUnbuilt;
    QString m_edtMode;
};
