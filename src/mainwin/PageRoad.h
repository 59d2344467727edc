#pragma once
// The road of one page between the tree, the editor and msDoc: load, save, the
// head data for the HTML converter, clicked links, auto-save, opening in Word,
// and the page commands (new, duplicate, copy from, read a file, insert another
// page, delete, refresh). The main window drives it; the independent page-edit
// window reuses it with its own policy. It has no widgets: its host answers
// for the tree and the editor (PageHost).
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>

class PageHost;
class zSvr;

// What differs between the two page windows.
struct PagePolicy {
    bool bAutoSave = true; // the auto-save clock runs
    bool bHeadData = true; // answers the converter's head-data request
    bool bRowFirst = false; // a page without a row leaves the editor and the current page as they are
    bool bTitleFocus = true; // a new page puts the caret in the title box
    QString sSlot; // the window's kept-work files: "Unsaved" + this + ".docx" / ".txt"
};

class PageRoad : public QObject {
    Q_OBJECT
public:
    explicit PageRoad(PageHost& host, PagePolicy policy = PagePolicy(), QObject* parent = nullptr);

    // --- state shared with the window and the publishing code ---
    qint32 nCurNo = 0; // the page in the editor; 0 none
    qint32 nTopNo = 0; // the top page, once looked up
    QString sSiteTtl; // the site title, once a site build ran
    QDateTime dtLastSave; // the auto-save clock
    bool bSaveDoc = true; // the editor writes Word copies
    bool bDocCash = false; // loads prefer a usable Word copy
    int iAutoSave = 0; // minutes; 0 off

    void SetCurNo(qint32 n);
    // True while a new page has no row yet.
    bool bNewPage() const { return m_new; }

    // The save question of the editor; a save that fails inside it cancels.
    void ChkUdt(bool& bCancel);
    bool ChkUdt()
    {
        bool c = false;
        ChkUdt(c);
        return !c;
    }

    // --- load and save ---
    // Modes: 0 tree or link (recorded in the recent list), 1 tree (not recorded),
    // 2 another page's document into the page being edited, 3 reload without
    // the tree, -1 reload the current page (sNo receives its number).
    void LoadPage(QString& sNo, const QString& sSz, int iMode, bool bForce);
    void LoadPage(const QString& sNo, const QString& sSz, int iMode, bool bForce)
    {
        QString s = sNo;
        LoadPage(s, sSz, iMode, bForce);
    }
    // The editor's save event. True when the page was written.
    bool SaveDB();
    // Runs the editor's save command; false when nothing was written.
    bool SavePage();

    // --- events of the tree and the editor ---
    void SetDoc(const QString& sNo, const QString& sSz, int iJb, bool bHg);
    void ChkMove(bool& bCancel);
    void AskHtmHd();
    void ClckLink(const QString& sTyp, const QString& sCpt, const QString& sLnk);
    void EdtCng();
    void ChkAutoSave(bool bReset);
    void OpenWord(const QString& sPath = QString());

    // --- page commands ---
    bool NextDocNo();
    void NewPage(int iPos);
    void NewDatedPage();
    void DupPage();
    void CopyFromPage();
    void ReadDocFile();
    void InsOtherPage();
    void DelPage();
    void RefreshPage();

    // --- the program is ended from outside (logout, SIGTERM) ---
    // Keeps the edited page without a question: saved when auto-save is on and
    // the save needs no question, otherwise as a copy in the window's own
    // kept-work slot. True when something was kept.
    bool KeepUnsaved();
    // At start: offers back a copy kept in this window's slot for the open
    // database, then removes it. An end of the program while the question is
    // open leaves the copy for the next start.
    void OfferUnsaved()
    {
        OfferKept(m_policy.sSlot, [this] { return this; });
    }
    // The same for slot sSlot; `road` gives the page road of the window that
    // takes the work back, once the user said yes.
    static void OfferKept(const QString& sSlot, const std::function<PageRoad*()>& road);
    static QString UnsavedDoc(const QString& sSlot = QString()); // the kept document data
    static QString UnsavedInfo(const QString& sSlot = QString()); // database, page number, new flag, title

    // The head data found for the current page (for tests and the page-edit window).
    struct Head {
        QString sTT, sDs, sKw, sCp;
        bool bPg = false;
        int yNn = 0, yTb = 0;
    };
    Head HeadData();

    // A link other than a tag opens without a question only when it is a web
    // or mail address, or an existing file that is not a program.
    static bool bSafeLink(const QString& sLnk);

    // The clock of the auto-save and of save times (tests set their own).
    std::function<QDateTime()> fnNow;

private:
    // A window's kept work, as its slot holds it.
    struct Kept {
        qint32 no = 0;
        bool bNew = false;
        QString title;
    };
    static bool ReadKept(const QString& sSlot, Kept& k); // false: nothing kept for the open database
    // The offer's question: Yes, No, or Cancel when the program ends meanwhile.
    static int AskKept(const Kept& k);
    void TakeKept(const Kept& k); // into this window, as an unsaved edit
    bool loadFromCopy(qint32 n, int iMode);
    void loadFromRow(qint32 n, int iMode);
    void loaded(qint32 n, int iMode);
    bool save(zSvr& db);
    bool failSave(const QString& sMsg);
    // What a save writes into the page's row.
    struct Row {
        QString title, text;
        QByteArray data;
        QString tags;
        QDateTime when;
    };
    enum class Written { Done, Declined, Failed };
    // rev: the version read, then the version written.
    Written writeRow(zSvr& db, const Row& r, bool bRow, qint64& rev, double& wkRnd);
    void stampCopy(qint32 nWritten, const QDateTime& when, double wkRnd, qint64 rev);
    bool takeNextNo();
    bool maxDocNo(qint32& n);
    bool rowExists(qint32 n) const;
    bool beginNew();
    bool askOverwriteSelected();
    bool pickPage(const QString& sCaption, qint32& n, QString& sTitle);

    PageHost& m_host;
    PagePolicy m_policy;
    bool m_new = false; // the current page was begun and has no row yet
    bool m_saveOk = false;
    bool m_saving = false;
    bool m_saveTried = false;
    bool m_quiet = false; // a save at the end of the program: it asks nothing
    bool m_loadOk = false; // the last LoadPage put a document in the editor
    // The page number the tree's pending new page was begun for (0 none): only
    // that page's save may store the pending placement.
    qint32 m_pendNo = 0;
    // A page row's version: whether it exists, its save time and its count
    // of saves (inRev).
    struct Version {
        bool row = false;
        QDateTime udt;
        qint64 rev = 0;
    };
    static Version readVersion(zSvr& db, qint32 n, bool& bOk);
    // The row as the editor's page was read or last saved here, to tell when
    // another window or PC saved the page meanwhile.
    Version m_atLoad;
    bool sameVersion(const Version& v) const;
    bool askOverwriteNewer();
    void leavePending(qint32 nShown = 0);
};
