#include "imageapp/spTmS.h"

#include "core/shared/Globals.h"
#include "core/shared/Vb.h"
#include "core/shared/yIni.h"
#include "imageapp/FileClip.h"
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
        Chosen = QDir(folder).filePath(name);
        accept();
    });
    connect(IkThumb, &ThumbPane::rightClick, this, &spTmS::onRightClick);
}

void spTmS::ThmbSet(bool bSave)
{
    yIni& ini = yIni::inst();
    ini.GetGtx("THUMB");
    if (bSave) {
        const QRect g = geometry();
        ini.SetVal("LEFT", pxToTwips(g.left(), true));
        ini.SetVal("TOP", pxToTwips(g.top(), false));
        ini.SetVal("WIDTH", pxToTwips(g.width(), true));
        ini.SetVal("HEIGHT", pxToTwips(g.height(), false));
        int cl, rw, sz;
        bool fn;
        Fields->Get(cl, rw, sz, fn);
        ini.SetVal("列数", cl);
        ini.SetVal("行数", rw);
        ini.SetVal("PC_SIZE", sz);
        ini.SetVal("DISP_NAME", fn);
        ini.SetGtx();
        return;
    }
    int cl = Vb::toInt32(ini.vGtVal("列数", 3)), rw = Vb::toInt32(ini.vGtVal("行数", 5)),
        sz = Vb::toInt32(ini.vGtVal("PC_SIZE", 200));
    qint32 l = Vb::toInt32(ini.vGtVal("LEFT", 0)), t = Vb::toInt32(ini.vGtVal("TOP", 0)),
           w = Vb::toInt32(ini.vGtVal("WIDTH", 0)), h = Vb::toInt32(ini.vGtVal("HEIGHT", 0));
    if (w > 0 && h > 0) {
        Usr::FitWkArea(l, t, w, h);
        setGeometry(twipsToPx(l, true), twipsToPx(t, false), twipsToPx(w, true), twipsToPx(h, false));
    }
    const bool fn = ini.vGtVal("DISP_NAME", false);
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
    IkThumb->CacheFile = uTrP::sThmbFL(Folder, IkThumb->PicSize);
    IkThumb->Build();
}

void spTmS::ssRbn_Click()
{
    int cl, rw, sz;
    bool fn;
    Fields->Get(cl, rw, sz, fn);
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
    if (m_first) {
        m_first = false;
        LdThmb();
    }
}

void spTmS::done(int r)
{
    ThmbSet(true);
    IkThumb->WriteCache();
    QDialog::done(r);
}

QStringList spTmS::Selection() const
{
    QStringList out;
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
        if (FileClip::Paste(files, eff, Folder) > 0)
            LdThmb();
    } else if (sCap == "切り取り" || sCap == "ｺﾋﾟｰ") {
        FileClip::Set(sel, sCap == "切り取り");
    } else if (sCap == "削除") {
        const QString what =
            sel.size() == 1 ? "'" + QFileInfo(sel[0]).fileName() + "' " : QString::number(sel.size()) + " 個の項目";
        if (Prompt::MsgBox(what + "をごみ箱に移動しますか?", Prompt::YesNo | Prompt::Question) != Prompt::Yes)
            return;
        for (const QString& f : sel)
            FileOps::Trash(f);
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
    w.ThmbSet(false);
    gBusy = false;
    QApplication::restoreOverrideCursor();
    Prompt::Exec(&w);
    return w.Chosen;
}
