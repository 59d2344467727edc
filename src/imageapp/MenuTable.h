#pragma once
// The menus of Fotrel as one declarative table: every item with its control
// array and index, caption, shortcut, the command pair it stores, its initial
// state and the rule that sets its state when its menu opens. The hidden menu
// form of the main window and the second editor window both build their menus
// from it, each taking the rows marked for it.
#include <QString>
#include <QStringList>
#include <functional>
#include <span>

class QAction;
class QMenu;
class QObject;

namespace MenuTable {

enum Flag : unsigned {
    Parent = 1, // opens a submenu
    Checkable = 2,
    Checked = 4, // checked at start
    Off = 8, // disabled at start
    Hidden = 16, // hidden at start
    Radio = 32, // a click checks it and clears the rest of its array
    Toggle = 64, // a click flips its mark; the item is "表示" or "非表示"
    OpenStores = 128, // opening the submenu stores its own pair already
    Dynamic = 256, // entry 0 of an array that grows at run time
};

// What sets an item's state each time its menu opens.
enum class Rule {
    None,
    Edited, // enabled: the picture has unsaved changes
    Picture, // enabled: a picture is loaded
    Undo, // enabled: an edit can be undone
    Clip, // enabled: the clipboard offers a picture
    NoTbar, // enabled: the drawing tool bar is not shown
    Rect, // enabled: a selection exists
    PanW, // enabled: a picture in the actual-size view
    Store, // enabled: a store folder is set
    Idle, // enabled: no macro is being recorded
    Recording, // enabled: a macro is being recorded
    Tree, // checked: the folder pane mode equals the row's value
    Bits, // checked: the colour-depth code equals the row's value
};

// The windows a row belongs to.
enum Win : unsigned { Main = 1, Second = 2, Both = 3 };

struct Row {
    const char* arr; // control array, e.g. "mnFile"
    int index;
    const char* caption;
    const char* key = nullptr; // shortcut shown beside the caption
    const char* group = nullptr; // command group; none: the item stores nothing
    const char* item = nullptr; // command item; none: the caption before "(&"
    unsigned flags = 0;
    Rule rule = Rule::None;
    int value = 0; // the value a Tree or Bits rule compares
    unsigned win = Both;
    std::span<const Row> sub = {};
};

struct Top {
    int index; // index in mnJb
    const char* caption;
    std::span<const Row> rows;
    unsigned win;
    bool refresh; // its states are set when it opens
};

// The state the rules read when a menu opens.
struct State {
    bool exPc = false, edtP = false, rect = false, undo = false, pnW = false, tbar = false;
    int bit = -1, tree = -1;
    bool clip = false, store = false, recording = false;
};

// The item of a caption: the text before the first "(&".
QString Bare(const QString& caption);

// Builds the top-level menus of one window: each action carries its array and
// index as object name ("mnFile(4)"), its pair as data (group, item) and its row
// as the property "row". onChoice runs when an item is clicked or, for an
// OpenStores parent, opened.
struct Built {
    QList<QMenu*> tops; // by position in the table of top-level menus, holding the window's menus
    QList<int> indices; // their mnJb indices
    QList<QAction*> actions;
};
Built Build(Win win, QObject* owner, const std::function<void(QAction*)>& onChoice);

// The row an action was built from (nullptr for run-time entries without one).
const Row* RowOf(const QAction* a);
// Sets enabled and checked states of a menu's actions by their rules; `built`
// says whether a pair's command is carried out by this build.
void Apply(QMenu* menu, const State& st, const std::function<bool(const QString&, const QString&)>& built);
// Every action under a menu, submenus included.
QList<QAction*> ActionsOf(QMenu* menu);
} // namespace MenuTable
