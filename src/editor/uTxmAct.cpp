// The command dispatcher: one table of every command code with what the frame
// of rtAct does around the command (undo snapshot, preparation, edited flag,
// redraw), and the commands the dispatcher carries out itself.
#include "editor/uTxm.h"

#include "core/shared/Vb.h"
#include "editordlg/sbTvw.h"
#include "editordlg/sbTxm.h"
#include "platform/ui/CoolBar.h"
#include "tree/sbTrX.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <algorithm>
#include <exception>

// Preparation before a command, and the follow-up after it.
enum class Prep { None, Focus, ImeOff };
enum class After { None, UdtFld, Edited, EditedOnOk, Redraw };

struct uTxm::Job {
    int code;
    bool snap; // take the undo snapshot first
    Prep prep;
    After after;
    void (uTxm::*run)(const QVariant&, bool&); // null: the command is not built yet
};

namespace {
using J = uTxm;
}

// Every valid code. A null command is one whose work is not built yet: it runs
// nothing and goes through the frame as an unknown code does, so that it neither
// takes a snapshot nor marks the document edited.
const uTxm::Job* uTxm::findJob(int iJb)
{
    static const Job table[] = {
        {TxCmd::OpenFile, false, Prep::None, After::None, &J::jbOpenFile}, // open a document file (dialog)
        {TxCmd::New, false, Prep::None, After::UdtFld, &J::jbNew}, // new document
        {TxCmd::OpenByExt, false, Prep::None, After::None, &J::jbOpnExt}, // open a file by its extension
        {TxCmd::Save, false, Prep::None, After::UdtFld, &J::jbSave}, // save the page (eSaveDB)
        {TxCmd::Export, false, Prep::None, After::UdtFld, &J::jbExport}, // export to a file
        {TxCmd::Print, false, Prep::None, After::None, &J::jbPrint}, // print (page view window)
        {TxCmd::PageView, false, Prep::None, After::None, &J::jbPageView}, // page view
        {TxCmd::ViewHtml, false, Prep::None, After::None, &J::jbViewHtm}, // view as HTML
        {TxCmd::TitleFocus, false, Prep::None, After::None, &J::jbTitleFocus}, // focus to the title box
        {TxCmd::TakeWordCopy, true, Prep::None, After::Edited, &J::jbTakeWordCopy}, // take back the Word work copy
        {TxCmd::Undo, false, Prep::None, After::None, &J::jbUndo}, // undo
        {TxCmd::Redo, false, Prep::None, After::None, &J::jbRedo}, // redo
        {TxCmd::Cut, false, Prep::Focus, After::None, &J::jbCut}, // cut
        {TxCmd::Copy, false, Prep::Focus, After::None, &J::jbCopy}, // copy
        {TxCmd::PasteAs, true, Prep::None, After::Edited, &J::jbPaste}, // paste by kind
        {TxCmd::RepaintBar, false, Prep::None, After::None, &J::jbRepaintBar}, // repaint the cool bar
        {TxCmd::Clear, false, Prep::Focus, After::None, &J::jbDelete}, // clear the selection
        {TxCmd::SelectAll, false, Prep::None, After::None, &J::jbSelectAll}, // select all
        {TxCmd::Find, false, Prep::None, After::None, &J::jbFind}, // find dialog
        {TxCmd::Replace, true, Prep::None, After::Edited, &J::jbReplace}, // replace dialog
        {TxCmd::Reformat, true, Prep::None, After::Edited, &J::jbReformat}, // reformat
        {TxCmd::ViewOtherPage, false, Prep::None, After::None, &J::jbViewOther}, // view another page (page browser)
        {TxCmd::Display, false, Prep::None, After::Redraw, &J::jbDisplay}, // display settings
        {TxCmd::Bars, false, Prep::None, After::None, &J::jbBars}, // display toggles
        {TxCmd::InsDocFile, true, Prep::None, After::Edited, &J::jbInsDocFile}, // insert a document file
        {TxCmd::InsTextFile, true, Prep::None, After::EditedOnOk, &J::jbInsFile}, // insert a text file
        {TxCmd::InsPicture, true, Prep::None, After::EditedOnOk, &J::jbInsPic}, // insert a picture
        {TxCmd::InsPictureSized, false, Prep::None, After::None, &J::jbPicFrm}, // picture with a given size
        {TxCmd::InsMetafile, false, Prep::None, After::EditedOnOk, &J::jbInsWmf}, // metafile picture
        {TxCmd::TextFrame, true, Prep::None, After::Edited, &J::jbInsTf}, // text frame
        {TxCmd::OleObject, true, Prep::None, After::EditedOnOk, nullptr}, // OLE object
        {TxCmd::InlineFrame, false, Prep::None, After::EditedOnOk, &J::jbInsIfr}, // inline frame
        {TxCmd::ScriptFrame, false, Prep::None, After::EditedOnOk,
         &J::jbInsScr}, // script frame (a new frame is an edit)
        {TxCmd::Hyperlink, true, Prep::None, After::EditedOnOk, &J::jbLink}, // hyperlink
        {TxCmd::Tag, true, Prep::None, After::EditedOnOk, &J::jbTag}, // tag
        {TxCmd::Tooltip, true, Prep::None, After::EditedOnOk, &J::jbTip}, // tooltip
        {TxCmd::PageBreak, false, Prep::None, After::Edited, &J::jbPageBreak}, // page break
        {TxCmd::Indent, true, Prep::None, After::EditedOnOk, &J::jbIndent}, // indent
        {TxCmd::FillInMark, false, Prep::None, After::EditedOnOk,
         &J::jbFdMark}, // "[FD]" fill-in mark (a new or removed mark is an edit)
        {TxCmd::HeaderFooter, false, Prep::None, After::None, &J::jbHdFt}, // header or footer on or off
        {TxCmd::Style, true, Prep::None, After::Edited, &J::jbStyle}, // paragraph style
        {TxCmd::Font, false, Prep::None, After::EditedOnOk, &J::jbFont}, // font dialog
        {TxCmd::TextColor, false, Prep::None, After::EditedOnOk, &J::jbColor}, // text colour
        {TxCmd::Paragraph, false, Prep::ImeOff, After::EditedOnOk, &J::jbPara}, // paragraph dialog
        {TxCmd::List, false, Prep::ImeOff, After::EditedOnOk, &J::jbList}, // list dialog
        {TxCmd::PageSetup, false, Prep::ImeOff, After::None, &J::jbPageSetup}, // page setup
        {TxCmd::UserStyles, false, Prep::ImeOff, After::None, &J::jbUserStyles}, // user styles
        {TxCmd::PicLayout, false, Prep::None, After::None, &J::jbPicLayout}, // picture layout defaults
        {TxCmd::StartOptions, false, Prep::None, After::None, &J::jbImSet}, // start page, IME, save question
        {TxCmd::DefaultPrinter, false, Prep::None, After::None, &J::jbPrnSet}, // default printer
        {TxCmd::FmtCopy, false, Prep::None, After::None, &J::jbFmtCopy}, // copy the character format
        {TxCmd::FmtPaste, true, Prep::None, After::Edited, &J::jbFmtPaste}, // paste the character format
        {TxCmd::TableInsert, false, Prep::None, After::Edited, &J::jbTblIns}, // table insert
        {TxCmd::TableSplit, false, Prep::None, After::None, &J::jbTblSpl}, // table split
        {TxCmd::TableDelete, false, Prep::None, After::Edited, &J::jbTblDel}, // table parts delete
        {TxCmd::TableSelect, false, Prep::None, After::None, &J::jbTblSel}, // table parts select
        {TxCmd::Grid, false, Prep::None, After::None, &J::jbGrid}, // grid lines on or off
        {TxCmd::TableProps, false, Prep::None, After::EditedOnOk, &J::jbTblProp}, // table properties
        {TxCmd::Zoom, false, Prep::None, After::None, &J::jbZoom}, // zoom
        {TxCmd::WordCopies, false, Prep::None, After::None, &J::jbWordCopy}, // Word copies on or off
        {TxCmd::Repaint, false, Prep::None, After::None, &J::jbRepaint}, // repaint the document
    };
    for (const Job& j : table)
        if (j.code == iJb)
            return &j;
    return nullptr;
}

