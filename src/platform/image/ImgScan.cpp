/*
 * Lists scanners and reads one page into an RGB32 picture by way of SANE. Each of the two public
 * calls holds a Session for its whole length and reports failure as a number in err. Scan opens
 * the device, sets its options, then starts, reads and merges frames until the device marks the
 * last one. Its Handle is declared after its Session and so is destroyed first: sane_close has to
 * come before sane_exit.
 */
#include "platform/image/ImgScan.h"

#include <sane/sane.h>
#include <sane/saneopts.h>
#include <cmath>
#include <cstring>

namespace ImgScan {
namespace {
// SANE started for the length of one call.
struct Session {
    // Stays false when sane_init fails, so the destructor does not end a SANE that never started.
    bool ok = false;
    Session() { ok = sane_init(nullptr, nullptr) == SANE_STATUS_GOOD; }
    ~Session()
    {
        if (ok)
            sane_exit();
    }
};

struct Handle {
    // Null until sane_open succeeds, which makes every early return in Scan correct without a
    // close of its own.
    SANE_Handle h = nullptr;
    ~Handle()
    {
        if (h)
            sane_close(h);
    }
};

// Sets an option by name, in the unit and type the device declares.
void setOption(SANE_Handle h, const char* name, double value, const char* text = nullptr)
{
    // Option 0 holds the number of options, so the search starts at 1 and ends at the first
    // missing descriptor. The descriptors are read afresh on each call because setting one option
    // may change the others.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        if (!d)
            return;
        if (!d->name || std::strcmp(d->name, name) != 0 || !SANE_OPTION_IS_SETTABLE(d->cap))
            continue;
        SANE_Int info = 0;
        if (d->type == SANE_TYPE_STRING && text) {
            // The buffer has at least the size the device declares, since a backend may write the
            // value it really chose back into it. The zero fill ends the string.
            QByteArray v(qMax(d->size, SANE_Int(std::strlen(text) + 1)), '\0');
            std::memcpy(v.data(), text, std::strlen(text));
            sane_control_option(h, i, SANE_ACTION_SET_VALUE, v.data(), &info);
        } else if (d->type == SANE_TYPE_INT) {
            SANE_Int v = SANE_Int(std::lround(value));
            sane_control_option(h, i, SANE_ACTION_SET_VALUE, &v, &info);
        } else if (d->type == SANE_TYPE_FIXED) {
            // SANE_Fixed has 16 fraction bits: 210 mm becomes 210 * 65536 = 13762560.
            SANE_Fixed v = SANE_FIX(value);
            sane_control_option(h, i, SANE_ACTION_SET_VALUE, &v, &info);
        }
        // The first settable match ends the search. The status is not passed on: a device that
        // lacks or refuses an option keeps its own value, and Scan goes by the parameters reported
        // later.
        return;
    }
}
} // namespace

int ErrorOf(int s)
{
    switch (s) {
    case SANE_STATUS_GOOD:
        return 0;
    case SANE_STATUS_UNSUPPORTED:
        return 106;
    case SANE_STATUS_CANCELLED:
        return 0;
    case SANE_STATUS_DEVICE_BUSY:
        return 104;
    case SANE_STATUS_INVAL:
        return 110;
    case SANE_STATUS_JAMMED:
        return 108;
    case SANE_STATUS_NO_DOCS:
        return 12;
    case SANE_STATUS_COVER_OPEN:
        return 107;
    case SANE_STATUS_IO_ERROR:
        return 105;
    case SANE_STATUS_NO_MEM:
        return 3;
    case SANE_STATUS_ACCESS_DENIED:
        return 102;
    default:
        return 105;
    }
}

QList<Device> Devices(int& err)
{
    err = 0;
    QList<Device> out;
    Session s;
    if (!s.ok) {
        err = 101;
        return out;
    }
    // The list belongs to SANE and ends with a null entry. Its strings are copied into QStrings
    // before the Session ends.
    const SANE_Device** list = nullptr;
    const SANE_Status st = sane_get_devices(&list, SANE_TRUE);
    if (st != SANE_STATUS_GOOD) {
        err = ErrorOf(st);
        return out;
    }
    for (int i = 0; list && list[i]; ++i)
        out.append({QString::fromUtf8(list[i]->name),
                    QString::fromUtf8(list[i]->vendor) + " " + QString::fromUtf8(list[i]->model)});
    // SANE reports success even when it finds nothing, so an empty list gets its own code.
    if (out.isEmpty())
        err = 103;
    return out;
}

