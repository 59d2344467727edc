#pragma once
// Value types of the word-processing engine: format numbers, the paragraph
// attribute numbering, typed fields, pictures, text frames and the page setup.
#include <QByteArray>
#include <QColor>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>

namespace ptext {

// Format numbers of load and save.
enum TxFormat {
    FmtText = 1, // plain text: paragraphs end with LF, character 11 = line break
    FmtSnapshot = 3, // in-process snapshot (undo, redraw); never leaves the process
    FmtHtml = 4, // HTML in the shape the page converter expects
    FmtRtf = 5, // RTF through LibreOffice
    FmtDoc = 9, // document data (.docx package); a "*.doc" file through LibreOffice
    FmtPdf = 12, // PDF through QPdfWriter (save only)
    FmtDocx = 13 // .docx, the same bytes as the document data
};

// Characters of text(): a paragraph end, a line break, a page break, a picture.
namespace TxChar {
constexpr ushort Picture = 1, Para = 10, Line = 11, Page = 12;
}

// What stands at a position of text() (TxEngine::breakAt): a break the user
// made, or structure that must never be rewritten: the edge of a table, a table
// cell or a text frame (each reads as a paragraph end), or, seen from the main
// text, any break inside a text frame.
enum class TxBreak { None, Para, Line, Page, Structure };

// Find options.
enum TxFind { FindBackward = 1, FindCase = 4, FindDefault = 16 };

// Paragraph and character attributes by the numbers the user text formats use.
namespace TxAttr {
enum : int {
    Bold = 6,
    Alignment = 16, // 0 left, 1 right, 2 centre, 3 justified
    Frame17 = 17, // kept numbers without a layout effect here
    Frame18 = 18,
    Frame19 = 19,
    Kept48 = 48,
    Kept53 = 53,
    IndentLeft = 75, // twips
    IndentFirst = 76, // twips, first line
    IndentRight = 77, // twips
    SpaceBefore = 78, // twips
    SpaceAfter = 79, // twips
    ListSetting = 155 // 1 no list, 2 bullets, 3 numbers
};
}

// Custom QTextFormat properties the engine stores in the document itself, so
// that undo, copy and paste carry them along with the text.
namespace TxProp {
enum : int {
    FieldId = QTextFormat::UserProperty + 1,
    FieldData,
    FieldType,
    FieldEdit,
    PicId,
    PicMode, // 0 inline, 1 anchored
    PicFlow,
    PicAlign,
    PicGapL,
    PicGapT,
    PicGapR,
    PicGapB,
    PicInsert, // numeric insertion setting
    PicHtml, // HTML export format code: 3 PNG, 4 JPEG
    PicSave, // 1 embedded, 0 file reference
    PicFile,
    PicWidthTw,
    PicHeightTw,
    FrameId, // on QTextFrameFormat of text frames
    FrameFlow,
    FrameAlign,
    FrameGapL,
    FrameGapT,
    FrameGapR,
    FrameGapB,
    FrameWidthTw,
    FrameHeightTw,
    FrameOffX,
    FrameOffY,
    TableId, // on QTextTableFormat
    ColWidthsTw, // QList<int> of column widths in twips
    PageBreak, // block starts a new page (kept beside Qt's own policy)
    Attr17,
    Attr18,
    Attr19,
    Attr48,
    Attr53,
    LineRule,
    LineValue,
    CellBorderTw,
    CellPaddingTw,
    CellVAlign,
    TableCellSpacingTw
};
}

struct TxField {
    int id = 0;
    int start = 0; // 1-based position of the first character in the active part
    int end = 0; // 1-based position of the last character
    QString text;
    QString data;
    int type = 0;
    int editAttr = 0;
};

struct TxPicture {
    int id = 0;
    int widthTw = 0, heightTw = 0;
    int positionMode = 0; // 0 inline, 1 anchored
    int align = 0; // 0 none, 1 left, 2 right, 3 centre
    int textFlow = 0;
    int gapL = 0, gapT = 0, gapR = 0, gapB = 0;
    int insertSetting = 0;
    int htmlFormat = 0; // 3 PNG, 4 JPEG, 0 as stored
    int saveMode = 1; // 1 embedded, 0 reference to fileName
    QString fileName;
    QString imageFormat; // "png", "jpeg", "gif", "bmp" ... of the stored bytes
    int pixelWidth = 0, pixelHeight = 0;
};

struct TxFrame {
    int id = 0;
    int widthTw = 2000, heightTw = 1000;
    int align = 1; // 1 left, 2 right, 3 centre
    int textFlow = 3; // 1 no wrap; 2, 3 wrap around
    int offX = 0, offY = 0;
    int gapL = 100, gapT = 100, gapR = 100, gapB = 100;
    int background = -1; // Windows colour, -1 none
};

struct TxPage {
    double width = 12240, height = 15840;
    double left = 850.5, top = 850.5, right = 567, bottom = 567;
    bool landscape() const { return width > height; }
    bool operator==(const TxPage& o) const
    {
        return width == o.width && height == o.height && left == o.left && top == o.top && right == o.right
            && bottom == o.bottom;
    }
};

// MIME type of pictures handed over inside the program (bytes and settings).
inline constexpr const char* kPictureMime = "application/x-mivory-picture";

// Windows colour values (blue*65536 + green*256 + red) and QColor.
inline QColor winToColor(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline int colorToWin(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// Twips and layout pixels (the document lays out at 96 pixels per inch).
inline double twToPx(double tw) { return tw / 15.0; }
inline double pxToTw(double px) { return px * 15.0; }

// The character format of a paragraph mark lives in the character before the
// paragraph. The first paragraph of a table cell or text frame has none of its
// own: that character holds the cell's or the frame's format.
inline bool ownsMarkFormat(const QTextBlock& b)
{
    int p = b.position();
    return p == 0 || b.document()->characterAt(p - 1) == QChar(0x2029);
}
inline QTextCharFormat markFormat(const QTextBlock& b)
{
    return ownsMarkFormat(b) ? b.charFormat() : QTextCharFormat();
}

} // namespace ptext
