/*
 * Shows a copy of a picture beside a set of format buttons and writes it in the chosen format.
 * Each button's id is an index into the Choices table, and that row supplies the format code,
 * extension and interlace flag to the colour pick, the file name and the save. Picking and saving
 * each convert a scratch copy through TrnsPrep, so the colour picked comes from the same depth
 * conversion as the file. Act has to run first, since it makes the copy in m_hnd that both read
 * and the destructor frees.
 */
#include "imageedit/spImgSV.h"
#include "imageedit/ImgWait.h"
#include "imageedit/uPcE.h"
#include "platform/image/ImgEngine.h"
#include "platform/image/ImgView.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/Usr.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {
// Every spelling each extension of the dialog stands for.
QStringList spellings(const QString& ext)
{
    // The lists are lower case, so callers must lower a suffix before comparing. filterOf and
    // WithExtension both use them, so a name the filter shows is also one that keeps its
    // extension.
    if (ext == "jpg")
        return {"jpg", "jpeg", "jpe", "jfif"};
    if (ext == "tif")
        return {"tif", "tiff"};
    if (ext == "bmp")
        return {"bmp", "dib"};
    if (ext == "j2k")
        return {"j2k", "jpc", "j2c"};
    return {ext};
}

// Builds one file dialog filter: "jpg" gives "JPEG ﾌｧｲﾙ (*.jpg *.jpeg *.jpe *.jfif)".
QString filterOf(const QString& ext)
{
    static const QHash<QString, QString> f = {
        {"bmp", "ﾋﾞｯﾄﾏｯﾌﾟ"}, {"jpg", "JPEG ﾌｧｲﾙ"},     {"gif", "GIF ﾌｧｲﾙ"},          {"tif", "TIFF ﾌｧｲﾙ"},
        {"png", "PNG ﾌｧｲﾙ"}, {"jp2", "JPEG2000 ﾌｧｲﾙ"}, {"j2k", "JPEG2000 ｺｰﾄﾞｽﾄﾘｰﾑ"}};
    QStringList pats;
    for (const QString& e : spellings(ext))
        pats << "*." + e;
    return f.value(ext) + " (" + pats.join(' ') + ")";
}
} // namespace

// The order is fixed by the constructor, which puts rows 2g and 2g + 1 into group box g: row 13,
// the code stream, is the second button of group 6. A new row must keep these pairs and the group
// captions in step.
const QVector<spImgSV::Choice>& spImgSV::Choices()
{
    // FlashPix has no codec here: its two options stay disabled.
    static const QVector<Choice> c = {
        {"BMP(非圧縮)", ImgFmt::BmpRaw, "bmp", false, true},
        {"BMP(圧縮)", ImgFmt::BmpRle, "bmp", false, true},
        {"JPEG", ImgFmt::Jpeg, "jpg", false, true},
        {"JPEG ﾌﾟﾛｸﾞﾚｯｼﾌﾞ", ImgFmt::JpegProgressive, "jpg", false, true},
        {"GIF", ImgFmt::Gif, "gif", false, true},
        {"GIF ｲﾝﾀｰﾚｰｽ", ImgFmt::Gif, "gif", true, true},
        {"TIFF 非圧縮", ImgFmt::Tiff, "tif", false, true},
        {"TIFF LZW圧縮", ImgFmt::TiffLzw, "tif", false, true},
        {"PNG", ImgFmt::Png, "png", false, true},
        {"PNG ｲﾝﾀｰﾚｰｽ", ImgFmt::Png, "png", true, true},
        {"FPX 非圧縮", ImgFmt::Fpx, "fpx", false, false},
        {"FPX JPEG圧縮", ImgFmt::FpxJpeg, "fpx", false, false},
        {"JP2", ImgFmt::Jp2, "jp2", false, true},
        {"JP2 CodeStream", ImgFmt::J2k, "j2k", false, true},
    };
    return c;
}

// Appends rather than replaces: for "jpg", "a.JPEG" stays as it is, "a" becomes "a.jpg" and
// "a.png" becomes "a.png.jpg".
QString spImgSV::WithExtension(const QString& path, const QString& ext)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (!QFileInfo(path).fileName().contains('.') || !spellings(ext).contains(suffix))
        return path + "." + ext;
    return path;
}

