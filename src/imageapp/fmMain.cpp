#include "imageapp/fmMain.h"
#include "imageedit/KeptEdit.h"
#include "platform/base/Esc.h"

#include "core/shared/Globals.h"
#include "core/shared/PicRecord.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptEnding.h"
#include "platform/base/PromptRun.h"
#include "core/shared/Vb.h"
#include "core/shared/yIni.h"
#include "imageapp/ImgCmd.h"
#include "imageapp/Usr.h"
#include "imageapp/UsrMain.h"
#include "imageapp/ppPic.h"
#include "imageapp/spTmS.h"
#include "imageapp/spTmb.h"
#include "imageapp/uTrP.h"
#include "imageapp/FotrelSettings.h"
#include "imageedit/ImgSettings.h"
#include "imageedit/spImgSV.h"
#include "imageedit/uPcE.h"
#include "platform/image/ImgEngine.h"
#include "platform/sys/SessionEnd.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QKeyEvent>
#include <QAction>

namespace {
const char* const kLabels[] = {"取込(&R)", "ﾌｧｲﾙ(&F)", "ﾌｫﾙﾀﾞ(&D)", "編集(&E)", "ﾏｸﾛ(&M)", "設定(&U)", "ﾍﾙﾌﾟ(&H)"};
// View-scale entries and the editor's view mode each stands for.
const char* const kScales[] = {"ｽｹｰﾙ", "実寸", "横合わせ", "縦合わせ", "ｽﾄﾚｯﾁ"};
const char* const kMouse[] = {"矩形選択", "位置移動", "拡大縮小"};

int twipsToPx(double v, bool horizontal)
{
    return int(Vb::roundEven(v / (horizontal ? Usr::TwipsPerPixelX() : Usr::TwipsPerPixelY())));
}
qint32 pxToTwips(int v, bool horizontal)
{
    return Vb::toInt32(v * (horizontal ? Usr::TwipsPerPixelX() : Usr::TwipsPerPixelY()));
}

// The trailing digits of a file's base name as a number (0 when none).
qint64 trailingNumber(const QString& name)
{
    const int dot = int(name.lastIndexOf('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    int i = int(base.size());
    while (i > 0 && base[i - 1].isDigit() && base[i - 1].unicode() < 128)
        --i;
    const QString digits = base.mid(i).right(15);
    return digits.isEmpty() ? 0 : digits.toLongLong();
}
} // namespace

fmMain::fmMain(QWidget* parent) : QWidget(parent)
{
    setObjectName("fmMain");
    setWindowTitle("Fotrel");
    // Load: the sub-folders of the user-data folder and the settings file.
    yIni& ini = yIni::inst();
    ini.F_ChkSb(gUsrFd, {"Thumb", "Wrk", "Temp"});
    bool ok = false;
    ini.GetTxt(gUsrFd + "User.xml", ok);

    buildPanes();
    QWidget* top = buildToolRow();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(top);
    v->addWidget(Splitter, 1);
    v->addWidget(fncStrip());
    resize(900, 640);
    hookDialogs();
    // The window sees its keys before its controls do.
    qApp->installEventFilter(this);
    StTool();
    wire();
}

// The folder tree and the picture editor side by side.
void fmMain::buildPanes()
{
    m_menu = new ppPic(this);
    m_tr = new uTrP();
    m_ed = new uPcE();
    pTrP = new QWidget();
    pTrP->setObjectName("pTrP");
    auto* l1 = new QVBoxLayout(pTrP);
    l1->setContentsMargins(0, 0, 0, 0);
    l1->addWidget(m_tr);
    pPcE = new QWidget();
    pPcE->setObjectName("pPcE");
    auto* l2 = new QVBoxLayout(pPcE);
    l2->setContentsMargins(0, 0, 0, 0);
    l2->addWidget(m_ed);
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName("Splitter");
    Splitter->addWidget(pTrP);
    Splitter->addWidget(pPcE);
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({250, 650});
}

// The row above the panes: the menu labels, the picture buttons, the view and
// mouse modes, the stamp and the picture's information.
QWidget* fmMain::buildToolRow()
{
    auto* top = new QWidget(this);
    top->setObjectName("pTool");
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(3, 2, 3, 2);
    row->setSpacing(2);
    addMenuLabels(row, top);
    auto* ssPnl = new QFrame(top);
    ssPnl->setFrameShape(QFrame::VLine);
    row->addSpacing(5);
    row->addWidget(ssPnl);
    row->addSpacing(6);
    addPictureButtons(row, top);
    row->addSpacing(6);
    cbVmd = new QComboBox(top);
    cbMmd = new QComboBox(top);
    row->addWidget(cbVmd);
    row->addWidget(cbMmd);
    pnBmp = new QLabel(top);
    pnBmp->setObjectName("pnBmp");
    pnBmp->setFixedSize(24, 24);
    pnBmp->setToolTip("ｽﾀﾝﾌﾟの画像を変更する場合は､ここをﾀﾞﾌﾞﾙｸﾘｯｸして下さい");
    pnBmp->installEventFilter(this);
    pnBmp->hide();
    row->addWidget(pnBmp);
    ssImg = new QLabel(top);
    ssImg->setFrameShape(QFrame::StyledPanel);
    // A long information text must not widen the window.
    ssImg->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ssImg->setMinimumWidth(100);
    row->addSpacing(8);
    row->addWidget(ssImg, 1);
    return top;
}

void fmMain::addMenuLabels(QHBoxLayout* row, QWidget* top)
{
    for (int i = 0; i < 7; ++i) {
        lbCom[i] = new QToolButton(top);
        lbCom[i]->setText(QString::fromUtf8(kLabels[i]));
        lbCom[i]->setAutoRaise(true);
        row->addWidget(lbCom[i]);
        connect(lbCom[i], &QToolButton::clicked, this, [this, i] { onLabel(i); });
    }
    yIni::inst().HelpItem(lbCom[6]);
}

void fmMain::addPictureButtons(QHBoxLayout* row, QWidget* top)
{
    const QStyle::StandardPixmap icons[] = {QStyle::SP_DialogOpenButton,     QStyle::SP_DialogSaveButton,
                                            QStyle::SP_FileDialogNewFolder,  QStyle::SP_FileDialogContentsView,
                                            QStyle::SP_TitleBarNormalButton, QStyle::SP_ArrowBack};
    const char* const tips[] = {"Ctrl+O ﾌｧｲﾙを指定して開きます",
                                "Ctrl+S 現在の画像を上書き保存します",
                                "Ctrl+V ｸﾘｯﾌﾟﾎﾞｰﾄﾞから新規画像に貼り付けます",
                                "Ctrl+C 現在の画像をｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰします",
                                "Ctrl+T 選択範囲で画像をﾄﾘﾐﾝｸﾞします",
                                "Ctrl+Z 編集を一つ手前の状態にします"};
    for (int i = 0; i < 6; ++i) {
        imBtn[i] = new QToolButton(top);
        imBtn[i]->setObjectName("imBtn" + QString::number(i));
        imBtn[i]->setIcon(style()->standardIcon(icons[i]));
        imBtn[i]->setToolTip(QString::fromUtf8(tips[i]));
        imBtn[i]->setAutoRaise(true);
        row->addWidget(imBtn[i]);
        connect(imBtn[i], &QToolButton::clicked, this, [this, i] { BtnCmd(i); });
    }
    imBtn[1]->setEnabled(false);
    imBtn[5]->setEnabled(false);
}

// What the picture windows and the tree reach through this window: the detailed
// save, the thumbnail layout and large views, the menu states and folder list.
void fmMain::hookDialogs()
{
    // The detailed save dialog saves a copy of the picture of whichever window asks.
    ImgCmd::SetDetailSave([](QWidget* owner, uPcE* ed, const QString& folder) {
        int h = 0;
        ed->GetHndle(h);
        if (h) {
            spImgSV dlg(owner);
            dlg.Act(h, folder);
        }
    });
    uTrP::SetLayoutDialog(spTmb::Act);
    uTrP::SetLargeWindow(spTmS::Act);
    m_menu->SetStateSource([this] { return menuState(); });
    m_menu->SetFolderList(&m_pcFold, [this] { return m_tr->Path(); });
}

fmMain::~fmMain()
{
    if (Usr::MainForm() == this)
        Usr::SetMainForm(nullptr);
}

QWidget* fmMain::fncStrip()
{
    static const char* const tips[7] = {"",
                                        "次の画像を読み込みます",
                                        "登録されているｱﾌﾟﾘｹｰｼｮﾝを起動します",
                                        "現在の画像を作業用のﾌｫﾙﾀﾞに連番をつけてｺﾋﾟｰします",
                                        "現在の画像を上書き保存します",
                                        "現在の画像を上書き保存して次の画像を読み込みます",
                                        "指定の選択範囲でﾄﾘﾐﾝｸﾞし､上書き保存して次の画像を読み込みます"};
    static const char* const names[7] = {"", "F5 次", "F6 ｴﾃﾞｨﾀ", "F7 複写", "F8 保存", "F9 保存+次", "F10 ﾄﾘﾐﾝｸﾞ"};
    pcFnc = new QWidget(this);
    pcFnc->setObjectName("pcFnc");
    pcFnc->setMouseTracking(true);
    pcFnc->installEventFilter(this);
    auto* h = new QHBoxLayout(pcFnc);
    h->setContentsMargins(3, 1, 3, 1);
    for (int k = 1; k <= 6; ++k) {
        lbFnc[k] = new QLabel(QString::fromUtf8(names[k]), pcFnc);
        lbFnc[k]->setObjectName("lbFnc" + QString::number(k));
        lbFnc[k]->setToolTip(QString::fromUtf8(tips[k]));
        lbFnc[k]->setAlignment(Qt::AlignCenter);
        lbFnc[k]->setMouseTracking(true);
        lbFnc[k]->installEventFilter(this);
        h->addWidget(lbFnc[k], 1);
    }
    return pcFnc;
}

bool fmMain::eventFilter(QObject* o, QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w->window() == this && isActiveWindow() && keyDown(static_cast<QKeyEvent*>(e)))
            return true;
        break;
    }
    case QEvent::MouseButtonRelease:
        for (int k = 1; k <= 6; ++k)
            if (o == lbFnc[k]) {
                FncKey(k + 4);
                return true;
            }
        break;
    case QEvent::MouseMove:
        for (int k = 1; k <= 6; ++k)
            if (o == lbFnc[k]) {
                if (m_fncHi != k)
                    FncHi(k);
                return false;
            }
        if (o == pcFnc && m_fncHi != 0)
            FncHi(0);
        break;
    case QEvent::Expose:
        if (o == windowHandle())
            fitFrame();
        break;
    case QEvent::MouseButtonDblClick:
        if (o == pnBmp) {
            StStamp(true);
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(o, e);
}

void fmMain::StTool()
{
    lbCom[0]->setVisible(m_mode != cmAlone);
    cbVmd->blockSignals(true);
    cbMmd->blockSignals(true);
    cbVmd->clear();
    for (const char* s : kScales)
        cbVmd->addItem(QString::fromUtf8(s));
    cbMmd->clear();
    for (const char* s : kMouse)
        cbMmd->addItem(QString::fromUtf8(s));
    cbVmd->blockSignals(false);
    cbMmd->blockSignals(false);
}

void fmMain::wire()
{
    connect(m_tr, &uTrP::eSlcFL, this, [this](const QString& f) {
        m_curFile = f;
        QString path = f;
        m_ed->pcOpen(1, path);
    });
    connect(m_tr, &uTrP::eCngDr, this, [](const QString& d) { gCurFd = d; });
    connect(m_tr, &uTrP::eRClick, this, [this](bool bDir) { popMenu(bDir ? ppPic::Folder : ppPic::File); });
    connect(m_ed, &uPcE::eStFile, this, [this](const QString& f) { m_curFile = f; });
    connect(m_tr, &uTrP::eDelKeyF, this, [this] { DelFile(); });
    connect(m_ed, &uPcE::eStPcTyp, this, [this](const QString& f, const QString&, const QString& ty) {
        setWindowTitle(f.isEmpty() ? QStringLiteral("Fotrel") : f);
        ssImg->setText(" " + ty);
    });
    connect(m_ed, &uPcE::eEdtMode, this, [this](const QString& md) {
        if (md == m_lastEdt)
            return;
        m_lastEdt = md;
        m_menu->prEdtMode(md);
        imBtn[1]->setEnabled(md == "編集");
        imBtn[5]->setEnabled(md == "編集");
    });
    connect(m_ed, &uPcE::ePopUp, this, [this] {
        m_menu->prShwRetB(m_mode != cmAlone);
        popMenu(ppPic::Edit);
    });
    connect(m_ed, &uPcE::eChgViewMode, this, [this](int md) {
        static const int entry[] = {0, 1, 5, 2, 3, 4};
        if (md < 1 || md > 5)
            return;
        const bool old = gBusy;
        gBusy = true;
        cbVmd->setCurrentIndex(entry[md] - 1);
        gBusy = old;
    });
    connect(m_ed, &uPcE::eShwTBar, this, [this](bool on) {
        pnBmp->setVisible(on);
        if (QAction* a = m_menu->Item("mnEdt(17)"))
            a->setChecked(on);
    });
    connect(m_ed, &uPcE::ePanWin, this, [this](bool on) {
        if (QAction* a = m_menu->Item("mnEdt(25)"))
            a->setChecked(on);
    });
    // A macro may still name a command that is not built: say so instead of nothing.
    connect(m_ed, &uPcE::notBuilt, this,
            [this](const QString& g, const QString& j) { ssImg->setText(" 未実装: " + g + " / " + j); });
    connect(m_ed, &uPcE::eChkFld, m_tr, &uTrP::ChkFld);
    connect(m_ed, &uPcE::eHaniList, m_menu, &ppPic::StHani);
    connect(m_ed, &uPcE::eAskPcPh, this, [this](QString& ph) { ph = m_tr->Path(); });
    connect(cbVmd, &QComboBox::activated, this, [this] {
        if (!gBusy)
            m_ed->pcAct("表示", Esc::narrow(cbVmd->currentText()));
    });
    connect(cbMmd, &QComboBox::activated, this, [this] {
        if (!gBusy)
            m_ed->pcAct("ﾏｳｽﾄﾞﾗｯｸﾞ", cbMmd->currentText());
    });
}

// ---- entries ----

void fmMain::ActHt(const QString& sPh, QString& sFL, float gWd, float gHI, bool& bGif, bool& bOk)
{
    m_dpi = 96;
    m_pattern = sFL;
    sFL.clear();
    m_callerFd = sPh;
    Act(cmNewPicture, sFL, gWd, gHI, true, true, bOk, bGif);
}

bool fmMain::reaches(const QString& root, const QString& folder)
{
    if (folder.isEmpty() || root.isEmpty() || !QFileInfo(folder).isDir())
        return true;
    const QString r = QDir::cleanPath(root), f = QDir::cleanPath(folder);
    return r == "/" || f == r || f.startsWith(r + "/");
}

QString fmMain::fmtOne(double v)
{
    // "#.0": one decimal, no leading zero before the point.
    QString s = QString::number(v, 'f', 1);
    if (s.startsWith("0."))
        s.remove(0, 1);
    else if (s.startsWith("-0."))
        s.remove(1, 1);
    return s;
}

QString fmMain::presetCaption(float w, float h) const
{
    if (w > 0 && h > 0)
        return "User.Range (" + fmtOne(w) + " * " + fmtOne(h) + " px)";
    return QString();
}

bool fmMain::clipHasPicture()
{
    const QMimeData* md = QGuiApplication::clipboard()->mimeData();
    return md && md->hasImage();
}

void fmMain::Act(CallMode iJb, QString& sFL, float& gWd, float& gHI, bool bTwp, bool bOpn, bool& bOk, bool& bGf)
{
    gRun = true;
    Usr::SetMainForm(this);
    if (gWd != 0 && gHI != 0) {
        if (bTwp) {
            gWd = float(gWd / Usr::TwipsPerPixelX());
            gHI = float(gHI / Usr::TwipsPerPixelY());
        } else {
            gWd = float(double(gWd) * gDpiX / 72.0);
            gHI = float(double(gHI) * gDpiY / 72.0);
        }
    }
    m_mode = iJb;
    m_result = sFL;
    StTool();
    SetIni(false);
    m_menu->StHnEx(presetCaption(gWd, gHI));

    gBusy = true;
    if (m_pcFold.isEmpty())
        m_pcFold = gUsrFd;
    // A picture waiting on the clipboard becomes the picture to edit, unless the
    // caller named a file: that file is what the caller asked for.
    const bool clip = sFL.isEmpty() && clipHasPicture();
    if (m_mode == cmNewPicture && !m_callerFd.isEmpty())
        QDir().mkpath(m_callerFd);
    QString root = gRootFd;
    m_userRoot.clear();
    if (!reaches(root, gCurFd)) {
        // A start folder outside the tree's root: the tree roots at the top of
        // the disk for this run, and the user's own root is what gets stored.
        m_userRoot = root;
        root = "/";
    }
    m_tr->cOn(root, gCurFd, false, QString());
    gRootFd = root;
    m_ed->cOn(this, gUsrFd + "Wrk/");
    if (m_mode == cmEditFile && !sFL.isEmpty())
        m_callerFd = m_tr->Path();
    if (clip) {
        m_ed->pcAct("画像編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから新規");
        bOpn = false;
    }
    const bool read = bOpn && QFileInfo(sFL).isFile();
    if (read) {
        QString f = sFL;
        m_ed->pcOpen(0, f);
    }
    m_menu->prFileEnd(m_mode == cmAlone);
    gBusy = false;
    // The file to choose is chosen once the set-up no longer holds events back;
    // a read that was cancelled or failed (and told so) is not started again.
    if (!sFL.isEmpty() && m_ed->prFile() != sFL)
        m_tr->SlcFile(sFL, !read);
    OkFlag = false;
    GifFlag = false;
    show();
    Usr::FrmFront(this);
    if (m_mode == cmAlone)
        return;

    QEventLoop loop;
    m_loop = &loop;
    // In caller mode this loop is the program's own: the end of a session, which
    // waits for every run to return, ends the window here.
    const bool ended = isVisible() && !Prompt::Wait(loop);
    m_loop = nullptr;
    if (ended) {
        EndSession();
        SessionEnd::Finished();
    }
    if (m_mode == cmNewPicture) {
        sFL = m_result;
        bGf = GifFlag;
    }
    bOk = OkFlag;
    Usr::UnldAll(false);
}

// ---- the return to the caller ----

bool fmMain::numberedName(const QString& pattern, QString& name) const
{
    // "*.ext" forms only: nothing else may reach a file name in the caller's folder.
    static const QRegularExpression ok(QStringLiteral("\\A\\*\\.(\\*|[A-Za-z0-9]{1,8})\\z"));
    QString ptn = pattern;
    if (!ptn.contains('.'))
        ptn += ".*";
    if (!ok.match(ptn).hasMatch())
        return false;
    const QString ext = ptn.mid(2);
    qint64 top = 0;
    const QStringList files = QDir(m_callerFd).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QString& f : files)
        if (ext == "*" || QFileInfo(f).suffix().compare(ext, Qt::CaseInsensitive) == 0)
            top = qMax(top, trailingNumber(f));
    qint64 n = top + 1;
    // Never over a file that is there already, whatever its extension says.
    auto taken = [&](qint64 k) {
        const QString stem = QString::number(k).rightJustified(3, '0') + ".";
        for (const QString& f : files)
            if (f.startsWith(stem) && (ext == "*" || f.mid(stem.size()).compare(ext, Qt::CaseInsensitive) == 0))
                return true;
        return false;
    };
    while (taken(n))
        ++n;
    name = QString::number(n).rightJustified(3, '0') + "." + ext;
    return true;
}

