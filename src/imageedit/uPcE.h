#pragma once
// The image editor control: shows one raster image through the display engine
// and carries out every editing command on it. A host starts it with cOn, drives
// it by menu captions through pcAct and by its public members, learns of changes
// through its eight events, and ends it with cOff.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <deque>
#include <functional>

class ImgEngine;
struct ImgOptions;
class ImgView;
class QProgressDialog;
#include "imageedit/ImgToolBar.h"
#include "imageedit/KeptEdit.h"
#include "platform/image/ImgScan.h"

class uPcE : public QWidget {
    Q_OBJECT
public:
    explicit uPcE(QWidget* parent = nullptr);
    ~uPcE() override;

    // ---- public members, in the control's order ----
    void cOn(QWidget* xFrm, const QString& sPhW);
    void cOff();
    void GtMnState(bool& bExPc, bool& bEdtP, bool& bRct, bool& bUndo, int& iBit, bool& bPnW, bool& bTbar);
    ImgEngine* GetObject() const { return ikImg; }
    void GetHndle(int& nHnd) const;
    void pcAct(const QString& sGp, const QString& sJb);
    void pcStampFL(const QString& sBmp);
    void StSize();
    void SetPram(int iJp, int iUd, const QString& sDp, int iMc, const QString& sKk);
    void GetPram(int& iJp, int& iUd, QString& sDp, int& iMc, QString& sKk);
    // The five settings, read from their group of the settings store.
    void LoadPram(const QString& extDef);
    // The five settings into the record of their group.
    void PutPram(ImgOptions& o);
    QString sComent() const { return m_coment; }
    void setSComent(const QString& s) { m_coment = s; }
    QString prFile() const { return m_file; }
    qint64 nFileSZ() const;
    QString UsrHani() const { return m_usrHani; }
    void setUsrHani(const QString& s);
    // The menu captions of the named selection sizes, in order.
    QStringList HaniCaptions() const;
    void SetDpi(int nDpi);
    void setDispImage(int nHnd);
    int DispImage() const;
    int vCheckSave();
    void pcOpen(int iJb, QString& sFL, bool bNEvn = false);
    void pcOpen(int iJb)
    {
        QString s;
        pcOpen(iJb, s, false);
    }
    void pcPrTrim(double gLf, double gTp, double gWd, double gHI);
    // True only when the file was written.
    bool pcSaveAs(QString& sFL, bool& bRct, bool bDlg = false);
    bool pcSaveAs(QString& sFL)
    {
        bool r = false;
        return pcSaveAs(sFL, r, false);
    }
    ImgEngine* dGetImg() const { return ikImg; }
    void SetRect(double gWd, double gHI);
    void aeSaveClp(const QString& sFL);
    void aeCnvPic(const QString& sFL1, const QString& sFL2, int& iJpgQ);
    void aeSaveCapt(const QString& sFL, bool bActWin);
    // The work as it stands, for the end of a session: the whole picture written
    // to sPng (PNG, nothing asked or fitted) with its file, what that file held
    // and its metadata blocks beside it; false when it could not all be written.
    bool KeepWork(const QString& sPng);
    // A kept picture back in the editor as the edited picture of its file.
    bool TakeWork(const QString& sPng);
    // The file a kept picture belongs to ("" for an untitled one); the keep removed.
    static QString KeptFile(const QString& sPng);
    static void DropWork(const QString& sPng);
    // The keep the edit was taken back from goes: the edit is saved, declined
    // or kept anew.
    void DropTaken();

