// The control itself: start and end, state, settings, menu state and the
// engine's notifications.
#include "imageedit/uPcE.h"
#include "imageedit/ImgToolBar.h"
#include "imageedit/ImgWait.h"
#include "platform/image/ImgEngine.h"
#include "platform/image/ImgView.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "imageedit/ImgSettings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QResizeEvent>
#include <QProgressDialog>
#include <QTemporaryDir>

// The list is one static string, so the returned reference stays valid. onDrop splits its copy at
// ";" and compares without regard to case.
const QString& uPcE::OpenExts()
{
    // Every spelling of every format the editor opens.
    static const QString s = QStringLiteral("BMP;DIB;JPG;JPEG;JPE;JFIF;TIF;TIFF;PCX;PNG;GIF;WEBP;JP2;JPC;J2K;J2C;"
                                            "WMF;EMF;DXF;SVG");
    return s;
}

uPcE::uPcE(QWidget* parent) : QWidget(parent)
{
    ikImg = new ImgEngine(this);
    ikImg2 = new ImgEngine(this);
    m_viewW = new ImgView(this);
    m_viewW->setEngine(ikImg);
    m_skipResize = gRun;
    connect(ikImg, &ImgEngine::click, this, &uPcE::onClick);
    connect(ikImg, &ImgEngine::fileDropped, this, &uPcE::onDrop);
    // Both engines report to the same counter in BusyPtr, so overlapping long operations share one
    // busy pointer.
    for (ImgEngine* e : {ikImg, ikImg2})
        connect(e, &ImgEngine::longOp, this, [this](bool begin) { BusyPtr(begin); });
    for (ImgEngine* e : {ikImg, ikImg2})
        ImgWait::Attach(e, this, [this](QProgressDialog* w) { emit eDecoding(w); });
}

uPcE::~uPcE()
{
    // cOff removes the work files first. The engines are children of this widget and are deleted
    // by Qt afterwards, but the images they hold are released here by handle.
    cOff();
    for (ImgEngine* e : {ikImg, ikImg2})
        if (e->Image())
            ImgEngine::Free(e->Image());
}

bool uPcE::hasImage() const { return ikImg->Image() > 0; }

void uPcE::cOn(QWidget* xFrm, const QString& sPhW)
{
    m_frm = xFrm;
    m_exts = OpenExts();
    // Each instance keeps its undo copies in a folder of its own under the work folder.
    QString base = sPhW;
    if (!base.isEmpty() && !base.endsWith('/'))
        base += '/';
    // The base folder must exist before QTemporaryDir, which does not create missing parents.
    QDir().mkpath(base);
    if (!base.isEmpty())
        ImgEngine::SetTempFolder(base + "Magick");
    QTemporaryDir own(base + "PcE-XXXXXX");
    // Without this the folder would be deleted as soon as own goes out of scope at the end of this
    // method. cOff removes it instead. If it could not be created, the base folder itself serves
    // as the work folder.
    own.setAutoRemove(false);
    m_work = own.isValid() ? own.path() + "/" : base;
    ikImg->RectSelect = true;
    m_edit = false;
}

void uPcE::cOff()
{
    // The destructor runs this again after a host has called it. m_work is empty by then, and QDir
    // would take an empty path for the current directory.
    if (!m_work.isEmpty()) {
        QDir d(m_work);
        for (const QString& f : d.entryList({"$$*.bmp", "$$*.png"}, QDir::Files))
            d.remove(f);
        // The name check spares the host's own folder when cOn had to fall back to it. rmdir
        // removes only an empty folder, so one with other files in it stays.
        if (d.dirName().startsWith("PcE-"))
            d.rmdir(m_work);
    }
    m_undo.clear();
    m_file.clear();
    m_bit.clear();
    m_work.clear();
    m_coment.clear();
    m_x = {};
    m_y = {};
    if (m_toolbar)
        m_toolbar->close();
}

void uPcE::GtMnState(bool& bExPc, bool& bEdtP, bool& bRct, bool& bUndo, int& iBit, bool& bPnW, bool& bTbar)
{
    bExPc = hasImage();
    // Drawing begun with the tool bar counts as an edit as well, even when m_edit is not set.
    bEdtP = (m_edit && bExPc) || m_tdrawn;
    bRct = bExPc && bRngSel();
    bUndo = !m_undo.empty() && bExPc;
    // The dots are dropped before the conversion, and an empty or non-numeric code gives 0.
    iBit = QString(m_bit).remove('.').toInt();
    bPnW = m_view == 3;
    bTbar = m_tbar;
}