void fmMain::retPicture(const QString& sChoice)
{
    const bool rng = sChoice == "範囲";
    bool bRct = rng;
    if (m_mode == cmEditFile) {
        if (m_dpi > 0)
            m_ed->SetDpi(m_dpi);
        if (sChoice == "選択256")
            m_ed->pcAct("色数", "256色(8bit)");
        // The caller hears OK only when its file was written.
        QString f = m_result;
        OkFlag = m_ed->pcSaveAs(f, bRct);
        return;
    }
    if (m_mode == cmEditClip) {
        if (sChoice == "選択256")
            m_ed->pcAct("色数", "256色(8bit)");
        m_ed->pcAct("画像編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ");
        OkFlag = m_ed->LastResult();
        return;
    }
    // cmNewPicture.
    QString folder = m_callerFd;
    if (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    const QString held = m_ed->prFile();
    bool exPc, edited, rct, undo, pnw, tbar;
    int bits = 0;
    m_ed->GtMnState(exPc, edited, rct, undo, bits, pnw, tbar);
    // A picture of the caller's folder is returned as it is, unless only a range
    // is wanted or it was changed (its changes would be lost).
    if (!held.isEmpty() && QFileInfo(held).absolutePath() == QFileInfo(folder).absoluteFilePath()
        && QFileInfo(held).isFile() && !rng && !edited) {
        m_result = held;
        return;
    }
    m_result.clear();
    QString name;
    if (!numberedName(m_pattern, name)) {
        Prompt::MsgBox("画像の保存先のﾌｧｲﾙ名の指定が正しくありません\n" + m_pattern, Prompt::Exclamation);
        OkFlag = false;
        return;
    }
    if (sChoice == "選択256")
        m_ed->pcAct("色数", "256色(8bit)");
    const bool free = name.endsWith(".*");
    if (m_dpi > 0)
        m_ed->SetDpi(m_dpi);
    m_ed->GtMnState(exPc, edited, rct, undo, bits, pnw, tbar);
    GifFlag = bits == 1 || bits == 4 || bits == 8 || bits == 40 || bits == 80;
    if (free)
        name = name.left(name.size() - 2) + (GifFlag ? ".gif" : ".jpg");
    const QString target = folder + "/" + name;
    if (!PicRecord::fits(target, PictureRequest::ResultW)) {
        Prompt::MsgBox("画像の保存先のﾊﾟｽが長すぎるか、使えない文字を含んでいます\n" + target, Prompt::Exclamation);
        OkFlag = false;
        GifFlag = false;
        return;
    }
    // The name always carries its extension here, so no extension choice is left.
    QString f = target;
    m_ed->pcSaveAs(f, bRct, false);
    // Only a picture that is there counts as returned (the saving rules may have
    // given it another extension).
    const QString saved = f.isEmpty() ? target : f;
    if (!QFileInfo(saved).isFile() || !PicRecord::fits(saved, PictureRequest::ResultW)) {
        OkFlag = false;
        GifFlag = false;
        return;
    }
    m_result = saved;
    if (saved.endsWith("gif", Qt::CaseInsensitive))
        GifFlag = true;
}

void fmMain::RetCaller(const QString& sChoice)
{
    const int declines = m_ed->Declines();
    if (OkFlag)
        retPicture(sChoice);
    // いいえ to what the save would lose: the user goes on with the picture here.
    if (m_ed->Declines() != declines) {
        OkFlag = false;
        return;
    }
    if (!OkFlag && m_mode == cmNewPicture)
        m_result.clear();
    SetIni(true);
    UnldSub();
    hide();
}

void fmMain::PicEnd(bool bKeepMain)
{
    m_ed->cOff();
    SetIni(true);
    m_dispFold.clear();
    m_curFile.clear();
    Usr::UnldAll(bKeepMain);
}

void fmMain::EndSession()
{
    if (m_ended)
        return;
    // A question or dialog on the screen is answered by its cancel.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            d->reject();
    if (m_ed->EdtMode() == QStringLiteral("編集")) {
        if (KeptEdit::Keep(gWkFd, [this](const QString& png) { return m_ed->KeepWork(png); }).isEmpty())
            Prompt::MsgBox("編集中の画像を保存できませんでした\n" + gWkFd + "Unsaved/", Prompt::Exclamation);
        else
            m_ed->DropTaken(); // the new keep holds the edit taken back, and what came after
    }
    m_ended = true;
    // The window is hidden, not deleted: the end may run inside a command that
    // lets events through, and that command goes on with its window.
    PicEnd(true);
    close();
    QCoreApplication::quit();
}

void fmMain::OfferKept()
{
    for (const QString& found : KeptEdit::All(gWkFd)) {
        // A program started beside this one may offer it: each keep is offered once.
        const QString kept = KeptEdit::Claim(found);
        if (kept.isEmpty())
            continue;
        const QString file = uPcE::KeptFile(kept);
        const int a = Prompt::MsgBox("前回の終了時に保存されていなかった画像の編集内容があります\n"
                                         + (file.isEmpty() ? QString() : file + "\n") + "読み込みますか",
                                     Prompt::YesNo | Prompt::Question);
        // A question closed by the end of the program was never answered: the
        // keep stays, offered again once this program has gone.
        if (Prompt::Ending())
            return;
        if (a == Prompt::Yes) {
            // The editor holds one picture: the keeps after it are offered at the
            // next start. The one taken back stays until its edit is saved.
            m_ed->TakeWork(kept);
            return;
        }
        uPcE::DropWork(kept);
    }
}

void fmMain::UnldSub()
{
    m_ed->cOff();
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops)
        if (w != this && w->isVisible() && w->objectName() != "fmMain")
            w->close();
}

