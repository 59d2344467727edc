#pragma once
// The HTML converter: rewrites the word-processing engine's HTML export of a page
// into the site's own page markup (a head and an indented body, one element per
// line, every style turned into a generated class), and answers page file names.
//
// One program-wide instance (yHtm::inst()) serves every editor. Per page the caller
// sets the head data (HtmHd) and options (E_Opt, P_NoPic), then calls CnvHtml.
// The conversion works on one array of tag records, one record per tag or text
// line of the export; fixed passes rename, restyle, remove or move records, and
// the body writer prints them back.
#include "core/TitleText.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QSet>
#include <functional>
#include <memory>

// One tag or text line of the export.
struct TagRec {
    qint16 iNo = 0; // not read by any pass; moves with its record
    QString sNo; // not read by any pass; moves with its record
    QString sTag; // element name ("p", "/p"...), "val" for a text line, "###" for an embed
    int iKnd = 0; // 1 start tag, -1 end tag, 0 text line and the tags "br" and "img"
    int iDel = 0; // 0 live, -1 removed (kept in the array, never written)
    QString sAtr; // attribute text of a start tag, without its style attribute
    QString sCss; // declarations of the style attribute
    QString sCls; // generated class, empty when none
    QString sTxt; // the line as exported, or the literal a pass puts there
    int iLvl = 0; // nesting level of the written line
};

class yHtm {
public:
    yHtm();

    // The one converter of the program, created on first use; release() drops it.
    static yHtm& inst();
    static void release();

    // --- Life cycle and per-page input -----------------------------------------
    // iTy is accepted and unused; xTx is the editor's engine (a ptext::TxEngine),
    // sWph the work folder. A later call replaces both.
    void cOn(int iTy, QObject* xTx, const QString& sWph);
    void cOff();
    // Tables fill the page width (yTf = 1); italic dropped from book pages (yNt = 1).
    void E_Opt(int yTf, int yNt);
    // Head data of the next page. Double quotes in the texts become blanks. It holds
    // for one conversion only: CnvHtml forgets it when it ends.
    void HtmHd(const QString& sTT, const QString& sDs, const QString& sKw, const QString& sCp, bool bPg, int yNn,
               int yTb);
    void P_NoPic(bool bNoPc) { bNoPic = bNoPc; }

    // --- Conversion -----------------------------------------------------------------
    // Lets the engine export its page into the work folder and converts the export.
    // sFL is the page file the caller will write; sTp the tooltip list (visible
    // text, Tab, tooltip, CR per line). bOk false means nothing usable: sHd and sBd
    // are then empty.
    void CnvHtml(const QString& sFL, QString& sHd, QString& sBd, const QString& sTp, bool& bOk);
    // The same conversion from an export text already at hand (the engine's HTML
    // export as written to "temp.htm").
    void CnvExp(const QString& sExp, const QString& sFL, QString& sHd, QString& sBd, const QString& sTp, bool& bOk);

    // --- Standalone pages ------------------------------------------------------------
    // Writes the page of the engine xTx as a page file sFL with its own style sheet.
    // Job 1: no document type declaration; job 2: an XHTML 1.1 book page with its
    // pictures in "Images" beside it; any other: the current document type. The
    // document type of the converter is the same afterwards.
    void cSaveHtm(QObject* xTx, bool bPng, const QString& sFL, const QString& sTp, const QString& sTL, int iJb,
                  bool& bOk);
    // The text cSaveHtm writes as sFL (its pictures are written beside sFL), left to
    // the caller to write; an earlier file sFL stays. Empty when bOk is false.
    void cMakeHtm(QObject* xTx, bool bPng, const QString& sFL, const QString& sTp, const QString& sTL, int iJb,
                  QString& sPage, bool& bOk);
    // The style element and the body content (without the body tags) of the page
    // that the caller will write as sFL; the engine's export stands there meanwhile.
    void cGetHtm(QObject* xTx, const QString& sFL, const QString& sTp, QString& sCss, QString& sBd, bool& bOk,
                 bool bPng = false);
    // Picture folder the engine's export writes beside sFL ("Report.htm": "Report_Images").
    static QString PicFolderName(const QString& sFL);

