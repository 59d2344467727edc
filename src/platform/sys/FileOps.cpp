/*
 * Moves, copies and trashes files or whole folders, and registers a document type with the desktop
 * for the current user. Run checks the paths, tries a plain rename for a move and otherwise copies
 * the tree, removing a partial copy on failure and the source only after a complete one. Register
 * writes a MIME package and a desktop entry, then makes the program the type's default through
 * xdg-mime or, failing that, by editing mimeapps.list. Failure comes back as false, without a
 * reason.
 */
#include "platform/sys/FileOps.h"
#include "platform/base/Esc.h"
#include "platform/base/PromptRun.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QSaveFile>
#include <QStandardPaths>

namespace FileOps {
namespace {

// The files and folders a pattern names; a plain path, or one that exists as
// it is written (a "*" in a file's own name), names itself.
QStringList expand(const QString& path)
{
    const QFileInfo fi(path);
    const QString name = fi.fileName();
    // exists() follows links and is false for one whose target is gone; isSymLink lets such a link
    // still be named.
    if (fi.exists() || fi.isSymLink())
        return {path};
    if (!name.contains('*') && !name.contains('?'))
        return {};
    QStringList l;
    // Wildcards work in the last part of the path only; the folder part is taken as written.
    const QDir dir = fi.dir();
    for (const QString& n :
         dir.entryList({name}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        l << dir.filePath(n);
    return l;
}

// Folders are not counted, because copyTree moves the progress bar once for each file.
int countFiles(const QString& from)
{
    if (!QFileInfo(from).isDir())
        return 1;
    int n = 0;
    for (QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();
         it.next())
        ++n;
    return n;
}

// Copies depth first and stops at the first failure or cancel, leaving what is already written for
// Run to remove. Without a dialog it can be neither followed nor cancelled.
bool copyTree(const QString& from, const QString& to, QProgressDialog* pd)
{
    if (!QFileInfo(from).isDir()) {
        if (pd) {
            pd->setValue(pd->value() + 1);
            // Lets the click on the cancel button arrive before it is asked for.
            QApplication::processEvents();
            if (pd->wasCanceled())
                return false;
        }
        // QFile::copy does not overwrite: an existing target makes it fail.
        return QFile::copy(from, to);
    }
    // Made before the entries are read, so empty folders are copied too.
    if (!QDir().mkpath(to))
        return false;
    const QDir src(from);
    for (const QString& n : src.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!copyTree(src.filePath(n), QDir(to).filePath(n), pd))
            return false;
    return true;
}

// Run refuses a target that already exists, so what is removed here is what copyTree wrote.
void removeWritten(const QString& path)
{
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// True only for a tool that was found, ended in time and returned 0. The exit status is asked as
// well because the code means nothing after a crash.
bool runTool(const QString& program, const QStringList& args)
{
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty())
        return false;
    QProcess p;
    p.start(exe, args);
    return Prompt::WaitFor(p, 30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool writeText(const QString& path, const QByteArray& text)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file whole.
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.commit();
}

// A value of a .desktop Exec line: quoted, with the characters that the
// desktop-entry format reserves inside quotes escaped; then the value's own
// string escape (every backslash doubled again), and "%" written as "%%" so
// that it is not read as a field code.
QString execArg(const QString& s)
{
    QString e = s;
    // The backslash has to come first, or the ones added for the other characters would be doubled
    // here as well.
    for (const char* c : {"\\", "\"", "`", "$"})
        e.replace(QLatin1String(c), QLatin1String("\\") + QLatin1String(c));
    // A quote in the value ends up behind two backslashes, and a single backslash has become four.
    e.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    e.replace(QLatin1String("%"), QLatin1String("%%"));
    // The outer quotes are added last so that they are not escaped themselves.
    return '"' + e + '"';
}

} // namespace

Op OpOf(const QString& word)
{
    if (word == QStringLiteral("移動"))
        return Op::Move;
    if (word == QStringLiteral("複写"))
        return Op::Copy;
    if (word == QStringLiteral("削除"))
        return Op::Delete;
    return Op::None;
}

bool Trash(const QString& path)
{
    const QStringList l = expand(path);
    if (l.isEmpty())
        return false;
    bool ok = true;
    // The move stands before "&& ok", so every match is tried even after one has failed.
    for (const QString& p : l)
        ok = QFile::moveToTrash(p) && ok;
    return ok;
}

bool Run(Op op, const QString& from, const QString& to, bool silent)
{
    // The source must exist as written, so a wildcard pattern that names no real file is refused
    // here; Trash expands patterns when called directly.
    if (op == Op::None || from.isEmpty() || !QFileInfo::exists(from))
        return false;
    if (op == Op::Delete)
        return Trash(from);
    QString dest = to;
    // A target that is a folder receives the source under its own name.
    if (QFileInfo(to).isDir())
        dest = QDir(to).filePath(QFileInfo(from).fileName());
    // Nothing is overwritten, and a folder is not copied into itself, which would feed the copy
    // its own output. The added slash keeps names apart: from /a/b, /a/b/c is refused but /a/bc is
    // allowed.
    if (dest.isEmpty() || QFileInfo::exists(dest) || QDir::cleanPath(dest).startsWith(QDir::cleanPath(from) + '/'))
        return false;
    // A rename is quick but can fail, for instance for a folder going to another file system; then
    // the move becomes a copy followed by a delete.
    if (op == Op::Move && QFile::rename(from, dest))
        return true;
    std::unique_ptr<QProgressDialog> pd;
    // A dialog needs a QApplication; under a plain QCoreApplication the copy runs as if silent.
    if (!silent && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        pd = std::make_unique<QProgressDialog>(op == Op::Move ? QStringLiteral("移動しています...")
                                                              : QStringLiteral("複写しています..."),
                                               QStringLiteral("ｷｬﾝｾﾙ"), 0, countFiles(from));
        pd->setMinimumDuration(500);
        pd->setWindowModality(Qt::ApplicationModal);
    }
    if (!copyTree(from, dest, pd.get())) {
        removeWritten(dest);
        return false;
    }
    if (op == Op::Move) {
        // Reached only after the whole tree was copied. If the source cannot be removed the result
        // is false, but the copy stays.
        const bool gone = QFileInfo(from).isDir() ? QDir(from).removeRecursively() : QFile::remove(from);
        return gone;
    }
    return true;
}

bool Register(const FileType& t)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || t.ext.isEmpty())
        return false;
    const QString mimeDir = data + QStringLiteral("/mime");
    const QString appDir = data + QStringLiteral("/applications");
    const QByteArray pkg =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                       "  <mime-type type=\"%1\">\n"
                       "    <comment>%2</comment>\n"
                       "    <glob pattern=\"*.%3\"/>\n"
                       "  </mime-type>\n"
                       "</mime-info>\n")
            .arg(t.mime(), Esc::text(t.name + QStringLiteral(" document database")), t.ext)
            .toUtf8();
    // The arg call with several values fills all places in one pass, so a "%1" inside a name or
    // path is not replaced in turn. "%f" has no digit and stays for the desktop to fill.
    const QByteArray desk = QStringLiteral("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=%1\n"
                                           "Exec=%2 %f\n"
                                           "MimeType=%3;\n"
                                           "Terminal=false\n"
                                           "Categories=Office;\n")
                                .arg(t.name, execArg(t.exe), t.mime())
                                .toUtf8();
    if (!writeText(mimeDir + QStringLiteral("/packages/") + t.type + QStringLiteral(".xml"), pkg)
        || !writeText(appDir + '/' + t.desktopFile(), desk))
        return false;
    // The caches are a speed-up; the desktop reads the package files without them.
    runTool(QStringLiteral("update-mime-database"), {mimeDir});
    // Both results are ignored, so a machine without these tools can still register the type.
    runTool(QStringLiteral("update-desktop-database"), {appDir});
    if (runTool(QStringLiteral("xdg-mime"), {QStringLiteral("default"), t.desktopFile(), t.mime()}))
        return true;
    // Without xdg-utils the user's defaults list is written directly.
    const QString cfg =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list");
    QFile f(cfg);
    QString text;
    // A missing file is no error: the text stays empty and a new list is written below.
    if (f.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(f.readAll());
    f.close();
    const QString line = t.mime() + '=' + t.desktopFile();
    QStringList lines = text.split('\n');
    // An earlier default for this type would compete with the new line. This runs before the
    // search for the group, since removing lines shifts the positions.
    lines.removeIf([&](const QString& l) { return l.startsWith(t.mime() + '='); });
    const qsizetype at = lines.indexOf(QStringLiteral("[Default Applications]"));
    // Without the group, it is put in front of the existing lines. An empty text splits into one
    // empty string, so a new file holds the group, the entry and a final line break.
    if (at < 0)
        lines = QStringList{QStringLiteral("[Default Applications]"), line} + lines;
    else
        lines.insert(at + 1, line);
    return writeText(cfg, lines.join('\n').toUtf8());
}

} // namespace FileOps
