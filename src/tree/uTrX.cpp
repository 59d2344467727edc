/*
 * Shows a database's pages as a tree, with a dated list, a search and a history beside it.
 * SetNodes() reads a level and makeNodes() turns its rows into nodes batch by batch; rows still
 * waiting are held in m_rest under their parent, and code that needs all siblings calls
 * fillChildren() first. A click runs through SlctNd(), where the host may refuse, to ShowNd(),
 * which sends eSetDoc. m_ky finds nodes by key, m_newNd is a new page without a stored place, and
 * m_srt collects the parents whose order is to be stored. These hold node pointers or keys, so
 * they must be kept in step whenever nodes are deleted.
 */
#include "tree/uTrX.h"

#include "tree/TreeDb.h"
#include "tree/TreeSearch.h"
#include "tree/uTrXData.h"
#include "tree/uTrXImg.h"
#include "tree/uTrXViews.h"

#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptRun.h"
#include "core/shared/Usr.h"
#include "core/shared/Vb.h"
#include "core/TitleText.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QScrollBar>
#include <QTreeWidgetItemIterator>
#include <functional>

using namespace uTrXData;

namespace {
// Enter in the search box searches once: the line edit hands an Enter on to the
// box, which hands it back (a second returnPressed) and activates the word as
// well; the key is taken here before any of that. A real key reaches the box
// first (the line edit's focus proxy), which passes it to the line edit past
// the line edit's filters: the box is watched too.
class EnterKey : public QObject {
public:
    EnterKey(QObject* parent, std::function<void()> fn) : QObject(parent), m_fn(std::move(fn)) { }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            // Returning true ends the handling of the key, so neither the box nor the line edit
            // sees this Enter.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_fn();
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_fn;
};
} // namespace

namespace uTrXData {

// Turns twips into pixels and cuts negative sizes to 0.
int px(double twips) { return qMax(0, qRound(twips / Usr::TwipsPerPixelX())); }

// Accepts 1 to 2147483647 and leaves no untouched otherwise. The root's "0" is refused too, so
// callers that allow the root test for it themselves or start from a variable set to 0.
bool isPageNo(const QString& s, qint32& no)
{
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    if (!ok || v <= 0 || v > std::numeric_limits<qint32>::max())
        return false;
    no = qint32(v);
    return true;
}

// Returns a copy of the list, so a caller may add or remove children while going through it. Rows
// still waiting in m_rest are not included.
QList<QTreeWidgetItem*> childrenOf(const QTreeWidgetItem* it)
{
    QList<QTreeWidgetItem*> l;
    for (int i = 0; i < it->childCount(); ++i)
        l << it->child(i);
    return l;
}

} // namespace uTrXData

// Goes down the nodes of a level in display order; the children of a node are
// visited only where enter(node) says so.
void uTrX::walkDown(const QList<QTreeWidgetItem*>& level, const std::function<bool(QTreeWidgetItem*)>& enter) const
{
    // enter() runs before the children are listed, so it may load them itself, as SetExpIds()
    // does. Waiting rows are made into nodes only for the branches that are entered.
    for (QTreeWidgetItem* it : level)
        if (enter(it)) {
            fillChildren(it);
            walkDown(childrenOf(it), enter);
        }
}

