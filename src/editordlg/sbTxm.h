#pragma once
// sbTxm: the page editor's menu host and settings dialog, one per editor.
//
// As a menu host it owns the text menu mnRtf, the object menu mnObj and the
// page-browser menu mnTr. The editor pops one of them up; the chosen item records
// its choice in iRJb and vOpt (text menu) or iOndx (object and page-browser
// menus), which the editor reads after the menu has closed. Most text-menu items
// go through SetJb, which maps the caption to a command code and keeps the
// caption of the repeat item mnEdit(1) up to date.
//
// As a dialog, Act(mode, data) shows the one page of the mode, modally, and hands
// the page's answer back in data. Pages are sbTxmPage objects made by
// sbTxm::CreatePage (sbTxmPages.cpp).
#include "core/UserTextFormat.h"
#include "editordlg/TxDlg.h"
#include "platform/text/TxEngine.h"

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QVariant>
#include <functional>

class QAction;
class QMenu;
struct MenuState;
class QPushButton;
class sbTxm;

// One page of the settings dialog.
class sbTxmPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Fills the page from the data text (the modes that pass one) before it shows;
    // bReplace is the find page's replace flag.
    virtual void Open(const QString& sData, bool bReplace) { }
    // OK: false keeps the window open. The page sets the answer through sAns.
    virtual bool Ok(QString& sAns) { return true; }
    // The control that gets the focus when the window is activated (null: leave it).
    virtual QWidget* FocusTarget() { return nullptr; }
    // False for a page that only says it is not there yet.
    virtual bool Ready() const { return true; }
};

class sbTxm : public QDialog {
    Q_OBJECT
public:
    // The item arrays of the menus, each indexed as its items are numbered.
    enum Arr {
        mnJb,
        mnEdit,
        mnPast,
        mnDisp,
        mnLocal,
        mnInsDc,
        mnInsDcTp,
        mnChart,
        mnHeader,
        mnFooter,
        mnSelc,
        mnTbl,
        mnTins,
        mnTsp,
        mnTdel,
        mnTslc,
        mnProp,
        mnUser,
        mnObjct,
        mnTrx,
        ArrCount
    };

    explicit sbTxm(QWidget* parent = nullptr);
    ~sbTxm() override;

    // ---- public variables of the popup protocol ----
    qint32 iRJb = 0; // code chosen in the text menu; 0 = nothing
    QVariant vOpt; // its argument (invalid = missing)
    qint16 iOndx = -1; // index chosen in mnObj or mnTr; -1 = nothing

    // ---- menu host ----
    void cTyp(qint16 iTy);
    void cOn(ptext::TxEngine* vTx);
    void cOff();
    ptext::TxEngine* BoundTx() const { return m_tx; }
    void RepertJb();
    QMenu* mnRtf() const { return m_rtf; }
    QMenu* mnObj() const { return m_obj; }
    QMenu* mnTr() const { return m_tr; }
    // Item i of an array; null when that index does not exist.
    QAction* item(Arr a, int i) const;
    QList<int> indexes(Arr a) const;
    // Applies the text menu's rules for the editor's state; an item whose command
    // is not usable (usable(code) false) is disabled.
    void SetRtfStates(const MenuState& s, const std::function<bool(qint32)>& usable);
    // Pops a menu up at a global point and waits until it closes. With scripted
    // prompts no menu shows: PopupScript (when set) chooses instead.
    void Popup(QMenu* m, const QPoint& at);
    static inline std::function<void(sbTxm&, QMenu*)> PopupScript;

    // ---- settings dialog ----
    // sJb: "TB", "PG", "US", "DP", "LK", "LK_OBJ", "IM", "FD", "RP", "TF"; the
    // normalised mode comes back in it ("LK_OBJ" -> "LK", "RP" -> "FD").
    void Act(QString& sJb, QString& sAns);
    void Act(TxDlg::Mode mode, QString& sAns);
    QString Mode() const { return m_mode; }
    QString Answer() const { return m_answer; }
    // The dialog's pages and buttons are made when first asked for.
    sbTxmPage* Page(const QString& mode);
    // Whether the page of a mode ("LK_OBJ" and "RP" as given to Act) is built.
    bool PageReady(const QString& mode);
    bool PageReady(TxDlg::Mode mode) { return PageReady(TxDlg::code(mode)); }
    QPushButton* OkButton();
    QPushButton* CancelButton();
    // The link page's caption box availability (shown for "LK", not for "LK_OBJ").
    bool LinkCaptionShown() const { return m_lkCaption; }
    bool ReplaceFlag() const { return m_replace; }

