/*
 * Keeps printer settings as a fixed-layout byte record and carries them between a file, the
 * record's members and a QPrinter. The stored layout is defined twice, by the write order in
 * toStored and the read order in fromStored, and the two must stay in step. The 148-byte form is
 * derived from the stored one by adding or removing two bytes, so it has no field list of its own.
 * One paper table serves size recognition, reading a printer and setting one up.
 */
#include "editordlg/PrinterSetupRecord.h"

#include "platform/base/Codec.h"
#include "core/shared/Vb.h"

#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QtEndian>
#include <cmath>

namespace {
// Little-endian writer and reader over a byte array.
struct Out {
    QByteArray b;
    void i16(qint16 v)
    {
        char c[2];
        qToLittleEndian(v, c);
        b.append(c, 2);
    }
    void i32(qint32 v)
    {
        char c[4];
        qToLittleEndian(v, c);
        b.append(c, 4);
    }
    // Cuts or pads to exactly 32 bytes, so a name of another length cannot shift the fields after
    // it.
    void text(const QByteArray& t) { b.append(t.left(32).leftJustified(32, ' ')); }
};
// Holds a reference, so the array must outlive the reader. The reads do not check the length;
// fromStored does that once before the first one.
struct In {
    const QByteArray& b;
    int at = 0;
    qint16 i16()
    {
        const qint16 v = qFromLittleEndian<qint16>(b.constData() + at);
        at += 2;
        return v;
    }
    qint32 i32()
    {
        const qint32 v = qFromLittleEndian<qint32>(b.constData() + at);
        at += 4;
        return v;
    }
    QByteArray text()
    {
        const QByteArray t = b.mid(at, 32);
        at += 32;
        return t;
    }
};

// Upright paper sizes in twips: 11906 by 16838 is 210 by 297 mm.
struct PaperRef {
    qint32 width, height;
    qint16 code;
    QPageSize::PageSizeId id;
};
// Recognised in this order.
constexpr PaperRef kPapers[] = {{11906, 16838, 9, QPageSize::A4},
                                {8300, 11900, 11, QPageSize::A5},
                                {10318, 14581, 13, QPageSize::JisB5},
                                {5666, 8386, 43, QPageSize::Postcard},
                                {12240, 15840, 1, QPageSize::Letter}};

// Paper bins: the classic numbers 1-11, 14 and 15 against Qt's sources.
int sourceToQt(int bin)
{
    // Qt counts these sources from 0, so bin 7 becomes 6, QPrinter::Auto. Bins 14 and 15 break the
    // sequence and are matched by name.
    if (bin >= 1 && bin <= 11)
        return bin - 1;
    if (bin == 14)
        return QPrinter::Cassette;
    if (bin == 15)
        return QPrinter::FormSource;
    // Bins 12 and 13 end here too; SetPrnSet then leaves the printer's source alone.
    return -1;
}
int sourceFromQt(int s)
{
    if (s >= QPrinter::OnlyOne && s <= QPrinter::LargeCapacity)
        return s + 1;
    if (s == QPrinter::Cassette)
        return 14;
    if (s == QPrinter::FormSource)
        return 15;
    return -1;
}
} // namespace

QByteArray PrinterSetupRecord::toStored() const
{
    Out o;
    o.text(dmDeviceName);
    for (qint16 v : {dmSpecVersion, dmDriverVersion, dmSize, dmDriverExtra})
        o.i16(v);
    o.i32(dmFields);
    for (qint16 v : {dmOrientation, dmPaperSize, dmPaperLength, dmPaperWidth, dmScale, dmCopies, dmDefaultSource,
                     dmPrintQuality, dmColor, dmDuplex, dmYResolution, dmTTOption, dmCollate})
        o.i16(v);
    o.text(dmFormName);
    o.i16(dmLogPixels);
    o.i16(dmBitsPerPel);
    for (qint32 v : {dmPelsWidth, dmPelsHeight, dmDisplayFlags, dmDisplayFrequency, dmICMMethod, dmICMIntent,
                     dmMediaType, dmDitherType, dmReserved1, dmReserved2})
        o.i32(v);
    return o.b;
}

