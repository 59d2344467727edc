#pragma once
// The edits kept at the end of a session, one folder each under the work
// folder's "Unsaved/": a keep is written whole in a folder of its own process
// and then renamed into place under a name no other keep has, so that programs
// ended together never write over each other's keep, a failed keep leaves
// every earlier one whole, and no keep is replaced before it was offered. What
// an earlier version kept (Wrk/Unsaved.png with its Unsaved.txt) is one more.
// A keep is claimed by one program before it is offered (its folder renamed
// to the program's hold), and stays until its edit is saved or declined: the
// hold of a program that has gone is offered again.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

namespace KeptEdit {
// Keeps an edit: write puts its picture at the path it is given (the
// companion files beside it). The kept picture's path, or "" when nothing
// was kept.
QString Keep(const QString& sWk, const std::function<bool(const QString& sPng)>& write);
// Every kept picture no running program holds, the oldest first.
QStringList All(const QString& sWk);
// Takes a keep of All for this program: the picture's path under its hold, or
// "" when another program claimed it first.
QString Claim(const QString& sPng);
// Removes a keep: its picture, what lies beside it, its folder.
void Drop(const QString& sPng);

// A metadata block of the picture, kept beside it: the file it is written to,
// or "" when its name (which comes from the picture) names no file of ours.
QString ProfileFile(const QString& sPng, const QString& name);
// The blocks kept beside a picture, by name.
QMap<QString, QByteArray> Profiles(const QString& sPng);

// The file an edit began from, as it was then: a file that differs has newer
// work in it, which the edit must not overwrite unasked.
struct Origin {
    qint64 size = -1; // -1: not known, as in an earlier version's keep
    qint64 modified = 0; // milliseconds since the epoch
    QByteArray digest; // SHA-256 of its bytes; empty when not read
};
// Its size and date (a look, not a read).
Origin Mark(const QString& file);
// As given, with the digest of the file's bytes when the file is still as given.
Origin Sealed(const QString& file, const Origin& o);
// True when the file is as o names it, or is no longer there.
bool Unchanged(const QString& file, const Origin& o);
} // namespace KeptEdit
