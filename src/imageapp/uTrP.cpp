/*
 * Keeps a folder tree and a file pane in step with each other and with the disk. Folder nodes
 * carry a number that is the key into both m_nodes and m_times, and a folder not yet read holds a
 * placeholder child until expandRead swaps it for the real subfolders. Choosing a folder runs
 * through ShwFls to StLst or StThmbFld, depending on bTmb; choosing a file in the pane ends in
 * eSlcFL, with its path kept in m_last. The global gBusy mutes the selection handlers while code
 * changes the views. The list stays empty until cOn has filled m_exts.
 */
#include "imageapp/uTrP.h"
#include "imageedit/uPcE.h"

#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/Vb.h"
#include "imageapp/FotrelSettings.h"
#include "imageapp/ThumbPane.h"
#include "imageapp/Usr.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The browser lists what the editor opens, and the formats it names though no
// codec reads them here.
const QString uTrP::kExts = uPcE::OpenExts() + QStringLiteral(";FPX;P21;SFC");

namespace {
constexpr int NoRole = Qt::UserRole; // node number, -1 for the placeholder
constexpr int PathRole = Qt::UserRole + 1; // the node's folder
constexpr int KeyRole = Qt::UserRole + 2; // the list item's key

// Being a function-local static, the slot is built on first use, so a registration works even
// during static initialisation. One slot serves all browsers in the process, and it is empty until
// SetLayoutDialog is called.
uTrP::LayoutDlg& layoutDlg()
{
    static uTrP::LayoutDlg f;
    return f;
}
uTrP::LargeWin& largeWin()
{
    static uTrP::LargeWin f;
    return f;
}

// Dot folders are the desktop's hidden folders.
QStringList subFolderNames(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::sort(names.begin(), names.end(), Usr::NameLess);
    return names;
}

// Stops at the first entry instead of listing the folder, since addNode asks this for each node it
// makes. A folder that cannot be read gets a placeholder too; expanding it then leaves the node
// without children, because AddSbFld returns early.
bool hasSubFolders(const QString& folder)
{
    const QFileInfo fi(folder);
    if (!fi.isReadable() || !fi.isExecutable())
        return true; // cannot tell: offer to expand
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot);
    return it.hasNext();
}

// The check keeps the root folder from doubling its slash: "/" and "home" give "/home", not
// "//home". setPath and StThmbFld compare joined paths as text, so both sides must be built this
// way.
QString joinPath(const QString& folder, const QString& name)
{
    return folder.endsWith('/') ? folder + name : folder + "/" + name;
}

// A folder's time moves when entries are added, removed or renamed, not when the content of a file
// in it is rewritten.
QDateTime folderTime(const QString& folder) { return QFileInfo(folder).lastModified(); }

// The time to store for a folder just read. Folder times move in clock ticks, so
// a change made within the tick of the reading would look unchanged: a time that
// recent is stored a little earlier, and the folder is read again next time.
QDateTime stamp(const QDateTime& t) { return t.msecsTo(QDateTime::currentDateTime()) < 2000 ? t.addMSecs(-1) : t; }

// Sets gBusy for the lifetime of the guard and restores it afterwards.
struct BusyGuard {
    // Saving the old value lets guards nest: an inner guard saves true and puts true back, so the
    // flag falls only when the outermost one ends.
    bool old = gBusy;
    BusyGuard() { gBusy = true; }
    ~BusyGuard() { gBusy = old; }
};
} // namespace

void uTrP::SetLayoutDialog(LayoutDlg fn) { layoutDlg() = std::move(fn); }
void uTrP::SetLargeWindow(LargeWin fn) { largeWin() = std::move(fn); }

