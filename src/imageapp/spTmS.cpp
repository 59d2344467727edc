/*
 * Shows one folder's pictures in a modal thumbnail window and returns the one that was opened. Act
 * places the window and loads the stored layout before it runs; the first showEvent then builds
 * the thumbnails, and done saves the layout and the cache at the end. Commands from the
 * right-click menu act on the paths from Selection and rebuild the view when files came or went.
 * The fields reach the pane only through ThmbSet and ssRbn_Click.
 */
#include "imageapp/spTmS.h"

#include "core/shared/Globals.h"
#include "core/shared/Vb.h"
#include "imageapp/FileClip.h"
#include "imageapp/FotrelSettings.h"
#include "imageapp/ThumbPane.h"
#include "imageapp/Usr.h"
#include "imageapp/UsrMain.h"
#include "imageapp/fmMain.h"
#include "imageapp/ppPic.h"
#include "imageapp/spTmb.h"
#include "imageapp/uTrP.h"
#include "platform/base/Prompt.h"
#include "platform/sys/FileOps.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
// The settings hold twips while Qt works in pixels; h picks the horizontal scale. At 15 twips per
// pixel, 3000 twips become 200 pixels.
int twipsToPx(double v, bool h) { return int(Vb::roundEven(v / (h ? Usr::TwipsPerPixelX() : Usr::TwipsPerPixelY()))); }
double pxToTwips(int v, bool h) { return v * (h ? Usr::TwipsPerPixelX() : Usr::TwipsPerPixelY()); }
} // namespace

spTmS::spTmS(QWidget* parent) : QDialog(parent)
{
    setObjectName("spTmS");
    IkThumb = new ThumbPane(this);
    IkThumb->Filter = uTrP::kExts;
    IkThumb->SetMulti(true);
    auto* side = new QWidget(this);
    Fields = new TmbFields(side);
    auto* ssRbn = new QPushButton("再表示", side);
    ssRbn->setObjectName("ssRbn");
    connect(ssRbn, &QPushButton::clicked, this, &spTmS::ssRbn_Click);
    auto* sv = new QVBoxLayout(side);
    sv->addWidget(Fields);
    sv->addWidget(ssRbn);
    sv->addStretch(1);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(IkThumb);
    split->addWidget(side);
    split->setStretchFactor(0, 1);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(split);
    connect(IkThumb, &ThumbPane::chosen, this, [this](const QString& folder, const QString& name, int) {
        // Set before accept, because Act reads Chosen as soon as the dialog has ended.
        Chosen = QDir(folder).filePath(name);
        accept();
    });
    connect(IkThumb, &ThumbPane::rightClick, this, &spTmS::onRightClick);
}

void spTmS::ThmbSet(bool bSave)
{
    if (bSave) {
        const QRect g = geometry();
        FotrelThumbWindow set;
        set.left = pxToTwips(g.left(), true);
        set.top = pxToTwips(g.top(), false);
        set.width = pxToTwips(g.width(), true);
        set.height = pxToTwips(g.height(), false);
        FotrelThumbLayout& l = set.layout;
        // Saves what the fields hold, limited by Get, even if it was never applied to the view.
        Fields->Get(l.columns, l.rows, l.size, l.names);
        set.Write();
        return;
    }
    const FotrelThumbWindow set = FotrelThumbWindow::Read();
    qint32 l = qint32(set.left), t = qint32(set.top), w = qint32(set.width), h = qint32(set.height);
    // Without a usable stored size the geometry that Act took from the owner stays.
    if (w > 0 && h > 0) {
        Usr::FitWkArea(l, t, w, h);
        setGeometry(twipsToPx(l, true), twipsToPx(t, false), twipsToPx(w, true), twipsToPx(h, false));
    }
    int cl = set.layout.columns, rw = set.layout.rows, sz = set.layout.size;
    const bool fn = set.layout.names;
    // Stored values can lie outside the limits; a column count of 0 becomes 1 before the pane gets
    // it.
    TmbFields::Clamp(cl, rw, sz);
    Fields->Set(cl, rw, sz, fn);
    IkThumb->PerRow = cl;
    IkThumb->Rows = rw;
    IkThumb->ShowNames = fn;
    IkThumb->PicSize = sz;
    IkThumb->ApplyLayout();
}

