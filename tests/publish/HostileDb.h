#pragma once
// One database of hostile pages for every output of the publishing tests, built
// by the program's own builder from demo sources written here: script, quotes,
// "&", "#", "?", "%", ".." and non-ASCII in titles, captions and tooltips; a deep
// chain; a page under two parents; a placement cycle and a link cycle; a picture
// with transparency; a page holding a table, a text frame and a picture; a link
// to a local file whose name needs encoding; every kind of picture a page can
// hold (PNG, JPEG, GIF, one picture in two pages, a page whose pictures go out
// as PNG).
#include "DbFixture.h"
#include "HtmFixture.h"
#include "platform/text/TxEngine.h"

#include <QBuffer>
#include <QImage>
#include <QMap>

namespace HostileDb {

constexpr qint32 kTop = 3001;
constexpr qint32 kRich = 3002; // table, text frame, transparent picture
constexpr qint32 kLinks = 3003; // link cycle with kRich, the chain below it
constexpr qint32 kTwoParents = 3004; // under kTop, and as a link placement under kRich
constexpr qint32 kChain = 3010; // 3010..3021, each below the one before
constexpr qint32 kChainEnd = 3021; // holds a link placement of kLinks: a cycle

// Pictures: kRich holds the transparent PNG, a JPEG and a GIF; kLinks the same
// JPEG (one picture in two pages); kTwoParents, whose pictures go out as PNG,
// the JPEG and the GIF.
constexpr qint32 kPicsAsPng = kTwoParents;
// The distinct pictures each page with pictures shows.
inline QMap<qint32, int> pictureCounts() { return {{kRich, 3}, {kLinks, 1}, {kPicsAsPng, 2}}; }

// The text that every title, caption and tooltip carries.
inline QString hostile() { return "<script>alert(1)</script> \"q\" 'a' & #1 ?x=1 %41 ../.. 日本語"; }

// The local file that a page links to.
inline QString linkedFile() { return gUsrFd + "files/file #1?%.txt"; }

namespace detail {
inline bool write(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

inline QString page(const QString& title, const QString& body)
{
    return "title: " + title + "\ndate: 2025/01/01 09:00:00\n---\n" + body;
}

// A small picture whose left half is fully transparent and the rest half so.
inline bool alphaPicture(const QString& path)
{
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(QColor(0, 128, 255, 128));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            img.setPixelColor(x, y, QColor(0, 0, 0, 0));
    return QDir().mkpath(QFileInfo(path).path()) && img.save(path, "PNG");
}

inline bool writeSources(const QString& src)
{
    const QString h = hostile();
    bool ok = alphaPicture(src + "/pages/alpha.png") && write(linkedFile(), "linked");
    ok = ok
        && write(src + "/pages/3001.txt",
                 page("Top " + h,
                      "# 見出し " + h + "\n本文 {tip:" + h
                          + "|説明 <b>} と {tag:3002|表 #1?% へ} と {tag:3021|深い所へ}\n"
                          + "{link:https://example.com/a?b=1&c=%20#frag|外 \"site\" & 'x'}\n" + "{link:" + linkedFile()
                          + "|ファイル #1?%}\n"));
    ok = ok
        && write(src + "/pages/3002.txt",
                 page("表 " + h,
                      "## 表と枠と絵\n| a <b> & | \"c\" 'd' |\n| #1 ?x | %41 .. |\n[picture:alpha.png]\n"
                      "{tag:3003|戻る ..}\n"));
    ok = ok && write(src + "/pages/3003.txt", page("..\\.. " + h, "{tag:3002|表へ} {tag:3001|最初へ}\n"));
    ok = ok && write(src + "/pages/3004.txt", page("二つの親 " + h, "二つの親の下のページ\n"));
    QString tree = "0 3001\n3001 3002\n3001 3003\n3001 3004\n3002 3004 L\n3003 3010\n";
    for (qint32 n = kChain; n <= kChainEnd; ++n) {
        ok =
            ok && write(src + QString("/pages/%1.txt").arg(n), page(QString("段 %1 ").arg(n - kChain + 1) + h, "段\n"));
        if (n > kChain)
            tree += QString("%1 %2\n").arg(n - 1).arg(n);
    }
    tree += QString("%1 %2 L\n").arg(kChainEnd).arg(kLinks);
    return ok && write(src + "/tree.txt", tree)
        && write(src + "/site.txt", "3001 title: Site " + h + "\n3001 template: tpl-fx.htm\n");
}

inline QByteArray jpegPicture()
{
    QImage img(12, 8, QImage::Format_RGB32);
    img.fill(QColor(200, 120, 40));
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    return b;
}

// One red pixel (Qt writes no GIF).
inline QByteArray gifPicture()
{
    return QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00"
                      "\x01\x00\x00\x02\x02\x44\x01\x00;",
                      35);
}

// The pictures of the pages that hold them, through the engine as a paste would.
inline bool addPictures()
{
    zSvr& db = zSvr::inst();
    const QList<std::pair<qint32, QList<QByteArray>>> pics = {
        {kRich, {jpegPicture(), gifPicture()}}, {kLinks, {jpegPicture()}}, {kPicsAsPng, {jpegPicture(), gifPicture()}}};
    for (const auto& [no, list] : pics) {
        ptext::TxEngine eng;
        if (!eng.load(db.R_Val("Select obDoc From msDoc Where noDoc = ?", {}, {no}).toByteArray(), ptext::FmtDoc))
            return false;
        for (const QByteArray& b : list)
            if (eng.insertPictureData(b, eng.textLength()) <= 0)
                return false;
        if (!TestSupport::plantPages(db, "Update msDoc Set obDoc = ? Where noDoc = ?", {eng.save(ptext::FmtDoc), no}))
            return false;
    }
    // The site setting "pictures as PNG", and the mark the outputs read, which the
    // site build and the book recompute from that setting.
    return db.D_ExeSqB("Insert Into tbHtm (noDoc, inPng) Values (?, 2)", {kPicsAsPng})
        && TestSupport::plantPages(db, "Update msDoc Set boPng = 1 Where noDoc = ?", {kPicsAsPng});
}

// The rich page gets a text frame, through the engine as the editor would.
inline bool addTextFrame()
{
    zSvr& db = zSvr::inst();
    ptext::TxEngine eng;
    if (!eng.load(db.R_Val("Select obDoc From msDoc Where noDoc = ?", {}, {kRich}).toByteArray(), ptext::FmtDoc))
        return false;
    eng.setSelection(eng.textLength(), 0);
    const int fr = eng.insertFrame(-1, 2, 0, 0, 3000, 2000, 3, 100, 100, 100, 100);
    eng.activateFrame(fr);
    eng.setSelText("枠の中 " + hostile());
    eng.activateFrame(0);
    return TestSupport::plantPages(db, "Update msDoc Set obDoc = ? Where noDoc = ?", {eng.save(ptext::FmtDoc), kRich});
}
} // namespace detail

// Builds the database "hostile" in the user-data folder and opens it in place of
// the open one. False, with the reason in err, when it could not.
inline bool open(QString& err)
{
    zSvr::inst().D_Close();
    defaultFormats();
    const QString src = gUsrFd + "hostile-src";
    const QString db = gUsrFd + "Dbs/hostile.txdb";
    QDir(src).removeRecursively();
    QFile::remove(db);
    if (!detail::writeSources(src)) {
        err = "the hostile sources could not be written";
        return false;
    }
    if (!DemoDb::Build(db, src, err))
        return false;
    err = "the hostile database does not open";
    if (!zSvr::inst().D_StDcDb(db))
        return false;
    err = "the text frame could not be added";
    if (!detail::addTextFrame())
        return false;
    err = "the pictures could not be added";
    return detail::addPictures();
}

} // namespace HostileDb
