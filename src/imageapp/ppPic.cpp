/*
 * Builds the menus from the menu table and turns a triggered entry into a group and caption pair
 * in sGrp and sCap, which the window reads after PopUp returns. Each top menu is brought up to
 * date from the window's state just before it shows. Lists of varying length, such as folders,
 * macros and selection sizes, grow by cloning their previous entry and shrink by hiding the rest.
 * The folder list lives with its owner and is read and rewritten through a pointer, so
 * SetFolderList has to come before the folder methods can work.
 */
#include "imageapp/ppPic.h"

#include "core/shared/Globals.h"
#include "imageapp/ImgCmd.h"
#include "imageapp/McrText.h"
#include "imageapp/Usr.h"
#include "platform/base/PromptRun.h"

#include <QAction>
#include <QMenu>

ppPic::ppPic(QObject* parent) : QObject(parent)
{
    MenuTable::Built b = MenuTable::Build(MenuTable::Main, this, [this](QAction* a) { choose(a); });
    m_top = b.tops;
    m_topIndex = b.indices;
    m_all = b.actions;
    for (int i = 0; i < m_top.size(); ++i) {
        // m_top and m_topIndex run in parallel; the menu's own number is captured, not its
        // position in the list.
        const int idx = m_topIndex[i];
        connect(m_top[i], &QMenu::aboutToShow, this, [this, idx] { Refresh(idx); });
    }
    // Starting marks. This needs m_all filled, since SetParam looks its entries up by name.
    SetParam(0, true, true, "ｽｹｰﾙ", 0, false);
}

// Entries added by dynamicEntry are children of their menus and go with them.
ppPic::~ppPic() { qDeleteAll(m_top); }

QMenu* ppPic::Top(int menu) const
{
    const int at = int(m_topIndex.indexOf(menu));
    return at < 0 ? nullptr : m_top[at];
}

