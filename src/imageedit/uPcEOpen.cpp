// How images get into the editor: opening files (raster and vector), reverting,
// new blank images, numbered copies beside the file; and the members that write
// files without the user working in the editor.
#include "imageedit/uPcE.h"
#include "imageedit/KeptEdit.h"
#include "imageedit/sbWmf.h"
#include "platform/image/ImgEngine.h"
#include "platform/image/ImgView.h"
#include "core/shared/Globals.h"
#include "platform/base/Codec.h"
#include "platform/base/Prompt.h"
#include "core/shared/Usr.h"
#include "core/shared/Vb.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>

namespace {
QString openFilter()
{
    QStringList pats;
    // Each extension is offered as listed and in lower case, for file systems where the pattern
    // match depends on case.
    for (const QString& e : uPcE::OpenExts().split(';'))
        pats << "*." + e << "*." + e.toLower();
    return "画像ﾌｧｲﾙ (" + pats.join(' ') + ")";
}
// Upper case, because pcOpen raises the suffix to upper case before looking here.
const QStringList kVector = {"WMF", "EMF", "DXF", "SVG"};
} // namespace

// With iJb 1 the save question comes first; other values skip it, as reverting does. An empty sFL
// is filled from the file dialog, so the caller gets the chosen path back. bNEvn suppresses the
// eStFile signal after a raster load.
void uPcE::pcOpen(int iJb, QString& sFL, bool bNEvn)
{
    if (iJb == 1 && vCheckSave() == Prompt::Cancel) {
        // Announces the file that is still open, so that a listener which had already moved to
        // another one can return to it.
        emit eStFile(m_file);
        return;
    }
    if (sFL.isEmpty()) {
        QString folder;
        emit eAskPcPh(folder);
        sFL = Prompt::OpenFile("画像ﾌｧｲﾙを開く", folder, openFilter());
        if (sFL.isEmpty())
            return;
    }
    // Runs before the load, so a selection is gone even if the new file then cannot be read.
    ClrRng();
    const QString ext = QFileInfo(sFL).suffix().toUpper();
    if (kVector.contains(ext)) {
        openVector(sFL);
        return;
    }
    m_vector = false;
    SetCurFL(sFL, true, bNEvn);
}

// The drawing reaches the editor as a raster picture taken from the viewer. False means it could
// not be loaded, was cancelled or could not be imported; the editor's picture and file are then
// unchanged.
bool uPcE::openVector(const QString& path)
{
    fotrel::sbWmf viewer(window());
    if (!viewer.Load(path))
        return false;
    // Centred on the main window at the picture's own size (twips).
    const double tx = Usr::TwipsPerPixelX(), ty = Usr::TwipsPerPixelY();
    const QSize nat = viewer.NaturalSize();
    const int wd = int(nat.width() * tx), hi = int(nat.height() * ty);
    QWidget* main = gFmWnd ? gFmWnd.data() : window();
    const QRect mg = main ? main->frameGeometry() : QRect();
    // Window position in twips plus half the spare width. At 15 twips per pixel, a window at x 100
    // and 1000 wide with a 400 wide picture gives 1500 + (15000 - 6000) / 2 = 6000, which is pixel
    // 400.
    const int lf = int(mg.x() * tx) + (int(mg.width() * tx) - wd) / 2;
    const int tp = int(mg.y() * ty) + (int(mg.height() * ty) - hi) / 2;
    QImage pic;
    bool ok = false;
    viewer.Act(lf, tp, wd, hi, pic, ok);
    if (!ok || pic.isNull())
        return false; // cancelled: the old picture stays as it was, with its file
    // The old image is freed only after the import has succeeded; freeing it earlier would leave
    // nothing to show on failure. pcNew and aeSaveCapt keep the same order.
    const int old = ikImg->Image();
    if (!ikImg->Import(pic))
        return false;
    ImgEngine::Free(old);
    // Makes SetCurFL reload the written file after the first save, so the editor then shows what
    // was saved.
    m_vector = true;
    // With no file name, an overwrite save asks for one instead of writing raster data over the
    // vector file.
    m_file.clear();
    m_loaded.clear();
    m_coment.clear();
    if (m_view == 0)
        m_view = 1;
    SetEdtMode("読込");
    ikImg->Draw(m_view);
    AftEdit(false);
    return true;
}