uTrP::uTrP(QWidget* parent) : QWidget(parent)
{
    Drive1 = new QComboBox(this);
    Drive1->setObjectName("Drive1");
    cmFld = new QToolButton(this);
    cmFld->setObjectName("cmFld");
    cmFld->setText("…");
    cmFld->setToolTip("ﾌｫﾙﾀﾞの指定");
    auto* top = new QWidget(this);
    top->setObjectName("pDrive");
    auto* hl = new QHBoxLayout(top);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(2);
    hl->addWidget(Drive1, 1);
    hl->addWidget(cmFld);

    trView = new QTreeWidget(this);
    trView->setObjectName("pDir");
    trView->setHeaderHidden(true);
    trView->setColumnCount(1);

    lsFile = new QTreeWidget(this);
    lsFile->setObjectName("lsFile");
    lsFile->setColumnCount(3);
    lsFile->setHeaderLabels({"名前", "ｻｲｽﾞ", "更新日時"});
    lsFile->setRootIsDecorated(false);
    lsFile->setUniformRowHeights(true);
    lsFile->setAllColumnsShowFocus(true);
    // Goes through the twips setter, so the columns must already exist. At 15 twips per pixel the
    // widths come out as 176, 118 and 118 pixels.
    setSClWds("2646/1764/1764");

    IkThmb = new ThumbPane(this);
    IkThmb->setObjectName("IkThmb");
    pFile = new QStackedWidget(this);
    pFile->setObjectName("pFile");
    pFile->addWidget(lsFile);
    pFile->addWidget(IkThmb);

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName("Splitter");
    Splitter->setHandleWidth(5);
    Splitter->setChildrenCollapsible(false);
    Splitter->addWidget(trView);
    Splitter->addWidget(pFile);
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);

    auto* vl = new QVBoxLayout(this);
    vl->setContentsMargins(0, 0, 0, 0);
    vl->setSpacing(2);
    vl->addWidget(top);
    vl->addWidget(Splitter, 1);

    // Only set up here; showEvent starts the timer and hideEvent stops it, so a hidden browser
    // does not poll the disk.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (gRun)
            ChkFld();
    });

    fillDrives();
    connect(Drive1, &QComboBox::activated, this, &uTrP::onDrive);
    connect(cmFld, &QToolButton::clicked, this, &uTrP::F_GtFld);
    // Subfolders are read when a node is first opened. Later expansions find no placeholder, and
    // expandRead returns at once.
    connect(trView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) {
        it->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
        expandRead(it);
    });
    connect(trView, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* it) { it->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon)); });
    // With gBusy set, the code is moving the selection itself and refreshes the pane on its own
    // where needed.
    connect(trView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur) {
        if (cur && !gBusy)
            onTreeClick();
    });
    // A mouse click is taken here on release, while the handler below skips it because a button is
    // still down. Should both fire for one file, choose drops the repeat.
    connect(lsFile, &QTreeWidget::itemClicked, this, [this] { lsClick(); });
    connect(lsFile, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur) {
        // Moving with the keys chooses the file unless only Enter may.
        if (cur && !gBusy && !m_slcEnt && QApplication::mouseButtons() == Qt::NoButton)
            lsClick();
    });
    connect(IkThmb, &ThumbPane::chosen, this, &uTrP::onThumbChosen);
    connect(IkThmb, &ThumbPane::rightClick, this, [this] { emit eRClick(false); });
    connect(IkThmb, &ThumbPane::busy, this, [this](bool on) {
        if (on)
            IkThmb->setCursor(Qt::BusyCursor);
        else
            IkThmb->unsetCursor();
    });
    // Mouse presses arrive at a view's viewport but key presses at the view itself, so the list
    // needs the filter on both.
    trView->viewport()->installEventFilter(this);
    lsFile->viewport()->installEventFilter(this);
    lsFile->installEventFilter(this);

    SetThmb(true);
}

uTrP::~uTrP() = default;

// ---- start and properties ----

