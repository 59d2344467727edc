/*
 * Gathers the helpers for files, folders, browser, key presses and delimited text behind one
 * shared object. File contents pass through Codec as Shift-JIS or UTF-8, and folder creation is
 * handed to yIni. Many text helpers change their arguments in place, so callers must expect the
 * strings they pass in to be altered. F_DelFold falls back on gUsrFd, which yIni::W_UserData has
 * to set first.
 */
#include "core/zClt.h"

#include "core/Frmt.h"
#include "platform/base/Codec.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/TextFill.h"
#include "core/shared/Vb.h"
#include "core/shared/yIni.h"
#include "platform/sys/Shell.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>

zClt& zClt::inst()
{
    static zClt z;
    return z;
}

void zClt::A_CtrlKy(int vKy)
{
    QWidget* w = gFmWnd;
    if (!w)
        return;
    w->activateWindow();
    w->raise();
    // The key goes to the widget with the focus, or to the main window when none has it. sendEvent
    // delivers before it returns, so the events can live on the stack.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
    QKeyEvent down(QEvent::KeyPress, vKy, Qt::ControlModifier);
    QKeyEvent up(QEvent::KeyRelease, vKy, Qt::ControlModifier);
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
}

void zClt::A_ViewIE(const QString& sFL)
{
    // The desktop browser decides its own window size; the size settings stay for
    // the windows that can use them.
    if (!Shell::open(sFL))
        Prompt::MsgBox("ﾌﾞﾗｳｻﾞが起動できませんでした\n しばらくしてから再度実行して下さい");
}

void zClt::F_StTxtFL(const QString& sFL, const QString& sTx, bool bApn) { Codec::writeSjisFile(sFL, sTx, bApn); }

// A failed read is not reported here, whereas FsGtUtf shows a message.
QString zClt::FsGtText(const QString& sFL)
{
    QString t;
    Codec::readSjisFile(sFL, t);
    return t;
}

bool zClt::FbExFile(const QString& sFL, bool bLike)
{
    if (sFL.isEmpty())
        return false;
    if (!bLike || (!sFL.contains('*') && !sFL.contains('?')))
        return QFileInfo(sFL).isFile();
    // Only the last part of the path may be a pattern; the folder part is taken literally. Hidden
    // files count as matches, folders do not.
    const QFileInfo fi(sFL);
    QDir d(fi.path());
    return !d.entryList({fi.fileName()}, QDir::Files | QDir::Hidden).isEmpty();
}

bool zClt::FbExFolder(const QString& sFd) { return !sFd.isEmpty() && QFileInfo(sFd).isDir(); }

void zClt::F_CreateFld(const QString& sFd) { yIni::inst().F_CreateFld(sFd); }

void zClt::F_ChkSb(const QString& sPh, const QStringList& names) { yIni::inst().F_ChkSb(sPh, names); }

void zClt::F_Copy(const QString& sFL1, const QString& sFL2, bool& bOk)
{
    // Cleared first, so that each early return, including the user's refusal to replace the
    // target, reports failure.
    bOk = false;
    if (!QFileInfo(sFL1).isFile())
        return;
    // Copying a file onto itself would delete it before the copy.
    const QString same1 = QFileInfo(sFL1).canonicalFilePath();
    if (QFileInfo::exists(sFL2) && same1 == QFileInfo(sFL2).canonicalFilePath())
        return;
    if (QFileInfo::exists(sFL2)) {
        if (Prompt::MsgBox("同名ﾌｧｲﾙがあります 削除して良いですか", Prompt::OkCancel) != Prompt::Ok)
            return;
        // QFile::copy refuses to overwrite, so the old target has to go first; if it cannot be
        // removed, the copy fails and bOk stays false.
        F_DelFile(sFL2);
    }
    bOk = QFile::copy(sFL1, sFL2);
}

