#pragma once
// Showing the built site: the written file of a placement, and the address of the
// published top page after an upload. The main window's site menu calls these.
#include <QString>

namespace SiteView {
// The file of a placement in the site folder: the link form for a link
// placement, the page's own name otherwise; a page at the site root lies there.
QString PagePath(const QString& sNo, const QString& sNoP);
// Shows the placement's file in the browser, or says the site must be updated.
// False when the file is not there.
bool ShowSitePg(const QString& sNo, const QString& sNoP);
// The address of the first visible top-level page at the home address; empty
// when the address is shorter than 3 characters or the tree has no such page.
QString TopUrl(const QString& sHomeUrl);
} // namespace SiteView