QImage Scan(const QString& device, const Options& o, int& err)
{
    err = 0;
    Session s;
    if (!s.ok) {
        err = 101;
        return QImage();
    }
    Handle h;
    SANE_Status st = sane_open(device.toUtf8().constData(), &h.h);
    if (st != SANE_STATUS_GOOD) {
        // On opening, INVAL concerns the device name, hence 102 and not the 110 that ErrorOf gives
        // for a bad value elsewhere.
        err = st == SANE_STATUS_INVAL ? 102 : ErrorOf(st);
        return QImage();
    }
    setOption(h.h, SANE_NAME_SCAN_MODE, 0, o.colour ? SANE_VALUE_SCAN_MODE_COLOR : SANE_VALUE_SCAN_MODE_GRAY);
    setOption(h.h, SANE_NAME_SCAN_RESOLUTION, o.dpi);
    setOption(h.h, SANE_NAME_BIT_DEPTH, 8);
    // Unless both sides are positive the four corners are left alone and the device uses its own
    // area.
    if (o.widthMm > 0 && o.heightMm > 0) {
        setOption(h.h, SANE_NAME_SCAN_TL_X, 0);
        setOption(h.h, SANE_NAME_SCAN_TL_Y, 0);
        setOption(h.h, SANE_NAME_SCAN_BR_X, o.widthMm);
        setOption(h.h, SANE_NAME_SCAN_BR_Y, o.heightMm);
    }
    QImage img;
    QByteArray red, green, blue;
    for (;;) { // one frame, or three for a device that scans a colour at a time
        if ((st = sane_start(h.h)) != SANE_STATUS_GOOD) {
            err = ErrorOf(st);
            return QImage();
        }
        SANE_Parameters p;
        // SANE gives -1 lines when the height is not known beforehand. Such a frame is refused
        // with 110.
        if ((st = sane_get_parameters(h.h, &p)) != SANE_STATUS_GOOD || p.lines <= 0 || p.pixels_per_line <= 0) {
            err = st != SANE_STATUS_GOOD ? ErrorOf(st) : 110;
            sane_cancel(h.h);
            return QImage();
        }
        QByteArray data;
        data.reserve(qsizetype(p.bytes_per_line) * p.lines);
        QByteArray buf(65536, '\0');
        SANE_Int len = 0;
        // A read may bring fewer bytes than the buffer holds, so len decides how much is appended.
        // EOF is the normal end of a frame; any other status is a failure.
        while ((st = sane_read(h.h, reinterpret_cast<SANE_Byte*>(buf.data()), SANE_Int(buf.size()), &len))
               == SANE_STATUS_GOOD)
            data.append(buf.constData(), len);
        if (st != SANE_STATUS_EOF) {
            err = ErrorOf(st);
            sane_cancel(h.h);
            return QImage();
        }
        // Rows are counted from the bytes that arrived, and an incomplete last row is dropped:
        // 74450 bytes at 7440 a line give 10 rows.
        const int w = p.pixels_per_line, lines = int(data.size() / p.bytes_per_line);
        // The first frame fixes the size. Later frames only replace their own channel, and the
        // loops below stop at the smaller of both sizes.
        if (img.isNull()) {
            img = QImage(w, lines, QImage::Format_RGB32);
            img.fill(Qt::white);
        }
        // Rows are found by bytes_per_line, which may include padding. channels is the step
        // between pixels: 3 in an RGB frame, 1 in the others.
        auto sample = [&](int x, int y, int channel, int channels) -> int {
            const uchar* line = reinterpret_cast<const uchar*>(data.constData()) + qsizetype(y) * p.bytes_per_line;
            // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
            if (p.depth == 1) // one bit a pixel, 1 = black
                return (line[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
            if (p.depth == 16)
                return line[(x * channels + channel) * 2 + 1]; // little end first: the high byte second
            return line[x * channels + channel];
        };
        for (int y = 0; y < std::min(lines, img.height()); ++y) {
            QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < std::min(w, img.width()); ++x) {
                switch (p.format) {
                case SANE_FRAME_RGB:
                    out[x] = qRgb(sample(x, y, 0, 3), sample(x, y, 1, 3), sample(x, y, 2, 3));
                    break;
                case SANE_FRAME_RED:
                    out[x] = qRgb(sample(x, y, 0, 1), qGreen(out[x]), qBlue(out[x]));
                    break;
                case SANE_FRAME_GREEN:
                    out[x] = qRgb(qRed(out[x]), sample(x, y, 0, 1), qBlue(out[x]));
                    break;
                case SANE_FRAME_BLUE:
                    out[x] = qRgb(qRed(out[x]), qGreen(out[x]), sample(x, y, 0, 1));
                    break;
                default: {
                    const int g = sample(x, y, 0, 1);
                    out[x] = qRgb(g, g, g);
                }
                }
            }
        }
        if (p.last_frame)
            break;
    }
    sane_cancel(h.h);
    // An inch is 0.0254 m, so 300 dpi becomes 11811 dots per metre.
    const int dpm = int(std::lround(o.dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    return img;
}

} // namespace ImgScan
