#pragma once
// The menus of Fotrel's main window. They are never shown as a menu bar: the
// main window pops one of them up on request, and a chosen item leaves its
// command pair (group, item) in sGrp and sCap for the requester to act on. The
// menus are built from the declarative menu table.
#include "imageapp/MenuTable.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QVector>
#include <functional>

class QAction;
class QMenu;
class QWidget;

class ppPic : public QObject {
    Q_OBJECT
public:
    // Top-level menus, by the index the requesters use.
    enum Menu : int { Ret = 0, File = 1, Folder = 2, Edit = 3, Macro = 4, Settings = 5, Pic = 10, Ops = 12 };

    explicit ppPic(QObject* parent = nullptr);
    ~ppPic() override;

    QString sGrp;
    QString sCap;

    // Pops up a menu at the pointer and returns when it closes; sGrp and sCap hold
    // the choice, both empty when none was made.
    void PopUp(QWidget* owner, int menu, const QPoint& at);
    QMenu* Top(int menu) const;
    // An item by its array and index, e.g. "mnFile(4)" (run-time entries too).
    QAction* Item(const QString& name) const;

    // The state the enabling rules read, asked for when a menu opens.
    void SetStateSource(std::function<MenuTable::State()> fn) { m_state = std::move(fn); }
    // Sets the states of one menu now (what opening it does).
    void Refresh(int menu);

    // The return-to-caller block of the editing menu.
    void prShwRetB(bool bShw);
    // The file menu's details, its separator and the delete entry (stand-alone only).
    void prFileEnd(bool bShw);
    // The preset selection entry of the selection submenu ("" hides it).
    void StHnEx(const QString& caption);
    QString HnEx() const;
    // The editor's named selection sizes, one entry each.
    void StHani(const QStringList& captions);
    QStringList Hani() const;
    // Check marks of the settings menus.
    void SetParam(int iUdt, bool bBfrDel, bool bSlcEnt, const QString& sDsp, int iMcr, bool bTdr);
    // The edit-state text of the editor: the editing menu opens unless it is "初期".
    void prEdtMode(const QString& sMd);
    QString EdtMode() const { return m_edtMode; }
    // External editor entry i (0-2): caption, hidden when empty.
    void StApr(int i, const QString& caption);

    // The picture-folder list (folders joined by ","), owned by the main window:
    // rebuilt from the list, dropping folders that are gone.
    void SetFolderList(QString* list, std::function<QString()> current);
    void StPcFld();
    // Registers the current folder at the top of the list (at most ten).
    void RegCurFld();
    // Shows the work-folder entries and returns the first folder of the list.
    void StPcFldB(QString& sFld);

    // The macro entries, one per macro of the text.
    void MacroMenu(const QString& sMcr);

    // Every command pair the menus can produce (for tests and macros).
    QVector<QPair<QString, QString>> Pairs() const;

private:
    void choose(QAction* a);
    QAction* dynamicEntry(const QString& arr, int index);
    void trimDynamic(const QString& arr, int used);

    QList<QMenu*> m_top;
    QList<int> m_topIndex;
    QList<QAction*> m_all;
    QString m_edtMode;
    QString m_macros;
    QString* m_pcFold = nullptr;
    std::function<QString()> m_current;
    std::function<MenuTable::State()> m_state;
};
