/*
 * Builds a page window's menus from a flat table and files each action under its array and index,
 * where later calls look it up. Entries with an enabling rule are also listed with their top-level
 * menu, and the Apply functions walk that list when a menu opens or the database changes. Clicks
 * on items go through one handler that holds them back while another command runs. Build has to
 * come first, because it sets the owner and the click function that later added items use too.
 */
#include "mainwin/MenuSet.h"

#include "editor/uTxm.h"
#include "platform/base/PromptEnding.h"
#include "platform/base/PromptRun.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <cstring>

// The widget passed in must be a menu bar or a QMenu, since the cast below is unchecked. The
// submenu's own action is filed as well, so act() finds submenus like items.
QMenu* MenuSet::addMenu(QWidget* in, const QString& arr, int idx, const QString& caption)
{
    auto* m = new QMenu(caption, m_owner);
    if (auto* bar = qobject_cast<QMenuBar*>(in))
        bar->addMenu(m);
    else
        static_cast<QMenu*>(in)->addMenu(m);
    m_top[arr][idx] = m;
    m_act[arr][idx] = m->menuAction();
    return m;
}

QAction* MenuSet::addItem(QMenu* m, const QString& arr, int idx, const QString& caption, const QKeySequence& key,
                          const QString& keyText)
{
    // Text after the tab shows in the menu's key column but binds nothing; only the key argument
    // makes a working shortcut.
    QAction* a = m->addAction(keyText.isEmpty() ? caption : caption + '\t' + keyText);
    a->setData(QVariant::fromValue(QPair<QString, int>(arr, idx)));
    a->setObjectName(arr + '_' + QString::number(idx));
    if (!key.isEmpty())
        a->setShortcut(key);
    // A second item with the same array and index takes over the entry.
    m_act[arr][idx] = a;
    Click click = m_click;
    // With the owner as context, the connection ends when the window is destroyed. The handler
    // uses this object, which must therefore live as long as the items can be clicked.
    QObject::connect(a, &QAction::triggered, m_owner, [this, click, arr, idx] {
        // Clicked while a command lets events through: nothing of the window
        // runs inside it. The end item asks for the end through the window's
        // close, which comes once the command has returned.
        if (Prompt::ModalDepth() > 0) {
            if (m_endItem == qMakePair(arr, idx))
                m_owner->close();
            return;
        }
        // The command may let events through: the end of a session asked
        // meanwhile waits for it to return; none is begun once it was asked.
        const Prompt::Nested command({});
        if (!command.closed())
            click(arr, idx);
    });
    return a;
}

void MenuSet::Build(QMenuBar* bar, QWidget* owner, const QList<MenuEntry>& table, Click onClick,
                    const QList<QPair<QString, int>>& emptySubmenus)
{
    using Place = QPair<QString, int>;
    m_owner = owner;
    m_click = std::move(onClick);
    // Parents are gathered in a pass of their own, because an entry must be known as a submenu
    // before its children are reached.
    QSet<Place> parents;
    for (const MenuEntry& e : table)
        parents.insert({QString::fromLatin1(e.in), e.inIdx});
    for (const Place& p : emptySubmenus)
        parents.insert(p);
    QHash<QWidget*, Place> last; // the entry placed last in each menu
    QHash<Place, const QMenu*> topOf; // the top-level menu above each submenu
    for (const MenuEntry& e : table) {
        const QString in = QString::fromLatin1(e.in), arr = QString::fromLatin1(e.arr);
        const QString caption = QString::fromUtf8(e.caption);
        // top() finds only menus already built, so a parent must stand before its children in the
        // table.
        QWidget* box = in.isEmpty() ? static_cast<QWidget*>(bar) : top(in, e.inIdx);
        // Null for entries placed in the bar itself; those must be submenus, since items and
        // separators are added through this pointer.
        auto* menu = qobject_cast<QMenu*>(box);
        // A gap in the indexes of one array is a separator line.
        const Place prev = last.value(box, {QString(), -1});
        // Index 3 following index 1 of the same array gets a line; index 2 following 1 does not.
        // The first entry of a menu gets none, as the default has no array name.
        if (menu && prev.first == arr && e.idx > prev.second + 1)
            menu->addSeparator();
        last[box] = {arr, e.idx};
        QAction* a = nullptr;
        if (caption == QLatin1String("-")) {
            // A separator written out in the table is filed like an item, so it can be hidden or
            // given a rule.
            a = m_act[arr][e.idx] = menu->addSeparator();
        } else if (parents.contains({arr, e.idx})) {
            QMenu* sub = addMenu(box, arr, e.idx, caption);
            // A menu in the bar is its own top; a deeper one inherits the top of its parent,
            // however far down it sits.
            topOf[{arr, e.idx}] = menu ? topOf.value({in, e.inIdx}) : sub;
            a = sub->menuAction();
        } else {
            const QString key = QString::fromLatin1(e.key);
            a = MenuKeyIsShortcut(e.key) ? addItem(menu, arr, e.idx, caption, QKeySequence(key))
                                         : addItem(menu, arr, e.idx, caption, {}, key);
        }
        if (e.hidden)
            a->setVisible(false);
        if (e.rule != MenuRule::Keep)
            m_ruled.append({a, e.rule, menu ? topOf.value({in, e.inIdx}) : top(arr, e.idx)});
    }
}

