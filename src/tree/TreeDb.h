#pragma once
// The page placements (tbTree rows) as the tree controls read and write them,
// without widgets: the children of a page, captions, order, new and removed
// placements, the original mark, and the upward walks, which all guard against
// cycles of placements.
//
// Page numbers are 32-bit; 0 is the top level. Writes stamp dyUdt of the row
// they change. Failures are quiet (the database layer reports a read-only
// database); each write returns its success.
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

namespace TreeDb {

// One child placement with what its node needs.
struct Child {
    qint32 no = 0;
    QString sz;
    bool lnk = false;
    bool cod = false; // the page's children form a dated list
    bool hogo = false;
    bool hide = false; // boHide 1 (2 is the site tools' mark, not shown)
    bool hasCh = false; // the page has placements below it
};
// The children of page p in their order (inSrt, then page number); placements
// whose page is missing from msDoc are left out.
QList<Child> Children(qint32 p);

// The children of page p read a batch at a time, in the order of Children:
// each batch is one range of the folder's index, so the first screen of a
// folder of any width costs one small read. A child whose placement moved
// while the folder was being read comes once, where it was first met.
class ChildReader {
public:
    explicit ChildReader(qint32 p = 0) : m_p(p) { }
    qint32 parent() const { return m_p; }
    bool done() const { return m_phase >= 2; }
    // Up to n more children; n <= 0: all the rest.
    QList<Child> next(int n);
    // Child c of the folder was read already.
    bool seen(qint32 c) const { return m_seen.contains(c); }

private:
    QList<Child> readPhase(int n);

    qint32 m_p;
    int m_phase = 0; // 0 and 1: the rows with an order value and those without, in the engine's order
    bool m_started = false;
    qint64 m_srt = 0; // the last row read: its order value and page
    qint32 m_c = 0;
    QSet<qint32> m_seen;
};
bool HasChildren(qint32 p);

// A child of a dated-list page with the date of its page's last save.
struct Dated {
    qint32 no = 0;
    QString sz;
    QDateTime dy;
};
// Newest save first; a page never saved comes last.
QList<Dated> DatedChildren(qint32 p);

// The caption of placement (p, c); null when there is no such placement.
QString Caption(qint32 p, qint32 c);
bool SetCaption(qint32 p, qint32 c, const QString& sz);
bool SetOrder(qint32 p, qint32 c, int srt);
// A new placement (boHide and boHogo 0).
bool Insert(qint32 p, qint32 c, int srt, const QString& sz, bool lnk);
// Deletes one placement. When it was the page's original and other placements
// remain, the oldest of them becomes the original.
bool Delete(qint32 p, qint32 c);
// Makes (p, c) a link and the page's oldest other placement its original (when
// there is one).
bool HandOnOrigin(qint32 p, qint32 c);
// Makes (p, c) the page's only original placement.
bool SetOrigin(qint32 p, qint32 c);

int Placements(qint32 p, qint32 c); // 0 or 1
int Originals(qint32 c);
bool IsOriginal(qint32 p, qint32 c);
bool PageExists(qint32 c);
bool Cod(qint32 c); // msDoc.boCod = 1
bool SetCod(qint32 c, bool on);
// boLnk of (p, c) and boCod of c; false when the placement is missing.
bool LnkCod(qint32 p, qint32 c, bool& lnk, bool& cod);
int Hide(qint32 p, qint32 c); // boHide; 0 when the row is missing
// The parent of c's original placement; -1 when c has none.
qint32 OrgParent(qint32 c);
// The parent of any placement of c, as the database gives it first; -1 when none.
qint32 AnyParent(qint32 c);
// The lowest parent of c other than p; false when c has no other placement.
bool OtherParent(qint32 c, qint32 p, qint32& other);
// True when page c is p or stands above p through any chain of placements:
// placing c under p would make a cycle.
bool IsAboveOrSelf(qint32 c, qint32 p);
// What the user is told when a placement would make such a cycle.
inline const QString kMsgCycle = QStringLiteral("ﾍﾟｰｼﾞをそのﾍﾟｰｼﾞ自身やその下位のﾍﾟｰｼﾞの下に置くことはできません");

// A transaction around several writes: it commits only when asked, and rolls
// back otherwise. Inside a transaction of the caller it joins that one.
class Tran {
public:
    Tran();
    ~Tran();
    bool commit();
    void rollback();
    Tran(const Tran&) = delete;
    Tran& operator=(const Tran&) = delete;

private:
    bool m_own = false;
    bool m_done = false;
};

// True when the shared database refuses writes (the layer has told the user).
bool ReadOnly();

} // namespace TreeDb
