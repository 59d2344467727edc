// The main window's command router: menu labels, the chosen menu pair, macros
// (play, record, edit) and the groups the window carries out itself; every
// other pair goes to the image editor.
#include "imageapp/fmMain.h"

#include "core/shared/Globals.h"
#include "core/shared/yIni.h"
#include "imageapp/ImgCmd.h"
#include "imageapp/McrText.h"
#include "imageapp/Usr.h"
#include "imageapp/ppPic.h"
#include "imageapp/sbKkn.h"
#include "imageapp/sbMcr.h"
#include "imageapp/sbPic.h"
#include "imageapp/spPex.h"
#include "imageapp/uTrP.h"
#include "imageedit/uPcE.h"
#include "platform/base/Prompt.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMimeData>

namespace {
// Window title after a recording ends while no file is current.
const char* const kDefCaption = "Fotrel";
}

void fmMain::onLabel(int i)
{
    // Label 6 opens the help page and no menu, so no pair is left to run.
    if (i == 6) {
        yIni::inst().W_Help("fotrel.htm");
        return;
    }
    // This call only hides the mnRetB entries: before menu 3 opens and, in cmAlone, before
    // whichever menu opens.
    if (i == 3 || m_mode == cmAlone)
        m_menu->prShwRetB(false);
    popMenu(i);
}

// DoMenu runs whatever pair stands in m_menu once PopUp returns. PopUp clears the pair first, so a
// menu that was dismissed or not opened leaves nothing to run.
void fmMain::popMenu(int menu)
{
    // The editor's named selection sizes may have changed since the last opening.
    if (menu == ppPic::Edit)
        m_menu->StHani(m_ed->HaniCaptions());
    m_menu->PopUp(this, menu, QCursor::pos());
    DoMenu();
}

MenuTable::State fmMain::menuState() const
{
    MenuTable::State st;
    m_ed->GtMnState(st.exPc, st.edtP, st.rect, st.undo, st.bit, st.pnW, st.tbar);
    // 2 means the tree is hidden, 1 that it shows thumbnails, 0 the plain list. isHidden() is true
    // only after an explicit hide, so a tree whose window is not on screen yet still counts as
    // shown.
    st.tree = m_tr->isHidden() ? 2 : (m_tr->bTmb ? 1 : 0);
    const QMimeData* md = QGuiApplication::clipboard()->mimeData();
    // The clipboard may hand out no data object at all. SVG data counts as a picture even where Qt
    // offers no ready image for it.
    st.clip = md && (md->hasImage() || md->hasFormat("image/svg+xml"));
    st.store = !m_kknFd.isEmpty();
    st.recording = m_rec;
    return st;
}

// Runs the pair left by the last menu choice. Toolbar buttons call the editor directly in BtnCmd,
// so they do not pass the recorder here.
void fmMain::DoMenu()
{
    // Copies, so that the pair in hand stays the same if a command opens a menu and PopUp clears
    // the originals.
    const QString g = m_menu->sGrp, c = m_menu->sCap;
    if (g.isEmpty() || c.isEmpty())
        return;
    if (g == "ｺﾏﾝﾄﾞ") {
        // A played macro is never recorded itself.
        for (const auto& [lg, lc] : McrText::Lines(c))
            DoCmd(lg, lc);
        return;
    }
    // Taken out before the recorder, so that starting and ending a recording never become lines of
    // the macro.
    if (g == "ﾏｸﾛ") {
        macroCmd(c);
        return;
    }
    // Lines are joined by CR LF without a trailing one, such as "ﾂﾘｰ⇒再表示". The line is written
    // before the command runs, so a command the user then cancels is recorded too.
    if (m_rec) {
        if (!m_recText.isEmpty())
            m_recText += "\r\n";
        m_recText += g + "⇒" + c;
    }
    DoCmd(g, c);
}

// The menu keeps its own copy of the text and finds a macro by its position in it, so both must
// change together.
void fmMain::SetMacroText(const QString& sMcr)
{
    m_mcr = sMcr;
    m_menu->MacroMenu(m_mcr);
}