void uPcE::pcNew()
{
    // Four fifths of the view, so a 1000 by 500 view gives 800 by 400. A view without a usable
    // size falls back to the fixed one.
    QSize s = m_viewW->size() * 0.8;
    if (s.width() < 1 || s.height() < 1)
        s = QSize(320, 240);
    QImage white(s, QImage::Format_RGB32);
    white.fill(Qt::white);
    const int old = ikImg->Image();
    if (!ikImg->Import(white))
        return;
    ImgEngine::Free(old);
    if (m_view == 0)
        m_view = 1;
    ikImg->Draw(m_view);
    m_file.clear();
    m_loaded.clear();
    m_coment.clear();
    emit eStFile(QString());
    SetEdtMode("読込");
    StStatus();
}

void uPcE::CpyNew()
{
    // The dot must come after the last slash; otherwise it belongs to a folder name and the file
    // has no extension to reuse.
    const int dot = int(m_file.lastIndexOf('.'));
    if (m_file.isEmpty() || dot <= int(m_file.lastIndexOf('/'))) {
        Prompt::MsgBox("複写して新規できませんでした");
        return;
    }
    QString base = m_file.left(dot);
    const QString ext = m_file.mid(dot + 1).toLower();
    int n = 0;
    // Continues an existing number: "pic~03.jpg" gives n = 3 and base "pic", so "pic~04.jpg" is
    // tried first, while "pic.jpg" starts at "pic~01.jpg". A tilde in a folder name is ignored.
    const int tilde = int(base.lastIndexOf('~'));
    if (tilde > int(base.lastIndexOf('/'))) {
        n = Vb::toInt32(Vb::val(base.mid(tilde + 1)));
        base = base.left(tilde);
    }
    QString name;
    // Takes the first unused number, giving up after 100 candidates; name then stays empty and the
    // message below follows.
    for (int tries = 0; tries < 100; ++tries) {
        ++n;
        const QString cand = base + "~" + QString("%1").arg(n, 2, 10, QChar('0')) + "." + ext;
        if (!QFileInfo::exists(cand)) {
            name = cand;
            break;
        }
    }
    if (name.isEmpty()) {
        Prompt::MsgBox("複写して新規できませんでした");
        return;
    }
    if (!hasImage())
        return;
    const int fmt = FmtCode(ext);
    if (fmt < 0) {
        Prompt::MsgBox("拡張子 ." + ext + " の形式では保存できません");
        return;
    }
    int l, r, t, b;
    const bool sel = GetRng(l, r, t, b);
    // Cropping and saving happen in the work engine, so the editor's picture keeps its full size.
    // With a selection only that part is written.
    const ImgHandle copy = ikImg2->WorkCopy(ikImg->Image());
    if (sel)
        m_ret = ikImg2->Crop(l, t, r, b);
    if (!ConfirmLosses(SaveLosses(ikImg2, fmt, ikImg2->HasTransparency())))
        return;
    ikImg2->FileName = name;
    ikImg2->JpegQuality = m_jpg ? m_jpg : 85;
    ikImg2->Comment.clear();
    m_ret = ikImg2->Save(fmt);
    emit eStFile(name);
    emit eChkFld();
}

void uPcE::pcPrTrim(double gLf, double gTp, double gWd, double gHI)
{
    const int l = Vb::toInt32(gLf), r = Vb::toInt32(gLf + gWd), t = Vb::toInt32(gTp), b = Vb::toInt32(gTp + gHI);
    // Corners run from top left to top right, bottom right and bottom left. They replace any
    // earlier range corners and must be set before cornerPoly() is called.
    m_x = {l, r, r, l};
    m_y = {t, t, b, b};
    ikImg->Side = 1;
    ikImg->Mode = 2;
    m_ret = ikImg->Fill(cornerPoly(), 255, 255, 255);
    m_ret = ikImg->Draw(m_view);
    StStatus();
}