uTrX::uTrX(QWidget* parent) : QWidget(parent)
{
    stTab = new QTabBar(this);
    stTab->addTab(uTrXImg::icon("tree"), QStringLiteral("文脈"));
    stTab->addTab(uTrXImg::icon("find"), QStringLiteral("検索"));
    stTab->addTab(uTrXImg::icon("rireki"), QStringLiteral("履歴"));
    stTab->setTabToolTip(0, QStringLiteral("文書構成で参照"));
    stTab->setTabToolTip(1, QStringLiteral("指定文字を含む文書を検索"));
    stTab->setTabToolTip(2, QStringLiteral("最近表示した文書"));
    stTab->setExpanding(false);

    frTree = new QWidget(this);
    trView = new uTrXView(frTree);
    trView->setColumnCount(1);
    trView->setHeaderHidden(true);
    trView->setRootIsDecorated(true);
    trView->setUniformRowHeights(true);
    trView->setSelectionMode(QAbstractItemView::SingleSelection);
    trView->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    trView->setIconSize(QSize(16, 16));
    auto* ed = new uTrXCaptionEdit(trView);
    ed->view = trView;
    ed->onEdited = [this](QTreeWidgetItem* it, const QString& t) { afterLabelEdit(it, t); };
    trView->setItemDelegate(ed);

    lsCod = new uTrXView(frTree);
    lsCod->setColumnCount(2);
    lsCod->setHeaderHidden(true);
    lsCod->setRootIsDecorated(false);
    lsCod->setSelectionMode(QAbstractItemView::SingleSelection);
    lsCod->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lsCod->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lsCod->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    lsCod->header()->setStretchLastSection(false);
    lsCod->hide();

    frFind = new QWidget(this);
    cmbFind = new QComboBox(frFind);
    cmbFind->setEditable(true);
    cmbFind->setInsertPolicy(QComboBox::NoInsert);
    cmbFind->setCompleter(nullptr);
    cmFind = new QPushButton(QStringLiteral("検索"), frFind);
    lsFind = new uTrXList(frFind);
    frFind->hide();

    frRcnt = new QWidget(this);
    lsRsnt = new uTrXList(frRcnt);
    cmClrRsnt = new QPushButton(QStringLiteral("履歴のｸﾘｱ"), frRcnt);
    frRcnt->hide();

    trView->onRelease = [this](Qt::MouseButton b) {
        if (b == Qt::RightButton) {
            emit eRightClick(true);
            return;
        }
        // Lets pending events run, so that the selection read next is the one after the click.
        QCoreApplication::processEvents();
        SlctNd(selNd());
    };
    trView->onEnter = [this] { SlctNd(selNd()); };
    connect(trView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) {
        // A folder shown closed has children in the database: read them when
        // the user opens it by its button.
        if (it->childCount() == 0 && it->data(0, RCh).toInt() == 1 && !isCod(it))
            loadChildren(it);
        SetNdImg(it, 2);
    });
    connect(trView, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* it) { SetNdImg(it, 1); });
    // Growth hangs on scrolling and on expanding, since opening a folder can bring the end of its
    // made nodes into view without any scrolling.
    connect(trView->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { growVisible(); });
    connect(trView, &QTreeWidget::itemExpanded, this, [this] { growVisible(); });

    lsCod->onRelease = [this](Qt::MouseButton b) {
        if (b == Qt::RightButton)
            emit eRightClick(false);
        else if (b == Qt::LeftButton)
            lsCodClick();
    };
    lsFind->onPick = [this] { openFound(); };
    lsRsnt->onPick = [this] { openRecent(); };
    auto* enter = new EnterKey(cmbFind, [this] { FindDoc(); });
    cmbFind->installEventFilter(enter);
    cmbFind->lineEdit()->installEventFilter(enter);
    connect(cmbFind, &QComboBox::textActivated, this, [this] { FindDoc(); });
    connect(cmFind, &QPushButton::clicked, this, [this] { FindDoc(); });
    m_search = new TreeSearch(this);
    connect(m_search, &TreeSearch::rows, lsFind->rows(), &uTrXPageRows::appendRows);
    connect(m_search, &TreeSearch::finished, this, [this](int n, bool read) {
        // A search the database could not answer is no search with no hits.
        emit eFmMsg(read ? Vb::toFullDigits(QString::number(n)) + QStringLiteral(" 件候補がありました")
                         : QStringLiteral("ﾃﾞｰﾀｰﾍﾞｰｽを読めなかったため、検索できませんでした"));
    });
    connect(cmClrRsnt, &QPushButton::clicked, lsRsnt, &uTrXList::clear);
    // Tab indexes start at 0 and frames at 1; an index of -1 means no current tab and is passed
    // over.
    connect(stTab, &QTabBar::currentChanged, this, [this](int i) {
        if (i >= 0)
            SetFrame(i + 1, false);
    });
    // A host's setFocus() reaches the tree.
    setFocusProxy(trView);
    resize(300, 400);
}

uTrX::~uTrX() = default;

void uTrX::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    m_busy = false;
}

void uTrX::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (gBusy)
        return;
    StSize();
    SetFrame(m_tab, true);
}

// --- node store -----------------------------------------------------------------

QString uTrX::KyToNo(const QString& key)
{
    // Takes the page number out of a key: "N7-42" gives "42" and the Root key "N-0" gives "0". A
    // key without a dash is returned whole.
    if (key == QLatin1String("0"))
        return key;
    const qsizetype i = key.indexOf('-');
    return i < 0 ? key : key.mid(i + 1);
}

QString uTrX::keyOf(const QTreeWidgetItem* it) { return it ? it->data(0, RKey).toString() : QString(); }

QString uTrX::MakeKy(const QString& kind, const QString& page)
{
    // The running count keeps keys apart when the same page stands at several places: page 42 may
    // appear as "N7-42" and "L9-42".
    return kind + QString::number(m_kyCnt++) + '-' + page;
}

QTreeWidgetItem* uTrX::node(const QString& key) const
{
    // A key missing from the map makes all waiting rows into nodes before the second look, so a
    // lookup that fails costs a full fill of the levels read so far.
    if (!m_ky.contains(key))
        fillAllNodes();
    return m_ky.value(key);
}