void uTrP::cOn(QString& sRt, const QString& sPh, bool bMulti, const QString& sFL)
{
    // The extensions must be in place before setPath, whose StLst call lists nothing while m_exts
    // is empty.
    m_exts = kExts;
    IkThmb->Filter = m_exts;
    m_multi = bMulti;
    lsFile->setSelectionMode(bMulti ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    IkThmb->SetMulti(bMulti);
    Splitter->setStretchFactor(0, 0);
    setRoot(sRt);
    setPath(sPh);
    if (!sFL.isEmpty())
        SlcFile(sFL, true);
}

void uTrP::setSlcEnt(bool b)
{
    m_slcEnt = b;
    IkThmb->SlcEnt = b;
}

QString uTrP::Root() const
{
    QTreeWidgetItem* r = node(0);
    return r ? pathOf(r) : QString();
}

void uTrP::setRoot(QString& sPh)
{
    if (sPh.isEmpty() || !QFileInfo(sPh).isDir())
        sPh = gUsrFd;
    // Held across both calls so that rebuilding the tree does not look like a click by the user.
    BusyGuard busy;
    setDriveBox(sPh);
    LdRoot(sPh);
}

QString uTrP::Path() const
{
    QTreeWidgetItem* c = trView->currentItem();
    // Both no selection and a selected placeholder, whose number is -1, give an empty path, which
    // the file pane takes as nothing to show.
    return c && c->data(0, NoRole).toInt() >= 0 ? pathOf(c) : QString();
}

// Walks down from the root one path part at a time, reading each level on the way, and selects the
// deepest folder it finds. A path outside the root but on the same drive selects the root.
void uTrP::setPath(const QString& sPh)
{
    if (trView->topLevelItemCount() == 0 || sPh.isEmpty())
        return;
    // A folder on another drive brings that drive's tree first.
    const QString drive = driveOf(sPh);
    if (drive != driveOf(Root()))
        LdRoot(drive);
    setDriveBox(sPh);

    QTreeWidgetItem* cur = node(0);
    if (!cur)
        return;
    const QString root = pathOf(cur);
    // The trailing slash makes the prefix test stop at a whole name: with root "/home/a", the path
    // "/home/ab" does not match, while "/home/a/b/c" leaves the parts "b" and "c".
    const QString head = root.endsWith('/') ? root : root + "/";
    if (sPh != root && sPh.startsWith(head)) {
        const QStringList parts = sPh.mid(head.size()).split('/', Qt::SkipEmptyParts);
        for (const QString& part : parts) {
            // The children must be read before they can be searched. The expansion that follows
            // triggers itemExpanded, which then finds nothing left to read.
            expandRead(cur);
            cur->setExpanded(true);
            const QString want = joinPath(pathOf(cur), part);
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; i < cur->childCount() && !next; ++i)
                if (pathOf(cur->child(i)) == want)
                    next = cur->child(i);
            if (!next)
                break;
            cur = next;
        }
    }
    {
        // The guard keeps currentItemChanged from calling onTreeClick, which would fill the pane
        // and raise eCngDr a second time.
        BusyGuard busy;
        trView->setCurrentItem(cur);
        trView->scrollToItem(cur);
    }
    ShwFls();
    // Pending events, painting among them, are handled before the host hears of the folder.
    QCoreApplication::processEvents();
    emit eCngDr(sPh);
}

QString uTrP::sClWds() const
{
    QStringList parts;
    // Pixels are whole, so a width need not come back as it was set: at 15 twips per pixel, 2646
    // becomes 176 pixels and reads back as 2640.
    for (int i = 0; i < 3; ++i)
        parts << Vb::numText(Vb::roundEven(lsFile->columnWidth(i) * Usr::TwipsPerPixelX()));
    return parts.join('/');
}

void uTrP::setSClWds(const QString& sWds)
{
    if (sWds.isEmpty())
        return;
    const QStringList parts = sWds.split('/');
    // With fewer than three parts the remaining columns keep their widths.
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        lsFile->setColumnWidth(i, int(Vb::roundEven(Vb::val(parts[i]) / Usr::TwipsPerPixelX())));
}

void uTrP::ShwThmb(bool bThmb)
{
    // Repeating the present mode costs nothing; a real change refills the pane, as only the
    // visible view is kept up to date.
    if (bThmb == bTmb)
        return;
    bTmb = bThmb;
    pFile->setCurrentWidget(bTmb ? static_cast<QWidget*>(IkThmb) : lsFile);
    ShwFls();
}

qint32 uTrP::DirHi() const { return Vb::toInt32(trView->height() * Usr::TwipsPerPixelY()); }

void uTrP::setDirHi(qint32 nHi)
{
    // Zero leaves the splitter as it is.
    if (nHi == 0)
        return;
    const int px = int(Vb::roundEven(nHi / Usr::TwipsPerPixelY()));
    QList<int> sizes = Splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // With sizes 200 and 400 and a wanted height of 150 this sets 150 and 450. Before the first
    // layout the total can be 0; qMax then gives 150 and 150 instead of a negative size.
    Splitter->setSizes({px, qMax(total - px, px)});
    // The tree keeps its height when the browser is resized; the file pane takes the rest.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
}

// ---- tree ----

QString uTrP::sNdKey(int n) { return "Nd" + QString::number(n).rightJustified(3, '0'); }

QString uTrP::pathOf(const QTreeWidgetItem* node) { return node ? node->data(0, PathRole).toString() : QString(); }

