#pragma once
// The converter's program-wide inputs as a freshly opened database gives them:
// the default user text formats and line spacing, no page-file list; and the
// golden files.
#include "core/HomeSettings.h"
#include "core/UserTextFormat.h"
#include "TestSupport.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "mainwin/DemoDb.h"
#include "platform/text/TxZip.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

inline void defaultFormats()
{
    for (int i = 0; i < 8; ++i)
        gUsFmt[size_t(i)] = Frmt::DefFmt(i);
    gUsLsp = 1.2f;
    gHtmLst.clear();
    gHtmMap.clear();
}

// A golden file of these tests, as text.
inline QString golden(const QString& name)
{
    return QString::fromUtf8(TestSupport::readFile(TestSupport::sourceDir() + "/tests/publish/golden/" + name));
}

// The demo database in a fresh user-data folder below home, opened; false with
// the reason in err when it could not be built.
inline bool openDemoDb(const QString& home, QString& err)
{
    defaultFormats();
    gUsrFd = home + "/";
    gWkFd = gUsrFd + "Wrk/";
    QDir().mkpath(gWkFd);
    QDir().mkpath(gUsrFd + "Dbs");
    const QString db = gUsrFd + "Dbs/demo.txdb";
    if (!DemoDb::Build(db, QString(), err))
        return false;
    err = "the demo database does not open";
    return zSvr::inst().D_StDcDb(db);
}

// The body of a demo page source file (the text after its "---" line).
inline QString demoBody(const QString& sPage)
{
    const QString t = QString::fromUtf8(TestSupport::readFile(sPage));
    const int s = int(t.indexOf("\n---\n"));
    return s < 0 ? QString() : t.mid(s + 5);
}

// The picture files (PNG, JPEG, GIF) a page names in its src and href
// attributes, as absolute clean paths.
inline QSet<QString> picturesNamed(const QString& page)
{
    static const QRegularExpression ref("(?:src|href)\\s*=\\s*[\"']([^\"'#?]+)",
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression pic("\\.(png|jpe?g|gif)$", QRegularExpression::CaseInsensitiveOption);
    QSet<QString> out;
    const QString text = QString::fromUtf8(TestSupport::readFile(page));
    for (auto it = ref.globalMatch(text); it.hasNext();) {
        const QString target = QUrl::fromPercentEncoding(it.next().captured(1).toUtf8());
        if (!target.contains(':') && pic.match(target).hasMatch())
            out.insert(QDir::cleanPath(QFileInfo(page).absolutePath() + "/" + target));
    }
    return out;
}

// An output's pictures against its pages: each picture file under folder (but
// in the sub-folders skipped) is named by a page, each picture a page names is
// there. One line per fault.
inline QStringList pictureFaults(const QString& folder, const QStringList& pages, const QStringList& skipped = {})
{
    QSet<QString> named;
    for (const QString& p : pages)
        named += picturesNamed(p);
    QStringList faults;
    const QDir root(QDir::cleanPath(folder));
    for (QDirIterator it(root.path(), {"*.png", "*.jpg", "*.jpeg", "*.gif"}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString f = QDir::cleanPath(it.next());
        const QString rel = root.relativeFilePath(f);
        if (!skipped.contains(rel.section('/', 0, 0)) && !named.contains(f))
            faults << rel + ": no page shows it";
    }
    for (const QString& f : std::as_const(named))
        if (!QFileInfo::exists(f))
            faults << root.relativeFilePath(f) + ": shown but not there";
    faults.sort();
    return faults;
}

// A Word document's pictures against its relationships: each file of word/media
// is named by a relationship the body uses, each picture the body shows is
// there. nShown gets the number of pictures the body shows. One line per fault.
inline QStringList docxPictureFaults(const QByteArray& docx, int& nShown)
{
    ptext::TxZipReader z(docx);
    QByteArray body, rels;
    nShown = 0;
    if (!z.read("word/document.xml", body) || !z.read("word/_rels/document.xml.rels", rels))
        return {"not a Word document: " + z.error()};
    static const QRegularExpression rel("<Relationship [^>]*Id=\"([^\"]+)\"[^>]*Target=\"media/([^\"]+)\"");
    static const QRegularExpression blip("r:embed=\"([^\"]+)\"");
    QHash<QString, QString> media; // relationship id -> file
    for (auto it = rel.globalMatch(QString::fromUtf8(rels)); it.hasNext();) {
        const auto m = it.next();
        media.insert(m.captured(1), "word/media/" + m.captured(2));
    }
    QStringList faults;
    QSet<QString> shown;
    for (auto it = blip.globalMatch(QString::fromUtf8(body)); it.hasNext();) {
        const QString id = it.next().captured(1);
        ++nShown;
        if (!media.contains(id) || !z.contains(media.value(id)))
            faults << id + ": shown but not there";
        shown.insert(media.value(id));
    }
    for (const QString& n : z.names().filter(QRegularExpression("^word/media/.")))
        if (!shown.contains(n))
            faults << n + ": no picture shows it";
    faults.sort();
    return faults;
}