    // --- Page names and titles ---------------------------------------------------
    // File name of a placement: the padded numbers with "_" for a link placement,
    // else the page's own name from the page-file list or the padded number; ".htm"
    // added; ".xhtml" for book pages unless bHp. sNoC is trimmed in place.
    QString HsFName(const QString& sNoP, QString& sNoC, int yLnk, bool bHp) const;
    QString HsFName(const QString& sNoP, const QString& sNoC, int yLnk, bool bHp) const;
    // Deletes blanks, &, <, >, " and ' from a title or caption (the core's cleaning).
    static void T_HtmMoji(QString& sWd) { ::T_HtmMoji(sWd); }
    // Address of a page at the home address of the current home mode.
    QString HsFNameX(const QString& sNoP, const QString& sNoC) const;
    // Path of a page file inside the site folder ("/pub/012.htm", "/top.htm"); a
    // combined number "1001_1002" names a link placement and sets iLnk to 1.
    static QString HsFName2(const QString& sNoP, const QString& sNoC, int& iLnk);

    // --- Site settings and finished pages ---------------------------------------
    // Loads the site settings; with bSite also the site folders, the icon flag and
    // the page-file list (and creates the "lnk" folder).
    void SetKaHtm(bool bSite);
    // The declaration of the current document type and its empty-element forms.
    void SetDTD(QString& sHtm) const;
    static void T_EmpTag(QString& sHtm, bool bX, const QStringList& aNm);

    // --- Site map -------------------------------------------------------------------
    // Writes the map of the visible placements under nRt (0: the whole tree) into
    // sFL; bOk false when the file could not be written.
    void MakeMap(qint64 nRt, const QString& sFL, bool& bOk);
    struct MapState;
    void MapRows(qint64 nNd, int iLv, const QString& sPrHtm, MapState& m);
    void MapLeaves(int nCh, const std::function<QString(int)>& href, const std::function<QString(int)>& cap,
                   MapState& m);

    // --- Links ----------------------------------------------------------------------
    void CnvHref(const QString& sFL, const QString& sBase, QString& sAtr);
    void RelPath(const QString& sFd, QString& sP);
    static QString DecPath(const QString& sPath);
    static void AbsLink(const QString& sBase, QString& sLnk);
    // Starts a publishing run: local files linked from pages may be copied into the
    // site from below these folders; one from elsewhere is asked for once.
    void LnkRun(const QStringList& aFd);
    QStringList aLnkOk; // folders whose files may be published in this run
    bool bLnkNo = false; // the user refused publishing further files in this run

    // --- Text helpers -----------------------------------------------------------------
    // Entity references of the export back to plain text.
    static void T_Ent(QString& s);
    static void ToStrict(QString& sHtm);

    // --- Building blocks of the passes (declaration lists and colours) ----------
    static void AddCss(QString& sCss, const QString& sAdd);
    static void MrgCss(QString& sTgt, const QString& sSrc, int iMd);
    static void DelCss(QString& sCss, const QString& sDel);
    static void DelAttr(QString& sTx, const QString& sNm);
    static void MovAttr(QString& sAtr, QString& sCss, const QString& sAtNm, const QString& sCsNm);
    void CnvPtPc(QString& sCss) const;
    static QString HsRGB(qint32 vClr);
    static bool ChkColW(const QString& sA, QString& sB);
    static QString MakeColG(const QString& sWds);
    static void GtClass(const QString& sTag, QString sCss, QString& sClsLst, QString& sCls);
    // GtClass over the records of one page: a tag and declarations met before take
    // the class they took then, without a search of the list.
    using ClsMemo = QHash<std::pair<QString, QString>, QString>;
    static void GtClass(const QString& sTag, const QString& sCss, QString& sClsLst, QString& sCls, ClsMemo& memo);
    void ClsCss(const QString& sHead, QString& sClsLst) const;

