#pragma once
// Qt's picture-format plugins, looked at before anything needs them.
namespace PicPlugins {
// Starts reading the list of picture formats on the global pool. The first
// picture or icon of a process waits for that list, which opens every format
// plugin Qt has; read meanwhile, it is ready when the window's icons or a page's
// pictures first ask. Call once the application object stands: its end waits for
// the pool.
void WarmUp();
} // namespace PicPlugins
