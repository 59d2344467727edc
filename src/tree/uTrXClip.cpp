/*
 * Holds copied pages newest first in two parallel lists and mirrors them into a menu. A change to
 * the lists emits eChanged, which runs rebuild; that adds or deletes actions at the end and then
 * renews the texts. An action is bound to its slot index, not to a page, so a click reads whatever
 * caption the slot holds then.
 */
#include "tree/uTrXClip.h"

#include "tree/uTrX.h"

#include <QAction>
#include <QMenu>

bool uTrXClip::push(qint32 no, const QString& sz)
{
    if (no == 0 || m_no.contains(no))
        return false;
    m_no.prepend(no);
    m_sz.prepend(sz);
    while (m_no.size() > nSlots) {
        m_no.removeLast();
        m_sz.removeLast();
    }
    emit eChanged();
    return true;
}

void uTrXClip::clear()
{
    if (m_no.isEmpty())
        return;
    m_no.clear();
    m_sz.clear();
    emit eChanged();
}

uTrXClipMenu::uTrXClipMenu(uTrX* tree, QMenu* menu, QAction* after) : QObject(menu), m_tree(tree), m_menu(menu)
{
    m_sep = new QAction(this);
    m_sep->setSeparator(true);
    m_sep->setVisible(false);
    const QList<QAction*> all = menu->actions();
    const int at = int(all.indexOf(after));
    // Inserting before nullptr appends, which covers an action that is last in the menu or not in
    // it.
    menu->insertAction(at >= 0 && at + 1 < all.size() ? all[at + 1] : nullptr, m_sep);
    connect(&tree->clip(), &uTrXClip::eChanged, this, &uTrXClipMenu::rebuild);
    rebuild();
}

void uTrXClipMenu::rebuild()
{
    if (!m_tree || !m_menu)
        return;
    const uTrXClip& c = m_tree->clip();
    while (m_acts.size() > c.count())
        delete m_acts.takeLast();
    // Entries follow the separator in slot order.
    QAction* before = nullptr;
    const QList<QAction*> all = m_menu->actions();
    const int at = int(all.indexOf(m_sep));
    for (int k = at + 1; k < all.size(); ++k)
        if (!m_acts.contains(all[k])) {
            before = all[k];
            break;
        }
    while (m_acts.size() < c.count()) {
        const int i = int(m_acts.size());
        auto* a = new QAction(this);
        connect(a, &QAction::triggered, this, [this, i] {
            if (!m_tree)
                return;
            QString sz = m_tree->clip().caption(i);
            m_tree->trIns(i, sz, QStringLiteral("*"));
        });
        m_menu->insertAction(before, a);
        m_acts << a;
    }
    // The doubled ampersand shows as one in the menu instead of marking a shortcut key: A&B
    // becomes A&&B.
    for (int i = 0; i < c.count(); ++i)
        m_acts[i]->setText(QString(c.caption(i)).replace('&', QStringLiteral("&&")));
    m_sep->setVisible(c.count() > 0);
}
