// The main window's fast paths and the actions on files: toolbar buttons, Ctrl
// and function keys, storing the picture under the next number, mailing it,
// starting a registered external editor, deleting the current file, and the
// stamp pictures of the editor's drawing tool bar.
#include "imageapp/fmMain.h"

#include "core/shared/Globals.h"
#include "core/shared/sbMapi.h"
#include "imageapp/Usr.h"
#include "imageapp/ppPic.h"
#include "imageapp/uTrP.h"
#include "imageedit/uPcE.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptRun.h"
#include "platform/image/ImgEngine.h"
#include "platform/sys/Shell.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>

namespace {
struct Btn {
    const char* group;
    const char* item;
};
const Btn kBtn[6] = {{"ﾌｧｲﾙ", "ﾌｧｲﾙを開く"},           {"ﾌｧｲﾙ", "上書き保存"}, {"画像編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから新規"},
                     {"画像編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ"}, {"画像編集", "ﾄﾘﾐﾝｸﾞ"}, {"画像編集", "編集を一つ戻す"}};

// The engine's format for a store extension.
int formatOf(const QString& ext)
{
    const QString e = ext.toLower();
    if (e == "bmp")
        return ImgFmt::BmpRaw;
    if (e == "jpg" || e == "jpeg")
        return ImgFmt::Jpeg;
    if (e == "gif")
        return ImgFmt::Gif;
    if (e == "tif" || e == "tiff")
        return ImgFmt::Tiff;
    return ImgFmt::Png;
}

// The leading digits of a text as a number (none gives 0).
int leadingNumber(const QString& s)
{
    int i = 0;
    while (i < s.size() && i < 9 && s[i].unicode() >= '0' && s[i].unicode() <= '9')
        ++i;
    return i ? s.left(i).toInt() : 0;
}

QString numbered(int n) { return QString::number(n).rightJustified(n < 1000 ? 3 : 4, '0'); }
} // namespace

void fmMain::BtnCmd(int b)
{
    if (b < 0 || b > 5 || !imBtn[b]->isEnabled())
        return;
    // A second click while the command runs is not taken.
    imBtn[b]->setEnabled(false);
    m_ed->pcAct(kBtn[b].group, kBtn[b].item);
    QCoreApplication::processEvents();
    imBtn[b]->setEnabled(true);
}

void fmMain::FncKey(int n)
{
    FncHi(0);
    switch (n) {
    case 5:
        m_tr->MoveNxt(1);
        break;
    case 6:
        m_menu->sGrp.clear();
        m_menu->sCap.clear();
        if (QMenu* apr = m_menu->Item("mnEdt(22)") ? m_menu->Item("mnEdt(22)")->menu() : nullptr) {
            Prompt::PopUp(apr, lbFnc[2]->mapToGlobal(QPoint(0, lbFnc[2]->height())));
        }
        DoMenu();
        break;
    case 7:
        m_ed->pcAct("ﾌｧｲﾙ", "連番をつけて作業ﾌｫﾙﾀﾞに複写");
        m_tr->MoveNxt(1);
        break;
    case 8:
        m_ed->pcAct("ﾌｧｲﾙ", "上書き保存");
        break;
    case 9:
        m_ed->pcAct("ﾌｧｲﾙ", "上書き保存");
        m_tr->MoveNxt(1);
        break;
    case 10:
        m_ed->pcAct("画像編集", "ﾄﾘﾐﾝｸﾞ");
        m_ed->pcAct("ﾌｧｲﾙ", "上書き保存");
        m_tr->MoveNxt(1);
        break;
    default:
        break;
    }
}

void fmMain::FncHi(int n)
{
    m_fncHi = n;
    for (int k = 1; k <= 6; ++k)
        lbFnc[k]->setFrameShape(k == n ? QFrame::Box : QFrame::NoFrame);
}

bool fmMain::keyDown(QKeyEvent* k)
{
    const int key = k->key();
    if (key >= Qt::Key_F5 && key <= Qt::Key_F10) {
        FncKey(key - Qt::Key_F5 + 5);
        return true;
    }
    const auto mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods != Qt::ControlModifier)
        return false;
    switch (key) {
    case Qt::Key_O:
        BtnCmd(0);
        return true;
    case Qt::Key_S:
        BtnCmd(1);
        return true;
    case Qt::Key_V:
        BtnCmd(2);
        return true;
    case Qt::Key_C:
        BtnCmd(3);
        return true;
    case Qt::Key_T:
        BtnCmd(4);
        return true;
    case Qt::Key_Z:
        BtnCmd(5);
        return true;
    case Qt::Key_W:
        m_ed->pcAct("ﾌｧｲﾙ", "連番をつけて作業ﾌｫﾙﾀﾞに複写");
        return true;
    case Qt::Key_P:
        m_ed->pcAct("ﾌｧｲﾙ", "印刷");
        return true;
    case Qt::Key_M:
        PicMail();
        return true;
    case Qt::Key_E:
        Usr::OpnExp(gUsrFd + "Temp");
        return true;
    case Qt::Key_R:
        m_ed->pcAct("回転", "右90度");
        return true;
    case Qt::Key_L:
        m_ed->pcAct("回転", "左90度");
        return true;
    default:
        return false;
    }
}

