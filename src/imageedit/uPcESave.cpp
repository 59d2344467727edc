// Saving: file name and extension, format code, the depth each format can hold,
// JPEG quality and comment, the folder offered next time, and the numbered copy.
#include "imageedit/uPcE.h"
#include "platform/image/ImgEngine.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/Vb.h"
#include "imageedit/ImgSettings.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QStringList kJpeg = {"jpg", "jpeg", "jpe", "jfif"};

} // namespace

// The depth codes a format can hold ("" = any), as ".code." entries.
QString uPcE::DepthList(const QString& ext)
{
    if (kJpeg.contains(ext) || ext == "jp2" || ext == "j2k" || ext == "jpc" || ext == "j2c")
        return ".80.24.";
    if (ext == "png")
        return ".1.4.40.8.80.24.32.";
    if (ext == "pcx")
        return ".1.4.40.8.80.24.";
    if (ext == "gif")
        return ".1.4.40.8.80.";
    return QString();
}

namespace {
// Index of the "." that starts the extension of the file name, or -1.
int extDot(const QString& path)
{
    const int slash = int(path.lastIndexOf('/'));
    const int dot = int(path.lastIndexOf('.'));
    return dot > slash ? dot : -1;
}

QString saveFilter()
{
    return "BMP (*.bmp);;JPEG (*.jpg *.jpeg);;TIFF (*.tif *.tiff);;PCX (*.pcx);;PNG (*.png);;GIF (*.gif)";
}
} // namespace

void uPcE::LcExt(QString& path)
{
    const int d = extDot(path);
    if (d >= 0)
        path = path.left(d + 1) + path.mid(d + 1).toLower();
}

QString uPcE::GtExt(const QString& path)
{
    const int d = extDot(path);
    return d >= 0 ? path.mid(d + 1).toLower() : QString();
}

bool uPcE::pcSaveAs(QString& sFL, bool& bRct, bool bDlg) { return SaveImg(1, sFL, bRct, bDlg); }

bool uPcE::SaveImg(int mode, QString& sFL, bool& bRct, bool bDlg)
{
    if (!hasImage())
        return false;
    int l, r, t, b;
    if (!GetRng(l, r, t, b))
        bRct = false;
    // The target: a cropped copy for a range, else the editor's own image.
    ImgEngine* target = ikImg;
    ImgHandle copy;
    auto useCopy = [&]() {
        if (!copy) {
            copy = ikImg2->WorkCopy(ikImg->Image());
            target = ikImg2;
        }
    };
    if (bRct) {
        useCopy();
        ikImg2->Crop(l, t, r, b);
    }
    QString folder = m_saveFold;
    if (folder.isEmpty() && m_lastJb != "Mail")
        emit eAskPcPh(folder);

    QString path;
    if (mode == 0 && !m_file.isEmpty()) {
        ikImg->Comment = m_coment.isEmpty() ? QString() : m_coment + "\r";
        path = m_file;
    } else if (mode == 0 || sFL.isEmpty()) {
        // Overwrite without a file of its own asks for a name, as save-as does.
        path = Prompt::SaveFile("名前を付けて保存", folder, saveFilter());
        if (path.isEmpty())
            return false;
    } else if (bDlg) {
        path = Prompt::SaveFile("名前を付けて保存", sFL, "JPEG (*.jpg);;GIF (*.gif);;PNG (*.png);;PCX (*.pcx)");
        sFL = path;
        if (path.isEmpty())
            return false;
    } else
        path = sFL;
    LcExt(path);
    m_saveFold = QFileInfo(path).path();
    if (gExeNm == "Dravett") {
        // The host's folder list gets this folder in front instead of losing the rest.
        ImgOptions::PutPictureFolderFirst(m_saveFold);
    }
    QString ext = GtExt(path);
    if (!ext.isEmpty())
        m_ext = ext;
    else {
        if (m_ext.isEmpty())
            m_ext = bDlg ? "jpg" : "bmp";
        ext = m_ext;
        path += "." + m_ext;
        Prompt::MsgBox("拡張子が指定されなかったので､" + m_ext + "を使用しました");
    }
    const int fmt = FmtCode(ext);
    if (fmt < 0) {
        // Writing other bytes under this name would mislabel the file.
        Prompt::MsgBox("拡張子 ." + ext + " の形式では保存できません");
        return false;
    }
    if (mode == 1 && !bDlg && sFL != path && !sFL.isEmpty())
        sFL = path;
    target->FileName = path;
    const QString allowed = DepthList(ext);
    const bool clear = target->HasTransparency();
    bool ok = true;
    if (!allowed.isEmpty() && !allowed.contains("." + DepthCodeOf(target))) {
        // The editor keeps its own image; only the copy written is reduced.
        useCopy();
        target->FileName = path;
        ok = FitDepth(target, ext);
    }
    if (ok && (!ConfirmNewer(path) || !ConfirmLosses(SaveLosses(target, fmt, clear)))) {
        ++m_declines;
        return false; // nothing written, the picture and its file as they were
    }
    if (ok) {
        if (kJpeg.contains(ext))
            target->JpegQuality = m_jpg ? m_jpg : 85;
        target->Comment = ikImg->Comment;
        ok = target->Save(fmt);
    }
    if (!ok) {
        ShowIkErr(target);
        return false;
    }
    if (m_lastJb != "Mail" && gRun) {
        if (!bRct)
            DropTaken(); // the edit is in a file now
        ikImg->SetSource({}); // its file is now the one written, holding what the picture holds
        SetCurFL(path, false, false);
        ikImg->Refresh();
        emit eChkFld();
    }
    return true;
}

