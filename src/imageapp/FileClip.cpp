/*
 * Exchanges lists of files with other programs through the clipboard and pastes such a list into a
 * folder. Set writes the cut-or-copy choice in two desktop formats beside the addresses, and Get
 * turns whichever it finds back into an Effect. Paste takes that list and Effect and hands the
 * files one by one to FileOps, asking before it replaces anything.
 */
#include "imageapp/FileClip.h"

#include "platform/base/Prompt.h"
#include "platform/sys/FileOps.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace FileClip {

void Set(const QStringList& paths, bool cut)
{
    QList<QUrl> urls;
    QByteArray gnome = cut ? "cut" : "copy";
    for (const QString& p : paths) {
        const QUrl u = QUrl::fromLocalFile(p);
        urls << u;
        gnome += "\n" + u.toEncoded();
    }
    auto* md = new QMimeData();
    md->setUrls(urls);
    md->setData("x-special/gnome-copied-files", gnome);
    md->setData("application/x-kde-cutselection", cut ? "1" : "0");
    // The clipboard takes ownership of md, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(md);
}

Effect Get(QStringList& paths)
{
    paths.clear();
    const QMimeData* md = QGuiApplication::clipboard()->mimeData();
    if (!md)
        return Effect::None;
    QList<QUrl> urls = md->urls();
    Effect effect = Effect::Copy;
    if (md->hasFormat("x-special/gnome-copied-files")) {
        const QList<QByteArray> lines = md->data("x-special/gnome-copied-files").split('\n');
        effect = lines.value(0).trimmed() == "cut" ? Effect::Move : Effect::Copy;
        // These addresses are a fallback only; adding them to a filled list would paste each file
        // twice.
        if (urls.isEmpty())
            for (int i = 1; i < lines.size(); ++i)
                if (!lines[i].trimmed().isEmpty())
                    urls << QUrl::fromEncoded(lines[i].trimmed());
    } else if (md->data("application/x-kde-cutselection").startsWith('1')) {
        effect = Effect::Move;
    }
    for (const QUrl& u : std::as_const(urls))
        if (u.isLocalFile())
            paths << u.toLocalFile();
    return paths.isEmpty() ? Effect::None : effect;
}

int Paste(const QStringList& paths, Effect effect, const QString& folder)
{
    if (effect == Effect::None)
        return 0;
    const FileOps::Op op = effect == Effect::Move ? FileOps::Op::Move : FileOps::Op::Copy;
    int done = 0;
    for (const QString& from : paths) {
        const QString to = QDir(folder).filePath(QFileInfo(from).fileName());
        // Must come before the question below: answering Yes for a file pasted onto itself would
        // send the source to the trash.
        if (QFileInfo(from).absoluteFilePath() == QFileInfo(to).absoluteFilePath())
            continue;
        if (QFileInfo::exists(to)) {
            const int a = Prompt::MsgBox(QFileInfo(to).fileName() + " は既にあります。上書きしますか?",
                                         Prompt::YesNoCancel | Prompt::Question);
            if (a == Prompt::Cancel || a == Prompt::Closed)
                break;
            // A file that could not be moved to the trash is left alone and not counted.
            if (a != Prompt::Yes || !FileOps::Trash(to))
                continue;
        }
        if (FileOps::Run(op, from, folder, false))
            ++done;
    }
    return done;
}
} // namespace FileClip