// Inserts a node at index, or at the end when index is negative. The waiting siblings are made
// first; without that, an index would count only part of the level and an appended node would land
// in the middle.
QTreeWidgetItem* uTrX::addNd(QTreeWidgetItem* parent, int index, const QString& key, const QString& caption)
{
    fillChildren(parent);
    auto* it = new QTreeWidgetItem(QStringList{caption});
    it->setData(0, RKey, key);
    // -1 means that no kind is set yet, and imgKey() gives no icon for it. Callers follow with
    // setKind().
    it->setData(0, RCh, -1);
    it->setFlags(it->flags() | Qt::ItemIsEditable);
    m_ky.insert(key, it);
    if (parent)
        parent->insertChild(index < 0 ? parent->childCount() : index, it);
    else
        trView->insertTopLevelItem(index < 0 ? trView->topLevelItemCount() : index, it);
    return it;
}

// Deletes a node with its whole subtree, after taking each node out of the map, the waiting rows
// and m_newNd. Going through delete alone would leave pointers to dead nodes there.
void uTrX::rmNd(QTreeWidgetItem* it)
{
    if (!it)
        return;
    QList<QTreeWidgetItem*> todo{it};
    while (!todo.isEmpty()) {
        QTreeWidgetItem* x = todo.takeLast();
        const QString k = keyOf(x);
        // The entry goes only if it still points to this node; the key may by now belong to
        // another one.
        if (m_ky.value(k) == x)
            m_ky.remove(k);
        if (x == m_newNd)
            m_newNd = nullptr;
        // fillAllNodes() uses the keys of m_rest as parents, so a deleted parent must not stay
        // among them.
        m_rest.remove(x);
        for (int i = 0; i < x->childCount(); ++i)
            todo << x->child(i);
    }
    delete it;
}

void uTrX::reKey(QTreeWidgetItem* it, const QString& key)
{
    const QString old = keyOf(it);
    if (m_ky.value(old) == it)
        m_ky.remove(old);
    it->setData(0, RKey, key);
    m_ky.insert(key, it);
}

QTreeWidgetItem* uTrX::selNd() const
{
    // Asks for the selection and not the current item, so a cleared selection gives null even if
    // the view still has a current item.
    const QList<QTreeWidgetItem*> l = trView->selectedItems();
    return l.isEmpty() ? nullptr : l.first();
}

void uTrX::select(QTreeWidgetItem* it)
{
    trView->setCurrentItem(it);
    bool shown = true;
    // scrollToItem() would open closed parents, so the view scrolls only when all of them are
    // expanded already.
    for (QTreeWidgetItem* p = it ? it->parent() : nullptr; p; p = p->parent())
        shown = shown && p->isExpanded();
    if (it && shown)
        trView->scrollToItem(it);
}

QList<QTreeWidgetItem*> uTrX::allNodes() const
{
    fillAllNodes();
    return madeNodes();
}

QList<QTreeWidgetItem*> uTrX::madeNodes() const
{
    QList<QTreeWidgetItem*> l;
    for (QTreeWidgetItemIterator i(trView); *i; ++i)
        l << *i;
    return l;
}

// The node itself is part of the list. A null node gives an empty list, which lets walks from
// firstNode() run over an empty tree without a test.
QList<QTreeWidgetItem*> uTrX::siblings(const QTreeWidgetItem* it) const
{
    QList<QTreeWidgetItem*> l;
    if (!it)
        return l;
    fillChildren(it->parent());
    if (QTreeWidgetItem* p = it->parent())
        return childrenOf(p);
    for (int i = 0; i < trView->topLevelItemCount(); ++i)
        l << trView->topLevelItem(i);
    return l;
}

QTreeWidgetItem* uTrX::firstNode() const { return trView->topLevelItem(0); }

// A top-level node has parent "0", and so has a node directly under the Root node, whose key ends
// in 0.
QString uTrX::parentNo(const QTreeWidgetItem* it) const
{
    return it && it->parent() ? KyToNo(keyOf(it->parent())) : QStringLiteral("0");
}

// Parent page and page, such as "5-12". Unlike a key, this id holds no count and so still fits
// after the tree has been rebuilt.
QString uTrX::GetNdId(const QTreeWidgetItem* it) const { return parentNo(it) + '-' + KyToNo(keyOf(it)); }

// If page 5 is shown at two places, its child 12 has the same id at both; the first in display
// order is returned.
QTreeWidgetItem* uTrX::byNodeId(const QString& id) const
{
    fillAllNodes();
    for (QTreeWidgetItemIterator i(trView); *i; ++i)
        if (GetNdId(*i) == id)
            return *i;
    return nullptr;
}

// --- looks ------------------------------------------------------------------------

