#pragma once
// uTxm: the page editor control. It wraps one word-processing engine with its
// bars (toolbar, format frame with the colour lists, button bar, status bar in
// a four-band cool bar), rulers, title box and status panels, and gives its host
// window a fixed vocabulary:
//   cOn / cOff            switch on (reads the settings) and off (writes them)
//   rtAct(code, arg)      every command by its number (the table in uTxmAct.cpp)
//   SetData / GetData ... page documents as document data (format 9 bytes)
//   ChkJbMn0 ... 6        menu states for the host's menus
// and asks its host for work only the host can do through eight signals, all
// delivered directly (reference arguments are answered in the handler):
//   eClckLink(kind, caption, target)  a field or link was clicked
//   eSaveDB(bool& bOk)                write the page to the database; set bOk
//                                     true when it was written (the edited flag
//                                     is cleared only then)
//   eAskSavePh(QString& sPh)          an export wants a folder
//   eUdtFld()                         after New, Save and Export
//   eEdtCng(bool)                     the edited flag is set or cleared
//   eRtAct(qint32& iJb)               at the end of every rtAct (TxCmd::InsOtherPage: insert another page)
//   eSaveAs(QString)                  a file was written by an export
//   eAskHtmHd()                       GetHtm wants the page's head data for the converter
#include "editordlg/TxCmd.h"
#include "editordlg/sbTxm.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxView.h"
#include "publish/converter/yHtm.h"

#include <QPointer>
#include <QRectF>
#include <QVariant>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class QFrame;
namespace pui {
class ColorCombo;
class CoolBar;
class TxButtonBar;
class TxRuler;
class TxStatusBar;
} // namespace pui
class sbTrX;

class uTxm : public QWidget {
    Q_OBJECT
public:
    explicit uTxm(QWidget* parent = nullptr);
    ~uTxm() override;

    // ---- life cycle ---------------------------------------------------------------
    // nHnd: the host window (owner of the editor's dialogs); iTy: editor type (the
    // hosts pass 2); vShwTt: show the title row (default: when editable); vFmGrp:
    // suffix of the groups "TX_DISP" and "TX_BAR" ("_RV" for the reverse lookup).
    void cOn(QWidget* nHnd, qint16 iTy, std::optional<bool> vShwTt = std::nullopt, const QString& vFmGrp = QString());
    void cOff();
    void cTyp(qint16 iTy);
    // Hands the engine out with the editor's own event handling suspended until
    // EndObj.
    void GetObj(ptext::TxEngine*& xTxt);
    void EndObj();

    qint32 nTmpNo = 0; // page number of the document in the editor (set by the host)
    bool bStrNo = false; // open the start page when the program starts

    // Where the Word copy of a page goes (page number in, path out). The default is
    // "<user data>/Dbs/<database>_doc/<page>.docx", and "<work>/temp.docx" for page 0.
    std::function<QString(qint32)> WordCopyPath;
    // The page picker of the tag command (page text and caption in and out; an
    // empty page is a cancel). Unset: the shared page picker of the tree windows.
    std::function<void(QString& sPage, QString& sCaption)> PickPage;

    // ---- commands -------------------------------------------------------------------
    void rtAct(qint32& iJb, const QVariant& vArg = QVariant());
    void rtAct(const qint32& iJb, const QVariant& vArg = QVariant());
    // The text-frame commands of rtActTL (other values do nothing).
    enum FrameCmd : qint16 {
        tfNumbers = 0, // numbering preview of marks, frames and cells
        tfTwoFrames = 1, // a new page laid out as two frames
        tfThreeFrames = 2, // ... as three frames
        tfEmpty = 4, // empty the current frame
        tfEmptySave = 5, // empty it, then export it
        tfEmptyOpen = 6, // empty it, then open a document into it
        tfEmptyAll = 7, // empty every frame
        tfOpenAll = 8, // open a document into every frame
    };
    void rtActTL(qint16 iJb);
    // Whether a code is in the command table, and whether its command is built.
    static bool JobKnown(int iJb);
    static bool JobBuilt(int iJb);
    // The command of a toolbar button (its object name); 0 for none.
    static qint32 ToolCode(const QString& key);