// Names have the form "mnFold(2)". Null when there is no such entry; callers that use the result
// unchecked count on the menu table to hold it.
QAction* ppPic::Item(const QString& name) const
{
    for (QAction* a : m_all)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

void ppPic::Refresh(int menu)
{
    QMenu* m = Top(menu);
    if (!m)
        return;
    // Until a state function is set, a default state is used.
    const MenuTable::State st = m_state ? m_state() : MenuTable::State();
    MenuTable::Apply(m, st, ImgCmd::Known);
}

// Leaves a pair in sGrp and sCap, or nothing when the entry does its work here or cannot be used.
// PopUp has emptied both, so returning early means no command.
void ppPic::choose(QAction* a)
{
    const MenuTable::Row* r = MenuTable::RowOf(a);
    if (!r)
        return;
    const QString arr = QString::fromUtf8(r->arr);
    // Radio entries exclude each other only within the same array name and the same parent menu.
    if (r->flags & MenuTable::Radio)
        for (QAction* o : m_all)
            if (o != a && MenuTable::RowOf(o) && QString::fromUtf8(MenuTable::RowOf(o)->arr) == arr
                && o->parent() == a->parent())
                o->setChecked(false);
    // A click on an entry already checked would have switched it off, so it is set again.
    if (r->flags & MenuTable::Radio)
        a->setChecked(true);
    // The whole macro body travels as the caption, and DoMenu splits it into lines. An empty body
    // clears the group too.
    if (arr == "mnMcR") {
        sGrp = "ｺﾏﾝﾄﾞ";
        sCap = McrText::Body(m_macros, a->property("pos").toInt());
        if (sCap.isEmpty())
            sGrp.clear();
        return;
    }
    // Registering the current folder is finished here, and no pair is left for the window.
    if (arr == "mnNwF" && r->index == 2) {
        RegCurFld();
        return;
    }
    if (arr == "mnNwF" && r->index == 0) {
        if (Usr::IsFolder(gUsrFd + "Temp/")) {
            sGrp = "ﾌｫﾙﾀﾞ指定";
            sCap = gUsrFd + "Temp";
        }
        return;
    }
    if (arr == "mnFold") {
        QString f = a->text();
        // The folder may have gone since the menu was filled.
        if (!Usr::IsFolder(f))
            return;
        // The top of the disk stays "/" rather than becoming empty.
        if (f.size() > 1)
            Usr::CutEnd(f, "/");
        sGrp = "ﾌｫﾙﾀﾞ指定";
        sCap = f;
        return;
    }
    const QStringList d = a->data().toStringList();
    if (d.size() != 2)
        return;
    sGrp = d[0];
    sCap = d[1];
    // Qt flips the check mark before it signals the trigger, so a mark just set gives "表示".
    if (r->flags & MenuTable::Toggle)
        sCap = a->isChecked() ? "表示" : "非表示";
}

void ppPic::PopUp(QWidget*, int menu, const QPoint& at)
{
    sGrp.clear();
    sCap.clear();
    QMenu* m = Top(menu);
    // The clearing above comes first, so an edit menu refused in the "初期" mode cannot repeat the
    // previous command.
    if (!m || (menu == Edit && m_edtMode == "初期"))
        return;
    Prompt::PopUp(m, at);
}

void ppPic::prShwRetB(bool bShw)
{
    for (int i = 0; i <= 3; ++i)
        if (QAction* a = Item("mnRetB(" + QString::number(i) + ")"))
            a->setVisible(bShw);
}

void ppPic::prFileEnd(bool bShw)
{
    for (int i : {18, 19, 20})
        if (QAction* a = Item("mnFile(" + QString::number(i) + ")"))
            a->setVisible(bShw);
}

// Text and data are set together: the text is what the user sees, the data is the pair that choose
// passes on.
void ppPic::StHnEx(const QString& caption)
{
    QAction* a = Item("mnHnEx(0)");
    a->setText(caption.isEmpty() ? "?" : caption);
    a->setData(QStringList{"範囲", caption});
    a->setVisible(!caption.isEmpty());
    Item("mnHnEx(1)")->setVisible(!caption.isEmpty());
}

QString ppPic::HnEx() const
{
    QAction* a = Item("mnHnEx(0)");
    return a->isVisible() ? a->text() : QString();
}

// Returns the entry, first making those before it: asked for 3 when 0 and 1 exist, it makes 2,
// then 3. Entry 0 must come from the menu table, as the recursion ends there.
QAction* ppPic::dynamicEntry(const QString& arr, int index)
{
    const QString name = arr + "(" + QString::number(index) + ")";
    if (QAction* a = Item(name))
        return a;
    QAction* prev = dynamicEntry(arr, index - 1);
    QMenu* menu = qobject_cast<QMenu*>(prev->parent());
    const QList<QAction*> acts = menu->actions();
    const int at = int(acts.indexOf(prev));
    auto* a = new QAction(menu);
    // When the previous entry is the menu's last, value() gives null and the new one is appended.
    menu->insertAction(acts.value(at + 1), a);
    a->setObjectName(name);
    // choose ignores entries without a table row, so the clone takes over its neighbour's.
    a->setProperty("row", prev->property("row"));
    a->setData(prev->data());
    connect(a, &QAction::triggered, this, [this, a] { choose(a); });
    // Without this, Item would not find the entry and the next call would make a second one.
    m_all << a;
    return a;
}

// Hides the entries from used up to the first missing number. They are kept for reuse, so the
// numbering must stay without gaps.
void ppPic::trimDynamic(const QString& arr, int used)
{
    for (int i = used;; ++i) {
        QAction* a = Item(arr + "(" + QString::number(i) + ")");
        if (!a)
            break;
        a->setVisible(false);
    }
}

void ppPic::StHani(const QStringList& captions)
{
    for (int i = 0; i < captions.size(); ++i) {
        QAction* a = dynamicEntry("mnHaniUs", i);
        a->setText(captions[i]);
        a->setData(QStringList{"範囲", captions[i]});
        a->setVisible(true);
    }
    trimDynamic("mnHaniUs", int(captions.size()));
    // This entry shows only while there are sizes to list.
    Item("mnHani(0)")->setVisible(!captions.isEmpty());
}

QStringList ppPic::Hani() const
{
    QStringList out;
    for (int i = 0;; ++i) {
        QAction* a = Item("mnHaniUs(" + QString::number(i) + ")");
        // The first hidden entry ends the list, because trimDynamic hides the tail as a whole.
        if (!a || !a->isVisible())
            break;
        out << a->data().toStringList().value(1);
    }
    return out;
}

void ppPic::SetParam(int iUdt, bool bBfrDel, bool bSlcEnt, const QString& sDsp, int iMcr, bool bTdr)
{
    auto mark = [this](const QString& arr, int on, int count) {
        // setChecked does not signal a trigger, so choose does not run and no command results.
        for (int k = 0; k < count; ++k)
            Item(arr + "(" + QString::number(k) + ")")->setChecked(k == on);
    };
    mark("mnUdt", iUdt, 3);
    mark("mnDel", bBfrDel ? 0 : 1, 2);
    mark("mnLstS", bSlcEnt ? 0 : 1, 2);
    for (int k = 0; k < 5; ++k) {
        QAction* a = Item("mnDisp(" + QString::number(k) + ")");
        // Matched by the visible text; an unknown scale leaves all five unchecked.
        a->setChecked(a->text() == sDsp);
    }
    mark("mnMouse", iMcr, 3);
    mark("mnTmbFd", bTdr ? 0 : 1, 2);
}

void ppPic::prEdtMode(const QString& sMd)
{
    m_edtMode = sMd;
    if (QMenu* m = Top(Edit))
        m->setEnabled(sMd != "初期");
}

void ppPic::StApr(int i, const QString& caption)
{
    if (QAction* a = Item("mnApr(" + QString::number(i) + ")")) {
        a->setText(caption.isEmpty() ? "?" : caption);
        a->setVisible(!caption.isEmpty());
    }
}

// The list is not owned and must outlive its use here. StPcFld and RegCurFld write their result
// back into it.
void ppPic::SetFolderList(QString* list, std::function<QString()> current)
{
    m_pcFold = list;
    m_current = std::move(current);
}

// Drops folders that no longer exist from both menu and list: "/a,/gone,/b" fills entries 0 and 1
// and leaves "/a,/b".
void ppPic::StPcFld()
{
    if (!m_pcFold)
        return;
    const QStringList parts = m_pcFold->split(',');
    QStringList kept;
    for (const QString& p : parts)
        if (Usr::IsFolder(p)) {
            QAction* a = dynamicEntry("mnFold", int(kept.size()));
            a->setText(p);
            a->setVisible(true);
            kept << p;
        }
    trimDynamic("mnFold", int(kept.size()));
    *m_pcFold = kept.join(',');
}

// Puts the current folder first, then the older ones in their order, up to ten in all. With "/b"
// current, "/a,/b,/c" becomes "/b,/a,/c".
void ppPic::RegCurFld()
{
    if (!m_pcFold || !m_current)
        return;
    const QString cur = m_current();
    QStringList list{cur};
    for (const QString& p : m_pcFold->split(',')) {
        if (list.size() >= 10)
            break;
        bool dup = false;
        // Compared without regard to case, so "/Pic" and "/pic" count as one folder.
        for (const QString& have : list)
            dup = dup || QString::localeAwareCompare(have.toLower(), p.toLower()) == 0;
        if (p.isEmpty() || dup || !Usr::IsFolder(p))
            continue;
        list << p;
    }
    *m_pcFold = list.join(',');
    for (int i = 0; i < list.size(); ++i) {
        QAction* a = dynamicEntry("mnFold", i);
        a->setText(list[i]);
        a->setVisible(true);
    }
    trimDynamic("mnFold", int(list.size()));
}

void ppPic::StPcFldB(QString& sFld)
{
    Item("mnNwF(0)")->setVisible(true);
    Item("mnNwF(1)")->setVisible(true);
    // The first folder of the list, or empty when no list is set.
    sFld = m_pcFold ? m_pcFold->section(',', 0, 0) : QString();
}

void ppPic::MacroMenu(const QString& sMcr)
{
    m_macros = sMcr;
    const QStringList names = McrText::Names(sMcr);
    for (int k = 0; k < names.size(); ++k) {
        QAction* a = dynamicEntry("mnMcR", k);
        a->setText(names[k]);
        // choose hands this position to McrText::Body, so the names must keep the order of the
        // blocks in m_macros.
        a->setProperty("pos", k);
        a->setVisible(true);
    }
    trimDynamic("mnMcR", int(names.size()));
    Item("mnMcrS(0)")->setVisible(true);
}

// Hidden entries are included; those whose data is not a pair are left out.
QVector<QPair<QString, QString>> ppPic::Pairs() const
{
    QVector<QPair<QString, QString>> out;
    for (QAction* a : m_all) {
        const QStringList d = a->data().toStringList();
        if (d.size() == 2)
            out.append({d[0], d[1]});
    }
    return out;
}