bool uTrX::isLnk(const QTreeWidgetItem* it) { return it && it->data(0, RLnk).toBool(); }
bool uTrX::isCod(const QTreeWidgetItem* it) { return it && it->data(0, RCod).toBool(); }
bool uTrX::isHogo(const QTreeWidgetItem* it) { return it && it->data(0, RHogo).toBool(); }
bool uTrX::isHide(const QTreeWidgetItem* it) { return it && it->data(0, RHide).toBool(); }
bool uTrX::isCut(const QTreeWidgetItem* it) { return it && it->data(0, RCut).toBool(); }

QString uTrX::imgKey(const QTreeWidgetItem* it) const
{
    if (!it)
        return QString();
    const int ch = it->data(0, RCh).toInt();
    // Keys with X belong to tag nodes, which have their own pair of images and no link or dated
    // form.
    if (keyOf(it).startsWith('X'))
        return ch == 2 ? QStringLiteral("tgopn") : QStringLiteral("tgcls");
    const QString pre = isLnk(it) ? QStringLiteral("lk") : QStringLiteral("nd");
    if (isCod(it))
        return pre + QStringLiteral("cod");
    if (ch < 0)
        return QString();
    // For example, a link with closed children gives "lkcls" and an original without children
    // gives "ndlef".
    return pre + (ch == 2 ? QStringLiteral("opn") : ch == 1 ? QStringLiteral("cls") : QStringLiteral("lef"));
}