    // --- Records ----------------------------------------------------------------
    // Cuts the export into its head and body and takes the base address; false on
    // an empty export or one without "<body".
    static bool SpltExp(const QString& sExp, QString& sHdX, QString& sBdX, QString& sBase);
    // The folder stands or was made. Pages' folders mostly stand already: a look
    // costs less than making one, which locks the folder above it while other
    // pages are written there.
    static bool FolderReady(const QString& sFd);
    // The folder stands, or the nearest that stands above it is one this program
    // may write into: it is made when something is first written into it.
    static bool FolderPossible(const QString& sFd);
    // Body text to tag records (the body text is changed while it is prepared).
    void SetTags(QString& sBdX, const QString& sFL, const QString& sBase);
    // A paragraph with a background colour: its colour and font move to a span.
    static void SpltBkP(QString& sP);
    // Next live record after nPos with tag sNm (any when empty); -1 when none.
    void FndTag(int& nPos, const QString& sNm, int iStp = 1) const;
    void FndTag(int& nPos, QLatin1String sNm, int iStp = 1) const;
    void SetLvl();
    void PutBody(QString& sBdX);
    static void DelSpnX(QString& sBdX);

    // --- Conversions on worker threads ---------------------------------------------
    // A copy of the converter made on the walk's thread converts one page on a worker
    // (bOnWorker): it never asks the user, and the site's files wait for PicApply,
    // which the walk calls when it takes the page, so a stopped run leaves no page
    // with pictures of a conversion it did not write.
    struct PicMoves {
        QString sFd, sNm; // the page's picture folder and the name its pictures start with
        QStringList aSrc, aTgt; // export pictures and the names they take
        // A standalone page's folder: its pictures join it under the export's own
        // names, as the export writes them there, and its earlier ones stay.
        bool bBeside = false;
    };
    bool bOnWorker = false;
    // Such a copy of this converter, as it is set up now.
    std::shared_ptr<yHtm> WorkerCopy() const;
    bool bMainOnly = false; // the page links a local file: convert it on the walk's thread
    PicMoves mPics; // the moves of the last conversion on a worker
    // False when a standalone page's pictures could not all reach its folder.
    bool PicApply();
    // Where a standalone page converted ahead of the walk has its pictures written
    // (a scratch folder of the pipe, ends in "/"): nothing of the output changes
    // until the walk takes the page. Empty: beside the page at once.
    QString sPicFd;
    // While one stands (a publishing run), each picture folder is listed once: a
    // page's earlier pictures are found among the names kept, which follow what the
    // run removes and adds. A folder shared by every page is then not listed per page.
    struct PicNames;
    class PicRun {
    public:
        explicit PicRun(yHtm& h);
        ~PicRun();
        PicRun(const PicRun&) = delete;
        PicRun& operator=(const PicRun&) = delete;

    private:
        yHtm& m_h;
    };
    std::shared_ptr<PicNames> pPicNames; // the run's, shared by its converter copies
    // Head data and the other values of one page are forgotten.
    void EndPage();

    // --- State (read by the passes) ------------------------------------------------
    QPointer<QObject> xTx; // the engine (ptext::TxEngine) of the editor that called cOn last
    QString sWkFd; // work folder, ends in "/"
    int iDtd = 0; // 0-3 site document type, 4 book page (XHTML 1.1), 5 page of the static frame set
    int iPfold = 1; // picture folder mode: 0 one folder per page
    QString sPfold = "Images"; // shared picture folder name
    bool bIcon = false; // the site has an icon file
    QString sPgFd, sLnFd; // page folder and linked-file folder of the site
    QString sTT, sDs, sKw, sCp; // head data of the page: title, description, keywords, copyright
    bool bPg = false; // pictures as PNG
    int yNn = 0; // no indexing
    int yTb = 0; // tables fill the page width
    int yNt = 0; // no italic on book pages
    bool bNoPic = false; // keep picture files that are already there
    // Map service prefixes: the address of a map page, and the source of its
    // embedding script; frames holding them get the map link and the frame size.
    QString sMapPg = "https://www.google.com/maps";
    QString sMapJs = "src='https://maps.google";
    QVector<TagRec> aTag; // the records, from index 1 (index 0 unused)
    int nTag = 0; // record count
    QString sClsLst; // generated classes: number, Tab, selector, Tab, declarations, CR

private:
    struct Fail { }; // ends a conversion with bOk false

