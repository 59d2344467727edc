#pragma once
// Window places in twips for the tree windows: the four keys "Left", "Top",
// "Width" and "Height" of a settings group, applied only when width and height
// are both above 0 and then pulled into the work area; and twips geometry for
// controls placed at fixed design positions.
#include <QRect>
#include <QString>

class QWidget;

namespace WinPlace {

int px(double twips, bool horizontal = true);
qint32 tw(int pixels, bool horizontal = true);
// A rectangle given in twips, in pixels.
QRect rect(double left, double top, double width, double height);

// Reads the four keys from the current group of the settings store; moves the
// window when they give a size. The caller has opened the group.
void Restore(QWidget* w);
// Writes the window's rectangle under the four keys of the current group.
void Store(const QWidget* w);

} // namespace WinPlace
