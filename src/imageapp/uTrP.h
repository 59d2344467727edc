#pragma once
// The folder browser of the image program: a drive box, a folder tree rooted at
// one folder, and a file pane that shows the picture files of the selected folder
// as a list (name, size, date) or as thumbnails. It raises the chosen file, right
// clicks and the Delete key to its host, and checks the folders it shows once a
// second so that tree and file pane follow what changes on disk.
#include <QDateTime>
#include <QHash>
#include <QVector>
#include <QWidget>
#include <functional>

class QComboBox;
class QSplitter;
class QStackedWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class ThumbPane;

class uTrP : public QWidget {
    Q_OBJECT
public:
    explicit uTrP(QWidget* parent = nullptr);
    ~uTrP() override;

    // The picture extensions the browser lists.
    static const QString kExts;

    bool bTmb = false; // the file pane shows thumbnails

    // Starts the browser on a root (sRt receives the folder actually used), opens
    // sPh, and chooses sFL when it is not empty.
    void cOn(QString& sRt, const QString& sPh, bool bMulti, const QString& sFL);
    bool SlcEnt() const { return m_slcEnt; }
    void setSlcEnt(bool b);
    QString Root() const;
    // A missing or empty root becomes the user-data folder (handed back in sPh).
    void setRoot(QString& sPh);
    QString Path() const;
    void setPath(const QString& sPh);
    // The three list-column widths in twips, joined by "/".
    QString sClWds() const;
    void setSClWds(const QString& sWds);
    void ShwThmb(bool bThmb);
    void F_GtFld();
    qint32 DirHi() const;
    void setDirHi(qint32 nHi);
    int iGetFls() const;
    QString sGetFls(bool bChk = false) const;
    void RfrshFL();
    void SetThmb(bool bIni = false);
    void SlcThmb();
    void MoveNxt(int iMv);
    void AftDel();
    // Deletes the cache files of the "Thumb" folder whose folders are gone and
    // reports them; false when that folder cannot be read.
    bool CleanThmb();
    void ChkFld();
    void SlcFile(const QString& sPath, bool bRaise);

    // The cache file of a folder at a picture size (by the setting gTmbDr).
    static QString sThmbFL(const QString& sFolder, int nSize);

    // The layout dialog and the large-thumbnail window of the thumbnails are
    // windows of their own; they register here. The layout dialog gets and
    // returns per-row, rows, picture size and names-shown (true on OK); the large
    // window gets the host and the folder and returns a chosen path or "".
    using LayoutDlg = std::function<bool(int& perRow, int& rows, int& size, bool& names)>;
    using LargeWin = std::function<QString(QWidget* host, const QString& folder)>;
    static void SetLayoutDialog(LayoutDlg fn);
    static void SetLargeWindow(LargeWin fn);

    // For the host and tests.
    QTreeWidget* Tree() const { return trView; }
    QTreeWidget* List() const { return lsFile; }
    ThumbPane* Thumbs() const { return IkThmb; }
    QString LastChosen() const { return m_last; }
    int NodeCount() const { return m_nodeNo; }

signals:
    void eSlcFL(const QString& sFL);
    void eCngDr(const QString& sDr);
    void eRClick(bool bDir);
    void eDelKeyF();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // tree
    void LdRoot(QString sPh);
    void AddSbFld(QTreeWidgetItem* node);
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& folder, const QString& name, int index = -1);
    void addPlaceholder(QTreeWidgetItem* node);
    bool hasPlaceholder(QTreeWidgetItem* node) const;
    void expandRead(QTreeWidgetItem* node);
    void removeNode(QTreeWidgetItem* node);
    void SyncSbFld(QTreeWidgetItem* node, const QString& folder);
    static QString pathOf(const QTreeWidgetItem* node);
    static QString sNdKey(int n);
    QTreeWidgetItem* node(int n) const { return m_nodes.value(n); }
    void setDriveBox(const QString& path);
    static QString driveOf(const QString& path);
    void fillDrives();
    void onDrive(int index);
    void onTreeClick();
    // file pane
    QString current() const;
    void ShwFls();
    void StLst(bool bKeepSel);
    void StThmbFld(bool bKeepSel);
    void lsClick();
    void choose(const QString& path);
    void onThumbChosen(const QString& folder, const QString& name, int pos);

    QComboBox* Drive1 = nullptr;
    QToolButton* cmFld = nullptr;
    QTreeWidget* trView = nullptr;
    QTreeWidget* lsFile = nullptr;
    ThumbPane* IkThmb = nullptr;
    QStackedWidget* pFile = nullptr;
    QSplitter* Splitter = nullptr;
    QTimer* Timer1 = nullptr;

    QString m_exts;
    bool m_multi = false;
    bool m_slcEnt = false;
    int m_nodeNo = 0;
    QVector<QDateTime> m_times; // by node number
    QHash<int, QTreeWidgetItem*> m_nodes;
    QString m_last; // the path last raised as chosen
    int m_thumbPos = 0;
};