// Commands that change the page: those with an undo snapshot or an edited
// flag, and the few that change it without either.
bool uTxm::changesPage(const Job& j)
{
    if (j.snap || j.after == After::Edited || j.after == After::EditedOnOk)
        return true;
    static const int more[] = {TxCmd::OpenFile,   TxCmd::OpenByExt,    TxCmd::Undo,
                               TxCmd::Redo,       TxCmd::Cut,          TxCmd::Clear,
                               TxCmd::TableSplit, TxCmd::HeaderFooter, TxCmd::InsPictureSized,
                               TxCmd::PageSetup};
    return std::find(std::begin(more), std::end(more), j.code) != std::end(more);
}

bool uTxm::JobKnown(int iJb) { return findJob(iJb) != nullptr; }

bool uTxm::JobBuilt(int iJb)
{
    const Job* j = findJob(iJb);
    return j && j->run;
}

void uTxm::rtAct(const qint32& iJb, const QVariant& vArg)
{
    qint32 code = iJb;
    rtAct(code, vArg);
}

void uTxm::rtAct(qint32& iJb, const QVariant& vArg)
{
    {
        Busy busy(*this);
        const Job* j = findJob(iJb);
        // A read-only page refuses every command that would change it.
        if (j && (!j->run || (m_eng->editMode() != 0 && changesPage(*j))))
            j = nullptr;
        bool ok = false;
        bool ran = true;
        if (j) {
            auto run = [&] {
                if (j->prep == Prep::Focus)
                    m_view->setFocus();
                else if (j->prep == Prep::ImeOff)
                    txIME(false);
                m_skipAfter = false;
                try {
                    (this->*(j->run))(vArg, ok);
                } catch (const std::exception&) {
                    ran = false; // a failed command skips its follow-up; the editor stays usable
                }
            };
            // Besides the commands listed with a snapshot, every other command that
            // changes the page keeps the page before it too: one undo takes it back.
            // A cut stays with the engine's own undo, which keeps its redo.
            if (j->snap || (changesPage(*j) && iJb != TxCmd::Undo && iJb != TxCmd::Redo && iJb != TxCmd::Cut))
                txUndoable(run);
            else
                run();
        }
        if (j && ran && !m_skipAfter) {
            switch (j->after) {
            case After::UdtFld:
                emit eUdtFld();
                break;
            case After::Edited:
                bDcEdt(true);
                break;
            case After::EditedOnOk:
                if (ok)
                    bDcEdt(true);
                break;
            case After::Redraw:
                RfrView();
                break;
            case After::None:
                break;
            }
        }
        if (ran)
            emit eRtAct(iJb);
    }
    RfrTlBar();
}

