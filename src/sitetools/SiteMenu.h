#pragma once
// The site maintenance items of the main window's site menu. Each first takes
// the web-publishing right of a shared database for this PC and does nothing
// when another PC holds it. The checks read pages with an engine of their own,
// so the page shown in the editor stays as it is.
#include <QtGlobal>
#include <functional>

class QMenu;

namespace SiteMenu {
struct Host {
    std::function<bool()> askSave; // the editor's save question; false when cancelled
    std::function<qint64()> shownPage; // the page shown in the editor (0 none)
};
void Add(QMenu* web, const Host& h);
} // namespace SiteMenu