    // ---- state a host or a test may read ----
    QString EdtMode() const { return m_edtMode; }
    QString DepthCode() const { return m_bit; }
    int UndoCount() const { return int(m_undo.size()); }
    int ViewMode() const { return m_view; }
    int MouseMode() const { return m_mouse; }
    int JpgQuality() const { return m_jpg; }
    QString SaveExt() const { return m_ext; }
    QString LastItem() const { return m_lastJb; }
    bool LastResult() const { return m_ret; }
    // How many saves stopped at いいえ to the question what they would lose.
    int Declines() const { return m_declines; }
    bool ToolBarShown() const { return m_tbar; }
    QString WorkFolder() const { return m_work; }
    QString SaveFolder() const { return m_saveFold; }
    std::array<int, 4> CornerX() const { return m_x; }
    std::array<int, 4> CornerY() const { return m_y; }
    ImgView* View() const { return m_viewW; }
    ImgToolBar* ToolBar() const { return m_toolbar; }
    ImgPanWin* PanWindow() const { return m_pan; }
    // The extensions the editor opens (upper case, ";" between them).
    static const QString& OpenExts();
    // Disk the undo copies may use before the oldest ones are dropped.
    qint64 UndoCap = qint64(1) << 30;

    // The adjustment dialogs register here (0 colour depth, 1 corrections,
    // 2 effects, 3 rotation, 4 resolution). A dialog returns true on OK; it gets
    // the engine, the view mode, the depth code and the selection (l, r, t, b).
    using DialogFn =
        std::function<bool(ImgEngine* eng, int& viewMode, QString& depthCode, const std::array<int, 4>& rng)>;

    // The command vocabulary: every (group, item) pair the control understands,
    // and whether it is carried out yet.
    static const QList<QPair<QString, QStringList>>& Commands();
    static bool IsBuilt(const QString& sGp, const QString& sJb);

    // The depth codes a file format holds, as ".code." entries ("" = any); a
    // picture's depth code; a picture brought into a format's depths.
    static QString DepthList(const QString& ext);
    static QString DepthCodeOf(ImgEngine* e);
    static bool FitDepth(ImgEngine* e, const QString& ext);
    // What writing e's picture in format fmt leaves out of what its file held
    // (frames after the first, samples deeper than 8 bits, CMYK colours) and of its
    // transparency (clear: the picture before it was fitted to the format had
    // some), in words; empty when nothing is lost.
    static QString SaveLosses(ImgEngine* e, int fmt, bool clear);
    // Asks whether to save all the same when something is lost; true to write.
    static bool ConfirmLosses(const QString& lost);
    // False when the user keeps a file changed since the edit taken back began on it.
    bool ConfirmNewer(const QString& path);