void spTmS::LdThmb()
{
    IkThumb->Folder = Folder;
    // The cache name depends on the folder and the picture size, so Folder and PicSize must be set
    // before this call.
    IkThumb->CacheFile = uTrP::sThmbFL(Folder, IkThumb->PicSize);
    IkThumb->Build();
}

void spTmS::ssRbn_Click()
{
    int cl, rw, sz;
    bool fn;
    Fields->Get(cl, rw, sz, fn);
    // Writes the limited values back so that the fields show what is applied: 80 typed columns
    // turn into 50.
    Fields->Set(cl, rw, sz, fn);
    IkThumb->PerRow = cl;
    IkThumb->Rows = rw;
    IkThumb->PicSize = sz;
    IkThumb->ShowNames = fn;
    IkThumb->ApplyLayout();
    LdThmb();
}

void spTmS::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only the first show builds the view; showing the window again keeps the thumbnails it has.
    if (m_first) {
        m_first = false;
        LdThmb();
    }
}

// Accepting, rejecting and closing the dialog all end here, so layout and cache are saved without
// a choice too.
void spTmS::done(int r)
{
    ThmbSet(true);
    IkThumb->WriteCache();
    QDialog::done(r);
}

QStringList spTmS::Selection() const
{
    QStringList out;
    // Positions in the pane count from 1, so Count() itself is the last valid one.
    for (int pos = 1; pos <= IkThumb->Count(); ++pos)
        if (IkThumb->Selected(pos))
            out << QDir(IkThumb->Folder).filePath(IkThumb->NameAt(pos));
    return out;
}

void spTmS::onRightClick()
{
    fmMain* fm = Usr::MainWnd();
    if (!fm)
        return;
    ppPic* menus = fm->Menus();
    // PopUp returns after the menu has closed, so sCap already holds the choice, or is empty if
    // there was none.
    menus->PopUp(this, ppPic::Ops, QCursor::pos());
    if (!menus->sCap.isEmpty())
        Operate(menus->sCap);
}

void spTmS::Operate(const QString& sCap)
{
    // With no thumbnail selected no command acts.
    const QStringList sel = Selection();
    if (sel.isEmpty())
        return;
    if (sCap == "貼り付け") {
        QStringList files;
        const FileClip::Effect eff = FileClip::Get(files);
        // The files go into the shown folder, whichever thumbnails are selected; the view is
        // rebuilt only if at least one was pasted.
        if (FileClip::Paste(files, eff, Folder) > 0)
            LdThmb();
    } else if (sCap == "切り取り" || sCap == "ｺﾋﾟｰ") {
        // Cutting changes only the clipboard here, so the thumbnails stay as they are.
        FileClip::Set(sel, sCap == "切り取り");
    } else if (sCap == "削除") {
        // One file is asked about by name, as 'a.png'; three files are asked about as "3 個の項目".
        const QString what =
            sel.size() == 1 ? "'" + QFileInfo(sel[0]).fileName() + "' " : QString::number(sel.size()) + " 個の項目";
        if (Prompt::MsgBox(what + "をごみ箱に移動しますか?", Prompt::YesNo | Prompt::Question) != Prompt::Yes)
            return;
        for (const QString& f : sel)
            FileOps::Trash(f);
        // Rebuilt once after the loop; sel holds paths, not pane positions, so it stays usable
        // throughout.
        LdThmb();
    }
}

QString spTmS::Act(QWidget* owner, const QString& folder)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    spTmS w(owner);
    w.Folder = folder;
    w.setWindowTitle(folder);
    gBusy = true;
    if (owner) {
        const QRect g = owner->geometry();
        w.setGeometry(g.left(), g.top(), int(g.width() * 0.98), int(g.height() * 0.99));
    }
    // Must follow the default geometry above, which a stored one replaces.
    w.ThmbSet(false);
    gBusy = false;
    // Restored before the modal run, or the wait cursor would stay while the user works in the
    // window.
    QApplication::restoreOverrideCursor();
    Prompt::Exec(&w);
    return w.Chosen;
}
