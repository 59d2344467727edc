#pragma once
// Fotrel's main window: the folder browser on the left, the image editor on the
// right, a tool row above them. It runs stand-alone (CallMode cmAlone, modeless)
// or for a caller (cmEditFile, cmEditClip, cmNewPicture), shown until the user
// returns a picture.
#include <QPointer>
#include <QString>
#include <QWidget>

#include "imageapp/MenuTable.h"

class QComboBox;
class QKeyEvent;
class QEventLoop;
class QLabel;
class QHBoxLayout;
class QSplitter;
class QToolButton;
class ppPic;
class uPcE;
class uTrP;

struct FotrelScreen;
struct ImgOptions;
class fmMain : public QWidget {
    Q_OBJECT
public:
    explicit fmMain(QWidget* parent = nullptr);
    ~fmMain() override;

    // How the window was called; the values are those of the parameter files.
    enum CallMode {
        cmAlone = 0, // stand-alone, modeless
        cmEditFile = 1, // edit the file the caller named
        cmEditClip = 2, // edit the clipboard's picture
        cmNewPicture = 3, // make a new picture in the caller's folder
    };

    // cmNewPicture: sPh the caller's folder, sFL the file-name pattern on entry and the
    // picture's path on return; gWd, gHI the wanted size in twips.
    void ActHt(const QString& sPh, QString& sFL, float gWd, float gHI, bool& bGif, bool& bOk);
    // Every mode. Called by a caller, it returns after the user's choice, with
    // the settings written and every window gone; cmAlone shows and returns.
    // A preset size (both non-zero) comes back converted to pixels.
    void Act(CallMode iJb, QString& sFL, float& gWd, float& gHI, bool bTwp, bool bOpn, bool& bOk, bool& bGf);
    void setPcDpi(int nDpi) { m_dpi = nDpi; }
    int pcDpi() const { return m_dpi; }
    void CnvPic(const QString& sFL1, const QString& sFL2, int& iJpgQ);
    void SaveCapt(const QString& sFL, bool bActWin);
    void SaveClp(const QString& sFL);
    void GtMnState(bool& bExPc, bool& bEdtP, bool& bRect, bool& bUndo, int& iBit, bool& bPnW, bool& bTbar, int& iTree);

    // Commands: the chosen menu pair, or one pair.
    void DoMenu();
    void DoCmd(const QString& sGrp, const QString& sCap);
    void DispFold(const QString& sMode);
    // The return to the caller: "範囲", "選択", "選択256", "非選択" or "".
    void RetCaller(const QString& sChoice);
    void PicEnd(bool bKeepMain);
    // The desktop ends the program (logout, SIGTERM): the ordinary end without
    // questions; an edited picture is kept in a folder of its own under the
    // work folder's "Unsaved" (KeptEdit).
    void EndSession();
    // The pictures kept at the ends of earlier sessions are offered back, each
    // with its file, until one is taken.
    void OfferKept();
    void UnldSub();
    void StScale(const QString& sScale);
    void SetIni(bool bSave);

    // Macros: the whole macro text and the recorder.
    QString MacroText() const { return m_mcr; }
    void SetMacroText(const QString& sMcr);
    bool Recording() const { return m_rec; }

    // Fast paths and the actions on files (toolbar, keys, store, mail, editors, delete).
    void BtnCmd(int b);
    void FncKey(int n);
    void FncHi(int n);
    // The window's keys, seen before its controls; true when the key was taken.
    bool keyDown(QKeyEvent* k);
    int FncLit() const { return m_fncHi; }
    void KknSave();
    // The next free store number, or 0 (with a message) when there is no store folder.
    int nKknNo();
    void PicMail();
    void RunApr(int n);
    void DelFile();
    void LdStamp();
    void StStamp(bool bNext);
    QString Stamp() const { return m_stamp; }
    // Store folder, prefix and extension; the three external editors; the delete question.
    QString KknFolder() const { return m_kknFd; }
    QString KknExt() const { return m_kknExt; }
    void SetKkn(const QString& folder, const QString& prefix, const QString& ext);
    QString Apr(int i) const { return m_apr[i]; }
    void SetApr(int i, const QString& entry);
    bool ConfirmDelete() const { return m_bfrDel; }
    QString PcFold() const { return m_pcFold; }

