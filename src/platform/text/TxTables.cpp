// Table operations of the engine.
#include "platform/text/TxEngine.h"

#include <QTextDocumentFragment>
#include <QTextTable>
#include <cmath>

namespace ptext {

namespace {
// Gives one width in twips per column: a short stored list is filled with its last width (1440 if
// there is none), a long one is cut. Stored 2000, 3000 with four columns gives 2000, 3000, 3000,
// 3000.
QList<int> widthsOf(const QTextTable* t)
{
    QList<int> w;
    for (const QVariant& v : t->format().property(TxProp::ColWidthsTw).toList())
        w << v.toInt();
    while (w.size() < t->columns())
        w << (w.isEmpty() ? 1440 : w.last());
    while (w.size() > t->columns())
        w.removeLast();
    return w;
}

// Writes the widths twice: in twips as the property widthsOf reads back, and in pixels as the
// constraints Qt lays out by (1440 twips become 96 pixels). w needs one entry per column.
void applyWidths(QTextTable* t, const QList<int>& w)
{
    // setFormat replaces the whole format, so the change starts from the present one; the table's
    // id and border stay.
    QTextTableFormat f = t->format();
    QVariantList v;
    QList<QTextLength> c;
    for (int x : w) {
        v << x;
        c << QTextLength(QTextLength::FixedLength, twToPx(x));
    }
    f.setProperty(TxProp::ColWidthsTw, v);
    f.setColumnWidthConstraints(c);
    t->setFormat(f);
}

// The cell's present format, which the setters below change and write back, so that the properties
// they don't touch survive.
QTextTableCellFormat cellFormat(const QTextTableCell& c) { return c.format().toTableCellFormat(); }
} // namespace

QTextTable* TxEngine::currentTable() const { return m_cur.currentTable(); }

// A negative pos inserts at the caret. Returns false for sizes outside 1 to 500 rows and 1 to 63
// columns.
bool TxEngine::insertTable(int rows, int cols, int pos)
{
    if (rows < 1 || cols < 1 || rows > 500 || cols > 63)
        return false;
    double content = m_page.width - m_page.left - m_page.right;
    // Equal columns, rounded down so that together they never exceed the width shared out. With
    // the default page, 12240 - 850.5 - 567 leaves 10822.5 twips, so three columns get 3607 each.
    int colTw = int(std::floor(std::max(600.0, content) / cols));
    QTextTableFormat tf;
    tf.setCellSpacing(0);
    tf.setCellPadding(2);
    tf.setBorder(1);
    tf.setBorderCollapse(true);
    tf.setBorderBrush(Qt::black);
    tf.setProperty(TxProp::TableId, newId());
    QTextTable* made = nullptr;
    runEdit([&](QTextCursor& c) {
        if (pos >= 0)
            c = partCursor(pos, 0);
        // The table replaces what the cursor has selected.
        c.removeSelectedText();
        made = c.insertTable(rows, cols, tf);
        applyWidths(made, QList<int>(cols, colTw));
    });
    return made != nullptr;
}

int TxEngine::tableAtInput() const
{
    QTextTable* t = currentTable();
    return t ? t->format().intProperty(TxProp::TableId) : 0;
}

// Ids of the tables in the active part, in depth-first order: an outer table comes before those
// nested in its cells.
QList<int> TxEngine::tableIds() const
{
    QList<int> ids;
    std::function<void(QTextFrame*)> walk = [&](QTextFrame* f) {
        for (QTextFrame* c : f->childFrames()) {
            bool inPart = c->firstPosition() >= partStart() && c->lastPosition() <= partEnd();
            if (auto* t = qobject_cast<QTextTable*>(c); t && inPart)
                ids << t->format().intProperty(TxProp::TableId);
            // Descends into frames that are not tables too, so tables inside text frames are
            // found.
            walk(c);
        }
    };
    walk(activeDocument()->rootFrame());
    return ids;
}

// 1-based; 0 when the caret is in no table.
int TxEngine::currentRow() const
{
    QTextTable* t = currentTable();
    return t ? t->cellAt(m_cur).row() + 1 : 0;
}

int TxEngine::currentColumn() const
{
    QTextTable* t = currentTable();
    return t ? t->cellAt(m_cur).column() + 1 : 0;
}

int TxEngine::rowCount(int table) const
{
    QTextTable* t = tableById(table);
    return t ? t->rows() : 0;
}

int TxEngine::columnCount(int table) const
{
    QTextTable* t = tableById(table);
    return t ? t->columns() : 0;
}

// 1-based position of the cell's first character. 0 means no such table or cell, as cellAt gives
// an invalid cell for a row or column out of range.
int TxEngine::cellStart(int table, int row, int col) const
{
    QTextTable* t = tableById(table);
    if (!t)
        return 0;
    QTextTableCell c = t->cellAt(row - 1, col - 1);
    return c.isValid() ? fromDoc(c.firstPosition()) + 1 : 0;
}

// Paragraph ends inside the cell count as characters. An empty cell gives 0, and so does a missing
// one.
int TxEngine::cellTextLength(int table, int row, int col) const
{
    QTextTable* t = tableById(table);
    if (!t)
        return 0;
    QTextTableCell c = t->cellAt(row - 1, col - 1);
    return c.isValid() ? c.lastPosition() - c.firstPosition() : 0;
}

// Cuts the cell out of the part's whole text(), so breaks inside the cell read as the characters
// of TxChar.
QString TxEngine::cellText(int table, int row, int col) const
{
    QTextTable* t = tableById(table);
    if (!t)
        return {};
    QTextTableCell c = t->cellAt(row - 1, col - 1);
    if (!c.isValid())
        return {};
    QString s = text();
    return s.mid(fromDoc(c.firstPosition()), c.lastPosition() - c.firstPosition());
}

// Works through the engine's own selection, which is not put back afterwards.
bool TxEngine::setCellText(int table, int row, int col, const QString& t)
{
    QTextTable* tb = tableById(table);
    if (!tb)
        return false;
    QTextTableCell c = tb->cellAt(row - 1, col - 1);
    if (!c.isValid())
        return false;
    setSelection(fromDoc(c.firstPosition()), c.lastPosition() - c.firstPosition());
    setSelText(t);
    return true;
}

// where 2 inserts to the right of the caret's column, any other value to the left.
bool TxEngine::insertColumn(int where)
{
    QTextTable* t = currentTable();
    if (!t || t->columns() >= 63)
        return false;
    int col = t->cellAt(m_cur).column() + (where == 2 ? 1 : 0);
    // Read before the column is added: afterwards widthsOf would already have filled the list up
    // to the new count.
    QList<int> w = widthsOf(t);
    t->insertColumns(col, 1);
    // The new column copies the width of the column now at its index, or of the last one when
    // added at the end. With 1000, 2000 and col 1 the widths become 1000, 2000, 2000.
    w.insert(col, w.value(std::min(col, int(w.size()) - 1), 1440));
    applyWidths(t, w);
    return true;
}

// where 2 inserts below the caret's row, any other value above it. The column widths are not
// affected.
bool TxEngine::insertRows(int where, int count)
{
    QTextTable* t = currentTable();
    if (!t || count < 1)
        return false;
    t->insertRows(t->cellAt(m_cur).row() + (where == 2 ? 1 : 0), count);
    return true;
}

bool TxEngine::deleteSelectedRows()
{
    QTextTable* t = currentTable();
    if (!t)
        return false;
    int r0 = t->cellAt(m_cur.selectionStart()).row();
    int r1 = t->cellAt(m_cur.selectionEnd()).row();
    if (r0 < 0)
        r0 = 0;
    if (r1 < r0)
        r1 = r0;
    // A selection of several cells gives its rows directly: first row 2 and 3 rows means rows 2 to
    // 4, counted from 0.
    if (m_cur.hasComplexSelection()) {
        int fr, nr, fc, nc;
        m_cur.selectedTableCells(&fr, &nr, &fc, &nc);
        r0 = fr;
        r1 = fr + nr - 1;
    }
    // When every row goes, the table itself is removed. The selection runs from one position
    // before its content to one after, so that it takes in the table's own boundary characters.
    if (r0 == 0 && r1 >= t->rows() - 1) {
        QTextCursor c(activeDocument());
        c.setPosition(t->firstPosition() - 1);
        c.setPosition(t->lastPosition() + 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        // The caret moves to where the table stood.
        m_cur = c;
    } else {
        t->removeRows(r0, r1 - r0 + 1);
    }
    // The view answers this signal by fetching the engine's cursor again.
    emit selectionMoved();
    return true;
}

bool TxEngine::deleteColumn()
{
    QTextTable* t = currentTable();
    if (!t)
        return false;
    int col = t->cellAt(m_cur).column();
    // Read before the removal, because widthsOf shortens a list at its end: with 1000, 2000, 3000
    // and the middle column gone it would keep 1000, 2000 instead of 1000, 3000.
    QList<int> w = widthsOf(t);
    if (t->columns() == 1) {
        m_cur.setPosition(t->firstPosition());
        return deleteSelectedRows() || true;
    }
    t->removeColumns(col, 1);
    w.removeAt(col);
    applyWidths(t, w);
    return true;
}

bool TxEngine::canSplitTable() const
{
    QTextTable* t = currentTable();
    return t && t->rows() > 1;
}

bool TxEngine::canInsertTable() const { return m_editMode == 0; }

// Moves the rows from split on into a new table below. With 5 rows, the caret in the second and
// where 2, split is 2: two rows stay and three move.
bool TxEngine::splitTable(int where)
{
    QTextTable* t = currentTable();
    if (!t)
        return false;
    int split = t->cellAt(m_cur).row() + (where == 2 ? 1 : 0);
    int rows = t->rows(), cols = t->columns();
    // Either half would have no rows.
    if (split <= 0 || split >= rows)
        return false;
    QTextDocument* d = activeDocument();
    QTextCursor c(d);
    // Copying, inserting and removing become one undo step.
    c.beginEditBlock();
    // The contents are copied out first, as fragments that stay valid while the document changes
    // around them.
    QList<QList<QTextDocumentFragment>> cells;
    for (int r = split; r < rows; ++r) {
        QList<QTextDocumentFragment> row;
        for (int k = 0; k < cols; ++k) {
            QTextTableCell cell = t->cellAt(r, k);
            QTextCursor sel(d);
            sel.setPosition(cell.firstPosition());
            sel.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
            row << sel.selection();
        }
        cells << row;
    }
    QTextTableFormat tf = t->format();
    // The copied format still holds the upper table's id, and ids are what tables are looked up
    // by.
    tf.setProperty(TxProp::TableId, newId());
    c.setPosition(t->lastPosition() + 1);
    // Puts a paragraph between the two tables.
    c.insertBlock();
    QTextTable* lower = c.insertTable(rows - split, cols, tf);
    for (int r = 0; r < cells.size(); ++r)
        for (int k = 0; k < cols; ++k) {
            QTextCursor cc = lower->cellAt(r, k).firstCursorPosition();
            cc.insertFragment(cells[r][k]);
        }
    // The moved rows leave the upper table only once their contents are in the lower one.
    t->removeRows(split, rows - split);
    c.endEditBlock();
    return true;
}

// Needs a selection of several cells; a caret or a selection of text within one cell returns
// false.
bool TxEngine::mergeCells()
{
    QTextTable* t = currentTable();
    if (!t || !m_cur.hasComplexSelection())
        return false;
    t->mergeCells(m_cur);
    return true;
}

bool TxEngine::splitCell(int rows, int cols)
{
    QTextTable* t = currentTable();
    if (!t)
        return false;
    QTextTableCell c = t->cellAt(m_cur);
    t->splitCell(c.row(), c.column(), std::max(1, rows), std::max(1, cols));
    return true;
}

// Applies a cell-format change to the selected cells, or to the caret's cell.
static void eachCell(QTextCursor& cur, const std::function<void(QTextTableCell&)>& fn)
{
    QTextTable* t = cur.currentTable();
    if (!t)
        return;
    // Without a selection of cells the range is the caret's cell alone.
    int fr = t->cellAt(cur).row(), nr = 1, fc = t->cellAt(cur).column(), nc = 1;
    if (cur.hasComplexSelection())
        cur.selectedTableCells(&fr, &nr, &fc, &nc);
    for (int r = fr; r < fr + nr; ++r)
        for (int c = fc; c < fc + nc; ++c) {
            // Qt returns a merged cell for each grid place it covers, so fn can run several times
            // on the same cell and must give the same result when repeated.
            QTextTableCell cell = t->cellAt(r, c);
            if (cell.isValid())
                fn(cell);
        }
}

// A Windows colour value, so pure blue is 16711680; -1 means no background, or no table at the
// caret.
int TxEngine::cellBackground() const
{
    QTextTable* t = currentTable();
    if (!t)
        return -1;
    QTextTableCellFormat f = cellFormat(t->cellAt(m_cur));
    return f.hasProperty(QTextFormat::BackgroundBrush) ? colorToWin(f.background().color()) : -1;
}

// A negative colour takes the background property away, which cellBackground then reports as -1.
void TxEngine::setCellBackground(int winColor)
{
    eachCell(m_cur, [&](QTextTableCell& c) {
        QTextTableCellFormat f = cellFormat(c);
        if (winColor < 0)
            f.clearBackground();
        else
            f.setBackground(winToColor(winColor));
        c.setFormat(f);
    });
}

int TxEngine::cellVerticalAlign() const
{
    QTextTable* t = currentTable();
    return t ? cellFormat(t->cellAt(m_cur)).intProperty(TxProp::CellVAlign) : 0;
}

// 1 is middle, 2 is bottom, and any other value is laid out at the top. The number is stored as
// given, and cellVerticalAlign reads that back rather than Qt's alignment.
void TxEngine::setCellVerticalAlign(int a)
{
    eachCell(m_cur, [&](QTextTableCell& c) {
        QTextTableCellFormat f = cellFormat(c);
        f.setProperty(TxProp::CellVAlign, a);
        f.setVerticalAlignment(a == 1       ? QTextCharFormat::AlignMiddle
                                   : a == 2 ? QTextCharFormat::AlignBottom
                                            : QTextCharFormat::AlignTop);
        c.setFormat(f);
    });
}

int TxEngine::cellBorderWidth() const
{
    QTextTable* t = currentTable();
    if (!t)
        return 0;
    QTextTableCellFormat f = cellFormat(t->cellAt(m_cur));
    // A cell without a width of its own reports 15 twips, which is the 1 pixel border insertTable
    // gives the table.
    return f.hasProperty(TxProp::CellBorderTw) ? f.intProperty(TxProp::CellBorderTw) : 15;
}

// Keeps the twips for cellBorderWidth and gives Qt the pixels to draw: 30 twips become 2 pixels.
void TxEngine::setCellBorderWidth(int tw)
{
    eachCell(m_cur, [&](QTextTableCell& c) {
        QTextTableCellFormat f = cellFormat(c);
        f.setProperty(TxProp::CellBorderTw, tw);
        f.setBorder(twToPx(tw));
        f.setBorderBrush(Qt::black);
        c.setFormat(f);
    });
}

int TxEngine::cellPadding() const
{
    QTextTable* t = currentTable();
    if (!t)
        return 0;
    QTextTableCellFormat f = cellFormat(t->cellAt(m_cur));
    // The default of 30 twips equals the 2 pixels of padding set by insertTable.
    return f.hasProperty(TxProp::CellPaddingTw) ? f.intProperty(TxProp::CellPaddingTw) : 30;
}

void TxEngine::setCellPadding(int tw)
{
    eachCell(m_cur, [&](QTextTableCell& c) {
        QTextTableCellFormat f = cellFormat(c);
        f.setProperty(TxProp::CellPaddingTw, tw);
        f.setPadding(twToPx(tw));
        c.setFormat(f);
    });
}

// col is 1-based; an unknown table or a column out of range changes nothing. The other columns
// keep their widths, so the table grows or shrinks as a whole.
void TxEngine::setColumnWidth(int table, int col, int twips)
{
    QTextTable* t = tableById(table);
    if (!t || col < 1 || col > t->columns())
        return;
    QList<int> w = widthsOf(t);
    w[col - 1] = twips;
    applyWidths(t, w);
}

// Gives 0 for an unknown table or a column out of range.
int TxEngine::columnWidth(int table, int col) const
{
    QTextTable* t = tableById(table);
    return t ? widthsOf(t).value(col - 1) : 0;
}

} // namespace ptext