void fmMain::StScale(const QString& sScale)
{
    const QString s = sScale.isEmpty() ? QStringLiteral("ｽｹｰﾙ") : sScale;
    int i = 0;
    for (int k = 1; k < 5; ++k)
        if (s == QString::fromUtf8(kScales[k]))
            i = k;
    const bool old = gBusy;
    gBusy = true;
    cbVmd->setCurrentIndex(i);
    cbMmd->setCurrentIndex(0);
    gBusy = old;
}

// ---- settings ----

void fmMain::SetIni(bool bSave)
{
    if (bSave)
        SaveSettings();
    else
        LoadSettings();
}

// The settings as the window starts: the screen's group, then the options' (the
// editor's first), then the macros; the window placed and its panes shown last.
void fmMain::LoadSettings()
{
    Usr::SplStyle();
    QScreen* scr = QGuiApplication::primaryScreen();
    const QRect sg = scr ? scr->geometry() : QRect(0, 0, 1280, 800);
    const FotrelScreen screen = FotrelScreen::Read(pxToTwips(sg.width(), true), pxToTwips(sg.height(), false));
    m_treWd = screen.treeWidth;
    m_pceHi = screen.pictureHeight;
    m_stamp = screen.stamp;
    m_ed->setUsrHani(screen.ranges);
    gTmbDr = screen.thumbDrag;

    const ImgOptions opt = ImgOptions::Read("bmp");
    m_ed->SetPram(opt.jpg, opt.update, opt.scale, opt.mouse, opt.saveExt);
    m_bfrDel = opt.beforeDelete == "確認有";
    const bool slcEnt = opt.rowPick == "選択時";
    useFolders(opt);
    SetKkn(opt.storeFolder, opt.storePrefix, opt.storeExt);
    SetMacroText(FotrelMacros::Read().text);
    addDocumentsFolder();

    m_menu->SetParam(opt.update, m_bfrDel, slcEnt, opt.scale, opt.mouse, gTmbDr);
    m_menu->StPcFld();
    for (int i = 0; i < 3; ++i)
        SetApr(i, screen.editors[i]);
    m_menu->StHani(m_ed->HaniCaptions());
    StScale(opt.scale);
    LdStamp();
    placeWindow(screen);
    m_tr->setSlcEnt(slcEnt);
    showFolderPane(screen.dirHeight);
}

