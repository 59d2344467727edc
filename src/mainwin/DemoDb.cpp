/*
 * Builds a sample document database from a folder of plain text: one file per page, tree.txt for
 * the placements and site.txt for the page titles and templates of the site output. Each page body
 * is typed into a text engine at its end, line by line, and the saved document, its plain text and
 * its tag list become one page row. Every helper that moves the selection puts the caret back at
 * the end of the text, because the next insertion relies on it. The page and tree sources are read
 * before the database file is created, and the rows are written in one transaction.
 */
#include "mainwin/DemoDb.h"

#include "core/UserTextFormat.h"
#include "core/zDbSchema.h"
#include "core/zDocRow.h"
#include "core/zSvr.h"
#include "mainwin/PageText.h"
#include "platform/text/TxEngine.h"
#include "publish/site/HeadPicture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>

#ifndef MIVORY_RESOURCE_DIR
#define MIVORY_RESOURCE_DIR ""
#endif

namespace {

struct Page {
    int no = 0;
    QString title;
    QDateTime date;
    bool dated = false;
    QString body;
};

// A missing file and an empty one both give an empty string. The page reader and the tree check
// reject that, while for the site settings it simply means no rows.
QString readUtf8(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool readPage(const QString& path, Page& p)
{
    const QString text = readUtf8(path);
    // The separator is five characters long, hence sep + 5. In "title: A\n---\nBody" sep is 8 and
    // the body starts at 13.
    const int sep = int(text.indexOf(QLatin1String("\n---\n")));
    if (sep < 0)
        return false;
    // The page number comes from the file name, "12.txt" giving 12. A name that is not a number
    // gives 0 and is rejected at the end.
    p.no = QFileInfo(path).baseName().toInt();
    p.body = text.mid(sep + 5);
    for (const QString& line : text.left(sep).split('\n')) {
        const QString key = line.section(':', 0, 0).trimmed();
        // Takes everything after the first colon, so the colons inside a time of day survive.
        const QString val = line.section(':', 1).trimmed();
        if (key == QLatin1String("title"))
            p.title = val;
        else if (key == QLatin1String("date"))
            p.date = QDateTime::fromString(val, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        else if (key == QLatin1String("dated"))
            p.dated = val == QLatin1String("yes");
    }
    return p.no > 0 && !p.title.isEmpty();
}

// Paragraph style i of the user text formats on the paragraph [from, to).
void applyStyle(ptext::TxEngine& eng, int from, int to, int i)
{
    const UserTextFormat f = Frmt::DefFmt(i);
    eng.setSelection(from, to - from);
    eng.setFontName(f.font);
    eng.setFontSize(f.size);
    eng.setBold(f.attr[0] != 0);
    eng.setTextColor(f.colour);
    eng.setAlignment(f.attr[1]);
    eng.setSelection(eng.textLength(), 0);
}

// Text with {tag:N|caption}, {link:target|caption} and {tip:text|caption}.
void insertRuns(ptext::TxEngine& eng, const QString& line)
{
    // Neither part can hold a closing brace, and the data cannot hold a bar. "See {tag:12|Start}."
    // becomes the text "See ", a field showing "Start" with the data "TG_12", and then ".". A
    // link's target is stored without a prefix.
    static const QRegularExpression field(QStringLiteral("\\{(tag|link|tip):([^|}]*)\\|([^}]*)\\}"));
    int at = 0;
    auto it = field.globalMatch(line);
    while (it.hasNext()) {
        const auto m = it.next();
        eng.setSelText(line.mid(at, m.capturedStart() - at));
        const QString kind = m.captured(1);
        const QString data = kind == QLatin1String("tag") ? "TG_" + m.captured(2)
            : kind == QLatin1String("tip")                ? "TP_" + m.captured(2)
                                                          : m.captured(2);
        eng.setFieldData(eng.insertField(m.captured(3)), data);
        eng.setSelection(eng.textLength(), 0);
        at = int(m.capturedEnd());
    }
    eng.setSelText(line.mid(at));
}

QByteArray pictureBytes(const QString& path)
{
    QImage img(path);
    if (img.isNull())
        return {};
    // Six times the size in both directions, 40 x 30 becoming 240 x 180. Qt's default fast
    // transformation does no smoothing, so pixel edges stay hard.
    img = img.scaled(img.width() * 6, img.height() * 6);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}

// Strips the mark from the line and returns the paragraph style's index, 3 for an unmarked line.
// Each mark includes its space, so "# " cannot match the start of "### " and the order of the list
// does not matter.
int styleOf(QString& line)
{
    static const QList<QPair<QString, int>> marks = {{"### ", 2}, {"## ", 1}, {"# ", 0}, {"! ", 4}, {"> ", 5}};
    for (const auto& m : marks)
        if (line.startsWith(m.first)) {
            line = line.mid(m.first.size());
            return m.second;
        }
    return 3;
}

// The first row sets the column count: a shorter row is filled with empty cells, and the surplus
// cells of a longer one are dropped. There must be at least one row.
void insertTable(ptext::TxEngine& eng, const QList<QStringList>& rows)
{
    const int cols = int(rows.first().size());
    if (!eng.insertTable(int(rows.size()), cols, eng.textLength()))
        return;
    const int t = eng.tableIds().last();
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < cols; ++c)
            eng.setCellText(t, r + 1, c + 1, rows[r].value(c));
    eng.setSelection(eng.textLength(), 0);
}

// Site output settings (site.txt): lines "page key: value", key title or template.
bool insertSiteSettings(zSvr& db, const QString& text)
{
    // Both settings of a page share one row, so they are gathered before anything is inserted. "3
    // title: Home" sets the title of page 3; a repeated key replaces the earlier value, and an
    // unknown key or a page number below 1 fails the whole build.
    QMap<int, QPair<QString, QString>> rows; // page: title, template
    for (const QString& raw : text.split('\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const int page = line.section(' ', 0, 0).toInt();
        const QString rest = line.section(' ', 1);
        const QString key = rest.section(':', 0, 0).trimmed(), val = rest.section(':', 1).trimmed();
        if (page <= 0 || (key != QLatin1String("title") && key != QLatin1String("template")))
            return false;
        (key == QLatin1String("title") ? rows[page].first : rows[page].second) = val;
    }
    bool ok = true;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        ok = ok
            && db.D_ExeSqB(QStringLiteral("Insert Into tbHtm (noDoc, szTtl, saTpl) Values (?, ?, ?)"),
                           {it.key(), it.value().first, it.value().second});
    return ok;
}

bool fail(QString& sErr, const QString& text)
{
    sErr = text;
    return false;
}

} // namespace

QString DemoDb::SourceDir()
{
    const QString env = qEnvironmentVariable("MIVORY_SOURCE_DIR");
    const QString root = env.isEmpty() ? QStringLiteral(MIVORY_RESOURCE_DIR) : env + "/resources";
    return root + "/demo";
}

void DemoDb::FillPage(ptext::TxEngine& eng, const QString& sBody, const QString& sPicDir)
{
    eng.clear();
    bool fresh = true; // the caret stands in an empty paragraph
    QList<QStringList> table;
    const QStringList lines = sBody.split('\n');
    // Runs one step past the last line. That extra empty line writes out a table that ends the
    // body.
    for (int n = 0; n <= lines.size(); ++n) {
        QString line = n < lines.size() ? lines[n].trimmed() : QString();
        if (line.startsWith('|')) {
            QStringList cells = line.mid(1).split('|');
            // A closing bar leaves one empty piece behind: "| a | b |" splits into a, b and an
            // empty string. Only that one is dropped, so "|a||" still has an empty second cell.
            if (!cells.isEmpty() && cells.last().trimmed().isEmpty())
                cells.removeLast();
            for (QString& c : cells)
                c = c.trimmed();
            table << cells;
            continue;
        }
        if (!table.isEmpty()) {
            if (!fresh)
                eng.setSelText(QStringLiteral("\n"));
            insertTable(eng, table);
            table.clear();
            fresh = true;
        }
        // Blank lines end a table but add no empty paragraph.
        if (line.isEmpty())
            continue;
        if (!fresh)
            eng.setSelText(QStringLiteral("\n"));
        fresh = false;
        // Taken after the line break, so the style set below covers this paragraph alone.
        const int from = eng.textLength();
        if (line.startsWith(QLatin1String("[picture:")) && line.endsWith(']')) {
            // Nine characters for "[picture:" and one for the bracket: "[picture:a.png]" has 15,
            // which leaves the 5 of "a.png".
            const QString file = line.mid(9, line.size() - 10).trimmed();
            eng.insertPictureData(pictureBytes(QDir(sPicDir).filePath(file)), from);
            eng.setSelection(eng.textLength(), 0);
            continue; // the next line begins a paragraph of its own
        }
        const int style = styleOf(line);
        insertRuns(eng, line);
        applyStyle(eng, from, eng.textLength(), style);
    }
}

QByteArray DemoDb::PageData(const QString& sBody, const QString& sPicDir)
{
    ptext::TxEngine eng;
    FillPage(eng, sBody, sPicDir);
    return eng.save(ptext::FmtDoc);
}

bool DemoDb::SitePictures(const QString& sFolder, QString& sErr)
{
    if (!QDir().mkpath(sFolder) || !HeadPicture::Logo().save(sFolder + "/logo.png", "PNG"))
        return fail(sErr, sFolder + QStringLiteral("/logo.png を書けません"));
    return true;
}

bool DemoDb::Build(const QString& sPath, const QString& sSrc, QString& sErr)
{
    const QString src = sSrc.isEmpty() ? SourceDir() : sSrc;
    const QString pageDir = src + "/pages";
    // An existing file is refused, so the removal after a failed write can only hit the file
    // created here.
    if (QFileInfo::exists(sPath))
        return fail(sErr, sPath + QStringLiteral(" は既に存在します"));
    QList<Page> pages;
    for (const QFileInfo& fi : QDir(pageDir).entryInfoList({"*.txt"}, QDir::Files, QDir::Name)) {
        Page p;
        if (!readPage(fi.filePath(), p))
            return fail(sErr, fi.filePath() + QStringLiteral(" を読めません"));
        pages << p;
    }
    const QString tree = readUtf8(src + "/tree.txt");
    if (pages.isEmpty() || tree.isEmpty())
        return fail(sErr, src + QStringLiteral(" に見本の文書がありません"));
    if (!zDbSchema::CreateFile(sPath))
        return fail(sErr, sPath + QStringLiteral(" を作成できません"));

    // A connection of its own, so the database open in the program is not touched.
    zSvr db;
    if (!db.D_StDcDb(sPath))
        return fail(sErr, sPath + QStringLiteral(" を開けません"));
    bool ok = db.D_Tran(0);
    ptext::TxEngine eng;
    QHash<int, QString> titles;
    for (const Page& p : pages) {
        FillPage(eng, p.body, pageDir);
        const QByteArray data = eng.save(ptext::FmtDoc);
        titles[p.no] = p.title;
        zDocRow::Cols c;
        c.szDoc = p.title;
        c.txDoc = eng.plainText();
        c.obDoc = data;
        c.saTgs = PageText::TagList(eng);
        c.dyUdt = p.date;
        // The identity by which an import recognises a page across databases. It is drawn anew in
        // every build, and a double holds any value below 2^32 exactly.
        c.wkRnd = double(QRandomGenerator::global()->bounded(quint64(1) << 32));
        c.boCod = p.dated ? 1 : 0;
        ok = ok && !data.isEmpty() && zDocRow::Insert(db, p.no, c);
    }
    // Counts the children per parent, starting from 1. The tree lines "0 1", "1 2" and "1 3" get
    // the sort numbers 1, 1 and 2.
    QHash<int, int> order;
    for (const QString& raw : tree.split('\n')) {
        const QStringList f = raw.simplified().split(' ', Qt::SkipEmptyParts);
        if (f.size() < 2 || f[0].startsWith('#'))
            continue;
        const int parent = f[0].toInt(), child = f[1].toInt();
        const QString flags = f.value(2);
        // A placement of a page that has no source file fails the build. The optional third word
        // carries the flags, so "LH" sets boLnk and boHide.
        ok = ok && titles.contains(child)
            && db.D_ExeSqB(
                QStringLiteral("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo, dyUdt)"
                               " Values (?, ?, ?, ?, ?, ?, ?, ?)"),
                {parent, child, ++order[parent], titles[child], flags.contains('L') ? 1 : 0,
                 flags.contains('H') ? 1 : 0, flags.contains('P') ? 1 : 0, QDateTime::currentDateTime()});
    }
    ok = ok && insertSiteSettings(db, readUtf8(src + "/site.txt"));
    // Reached with ok still true only when every insert succeeded, so this commits. Otherwise, or
    // when the commit itself fails, the rollback below follows.
    ok = ok && db.D_Tran(ok ? 1 : 2);
    if (!ok)
        db.D_Tran(2);
    // Closed before the removal, since some platforms do not delete a file that is still open.
    db.D_Close();
    if (!ok) {
        QFile::remove(sPath);
        return fail(sErr, sPath + QStringLiteral(" に見本の文書を書けません"));
    }
    return true;
}
