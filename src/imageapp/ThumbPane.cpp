/*
 * Shows the pictures of a folder as a grid of thumbnails that fill in while the list can already
 * be used. Build lists the files, keeps what is still valid in memory and starts a PlanTask, which
 * posts cached thumbnails and splits the rest into MakeTasks on a separate pool. Results pass
 * through the ThumbJob's locked inbox to the user-interface thread, where apply stores them by row
 * and finish, once nothing is pending, writes the cache and emits built. Row numbers fit only the
 * list they were made for, so cancelJob has to run before the model is refilled.
 */
#include "imageapp/ThumbPane.h"

#include "imageapp/Usr.h"
#include "platform/base/Background.h"
#include "platform/image/ImgEngine.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMutex>
#include <QPainter>
#include <QRunnable>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QThreadPool>
#include <atomic>

// One message from a worker to the pane: either the outcome for a row or, with row left at -1,
// just the news that the cache file is out of date.
struct ThumbResult {
    int row = -1;
    QImage img;
    QByteArray bytes;
    bool made = false; // decoded from the picture (the cache must be written)
    bool staleCache = false; // the cache held files that are gone or changed
};

namespace {
struct Item {
    QString name;
    qint64 size = 0;
    qint64 mtime = 0;
    QImage img;
    QByteArray bytes;
    // Means that the attempt is over, not that it worked: a picture that failed is done with a
    // null img and empty bytes.
    bool done = false;
};

constexpr int ImageRole = Qt::UserRole + 1;
constexpr int DoneRole = Qt::UserRole + 2;

// Pictures are decoded on their own pool so that other users of the global pool
// never wait behind a large folder.
QThreadPool& pool()
{
    static QThreadPool* p = [] {
        auto* t = new QThreadPool(qApp);
        t->setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
        return t;
    }();
    // Its threads read the application object as they start: they are done
    // before the application ends.
    Background::Hold(*p);
    return *p;
}
} // namespace

// ---- model ----

class ThumbModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    QVector<Item> items;
    bool names = false;
    int rowCount(const QModelIndex& p = QModelIndex()) const override { return p.isValid() ? 0 : int(items.size()); }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid() || i.row() >= items.size())
            return QVariant();
        const Item& it = items[i.row()];
        switch (role) {
        case Qt::DisplayRole:
            return names ? it.name : QString();
        case Qt::ToolTipRole:
            return it.name;
        case ImageRole:
            return it.img;
        case DoneRole:
            return it.done;
        default:
            return QVariant();
        }
    }
    void reset(QVector<Item> v)
    {
        beginResetModel();
        items = std::move(v);
        endResetModel();
    }
    void touched(int row) { emit dataChanged(index(row), index(row)); }
};

// ---- painting ----

class ThumbDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Each thumbnail fills its cell of the grid.
    QSize sizeHint(const QStyleOptionViewItem& opt, const QModelIndex& idx) const override
    {
        if (auto* v = qobject_cast<QListView*>(parent()); v && v->gridSize().isValid())
            return v->gridSize() - QSize(2, 2);
        return QStyledItemDelegate::sizeHint(opt, idx);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& idx) const override
    {
        p->save();
        const QRect cell = opt.rect.adjusted(2, 2, -2, -2);
        if (opt.state & QStyle::State_Selected)
            p->fillRect(cell, opt.palette.highlight());
        const QString name = idx.data(Qt::DisplayRole).toString();
        const int textH = name.isEmpty() ? 0 : opt.fontMetrics.height() + 2;
        const QRect pic = cell.adjusted(3, 3, -3, -3 - textH);
        const QImage img = idx.data(ImageRole).value<QImage>();
        if (!img.isNull() && pic.width() > 0 && pic.height() > 0) {
            QSize s = img.size();
            // Shrinks only. A smaller thumbnail keeps its size and is centred: 60x40 in a 100x80
            // area starts 20 pixels from the left and the top.
            if (s.width() > pic.width() || s.height() > pic.height())
                s.scale(pic.size(), Qt::KeepAspectRatio);
            const QRect r(pic.x() + (pic.width() - s.width()) / 2, pic.y() + (pic.height() - s.height()) / 2, s.width(),
                          s.height());
            p->setRenderHint(QPainter::SmoothPixmapTransform);
            p->drawImage(r, img);
        } else {
            // The dotted frame alone stands for a picture still waited for; the "?" is added once
            // its attempt has ended without an image.
            p->setPen(QPen(opt.palette.mid().color(), 1, Qt::DotLine));
            p->drawRect(pic.adjusted(0, 0, -1, -1));
            if (idx.data(DoneRole).toBool())
                p->drawText(pic, Qt::AlignCenter, "?");
        }
        if (textH) {
            p->setPen(
                opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
            const QRect tr(cell.left(), cell.bottom() - textH, cell.width(), textH);
            p->drawText(tr, Qt::AlignCenter, opt.fontMetrics.elidedText(name, Qt::ElideMiddle, tr.width()));
        }
        p->restore();
    }
};