// The tree's root and current folder, the picture folders and how the folder pane shows.
void fmMain::useFolders(const ImgOptions& opt)
{
    gRootFd = opt.root;
    // Without a root of its own the tree starts at the home folder, which holds
    // the documents folder the browser shows first.
    if (!QFileInfo(gRootFd).isDir())
        gRootFd = QDir::homePath();
    if (!QFileInfo(gCurFd).isDir())
        gCurFd = opt.path;
    m_pcFold = opt.pictureFolders;
    m_dispFold = opt.folderPane;
}

// The documents folder is the current folder when none is, and always a picture folder.
void fmMain::addDocumentsFolder()
{
    const QString docs = yIni::inst().FsGtSpFld(5);
    if (!QFileInfo(gCurFd).isDir())
        gCurFd = docs;
    if (m_pcFold.isEmpty())
        m_pcFold = gCurFd;
    if (!docs.isEmpty() && !m_pcFold.split(',').contains(docs))
        m_pcFold += "," + docs;
}

void fmMain::placeWindow(FotrelScreen screen)
{
    if (screen.width < 1 || screen.height < 1) {
        showMaximized();
        return;
    }
    Usr::FitWkArea(screen.left, screen.top, screen.width, screen.height);
    setGeometry(twipsToPx(screen.left, true), twipsToPx(screen.top, false), twipsToPx(screen.width, true),
                twipsToPx(screen.height, false));
    m_fit = {true, geometry().topLeft(), {}};
}

