#pragma once
// The page clipboard of one tree control: up to ten page numbers with the
// captions their nodes had when copied, newest first. It is the menu model of
// the hosting window's paste submenu: the host lists entries 0..count()-1 and
// a click on entry i calls the tree's trIns(i, caption(i), "*"). eChanged tells
// the host to rebuild its entries; uTrXClipMenu does that for a QMenu.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;
class uTrX;

class uTrXClip : public QObject {
    Q_OBJECT
public:
    static constexpr int nSlots = 10;

    using QObject::QObject;

    int count() const { return int(m_no.size()); }
    qint32 slot(int i) const { return m_no.value(i); } // 0 = empty
    QString caption(int i) const { return m_sz.value(i); }
    bool contains(qint32 no) const { return m_no.contains(no); }

    // Puts a page at the front; a page already held changes nothing. With ten
    // pages held the oldest falls out. True when the clipboard changed.
    bool push(qint32 no, const QString& sz);
    void clear();

signals:
    void eChanged();

private:
    QList<qint32> m_no;
    QList<QString> m_sz;
};

// Keeps a host's paste submenu in step with a tree's clipboard: a separator
// shown once a page is held, then one action per entry after it. The host
// passes its submenu and the action the entries follow (its picker item).
class uTrXClipMenu : public QObject {
    Q_OBJECT
public:
    uTrXClipMenu(uTrX* tree, QMenu* menu, QAction* after);

    QAction* separator() const { return m_sep; }
    QList<QAction*> entries() const { return m_acts; }

private:
    void rebuild();

    QPointer<uTrX> m_tree;
    QPointer<QMenu> m_menu;
    QAction* m_sep = nullptr;
    QList<QAction*> m_acts;
};
