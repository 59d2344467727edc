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

// A window's place under the four keys of a settings group, in twips. The
// group's record opens the group and reads or writes its place with the rest.
struct Place {
    qint32 left = 0, top = 0, width = 0, height = 0;
    bool sized() const { return width > 0 && height > 0; }
    static Place Read(); // from the open group
    void Write() const; // into the open group
    static Place Of(const QWidget* w);
    // Moves the window there when the place has a size.
    void Apply(QWidget* w) const;
};

} // namespace WinPlace
