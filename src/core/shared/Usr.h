#pragma once
// Process-wide routines that both programs use: host name, the desktop work area
// in twips and fitting a window rectangle into it, twips conversion.
#include <QString>
#include <QStringList>

class QWidget;

namespace Usr {
QString GtPcNm();
// Fills gWkLf, gWkTp, gWkWd, gWkHi from the primary screen's available geometry.
void GtWkArea();
// Moves and shrinks a rectangle (twips) into the work area.
void FitWkArea(qint32& left, qint32& top, qint32& width, qint32& height);
// Twips per pixel of the screen (15 at 96 dpi).
double TwipsPerPixelX();
double TwipsPerPixelY();
// Exe base name less a final "_dv", spelled as the application's name when they match.
QString ExeName(const QString& exePath);
} // namespace Usr