// The text comes by value: the dialog works on a copy, and m_mcr changes only when it ends with
// ok.
void fmMain::editMacros(QString text, int select)
{
    bool ok = false;
    sbMcr::Act(this, text, ok, select);
    if (ok)
        SetMacroText(text);
}

void fmMain::macroCmd(const QString& sCap)
{
    if (sCap == "開始") {
        if (Prompt::MsgBox("マクロを記録開始します", Prompt::OkCancel) != Prompt::Ok)
            return;
        m_rec = true;
        m_recText.clear();
        setWindowTitle("マクロ記録中・・・");
    } else if (sCap == "終了") {
        // Refusing here leaves the recording running with its lines intact.
        if (Prompt::MsgBox("マクロを記録終了します", Prompt::OkCancel) != Prompt::Ok)
            return;
        m_rec = false;
        setWindowTitle(m_curFile.isEmpty() ? QString::fromUtf8(kDefCaption) : m_curFile);
        // m_mcr is not touched yet. If the dialog is cancelled, the recorded block is lost,
        // because m_recText is emptied before it opens. With nothing recorded, the dialog gets the
        // old text and position -1.
        QString text = m_mcr;
        int at = -1;
        if (!m_recText.isEmpty())
            text = McrText::Append(m_mcr, m_recText, &at);
        m_recText.clear();
        // The new block is the one to name, not an older one of the same name.
        editMacros(text, at);
    } else if (sCap == "修正") {
        editMacros(m_mcr, -1);
    }
}

// Carries out one pair, from a menu or from a line of a played macro. Pairs that no branch claims
// go to the editor, so a group listed here must handle its captions itself.
void fmMain::DoCmd(const QString& sGrp, const QString& sCap)
{
    if (sGrp == "取込") {
        if (m_mode == cmAlone)
            return;
        // Every caption but "非選択" counts as a picture returned; the flag is set before RetCaller
        // runs.
        OkFlag = sCap != "非選択";
        RetCaller(sCap);
    } else if (sGrp == "ﾌｧｲﾙ" && sCap == "ﾌｧｲﾙを削除") {
        DelFile();
    } else if (sGrp == "ﾌｧｲﾙ" && sCap == "名前を付けて保存") {
        QString none;
        bool r = false;
        m_ed->pcSaveAs(none, r);
    } else if (sGrp == "ﾌｧｲﾙ" && sCap == "別名保存(詳細指定)") {
        // DetailSave() yields a function that may not be set; the command then does nothing.
        if (ImgCmd::DetailSave())
            ImgCmd::DetailSave()(this, m_ed, m_tr->Path());
    } else if (sGrp == "ﾌｧｲﾙ" && sCap == "終了") {
        // Called by a caller, the end is a return with an empty choice. Stand-alone, the editor's
        // save question comes first, and Cancel keeps the window open.
        if (m_mode != cmAlone) {
            RetCaller(QString());
        } else if (m_ed->vCheckSave() != Prompt::Cancel) {
            PicEnd(false);
        }
    } else if (sGrp == "ﾌｧｲﾙ" && sCap == "画像を添付してﾒｰﾙ") {
        PicMail();
    } else if (sGrp == "ﾌｧｲﾙ" && sCap == "SendTo") {
        yIni::inst().W_SendTo();
    } else if (sGrp == "ﾌｧｲﾙ" && sCap == "ｻﾌﾞﾌｫｰﾑを開く") {
        sbPic::Act();
    } else if (sGrp == "作業") {
        const QString temp = gUsrFd + "Temp";
        if (sCap == "連番をつけて保存")
            m_ed->pcAct("ﾌｧｲﾙ", "連番をつけて保存");
        else if (sCap == "ｴｸｽﾌﾟﾛｰﾗｰで開く")
            Usr::OpnExp(temp);
        else if (sCap == "ﾂﾘｰﾋﾞｰｭｰにｾｯﾄ")
            m_tr->setPath(temp);
    } else if (sGrp == "格納") {
        storeCmd(sCap);
    } else if (sGrp == "ﾂﾘｰ") {
        // "開く" leaves before the visibility is touched, so a hidden tree stays hidden.
        if (sCap == "開く") {
            Usr::OpnExp(m_tr->Path());
            return;
        }
        // Each other caption but "非表示" shows the tree again. "非表示" itself falls through to
        // DispFold, which also narrows the pane.
        m_tr->setVisible(sCap != "非表示");
        if (sCap == "再表示")
            m_tr->RfrshFL();
        else if (sCap == "大ｻﾑﾈｲﾙ")
            m_tr->SlcThmb();
        else if (sCap == "参照")
            m_tr->F_GtFld();
        else
            DispFold(sCap);
    } else if (sGrp == "ﾌｫﾙﾀﾞ指定") {
        m_tr->setPath(sCap);
    } else if (sGrp == "ｻﾑﾈｲﾙ") {
        if (sCap == "不要なｻﾑﾈｲﾙの削除")
            m_tr->CleanThmb();
        else if (sCap == "ｻｲｽﾞ等")
            m_tr->SetThmb(false);
        else if (sCap == "直下" || sCap == "専用")
            gTmbDr = sCap == "直下";
    } else if (sGrp == "APR") {
        aprCmd(sCap);
    } else if (sGrp == "削除前") {
        m_bfrDel = sCap == "確認有";
    } else if (sGrp == "行指定") {
        m_tr->setSlcEnt(sCap == "選択時");
    } else if (sGrp == "表示") {
        // The scale is set in the window first, then the same pair goes on to the editor.
        StScale(sCap);
        m_ed->pcAct(sGrp, sCap);
    } else {
        m_ed->pcAct(sGrp, sCap);
    }
}

