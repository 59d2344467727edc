#pragma once
// The thumbnail pane of the folder browser: a grid of the picture files of one
// folder, so many per row and so many rows in view. Thumbnails are decoded on
// worker threads (from the folder's cache file when it still holds them, else
// from the pictures) and arrive while the window stays live; the cache file is
// written when the folder is left or fully shown.
#include "imageapp/ThumbCache.h"

#include <QAbstractListModel>
#include <QListView>
#include <memory>

class ThumbModel;
struct ThumbJob;

class ThumbPane : public QListView {
    Q_OBJECT
public:
    explicit ThumbPane(QWidget* parent = nullptr);
    ~ThumbPane() override;

    // Layout: thumbnails per row, rows in view, names shown, picture size (pixels).
    int PerRow = 1;
    int Rows = 3;
    bool ShowNames = false;
    int PicSize = 100;
    void ApplyLayout();

    QString Folder; // the folder shown (no trailing "/")
    QString Filter; // ";"-separated extensions
    QString CacheFile; // the cache file of Folder at PicSize
    // Reads the folder and shows its files; thumbnails follow as they are ready.
    // Thumbnails of unchanged files already shown for this folder are kept.
    void Build();
    // Writes the cache file of what is shown when something new was made.
    void WriteCache();
    void Clear();

    int Count() const;
    // Positions are 1-based.
    QString NameAt(int pos) const;
    bool Selected(int pos) const;
    // Makes pos the selected thumbnail and raises the choice.
    void Select(int pos);
    // Makes pos selected and current without raising anything.
    void SetCurrent(int pos);
    int Current() const;
    bool Busy() const { return m_busy; }
    // Thumbnails still being made for the folder shown.
    int Pending() const { return m_pending; }
    // Arrow keys move without choosing; Enter chooses.
    bool SlcEnt = false;
    void SetMulti(bool b);
    QImage ThumbAt(int pos) const;

signals:
    void chosen(const QString& folder, const QString& name, int pos);
    void rightClick();
    void busy(bool on);
    void countChanged(int n);
    void built(); // every thumbnail of the folder is there

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void currentChanged(const QModelIndex& cur, const QModelIndex& prev) override;

private:
    friend struct ThumbJob;
    void apply(const QVector<struct ThumbResult>& results);
    void finish();
    void cancelJob();
    void raiseChoice(int row);
    ThumbModel* m_model = nullptr;
    std::shared_ptr<ThumbJob> m_job;
    QString m_shownFolder;
    QString m_shownCache;
    int m_shownSize = 0;
    int m_pending = 0;
    bool m_busy = false;
    bool m_dirty = false;
    bool m_quiet = false;
    bool m_keyMove = false;
};