void fmMain::showFolderPane(qint32 dirHeight)
{
    const bool shown = m_dispFold != "非表示";
    m_tr->setVisible(shown);
    QString key = "pTrP/W";
    if (shown) {
        if (m_treWd != 0)
            Usr::StPane(key, m_treWd, true);
    } else {
        Usr::StPane(key, 35, true);
    }
    m_tr->setDirHi(dirHeight);
    m_tr->ShwThmb(m_dispFold == "表示T");
}

void fmMain::SaveSettings()
{
    m_dispFold = m_tr->isHidden() ? "非表示" : (m_tr->bTmb ? "表示T" : "表示F");
    const QRect g = geometry();
    FotrelScreen screen;
    screen.left = pxToTwips(g.left(), true);
    screen.top = pxToTwips(g.top(), false);
    screen.width = isMaximized() ? 0 : pxToTwips(g.width(), true);
    screen.height = isMaximized() ? 0 : pxToTwips(g.height(), false);
    screen.dirHeight = m_tr->DirHi();
    if (!m_tr->isHidden())
        m_treWd = pxToTwips(pTrP->width(), true);
    screen.treeWidth = m_treWd;
    screen.pictureHeight = m_pceHi;
    screen.stamp = m_stamp;
    for (int i = 0; i < 3; ++i)
        screen.editors[i] = m_apr[i];
    screen.ranges = m_ed->UsrHani();
    screen.thumbDrag = gTmbDr;
    screen.Write();

    ImgOptions opt;
    m_ed->PutPram(opt);
    opt.beforeDelete = m_bfrDel ? "確認有" : "確認無";
    opt.rowPick = m_tr->SlcEnt() ? "選択時" : "移動時";
    opt.root = m_userRoot.isEmpty() || m_tr->Root() != "/" ? m_tr->Root() : m_userRoot;
    opt.path = m_tr->Path();
    opt.pictureFolders = m_pcFold;
    opt.folderPane = m_dispFold;
    opt.storeFolder = m_kknFd;
    opt.storePrefix = m_kknPfx;
    opt.storeExt = m_kknExt;
    opt.Write();

    FotrelMacros{m_mcr}.Write();
}