// Climbs to the nearest existing ancestor first, because a missing path has no volume to ask
// about. If "/mnt/x/gone" is missing but "/mnt/x" exists, the volume of "/mnt/x" is returned.
QString uTrP::driveOf(const QString& path)
{
    QString p = path;
    while (!p.isEmpty() && !QFileInfo::exists(p) && p != "/")
        p = QFileInfo(p).path();
    const QStorageInfo si(p.isEmpty() ? QStringLiteral("/") : p);
    return si.isValid() ? si.rootPath() : QStringLiteral("/");
}

void uTrP::fillDrives()
{
    QStringList roots{"/"};
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        const QString r = s.rootPath();
        // A root already in the list is skipped, so several mounts on one path appear once; "/" is
        // there from the start.
        if (!s.isValid() || !s.isReady() || roots.contains(r))
            continue;
        // System mounts hold no pictures; removable media under /run/media do.
        static const QStringList skip{"/proc", "/sys", "/dev", "/run", "/snap", "/boot"};
        bool sys = false;
        // The added slash limits the match to whole names: "/dev/shm" is under "/dev", but
        // "/devices" is not.
        for (const QString& k : skip)
            sys = sys || r == k || r.startsWith(k + "/");
        if (sys && !r.startsWith("/run/media/"))
            continue;
        roots << r;
    }
    std::sort(roots.begin(), roots.end());
    QSignalBlocker b(Drive1);
    Drive1->clear();
    Drive1->addItems(roots);
}

void uTrP::setDriveBox(const QString& path)
{
    const QString d = driveOf(path);
    QSignalBlocker b(Drive1);
    int i = Drive1->findText(d);
    // A volume mounted after fillDrives ran is missing from the box, so it is added at the end.
    if (i < 0) {
        Drive1->addItem(d);
        i = Drive1->count() - 1;
    }
    Drive1->setCurrentIndex(i);
}

void uTrP::onDrive(int index)
{
    if (gBusy || index < 0)
        return;
    LdRoot(Drive1->itemText(index));
}

