#include "platform/text/TxLoadBudget.h"

#include <algorithm>

namespace ptext {
namespace {
// What each thing built costs beside the reading of its XML, measured on this
// engine's loads (a unit is some 10 ns on a busy machine): Qt's document keeps
// a fragment and a format lookup per run, a block per paragraph and per cell,
// and makes each distinct format once.
constexpr qint64 kPerElement = 24;
constexpr qint64 kPerCharacter = 3;
constexpr qint64 kPerRun = 160;
constexpr qint64 kPerParagraph = 480;
constexpr qint64 kPerCell = 480;
constexpr qint64 kPerObject = 240;
constexpr qint64 kPerFormat = 1600;
// Qt goes through a table's whole grid for each merge, a few nanoseconds a cell.
constexpr qint64 kMergedGridCellsPerUnit = 4;
// Qt looks through a parent's frames for a new frame's place: the n-th costs
// a unit more for every eight before it.
constexpr qint64 kPerFrame = 2000;
constexpr qint64 kFramesPerStep = 8;
} // namespace

TxLoadBudget::TxLoadBudget(qint64 inputBytes)
    : m_allowance(std::clamp(inputBytes * kPerInputByte, kFloor, kCeiling)) { }

bool TxLoadBudget::spend(qint64 units)
{
    m_spent += units;
    return !spent();
}

bool TxLoadBudget::xml(qint64 bytes) { return spend(bytes); }

bool TxLoadBudget::elements(qint64 count) { return spend(count * kPerElement); }

bool TxLoadBudget::text(qint64 characters) { return spend(kPerRun + characters * kPerCharacter); }

bool TxLoadBudget::paragraph() { return spend(kPerParagraph); }

bool TxLoadBudget::cells(qint64 count) { return spend(count * kPerCell); }

bool TxLoadBudget::merges(qint64 count, qint64 grid) { return spend(count * grid / kMergedGridCellsPerUnit); }

bool TxLoadBudget::frame() { return spend(kPerFrame + m_frames++ / kFramesPerStep); }

bool TxLoadBudget::object() { return spend(kPerObject); }

bool TxLoadBudget::formats(qint64 count) { return spend(count * kPerFormat); }

bool TxLoadBudget::surelyAffords(qint64 inputBytes, const Made& made)
{
    // An element costs at most its own and a run's, and a third of an object's
    // (a link, picture, table or frame takes three elements or more); a byte at
    // most itself and a character; a paragraph is written for each of the
    // documents'. A document read back may hold a few formats more than the one
    // written: twice as many is far above them.
    constexpr qint64 perElement = kPerElement + kPerRun + kPerObject / 3;
    const qint64 frames = made.frames * kPerFrame + made.frames * made.frames / (2 * kFramesPerStep);
    const qint64 bound = made.xmlBytes * (1 + kPerCharacter) + made.elements * perElement
        + made.paragraphs * kPerParagraph + 2 * made.formats * kPerFormat + frames + made.gridCells * kPerCell
        + made.mergedGrid / kMergedGridCellsPerUnit;
    return bound <= TxLoadBudget(inputBytes).allowance();
}

QString TxLoadBudget::message() { return QStringLiteral("文書が大きすぎるか複雑すぎるため読み込めません。"); }

} // namespace ptext
