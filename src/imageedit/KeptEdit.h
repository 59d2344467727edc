#pragma once
// The edits kept at the end of a session, one folder each under the work
// folder's "Unsaved/": a keep is written whole in a folder of its own process
// and then renamed into place under a name no other keep has, so that programs
// ended together never write over each other's keep, a failed keep leaves
// every earlier one whole, and no keep is replaced before it was offered. What
// an earlier version kept (Wrk/Unsaved.png with its Unsaved.txt) is one more.
#include <QString>
#include <QStringList>
#include <functional>

namespace KeptEdit {
// Keeps an edit: write puts its picture at the path it is given (the
// companion files beside it). The kept picture's path, or "" when nothing
// was kept.
QString Keep(const QString& sWk, const std::function<bool(const QString& sPng)>& write);
// Every kept picture, the oldest first.
QStringList All(const QString& sWk);
// Removes a keep: its picture, what lies beside it, its folder.
void Drop(const QString& sPng);
} // namespace KeptEdit