void fmMain::storeCmd(const QString& sCap)
{
    if (sCap == "連番をつけて保存") {
        KknSave();
    } else if (sCap == "ｴｸｽﾌﾟﾛｰﾗｰで開く") {
        if (!m_kknFd.isEmpty())
            Usr::OpnExp(m_kknFd);
    } else if (sCap == "ﾂﾘｰﾋﾞｰｭｰにｾｯﾄ") {
        if (!m_kknFd.isEmpty())
            m_tr->setPath(m_kknFd);
    } else if (sCap == "画像格納の指定") {
        QString fd = m_kknFd, pfx = m_kknPfx, ext = m_kknExt;
        bool ok = false;
        sbKkn::Act(this, fd, pfx, ext, ok);
        if (ok && !fd.isEmpty())
            SetKkn(fd, pfx, ext);
    }
}

// A folder that does not exist is kept as empty, which menuState reports as no store and nKknNo
// answers with a message. An empty extension is accepted here; nKknNo turns it into "jpg".
void fmMain::SetKkn(const QString& folder, const QString& prefix, const QString& ext)
{
    m_kknFd = Usr::IsFolder(folder) ? folder : QString();
    m_kknPfx = prefix;
    m_kknExt = ext;
}

// "4" edits the three entries; "0" to "2" start the editor of that number.
void fmMain::aprCmd(const QString& sCap)
{
    if (sCap == "4") {
        QString e[3] = {m_apr[0], m_apr[1], m_apr[2]};
        if (spPex::Act(this, e[0], e[1], e[2]))
            for (int i = 0; i < 3; ++i)
                SetApr(i, e[i]);
    } else if (sCap == "0" || sCap == "1" || sCap == "2") {
        RunApr(sCap.toInt());
    }
}

// An entry is caption, comma, program: "Draw,/usr/bin/draw" puts "Draw" into the menu. An empty
// caption hides the menu entry.
void fmMain::SetApr(int i, const QString& entry)
{
    if (i < 0 || i > 2)
        return;
    m_apr[i] = entry;
    m_menu->StApr(i, entry.section(',', 0, 0));
}

void fmMain::DispFold(const QString& sMode)
{
    Usr::UnlkPane({"pTrP/W"});
    m_dispFold = sMode;
    m_tr->ShwThmb(sMode == "表示T");
    QString key = "pTrP/W";
    // Only "表示F" and "表示T" open the pane to its stored width; any other mode leaves a strip of 35.
    if (sMode != "表示F" && sMode != "表示T") {
        Usr::StPane(key, 35, false);
    } else {
        // A stored width below 50 is no usable pane: 35 becomes 3000, while 50 is kept.
        if (m_treWd < 50)
            m_treWd = 3000;
        Usr::StPane(key, m_treWd, false);
    }
}
