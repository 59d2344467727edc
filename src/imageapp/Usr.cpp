/*
 * Helpers that work on widgets, files and strings handed in by the caller. The placement and pane
 * functions share one main-window pointer, set by IniScrn or SetMainForm, and do without it when
 * it is null. Positions and pane sizes come and go in twips and are turned into pixels where a
 * widget is touched. Several functions answer through their reference arguments and also write the
 * default for an empty argument back into the caller's string.
 */
#include "imageapp/Usr.h"

#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/Vb.h"
#include "core/shared/yIni.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QWidget>
#include <QWindow>
#include <numeric>

bool gTmbDr = false;
QString gCurFd;
QString gRootFd;
// 96 stands until IniScrn reads the screen, and stays if there is none.
int gDpiX = 96, gDpiY = 96;

namespace Usr {
namespace {
// A QPointer turns null by itself when the window is destroyed, so users test it on each call
// instead of keeping the pointer.
QPointer<QWidget>& mainRef()
{
    static QPointer<QWidget> w;
    return w;
}

int toPx(double twips, bool horizontal)
{
    return int(Vb::roundEven(twips / (horizontal ? TwipsPerPixelX() : TwipsPerPixelY())));
}

// The pane a key names and whether the key speaks of its width.
QWidget* paneOf(const QString& key, bool& width)
{
    width = key.endsWith('W') || key.endsWith('w');
    QWidget* m = mainRef();
    if (!m)
        return nullptr;
    // The last two characters are the "/W" or "/H" suffix; what remains must equal the pane's
    // object name.
    return m->findChild<QWidget*>(key.left(key.size() - 2));
}

// Builds the regular expression piece by piece: "IMG_##.[!j]*" becomes "IMG_[0-9][0-9]\.[^j].*"
// between the anchors.
QRegularExpression likeRegex(const QString& pattern)
{
    QString re;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == '*') {
            re += ".*";
        } else if (c == '?') {
            re += '.';
        } else if (c == '#') {
            re += "[0-9]";
        } else if (c == '[') {
            const int close = int(pattern.indexOf(']', i + 1));
            // A "[" that is never closed stands for itself.
            if (close < 0) {
                re += "\\[";
                continue;
            }
            QString body = pattern.mid(i + 1, close - i - 1);
            const bool neg = body.startsWith('!');
            if (neg)
                body.remove(0, 1);
            QString cls;
            // "-" is left unescaped so that ranges such as "[a-z]" keep working.
            for (QChar b : body)
                cls += (b == '\\' || b == '^' || b == ']' || b == '[') ? QString('\\') + b : QString(b);
            re += QString("[") + (neg ? "^" : "") + cls + "]";
            i = close;
        } else {
            re += QRegularExpression::escape(QString(c));
        }
    }
    // The anchors make the pattern cover the whole name, not just a part of it.
    return QRegularExpression("\\A(?:" + re + ")\\z", QRegularExpression::DotMatchesEverythingOption);
}
} // namespace

// ---- screen, windows, cursor ----

void IniScrn(QWidget* mainWnd)
{
    mainRef() = mainWnd;
    GtWkArea();
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        gDpiX = int(Vb::roundEven(s->logicalDotsPerInchX()));
        gDpiY = int(Vb::roundEven(s->logicalDotsPerInchY()));
    }
}

QWidget* MainForm() { return mainRef(); }
void SetMainForm(QWidget* w) { mainRef() = w; }

void PosNear(qint32& left, qint32& top, qint32& width, qint32& height)
{
    qint32 ml = 0, mt = 0, mw = 0, mh = 0;
    if (QWidget* m = mainRef()) {
        const QRect g = m->frameGeometry();
        ml = qint32(Vb::roundEven(g.left() * TwipsPerPixelX()));
        mt = qint32(Vb::roundEven(g.top() * TwipsPerPixelY()));
        mw = qint32(Vb::roundEven(g.width() * TwipsPerPixelX()));
        mh = qint32(Vb::roundEven(g.height() * TwipsPerPixelY()));
    }
    // Takes 95% of the way from 0 to the spot where the far edges meet: main window at 1000, 10000
    // wide, dialog 4000 wide gives 7000 * 0.95 = 6650. The sum is done in double so that it cannot
    // overflow 32 bits. Without a main window the value is not positive and becomes 0.
    left = qMax(0, Vb::toInt32((double(ml) + mw - width) * 0.95));
    top = qMax(0, Vb::toInt32((double(mt) + mh - height) * 0.95));
    FitWkArea(left, top, width, height);
}

void FrmFront(QWidget* w)
{
    if (!w)
        return;
    w->raise();
    w->activateWindow();
}