    // ---- document data ----------------------------------------------------------------
    // Loads document data, replacing the page. Unless bCpyNw, unsaved edits first
    // meet the save question; when the user says Yes and the save fails, nothing is
    // loaded and bOk is false. Empty data is an empty page.
    void SetData(const QByteArray& yDt, bool& bOk, bool bCpyNw = false);
    // The same from a file; bOk reports the load.
    void SetDcFL(const QString& sFL, bool& bOk, bool bCpyNw = false);
    void InsData(const QByteArray& yDt, bool& bOk);
    void ApndData(const QByteArray& yDt, bool& bOk);
    void GetData(QByteArray& yDt, QString& sTx, QString& sTtl, bool& bOk);
    bool bHaveData() const;
    // Save question before leaving the page; bCancel true when the user cancels or
    // the save he asked for failed.
    void ChkUdt(bool& bCancel);
    bool bDcEdt() const { return m_edited; }
    void bDcEdt(bool bEd);
    void Title(const QString& sTitle);
    QString Title() const;
    void SelTxt(const QString& sTx);
    QString SelTxt() const;
    qint32 PageWdIn() const;
    void FndWd(const QString& sWd);
    void ReadOnly(bool bReadOnly);
    void SetText(const QString& sTx);
    // Converts document data into page HTML in a scratch engine: the page in the
    // editor stays as it is.
    // ---- exports (each works on a copy: the page, its edited flag and undo stay) ----
    // Writes the page as HTML: iJb 0 the standalone page, 1 without document type,
    // 2 an XHTML 1.1 book page. Without vFL the file the page came from, else asks.
    void SaveHtm(qint16 iJb, bool& bOk, const QString& vFL = QString());
    // One page of a book, pictures in "Images" beside it; false when not written.
    bool SaveXHtm(const QString& sFL, const QString& sSz, bool bPng);
    // Style element and body content of the page for the static export's frame.
    void txGetCssBd(const QString& sFL, QString& sCss, QString& sBdy, bool& bOk);
    // ---- pages converted outside the editor (the outputs of many pages) ----
    // Page data in an engine of its own with the editor's page setup and no view:
    // nothing is laid out on screen and the page in the editor stays as it is.
    std::unique_ptr<ptext::TxEngine> PageEngine(const QByteArray& yDt, bool& bOk) const;
    // txGetCssBd, SaveHtm(1), SaveXHtm and txAddLnk of a page in such an engine (the
    // export may change it); bPng: the page's pictures go out as PNG.
    static void txGetCssBd(ptext::TxEngine& e, const QString& sFL, QString& sCss, QString& sBdy, bool& bOk,
                           bool bPng = false);
    static bool SaveHtm(ptext::TxEngine& e, const QString& sFL, const QString& sTL, bool bPng = false);
    static bool SaveXHtm(ptext::TxEngine& e, const QString& sFL, const QString& sSz, bool bPng);
    // txGetCssBd of page data made ready on this thread to run on any thread with an
    // engine and a converter of its own; its pictures wait in sPicFd for the walk
    // (yHtm::sPicFd).
    yHtmTask CssBdTask(const QByteArray& yDt, const QString& sFL, bool bPng, const QString& sPicFd) const;
    // Writes the page to vFL (asks when empty) in the format of its extension;
    // bNoAct: no link rewriting and no question to open the file. vFL returns
    // the path written, and stays as it was when nothing was written.
    void txSaveAs(QString& vFL, bool bNoAct);
    // Page tags and local links of the page for use outside the database; with
    // vTgs only tags, and the pages that stay tags come back as ".n.m.".
    void txCnvLnk(bool bDelFr, QString* vTgs = nullptr);
    void txCnvLnk(ptext::TxEngine& e, bool bDelFr, QString* vTgs);
    // Address of a page tag's target in an export (empty: it stays a tag or is unlinked).
    static void sTgLnk(QString& sPg, QString& sLnk);
    void txViewHtm();
    // Appends a paragraph of links to the page's visible children, each followed by "・".
    void txAddLnk(qint32 nNo);
    static void txAddLnk(ptext::TxEngine& e, qint32 nNo);
    // The links txAddLnk appends for page nNo (caption, address), read here, and
    // their appending to an engine on any thread.
    static QList<QPair<QString, QString>> txLnkList(qint32 nNo);
    static void txAddLnk(ptext::TxEngine& e, const QList<QPair<QString, QString>>& aLnk);
    // SaveXHtm of page data (with the links aLnk appended) made ready on this thread
    // to run on any thread with an engine and a converter of its own.
    yHtmTask XHtmTask(const QByteArray& yDt, const QString& sFL, const QString& sTtl, bool bPng,
                      const QList<QPair<QString, QString>>& aLnk) const;
    // SaveHtm (a standalone page with the title sTtl) of page data, made ready likewise;
    // the task gives the page's text back instead of writing it.
    yHtmTask HtmTask(const QByteArray& yDt, const QString& sFL, const QString& sTtl, bool bPng,
                     const QString& sPicFd) const;
    void GetHtm(const QByteArray& yDt, const QString& sFL, QString& sHd, QString& sBd, bool& bOk);
    // GetHtm made ready on this thread (the head data is asked now) to run on any
    // thread with an engine and a converter of its own; its pictures pass through sWkFd.
    yHtmTask GetHtmTask(const QByteArray& yDt, const QString& sFL, const QString& sWkFd);
    void GetMTxt(QString& sTx, QString& sCp);
    void SetInsTmplt(const QString& sFd, const QString& sFlt);
    void HeadFtMn(bool& bHdP, bool& bHdF, bool& bFtp, bool& bFtF) const;
    // Renumbers the tags of document data by a list of "old=new," entries (a
    // database merge); the page in the editor is not touched.
    static void T_CnvTG(QByteArray& yDt, const QString& sCnv);
    // Template filling by numbers (fields of type 1, text frames, tables).
    void T_Start(const QString& sBmp);
    void T_End();
    void TvCelVL(qint16 iNo, qint32 nRw, qint32 nCL, const QString& sVL);
    QString TvCelVL(qint16 iNo, qint32 nRw, qint32 nCL);
    void T_TxFrDt(qint16 iTf, const QByteArray& yDt);
    void T_TxFdTx(qint16 iFd, const QString& sTxt);
    void T_TxFdPc(qint16 iFd, const QString& sPcFL);