QString uPcE::DepthCodeOf(ImgEngine* e)
{
    // Bits and Grey are read after this refresh, so the code describes the engine's present image.
    e->InfoRefresh();
    const bool grey = e->Grey() && (e->Bits() == 4 || e->Bits() == 8);
    // The closing dot pairs with the one callers put in front: 8-bit colour is searched as ".8."
    // and cannot match ".80.", the code for 8-bit grey.
    return QString::number(grey ? e->Bits() * 10 : e->Bits()) + ".";
}

// Brings a picture into the depths a format holds, by the saving rules' lists.
bool uPcE::FitDepth(ImgEngine* e, const QString& ext)
{
    const QString list = DepthList(ext);
    if (list.isEmpty() || list.contains("." + DepthCodeOf(e)))
        return true;
    // Reached only when the format cannot hold the present depth. A 32-bit picture bound for jpg,
    // whose list is ".80.24.", goes to 24; gif goes to 8.
    return e->ChangeDepth(ext == "gif" ? 8 : 24, false, true, 50);
}

void uPcE::aeCnvPic(const QString& sFL1, const QString& sFL2, int& iJpgQ)
{
    // The parameter is a reference, so the caller's zero is replaced by 100 too.
    if (iJpgQ == 0)
        iJpgQ = 100;
    if (!QFileInfo(sFL1).isFile())
        return;
    // Converted in the work engine: the editor's picture and its file stay as they were.
    ikImg2->FileName = sFL1;
    if (!ikImg2->Load())
        return;
    const ImgHandle held(ikImg2, ikImg2->Image());
    QString ext = GtExt(sFL2);
    if (ext.isEmpty())
        ext = "jpg";
    int fmt = FmtCode(ext);
    if (fmt < 0 || ext == "bmp")
        fmt = ext == "bmp" ? 0 : 2;
    if (!FitDepth(ikImg2, ext))
        return;
    ikImg2->JpegQuality = iJpgQ;
    ikImg2->FileName = sFL2;
    m_ret = ikImg2->Save(fmt);
}

void uPcE::aeSaveClp(const QString& sFL)
{
    WaitClp(2000);
    // The result of the wait is not used; a null image here is what decides that there was nothing
    // to save.
    const QImage img = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->image() : QImage();
    if (img.isNull()) {
        Prompt::MsgBox(QString::number(ikImg->LastError()));
        return;
    }
    const ImgHandle held(ikImg2, ikImg2->Import(img));
    if (!held)
        return;
    const QString ext = GtExt(sFL);
    int fmt = FmtCode(ext);
    // Unlike aeCnvPic, an unknown or absent extension here takes the same code as bmp.
    if (fmt < 0 || ext == "bmp")
        fmt = 0;
    if (FitDepth(ikImg2, ext)) {
        ikImg2->JpegQuality = m_jpg ? m_jpg : 85;
        ikImg2->FileName = sFL;
        m_ret = ikImg2->Save(fmt);
    }
}

void uPcE::aeSaveCapt(const QString& sFL, bool bActWin)
{
    // The capture replaces the picture: its edits are asked about first.
    if (vCheckSave() == Prompt::Cancel)
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Zero makes grabWindow take the whole screen. It also stays zero when the active window is
    // wanted but none of this application's windows has the focus.
    WId id = 0;
    if (bActWin)
        if (QWindow* w = QGuiApplication::focusWindow())
            id = w->winId();
    const QImage shot = screen->grabWindow(id).toImage();
    if (shot.isNull())
        return;
    const int old = ikImg->Image();
    if (!ikImg->Import(shot))
        return;
    ImgEngine::Free(old);
    ikImg->SetDpi(96, 96);
    ikImg->ApplyDpi();
    // A copy, because SaveImg may lower-case the extension or add one to the path it is given.
    QString path = sFL;
    bool rct = false;
    SaveImg(1, path, rct, false);
}

namespace {
// The kept picture's companion: its file, what that file held, the file as
// the edit began from it (size, date, digest) and its TIFF tags, a line each.
QString keptInfo(const QString& png) { return png.left(png.lastIndexOf('.')) + ".txt"; }
} // namespace