    void Convert(const QString& sExp, const QString& sFL, QString& sHd, QString& sBd, const QString& sTp);
    bool ExpEngine(QString& sExp);
    // Prepares the pictures (format code 3 PNG, 4 JPEG) and gives the engine's HTML
    // export as it would stand in sFile; only its pictures are written, beside sFile
    // or into the folder sPics (their count in *pPics).
    bool ExpFile(const QString& sFile, int iFmt, QString& sExp, int* pPics = nullptr, const QString& sPics = QString());
    // Pictures the engine's export of this page wrote into the work folder; -1 when
    // the export came from elsewhere.
    int nExpPics = -1;
    // Program-wide inputs: user text formats (0-2 headings, 3 body text), the line
    // spacing and the page-file list.
    static QString UsFont(int i);
    static int UsSize(int i);
    static float UsLsp();
    static QString LstName(const QString& sNo);
    QString TipCss() const;
    bool PicFiles(const PicMoves& m) const;
    // True when every picture stands under its new name.
    static bool MovFiles(const PicMoves& m);

    // Blanks (only U+0020) off both ends, or off the left end.
    static QString TrimB(const QString& s);
    static QString LTrimB(const QString& s);

    // Tokenizer helpers.
    void FillRec(TagRec& r, int& nDep, QString& sBdCss, const QString& sFL, const QString& sBase);
    void CleanCss(QString& sCss) const;
    static void SplitStyle(TagRec& r);

    // Body writer helpers.
    void PutFrm(QString& sBdX, const TagRec& r);
    static void CloseTo(QString& sStk, const QString& sNm, QString& sBdX);

    // Classes, style block and head.
    // The classes of the page's pictures and styled elements, gathered into
    // sCls (a tag and declarations met before take the class they took then);
    // a site page styles its headings by the site's style sheet instead, and a
    // book page whose options drop italics leaves them out.
    void ClassesOf(QString& sCls, bool bHeadings, bool bItalics);
    void SiteCls(QString& sCls);
    void SiteStyle(QString& sCls);
    void SiteHead(QString& sBdX, QString& sHd, const QString& sStyle);

public:
    // --- The passes, each callable on its own -----------------------------------
    // Pictures.
    void MovPic(QString& sBdX, const QString& sBase, const QString& sFL, int iMd);
    static void DelOldPics(const QString& sFd, const QString& sNm);
    static QString PicBase(const QString& sFL);
    QString PicFolder(const QString& sFL, int iMd) const;
    static QStringList SortedFiles(const QString& sFd);
    static void RenFile(const QString& sSrc, const QString& sTgt);

    // Frames.
    void CnvFrm(QString& sBdX, const QString& sFL);
    void CnvFrmX(QString& sBdX);
    QString FrmScript(const QString& sCt, const QString& sW, const QString& sH) const;
    QString FrmInline(const QString& sCt, const QString& sW, const QString& sH, const QString& sFL);

    // Local files linked from a page.
    QString LnkCopy(const QString& sSrc, const QString& sFd);
    bool LnkAllowed(const QString& sSrc);

    // Record tests and the passes over the records.
    bool EmptyTxt(int i) const;
    bool TagAt(int i, const char* sNm) const;
    int TdMixed(int t, int& nSpn) const;
    void TdUnwrap(int t, int nSpn);
    static void SetTblW(TagRec& t, const QString& sW);
    void CnvTbl();
    void CnvTip(const QString& sTipCss, const QString& sTp);
    void AttrCss();
    void DelSpnImg();
    void DelEmpty();
    void CnvLi();
    void DelSpnSp();
    void MrgDivSpn();
    void CnvTdDiv();
    void JoinTbl();
    void CnvHn();
    void DelSpnTr();
    void DelUlDup();
    void DelTdDup();

    // Passes of the standalone pages.
    bool TxExpHtm(const QString& sFL, bool bPng, QString& sHd, QString& sBd, QString& sBase);
    void LnkCss(QString& sLnk, QString& sTip) const;
    void SetHLv();
    void SetClass(QString& sCls);
    void MakeStyle(QString& sCls, const QString& sLnk) const;
    void MakeHead(QString& sBdX, QString& sHd, const QString& sStyle, const QString& sTL) const;
    void RefPics(QString& sBdX, const QString& sFL) const;
    void BookPics(const QString& sFL, QString& sBdX);
    void ImgFreeX();
    void ImgNoBorder();
};

// One page's conversion made ready on the walk's thread (head data and settings in
// a converter copy of its own) to run on any thread.
struct yHtmTask {
    std::shared_ptr<yHtm> conv; // bOnWorker; its bMainOnly and mPics tell the walk what is left
    std::function<bool(QString& sHd, QString& sBd)> run;
};