    // ---- menu states ---------------------------------------------------------------------
    void ChkJbMn0(bool& bExDoc, bool& bOvrw) const;
    void ChkJbMn1(bool& bUndo, bool& bRedo, bool& bCopy, bool& bPaste, bool& bExDoc, bool& bOvrw, bool& bTx, bool& bPc,
                  bool& bMt, bool& bLk, int& iRet) const;
    void ChkJbMn3(bool& bInHd, bool& bInTf, QString* vFdTyp = nullptr);
    void ChkJbMn5(bool& bShwGrd, bool& bInsTb, bool& bInsCL, bool& bInsRw, bool& bDelCL, bool& bDelRw, bool& bSlcTb,
                  bool& bSplTb, bool& bInHd, bool& bInTf, QString* vFdTyp = nullptr);
    void ChkJbMn6(bool& bInTf) const;

    // ---- input method ----------------------------------------------------------------------
    void txIME(bool bIME);

    // A picture file the image program returned for this editor: cOff deletes it.
    void NoteWorkPic(const QString& path);

    // ---- pictures from the image program ------------------------------------------------
    // A picture of the size the user drew (twips at 100 %), placed at the caret.
    void txPicSz(float gWd, float gHi);
    // Replaces picture object iObj by a picture prepared in the image program (the
    // picture menu has already copied the old one to the clipboard); always marks
    // the page edited.
    void txEdtPic(int iObj);