QByteArray PrinterSetupRecord::toOsForm() const
{
    QByteArray s = toStored();
    // The offset is the end of dmBitsPerPel: 32 + 4*2 + 4 + 13*2 + 32 + 2*2 = 106. The ten 32-bit
    // fields after it take 40 bytes, which gives 146 stored and 148 with the padding.
    return s.insert(106, QByteArray(2, '\0'));
}

bool PrinterSetupRecord::fromStored(const QByteArray& b)
{
    // Tested before any member is assigned, so a failed read leaves the record whole. Extra bytes
    // at the end are ignored.
    if (b.size() < kStoredSize)
        return false;
    In in{b};
    dmDeviceName = in.text();
    for (qint16* v : {&dmSpecVersion, &dmDriverVersion, &dmSize, &dmDriverExtra})
        *v = in.i16();
    dmFields = in.i32();
    for (qint16* v : {&dmOrientation, &dmPaperSize, &dmPaperLength, &dmPaperWidth, &dmScale, &dmCopies,
                      &dmDefaultSource, &dmPrintQuality, &dmColor, &dmDuplex, &dmYResolution, &dmTTOption, &dmCollate})
        *v = in.i16();
    dmFormName = in.text();
    dmLogPixels = in.i16();
    dmBitsPerPel = in.i16();
    for (qint32* v : {&dmPelsWidth, &dmPelsHeight, &dmDisplayFlags, &dmDisplayFrequency, &dmICMMethod, &dmICMIntent,
                      &dmMediaType, &dmDitherType, &dmReserved1, &dmReserved2})
        *v = in.i32();
    return true;
}

bool PrinterSetupRecord::fromOsForm(const QByteArray& b)
{
    if (b.size() < kOsSize)
        return false;
    // Works on a copy cut to 148 bytes; without the padding exactly 146 remain for fromStored.
    QByteArray s = b.left(kOsSize);
    return fromStored(s.remove(106, 2));
}

QString PrinterSetupRecord::deviceName() const { return Codec::fromSjis(dmDeviceName).trimmed(); }

void PrinterSetupRecord::setDeviceName(const QString& name)
{
    dmDeviceName = Codec::toSjis(name).left(32).leftJustified(32, ' ');
}

bool PrinterSetupRecord::load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // A short file yields fewer bytes, which fromStored refuses.
    return fromStored(f.read(kStoredSize));
}

bool PrinterSetupRecord::save(const QString& path) const
{
    QFile f(path);
    // ReadWrite keeps the bytes of a longer file after the record.
    if (!f.open(QIODevice::ReadWrite))
        return false;
    return f.seek(0) && f.write(toStored()) == kStoredSize;
}

bool PrinterSetupRecord::bNearSz(double height, double width, qint32 refHeight, qint32 refWidth)
{
    // Compares ratios, so the tolerance grows with the paper: for a height of 16838 it is just
    // under 337 twips.
    return std::abs(1 - height / refHeight) < 0.02 && std::abs(1 - width / refWidth) < 0.02;
}

qint16 PrinterSetupRecord::PaperCode(double width, double height, bool landscape)
{
    // Turns the page upright to match the table. A landscape page 16838 wide and 11906 high is
    // compared as 11906 by 16838 and gives code 9.
    const double w = landscape ? height : width, h = landscape ? width : height;
    for (const PaperRef& p : kPapers)
        if (bNearSz(h, w, p.height, p.width))
            return p.code;
    return kUserPaper;
}

// An inch is 1440 twips or 254 tenths of a millimetre: 11906 twips give 2100.09, rounded to 2100.
qint16 PrinterSetupRecord::TenthsMm(double twips) { return qint16(Vb::roundEven(twips * 254 / 1440)); }