void uPcE::GetHndle(int& nHnd) const { nHnd = ikImg->Image(); }

void uPcE::pcStampFL(const QString& sBmp)
{
    if (m_toolbar)
        m_toolbar->SetStamp(sBmp, QColor(0, 0, 255));
}

void uPcE::StSize()
{
    // A control smaller than 7 pixels either way is not laid out and the flag stays set. The first
    // call with a real size clears it, and resizeEvent does the layout from then on.
    if (width() >= 7 && height() >= 7) {
        m_viewW->setGeometry(rect());
        m_skipResize = false;
    }
}

void uPcE::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The first resize while the program starts waits for the host's StSize.
    if (!m_skipResize)
        StSize();
}

void uPcE::SetPram(int iJp, int iUd, const QString& sDp, int iMc, const QString& sKk)
{
    m_jpg = iJp;
    m_upd = iUd;
    pcView(sDp, 0);
    // 0 stands for not set and becomes quality 85. GetPram applies the same default.
    if (m_jpg == 0)
        m_jpg = 85;
    m_mouse = iMc;
    m_ext = sKk.toLower();
}

void uPcE::LoadPram(const QString& extDef)
{
    const ImgOptions o = ImgOptions::Read(extDef);
    SetPram(o.jpg, o.update, o.scale, o.mouse, o.saveExt);
}

// The fields of the record are passed by reference, so GetPram writes straight into it.
void uPcE::PutPram(ImgOptions& o) { GetPram(o.jpg, o.update, o.scale, o.mouse, o.saveExt); }

void uPcE::GetPram(int& iJp, int& iUd, QString& sDp, int& iMc, QString& sKk)
{
    if (m_view == 0)
        m_view = 1;
    if (m_jpg == 0)
        m_jpg = 85;
    static const QStringList names = {"ｽｹｰﾙ", "ｽﾄﾚｯﾁ", "実寸", "横合わせ", "縦合わせ"};
    // View modes count from 1 in the order of names, so mode 3 is 実寸. Outside 1 to 5 sDp keeps its
    // old value, while the other four settings are still filled in.
    if (m_view >= 1 && m_view <= 5)
        sDp = names[m_view - 1];
    else
        Prompt::MsgBox("Err GetPram");
    iJp = m_jpg;
    iUd = m_upd;
    iMc = m_mouse;
    sKk = m_ext.toLower();
}

qint64 uPcE::nFileSZ() const
{
    const QFileInfo fi(m_loaded);
    return (!m_loaded.isEmpty() && fi.isFile()) ? fi.size() : 0;
}

void uPcE::SetDpi(int nDpi)
{
    ikImg->SetDpi(nDpi, nDpi);
    m_ret = ikImg->ApplyDpi();
    SetEdtMode("編集");
}

// The image is treated as newly loaded: the 読込 state empties the undo list, and vCheckSave has
// nothing to ask about. A handle of 0 leaves the current picture in place.
void uPcE::setDispImage(int nHnd)
{
    if (nHnd == 0)
        return;
    ikImg->SetImage(nHnd);
    m_ret = ikImg->Draw(m_view);
    SetEdtMode("読込");
    AftEdit(false);
}

int uPcE::DispImage() const { return ikImg->Image(); }

void uPcE::SetEdtMode(const QString& s)
{
    // m_edit is true only for 編集. The members are set before the event goes out, so a host that
    // calls GtMnState from its handler gets the new state.
    m_edit = s == "編集";
    if (s == "読込") {
        UndoClear();
        m_tdrawn = false;
        m_taken.clear(); // another picture, or the edit's own file: the keep is no longer this edit's
    }
    m_edtMode = s;
    emit eEdtMode(s);
}