// ---- zoom and redraw ------------------------------------------------------------------

void uTxm::SetZoom(const QVariant& vArg)
{
    const QString s = vArg.toString();
    if (s == QStringLiteral("拡大")) {
        m_eng->setZoom(m_eng->zoom() + 20);
    } else if (s == QStringLiteral("縮小")) {
        m_eng->setZoom(m_eng->zoom() - 20);
    } else {
        const double v = Vb::val(s);
        if (v == 0)
            return;
        if (v > 10 && v < 1000)
            m_eng->setZoom(int(v));
    }
    m_view->viewport()->update();
}

void uTxm::RfrView()
{
    Busy busy(*this);
    m_view->hide();
    m_snap = m_eng->save(ptext::FmtSnapshot);
    m_eng->load(m_snap, ptext::FmtSnapshot);
    m_view->show();
}

// Opens a page of the settings dialog. A page that is not built yet shows its
// notice and the command then counts as not run (no edited flag, no redraw).
void uTxm::dlgAct(TxDlg::Mode mode, QString& data)
{
    ensureMenuHost();
    if (!m_sb->PageReady(mode))
        m_skipAfter = true;
    m_sb->Act(mode, data);
}

void uTxm::dlgAct(TxDlg::Mode mode)
{
    QString data;
    dlgAct(mode, data);
}

// ---- commands carried out here --------------------------------------------------------

void uTxm::jbNew(const QVariant&, bool&) { txNewDoc(1); }
void uTxm::jbSave(const QVariant&, bool&) { txSavePg(); }
void uTxm::jbTitleFocus(const QVariant&, bool&) { m_title->setFocus(); }
void uTxm::jbUndo(const QVariant&, bool&) { txUndo(); }
void uTxm::jbRedo(const QVariant&, bool&) { m_eng->redo(); }

void uTxm::jbCut(const QVariant&, bool&)
{
    QApplication::clipboard()->clear();
    m_eng->clipboardAction(1);
}