// Items under other menus keep their state, except those with the Cord rule when bCord is set.
void MenuSet::Apply(const QMenu* topMenu, const MenuState& s, bool bCord)
{
    for (const Ruled& r : std::as_const(m_ruled))
        if (r.top == topMenu || (bCord && r.rule == MenuRule::Cord))
            r.a->setEnabled(MenuEnabled(r.rule, s));
}

void MenuSet::ApplyDb(const MenuState& s)
{
    for (const Ruled& r : std::as_const(m_ruled))
        if (MenuRuleOfDb(r.rule))
            r.a->setEnabled(MenuEnabled(r.rule, s));
}

// This only switches items off; it enables nothing.
void MenuSet::DisableUnbuilt(const std::function<int(const QString&, int)>& fnCommand)
{
    for (const Ruled& r : std::as_const(m_ruled))
        if (r.rule == MenuRule::Unbuilt || r.rule == MenuRule::Off)
            r.a->setEnabled(false);
    for (auto g = m_act.cbegin(); g != m_act.cend(); ++g)
        for (auto it = g.value().cbegin(); it != g.value().cend(); ++it) {
            // 0 marks an item that is no editor command, and it is left as it is.
            const int cmd = fnCommand(g.key(), it.key());
            if (cmd && it.value() && !uTxm::JobBuilt(cmd))
                it.value()->setEnabled(false);
        }
}

// One pass is enough because parents precede their children: each entry taken adds itself to the
// set that admits later ones.
QList<MenuEntry> MenuSet::Branch(const QList<MenuEntry>& table, const char* arr, int idx)
{
    QList<MenuEntry> out;
    QSet<QPair<QByteArray, int>> inside{{QByteArray(arr), idx}};
    for (const MenuEntry& e : table) {
        const bool self = !std::strcmp(e.arr, arr) && e.idx == idx;
        if (self || inside.contains({QByteArray(e.in), e.inIdx})) {
            out.append(e);
            inside.insert({QByteArray(e.arr), e.idx});
        }
    }
    return out;
}

// setChecked does not emit triggered, so setting the marks sends no command back to the editor.
// The four items must already be built.
void MenuSet::MarkHeaderFooter(uTxm& txm)
{
    bool hdP = false, hdF = false, ftP = false, ftF = false;
    txm.HeadFtMn(hdP, hdF, ftP, ftF);
    act("mnHeader", 0)->setChecked(hdP);
    act("mnHeader", 1)->setChecked(hdF);
    act("mnFooter", 0)->setChecked(ftP);
    act("mnFooter", 1)->setChecked(ftF);
}

void MenuSet::HeaderFooter(uTxm& txm, const QString& arr, int idx)
{
    // 1 and 2 the header of every page and of the first, 4 and 8 the footer's;
    // negative switches it off.
    const int v = (arr == QLatin1String("mnFooter") ? 4 : 1) << idx;
    txm.rtAct(TxCmd::HeaderFooter, act(arr, idx)->isChecked() ? v : -v);
}

void MenuSet::EditorState(uTxm& txm, MenuState& s)
{
    int iRet = 0;
    txm.ChkJbMn1(s.undo, s.redo, s.copy, s.paste, s.exDoc, s.ovrw, s.tx, s.pc, s.mt, s.lk, iRet);
    // Both calls are handed exDoc and ovrw, so their order matters to what those two end up
    // holding.
    txm.ChkJbMn0(s.exDoc, s.ovrw);
    QString field;
    bool grid = false;
    txm.ChkJbMn5(grid, s.insTb, s.insCL, s.insRw, s.delCL, s.delRw, s.slcTb, s.splTb, s.inHd, s.inTf, &field);
    s.inField = !field.isEmpty();
}