void PrinterSetupRecord::GetPrnSet(const QPrinter& p)
{
    dmSize = kStoredSize;
    dmSpecVersion = dmDriverVersion = dmDriverExtra = 0;
    dmFields = 0;
    setDeviceName(p.printerName());
    const QPageLayout lay = p.pageLayout();
    // Stays the user code unless Qt's page size id is in the table; dimensions are not compared
    // here.
    qint16 code = kUserPaper;
    for (const PaperRef& r : kPapers)
        if (lay.pageSize().id() == r.id)
            code = r.code;
    dmFields |= DM_PAPERSIZE;
    dmPaperSize = code;
    if (code != kUserPaper) {
        // A known code implies its size, so the sides are zeroed and their flags stay clear.
        dmPaperWidth = dmPaperLength = 0;
    } else {
        dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        const QSizeF pt = lay.pageSize().size(QPageSize::Point);
        // Qt gives points, and a point is 20 twips.
        dmPaperWidth = TenthsMm(pt.width() * 20);
        dmPaperLength = TenthsMm(pt.height() * 20);
    }
    // Settings the print layer reports; the scale has no counterpart and stays unread.
    if (const int bin = sourceFromQt(p.paperSource()); bin > 0) {
        // With no matching bin the old number stays in the record, but its flag remains clear.
        dmDefaultSource = qint16(bin);
        dmFields |= DM_DEFAULTSOURCE;
    }
    dmPrintQuality = qint16(p.resolution());
    dmFields |= DM_PRINTQUALITY;
    dmColor = p.colorMode() == QPrinter::Color ? 2 : 1;
    dmFields |= DM_COLOR;
    // 2 is the long edge, 3 the short edge and 1 stands for any other mode; SetPrnSet reads the
    // same numbers.
    dmDuplex = p.duplex() == QPrinter::DuplexLongSide ? 2 : p.duplex() == QPrinter::DuplexShortSide ? 3 : 1;
    dmFields |= DM_DUPLEX;
    dmOrientation = lay.orientation() == QPageLayout::Landscape ? 2 : 1;
    dmFields |= DM_ORIENTATION;
}

void PrinterSetupRecord::SetPrnSet(QPrinter& p, qint16 paperCode, double widthTw, double heightTw, bool landscape) const
{
    // Starts invalid and stays so when the code is not in the table, which selects the custom size
    // below. Paper and orientation come from the arguments, not from dmPaperSize or dmOrientation.
    QPageSize size;
    for (const PaperRef& r : kPapers)
        if (r.code == paperCode)
            size = QPageSize(r.id);
    if (!size.isValid()) {
        // The page as the document has it, upright.
        const double w = landscape ? heightTw : widthTw, h = landscape ? widthTw : heightTw;
        // Twips divided by 20 are points. ExactMatch keeps Qt from replacing the size with a
        // standard one that is merely close.
        size = QPageSize(QSizeF(w / 20.0, h / 20.0), QPageSize::Point, QString(), QPageSize::ExactMatch);
    }
    p.setPageSize(size);
    p.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    p.setPageMargins(QMarginsF(0, 0, 0, 0));
    if (const int s = sourceToQt(dmDefaultSource); s >= 0)
        p.setPaperSource(QPrinter::PaperSource(s));
    // dmFields is not consulted for these options; the value itself decides. A zero, as in a fresh
    // record, leaves the printer's own setting.
    if (dmPrintQuality > 0)
        p.setResolution(dmPrintQuality);
    if (dmColor == 1 || dmColor == 2)
        p.setColorMode(dmColor == 2 ? QPrinter::Color : QPrinter::GrayScale);
    if (dmDuplex >= 1 && dmDuplex <= 3)
        p.setDuplex(dmDuplex == 2       ? QPrinter::DuplexLongSide
                        : dmDuplex == 3 ? QPrinter::DuplexShortSide
                                        : QPrinter::DuplexNone);
}