void uTxm::jbCopy(const QVariant&, bool&) { m_eng->clipboardAction(2); }
void uTxm::jbRepaintBar(const QVariant&, bool&) { m_clBar->update(); }
void uTxm::jbDelete(const QVariant&, bool&) { m_eng->clipboardAction(4); }

void uTxm::jbSelectAll(const QVariant&, bool&)
{
    m_eng->setSelStart(0);
    m_eng->setSelLength(-1);
}

void uTxm::jbFind(const QVariant&, bool&) { dlgAct(TxDlg::Find); }

void uTxm::jbReplace(const QVariant&, bool&) { dlgAct(TxDlg::Replace); }

void uTxm::jbViewOther(const QVariant&, bool&)
{
    if (!m_browser)
        m_browser = new sbTrX(window());
    m_browser->ActS();
}

void uTxm::jbDisplay(const QVariant&, bool&) { dlgAct(TxDlg::Display); }

void uTxm::jbBars(const QVariant& vArg, bool&) { txShwBar(vArg.toInt()); }

void uTxm::jbPageBreak(const QVariant&, bool&)
{
    m_eng->setSelLength(0);
    m_eng->setSelText(QString(QChar(12)));
}

void uTxm::jbHdFt(const QVariant& vArg, bool&) { SetHdFt(vArg.toInt()); }

void uTxm::jbPageSetup(const QVariant&, bool&) { dlgAct(TxDlg::PageSetup); }

void uTxm::jbUserStyles(const QVariant&, bool&) { dlgAct(TxDlg::UserStyles); }

// Picture layout defaults: frame alignment (1-4) and paste colour reduction (0-2).
void uTxm::jbPicLayout(const QVariant&, bool&)
{
    QString data = QString::number(m_frAlign) + QString::number(m_pcClr);
    dlgAct(TxDlg::PicLayout, data);
    if (data.isEmpty())
        return;
    const int a = int(Vb::val(data.left(1)));
    const int c = int(Vb::val(data.right(1)));
    if (a >= 1 && a <= 4)
        m_frAlign = a;
    if (c >= 0 && c <= 2)
        m_pcClr = c;
}

void uTxm::jbImSet(const QVariant&, bool&)
{
    QString data = QString(bStrNo ? QStringLiteral("1") : QStringLiteral("0")) + QLatin1Char('\t') + m_ime
        + QLatin1Char('\t') + m_savePrompt;
    dlgAct(TxDlg::StartOptions, data);
    const QStringList part = data.split(QLatin1Char('\t'));
    if (part.size() != 3)
        return;
    bStrNo = part[0] == QLatin1String("1");
    m_ime = part[1];
    m_savePrompt = part[2];
}

void uTxm::jbPrint(const QVariant&, bool&) { sbTvw::inst().cPrint(m_eng, false, QString()); }
void uTxm::jbPageView(const QVariant&, bool&) { sbTvw::inst().cAct(m_eng, m_pageViewPic, QString()); }
void uTxm::jbPrnSet(const QVariant&, bool&) { sbTvw::inst().cSetPrn(m_eng, QString()); }

void uTxm::jbFmtCopy(const QVariant&, bool&) { txFmtCpy(1); }
void uTxm::jbFmtPaste(const QVariant&, bool&) { txFmtCpy(2); }
void uTxm::jbTblIns(const QVariant& vArg, bool&) { txTblIns(vArg.toString()); }
void uTxm::jbTblSpl(const QVariant& vArg, bool&) { txTblSpl(vArg.toString()); }
void uTxm::jbTblDel(const QVariant& vArg, bool&) { txTblDel(vArg.toString()); }
void uTxm::jbTblSel(const QVariant& vArg, bool&) { txTblSel(vArg.toString()); }
void uTxm::jbGrid(const QVariant&, bool&) { m_eng->setGridLines(!m_eng->gridLines()); }
void uTxm::jbZoom(const QVariant& vArg, bool&) { SetZoom(vArg); }
void uTxm::jbWordCopy(const QVariant& vArg, bool&) { m_wordCopy = vArg.toBool(); }
void uTxm::jbRepaint(const QVariant&, bool&) { m_view->viewport()->update(); }
void uTxm::jbPicFrm(const QVariant&, bool&) { txPicFrm(); }
