// The static HTML export's driver: the export folder, the shared files, removing
// the previous run's files, the run itself, upload and showing the result.
#include "publish/export/HtmOut.h"

#include "platform/base/Codec.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptEnding.h"
#include "core/HomeSettings.h"
#include "core/zKtl.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "core/shared/yIni.h"
#include "platform/base/FailStep.h"
#include "publish/converter/PageList.h"
#include "publish/site/SiteFolders.h"
#include "publish/site/SiteUpload.h"
#include "publish/converter/yHtm.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <unistd.h>

namespace {
// Marks a folder as a build of ours, which a later run may clear.
const QString kStageMark = QStringLiteral(".mivory-staging");

// An entry named in skip, or below a folder named there.
bool skipped(const QString& rel, const QSet<QString>& skip)
{
    if (skip.isEmpty())
        return false;
    for (qsizetype s = rel.indexOf('/'); s >= 0; s = rel.indexOf('/', s + 1))
        if (skip.contains(rel.left(s)))
            return true;
    return skip.contains(rel);
}

// A folder is made anew, a file appears as a hard link (a copy where the file
// system has none).
bool carry(const QFileInfo& fi, const QString& t)
{
    const QString f = fi.filePath();
    return fi.isDir() && !fi.isSymLink()
        ? QDir().mkpath(t)
        : ::link(QFile::encodeName(f).constData(), QFile::encodeName(t).constData()) == 0 || QFile::copy(f, t);
}

// Every file of from appears in to as a hard link (a copy where the file system
// has none). Each file of a run replaces its name with a new file, so the old
// export never changes through the links. Entries in skip are left out.
bool cloneTree(const QString& from, const QString& to, const QSet<QString>& skip)
{
    const QDir src(from);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString rel = src.relativeFilePath(f);
        if (rel == kStageMark || skipped(rel, skip))
            continue;
        if (!carry(it.fileInfo(), to + '/' + rel))
            return false;
    }
    return true;
}

// The removal of the set the last run replaced, on a thread of its own.
std::future<void>& sweep()
{
    static std::future<void> f;
    return f;
}

bool marked(const QString& sFd) { return QFileInfo::exists(sFd + "/" + kStageMark); }

// A folder of ours: it holds our mark, or nothing but the temporary file of a
// mark whose writing a kill cut short (or nothing at all).
bool ours(const QString& sFd)
{
    if (marked(sFd))
        return true;
    const QStringList l = QDir(sFd).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return std::all_of(l.cbegin(), l.cend(),
                       [](const QString& f) { return f.startsWith(kStageMark + '.') && f.endsWith(".tmp"); });
}

// Removes a marked build of ours. The mark goes last, so that a removal cut
// short by a kill still leaves a folder the next run knows as ours and clears.
// Each entry goes under the named step, which tests fail to stand for a kill;
// false when it stopped part-way.
bool clearMarked(const QString& sFd, const QString& sStep = QString())
{
    QDir d(sFd);
    for (const QFileInfo& fi :
         d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (fi.fileName() == kStageMark)
            continue;
        if (!sStep.isEmpty() && FailStep::failed(sStep))
            return false;
        const bool ok =
            fi.isDir() && !fi.isSymLink() ? QDir(fi.filePath()).removeRecursively() : QFile::remove(fi.filePath());
        if (!ok)
            return false;
    }
    return (!marked(sFd) || QFile::remove(sFd + "/" + kStageMark)) && d.rmdir(sFd);
}

// The set a run replaced (in the stage folder st, marked) goes. Freeing thousands
// of files can take longer than writing them, so it goes under another name on a
// thread of its own: the stage's name is free at once, and a removal cut short by
// a kill leaves a marked folder that the next swap clears.
void sweepAside(const QString& st, const QString& sOld)
{
    if (QFileInfo::exists(sOld) && marked(sOld))
        clearMarked(sOld);
    if (QFileInfo::exists(sOld)
        || ::rename(QFile::encodeName(st).constData(), QFile::encodeName(sOld).constData()) != 0) {
        clearMarked(st);
        return;
    }
    sweep() = std::async(std::launch::async, [sOld] { clearMarked(sOld); });
}

