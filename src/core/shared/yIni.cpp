#include "core/shared/yIni.h"
#include "platform/base/Esc.h"

#include "platform/base/Codec.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/ToolPaths.h"
#include "core/shared/Vb.h"
#include "platform/sys/Shell.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <unistd.h>
#include <QFileInfo>
#include <QStandardPaths>
#include <memory>

namespace {

const QString kRoot = QStringLiteral("運用");
const QString kCrLf = QStringLiteral("\r\n");

std::unique_ptr<yIni>& holder()
{
    static std::unique_ptr<yIni> p;
    return p;
}

QString& programFolderOverride()
{
    static QString s;
    return s;
}

// Values are escaped so that a value holding "<" or its own key's tag cannot
// break the file; files whose values were stored raw still read the same. A
// character that CP932 cannot hold is written as a numeric reference
// ("&#xE9;"), so paths and titles in any script survive the Shift-JIS file.
bool inCp932(const QString& ch) { return ch == QLatin1String("?") || Codec::toSjis(ch) != "?"; }

QString escape(const QString& v)
{
    const QString t = Esc::text(v);
    QString out;
    out.reserve(t.size());
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < t.size() && t.at(i + 1).isLowSurrogate();
        const QString ch = pair ? t.mid(i, 2) : QString(c);
        if (pair)
            ++i;
        if (c.unicode() < 0x80 || inCp932(ch))
            out += ch;
        else
            out += "&#x" + QString::number(ch.toUcs4().value(0), 16).toUpper() + ';';
    }
    return out;
}

// One pass from left to right, so "&amp;#xE9;" stays the text "&#xE9;"; an
// "&" that starts no known reference is kept as it stands (older raw values).
QString unescape(const QString& v) { return Esc::decode(v); }

QString withSlash(QString p)
{
    if (!p.endsWith('/'))
        p += '/';
    return p;
}

} // namespace

yIni& yIni::inst()
{
    auto& p = holder();
    if (!p)
        p = std::make_unique<yIni>();
    return *p;
}

void yIni::release() { holder().reset(); }

QString yIni::programFolder()
{
    if (!programFolderOverride().isEmpty())
        return programFolderOverride();
    return QCoreApplication::applicationDirPath();
}

void yIni::setProgramFolder(const QString& dir) { programFolderOverride() = dir; }

// ---- user-data folder -------------------------------------------------------

namespace {
// The folder belongs to the user running us; the administrator counts as owning
// only folders inside its home folder, not the system's.
bool ownsFolder(const QString& dir)
{
    const QFileInfo fi(dir);
    const uint me = ::geteuid();
    if (!fi.isDir() || fi.ownerId() != me)
        return false;
    const QString home = QDir::homePath() + "/";
    return me != 0 || (QDir::homePath() != "/" && (fi.absoluteFilePath() + "/").startsWith(home));
}
} // namespace

QString yIni::resolveUserData(const QString& content, const QString& defFolder) const
{
    const QString lc = content.toLower();
    const QString app = withSlash(programFolder());
    if (lc == "%app%")
        return app + "usData/";
    if (lc == "%usr%" || lc == "%applicaion data%")
        return defFolder;
    if (lc == "%doc" || lc == "%my document%")
        return withSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)) + gExeNm + "/";
    if (lc.startsWith('%'))
        return defFolder;
    // A folder path: taken as written (paths are case-sensitive here); an editor's
    // final line end is not part of the path.
    QString path = content;
    while (path.endsWith('\n') || path.endsWith('\r'))
        path.chop(1);
    return withSlash(path);
}

void yIni::W_UserData(QWidget* owner)
{
    m_owner = owner;
    const QString app = withSlash(programFolder());
    gApFd = app + "apData/";

    // Register this program's path so that the other programs of the family find it.
    const QString exe = QCoreApplication::applicationFilePath();
    if (!gExeNm.isEmpty() && ToolPaths::get(gExeNm).compare(exe, Qt::CaseInsensitive) != 0)
        ToolPaths::set(gExeNm, exe);

    const QString defFolder =
        withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) + gExeNm + "/";
    const QString iniPath = app + "UserData.ini";
    QString content;
    const bool exists = Codec::readUtf8File(iniPath, content);
    const bool firstLineEmpty = content.split('\n').first().remove('\r').isEmpty();
    if (!exists || firstLineEmpty) {
        gUsrFd = defFolder;
        // Only a program folder of the user's own gets the file: a copy installed
        // for everyone (even when run as the administrator) uses the default.
        QFile f(iniPath);
        if (ownsFolder(app) && f.open(QIODevice::WriteOnly))
            f.write("%applicaion data%");
    } else {
        gUsrFd = resolveUserData(content, defFolder);
        if (!content.startsWith('%') && !QFileInfo(gUsrFd).isDir()) {
            Prompt::MsgBox("ﾌｫﾙﾀﾞ " + gUsrFd + " が見つかりません\nﾕｰｻﾞｰﾃﾞｰﾀｰﾌｫﾙﾀﾞは　" + defFolder + " を使用します");
            gUsrFd = defFolder;
        }
    }
    if (!QFileInfo(gUsrFd).isDir())
        F_CreateFld(gUsrFd);
}