// ---- the work of one folder, shared with the worker threads ----

struct ThumbJob {
    // Workers poll this without the lock to stop early; the test that decides whether a result is
    // delivered is the one post makes under the lock.
    std::atomic<bool> cancel{false};
    QPointer<ThumbPane> pane; // read on the user-interface thread only
    QMutex lock;
    QVector<ThumbResult> inbox;
    // Set from the moment a delivery is queued until it empties the inbox, so 50 results arriving
    // in between cost one call, not 50.
    bool posted = false;

    // Runs on worker threads. The queued lambda holds its own reference, so the job outlives a
    // pane that has dropped it.
    static void post(const std::shared_ptr<ThumbJob>& job, ThumbResult r)
    {
        QMutexLocker l(&job->lock);
        // Checked under the lock the pane cancels with: once the pane has let the
        // job go, nothing more is posted, so nothing reaches an ending application.
        if (job->cancel)
            return;
        job->inbox.append(std::move(r));
        if (job->posted)
            return;
        job->posted = true;
        // One delivery at a time gathers the results that arrive meanwhile.
        QMetaObject::invokeMethod(
            qApp,
            [job] {
                QVector<ThumbResult> got;
                {
                    QMutexLocker l2(&job->lock);
                    // Emptying the inbox and clearing posted in one locked step means that a
                    // result is either in this batch or queues a new delivery. The lock is
                    // released before apply, which therefore does not hold up the workers.
                    got.swap(job->inbox);
                    job->posted = false;
                }
                if (job->pane && !job->cancel)
                    job->pane->apply(got);
            },
            Qt::QueuedConnection);
    }
};