void zClt::F_DelFile(const QString& sFL)
{
    if (sFL.isEmpty())
        return;
    if (!sFL.contains('*')) {
        // The link test also catches a link whose target is gone, which isFile reports as missing.
        if (QFileInfo(sFL).isFile() || QFileInfo(sFL).isSymLink()) {
            QFile::setPermissions(sFL, QFile::permissions(sFL) | QFile::WriteOwner);
            QFile::remove(sFL);
        }
        return;
    }
    const QFileInfo fi(sFL);
    QDir d(fi.path());
    for (const QString& n : d.entryList({fi.fileName()}, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(d.filePath(n));
}

void zClt::F_DelFold(const QString& sFd)
{
    QString p = sFd;
    if (p.endsWith('/') && p.size() > 1)
        p.chop(1);
    if (p.isEmpty() || !QFileInfo(p).isDir())
        return;
    // If the process stands in the folder about to vanish, it moves to the user-data folder first,
    // so relative paths keep a valid base.
    if (QDir::current().canonicalPath() == QFileInfo(p).canonicalFilePath())
        QDir::setCurrent(gUsrFd);
    QDir(p).removeRecursively();
}

QString zClt::FsGtUtf(const QString& sFL)
{
    QString t;
    if (!Codec::readUtf8File(sFL, t))
        Prompt::MsgBox(sFL + " を開けませんでした");
    return t;
}

bool zClt::F_StUtf(const QString& sFL, const QString& sTx)
{
    // An empty text writes an empty file: leaving the old content in place would
    // publish stale text under the new name.
    if (sTx.isEmpty())
        return Codec::writeFileAtomic(sFL, QByteArray());
    return Codec::writeUtf8File(sFL, sTx, true);
}

// Adds the separator sW2 only to a non-empty text that does not already end with it, so a list can
// be built without a leading or doubled separator.
void zClt::T_AddRwd(QString& sW1, const QString& sW2)
{
    if (!sW1.isEmpty() && !sW1.endsWith(sW2))
        sW1 += sW2;
}

// Strips all trailing separators. An empty sW2 becomes "," and is handed back that way. For the
// comma, blanks beside it go first: "a , b, " becomes "a ,b,", then "a,b,", and finally "a,b".
void zClt::T_DelRwd(QString& sW1, QString& sW2)
{
    if (sW2.isEmpty())
        sW2 = ",";
    if (sW2 == ",") {
        while (sW1.contains(", "))
            sW1.replace(", ", ",");
        while (sW1.contains(" ,"))
            sW1.replace(" ,", ",");
    }
    while (!sW1.isEmpty() && sW1.endsWith(sW2))
        sW1.chop(sW2.size());
}

// Splits at the first separator only, ignoring case: "k=a=b" with "=" gives "k" and "a=b". Without
// a separator the whole text goes left and the right part is emptied.
void zClt::T_SpltWd(const QString& sAL, const QString& sSp, QString& sLwd, QString& sRwd)
{
    const int p = sSp.isEmpty() ? -1 : int(sAL.indexOf(sSp, 0, Qt::CaseInsensitive));
    if (p < 0) {
        sLwd = sAL.trimmed();
        sRwd.clear();
        return;
    }
    sLwd = sAL.left(p).trimmed();
    sRwd = sAL.mid(p + sSp.size()).trimmed();
}

void zClt::T_TrmCR(QString& s)
{
    auto repl = [&s](const QString& a, const QString& b) {
        while (s.contains(a))
            s.replace(a, b);
    };
    repl("  ", " ");
    s.remove(QChar(1));
    // Every line end is reduced to a single CR so that the next steps can drop blanks at line
    // starts and collapse empty lines: "a\r\n\r\n b" ends as "a\r\nb".
    repl("\n", "\r");
    repl("\r\n", "\r");
    repl("\r ", "\r");
    repl("\r\r", "\r");
    // A single pass, not repl: the replacement itself contains a CR, so repeating until none is
    // left would never end.
    s.replace("\r", "\r\n");
}

// The leading "::" reaches the free function; the member of the same name would otherwise hide it.
void zClt::T_CnvSq(QString& sQ, const QVariantList& values) { ::T_CnvSq(sQ, values, false); }

QString zClt::TsBtwn(const QString& sWd, const QString& sSt, const QString& sEd)
{
    QString s = sWd;
    if (s.right(1) != sEd) // an end marker missing at the very end is found there
        s += sEd;
    int pos = 0;
    if (!sSt.isEmpty()) {
        int p = 0;
        if (!Frmt::InStrOk(s, sSt, p))
            return QString();
        // p counts from 1, so p - 1 is the marker's index. For "a(b" between "(" and ")", s
        // becomes "a(b)", p is 2, pos is 2, e is 3 and the result is "b".
        pos = p - 1 + int(sSt.size());
    }
    if (sEd.isEmpty())
        return s.mid(pos);
    const int e = int(s.indexOf(sEd, pos, Qt::CaseInsensitive));
    if (e < 0)
        return QString();
    return s.mid(pos, e - pos);
}

// vDt is written only on success and keeps its old value otherwise; a time of day in the text is
// dropped.
bool zClt::TbChkDy(const QString& sDt, QDate& vDt)
{
    bool ok = false;
    const QDateTime d = Vb::parseDate(sDt, &ok);
    if (!ok)
        return false;
    vDt = d.date();
    return true;
}

// Takes the first field off sAL and leaves the rest there, so repeated calls walk a list: "a, b"
// with "," returns "a", then "b", after which sAL is empty.
QString zClt::TsLwd(QString& sAL, const QString& sBu)
{
    sAL = sAL.trimmed();
    int p = 0;
    QString field;
    if (Frmt::InStrOk(sAL, sBu, p)) {
        field = sAL.left(p - 1);
        sAL = sAL.mid(p - 1 + sBu.size());
    } else {
        field = sAL;
        sAL.clear();
    }
    return field.trimmed();
}