    // ---- parts and state (hosts and tests read them) ------------------------------------------
    ptext::TxEngine* engine() const { return m_eng; }
    ptext::TxView* view() const { return m_view; }
    sbTxm* menuHost() const { return m_sb; }
    QLineEdit* titleBox() const { return m_title; }
    pui::CoolBar* coolBar() const { return m_clBar; }
    QToolBar* toolBar() const { return m_tlBar; }
    pui::ColorCombo* textColorList() const { return m_imFcr; }
    pui::TxStatusBar* statusBar() const { return m_vStatus; }
    QPushButton* formatSample() const { return m_cmTfm; }
    bool isOn() const { return m_on; }
    bool suppressed() const { return m_sup; }
    bool bBusy() const;
    bool barFlag(int i) const { return i >= 0 && i <= 4 && m_bar[size_t(i)]; }
    bool rulerFlag() const { return m_ruler; }
    bool titleFlag() const { return m_titleShown; }
    QString savePrompt() const { return m_savePrompt; }
    int frameAlign() const { return m_frAlign; }
    bool wordCopy() const { return m_wordCopy; }
    int screenDpi() const { return m_dpi; }
    int currentFrame() const { return m_curFrame; }
    QString sGtBand() const;
    // The style index 0-5 whose look the caret has.
    int iStyAt() const;

signals:
    void eClckLink(const QString& sTyp, const QString& sCpt, const QString& sLnk);
    void eSaveDB(bool& bOk);
    void eAskSavePh(QString& sPh);
    void eUdtFld();
    void eEdtCng(bool bEdit);
    void eRtAct(qint32& iJb);
    void eSaveAs(const QString& sFL);
    void eAskHtmHd();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* ev) override;