// Returns 0 when there is nothing to save, Yes once the picture is written, No when the changes
// may go, and Cancel when the caller must stop.
int uPcE::vCheckSave()
{
    if (m_edtMode != "編集")
        return 0;
    int r = 0;
    switch (m_upd) {
    // Declines without asking and leaves the state at 編集; only a No given in the message box
    // resets it.
    case 1:
        r = Prompt::No;
        break;
    case 2:
        r = Prompt::Yes;
        break;
    default:
        r = Prompt::MsgBox("現在の画像の変更を保存しますか", Prompt::YesNoCancel);
        // closed without a button: the picture stays as it is, as on キャンセル
        if (r == Prompt::Closed)
            return Prompt::Cancel;
        if (r == Prompt::No) {
            DropTaken(); // declined: the edit is not wanted any more
            // The host's menus follow the state through the event.
            m_edtMode = "読込";
            // Set directly and not through SetEdtMode, which would also empty the undo list and
            // reset m_tdrawn.
            m_edit = false;
            emit eEdtMode(m_edtMode);
        }
    }
    if (r == Prompt::Yes) {
        QString none;
        bool rct = false;
        // A save that did not write (cancelled, refused, failed) must stop the
        // caller, or the edits go with the picture it replaces.
        if (!SaveImg(0, none, rct, false))
            return Prompt::Cancel;
    }
    return r;
}

// Takes the extension without its dot. Formats that can be opened but have no code here, such as
// webp or svg, give -1.
int uPcE::FmtCode(const QString& ext)
{
    // Every usual spelling maps to its format.
    const QString e = ext.toLower();
    if (e == "bmp" || e == "dib")
        return 1;
    if (e == "jpg" || e == "jpeg" || e == "jpe" || e == "jfif")
        return 2;
    if (e == "gif")
        return 4;
    if (e == "tif" || e == "tiff")
        return 5;
    if (e == "png")
        return 12;
    if (e == "pcx")
        return 16;
    if (e == "jp2")
        return 21;
    if (e == "j2k" || e == "jpc" || e == "j2c")
        return 22;
    return -1;
}

void uPcE::onClick(int button, int x, int y)
{
    if (m_tbar && m_toolbar) {
        // The first click that draws marks the edit and takes one undo copy. m_tdrawn then keeps
        // later clicks from taking more. While the tool bar is up, clicks neither zoom nor open
        // the menu.
        const int n = ikImg->Figures.size();
        if (!m_tdrawn && (m_tool > 1 || n != 0)) {
            SetEdtMode("編集");
            UndoPush();
            m_tdrawn = true;
        }
        return;
    }
    if (m_mouse == 2) {
        // The two factors are reciprocal, so a click with button 1 and one with another button
        // cancel out: 1.0, 1.1, 1.0. m_view is not changed by the zoom.
        const double f = button == 1 ? 1.1 : 1 / 1.1;
        ikImg->ZoomX *= f;
        ikImg->ZoomY *= f;
        ikImg->Draw(3);
        ikImg->Refresh();
        return;
    }
    if (m_edtMode != "初期" && button == 2)
        emit ePopUp();
}

void uPcE::onDrop(const QString& path)
{
    // m_exts is filled by cOn, so a file dropped before that is ignored, like one without an
    // extension or with an unlisted one.
    const QString ext = QFileInfo(path).suffix();
    if (ext.isEmpty() || !m_exts.split(';').contains(ext, Qt::CaseInsensitive))
        return;
    QString p = path;
    pcOpen(1, p, false);
}

void uPcE::onTool(int tool)
{
    SetEdtMode("編集");
    m_tool = tool;
    if (tool == 1 && m_view != 3)
        ikImg->Draw(3); // drawing happens at actual size; the stored view mode stays
}

void uPcE::onToolBarClosed()
{
    ShwTBar(false);
    // onTool may have switched the display to actual size, so the picture is drawn again in the
    // stored view mode.
    ikImg->Draw(m_view);
}

void uPcE::BusyPtr(bool on)
{
    if (on) {
        // Calls nest: begin, begin, end, end sets the cursor at the first and restores it at the
        // last. Qt stacks override cursors, so each one set needs exactly one restore.
        if (m_busyDepth++ == 0) {
            ikImg->Pointer = 14;
            if (qobject_cast<QApplication*>(QCoreApplication::instance()))
                QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        return;
    }
    // An end without a begin is ignored, which keeps the depth from going below zero.
    if (m_busyDepth == 0 || --m_busyDepth > 0)
        return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::restoreOverrideCursor();
    // The mouse mode's pointer comes back after the busy pointer.
    applyPointer();
}
