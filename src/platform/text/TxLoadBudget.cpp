#include "platform/text/TxLoadBudget.h"

#include <algorithm>

namespace ptext {
namespace {
// What each thing built costs beside the reading of its XML, measured on this
// engine's loads: Qt's document keeps a fragment and a format lookup per run, a
// block per paragraph and per cell, and makes each distinct format once.
constexpr qint64 kPerElement = 24;
constexpr qint64 kPerCharacter = 3;
constexpr qint64 kPerRun = 160;
constexpr qint64 kPerParagraph = 480;
constexpr qint64 kPerCell = 480;
constexpr qint64 kPerObject = 240;
// A list keeps its items in order and marks them for the layout at each join.
constexpr qint64 kPerListItem = 200;
constexpr qint64 kPerFormat = 1600;
// Qt goes through a table's whole grid for each merge, a few nanoseconds a cell.
constexpr qint64 kMergedGridCellsPerUnit = 4;
// Qt looks through a parent's frames for a new frame's place: a unit for each
// frame before.
constexpr qint64 kPerFrame = 2000;
constexpr qint64 kPerEarlierFrame = 1;
// Qt's format table compares a format holding a font list with every other
// such format: some hundred nanoseconds a pair.
constexpr qint64 kPerFontListPair = 10;

// What a refusal names, by the kind that spent the most.
QString tooMuch(TxLoadBudget::Kind kind)
{
    using K = TxLoadBudget::Kind;
    switch (kind) {
    case K::Xml:
    case K::Elements:
        return QStringLiteral("文書の要素が多すぎます。");
    case K::Text:
        return QStringLiteral("文字の区切りが多すぎます。");
    case K::Paragraphs:
        return QStringLiteral("段落が多すぎます。");
    case K::Cells:
    case K::Merges:
        return QStringLiteral("表のセルが多すぎます。");
    case K::Frames:
        return QStringLiteral("表またはテキスト枠が多すぎます。");
    case K::Lists:
        return QStringLiteral("段落番号・箇条書きの項目が多すぎます。");
    case K::Objects:
        return QStringLiteral("画像またはリンクが多すぎます。");
    case K::Formats:
        return QStringLiteral("書式またはフォントの種類が多すぎます。");
    case K::Notes:
    case K::Count:
        break;
    }
    return QStringLiteral("脚注の参照が多すぎます。");
}
} // namespace

qint64 TxLoadBudget::allowance() const { return std::clamp(m_xml * kPerXmlByte, kFloor, kCeiling); }

bool TxLoadBudget::spend(Kind kind, qint64 units)
{
    m_spent += units;
    m_by[size_t(kind)] += units;
    return !spent();
}

bool TxLoadBudget::xml(qint64 bytes)
{
    m_xml += bytes;
    return spend(Kind::Xml, bytes);
}

bool TxLoadBudget::packageXml(qint64 bytes) { return spend(Kind::Xml, bytes); }

bool TxLoadBudget::elements(qint64 count) { return spend(Kind::Elements, count * kPerElement); }

// A copy is paid in full at its reference, before anything of it is made: as
// though each of its elements were a run.
bool TxLoadBudget::noteCopy(qint64 elements) { return spend(Kind::Notes, elements * (kPerElement + kPerRun)); }

bool TxLoadBudget::text(qint64 characters) { return spend(Kind::Text, kPerRun + characters * kPerCharacter); }

bool TxLoadBudget::paragraph() { return spend(Kind::Paragraphs, kPerParagraph); }

bool TxLoadBudget::cells(qint64 count) { return spend(Kind::Cells, count * kPerCell); }

bool TxLoadBudget::merges(qint64 count, qint64 grid)
{
    return spend(Kind::Merges, count * grid / kMergedGridCellsPerUnit);
}

bool TxLoadBudget::frame() { return spend(Kind::Frames, kPerFrame + m_frames++ * kPerEarlierFrame); }

bool TxLoadBudget::listItem() { return spend(Kind::Lists, kPerListItem); }

bool TxLoadBudget::object() { return spend(Kind::Objects, kPerObject); }

bool TxLoadBudget::formats(qint64 count) { return spend(Kind::Formats, count * kPerFormat); }

bool TxLoadBudget::fontLists(qint64 count) { return spend(Kind::Formats, count * (count - 1) / 2 * kPerFontListPair); }

TxLoadBudget::Kind TxLoadBudget::largest() const
{
    return Kind(std::max_element(m_by.cbegin(), m_by.cend()) - m_by.cbegin());
}

QString TxLoadBudget::message(Kind kind) { return refusal() + QLatin1Char('\n') + tooMuch(kind); }

QString TxLoadBudget::refusal() { return QStringLiteral("文書が大きすぎるか複雑すぎるため読み込めません。"); }

bool TxLoadBudget::surelyAffords(const Made& made)
{
    // An element costs at most its own and a run's, and a third of an object's
    // (a link, picture, table or frame takes three elements or more); a byte at
    // most itself and a character; a paragraph is written for each of the
    // documents'. A document read back may hold a few formats more than the one
    // written: twice as many is far above them.
    constexpr qint64 perElement = kPerElement + kPerRun + kPerObject / 3;
    const qint64 frames = made.frames * kPerFrame + made.frames * made.frames / 2 * kPerEarlierFrame;
    const qint64 bound = made.xmlBytes * (1 + kPerCharacter) + made.elements * perElement
        + made.paragraphs * kPerParagraph + 2 * made.formats * kPerFormat + frames + made.gridCells * kPerCell
        + made.mergedGrid / kMergedGridCellsPerUnit + made.listItems * kPerListItem;
    TxLoadBudget read;
    read.m_xml = made.xmlBytes;
    return bound <= read.allowance();
}

} // namespace ptext