QString uPcE::SaveLosses(ImgEngine* e, int fmt, bool clear)
{
    QStringList lost;
    const ImgEngine::Source held = e->SourceOf();
    if (held.sampleBits > 8)
        lost << QString("%1ﾋﾞｯﾄ/ﾁｬﾝﾈﾙの階調").arg(held.sampleBits);
    if (clear && !(e->HasTransparency() && e->SavesTransparency(fmt)))
        lost << "透明部分";
    if (held.frames > 1)
        lost << QString("2枚目以降の画像 (全%1枚)").arg(held.frames);
    if (held.cmyk) // every format is written in RGB
        lost << "CMYKの色空間";
    static const QMap<QString, QString> blocks = {{"EXIF", "EXIF情報"},
                                                  {"GPS", "GPSの位置情報"},
                                                  {"XMP", "XMP情報"},
                                                  {"ICC", "ICCﾌﾟﾛﾌｧｲﾙ"},
                                                  {"IPTC", "IPTC情報"}};
    for (const QString& b : e->DroppedBlocks(fmt))
        lost << blocks.value(b);
    return lost.join("、");
}

bool uPcE::ConfirmNewer(const QString& path)
{
    // An edit taken back from a keep was begun on the file as it was then.
    if (m_taken.isEmpty() || path != m_file || KeptEdit::Unchanged(path, m_origin))
        return true;
    return Prompt::MsgBox(path + "\nは編集を始めた後に変更されています。上書きしますか",
                          Prompt::YesNo | Prompt::Question | Prompt::DefaultButton2)
        == Prompt::Yes;
}

bool uPcE::ConfirmLosses(const QString& lost)
{
    return lost.isEmpty()
        || Prompt::MsgBox(lost + " は保存時に失われます。保存しますか",
                          Prompt::YesNo | Prompt::Question | Prompt::DefaultButton2)
        == Prompt::Yes;
}

void uPcE::SetCurFL(QString& path, bool bLoad, bool bNEvn)
{
    if (m_view == 0)
        m_view = 1;
    if (m_vector && !bLoad) {
        // A picture made from a vector file is shown as the file just written.
        m_file = path;
        ikImg->FileName = path;
        if (ikImg->Load()) {
            ikImg->Draw(m_view);
            ikImg->Refresh();
        }
        SetEdtMode("読込");
        return;
    }
    if (bLoad) {
        ikImg->Comment.clear();
        ikImg->FileName = path;
        if (!ikImg->Load()) {
            // The picture shown and its file stay as they were.
            ShowIkErr();
            return;
        }
        m_coment = ikImg->Comment;
        m_coment.remove('\r');
        ikImg->Draw(m_view);
        ikImg->Refresh();
    }
    m_file = path;
    if (path.isEmpty())
        return;
    m_origin = KeptEdit::Mark(path);
    m_loaded = path;
    if (bLoad && !bNEvn)
        emit eStFile(path);
    SetEdtMode("読込");
    AftEdit(false);
}

void uPcE::SaveTmpNo()
{
    const QString folder = gUsrFd + "Temp/";
    QDir().mkpath(folder);
    int n = 0;
    for (const QString& f : QDir(folder).entryList({"*.bmp"}, QDir::Files)) {
        const int v = Vb::toInt32(Vb::val(f.left(int(f.lastIndexOf('.')))));
        if (v >= n)
            n = v + 1;
    }
    QString path;
    do
        path = folder + QString("%1.bmp").arg(n++, 5, 10, QChar('0'));
    while (QFileInfo::exists(path)); // a numbered copy never overwrites
    bool rct = false;
    SaveImg(1, path, rct, false);
}