spImgSV::spImgSV(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("画像の保存(詳細指定)");
    ikImg = new ImgEngine(this);
    m_view = new ImgView(this);
    m_view->setEngine(ikImg);
    m_view->setMinimumSize(240, 180);
    connect(ikImg, &ImgEngine::click, this, &spImgSV::pick);

    m_opts = new QButtonGroup(this);
    auto* grid = new QGridLayout;
    const char* groups[] = {"BMP", "JPEG", "GIF", "TIFF", "PNG", "FPX", "JPEG2000"};
    for (int g = 0; g < 7; ++g) {
        auto* box = new QGroupBox(groups[g], this);
        auto* v = new QVBoxLayout(box);
        for (int k = 0; k < 2; ++k) {
            const Choice& c = Choices()[g * 2 + k];
            auto* b = new QRadioButton(c.caption, box);
            b->setEnabled(c.enabled);
            // The id is the row in Choices, which TrnsPrep later reads back from checkedId.
            m_opts->addButton(b, g * 2 + k);
            v->addWidget(b);
        }
        grid->addWidget(box, g / 4, g % 4);
    }
    // One option is checked from the start, so a save has a format even if the user touches
    // nothing.
    m_opts->button(0)->setChecked(true);

    auto* qBox = new QGroupBox("JPEG ｸｵﾘﾃｨの指定 (JPG PNG FPX)", this);
    auto* qRow = new QHBoxLayout(qBox);
    m_quality = new QSlider(Qt::Horizontal, qBox);
    m_quality->setRange(0, 100);
    m_quality->setValue(85);
    qRow->addWidget(new QLabel("粗い", qBox));
    qRow->addWidget(m_quality, 1);
    qRow->addWidget(new QLabel("きれい", qBox));

    auto* tBox = new QGroupBox("透過色の指定 (GIF PNG)", this);
    auto* tRow = new QHBoxLayout(tBox);
    chTrans = new QCheckBox(tBox);
    lbColor = new QLabel(tBox);
    lbColor->setFixedSize(40, 18);
    // A label does not paint its palette's window colour unless this is set, and the swatch would
    // stay blank.
    lbColor->setAutoFillBackground(true);
    tRow->addWidget(chTrans);
    tRow->addWidget(lbColor);
    tRow->addWidget(new QLabel("画像をクリックして透過色を指定して下さい", tBox), 1);
    SetTransparentColour(Qt::black);

    chDsp = new QCheckBox("実寸表示", this);
    connect(chDsp, &QCheckBox::toggled, this, [this](bool on) {
        // Both views start unzoomed, whatever factor the engine held before.
        ikImg->ZoomX = ikImg->ZoomY = 1.0;
        ikImg->Draw(on ? 3 : 1);
    });
    auto* save = new QPushButton("保存(&S)", this);
    auto* close = new QPushButton("閉じる", this);
    // Both buttons close the dialog, as a cancelled file choice does.
    connect(save, &QPushButton::clicked, this, [this] {
        SaveDtl();
        accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chDsp);
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(close);

    auto* v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addWidget(qBox);
    v->addWidget(tBox);
    v->addWidget(m_view, 1);
    v->addLayout(buttons);
}

// The handle came from Copy in Act, so the dialog has to free it; it is 0 when Act never ran.
spImgSV::~spImgSV()
{
    if (m_hnd)
        ImgEngine::Free(m_hnd);
}

// Changes the stored colour and the swatch together, so the colour shown is the one SaveDtl
// writes.
void spImgSV::SetTransparentColour(const QColor& c)
{
    m_trans = c;
    QPalette p = lbColor->palette();
    p.setColor(QPalette::Window, c);
    lbColor->setPalette(p);
}

void spImgSV::pick(int, int x, int y)
{
    // The colour as the chosen format holds it, read from a scratch copy: the
    // picture saved stays whole for whatever format is chosen at the end.
    ImgEngine scratch;
    ImgWait::Attach(&scratch, this);
    const ImgHandle held = scratch.WorkCopy(m_hnd);
    int fmt = 0;
    QString ext;
    bool il = false;
    // Must come before the pixel is read: fitting the depth can shift colours, and the colour from
    // the full picture might then not occur in the file. The three values returned are not needed
    // here.
    TrnsPrep(&scratch, fmt, ext, il);
    SetTransparentColour(scratch.PixelColor(x, y));
}

void spImgSV::Act(int nHd, const QString& folder)
{
    m_folder = folder;
    // The earlier gBusy is put back rather than cleared, so a caller that had it set keeps it.
    const bool old = gBusy;
    gBusy = true;
    m_hnd = ikImg->Copy(nHd);
    ikImg->SetImage(m_hnd);
    ikImg->Draw(1);
    gBusy = old;
    Prompt::Exec(this);
}

bool spImgSV::TrnsPrep(ImgEngine* onto, int& format, QString& ext, bool& interlace)
{
    // checkedId is -1 when no button is checked; max turns that into row 0.
    const Choice& c = Choices().value(std::max(0, m_opts->checkedId()));
    format = c.format;
    ext = c.ext;
    interlace = c.interlace;
    // Both JPEG 2000 forms are fitted under the one name "jp2", so they get the same depths.
    return uPcE::FitDepth(onto, ext == "j2k" ? QStringLiteral("jp2") : ext);
}

QString spImgSV::askName(const QString& ext)
{
    // The overwrite question comes once, ours, for the name with its extension:
    // the file dialog asks none of its own.
    QFileDialog dlg(this, "画像を保存", m_folder, filterOf(ext));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    if (Prompt::Exec(&dlg) != QDialog::Accepted)
        return QString();
    // value(0) yields an empty string for an empty list, which SaveDtl treats like a cancel.
    return dlg.selectedFiles().value(0);
}

// Works in a fixed order: copy, fit to the format, confirm losses, ask for the name, confirm
// overwriting, write. Each step that fails or is declined returns false before the file is
// touched, and the conversion only reaches the scratch engine.
bool spImgSV::SaveDtl()
{
    int fmt = 0;
    QString ext;
    bool interlace = false;
    if (!ikImg->Image())
        return false;
    ImgEngine out;
    ImgWait::Attach(&out, this);
    const ImgHandle held = out.WorkCopy(m_hnd);
    // Read before TrnsPrep, since the depth change may remove the transparency that SaveLosses has
    // to be told about.
    const bool clear = out.HasTransparency();
    if (!held || !TrnsPrep(&out, fmt, ext, interlace)) {
        Prompt::MsgBox("画像を保存できませんでした");
        return false;
    }
    // Asked as every save asks, before a name is chosen for a file that would hold less.
    if (!uPcE::ConfirmLosses(uPcE::SaveLosses(&out, fmt, clear)))
        return false;
    // The slider goes down to 0, but the quality used never falls below 20: 5 becomes 20, 85 stays
    // 85.
    const int quality = std::max(20, m_quality->value());
    QString path = askName(ext);
    if (path.isEmpty())
        return false;
    // The extension is added before the existence check, so the question concerns the file really
    // written: for "a" that is "a.jpg", not "a".
    path = WithExtension(path, ext);
    if (QFileInfo::exists(path)
        && Prompt::MsgBox(path + " は既に存在します。\n上書きしますか", Prompt::YesNo | Prompt::Question)
            != Prompt::Yes)
        return false;
    out.FileName = path;
    // One slider value serves both codecs: 85 gives a JPEG 2000 rate of 0.85 and JPEG quality 85,
    // and only 100 turns on lossless JPEG 2000.
    out.Jp2Lossless = quality >= 100;
    out.Jp2Rate = quality / 100.0;
    out.JpegQuality = quality;
    out.Interlace = interlace;
    // The box can stay checked while another format is chosen, so the extension decides whether it
    // counts.
    out.Transparent = (ext == "gif" || ext == "png") && chTrans->isChecked();
    out.TransparentColor = m_trans;
    if (!out.Save(fmt)) {
        // A failed write is told, so the user does not count on a file that is not there.
        if (!out.Cancelled())
            Prompt::MsgBox(uPcE::IkErrMsg(out.LastError()) + "\n" + path);
        return false;
    }
    return true;
}