// ---- small public members ----

void fmMain::CnvPic(const QString& sFL1, const QString& sFL2, int& iJpgQ) { m_ed->aeCnvPic(sFL1, sFL2, iJpgQ); }
void fmMain::SaveCapt(const QString& sFL, bool bActWin) { m_ed->aeSaveCapt(sFL, bActWin); }
void fmMain::SaveClp(const QString& sFL) { m_ed->aeSaveClp(sFL); }

void fmMain::GtMnState(bool& bExPc, bool& bEdtP, bool& bRect, bool& bUndo, int& iBit, bool& bPnW, bool& bTbar,
                       int& iTree)
{
    m_ed->GtMnState(bExPc, bEdtP, bRect, bUndo, iBit, bPnW, bTbar);
    iTree = m_tr->isHidden() ? 2 : (m_tr->bTmb ? 1 : 0);
}

// ---- window events ----

void fmMain::closeEvent(QCloseEvent* e)
{
    if (!e->spontaneous() || m_ended) {
        e->accept();
        return;
    }
    if (m_ed->vCheckSave() == Prompt::Cancel) {
        e->ignore();
        return;
    }
    m_ended = true;
    // The caller's modal run reports after the window is gone; alone, everything ends.
    PicEnd(m_mode != cmAlone);
    e->accept();
}