namespace {
class MakeTask : public QRunnable {
public:
    MakeTask(std::shared_ptr<ThumbJob> j, QVector<QPair<int, QString>> files, int size)
        : m_job(std::move(j)), m_files(std::move(files)), m_size(size)
    {
    }
    void run() override
    {
        for (const auto& [row, path] : m_files) {
            // Tested between pictures only: a decode under way runs to its end, and post then
            // drops the result of a cancelled job.
            if (m_job->cancel)
                return;
            ThumbResult r;
            r.row = row;
            r.made = true;
            r.img = ThumbCache::Make(path, m_size);
            // An unreadable picture is posted as well, with a null image; otherwise its row would
            // stay in the pane's pending count and finish would not be reached.
            if (!r.img.isNull())
                r.bytes = ThumbCache::Encode(r.img);
            ThumbJob::post(m_job, std::move(r));
        }
    }

private:
    std::shared_ptr<ThumbJob> m_job;
    QVector<QPair<int, QString>> m_files;
    int m_size;
};

// Reads the cache file, hands out what it still holds, and shares the rest out.
class PlanTask : public QRunnable {
public:
    struct Want {
        int row;
        QString name;
        qint64 size;
        qint64 mtime;
    };
    PlanTask(std::shared_ptr<ThumbJob> j, QString folder, QString cache, int size, QVector<Want> want)
        : m_job(std::move(j)), m_folder(std::move(folder)), m_cache(std::move(cache)), m_size(size),
          m_want(std::move(want))
    {
    }
    void run() override
    {
        ThumbCache::Table table;
        QString cachedFolder;
        int cachedSize = 0;
        if (!m_cache.isEmpty() && !ThumbCache::Read(m_cache, cachedFolder, cachedSize, table))
            table.clear();
        // A cache of another folder (a hashed name shared by chance) or size is none.
        if (cachedFolder != m_folder || cachedSize != m_size)
            table.clear();
        int hits = 0;
        QVector<QPair<int, QString>> cold;
        for (const Want& w : m_want) {
            if (m_job->cancel)
                return;
            const auto it = table.constFind(w.name);
            // An entry is used only if size and time both match and its bytes still decode; in all
            // other cases the file falls through to cold.
            if (it != table.cend() && it->size == w.size && it->mtime == w.mtime) {
                ThumbResult r;
                r.row = w.row;
                r.bytes = it->bytes;
                r.img = ThumbCache::Decode(r.bytes);
                if (!r.img.isNull()) {
                    ++hits;
                    ThumbJob::post(m_job, std::move(r));
                    continue;
                }
            }
            cold.append({w.row, m_folder + "/" + w.name});
        }
        // With ten entries and eight hits the pane is told that the file needs rewriting, even if
        // no picture has to be decoded.
        if (hits != table.size()) {
            ThumbResult r;
            r.staleCache = true;
            ThumbJob::post(m_job, std::move(r));
        }
        // Small batches keep every thread busy and the first thumbnails early.
        const int threads = pool().maxThreadCount();
        // With 8 threads, 1000 pictures give 31, held to 16; 100 give 3; 10 give 0, raised to 1,
        // without which the loop below would not advance.
        const int batch = qBound(1, int(cold.size()) / (threads * 4), 16);
        for (int i = 0; i < cold.size(); i += batch)
            pool().start(new MakeTask(m_job, cold.mid(i, batch), m_size));
    }

private:
    std::shared_ptr<ThumbJob> m_job;
    QString m_folder, m_cache;
    int m_size;
    QVector<Want> m_want;
};
} // namespace

// ---- the pane ----

