#pragma once
// PrinterSetupRecord: the printer, paper bin, quality, colour, duplex and scale
// kept between runs in "Page.prndt" (146 bytes, little-endian, the classic
// printer-mode layout with a 16-bit bits-per-pel), and the 148-byte form with
// the two bytes of padding before the 32-bit fields. Text fields are 32 bytes of
// Shift-JIS, blank-padded. Also: the paper code of a page size and the mapping of
// the record onto a QPrinter (its fields with no meaning here are carried).
#include <QByteArray>
#include <QString>

class QPrinter;

struct PrinterSetupRecord {
    static constexpr int kStoredSize = 146;
    static constexpr int kOsSize = 148;
    // Field flags of dmFields.
    enum : qint32 {
        DM_ORIENTATION = 0x1,
        DM_PAPERSIZE = 0x2,
        DM_PAPERLENGTH = 0x4,
        DM_PAPERWIDTH = 0x8,
        DM_SCALE = 0x10,
        DM_DEFAULTSOURCE = 0x200,
        DM_PRINTQUALITY = 0x400,
        DM_COLOR = 0x800,
        DM_DUPLEX = 0x1000
    };
    static constexpr qint16 kUserPaper = 256;

    QByteArray dmDeviceName = QByteArray(32, ' ');
    qint16 dmSpecVersion = 0, dmDriverVersion = 0, dmSize = 0, dmDriverExtra = 0;
    qint32 dmFields = 0;
    qint16 dmOrientation = 0, dmPaperSize = 0, dmPaperLength = 0, dmPaperWidth = 0, dmScale = 0, dmCopies = 0;
    qint16 dmDefaultSource = 0, dmPrintQuality = 0, dmColor = 0, dmDuplex = 0, dmYResolution = 0;
    qint16 dmTTOption = 0, dmCollate = 0;
    QByteArray dmFormName = QByteArray(32, ' ');
    qint16 dmLogPixels = 0, dmBitsPerPel = 0;
    qint32 dmPelsWidth = 0, dmPelsHeight = 0, dmDisplayFlags = 0, dmDisplayFrequency = 0, dmICMMethod = 0;
    qint32 dmICMIntent = 0, dmMediaType = 0, dmDitherType = 0, dmReserved1 = 0, dmReserved2 = 0;

    // The stored form (146 bytes) and the 148-byte form.
    QByteArray toStored() const;
    QByteArray toOsForm() const;
    // Reads either form; false (record unchanged) when the bytes are too few.
    bool fromStored(const QByteArray& b);
    bool fromOsForm(const QByteArray& b);

    QString deviceName() const; // blanks trimmed
    void setDeviceName(const QString& name); // Shift-JIS, cut at 32 bytes, blank-padded

    // Reads the first 146 bytes of a file; false when it is missing, unreadable
    // or shorter (the record is then left as it was).
    bool load(const QString& path);
    // Writes the stored form at offset 0 without cutting a longer file.
    bool save(const QString& path) const;

    // Whether both sides lie within 2 % of the reference (strictly).
    static bool bNearSz(double height, double width, qint32 refHeight, qint32 refWidth);
    // The paper code of a page in twips (the landscape flag swaps the sides): A4 9,
    // A5 11, B5 (JIS) 13, Japanese postcard 43, Letter 1, anything else 256.
    static qint16 PaperCode(double width, double height, bool landscape);
    // Twips to tenths of a millimetre (halves to even).
    static qint16 TenthsMm(double twips);

    // The printer's settings into the record (dmFields rebuilt from what was read).
    void GetPrnSet(const QPrinter& p);
    // The document's paper and orientation and the record's options onto a printer.
    void SetPrnSet(QPrinter& p, qint16 paperCode, double widthTw, double heightTw, bool landscape) const;

    bool operator==(const PrinterSetupRecord&) const = default;
};