// Writes the PNG, then the metadata blocks, then the text companion, and stops at the first
// failure. The companion comes last, so a newly written one implies that the parts before it were
// written.
bool uPcE::KeepWork(const QString& sPng)
{
    if (!hasImage())
        return false;
    const ImgHandle copy(ikImg2, ikImg->Share());
    ikImg2->SetImage(copy.get());
    ikImg2->FileName = sPng;
    ikImg2->Comment = m_coment;
    // Written as an undo copy is, so that it reads back as the same picture.
    ikImg2->QuickExact = true;
    const bool written = ikImg2->Save(ImgFmt::Png);
    // Reset before the result is checked; the work engine is shared, and a failed write would
    // otherwise leave the setting on for later saves.
    ikImg2->QuickExact = false;
    if (!written)
        return false;
    // The metadata blocks of its file (EXIF among them), which the PNG does not hold: a file each.
    const QMap<QString, QByteArray> profiles = ikImg->Profiles();
    for (auto it = profiles.cbegin(); it != profiles.cend(); ++it) {
        const QString block = KeptEdit::ProfileFile(sPng, it.key());
        if (!block.isEmpty() && Codec::writeFileChecked(block, it.value()) != Codec::WriteResult::Written)
            return false;
    }
    const ImgEngine::Source held = ikImg->SourceOf();
    const KeptEdit::Origin from = KeptEdit::Sealed(m_file, m_origin);
    return Codec::writeUtf8File(keptInfo(sPng),
                                m_file + '\n' + QString::number(held.frames) + '\n' + QString::number(held.sampleBits)
                                    + '\n' + (held.cmyk ? "1" : "0") + '\n' + QString::number(from.size) + '\n'
                                    + QString::number(from.modified) + '\n' + QString::fromLatin1(from.digest) + '\n'
                                    + held.tiffTags.join(' ') + '\n',
                                false);
}

QString uPcE::KeptFile(const QString& sPng)
{
    QString info;
    Codec::readUtf8File(keptInfo(sPng), info);
    return info.section('\n', 0, 0);
}

void uPcE::DropWork(const QString& sPng) { KeptEdit::Drop(sPng); }

void uPcE::DropTaken()
{
    // SaveImg calls this once the whole picture is in a file. Clearing m_taken also ends the
    // question ConfirmNewer asks about a changed file.
    if (!m_taken.isEmpty())
        KeptEdit::Drop(m_taken);
    m_taken.clear();
}

bool uPcE::TakeWork(const QString& sPng)
{
    QString info;
    Codec::readUtf8File(keptInfo(sPng), info);
    const QStringList l = info.split('\n');
    ikImg->Comment.clear();
    ikImg->FileName = sPng;
    if (!ikImg->Load()) {
        ShowIkErr();
        return false;
    }
    // Saved over its file, it is still asked about what that file held beyond it.
    ImgEngine::Source held;
    // Missing or unreadable lines convert to 0 and are raised to 1 frame and 8 bits, the values
    // for which SaveLosses reports no loss.
    held.frames = std::max(1, l.value(1).toInt());
    held.sampleBits = std::max(8, l.value(2).toInt());
    held.cmyk = l.value(3) == QLatin1String("1");
    held.tiffTags = l.value(7).split(' ', Qt::SkipEmptyParts);
    ikImg->SetSource(held);
    ikImg->SetProfiles(KeptEdit::Profiles(sPng));
    ClrRng();
    m_vector = false;
    m_coment = ikImg->Comment;
    // SaveImg adds its own carriage return when it writes the comment back, so none is kept here.
    m_coment.remove('\r');
    // The file the edit was made on, not the PNG, so an overwrite save goes back to that file.
    m_file = l.value(0);
    m_loaded = m_file;
    if (m_view == 0)
        m_view = 1;
    ikImg->Draw(m_view);
    ikImg->Refresh();
    emit eStFile(m_file);
    SetEdtMode("読込");
    // The picture comes from a load but holds unsaved work, so it must end in the edited state.
    SetEdtMode("編集");
    // Saved over its file only as long as that file holds what the edit began from.
    m_origin.size = l.value(4).isEmpty() ? -1 : l.value(4).toLongLong();
    m_origin.modified = l.value(5).toLongLong();
    m_origin.digest = l.value(6).toLatin1();
    // From here ConfirmNewer compares the file with m_origin before overwriting, and DropTaken
    // knows which keep to remove.
    m_taken = sPng;
    AftEdit(false);
    return true;
}