// Link, dated list and child state are stored together, because the icon and the expand button
// follow from them. ch is 2 for open, 1 for closed, 0 for no children and -1 for not set. The icon
// is read from the stored values, so it comes after them.
void uTrX::setKind(QTreeWidgetItem* it, bool lnk, bool cod, int ch)
{
    it->setData(0, RLnk, lnk);
    it->setData(0, RCod, cod);
    it->setData(0, RCh, ch);
    it->setIcon(0, uTrXImg::icon(imgKey(it)));
    // A closed folder whose children are not read yet still offers its button.
    it->setChildIndicatorPolicy(ch == 1 && !cod ? QTreeWidgetItem::ShowIndicator
                                                : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void uTrX::setLoaded(QTreeWidgetItem* it, bool lnk, qint32 page, bool cod, int hasCh)
{
    int ch = 0;
    // A negative hasCh means that the caller does not know, and the database is asked. A dated
    // list is not treated as a folder, whatever it holds.
    if (!cod)
        ch = (hasCh < 0 ? TreeDb::HasChildren(page) : hasCh != 0) ? 1 : 0;
    setKind(it, lnk, cod, ch);
}

void uTrX::SetNdImg(QTreeWidgetItem* it, int mode)
{
    if (it)
        setKind(it, isLnk(it), isCod(it), mode);
}

void uTrX::paint(QTreeWidgetItem* it)
{
    // The cut colour wins over the protected one, as both use the text colour. The hidden mark
    // uses the background and so can show together with either. An empty QVariant gives the view's
    // own colour back.
    if (isCut(it))
        it->setForeground(0, kCut);
    else if (isHogo(it))
        it->setForeground(0, kHogo);
    else
        it->setData(0, Qt::ForegroundRole, QVariant());
    if (isHide(it))
        it->setBackground(0, kHide);
    else
        it->setData(0, Qt::BackgroundRole, QVariant());
}

// --- loading ------------------------------------------------------------------------

void uTrX::SetNodes(const QString& sKy, bool bShwRt)
{
    const QString p = KyToNo(sKy);
    qint32 pn = 0;
    // pn stays 0 for the root; anything else that is no page number reads nothing.
    if (p != QLatin1String("0") && !isPageNo(p, pn))
        return;
    QTreeWidgetItem* parent = nullptr;
    if (bShwRt) {
        parent = addNd(nullptr, -1, QStringLiteral("N-0"), QStringLiteral("Root"));
        // The count starts again only with a fresh tree; restarting it beside existing nodes could
        // give two nodes the same key.
        m_kyCnt = 0;
    } else if (trView->topLevelItemCount() > 0) {
        // In a tree that has nodes already, the key must belong to one of them, otherwise nothing
        // is read.
        parent = node(sKy);
        if (!parent)
            return;
    } else {
        m_kyCnt = 0;
    }
    // A level read again follows the rows still waiting from the first read.
    fillChildren(parent);
    m_rest[parent].more = TreeDb::ChildReader(pn);
    // Makes only the first batch. The reader stays in m_rest, and growVisible() or fillChildren()
    // fetches the rest when it is needed.
    makeNodes(parent, kNodeBatch);
    if (bShwRt)
        parent->setExpanded(true);
    // a database's tree is shown: its first search need not wait for the opening
    if (pn == 0)
        m_search->warm();
}

// Makes up to count waiting rows of a parent into nodes, or all of them when count is negative. A
// null parent stands for the top level.
void uTrX::makeNodes(QTreeWidgetItem* parent, qsizetype count)
{
    const auto rest = m_rest.find(parent);
    if (rest == m_rest.end())
        return;
    // Reads only what the waiting rows do not cover: with a count of 200 and 50 rows at hand, 150
    // are asked for.
    if (count < 0 || rest->rows.size() < count)
        rest->rows += rest->more.next(count < 0 ? 0 : int(count - rest->rows.size()));
    const QList<TreeDb::Child> rows = rest->rows.mid(0, count);
    rest->rows.remove(0, rows.size());
    // The entry goes once no row is left. This is what ends the loop in fillAllNodes(), and rest
    // must not be used after it.
    if (rest->rows.isEmpty() && rest->more.done())
        m_rest.erase(rest);
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const TreeDb::Child& c : rows) {
        const QString key = MakeKy(c.lnk ? QStringLiteral("L") : QStringLiteral("N"), QString::number(c.no));
        auto* it = new QTreeWidgetItem(QStringList{c.sz});
        it->setFlags(it->flags() | Qt::ItemIsEditable);
        it->setData(0, RKey, key);
        it->setData(0, RHogo, c.hogo);
        it->setData(0, RHide, c.hide);
        // The child mark came with the row, so setLoaded() need not ask the database for each
        // node.
        setLoaded(it, c.lnk, c.no, c.cod, c.hasCh ? 1 : 0);
        paint(it);
        m_ky.insert(key, it);
        items << it;
    }
    // The nodes are built outside the view and added in one call, so the view handles one
    // insertion for the batch instead of one for each row.
    if (parent)
        parent->addChildren(items);
    else
        trView->addTopLevelItems(items);
}

// Making the waiting nodes changes what the view holds, not what it shows of
// the tree: the const walks may ask for it.
void uTrX::fillChildren(const QTreeWidgetItem* parent) const
{
    auto* p = const_cast<QTreeWidgetItem*>(parent);
    if (m_rest.contains(p))
        const_cast<uTrX*>(this)->makeNodes(p, -1);
}

void uTrX::fillAllNodes() const
{
    // Takes the first key afresh in each round, because every fill removes its entry from m_rest.
    while (!m_rest.isEmpty())
        fillChildren(m_rest.constBegin().key());
}

// The next batch of every wide folder whose last node made so far is on the
// screen or near it.
void uTrX::growVisible()
{
    // With a view 300 pixels high, a folder grows when its last node starts above 600, one screen
    // beyond the visible part.
    const int reach = trView->viewport()->height() * 2;
    // Runs again after any growth, as the new last node may still lie within reach.
    for (bool grew = true; grew;) {
        grew = false;
        // keys() is a copy, which matters because makeNodes() may erase entries during the loop.
        for (QTreeWidgetItem* p : m_rest.keys()) {
            const int n = p ? p->childCount() : trView->topLevelItemCount();
            QTreeWidgetItem* last = n == 0 ? nullptr : p ? p->child(n - 1) : trView->topLevelItem(n - 1);
            const QRect r = last ? trView->visualItemRect(last) : QRect();
            // A node inside a closed folder has no valid rectangle, so its folder waits until it
            // is opened.
            if (r.isValid() && r.top() < reach) {
                makeNodes(p, kNodeBatch);
                grew = true;
            }
        }
    }
}

void uTrX::loadChildren(QTreeWidgetItem* it)
{
    if (it && it->childCount() == 0)
        SetNodes(keyOf(it), false);
}

// --- opening and showing ------------------------------------------------------------

void uTrX::SlctNd(QTreeWidgetItem* it)
{
    if (!it)
        return;
    bool cancel = false;
    // The host answers through the reference, so the slot must have run before emit returns; a
    // queued connection would not do.
    emit eChkMove(cancel);
    // With a dated list open, a refusal sends the focus back to the list. In the tree it moves the
    // selection back to the page the host still shows.
    if (m_cod) {
        if (cancel) {
            emit eFmMsg(QStringLiteral("新規ﾍﾟｰｼﾞを編集して下さい"));
            lsCod->setFocus();
            return;
        }
        if (m_newEnt) {
            emit eFmMsg(kMsgDiscard);
            m_newEnt = false;
        }
        ShowNd(it);
        return;
    }
    if (cancel) {
        // The click has already moved the selection, so it is put back to the pending page or to
        // the last noted key.
        select(m_newNd ? m_newNd : node(m_curKy));
        return;
    }
    // The pending new page itself is already what the host shows.
    if (it == m_newNd)
        return;
    if (m_newNd) {
        emit eFmMsg(kMsgDiscard);
        // Dropped without showing a neighbour, because the clicked page is shown right after.
        DelNewNd(m_newNd, false);
        m_newNd = nullptr;
    }
    ShowNd(it);
}

void uTrX::ShowNd(QTreeWidgetItem* it)
{
    if (!it)
        return;
    // Showing a page lets events through (its status line): the end of a session
    // asked meanwhile waits until the page shows, its database still open.
    const Prompt::Nested showing({});
    select(it);
    // The values are copied now, since events run further down and the signal at the end must not
    // depend on the node still being there.
    const QString key = keyOf(it);
    const QString sNo = KyToNo(key);
    const QString sNoP = parentNo(it);
    const QString sSz = it->text(0);
    const bool bHg = isHogo(it);
    const int iJb = key.startsWith('X') ? 1 : 0;
    const bool cod = isCod(it);
    // The frames change only when going between a plain page and a dated list.
    if (cod != m_cod) {
        m_cod = cod;
        if (!m_noRcnt)
            SetFrame(1, false);
    }
    if (!m_cod) {
        // A node without children is read again each time it is shown, so pages added under it
        // meanwhile appear.
        if (it->childCount() == 0) {
            SetNodes(key, false);
            QCoreApplication::processEvents();
        }
    } else if (!m_noRcnt) {
        SetCodLst(key);
    }
    emit eSetDoc(sNoP, sNo, sSz, iJb, bHg);
}

void uTrX::DelNewNd(QTreeWidgetItem* it, bool bShow, QTreeWidgetItem* backTo)
{
    if (!it)
        return;
    QTreeWidgetItem* par = it->parent();
    // The parent loses its last child and becomes a leaf again.
    if (par && par->childCount() == 1)
        SetNdImg(par, 0);
    // Must come before the node is deleted, because the entry is made from its parent.
    AddSrtPr(it);
    // When the selection goes with the node, the next sibling takes it, else
    // the previous one, else the parent; or the node named by the caller.
    QTreeWidgetItem* sel = selNd();
    bool gone = false;
    // The selection also goes when it lies anywhere below the deleted node, so all its parents are
    // compared.
    for (QTreeWidgetItem* x = sel; x; x = x->parent())
        gone = gone || x == it;
    QTreeWidgetItem* next = sel;
    if (gone && backTo && backTo != it) {
        next = backTo;
    } else if (gone) {
        const QList<QTreeWidgetItem*> sibs = siblings(it);
        const int i = int(sibs.indexOf(it));
        next = i + 1 < sibs.size() ? sibs[i + 1] : i > 0 ? sibs[i - 1] : par;
    }
    rmNd(it);
    if (gone) {
        trView->clearSelection();
        if (next)
            select(next);
    }
    if (!bShow)
        return;
    // When no node is left, iJb 3 with empty values tells the host that there is no page to show.
    if (QTreeWidgetItem* s = selNd())
        ShowNd(s);
    else
        emit eSetDoc(QString(), QString(), QString(), 3, false);
}

// Notes the parent whose children need their order stored, once only. "-1" stands for the top
// level, which has no parent node.
void uTrX::AddSrtPr(const QTreeWidgetItem* it)
{
    const QString id = it && it->parent() ? keyOf(it->parent()) : QStringLiteral("-1");
    if (!m_srt.contains(id))
        m_srt << id;
}

QStringList uTrX::srtSet() const
{
    QStringList ids;
    for (const QString& k : m_srt) {
        // Keys are turned into ids of the form "5-12". The top-level mark, and a key whose node is
        // gone, are passed on unchanged.
        const QTreeWidgetItem* it = k == QLatin1String("-1") ? nullptr : node(k);
        ids << (it ? GetNdId(it) : k);
    }
    return ids;
}

// --- captions -----------------------------------------------------------------------

void uTrX::afterLabelEdit(QTreeWidgetItem* it, const QString& text)
{
    QString t = text.trimmed();
    T_HtmMoji(t);
    // An emptied caption is ignored, and the node keeps its old text.
    if (t.isEmpty())
        return;
    QString sp, sc;
    bool lnk = false;
    GetPrCdNo(sp, sc, lnk, keyOf(it));
    qint32 c = 0, p = 0;
    // Parent "0" is allowed apart from the number test, as isPageNo() refuses it; p then stays 0.
    if (!isPageNo(sc, c) || !(sp == QLatin1String("0") || isPageNo(sp, p)))
        return;
    // The node shows what is stored.
    if (TreeDb::SetCaption(p, c, t))
        it->setText(0, t);
}

void uTrX::UdtNd(QString& sSz, const QString& sSzB, qint32 nNo)
{
    // Changes the caller's string itself, so the title in the editor and the one in the tree
    // agree.
    T_HtmMoji(sSz);
    if (m_cod)
        UdtNdCd(sSz, sSzB, nNo);
    else
        UdtNdTr(sSz, sSzB, nNo);
}

// Brings a page's new title into the tree. Without a pending page, the captions equal to the old
// title follow; with one, the title belongs to the pending page, which gets its first stored place
// here.
void uTrX::UdtNdTr(const QString& sSz, const QString& sSzB, qint32 nNo)
{
    if (!m_newNd) {
        if (sSz == sSzB)
            return;
        // Only a caption equal to the old title is replaced. If page 12 is placed as "A" and as
        // "B" and its title changes from "A" to "C", the second placement keeps "B".
        for (QTreeWidgetItem* it : madeNodes()) {
            qint32 c = 0, p = 0;
            if (!isPageNo(KyToNo(keyOf(it)), c) || c != nNo || it->text(0) != sSzB)
                continue;
            it->setText(0, sSz);
            // For a top-level node the call fails and p stays 0, which is the parent number stored
            // for that level.
            isPageNo(parentNo(it), p);
            if (!TreeDb::SetCaption(p, nNo, sSz))
                return;
        }
        // The rows of wide folders not made into nodes yet take the title too.
        for (auto rest = m_rest.begin(); rest != m_rest.end(); ++rest) {
            qint32 p = 0;
            if (rest.key())
                isPageNo(KyToNo(keyOf(rest.key())), p);
            for (TreeDb::Child& c : rest->rows)
                if (c.no == nNo && c.sz == sSzB) {
                    c.sz = sSz;
                    if (!TreeDb::SetCaption(p, nNo, sSz))
                        return;
                }
            // and the placement not read yet, which will be read with its new caption
            if (!rest->more.done() && !rest->more.seen(nNo) && TreeDb::Placements(p, nNo) > 0
                && TreeDb::Caption(p, nNo) == sSzB && !TreeDb::SetCaption(p, nNo, sSz))
                return;
        }
        return;
    }
    QTreeWidgetItem* it = m_newNd;
    qint32 p = 0;
    isPageNo(parentNo(it), p);
    // Counted up at each attempt, so two new pages do not get the same place number from here.
    const int srt = m_newSrt++;
    it->setText(0, sSz);
    if (!TreeDb::Insert(p, nNo, srt, sSz, false)) {
        // The page is stored but has no place yet: it stays the pending new
        // page, and the next save tries again.
        if (!TreeDb::ReadOnly())
            Prompt::MsgBox(kMsgNewFail, Prompt::Exclamation);
        return;
    }
    // Only a stored page gets a regular key. m_curKy follows at once, because SlctNd() returns to
    // that key when the host refuses a move.
    const QString key = MakeKy(QStringLiteral("N"), QString::number(nNo));
    reKey(it, key);
    m_curKy = key;
    m_newNd = nullptr;
    // Its place among the siblings is stored now, not only at the next sort.
    trSort();
}

void uTrX::TagTree(const QString& sSz, const QString& sNo)
{
    QTreeWidgetItem* s = selNd();
    if (!s)
        return;
    // The existing children must be loaded before the search below, or a page already there would
    // be added again.
    if (!s->isExpanded()) {
        loadChildren(s);
        s->setExpanded(true);
    }
    fillChildren(s);
    for (int i = 0; i < s->childCount(); ++i) {
        QTreeWidgetItem* ch = s->child(i);
        if (ch->text(0) != sSz)
            continue;
        // Same caption and same page: the existing node is selected and nothing is added. If the
        // first child with that caption is another page, the search stops and a tag node is added.
        if (KyToNo(keyOf(ch)) == sNo) {
            select(ch);
            return;
        }
        break;
    }
    // The node exists in the view only; no placement is written here, and RefreshTree() will not
    // bring it back.
    QTreeWidgetItem* it = addNd(s, -1, MakeKy(QStringLiteral("X"), sNo), sSz);
    setKind(it, false, false, 1);
    if (s->childCount() == 1)
        s->setExpanded(true);
    emit eFmMsg(QStringLiteral("ﾀｸﾞ(文書ﾃﾞｰﾀｰﾍﾞｰｽ内のﾘﾝｸ)を挿入しました"));
    select(s);
    QCoreApplication::processEvents();
}

// --- whole tree -------------------------------------------------------------------

bool uTrX::RootSelect()
{
    if (trView->topLevelItemCount() == 0)
        return false;
    SlctNd(firstNode());
    return true;
}

// Empties the tree, the lists and all state tied to them. With bNsrt the pending sibling order is
// dropped; otherwise it is stored first, while the nodes it refers to still exist.
void uTrX::ClearItem(bool bNsrt)
{
    if (!bNsrt)
        trSort();
    const bool was = m_busy;
    m_busy = true;
    // Emptied before the view deletes its nodes, so that a slot running during clear() finds no
    // pointer to a dead one.
    m_ky.clear();
    m_rest.clear();
    m_newNd = nullptr;
    trView->clear();
    // Stopped before the list is emptied, so that rows of the old search do not arrive in the
    // cleared list.
    m_search->cancel();
    lsFind->clear();
    lsRsnt->clear();
    // The dated list belongs to the tree that goes: a click on it must not
    // open a page number of another database.
    m_cod = false;
    m_newEnt = false;
    m_curCdKy.clear();
    lsCod->clear();
    SetFrame(0, true);
    // Puts the former value back instead of false, because a caller may have set the mark itself.
    m_busy = was;
    m_srt.clear();
    m_hist.clear();
    m_cut.clear();
    m_clip.clear();
}

void uTrX::RefreshTree()
{
    m_busy = true;
    QTreeWidgetItem* sel = selNd();
    // Kept as an id, since the node and its key do not survive the rebuild.
    const QString selId = sel ? GetNdId(sel) : QString();
    const QString exp = GetExpIds();
    // The pending new page survives the rebuild at its place.
    QString newPar, newCap;
    int newAt = -1;
    if (m_newNd) {
        newPar = m_newNd->parent() ? GetNdId(m_newNd->parent()) : QString();
        // siblings() makes the waiting rows first, so the index counts the whole level and not
        // only the nodes made so far.
        newAt = int(siblings(m_newNd).indexOf(m_newNd));
        newCap = m_newNd->text(0);
    }
    const bool newSel = sel && sel == m_newNd;
    // Stores the order before the rows are read again; otherwise changes not yet written would
    // vanish from the view.
    trSort();
    m_ky.clear();
    m_rest.clear();
    m_newNd = nullptr;
    trView->clear();
    SetNodes(QStringLiteral("0"), false);
    // The nodes are opened before the pending page is put back, as its parent may lie in a branch
    // that is loaded only here.
    SetExpIds(exp);
    if (newAt >= 0) {
        QTreeWidgetItem* par = newPar.isEmpty() ? nullptr : byNodeId(newPar);
        fillChildren(par);
        const int n = par ? par->childCount() : trView->topLevelItemCount();
        // The level may have become shorter: a page that stood at 5 goes to the end, at 3, if only
        // three siblings are left.
        m_newNd = addNd(par, qMin(newAt, n), kNewNode, newCap);
        setKind(m_newNd, false, false, 0);
        if (par)
            par->setExpanded(true);
        // Its position is still not stored, so the parent is noted for the next sort.
        AddSrtPr(m_newNd);
    }
    if (newSel)
        select(m_newNd);
    else if (!selId.isEmpty())
        if (QTreeWidgetItem* it = byNodeId(selId))
            select(it);
    m_busy = false;
}

// Lists the open nodes from the top down, each id followed by a comma, as in "0-5,5-12,". The walk
// stops at a closed node, so open nodes hidden below it are not kept.
QString uTrX::GetExpIds() const
{
    QString out;
    walkDown(siblings(firstNode()), [&](QTreeWidgetItem* it) {
        // A node without children restores no differently expanded or not,
        // and asking the view costs a search of the level for each new node.
        if (it->childCount() == 0 || !it->isExpanded())
            return false;
        out += GetNdId(it) + ',';
        return true;
    });
    return out;
}

void uTrX::SetExpIds(const QString& list)
{
    const QString all = (',' + list).toLower();
    walkDown(siblings(firstNode()), [&](QTreeWidgetItem* it) {
        // The commas on both sides keep "5-1" from being found inside "5-12"; the one added in
        // front of the list serves its first entry.
        if (!all.contains(',' + GetNdId(it).toLower() + ','))
            return false;
        // The children must be read before the node can open, and the walk then continues into
        // them.
        loadChildren(it);
        if (it->childCount() == 0)
            return false;
        it->setExpanded(true);
        QCoreApplication::processEvents();
        return true;
    });
}

// --- small members ------------------------------------------------------------------

QString uTrX::SlctdKy() const { return keyOf(selNd()); }

void uTrX::SetTmpKy()
{
    // Without a selection the earlier key stays in place.
    if (QTreeWidgetItem* s = selNd())
        m_curKy = keyOf(s);
}

// Counts from 1 like the frames: 1 tree, 2 search, 3 history.
int uTrX::iTabNo() const { return stTab->currentIndex() + 1; }

void uTrX::StratEdt()
{
    QTreeWidgetItem* s = selNd();
    if (!s)
        return;
    select(s);
    // Works because nodes are made with the editable flag; the entered text comes back through the
    // delegate to afterLabelEdit().
    trView->editItem(s, 0);
}