void fmMain::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    if (!e->spontaneous() && m_loop)
        m_loop->quit();
}

void fmMain::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    fitFrame();
    if (!gRun || isMinimized())
        return;
    m_ed->StSize();
    if (!gBusy)
        m_ed->pcAct("表示", "Refresh");
}

namespace {
QMargins decoration(const QRect& frame, const QRect& inner)
{
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}
} // namespace

QRect fmMain::FrameFit(const QRect& frame, const QRect& inner)
{
    qint32 l = pxToTwips(frame.left(), true), t = pxToTwips(frame.top(), false);
    qint32 w = pxToTwips(frame.width(), true), h = pxToTwips(frame.height(), false);
    Usr::FitWkArea(l, t, w, h);
    return QRect(twipsToPx(l, true), twipsToPx(t, false), twipsToPx(w, true), twipsToPx(h, false))
        .marginsRemoved(decoration(frame, inner));
}

QRect fmMain::FitPending(PlaceFit& fit, const QRect& frame, const QRect& inner)
{
    const QMargins deco = decoration(frame, inner);
    // While it is reparented the window can pass through other places and frames
    // that do not hold it: those wait for the next.
    if (!fit.pending || frame == inner || !frame.contains(inner) || deco == fit.deco)
        return {};
    fit.deco = deco;
    // Until the title bar is known the margins are the reparenting's first guess;
    // once it is, the window is the user's to move.
    fit.pending = deco.top() <= deco.bottom();
    const QRect place(fit.at, inner.size());
    return FrameFit(place.marginsAdded(deco), place);
}

// The window manager frames the window after it is shown, and its margins
// reach the window around the move and resize events, the exposure and the
// first activation in any order: each of them fits the restored place again
// until the whole frame is known. The window's own frame is read, as the
// widget's copy is only renewed when the window moves.
void fmMain::fitFrame()
{
    const QWindow* w = windowHandle();
    if (!m_fit.pending || !w)
        return;
    if (isMaximized() || isFullScreen()) {
        m_fit.pending = false;
        return;
    }
    const QRect g = FitPending(m_fit, w->frameGeometry(), w->geometry());
    if (!g.isNull() && g != geometry())
        setGeometry(g);
}

void fmMain::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_fit.pending && windowHandle())
        windowHandle()->installEventFilter(this);
}

void fmMain::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    fitFrame();
}

void fmMain::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange)
        fitFrame();
    if (e->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    fitFrame();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    m_tr->ShwThmb(m_dispFold == "表示T");
    Usr::UnlkPane({"pTrP/W", "pPcE/H"});
}
