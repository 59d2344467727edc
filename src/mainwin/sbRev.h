#pragma once
// sbRev: the reverse-lookup window "逆引き". The reverse-lookup tree (uTrg) on
// the left finds the pages whose text holds a word and climbs to their parents;
// the editor on the right shows the opened page with the word highlighted.
// Nothing here stores a page: the editor's edits are dropped, never saved.
#include <QDialog>

class QAction;
class QMenuBar;
class QSplitter;
class uTrg;
class uTxm;

class sbRev : public QDialog {
    Q_OBJECT
public:
    explicit sbRev(QWidget* parent = nullptr);
    ~sbRev() override;

    // Opens the window modally and returns when it has been closed.
    static void Act();

    // Menu groups and the file menu's items, as fnMenu receives them.
    enum Group : int { grFile = 2, grPlace = 7 };
    enum FileItem : int { fiPageSetup = 0, fiPreview = 1, fiPrint = 2, fiClose = 4 };

    void fnMenu(int iMenu, int iNdx);
    void ShwPg(const QString& sNo, const QString& sWd);
    void ClckLink(const QString& sTyp, const QString& sCpt, const QString& sLnk);

    uTrg* trg = nullptr;
    uTxm* txm = nullptr;
    QSplitter* Splitter = nullptr;
    QMenuBar* bar = nullptr;
    QAction* mnFile[5] = {};
    qint32 shownPage() const { return m_shown; }

protected:
    void done(int r) override;

private:
    // The viewer on: its tree and editor, the stored place, the menus.
    void startViewer();
    void SetMnSt(int s);
    void RevPos(int m);
    void dropEdits();
    void clearViewer();

    qint32 m_shown = 0;
    int m_mnSt = -1;
    bool m_closed = false;
};