    // The error message of an engine error code ("" for 0 and 1).
    static QString IkErrMsg(int code);

signals:
    void eStFile(const QString& sFL);
    void eStPcTyp(const QString& sFL, const QString& sBt, const QString& sTy);
    void eEdtMode(const QString& sMd);
    void ePopUp();
    void eChgViewMode(int iMd);
    void eShwTBar(bool bShw);
    void eChkFld();
    void eAskPcPh(QString& sPh);
    // The named selection sizes changed: their captions for the host's range menu.
    void eHaniList(const QStringList& caps);
    // The pan window was shown or closed (the host's menu check follows it).
    void ePanWin(bool bShown);
    // A large picture decodes or is worked on; the wait display with its cancel button is up.
    void eDecoding(QProgressDialog* wait);
    // A command of the vocabulary that this build does not carry out yet.
    void notBuilt(const QString& sGp, const QString& sJb);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    friend class uPcETest;
    // control
    void SetEdtMode(const QString& s);
    void onClick(int button, int x, int y);
    void onDrop(const QString& path);
    void onTool(int tool);
    void onToolBarClosed();
    static int FmtCode(const QString& ext);
    bool hasImage() const;
    // command language
    bool dispatch(const QString& sGp, const QString& sJb, bool& dlgOk);
    // dispatch by group: the file menu, the edit menu, the colour and angle
    // adjustments (their dialogs or direct steps), the range menu.
    bool dispatchFile(const QString& sJb);
    bool dispatchEdit(const QString& sJb);
    bool dispatchAdjust(const QString& sGp, const QString& sJb, bool& dlgOk);
    bool dispatchRange(const QString& sJb);
    void JpgQlty();
    // undo
    // Keeps a copy of handle h (the picture when 0); false only when the user
    // cancelled the copy of a large picture, so the command stops.
    bool UndoPush(int h = 0);
    void UndoPop();
    // A command on a large picture was cancelled: its undo copy goes again.
    void UndoDropCancelled();
    void UndoClear();
    // status
    void StStatus();
    void FileInfo();
    bool ReadInfo(int& bits);
    void ShowIkErr(ImgEngine* e = nullptr);
    // scanning
    bool ScanOpen();
    void TwSrc();
    void TwAcq();
    bool ScanOptions(ImgScan::Options& o);
    // A picture delivered from outside (scanner, clipboard) becomes the untitled picture.
    void TakeAcquired(const QImage& img, bool keepAlpha = false);
    // The picture now in the display engine shown as the untitled picture.
    void ShowAcquired(int dpiX, int dpiY);
    // printing
    void PrnSet();
    bool PrnOut();
    // clipboard
    bool WaitClp(int msec);
    bool CpyClp();
    bool NewClp();
    bool clipDrawing(const QByteArray& svg, QImage& pic);
    // whole-image commands
    bool CnvBit(int code);
    bool ActDlg(int choice, bool& bOk);
    bool DpiDlg(bool& bOk);
    static bool runDialog(int choice, ImgEngine* eng, int& viewMode, QString& code, const std::array<int, 4>& rng);
    bool ChkEffBit();
    bool AddFrame();
    void ImgReset();
    void AftEdit(bool clear);
    void BusyPtr(bool on);
    void PanWin(const QString& item);
    // quick operations
    bool pcHosei(const QString& item);
    bool ColRev(const QString& item);
    bool Saido(const QString& item);
    bool Meido(const QString& item);
    bool Rotate(const QString& item);
    bool quickFrame(bool effect, const std::function<bool(const QPolygon&)>& op);
    // selection
    void HaniSlct(const QString& text);
    void HaniReg();
    void HaniXY();
    void HaniEmph(bool marker);
    static QString HaniCap(const QString& item);
    bool GetRng(int& l, int& r, int& t, int& b);
    void ClrRng();
    bool RngCorner();
    bool bRngSel() const;
    bool TrimRng();
    bool JoinImg(int dir);
    bool ShrinkRng(int mode);
    bool restoreDepth(bool converted);
    QPolygon cornerPoly() const;
    // saving
    bool SaveImg(int mode, QString& sFL, bool& bRct, bool bDlg);
    void SetCurFL(QString& path, bool bLoad, bool bNEvn);
    void SaveTmpNo();
    static void LcExt(QString& path);
    static QString GtExt(const QString& path);

    // opening
    void pcNew();
    void CpyNew();
    bool openVector(const QString& path);
    // view
    void pcView(const QString& name, double zoom);
    void pcZoom(const QString& text);
    void MouseMd(const QString& item);
    void ShwTBar(bool show);
    void applyPointer();

    ImgEngine* ikImg = nullptr; // display engine
    ImgEngine* ikImg2 = nullptr; // work engine
    ImgView* m_viewW = nullptr;
    QPointer<ImgToolBar> m_toolbar;
    QPointer<ImgPanWin> m_pan;
    QPointer<QWidget> m_frm;
    QString m_work; // this instance's own folder under the host's work folder
    QString m_exts;
    QString m_file, m_loaded, m_coment;
    QString m_edtMode;
    bool m_edit = false;
    QString m_bit;
    int m_jpg = 0;
    int m_upd = 0;
    int m_view = 0;
    int m_mouse = 0;
    QString m_ext;
    std::deque<QString> m_undo; // newest last
    int m_undoSerial = 0;
    bool m_tbar = false;
    bool m_tdrawn = false;
    int m_tool = 0;
    QString m_usrHani;
    QString m_lastJb;
    bool m_vector = false;
    std::array<int, 4> m_x{}, m_y{};
    bool m_ret = false;
    int m_declines = 0;
    KeptEdit::Origin m_origin; // the current file as the edit began from it
    QString m_taken; // the keep the edit was taken back from, held until it is saved
    bool m_skipResize = false;
    QString m_saveFold;
    double m_w = 0, m_h = 0;
    int m_dpiX = 72, m_dpiY = 72;
    int m_busyDepth = 0;
    QString m_scanDev; // the chosen scanner
    bool m_scanOpen = false; // a device list was read (only on success)
    ImgScan::Options m_scanOpt;
};