// Throws the old tree away and starts numbering again at 0 for the root. The root is selected
// under the guard and the visible file view is cleared, so no files show and no eCngDr is raised
// until a folder is chosen. A missing folder leaves the tree empty.
void uTrP::LdRoot(QString sPh)
{
    // The size test keeps "/" itself from being cut to an empty path.
    if (sPh.size() > 1 && sPh.endsWith('/'))
        sPh.chop(1);
    // Slot 0 stays for the root; addNode grows the vector again as nodes are numbered.
    m_times.resize(1);
    {
        BusyGuard busy;
        trView->clear();
    }
    // The items were deleted with the tree, so the pointers kept here must go as well.
    m_nodes.clear();
    m_nodeNo = 0;
    if (!QFileInfo(sPh).isDir()) {
        Prompt::MsgBox(sPh + " Not Found");
        return;
    }
    m_times[0] = stamp(folderTime(sPh));
    auto* root = new QTreeWidgetItem(QStringList{sPh});
    root->setData(0, NoRole, 0);
    root->setData(0, PathRole, sPh);
    root->setToolTip(0, sPh);
    m_nodes.insert(0, root);
    BusyGuard busy;
    trView->addTopLevelItem(root);
    AddSbFld(root);
    // AddSbFld raises the counter once per subfolder, so a value above 0 means the root has
    // something to open.
    const bool open = m_nodeNo > 0;
    root->setIcon(0, style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
    root->setExpanded(open);
    trView->setCurrentItem(root);
    if (bTmb)
        IkThmb->Clear();
    else
        lsFile->clear();
}

// Numbers count up and are not reused until LdRoot, so a removed folder leaves a gap that node()
// answers with null. A negative index appends; otherwise the node goes in at that place among its
// siblings.
QTreeWidgetItem* uTrP::addNode(QTreeWidgetItem* parent, const QString& folder, const QString& name, int index)
{
    const int n = ++m_nodeNo;
    if (m_times.size() <= n)
        m_times.resize(n + 1);
    const QString path = joinPath(folder, name);
    m_times[n] = stamp(folderTime(path));
    auto* it = new QTreeWidgetItem(QStringList{name});
    it->setData(0, NoRole, n);
    it->setData(0, PathRole, path);
    it->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    if (index < 0)
        parent->addChild(it);
    else
        parent->insertChild(index, it);
    m_nodes.insert(n, it);
    if (hasSubFolders(path))
        addPlaceholder(it);
    return it;
}

void uTrP::addPlaceholder(QTreeWidgetItem* node)
{
    auto* ph = new QTreeWidgetItem(QStringList{"?"});
    ph->setData(0, NoRole, -1);
    node->addChild(ph);
}

// Testing the first child is enough, since a placeholder is added to a node that has just been
// made and has no other children.
bool uTrP::hasPlaceholder(QTreeWidgetItem* node) const
{
    return node->childCount() > 0 && node->child(0)->data(0, NoRole).toInt() < 0;
}

void uTrP::AddSbFld(QTreeWidgetItem* node)
{
    const QString folder = pathOf(node);
    const QFileInfo fi(folder);
    if (!fi.isDir() || !fi.isReadable() || !fi.isExecutable())
        return;
    for (const QString& name : subFolderNames(folder))
        addNode(node, folder, name);
}

void uTrP::expandRead(QTreeWidgetItem* node)
{
    if (!hasPlaceholder(node))
        return;
    BusyGuard busy;
    delete node->takeChild(0);
    AddSbFld(node);
}

// Takes the node and all its descendants out of m_nodes before the delete, because deleting an
// item deletes its children too and would leave dangling pointers. A placeholder's -1 is not in
// the table, so removing it does nothing.
void uTrP::removeNode(QTreeWidgetItem* n)
{
    std::function<void(QTreeWidgetItem*)> forget = [&](QTreeWidgetItem* it) {
        m_nodes.remove(it->data(0, NoRole).toInt());
        for (int i = 0; i < it->childCount(); ++i)
            forget(it->child(i));
    };
    forget(n);
    BusyGuard busy;
    delete n;
}

void uTrP::onTreeClick()
{
    ShwFls();
    QCoreApplication::processEvents();
    emit eCngDr(Path());
}

void uTrP::F_GtFld()
{
    QString fld = Root();
    QString title;
    // Starts from the present root; an empty result leaves tree and drive box unchanged.
    Usr::BrwsFld(fld, title);
    if (fld.isEmpty())
        return;
    BusyGuard busy;
    setDriveBox(fld);
    LdRoot(fld);
}

// Rereads the selected folder from disk whatever its stored time says. Its subfolders become new,
// closed nodes with new numbers, so pointers to the old ones are dead afterwards.
void uTrP::RfrshFL()
{
    if (QTreeWidgetItem* n = trView->currentItem(); n && n->data(0, NoRole).toInt() >= 0) {
        BusyGuard busy;
        const bool open = n->isExpanded();
        while (n->childCount() > 0)
            removeNode(n->child(0));
        AddSbFld(n);
        n->setExpanded(open);
    }
    if (bTmb) {
        Usr::WaitCur(true);
        IkThmb->Build();
        Usr::WaitCur(false);
    } else {
        StLst(false);
    }
}

// ---- folder check ----

void uTrP::ChkFld()
{
    QTreeWidgetItem* sel = trView->currentItem();
    const int selNo = sel ? sel->data(0, NoRole).toInt() : -1;
    // Going by number rather than by tree position allows nodes to be removed and added inside the
    // loop: removed ones read as null, and new ones raise m_nodeNo and are reached later in the
    // same pass.
    for (int k = 0; k <= m_nodeNo; ++k) {
        QTreeWidgetItem* n = node(k);
        if (!n)
            continue;
        const QString folder = pathOf(n);
        if (!QFileInfo(folder).isDir()) {
            removeNode(n);
            continue;
        }
        const QDateTime t = folderTime(folder);
        // Unchanged folders end here, so an ordinary pass costs little more than a few file-status
        // queries per node.
        if (k >= m_times.size() || t <= m_times[k])
            continue;
        if (k == selNo) {
            if (bTmb)
                StThmbFld(true);
            else
                StLst(true);
            m_times[k] = stamp(t);
        }
        SyncSbFld(n, folder);
    }
}

// Removes vanished subfolders and inserts new ones while leaving surviving nodes, with their
// expansion state, untouched. A node still holding its placeholder is skipped, as expanding it
// reads the disk anyway.
void uTrP::SyncSbFld(QTreeWidgetItem* n, const QString& folder)
{
    if (hasPlaceholder(n))
        return;
    QStringList kept;
    // Collected first and removed afterwards, because removing a child during the loop would shift
    // the indexes of those behind it.
    QList<QTreeWidgetItem*> gone;
    for (int i = 0; i < n->childCount(); ++i) {
        QTreeWidgetItem* c = n->child(i);
        if (QFileInfo(pathOf(c)).isDir())
            kept << c->text(0);
        else
            gone << c;
    }
    for (QTreeWidgetItem* c : gone)
        removeNode(c);
    QStringList fresh;
    for (const QString& name : subFolderNames(folder))
        if (!kept.contains(name))
            fresh << name;
    if (fresh.isEmpty())
        return;
    QStringList all = kept + fresh;
    std::sort(all.begin(), all.end(), Usr::NameLess);
    // The last node passed in sorted order, behind which a new one goes. With "a" and "c" kept and
    // "b" new, "a" is found at 0, so "b" is inserted at 1; a new name that sorts first goes in at
    // 0.
    QTreeWidgetItem* prev = nullptr;
    BusyGuard busy;
    for (const QString& name : all) {
        if (kept.contains(name)) {
            for (int i = 0; i < n->childCount(); ++i)
                if (n->child(i)->text(0) == name)
                    prev = n->child(i);
            continue;
        }
        prev = addNode(n, folder, name, prev ? n->indexOfChild(prev) + 1 : 0);
    }
}

// ---- file pane ----

QString uTrP::current() const { return Path(); }

void uTrP::ShwFls()
{
    if (bTmb)
        StThmbFld(false);
    else
        StLst(false);
}

void uTrP::StLst(bool bKeepSel)
{
    QString keep;
    if (bKeepSel) {
        if (QTreeWidgetItem* s = lsFile->currentItem())
            keep = s->text(0);
        // Forgetting the last choice lets the same file be raised again after its folder changed;
        // choose would otherwise drop it as a repeat.
        m_last.clear();
    }
    // Clearing the list and restoring the current row both change the current item, which must not
    // count as a choice.
    BusyGuard busy;
    lsFile->clear();
    const QString folder = current();
    if (folder.isEmpty() || m_exts.isEmpty())
        return;
    QList<Usr::FlInfo> files;
    int n = 0;
    Usr::GtFlsInfo(folder, m_exts, files, n);
    static const QLocale num(QLocale::English, QLocale::UnitedStates);
    QList<QTreeWidgetItem*> items;
    items.reserve(n);
    QTreeWidgetItem* sel = nullptr;
    for (int i = 0; i < files.size(); ++i) {
        const Usr::FlInfo& f = files[i];
        auto* it = new QTreeWidgetItem(QStringList{f.name, num.toString(f.size), f.modified.toString("yy/MM/dd")});
        it->setData(0, KeyRole, "F" + QString::number(i + 1).rightJustified(4, '0'));
        it->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        items << it;
        if (bKeepSel && f.name == keep)
            sel = it;
    }
    lsFile->addTopLevelItems(items);
    if (sel)
        lsFile->setCurrentItem(sel);
}

void uTrP::StThmbFld(bool bKeepSel)
{
    Usr::WaitCur(true);
    const QString keep = m_last;
    m_last.clear();
    // The cache is written while CacheFile still names the old folder's file; below it is pointed
    // at the new one.
    if (!IkThmb->CacheFile.trimmed().isEmpty())
        IkThmb->WriteCache();
    const QString folder = current();
    IkThmb->Folder = folder;
    IkThmb->Filter = m_exts;
    IkThmb->CacheFile = folder.isEmpty() ? QString() : sThmbFL(folder, IkThmb->PicSize);
    if (folder.isEmpty())
        IkThmb->Clear();
    else
        IkThmb->Build();
    QCoreApplication::processEvents();
    if (bKeepSel && !keep.isEmpty()) {
        // Pane positions count from 1. Full paths are compared, so a file of the same name in
        // another folder is not taken for the old choice.
        for (int pos = 1; pos <= IkThmb->Count(); ++pos)
            if (joinPath(folder, IkThmb->NameAt(pos)) == keep) {
                BusyGuard busy;
                IkThmb->SetCurrent(pos);
                m_thumbPos = pos;
                m_last = keep;
                break;
            }
    }
    Usr::WaitCur(false);
}

QString uTrP::sThmbFL(const QString& sFolder, int nSize)
{
    // CleanThmb builds the same "Thumb" path itself, so the two must change together.
    return ThumbCache::FileName(sFolder, nSize, gTmbDr, gUsrFd + "Thumb");
}

// Raises a path once: the click and key handlers can both report the same row, and the second
// report stops here.
void uTrP::choose(const QString& path)
{
    if (path == m_last)
        return;
    m_last = path;
    // While the host handles the signal, a call back into SlcFile returns at once instead of
    // choosing again.
    BusyGuard busy;
    emit eSlcFL(path);
}

void uTrP::lsClick()
{
    if (gBusy || lsFile->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* it = lsFile->currentItem();
    if (!it)
        return;
    choose(joinPath(current(), it->text(0)));
}

void uTrP::onThumbChosen(const QString& folder, const QString& name, int pos)
{
    if (gBusy)
        return;
    m_thumbPos = pos;
    m_last = joinPath(folder, name);
    emit eSlcFL(m_last);
}

void uTrP::SlcFile(const QString& sPath, bool bRaise)
{
    if (gBusy)
        return;
    // Only the name is compared, against the files now shown: "/a/b.png" looks for "b.png".
    // Without a slash lastIndexOf gives -1, so the whole text is the name.
    const QString name = sPath.mid(sPath.lastIndexOf('/') + 1);
    if (bTmb) {
        for (int pos = 1; pos <= IkThmb->Count(); ++pos)
            if (IkThmb->NameAt(pos) == name) {
                bRaise ? IkThmb->Select(pos) : IkThmb->SetCurrent(pos);
                return;
            }
        return;
    }
    if (sPath.isEmpty())
        return;
    for (int i = 0; i < lsFile->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = lsFile->topLevelItem(i);
        if (it->text(0) != name)
            continue;
        {
            BusyGuard busy;
            lsFile->setCurrentItem(it);
            lsFile->scrollToItem(it);
        }
        if (bRaise) {
            // Stored before the signal, so LastChosen already answers with the new path inside the
            // host's handler.
            m_last = sPath;
            BusyGuard busy;
            emit eSlcFL(sPath);
        }
        return;
    }
}

void uTrP::SlcThmb()
{
    // Without a registered window nothing happens, and an empty path means nothing was picked.
    if (!largeWin())
        return;
    const QString path = largeWin()(parentWidget(), current());
    if (!path.isEmpty())
        emit eSlcFL(path);
}

void uTrP::MoveNxt(int iMv)
{
    if (bTmb) {
        const int count = IkThmb->Count();
        if (count == 0)
            return;
        int pos = m_thumbPos + iMv;
        // Running past either end wraps to the other end, not by the remainder: with 5 files, 7
        // becomes 1. From the starting position 0, a step of 1 gives the first file and a step of
        // -1 the last.
        if (pos < 1)
            pos = count;
        else if (pos > count)
            pos = 1;
        m_thumbPos = pos;
        IkThmb->SetCurrent(pos);
        m_last = joinPath(IkThmb->Folder, IkThmb->NameAt(pos));
        emit eSlcFL(m_last);
        return;
    }
    const int count = lsFile->topLevelItemCount();
    if (count == 0)
        return;
    // Turned into a position from 1. With no current row the index is -1, so a step of 1 lands on
    // the first file and a step of -1 on the last.
    int pos = lsFile->indexOfTopLevelItem(lsFile->currentItem()) + 1 + iMv;
    if (pos <= 0)
        pos = count;
    else if (pos > count)
        pos = 1;
    {
        // The selection moves silently; lsClick must wait until the guard is gone, since it does
        // nothing while gBusy is set.
        BusyGuard busy;
        lsFile->setCurrentItem(lsFile->topLevelItem(pos - 1));
    }
    lsClick();
}

// Moves on to the file that took the deleted one's place. In list mode the current row is dropped
// without looking at the disk, so call this only once the file is really gone.
void uTrP::AftDel()
{
    if (bTmb) {
        RfrshFL();
        const int count = IkThmb->Count();
        // After deleting the last of 5 files the position 5 becomes 4; an empty folder gives 0 and
        // raises nothing.
        const int pos = qMin(m_thumbPos, count);
        if (pos < 1)
            return;
        m_thumbPos = pos;
        IkThmb->SetCurrent(pos);
        m_last = joinPath(IkThmb->Folder, IkThmb->NameAt(pos));
        emit eSlcFL(m_last);
        return;
    }
    QTreeWidgetItem* it = lsFile->currentItem();
    if (!it)
        return;
    const int index = lsFile->indexOfTopLevelItem(it);
    {
        // Deleting the current row makes the view pick another one by itself, which must not be
        // raised as a choice.
        BusyGuard busy;
        delete it;
    }
    const int count = lsFile->topLevelItemCount();
    if (count == 0)
        return;
    {
        BusyGuard busy;
        lsFile->setCurrentItem(lsFile->topLevelItem(qMin(index, count - 1)));
    }
    lsClick();
}

int uTrP::iGetFls() const
{
    int n = 0;
    if (bTmb) {
        for (int pos = 1; pos <= IkThmb->Count(); ++pos)
            n += IkThmb->Selected(pos) ? 1 : 0;
        return n;
    }
    return int(lsFile->selectedItems().size());
}

// With bChk only the selected files are given, otherwise all those shown, as full paths separated
// by tabs.
QString uTrP::sGetFls(bool bChk) const
{
    QStringList out;
    if (bTmb) {
        for (int pos = 1; pos <= IkThmb->Count(); ++pos)
            if (!bChk || IkThmb->Selected(pos))
                out << joinPath(IkThmb->Folder, IkThmb->NameAt(pos));
    } else {
        const QString folder = current();
        for (int i = 0; i < lsFile->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = lsFile->topLevelItem(i);
            if (!bChk || it->isSelected())
                out << joinPath(folder, it->text(0));
        }
    }
    return out.join('\t');
}

void uTrP::SetThmb(bool bIni)
{
    if (bIni) {
        const FotrelThumbLayout l = FotrelThumbList::Read().layout;
        IkThmb->PerRow = l.columns;
        IkThmb->Rows = l.rows;
        // The picture size is held to 16-1024 here whatever the settings contain: 2000 becomes
        // 1024.
        IkThmb->PicSize = qBound(16, l.size, 1024);
        IkThmb->ShowNames = l.names;
        IkThmb->ApplyLayout();
        return;
    }
    if (!layoutDlg())
        return;
    FotrelThumbList set;
    // A reference into set, so what the dialog changes is what Write stores. On Cancel the
    // function returns before anything is written or applied.
    FotrelThumbLayout& l = set.layout;
    l = {IkThmb->PerRow, IkThmb->Rows, IkThmb->PicSize, IkThmb->ShowNames};
    if (!layoutDlg()(l.columns, l.rows, l.size, l.names))
        return;
    set.Write();
    IkThmb->PerRow = l.columns;
    IkThmb->Rows = l.rows;
    IkThmb->PicSize = qBound(16, l.size, 1024);
    IkThmb->ShowNames = l.names;
    IkThmb->ApplyLayout();
    // The cache file depends on the picture size, so the pane has to be pointed at another file
    // and built again.
    StThmbFld(false);
}

bool uTrP::CleanThmb()
{
    const QString dir = gUsrFd + "Thumb";
    if (!QFileInfo(dir).isDir())
        return false;
    QString report;
    const QStringList names = QDir(dir).entryList({"*.Dat"}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& n : names) {
        const QString file = dir + "/" + n;
        QString folder;
        int size = 0;
        // A cache file stays only if its folder can be read from it and exists now. Files for a
        // drive that is not mounted therefore count as left over and are deleted.
        if (ThumbCache::FolderOf(file, folder, size) && QFileInfo(folder).isDir())
            continue;
        // Some platforms refuse to delete a file that is write-protected.
        QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOwner | QFile::WriteUser);
        // Only files really removed enter the report.
        if (QFile::remove(file))
            report += file + "\n";
    }
    Prompt::MsgBox(report.isEmpty() ? QStringLiteral("不要なｻﾑﾈｲﾙはありませんでした") : report + "を削除しました");
    return true;
}

// ---- mouse, keys, visibility ----

bool uTrP::eventFilter(QObject* o, QEvent* e)
{
    // The filter runs before the view handles the press, so the current item is still the earlier
    // one when eRClick is raised. The press is not swallowed and goes on to the view.
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
        if (o == trView->viewport())
            emit eRClick(true);
        else if (o == lsFile->viewport())
            emit eRClick(false);
    } else if (o == lsFile && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Nothing is deleted here; the key is handed to the host and kept from the list.
        if (key == Qt::Key_Delete) {
            emit eDelKeyF();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // This is how a file is chosen by keyboard when setSlcEnt has turned off choosing by
            // movement.
            lsClick();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void uTrP::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    Timer1->start();
}

void uTrP::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    Timer1->stop();
}