    void SetInsTmplt(const QString& sFd, const QString& sFlt);
    QString TemplateFolder() const { return m_tmplFd; }
    // The on-screen view of the bound engine (null when it has none).
    QWidget* BoundView() const;
    // Twips <-> centimetre texts of the page-setup page (567 twips a centimetre).
    static QString sTwpsDlg(float gSz);
    static qint32 nDlgTwps(const QString& sDlg, bool* ok = nullptr);
    // The paper table of the page setup page: rows 0-14 (false outside), sizes in twips.
    static bool GtPaper(int row, QString& caption, qint16& width, qint16& height);
    // The paper row within 5 twips of w x h (the table's orientation), else 15.
    static int PaperRow(qint32 w, qint32 h);
    // The first fault of a page in twips (empty when sound); box gets the box at
    // fault: 0 left, 1 top, 2 right, 3 bottom, 4 width, 5 height. bLimits adds the
    // largest paper (29.70 x 59.40 cm).
    static QString PgFault(qint32 l, qint32 t, qint32 r, qint32 b, qint32 w, qint32 h, bool bLimits,
                           int* box = nullptr);
    // The size rules of the user styles page on formats 0-5: 0 sizes accepted, 1
    // refused (message shown, nothing changed), 2 rewritten in heading order.
    static int UsChk(std::array<UserTextFormat, 8>& f);
    // The display page's zoom for option i (0-7): fixed steps, fit page (5), fit
    // width (6), typed (7, from sTyped); W x H the editor control, PW x PH the
    // page, one unit. Clamped to 10-400; -1 when a fit has no page size.
    static int DpZoom(int i, double W, double H, double PW, double PH, const QString& sTyped);
    // A file size in kilobytes as the link page's generated caption shows it
    // ("#,#" of bytes / 1000: "1,235", nothing below 500 bytes).
    static QString KbText(qint64 bytes);
    // The address a saved browser link (".url" or ".desktop") carries after "URL=".
    static QString LinkFileUrl(const QString& path);
    // VB "Like": * ? # [set] [!set], letters compared case-sensitively.
    static bool LikeMatch(const QString& name, const QString& pattern);

    // Pages of the dialog by mode; the pages still to come show a notice.
    static sbTxmPage* CreatePage(const QString& mode, sbTxm& dlg, QWidget* parent);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // construction of the menus
    QAction* add(QMenu* m, Arr a, int i, const QString& caption);
    QMenu* sub(QMenu* m, Arr a, int i, const QString& caption);
    QAction* sep(QMenu* m, Arr a, int i);
    void buildRtf();
    void buildObj();
    void buildTr();
    void buildDialog();
    QSize fitPage(sbTxmPage* p);
    // click handlers
    void onItem(Arr a, int i);
    void onDisp(int i);
    void onHdFt(Arr a, int i);
    void onTemplate(int i);
    void SetJb(const QString& sCp, const QVariant& vArg = QVariant());
    void showItems(Arr a, std::initializer_list<int> idx, bool on);
    void onOk();

    QMenu* m_rtf = nullptr;
    QMenu* m_obj = nullptr;
    QMenu* m_tr = nullptr;
    QMenu* m_tmplMenu = nullptr;
    QHash<int, QAction*> m_items[ArrCount];

    qint16 m_iTy = 0;
    QPointer<ptext::TxEngine> m_tx;
    QString m_mode, m_answer, m_tmplFd;
    bool m_replace = false;
    bool m_lkCaption = true;

    QMap<QString, sbTxmPage*> m_pages;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