// An entry of the earlier export into the new set: a folder with all it holds.
bool carryEntry(const QFileInfo& fi, const QString& sTo)
{
    if (!QDir().mkpath(QFileInfo(sTo).path()))
        return false;
    if (fi.isDir() && !fi.isSymLink())
        return carry(fi, sTo) && cloneTree(fi.filePath(), sTo, {});
    return carry(fi, sTo);
}

// The picture folder of a page file, beside it.
QString picsOf(const QString& sRel)
{
    return QDir::cleanPath(QFileInfo(sRel).path() + "/" + yHtm::PicFolderName(sRel));
}

// The local files a page, style sheet or script of the export (sRel, read from
// sPath) names, relative to the export folder: its links, pictures, scripts and
// style sheets, the pictures of a style sheet, the links a menu script writes,
// and the picture folder of a page it names.
QStringList namedFiles(const QString& sRel, const QString& sPath)
{
    static const QRegularExpression kText("\\.(html?|css|js)$", QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kPage("\\.html?$", QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kName("(?:href|src)\\s*=\\s*[\"']([^\"'<>\\s]*)|url\\(\\s*[\"']?([^\"')\\s]*)",
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList l;
    QString sText;
    if (!kText.match(sRel).hasMatch() || !Codec::readUtf8File(sPath, sText))
        return l;
    // What a script writes lands in the page that runs it, and every page of the
    // export lies in its top folder.
    const QString sDir = sRel.endsWith(".js", Qt::CaseInsensitive) ? QStringLiteral(".") : QFileInfo(sRel).path();
    for (auto it = kName.globalMatch(sText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A script writes "/" as "\/".
        QString r = m.captured(m.lastCapturedIndex()).replace(QStringLiteral("\\/"), QStringLiteral("/"));
        for (const QChar c : {QChar('#'), QChar('?')})
            if (const qsizetype at = r.indexOf(c); at >= 0)
                r.truncate(at);
        r = QUrl::fromPercentEncoding(r.toUtf8());
        // An address with a scheme or from the root is not a file of the export.
        if (r.isEmpty() || r.startsWith('/') || r.contains(':'))
            continue;
        const QString p = QDir::cleanPath(sDir + "/" + r);
        if (p == ".." || p.startsWith("../"))
            continue;
        l << p;
        if (kPage.match(p).hasMatch())
            l << picsOf(p);
    }
    return l;
}

const QStringList kCmn = {"page-fx.css", "page-el.css", "minus.gif", "plus.gif", "none.gif", "back.gif", "menu.js"};

// The converter writes page links into the export folder with the plain page
// document type; its site values come back when the run ends.
struct ConverterForRun {
    yHtm& h = yHtm::inst();
    QString sPgFd = h.sPgFd;
    int iDtd = h.iDtd;
    ConverterForRun(const QString& sFd)
    {
        h.sPgFd = sFd + "/";
        h.iDtd = 0;
    }
    ~ConverterForRun()
    {
        h.sPgFd = sPgFd;
        h.iDtd = iDtd;
    }
};
} // namespace

QString HtmOut::Folder() { return gUsrFd + "Htm/" + gDbNm; }

bool HtmOut::TopNameOk(const QString& sNm)
{
    return sNm.isEmpty()
        || (QFileInfo(sNm).fileName() == sNm && !sNm.contains('\\') && sNm != "." && sNm != ".."
            && !sNm.startsWith('.'));
}

void HtmOut::Msg(const QString& s) const
{
    if (m_host.showMsg)
        m_host.showMsg(s);
}

bool HtmOut::Fail(const QString& sWhy)
{
    Prompt::MsgBox("HTM出力できませんでした｡\n" + sWhy, Prompt::Exclamation);
    return false;
}

bool HtmOut::HtmFld()
{
    sFd = Folder();
    if (!QFileInfo(sFd).isDir()) {
        if (!QDir().mkpath(sFd))
            return false;
        Msg(sFd + "を作成しました");
    }
    return PageList::MarkPlaced();
}

bool HtmOut::HtmCmn()
{
    const QString sSrc = gUsrFd + "Htm/Moto/cmn";
    SiteFolders::CpyFld(SiteFolders::ShippedHtm() + "/cmn", sSrc);
    const QString sDst = sFd + "/cmn";
    if (!QFileInfo(sDst).isDir()) {
        if (!QDir().mkpath(sDst))
            return Fail(sDst + " を作成できません｡");
        Msg(sDst + "を作成しました");
    }
    for (const QString& f : kCmn) {
        aWritten << "cmn/" + f;
        if (QFileInfo::exists(sDst + "/" + f))
            continue;
        if (!QFileInfo::exists(sSrc + "/" + f)) {
            Prompt::MsgBox(sSrc + "/" + f + " Not Found");
            return false;
        }
        // A full disk: the run stops, and says why.
        if (!QFile::copy(sSrc + "/" + f, sDst + "/" + f))
            return Fail(sDst + "/" + f + " を書き込めません｡");
    }
    return true;
}

bool HtmOut::WriteFile(const QString& sRel, const QString& sText)
{
    aWritten << sRel;
    return !FailStep::failed(QStringLiteral("htm-page")) && Codec::writeUtf8File(sFd + "/" + sRel, sText, true);
}

// Only what an earlier export wrote goes: files the user keeps in the folder
// (the site icon, notes, an upload setting) stay.
QStringList HtmOut::PrevList(const QString& sFd, bool& bHave)
{
    QString sList;
    bHave = Codec::readUtf8File(sFd + "/" + ListFile(), sList);
    QStringList l;
    for (const QString& ln : sList.split('\n', Qt::SkipEmptyParts)) {
        const QString sRel = ln.trimmed();
        if (!(sRel.isEmpty() || sRel.startsWith('/') || sRel.contains("..") || sRel.contains('\\')))
            l << sRel;
    }
    return l;
}

void HtmOut::DelPrevious()
{
    bool bHave = false;
    const QStringList aPrev = PrevList(sFd, bHave);
    if (!bHave)
        return;
    QDir root(sFd);
    for (const QString& sRel : aPrev) {
        const QString p = root.filePath(sRel);
        const QFileInfo fi(p);
        if (fi.isDir() && !fi.isSymLink())
            QDir(p).removeRecursively();
        else if (fi.exists() || fi.isSymLink())
            QFile::remove(p);
    }
    root.rmdir("cmn");
    QFile::remove(sFd + "/" + ListFile());
}

// A build left by a killed run goes; a folder of that name that is not ours
// (another database's export) is never touched. The stage is made with its mark
// under another name and then takes its own, so that whatever a kill leaves is
// a folder of ours.
bool HtmOut::Stage(const QString& sLive, const QSet<QString>& skip)
{
    const QString st = StageFolder(sLive), sMk = MakingFolder(sLive);
    for (const QString& f : {sMk, st})
        if (QFileInfo::exists(f) && (!ours(f) || !clearMarked(f, QStringLiteral("htm-clear"))))
            return false;
    return QDir().mkpath(sMk) && !FailStep::failed(QStringLiteral("htm-stage"))
        && Codec::writeFileAtomic(sMk + "/" + kStageMark, {})
        && ::rename(QFile::encodeName(sMk).constData(), QFile::encodeName(st).constData()) == 0
        && cloneTree(sLive, st, skip);
}

// The whole new set takes the export folder's place in one step; the old one
// is marked first, so that a kill before it is removed leaves a folder the next
// run clears.
bool HtmOut::Swap(const QString& sLive)
{
    const QString st = StageFolder(sLive);
    if (FailStep::failed(QStringLiteral("htm-swap")) || !Codec::writeFileAtomic(sLive + "/" + kStageMark, {}))
        return false;
    const QByteArray live = QFile::encodeName(sLive), stage = QFile::encodeName(st);
    if (::renameat2(AT_FDCWD, stage.constData(), AT_FDCWD, live.constData(), RENAME_EXCHANGE) != 0) {
        // A file system without the exchange: the old set steps aside first.
        const QString sOld = OldFolder(sLive);
        if (QFileInfo::exists(sOld) && !(marked(sOld) && clearMarked(sOld)))
            return false;
        const QByteArray old = QFile::encodeName(sOld);
        if (::rename(live.constData(), old.constData()) != 0)
            return false;
        if (::rename(stage.constData(), live.constData()) != 0) {
            ::rename(old.constData(), live.constData());
            return false;
        }
        clearMarked(sOld);
    }
    QFile::remove(sLive + "/" + kStageMark);
    sweepAside(st, OldFolder(sLive));
    return true;
}

void HtmOut::EndSweep()
{
    if (sweep().valid())
        sweep().get();
}

bool HtmOut::KeepsOld(const Row& r) const
{
    return r.iHogo == 1
        && Prompt::MsgBox(r.sCap + " のﾍﾟｰｼﾞは Htm出力保護が指定されていますが、新しくHtm出力してよいですか",
                          Prompt::YesNo | Prompt::Question)
        != Prompt::Yes;
}

// A file the user chose to keep stays in the new set, with its pictures, even
// where the earlier export's files were to be removed first; so do the files of
// the earlier export it names (the tree menu's style sheets and scripts in a
// frame set, say), and what those name, where the new set has none of its own.
// False, after saying which, when one of them could not be brought in: the new
// set would replace the earlier export without it.
bool HtmOut::CarryKept()
{
    if (m_sLive.isEmpty())
        return true;
    QStringList todo;
    for (const QString& f : std::as_const(m_aKept))
        todo << f << picsOf(f);
    const qsizetype nKept = todo.size();
    QSet<QString> seen;
    for (qsizetype i = 0; i < todo.size(); ++i) {
        const QString sRel = todo.at(i);
        if (seen.contains(sRel))
            continue;
        seen.insert(sRel);
        const QFileInfo fi(m_sLive + "/" + sRel);
        const QString sTo = sFd + "/" + sRel;
        const bool bThere = QFileInfo::exists(sTo);
        // A named file the new set has is the new set's, or the user's own.
        if (!fi.exists() || (bThere && i >= nKept))
            continue;
        if (!bThere && (FailStep::failed(QStringLiteral("htm-carry")) || !carryEntry(fi, sTo)))
            return Fail(sTo + " を書き込めません｡");
        aWritten << sRel;
        if (fi.isFile() && !fi.isSymLink())
            todo << namedFiles(sRel, fi.filePath());
    }
    return true;
}

void HtmOut::SaveList() const
{
    QStringList l = aWritten;
    for (const QString& f : aWritten) {
        const QString sPic = yHtm::PicFolderName(f);
        if (QFileInfo(sFd + "/" + sPic).isDir())
            l << sPic;
    }
    l.removeDuplicates();
    Codec::writeUtf8File(sFd + "/" + ListFile(), l.join('\n') + '\n', false);
}

bool HtmOut::Run(const HtmOpts& o)
{
    if (o.iRet == 0)
        return true;
    if (!TopNameOk(o.sTpNm)) {
        Prompt::MsgBox("最初のﾍﾟｰｼﾞの名前には､ﾌｫﾙﾀﾞを含まないﾌｧｲﾙ名を指定して下さい｡\n" + o.sTpNm, Prompt::Exclamation);
        return false;
    }
    EndSweep();
    if (!HtmFld())
        return Fail(Folder() + " を作成できません｡");
    sTpNm = o.sTpNm;
    bTopPage = o.iRet == 1;
    aWritten.clear();
    m_aKept.clear();
    m_kids.clear();
    m_nVisible.clear();
    m_bCounted = false;
    yHtm::inst().E_Opt(o.iLout == 2 ? 1 : 0, 0);
    const QVariantList top =
        zSvr::inst().R_Row("Select noLfC, szDoc From tbTree Where noLfP = 0 And boHide = 0 Order By inSrt");
    nTop = top.value(0).toInt();
    sTopCap = top.value(1).toString();
    if (o.iRet != 3) {
        const bool bDel = o.bDel && QFileInfo::exists(sFd + "/" + ListFile())
            && (o.bAsked
                || Prompt::MsgBox(sFd + " にある前回のHTM出力のﾌｧｲﾙを削除してから書き込みます｡よろしいですか",
                                  Prompt::YesNo | Prompt::Question)
                    == Prompt::Yes);
        // The run builds beside the export: an interrupted or failed run leaves
        // the previous export whole.
        const QString sLive = sFd;
        // What the emptying would remove at once is not brought into the stage.
        QSet<QString> skip;
        if (bDel) {
            bool bHave = false;
            const QStringList aPrev = PrevList(sLive, bHave);
            skip = QSet<QString>(aPrev.cbegin(), aPrev.cend());
            skip.remove(ListFile());
        }
        if (!Stage(sLive, skip))
            return Fail(StageFolder(sLive) + " を作成できません｡");
        sFd = StageFolder(sLive);
        m_sLive = sLive;
        if (bDel)
            DelPrevious();
        m_bIcon = QFileInfo::exists(sFd + "/favicon.ico");
        gHtmLst.clear();
        gHtmMap.clear();
        if (o.iRet == 1 && !sTpNm.isEmpty() && nTop != 0) {
            gHtmLst = QString::number(nTop) + '\t' + sTpNm + '\r';
            gHtmMap.insert(nTop, sTpNm);
        }
        bool ok = false;
        {
            Codec::SyncBatch batch;
            {
                ConverterForRun conv(sFd);
                PageList::ReadWalk reads;
                ok = o.iRet == 1 ? HtmTree(m_bIcon, o.iLout == 0) : HtmFrame(m_bIcon);
            }
            // Ended meanwhile: the stage goes and the export stays as it was.
            ok = ok && !Prompt::Ending();
            // Nothing converts any more: what the user kept comes in as it was.
            ok = ok && CarryKept();
            SaveList();
            // The whole set reaches the disk before it takes the export's place.
            if (ok && !batch.finish())
                ok = Fail(sFd + " を書き込めません｡");
        }
        if (ok && !Swap(sLive))
            ok = Fail(sLive + " を置き換えられません｡");
        sFd = sLive;
        m_sLive.clear();
        if (!ok) {
            clearMarked(StageFolder(sLive));
            return false;
        }
        if (o.iFtp == 0 && o.bOpen)
            yIni::inst().W_ExpFd(sFd + "/"
                                     + (o.iRet == 2 ? (sTpNm.isEmpty() ? "frame.htm" : sTpNm)
                                                    : (sTpNm.isEmpty() ? FileOf(0, nTop, 0) : sTpNm)),
                                 true);
    }
    if (o.iFtp == 1 && !zKtl::inst().ActSync(o.sSync))
        return Fail("転送できませんでした｡");
    // The list of the export's own files is ours, not the site's.
    if (o.iFtp == 2 && !SiteUpload::Mirror(o.sSync, sFd, o.sPwd, {"^\\" + ListFile() + "$"}))
        return Fail("転送できませんでした｡");
    if (o.iFtp != 0)
        Show();
    return true;
}

void HtmOut::Show() const
{
    QString sUrl = gHmUrl;
    if (!sUrl.isEmpty() && !sUrl.endsWith('/'))
        sUrl += '/';
    yIni::inst().W_HtmView(sUrl + (sTpNm.isEmpty() ? QString::number(nTop) + ".htm" : sTpNm));
}

// --- Tree rows ---------------------------------------------------------------------

QList<HtmOut::Row> HtmOut::Children(qint32 nPar, int iCod, bool bOrigOnly)
{
    const quint64 key = quint64(quint32(nPar)) << 2 | (iCod == 1 ? 1 : 0) | (bOrigOnly ? 2 : 0);
    const auto it = m_kids.constFind(key);
    if (it != m_kids.cend())
        return *it;
    const QString sQ = QString("Select T.noLfC, T.szDoc, D.boCod, T.boLnk, T.boHogo From tbTree T, msDoc D"
                               " Where T.noLfC = D.noDoc And T.noLfP = ? And T.boHide = 0%1 Order By %2")
                           .arg(bOrigOnly ? " And T.boLnk = 0" : "", iCod == 1 ? "D.dyUdt Desc" : "T.inSrt");
    const zAry a = zSvr::inst().R_Ary(sQ, {nPar});
    QList<Row> l;
    for (const QVariantList& r : a.rows)
        l.append(
            Row{r.value(0).toInt(), r.value(1).toString(), r.value(2).toInt(), r.value(3).toInt(), r.value(4).toInt()});
    m_kids.insert(key, l);
    return l;
}

int HtmOut::VisibleChildren(qint32 nPg)
{
    if (!m_bCounted) {
        m_bCounted = true;
        const zAry a = zSvr::inst().R_Ary("Select noLfP, Count(*) From tbTree Where boHide = 0 Group By noLfP");
        for (const QVariantList& r : a.rows)
            m_nVisible.insert(r.value(0).toInt(), r.value(1).toInt());
    }
    return m_nVisible.value(nPg);
}

// The converter's rule, so that a page link in a body leads to the file written.
QString HtmOut::FileOf(qint32 nPar, qint32 nPg, int iLnk) const
{
    if (bTopPage && nPg == nTop && !sTpNm.isEmpty() && iLnk == 0)
        return sTpNm;
    return yHtm::inst().HsFName(QString::number(nPar), QString::number(nPg), iLnk, true);
}