    uPcE* Editor() const { return m_ed; }
    uTrP* Browser() const { return m_tr; }
    ppPic* Menus() const { return m_menu; }
    CallMode Mode() const { return m_mode; }
    // The window runs for a caller and waits for the user's choice.
    bool Waiting() const { return m_loop != nullptr; }
    QString CurrentFile() const { return m_curFile; }
    // The inner geometry that puts the whole frame (title bar and borders
    // included) into the desktop work area, by the placement rule of the settings.
    static QRect FrameFit(const QRect& frame, const QRect& inner);
    // The restored place waiting for the window manager's frame, which can come in
    // parts and after the first activation: where it was restored, and the
    // margins of the last fit.
    struct PlaceFit {
        bool pending = false;
        QPoint at;
        QMargins deco;
    };
    // The inner geometry that fits the restored place to this frame's margins, or
    // a null rect when the frame is not yet known or was fitted already; ends the
    // wait once the frame has its title bar.
    static QRect FitPending(PlaceFit& fit, const QRect& frame, const QRect& inner);
    bool OkFlag = false;
    bool GifFlag = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // SetIni in steps: reading the settings and using them, writing them back.
    void LoadSettings();
    void useFolders(const ImgOptions& opt);
    void addDocumentsFolder();
    void placeWindow(FotrelScreen screen);
    void showFolderPane(qint32 dirHeight);
    void SaveSettings();
    // The window in steps.
    void buildPanes();
    QWidget* buildToolRow();
    void addMenuLabels(QHBoxLayout* row, QWidget* top);
    void addPictureButtons(QHBoxLayout* row, QWidget* top);
    void hookDialogs();
    void fitFrame();
    void StTool();
    QWidget* fncStrip();
    void wire();
    void onLabel(int i);
    void popMenu(int menu);
    MenuTable::State menuState() const;
    void macroCmd(const QString& sCap);
    void storeCmd(const QString& sCap);
    void aprCmd(const QString& sCap);
    void editMacros(QString text, int select);
    void retPicture(const QString& sChoice);
    bool numberedName(const QString& pattern, QString& name) const;
    static bool clipHasPicture();
    QString presetCaption(float w, float h) const;
    static QString fmtOne(double v);
    // Whether the tree rooted at root can show folder.
    static bool reaches(const QString& root, const QString& folder);

    PlaceFit m_fit; // the restored place is fitted once the frame is known
    uTrP* m_tr = nullptr;
    uPcE* m_ed = nullptr;
    ppPic* m_menu = nullptr;
    QSplitter* Splitter = nullptr;
    QWidget* pTrP = nullptr;
    QWidget* pPcE = nullptr;
    QToolButton* lbCom[7] = {};
    QToolButton* imBtn[6] = {};
    QComboBox* cbVmd = nullptr;
    QComboBox* cbMmd = nullptr;
    QLabel* pnBmp = nullptr;
    QLabel* ssImg = nullptr;
    QWidget* pcFnc = nullptr;
    QLabel* lbFnc[7] = {};

    CallMode m_mode = cmAlone;
    QString m_result; // cmEditFile the caller's file, cmNewPicture the picture made
    QString m_callerFd;
    QString m_pattern;
    int m_dpi = 0;
    QString m_curFile;
    QString m_dispFold;
    qint32 m_treWd = 0;
    qint32 m_pceHi = 0;
    QString m_lastEdt;
    QString m_userRoot; // the stored root while the tree shows the whole disk
    QString m_pcFold; // the picture-folder list, folders joined by ","
    QString m_mcr; // every macro
    bool m_rec = false; // a macro is being recorded
    QString m_recText; // the lines recorded so far
    bool m_bfrDel = true; // ask before deleting
    QString m_kknFd, m_kknPfx, m_kknExt;
    QString m_apr[3]; // external editors: caption "," program
    QStringList m_stamps;
    int m_stampNo = 0;
    QString m_stamp;
    int m_fncHi = 0;
    QEventLoop* m_loop = nullptr;
    bool m_ended = false;
};