ThumbPane::ThumbPane(QWidget* parent) : QListView(parent)
{
    ImgEngine::Init();
    m_model = new ThumbModel(this);
    setModel(m_model);
    setItemDelegate(new ThumbDelegate(this));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

ThumbPane::~ThumbPane()
{
    // Cancelling does not wait for the workers, which keep the job alive through their own
    // references. WriteCache can still save what has arrived, because the model is a child object
    // and is destroyed later.
    cancelJob();
    WriteCache();
}

void ThumbPane::SetMulti(bool b)
{
    setSelectionMode(b ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void ThumbPane::ApplyLayout()
{
    m_model->names = ShowNames;
    const int perRow = qMax(1, PerRow), rows = qMax(1, Rows);
    const QSize vp = viewport()->size();
    // The view lays items out in the width less room for a vertical scroll bar,
    // and wraps an item whose right edge reaches that width's last pixel.
    const int room = maximumViewportSize().width()
        - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar()) - 2 * frameWidth();
    // The room leaves out the scroll bar whether or not it shows, so its appearing does not change
    // the cell width. With room 400 and 4 per row, 399 / 4 = 99 and the cells end at 396. If the
    // minimum of 24 applies, fewer cells than PerRow may fit.
    const int w = qMax(24, (room - 1) / perRow);
    const int h = qMax(24, vp.height() / rows);
    setGridSize(QSize(w, h));
    setIconSize(QSize(w - 10, h - 10));
    if (m_model->rowCount())
        emit m_model->dataChanged(m_model->index(0), m_model->index(m_model->rowCount() - 1));
}

void ThumbPane::resizeEvent(QResizeEvent* e)
{
    QListView::resizeEvent(e);
    ApplyLayout();
}

void ThumbPane::cancelJob()
{
    if (m_job) {
        {
            QMutexLocker l(&m_job->lock);
            // After this locked step no worker can add to the inbox, and a delivery already queued
            // finds the flag and discards its results.
            m_job->cancel = true;
        }
        m_job->pane = nullptr;
        m_job.reset();
    }
    m_pending = 0;
}

void ThumbPane::Clear()
{
    cancelJob();
    // Has to come before the reset and the clearing of m_shownFolder, since WriteCache takes its
    // thumbnails and its folder from them.
    WriteCache();
    m_model->reset({});
    m_shownFolder.clear();
    if (m_busy) {
        m_busy = false;
        emit busy(false);
    }
    emit countChanged(0);
}

void ThumbPane::Build()
{
    // The rows are about to be renumbered, so results for the old list must not arrive. If a job
    // was running, m_busy stays set and busy(true) is not emitted a second time.
    cancelJob();
    QList<Usr::FlInfo> files;
    int n = 0;
    Usr::GtFlsInfo(Folder, Filter, files, n);

    // Thumbnails of unchanged files of the folder already shown are kept.
    QHash<QString, const Item*> old;
    const bool same = m_shownFolder == Folder && m_shownSize == PicSize;
    // The model and the m_shown fields still describe the previous folder here; further down they
    // are overwritten.
    if (!same)
        WriteCache();
    // The pointers lead into the model's own items and hold only until the reset below replaces
    // them.
    if (same)
        for (const Item& it : m_model->items)
            if (it.done)
                old.insert(it.name, &it);
    QVector<Item> items;
    items.reserve(files.size());
    QVector<PlanTask::Want> want;
    for (const Usr::FlInfo& f : files) {
        Item it;
        it.name = f.name;
        it.size = f.size;
        it.mtime = f.modified.toMSecsSinceEpoch();
        if (const Item* o = old.value(f.name); o && o->size == it.size && o->mtime == it.mtime) {
            it.img = o->img;
            it.bytes = o->bytes;
            it.done = true;
        } else {
            want.append({int(items.size()), it.name, it.size, it.mtime});
        }
        items.append(std::move(it));
    }
    // Compares what was ready before with what was carried over: ten against nine means that one
    // file went away or changed.
    if (same && old.size() != items.size() - want.size())
        m_dirty = true; // files went away: the cache shrinks
    if (!same)
        m_dirty = false;
    m_model->reset(std::move(items));
    m_shownFolder = Folder;
    m_shownSize = PicSize;
    m_shownCache = CacheFile;
    ApplyLayout();
    emit countChanged(m_model->rowCount());

    m_pending = int(want.size());
    // With nothing left to load, finish runs at once, so built is emitted before Build returns.
    if (want.isEmpty()) {
        finish();
        return;
    }
    m_job = std::make_shared<ThumbJob>();
    m_job->pane = this;
    if (!m_busy) {
        m_busy = true;
        emit busy(true);
    }
    pool().start(new PlanTask(m_job, Folder, CacheFile, PicSize, want));
}

void ThumbPane::apply(const QVector<ThumbResult>& results)
{
    for (const ThumbResult& r : results) {
        if (r.staleCache) {
            m_dirty = true;
            continue;
        }
        if (r.row < 0 || r.row >= m_model->items.size())
            continue;
        Item& it = m_model->items[r.row];
        // A row is counted down once; counting a second result for it would bring m_pending to
        // zero too early.
        if (it.done)
            continue;
        it.img = r.img;
        it.bytes = r.bytes;
        it.done = true;
        m_dirty = m_dirty || r.made;
        --m_pending;
        m_model->touched(r.row);
    }
    if (m_pending <= 0)
        finish();
}

void ThumbPane::finish()
{
    m_pending = 0;
    m_job.reset();
    WriteCache();
    if (m_busy) {
        m_busy = false;
        emit busy(false);
    }
    emit built();
}

void ThumbPane::WriteCache()
{
    if (!m_dirty || m_shownFolder.isEmpty() || m_shownCache.trimmed().isEmpty())
        return;
    ThumbCache::Table t;
    // Failed pictures have no bytes and are left out, so a later load from the cache tries them
    // again. The file is replaced as a whole by these items.
    for (const Item& it : m_model->items)
        if (it.done && !it.bytes.isEmpty())
            t.insert(it.name, ThumbCache::Entry{it.size, it.mtime, it.bytes});
    // After a failed write m_dirty stays set, so the next call tries again.
    if (ThumbCache::Write(m_shownCache, m_shownFolder, m_shownSize, t))
        m_dirty = false;
}

int ThumbPane::Count() const { return m_model->rowCount(); }

// Positions count from 1 here and in the methods below; one out of range gives an empty name.
QString ThumbPane::NameAt(int pos) const
{
    return pos >= 1 && pos <= m_model->items.size() ? m_model->items[pos - 1].name : QString();
}

QImage ThumbPane::ThumbAt(int pos) const
{
    return pos >= 1 && pos <= m_model->items.size() ? m_model->items[pos - 1].img : QImage();
}

bool ThumbPane::Selected(int pos) const
{
    return pos >= 1 && pos <= Count() && selectionModel()->isSelected(m_model->index(pos - 1));
}

int ThumbPane::Current() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

void ThumbPane::SetCurrent(int pos)
{
    if (pos < 1 || pos > Count())
        return;
    // Keeps currentChanged from raising a choice, so a selection moved by code stays silent.
    // Select uses this and then raises the choice itself.
    m_quiet = true;
    const QModelIndex i = m_model->index(pos - 1);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
    m_quiet = false;
}

void ThumbPane::Select(int pos)
{
    if (pos < 1 || pos > Count())
        return;
    SetCurrent(pos);
    raiseChoice(pos - 1);
}

void ThumbPane::raiseChoice(int row)
{
    // Also covers the row -1 of an invalid index, as when Enter is pressed with no current item.
    if (row >= 0 && row < Count())
        emit chosen(Folder, m_model->items[row].name, row + 1);
}

void ThumbPane::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        const QModelIndex i = indexAt(e->pos());
        // An item already selected is left alone, so a right click on one of several selected
        // pictures keeps the whole selection.
        if (i.isValid() && !selectionModel()->isSelected(i))
            SetCurrent(i.row() + 1);
        emit rightClick();
        return;
    }
    // The press only moves the selection; the choice waits for the release.
    m_quiet = true;
    QListView::mousePressEvent(e);
    m_quiet = false;
}

void ThumbPane::mouseReleaseEvent(QMouseEvent* e)
{
    QListView::mouseReleaseEvent(e);
    // Clicks with Ctrl or Shift only change the selection and choose no picture.
    if (e->button() != Qt::LeftButton || (e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
        return;
    const QModelIndex i = indexAt(e->pos());
    if (i.isValid())
        raiseChoice(i.row());
}

void ThumbPane::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        raiseChoice(currentIndex().row());
        return;
    }
    // Tells currentChanged, which the base call may trigger, that a key is behind the move.
    m_keyMove = true;
    QListView::keyPressEvent(e);
    m_keyMove = false;
}

void ThumbPane::currentChanged(const QModelIndex& cur, const QModelIndex& prev)
{
    QListView::currentChanged(cur, prev);
    // Moving with the keys chooses the picture unless only Enter may.
    if (m_keyMove && !m_quiet && !SlcEnt && cur.isValid())
        raiseChoice(cur.row());
}
