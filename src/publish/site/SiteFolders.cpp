#include "publish/site/SiteFolders.h"
#include "core/shared/SiteFd.h"

#include "core/shared/Globals.h"
#include "core/zSvr.h"
#include "platform/base/Codec.h"
#include "platform/base/Prompt.h"
#include "platform/base/RegularFile.h"
#include "publish/converter/yHtm.h"
#include "publish/site/HeadPicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#ifndef MIVORY_RESOURCE_DIR
#define MIVORY_RESOURCE_DIR ""
#endif

namespace SiteFolders {

namespace {
// A title picture is a small PNG; the bound only keeps a wrong file from
// being read whole.
constexpr qint64 kMaxPicture = 64ll << 20;

// The picture's bytes, empty when it is no regular file within the bound.
QByteArray fileBytes(const QString& sFL)
{
    QByteArray b;
    RegularFile::read(sFL, b, kMaxPicture);
    return b;
}

// What the user is told of a title picture that is not read.
QString unreadTitle(const QString& sFL, RegularFile::Result r)
{
    if (r == RegularFile::Result::NotRegular)
        return QStringLiteral("ｻｲﾄのﾀｲﾄﾙ画像 %1 は通常のﾌｧｲﾙではないため、読み込まずにそのままにしました").arg(sFL);
    if (r == RegularFile::Result::TooLarge)
        return QStringLiteral("ｻｲﾄのﾀｲﾄﾙ画像 %1 は大きすぎるため、読み込まずにそのままにしました").arg(sFL);
    return QStringLiteral("ｻｲﾄのﾀｲﾄﾙ画像 %1 を読み込めませんでした").arg(sFL);
}

// A template site an earlier version seeded holds the title picture that version
// shipped, which every site copied from it would show: it goes, the user's stays.
void dropShippedTitle(const QString& sMoto)
{
    const QString sFL = sMoto + "/cmn/title.png";
    if (HeadPicture::ShippedEarlier(fileBytes(sFL)))
        QFile::remove(sFL);
}
} // namespace

QString Shipped(const QString& sSub)
{
    // Beside the installed program first, then the source tree the program was built from.
    const QString sInst = QDir(QCoreApplication::applicationDirPath()).filePath("../share/mivory/" + sSub);
    if (QFileInfo(sInst).isDir())
        return QDir::cleanPath(sInst);
    const QString env = qEnvironmentVariable("MIVORY_SOURCE_DIR");
    return (env.isEmpty() ? QString(MIVORY_RESOURCE_DIR) : env + "/resources") + "/" + sSub;
}

QString ShippedSite() { return Shipped("site/Moto"); }

QString ShippedHtm() { return Shipped("htm/Moto"); }

// An empty folder is seeded like a missing one: an earlier set-up may have made
// it from a missing source, and there is nothing of the user's in it to keep.
bool CpyFld(const QString& sSrc, const QString& sDst)
{
    if (QFileInfo(sDst).isDir() && !QDir(sDst).isEmpty())
        return true;
    if (!QDir().mkpath(sDst))
        return false;
    bool ok = true;
    for (const QString& f : QDir(sSrc).entryList(QDir::Files)) {
        QFile::remove(sDst + "/" + f);
        ok = QFile::copy(sSrc + "/" + f, sDst + "/" + f) && ok;
    }
    return ok;
}

bool SeedMoto()
{
    const QString sSrc = ShippedSite(), sDst = gUsrFd + "Site/Moto";
    dropShippedTitle(sDst);
    // Without the shipped template there is nothing to seed: no empty template.
    if (!QFileInfo(sSrc).isDir())
        return false;
    bool ok = CpyFld(sSrc, sDst);
    for (const char* d : {"cmn", "pub", "Template"})
        ok = CpyFld(sSrc + "/" + d, sDst + "/" + d) && ok;
    return ok;
}

bool HasTemplate(const QString& sSite) { return !QDir(sSite + "/Template").entryList(QDir::Files).isEmpty(); }

bool SetSiteFld(bool bOrCaption)
{
    const QString sSrc = gUsrFd + "Site/Moto", sDst = SiteFd();
    // A database that was opened, not made in the program, meets no template site yet.
    if (!HasTemplate(sSrc))
        SeedMoto();
    else
        dropShippedTitle(sSrc);
    if (!HasTemplate(sSrc)) {
        Prompt::MsgBox(QStringLiteral("ｻｲﾄのﾃﾝﾌﾟﾚｰﾄが見つからないため、ｻｲﾄのﾌｫﾙﾀﾞを用意できませんでした") + '\n' + sSrc
                           + "/Template/\n" + ShippedSite() + "/Template/",
                       Prompt::Exclamation);
        return false;
    }
    bool ok = CpyFld(sSrc, sDst);
    for (const char* d : {"cmn", "pub", "Template"})
        ok = CpyFld(sSrc + "/" + d, sDst + "/" + d) && ok;
    if (!ok)
        Prompt::MsgBox(QStringLiteral("ｻｲﾄのﾌｫﾙﾀﾞ(") + sDst + QStringLiteral(")にﾃﾝﾌﾟﾚｰﾄを複写できませんでした"),
                       Prompt::Exclamation);
    else
        TitlePicture(bOrCaption);
    return ok;
}

bool TitlePicture(bool bOrCaption)
{
    const QString sCmn = SiteFd() + "/cmn", sFL = sCmn + "/title.png";
    zSvr& db = zSvr::inst();
    const QVariantList top =
        db.R_Row(QStringLiteral("Select noLfC, szDoc From tbTree Where COALESCE(boHide, 0) = 0 And noLfP = 0"
                                " Order By inSrt"));
    if (top.isEmpty())
        return true;
    const QString sTitle =
        db.R_Val(QStringLiteral("Select szTtl From tbHtm Where noDoc = ?"), QString(), {top.value(0)})
            .toString()
            .trimmed();
    const QString sCaption = top.value(1).toString().trimmed();
    const QString sDraw = !sTitle.isEmpty() ? sTitle : bOrCaption ? sCaption : QString();
    QByteArray png;
    const RegularFile::Result r = RegularFile::read(sFL, png, kMaxPicture);
    if (r != RegularFile::Result::Read && r != RegularFile::Result::Missing) {
        // Whatever stands there under the picture's name is left as it is.
        Prompt::MsgBox(unreadTitle(sFL, r), Prompt::Exclamation);
        return false;
    }
    if (r == RegularFile::Result::Read) {
        // Only a picture this program drew follows the title; any other is the user's.
        QString sFrom;
        if (!HeadPicture::ShippedEarlier(png)
            && (!HeadPicture::DrawnFrom(png, {sTitle, sCaption}, sFrom) || sFrom == sDraw))
            return true;
    }
    if (sDraw.isEmpty())
        return true;
    png = HeadPicture::TitlePng(sDraw);
    return !png.isEmpty() && QDir().mkpath(sCmn) && Codec::writeFileAtomic(sFL, png);
}

void AddHtmCol()
{
    zSvr& db = zSvr::inst();
    QSet<QString> have;
    for (const QString& c : db.DbColumns("msDoc"))
        have.insert(c.toLower());
    bool ok = false;
    qint64 n = 0;
    for (const char* c : {"saTgs TEXT", "txHd TEXT", "txBd TEXT", "dyHtm TIMESTAMP"})
        if (!have.contains(QString::fromLatin1(c).section(' ', 0, 0).toLower()))
            db.D_ExeSq(QString("Alter Table msDoc Add ") + c, ok, n, true);
}

} // namespace SiteFolders
