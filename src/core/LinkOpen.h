#pragma once
// Opening a link that the user clicked in a page, for every window that shows
// pages: web and mail addresses and existing files that are not programs open
// through the desktop at once; anything else is shown to the user first.
#include <QString>

namespace LinkOpen {
// True for http(s) and mailto addresses and existing non-executable files.
bool bSafe(const QString& sLnk);
// Opens the link with the desktop's default handler, asking first unless safe.
void Open(const QString& sLnk);
} // namespace LinkOpen