// ---- store with a number ----

int fmMain::nKknNo()
{
    if (m_kknFd.isEmpty()) {
        Prompt::MsgBox("格納先が指定されていません");
        return 0;
    }
    if (!Usr::IsFolder(m_kknFd)) {
        Prompt::MsgBox("格納先(" + m_kknFd + " )が存在しません");
        return 0;
    }
    if (m_kknExt.isEmpty())
        m_kknExt = "jpg";
    int n = 0;
    QString list;
    Usr::LstFls(m_kknFd, m_kknPfx + "*." + m_kknExt, list);
    for (const QString& name : list.split('\t', Qt::SkipEmptyParts)) {
        // Prefix, digits, "." and the extension: what lies between is the number.
        const QString mid = name.mid(m_kknPfx.size(), name.size() - m_kknPfx.size() - m_kknExt.size() - 1);
        n = qMax(n, leadingNumber(mid));
    }
    // The highest number tells where to go on; a name taken under another
    // spelling of the pattern is skipped rather than overwritten.
    ++n;
    while (QFileInfo::exists(QDir(m_kknFd).filePath(m_kknPfx + numbered(n) + "." + m_kknExt)))
        ++n;
    return n;
}

void fmMain::KknSave()
{
    ImgEngine* shown = m_ed->GetObject();
    if (!shown || shown->Image() == 0)
        return;
    // The extension is settled before the format is taken from it.
    const int n = nKknNo();
    if (n == 0)
        return;
    const QString path = QDir(m_kknFd).filePath(m_kknPfx + numbered(n) + "." + m_kknExt);
    ImgEngine work;
    ImgHandle copy = work.WorkCopy(shown->Image());
    work.FileName = path;
    if (m_kknExt.toLower() != "bmp")
        work.ChangeDepth(24, false, false, 0);
    if (copy && work.Save(formatOf(m_kknExt))) {
        Prompt::MsgBox(path + " に保存しました");
        m_curFile = path;
    } else {
        Prompt::MsgBox(path + " に保存できませんでした");
    }
}

// ---- mail, external editors, delete ----

void fmMain::PicMail()
{
    ImgEngine* shown = m_ed->GetObject();
    if (!shown || shown->Image() == 0)
        return;
    const QString path = gUsrFd + "Wrk/pic.jpg";
    QDir().mkpath(gUsrFd + "Wrk");
    QFile::remove(path);
    // A copy goes out: the editor keeps its own file and picture.
    ImgEngine work;
    ImgHandle copy = work.WorkCopy(shown->Image());
    bool exPc, edt, rct, undo, pnw, tbar;
    int bits = 0;
    m_ed->GtMnState(exPc, edt, rct, undo, bits, pnw, tbar);
    if (rct) {
        const auto xs = m_ed->CornerX(), ys = m_ed->CornerY();
        work.Crop(*std::min_element(xs.begin(), xs.end()), *std::min_element(ys.begin(), ys.end()),
                  *std::max_element(xs.begin(), xs.end()), *std::max_element(ys.begin(), ys.end()));
    }
    work.ChangeDepth(24, false, false, 0);
    work.FileName = path;
    if (!copy || !work.Save(ImgFmt::Jpeg) || !QFileInfo::exists(path))
        return;
    sbMapi::inst().Mail("画像を送ります", QString(), {path});
}

void fmMain::RunApr(int n)
{
    if (n < 0 || n > 2)
        return;
    QString sep = ",", caption, program;
    Usr::SpltAt(m_apr[n], sep, caption, program);
    const QString file = m_curFile;
    if (program.isEmpty() || file.isEmpty())
        return;
    if (!QFileInfo(program).isFile()) {
        Prompt::MsgBox(program + " が見つかりません");
        return;
    }
    // The file travels as one argument, whatever blanks or quotes it holds.
    Shell::startDetached(program, {file});
}

void fmMain::DelFile()
{
    // With no file chosen there is nothing to delete.
    const QString file = m_curFile;
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    Usr::DelRcy(this, file, false, !m_bfrDel);
    // The picture closes only once its file is gone.
    if (QFileInfo::exists(file))
        return;
    if (m_ed->prFile() == file)
        m_ed->pcAct("ﾌｧｲﾙ", "初期化");
    m_curFile.clear();
    m_tr->AftDel();
}

// ---- stamps ----

void fmMain::LdStamp()
{
    QString list;
    if (Usr::IsFolder(gApFd))
        Usr::LstFls(gApFd, "*.bmp", list);
    m_stamps = list.split('\t', Qt::SkipEmptyParts);
    m_stampNo = 0;
    if (m_stamps.isEmpty())
        return;
    const int at = int(m_stamps.indexOf(m_stamp));
    if (at >= 0)
        m_stampNo = at;
    StStamp(false);
}

void fmMain::StStamp(bool bNext)
{
    if (m_stamps.isEmpty())
        return;
    if (bNext)
        m_stampNo = (m_stampNo + 1) % int(m_stamps.size());
    m_stamp = m_stamps.value(m_stampNo);
    const QString path = gApFd + m_stamp;
    pnBmp->setPixmap(QPixmap(path).scaled(pnBmp->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_ed->pcStampFL(path);
}