QString yIni::HelpBase()
{
    const QString keep = m_group;
    const QString keepText = m_groupText;
    GetGtx("HELP");
    const QString base = vGtVal("Url", QString());
    m_group = keep;
    m_groupText = keepText;
    return base;
}

namespace {
const char* const kNoHelp = "ﾍﾙﾌﾟのｱﾄﾞﾚｽが設定されていません (User.xml の HELP/Url)";
}

void yIni::HelpItem(QWidget* w)
{
    const bool ok = !HelpBase().isEmpty();
    w->setEnabled(ok);
    w->setToolTip(ok ? QString() : QString::fromUtf8(kNoHelp));
}

void yIni::HelpItem(QAction* a)
{
    const bool ok = !HelpBase().isEmpty();
    a->setEnabled(ok);
    a->setToolTip(ok ? QString() : QString::fromUtf8(kNoHelp));
    a->setStatusTip(a->toolTip());
}

void yIni::W_Help(const QString& sJob)
{
    QString page = sJob.toLower();
    if (!page.contains('.'))
        page += ".htm";
    const QString base = HelpBase();
    if (base.isEmpty())
        return;
    Shell::open(withSlash(base) + page);
}

void yIni::W_HtmView(const QString& sURL) { Shell::open(sURL); }

void yIni::W_SendTo()
{
    // The file manager's scripts menu plays the part of the "send to" menu.
    const QString fld = FsGtSpFld(9);
    if (fld.isEmpty())
        return;
    F_CreateFld(fld);
    const QString exe = QCoreApplication::applicationFilePath();
    const QString script = fld + "/" + gExeNm;
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        return;
    QString body = "#!/bin/sh\nexec '" + QString(exe).replace('\'', "'\\''") + "' \"$@\"\n";
    f.write(body.toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
    Prompt::MsgBox(exe + " のｼｮｰﾄｶｯﾄを " + fld + " に作成しました");
}

void yIni::W_ExpFd(const QString& sFld, bool bOpn)
{
    if (sFld.isEmpty())
        return;
    if (bOpn)
        Shell::open(sFld);
    else if (QFileInfo(sFld).isDir())
        Shell::open(sFld);
}

QString yIni::FsGtSpFld(int nFlg)
{
    QString p;
    switch (nFlg) {
    case 26:
        p = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
    case 5:
        p = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case 9:
        p = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/nautilus/scripts";
        break;
    default:
        break; // no favourites folder on this desktop
    }
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p;
}

void yIni::F_ChkSb(const QString& sPh, const QStringList& Ary)
{
    for (const QString& n : Ary)
        if (!QFileInfo(sPh + n).isDir())
            QDir().mkdir(sPh + n);
}

void yIni::F_CreateFld(const QString& sFd)
{
    if (!QFileInfo(sFd).isDir())
        QDir().mkpath(sFd);
}

// ---- the settings text ----------------------------------------------------------

QString yIni::TsMkTag(int mode, const QString& name, const QString& value)
{
    if (mode == 0)
        return "<?xml version='1.0' encoding='Shift-JIS' ?>" + kCrLf + "<" + name + ">" + value + "</" + name + ">";
    if (mode == 1)
        return "   <" + name + ">" + kCrLf + value + "   </" + name + ">" + kCrLf;
    return "      <" + name + ">" + value + "</" + name + ">" + kCrLf;
}

QString yIni::TsGtTag(int mode, const QString& name)
{
    const QString& src = mode == 0 ? m_text : m_groupText;
    if (src.isEmpty())
        return QString();
    const int o = src.indexOf("<" + name + ">");
    const int c = src.indexOf("</" + name + ">");
    if (o < 0 && c < 0)
        return QString();
    if (o >= 0 && c >= 0 && o <= c) {
        const int start = o + int(name.size()) + 2;
        QString v = src.mid(start, c - start);
        if (mode == 0)
            v = v.size() >= 5 ? v.mid(2, v.size() - 5) : QString();
        return v;
    }
    Prompt::MsgBox("<" + name + "> の設定が読み込めません\nﾕｰｻﾞｰ環境ﾌｧｲﾙ(" + m_path + ") が破損しています");
    return QString();
}

void yIni::GetTxt(const QString& sFL, bool& bOk)
{
    m_text.clear();
    m_loaded.clear();
    m_changed.clear();
    QString path = sFL;
    const int dv = path.indexOf("_DV.xml", 0, Qt::CaseInsensitive);
    if (dv >= 0)
        path.replace(dv, 7, ".xml");
    m_path = path;
    if (QFileInfo::exists(path)) {
        QString t;
        if (!Codec::readSjisFile(path, t)) {
            bOk = false;
            return;
        }
        m_loaded = t;
        if (!t.split('\n').first().remove('\r').isEmpty())
            m_text = t;
    }
    if (m_text.isEmpty())
        m_text = TsMkTag(0, kRoot, kCrLf);
    if (!QFileInfo::exists(path)) {
        // A new file is the whole skeleton from the first moment, written in one
        // step: an empty file would later read as damaged.
        if (!Codec::writeFileAtomic(path, Codec::toSjis(m_text))) {
            bOk = false;
            return;
        }
        m_loaded = m_text;
    }
    bOk = true;
}

void yIni::GetGtx(const QString& sGp)
{
    m_group = sGp;
    m_groupText = TsGtTag(0, sGp);
}

QString yIni::rawValue(const QString& sKy) { return unescape(TsGtTag(1, sKy)); }

QString yIni::vGtVal(const QString& sKy, const QString& vDef)
{
    const QString v = rawValue(sKy);
    return v.isEmpty() ? vDef : v;
}

bool yIni::vGtVal(const QString& sKy, bool vDef)
{
    const QString v = rawValue(sKy).trimmed();
    if (v.isEmpty())
        return vDef;
    if (v.compare("True", Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare("False", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d != 0 : vDef; // neither a truth word nor a number: the default
}

double yIni::vGtVal(const QString& sKy, double vDef)
{
    const QString v = rawValue(sKy);
    return v.isEmpty() ? vDef : Vb::val(v);
}

QDateTime yIni::vGtVal(const QString& sKy, const QDateTime& vDef)
{
    const QString v = rawValue(sKy);
    if (v.isEmpty())
        return vDef;
    bool ok = false;
    QDateTime d = Vb::parseDate(v, &ok);
    return ok ? d : vDef;
}

void yIni::SetVal(const QString& sKy, const QString& vVL)
{
    const QString value = escape(vVL);
    const QString open = "<" + sKy + ">";
    const int o = m_groupText.indexOf(open);
    const int c = o >= 0 ? m_groupText.indexOf("</" + sKy + ">", o + 1) : -1;
    if (o >= 0 && c >= 0) {
        const int start = o + int(open.size());
        m_groupText.replace(start, c - start, value);
    } else {
        m_groupText += TsMkTag(2, sKy, value);
    }
}

void yIni::SetVal(const QString& sKy, bool vVL) { SetVal(sKy, QString(vVL ? "True" : "False")); }
void yIni::SetVal(const QString& sKy, double vVL) { SetVal(sKy, Vb::numText(vVL)); }
void yIni::SetVal(const QString& sKy, const QDateTime& vVL) { SetVal(sKy, Vb::dateText(vVL)); }

QString yIni::spliceGroup(const QString& text, const QString& group, const QString& groupText)
{
    QString t = text.isEmpty() ? TsMkTag(0, kRoot, kCrLf) : text;
    const QString open = "<" + group + ">";
    const int o = t.indexOf(open);
    const int c = o >= 0 ? t.indexOf("</" + group + ">", o + 3) : -1;
    if (o >= 0 && c >= 0) {
        const int keep = o + int(open.size()) + 2;
        return t.left(keep) + groupText + "   " + t.mid(c);
    }
    const int r = t.indexOf("</" + kRoot + ">");
    const QString block = TsMkTag(1, group, groupText);
    if (r < 0) // the root's closing tag is lost: put it back after the new group
        return t + (t.endsWith('\n') ? "" : kCrLf) + block + "</" + kRoot + ">";
    return t.left(r) + block + t.mid(r);
}

QString yIni::groupOf(const QString& text, const QString& group, bool* found)
{
    const int o = text.indexOf("<" + group + ">");
    const int c = text.indexOf("</" + group + ">");
    *found = o >= 0 && c >= 0 && o <= c;
    if (!*found)
        return QString();
    const int start = o + int(group.size()) + 2;
    const QString v = text.mid(start, c - start);
    return v.size() >= 5 ? v.mid(2, v.size() - 5) : QString();
}

void yIni::SetGtx()
{
    m_text = spliceGroup(m_text, m_group, m_groupText);
    m_changed.insert(m_group);
}

void yIni::SetTxt()
{
    bool ok = false;
    SetTxt(ok);
    if (!ok && !m_path.isEmpty())
        Prompt::MsgBox("設定ﾌｧｲﾙに書き込めませんでした\n" + m_path, Prompt::Exclamation);
}

void yIni::SetTxt(bool& bOk)
{
    if (m_path.isEmpty())
        return;
    // When another running copy has written the file since we read it, write our
    // changed groups into its text instead of overwriting its settings.
    QString out = m_text;
    QString disk;
    if (Codec::readSjisFile(m_path, disk) && disk != m_loaded && !disk.split('\n').first().remove('\r').isEmpty()) {
        out = disk;
        for (const QString& g : std::as_const(m_changed)) {
            bool found = false;
            const QString gt = groupOf(m_text, g, &found);
            if (found)
                out = spliceGroup(out, g, gt);
        }
    }
    bOk = Codec::writeFileAtomic(m_path, Codec::toSjis(out));
    if (bOk) {
        m_text = out;
        m_loaded = out;
        m_changed.clear();
    }
}