void WaitCur(bool bBusy)
{
    if (bBusy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    // Pending events run inside this call, so other handlers may run before it returns.
    QApplication::processEvents();
}

// ---- capture ----

void PrtScrn(bool bActWin)
{
    QClipboard* cb = QGuiApplication::clipboard();
    // Cleared first, so a capture that yields nothing leaves the clipboard empty rather than
    // holding old content.
    cb->clear();
    QScreen* s = QGuiApplication::primaryScreen();
    QPixmap shot;
    // Only our own windows can be told apart here: another program's active window
    // is taken with the whole screen.
    if (bActWin && QApplication::activeWindow())
        shot = QApplication::activeWindow()->grab();
    else if (s)
        shot = s->grabWindow(0);
    if (!shot.isNull())
        cb->setImage(shot.toImage());
    QApplication::processEvents();
}

// ---- folder dialog ----

void BrwsFld(QString& sFld, QString& sTitle, int, int)
{
    if (!sFld.isEmpty() && !QFileInfo(sFld).isDir())
        sFld.clear();
    if (sTitle.isEmpty())
        sTitle = "ﾌｫﾙﾀﾞの指定";
    sFld = Prompt::Folder(sTitle, sFld);
}

// ---- shell ----

void CtrMain(QWidget* dlg)
{
    QWidget* m = MainForm();
    if (!m || !dlg)
        return;
    // The size must be settled before the move, since the centre is computed from it.
    dlg->adjustSize();
    const QRect g = m->frameGeometry();
    dlg->move(g.left() + (g.width() - dlg->width()) / 2, g.top() + (g.height() - dlg->height()) / 2);
}

void DelRcy(QWidget*, const QString& sPath, bool, bool bNoConfirm)
{
    if (sPath.isEmpty() || !QFileInfo::exists(sPath))
        return;
    if (!bNoConfirm
        && Prompt::MsgBox("'" + QFileInfo(sPath).fileName() + "' をごみ箱に移動しますか?",
                          int(Prompt::YesNo) + int(Prompt::Question))
            != Prompt::Yes)
        return;
    QFile::moveToTrash(sPath);
}

void OpnExp(const QString& sFld) { yIni::inst().W_ExpFd(sFld, false); }

// ---- file system ----

void MkFlds(const QStringList& folders)
{
    // mkdir makes one level only, so a parent has to stand before its children in the list.
    for (const QString& f : folders)
        if (!QFileInfo(f).isDir())
            QDir().mkdir(f);
}

bool IsFolder(const QString& s) { return !s.isEmpty() && QFileInfo(s).isDir(); }
bool IsFile(const QString& s) { return !s.isEmpty() && QFileInfo(s).isFile(); }

// 0 means a missing file, a folder or an empty file alike.
qint64 FileSz(const QString& s)
{
    const QFileInfo fi(s);
    return fi.isFile() ? fi.size() : 0;
}

// Names equal but for case are ordered by a second, case-sensitive comparison, so "A.jpg" comes
// before "a.jpg" and sorting gives the same order each time.
bool NameLess(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

void LstFls(const QString& sFld, const QString& sPtn, QString& sRet)
{
    QString fld = sFld;
    AddEnd(fld);
    sRet.clear();
    if (!QFileInfo(fld).isDir()) {
        Prompt::MsgBox(fld + " Not Found ");
        return;
    }
    const QRegularExpression re = likeRegex(sPtn);
    QStringList names;
    // Hidden files are listed here, unlike in GtFlsInfo.
    for (const QString& n : QDir(fld).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted))
        if (re.match(n).hasMatch())
            names << n;
    std::sort(names.begin(), names.end(), NameLess);
    sRet = names.join('\t');
}

void GtFlsInfo(const QString& sFld, const QString& sExts, QList<FlInfo>& table, int& count)
{
    table.clear();
    count = 0;
    // Empty parts are dropped, so a name ending in "." has an empty extension and matches nothing;
    // an empty list gives an empty table.
    const QStringList exts = sExts.split(';', Qt::SkipEmptyParts);
    const QFileInfoList files = QDir(sFld).entryInfoList(QDir::Files, QDir::Unsorted);
    for (const QFileInfo& fi : files) {
        const QString n = fi.fileName();
        const int dot = int(n.lastIndexOf('.'));
        const QString ext = dot < 0 ? n : n.mid(dot + 1);
        if (!exts.contains(ext, Qt::CaseInsensitive))
            continue;
        table.append(FlInfo{n, fi.size(), fi.lastModified()});
    }
    std::sort(table.begin(), table.end(), [](const FlInfo& a, const FlInfo& b) { return NameLess(a.name, b.name); });
    count = int(table.size());
}

// ---- text ----

void CutAt(QString& s, const QString& sKey)
{
    // An empty key is found at position 0 and would wipe the whole text, hence the test.
    const int p = sKey.isEmpty() ? -1 : int(s.indexOf(sKey));
    if (p >= 0)
        s.truncate(p);
}

void CutEnd(QString& s, const QString& sEnd)
{
    if (!sEnd.isEmpty() && s.endsWith(sEnd))
        s.chop(sEnd.size());
}

void AddEnd(QString& s, QString& sEnd)
{
    if (sEnd.isEmpty())
        sEnd = "/";
    if (!s.endsWith(sEnd))
        s += sEnd;
}

// Splits at the first separator: "a,b,c" gives "a" and "b,c". sL is written before sR is cut from
// s, so sL must not be the same string as s.
void SpltAt(const QString& s, QString& sSep, QString& sL, QString& sR)
{
    if (sSep.isEmpty())
        sSep = ",";
    const int p = int(s.indexOf(sSep));
    if (p < 0) {
        sL = s;
        sR.clear();
    } else {
        sL = s.left(p);
        sR = s.mid(p + sSep.size());
    }
}

// Returns what stands between sKey and the next sEnd: for "w=10;h=20", "h=" and ";" the key is
// found at 6 (1-based), start becomes 7 and the result is "20". An empty key starts at the
// beginning, an empty sEnd takes the rest, and a key not found gives a null string.
QString GtItem(const QString& s, const QString& sKey, const QString& sEnd)
{
    QString t = s;
    // Closes the last item too, so the search below finds its end.
    if (t.right(1) != sEnd)
        t += sEnd;
    int start = 0;
    if (!sKey.isEmpty()) {
        int p = 0;
        if (!Vb::InStrOk(t, sKey, p))
            return QString();
        start = p - 1 + int(sKey.size());
    }
    if (sEnd.isEmpty())
        return t.mid(start);
    const int e = int(t.indexOf(sEnd, start, Qt::CaseInsensitive));
    return e < 0 ? QString() : t.mid(start, e - start);
}

// ---- splitter panes ----

void SplStyle()
{
    QWidget* m = mainRef();
    if (!m)
        return;
    if (auto* sp = m->findChild<QSplitter*>("Splitter")) {
        sp->setHandleWidth(3);
        sp->setChildrenCollapsible(false);
    }
}

double GtPane(QString& sKey)
{
    bool w = false;
    QWidget* p = paneOf(sKey, w);
    // The caller's key loses its suffix and comes back as the bare pane name; build it anew before
    // the next call.
    sKey.chop(2);
    if (!p)
        return 0;
    return w ? p->width() * TwipsPerPixelX() : p->height() * TwipsPerPixelY();
}

void StPane(QString& sKey, qint32 nSize, bool bLock)
{
    // 0 means no size is given: the pane and the key both stay as they are.
    if (nSize == 0)
        return;
    bool w = false;
    QWidget* p = paneOf(sKey, w);
    sKey.chop(2);
    if (!p)
        return;
    const int px = qMax(0, toPx(nSize, w));
    // A splitter shares out space along its own direction only; for the other direction, or
    // another parent, the pane is resized directly.
    if (auto* sp = qobject_cast<QSplitter*>(p->parentWidget()); sp && (sp->orientation() == Qt::Horizontal) == w) {
        QList<int> sizes = sp->sizes();
        const int i = sp->indexOf(p);
        const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
        if (i >= 0 && sizes.size() > 1) {
            // The next pane, or the previous one for the last, gives or takes the difference: 200
            // and 600 with 300 wanted become 300 and 500.
            const int other = i + 1 < sizes.size() ? i + 1 : i - 1;
            sizes[other] = qMax(0, sizes[other] + sizes[i] - px);
            // Must follow the line above, which still needs the old size.
            sizes[i] = px;
            // With all sizes still 0 the neighbour would get 0 as well; setSizes scales by
            // proportion, so 1 to 3 leaves it room.
            if (total == 0)
                sizes[other] = px * 3;
            sp->setSizes(sizes);
        }
    } else if (w) {
        p->resize(px, p->height());
    } else {
        p->resize(p->width(), px);
    }
    if (bLock) {
        if (w)
            p->setFixedWidth(px);
        else
            p->setFixedHeight(px);
    }
}

// Lifts the limits that StPane sets with bLock, in the direction the key names. The keys are not
// shortened here and can be used again.
void UnlkPane(const QStringList& keys)
{
    for (const QString& k : keys) {
        bool w = false;
        QWidget* p = paneOf(k, w);
        if (!p)
            continue;
        if (w) {
            p->setMinimumWidth(0);
            p->setMaximumWidth(QWIDGETSIZE_MAX);
        } else {
            p->setMinimumHeight(0);
            p->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    }
}

} // namespace Usr