private:
    // Sets the event-suppression flag for a scope and puts the former value back,
    // also when the scope is left early or by an exception.
    class Busy {
    public:
        explicit Busy(uTxm& t) : m_t(t), m_prev(t.m_sup) { t.m_sup = true; }
        ~Busy() { m_t.m_sup = m_prev; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        uTxm& m_t;
        bool m_prev;
    };
    struct Job;
    struct Sample {
        int color = 0, back = 0xFFFFFF;
        QString font;
        double size = 10.5;
        bool bold = false, italic = false, underline = false, strike = false;
    };
    enum class Prompted { Yes, No, Cancel };

    // construction (uTxm.cpp)
    void buildBars();
    void buildToolBar();
    void buildFormatFrame();
    void fillColorLists();
    void wireEngine();
    void ensureMenuHost();
    void htmBind();
    void htmRelease();
    void StBusy(bool b) { m_sup = b; }
    void txChg();
    void onToolButton(const QString& key);
    void onColorList(bool text);

    // events of the view and the title box (uTxmEvents.cpp)
    void wireView();
    void onKeyDown(int& key, int shift);
    void onKeyUp(int key, int shift);
    void onTitleEnter();
    void onTextClick();
    void onDoubleClick();
    void onFieldClick(int f);
    void onFieldHover(int f);
    void onMouseDown(int b, int shift, double x, double y);
    void onMouseMove(int b, int shift, double x, double y);
    void onMouseUp(int b, int shift, double x, double y);
    void placeShape();
    void onObjectClick(int o);
    void onObjectCreated(int o);
    void setGaps(int o, int tw, bool onlyZero);
    int iObjTyp() const;
    void FndLnkNb(int& iPrv, QString& sPrvKd, int& iOwn, QString& sOwnKd, int& iNxt, QString& sNxtKd);
    void SetObjMn(bool bPic, int iPrv, const QString& sPrvKd, int iOwn, const QString& sKd, int iNxt,
                  const QString& sNxtKd);
    void SetRtfMn();
    void PopRtfMn();
    void txPicFrm();

    // settings and layout (uTxmLayout.cpp)
    void LdTxSet(int mode);
    void SvTxSet();
    void StBand(const QString& sBand);
    static int iBandNo(const QString& name);
    void StSize(bool bApplyBands);
    void txShwBar(int n);
    void syncDispMarks();

    // dispatcher (uTxmAct.cpp)
    static const Job* findJob(int iJb);
    static bool changesPage(const Job& j);
    void SetZoom(const QVariant& vArg);
    void RfrView();
    void jbNew(const QVariant&, bool&);
    void jbExport(const QVariant&, bool&);
    void jbViewHtm(const QVariant&, bool&);
    std::unique_ptr<ptext::TxEngine> txCopy() const;
    QString askExportFile(const QString& sTitle, const QString& sProposed, const QString& sFilter);
    static bool htmOf(ptext::TxEngine& e, int iJb, const QString& sFL, bool bPng, const QString& sTL,
                      const QString& sTp);
    static bool fileLink(ptext::TxEngine& e, int id, const QString& data);
    void jbSave(const QVariant&, bool&);
    void jbTitleFocus(const QVariant&, bool&);
    void jbUndo(const QVariant&, bool&);
    void jbRedo(const QVariant&, bool&);
    void jbCut(const QVariant&, bool&);
    void jbCopy(const QVariant&, bool&);
    void jbRepaintBar(const QVariant&, bool&);
    void jbDelete(const QVariant&, bool&);
    void jbSelectAll(const QVariant&, bool&);
    void jbFind(const QVariant&, bool&);
    void jbViewOther(const QVariant&, bool&);
    void jbReplace(const QVariant&, bool&);
    void jbDisplay(const QVariant&, bool&);
    void jbBars(const QVariant&, bool&);
    void jbPageBreak(const QVariant&, bool&);
    void jbHdFt(const QVariant&, bool&);
    void jbFont(const QVariant&, bool&);
    void jbColor(const QVariant&, bool&);
    void jbPara(const QVariant&, bool&);
    void jbList(const QVariant&, bool&);
    void jbTblProp(const QVariant&, bool&);
    void jbPageSetup(const QVariant&, bool&);
    void jbUserStyles(const QVariant&, bool&);
    void jbPicLayout(const QVariant&, bool&);
    void jbImSet(const QVariant&, bool&);
    void jbPrint(const QVariant&, bool&);
    void jbPageView(const QVariant&, bool&);
    void jbPrnSet(const QVariant&, bool&);
    void jbFmtCopy(const QVariant&, bool&);
    void jbFmtPaste(const QVariant&, bool&);
    void jbTblIns(const QVariant&, bool&);
    void jbTblSpl(const QVariant&, bool&);
    void jbTblDel(const QVariant&, bool&);
    void jbTblSel(const QVariant&, bool&);
    void jbGrid(const QVariant&, bool&);
    void jbZoom(const QVariant&, bool&);
    void jbWordCopy(const QVariant&, bool&);
    void jbRepaint(const QVariant&, bool&);
    void jbInsPic(const QVariant&, bool&);
    void jbInsWmf(const QVariant&, bool&);
    void jbStyle(const QVariant&, bool&);
    void jbPaste(const QVariant&, bool&);
    void jbReformat(const QVariant&, bool&);
    void jbIndent(const QVariant&, bool&);
    void jbPicFrm(const QVariant&, bool&);
    void jbOpnExt(const QVariant&, bool&);
    void jbInsFile(const QVariant&, bool&);
    void jbInsTf(const QVariant&, bool&);
    void jbInsIfr(const QVariant&, bool&);
    void jbInsScr(const QVariant&, bool&);
    void jbLink(const QVariant&, bool&);
    void jbTag(const QVariant&, bool&);
    void jbTip(const QVariant&, bool&);
    void jbFdMark(const QVariant&, bool&);
    void dlgAct(TxDlg::Mode mode, QString& data);
    void dlgAct(TxDlg::Mode mode);

    // typed fields (uTxmFields.cpp); the commands give true when they changed
    // the document. Modes: 0 insert, 1 change, 2 remove; a cancel writes -1.
    bool RunFieldMenu(qint32 c, const QVariant& vOpt);
    void RunPicLinkItem(int i, int iPrv, const QString& sPrvKd, int iOwn, int iNxt, const QString& sNxtKd);
    void txInsFld(int iKd, const QString& sCpt, const QString& sTgt);
    void txDelFld(bool bDelTx);
    void txTrimSel();
    bool fieldToChange(int vMd, int& cur);
    void txMapTbl(int iFrm, const QList<int>& inFrames);
    bool tmplTable(int iNo, int& table);
    bool txLink(int& vMd, bool bObj, int iFd);
    bool txTagFd(int& vMd, bool bObj, int iFd);
    bool txTip(int& vMd);
    bool txZoomLnk(int& vMd, bool bNew);
    bool txFdMark(bool bIns);

    // text-frame commands (uTxmFrames.cpp)
    void txInitTF(int n);
    void txShwFdTf();
    static void txNumCel(ptext::TxEngine& e, int& iNo, const QList<int>& skip);
    static QString ZoomFolder();

    // editing commands (uTxmEdit.cpp)
    bool txNewDoc(int mode);
    void txFmtCpy(int mode);
    void showSample();
    void txTblIns(const QString& what);
    void txTblSpl(const QString& what);
    void txTblDel(const QString& what);
    void txTblSel(const QString& what);
    int nClrDlg(const QString& sTtl);

    // paste by kind (uTxmPaste.cpp)
    void txPaste(const QString& kind);
    void txPastePic(bool bLink);

    // files and frames brought in (uTxmInsert.cpp)
    void txOpnExt(const QString& sPath, bool bIns);
    void txOpnFile(bool bOpen, bool bIns);
    void jbOpenFile(const QVariant&, bool&);
    void jbTakeWordCopy(const QVariant&, bool&);
    void jbInsDocFile(const QVariant&, bool&);
    bool txLoadFrames(const QString& path, int fmt, bool bIns, QString& leftOut);
    void txInsFile(bool& ok);
    void insMarkedFrame(int back, const QString& mark, const QString& text);
    void txInsIfr(bool& ok);
    bool txInsScr();

    // reformat and indent (uTxmReformat.cpp)
    void txMrgPara();
    void txTrimEnd();
    void txIndent(const QVariant& vArg, bool& ok);

    // paragraph styles and field looks (uTxmStyle.cpp)
    // iSty 0-5 the user text formats, 6-8 the hyperlink, tag and tooltip looks;
    // bAuto: while typing (no message, no break changes, indents only at a line start).
    void txSetSty(qint16 iSty, std::optional<int> vCol, bool bAuto);
    void txClrFld(int nStart, int nLen);
    void txNrmBr(bool bHead, bool& bSplit);
    void txMkPara();
    // Turns the user's break at pos into a paragraph end or a line break; the
    // edges of tables and frames (and any other character) stay as they are.
    static void SetBreak(ptext::TxEngine& e, int pos, ptext::TxBreak kind);

    // pictures (uTxmPic.cpp)
    void txPutPic(const QString& sFL);
    bool askPic(float gWd, float gHi, QString& sFL);
    void txInsPic(bool& bOk);
    void txInsWmf(bool& bOk);
    int textWidthTw() const;

    // document data (uTxmData.cpp)
    Prompted askSave();
    // The edit may be left: saved (はい) or dropped (いいえ); false keeps it
    // (キャンセル, the box closed without a button, a save that failed).
    bool leaveEdit();
    bool loadPage(const std::function<bool()>& load, bool& bOk, bool bCpyNw, bool bLarge);
    // Pages this large show the wait window while they load or save.
    static bool largeData(const QByteArray& yDt);
    bool largeText() const;
    static QString waitText();
    void SetHdFt(int vArg);
    void StHdFtFmt(bool bHead, int iMd);

    // menu states (uTxmState.cpp)
    bool docPresent() const;
    bool inHeading() const;
    void ChkClp(bool& bTx, bool& bPc, bool& bMt, bool& bLk, int& iRet) const;
    int iFldAtPos();
    void GtFldLnk(int f, QString& kind, QString& target) const;
    bool bInBody() const;
    void StyName();
    void RfrTlBar();

    // page save and undo snapshot (uTxmSave.cpp)
    bool txSavePg();
    void txSnap(bool bRestore);
    void txUndo();
    void txUndoable(const std::function<void()>& change);
    static void txDelEmpFld(ptext::TxEngine& e);
    // The same over the engine's fields as e.fields() gave them; true when any went.
    static bool txDelEmpFld(ptext::TxEngine& e, const QList<ptext::TxField>& fields);
    // Page data into an engine with the page setup pg; empty data is an empty page.
    static bool loadData(ptext::TxEngine& e, const ptext::TxPage& pg, const QByteArray& yDt);
    yHtmTask SaveTask(const QByteArray& yDt, const QString& sFL, const QString& sTtl, int iJb, bool bPng,
                      const QList<QPair<QString, QString>>& aLnk, const QString& sPicFd = QString()) const;
    // Page data to site HTML in an engine of its own (no view) by the converter h;
    // ask runs once the data has loaded (the head data of the page).
    static bool cnvData(yHtm& h, const ptext::TxPage& pg, int iTy, const QByteArray& yDt, const QString& sWkFd,
                        const QString& sFL, QString& sHd, QString& sBd, const std::function<void()>& ask);
    void txWordCopy(ptext::TxEngine& e);
    static QString txGetTips(ptext::TxEngine& e);
    static QString txGetTips(const QList<ptext::TxField>& fields);
    QString defaultWordCopyPath(qint32 n) const;

    // parts
    ptext::TxEngine* m_eng = nullptr;
    ptext::TxView* m_view = nullptr;
    QPointer<sbTxm> m_sb;
    QPointer<sbTrX> m_browser; // this editor's own page browser, made on first use
    pui::CoolBar* m_clBar = nullptr;
    QToolBar* m_tlBar = nullptr;
    QFrame* m_frFmt = nullptr;
    pui::ColorCombo* m_imFcr = nullptr;
    pui::ColorCombo* m_imBcr = nullptr;
    QPushButton* m_cmFcr = nullptr;
    QPushButton* m_cmBcr = nullptr;
    QPushButton* m_cmTfm = nullptr;
    pui::TxButtonBar* m_vButton = nullptr;
    pui::TxStatusBar* m_vStatus = nullptr;
    pui::TxRuler* m_vRuler = nullptr;
    pui::TxRuler* m_vRulerV = nullptr;
    QLineEdit* m_title = nullptr;
    QLabel* m_pnStatus = nullptr;
    QLabel* m_pnTip = nullptr;
    QFrame* m_marker = nullptr;

    // control state
    bool m_on = false;
    QPointer<QWidget> m_owner;
    qint16 m_iTy = 0;
    QString m_sfx;
    bool m_titleShown = true;
    bool m_ruler = false;
    std::array<bool, 5> m_bar{};
    bool m_layoutPending = true;
    bool m_sup = false;
    bool m_edited = false;
    int m_dpi = 96;
    QString m_ime = QStringLiteral("OFF");
    QString m_savePrompt = QStringLiteral("確認");
    QString m_wmfFd;
    int m_frAlign = 1;
    int m_pcClr = 0;
    bool m_wordCopy = false;
    QString m_pageViewPic;
    QByteArray m_snap;
    bool m_snapFlag = false;
    QString m_expFd;
    QString m_curFile;
    int m_curFrame = 0; // text frame being edited or filled; 0 the main text, -1 after T_Start
    bool m_imeOn = false;
    int m_lastColor = 0;
    Sample m_sample;
    QStringList m_workPics;
    std::optional<std::array<bool, 7>> m_tlCache;
    std::optional<bool> m_hdCache;
    bool m_frameMode = false; // the left button draws the frame of a new picture
    QRectF m_shape{0, 0, 15, 15}; // that frame, twips of the page at 100 %
    int m_tipCount = 0; // mouse moves until the tooltip panel hides
    bool m_followed = false; // the mouse press followed a link (the host may show another page)
    qint16 m_curSty = 3; // the style index the last style application used
    bool m_skipAfter = false; // the command found its page missing: no follow-up
    // template state of T_Start: type-1 fields, text frames, (frame, table) pairs
    QList<int> m_tmplFields, m_tmplFrames;
    QList<QPair<int, int>> m_tmplTables;
};
