#pragma once
// Scanning through SANE: the device list, one scan with a resolution, colour
// mode and area, and SANE's status codes as the image engine's error codes
// (101-110). Each call starts and ends SANE, so nothing stays open between scans.
#include <QImage>
#include <QString>
#include <QStringList>

namespace ImgScan {

struct Device {
    QString name; // SANE's device name, e.g. "test:0"
    QString label; // vendor and model, for the user's choice
};

struct Options {
    int dpi = 100;
    bool colour = true;
    double widthMm = 0, heightMm = 0; // 0 = the device's whole area
};

// The devices SANE finds; err gets an engine error code (0 when fine).
QList<Device> Devices(int& err);
// Scans one page; a null picture with err set on failure. The picture carries
// its resolution.
QImage Scan(const QString& device, const Options& o, int& err);
// SANE's status as the engine's error code.
int ErrorOf(int saneStatus);

} // namespace ImgScan
