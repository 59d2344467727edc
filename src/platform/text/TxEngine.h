#pragma once
// TxEngine: the word-processing engine of the page editor, our own layer over
// QTextDocument. One instance owns one document: the main text, the header and
// footer texts, the page setup, the display state, and the typed fields,
// pictures, text frames and tables inside the text. It has no widgets; TxView
// shows and edits its document on screen.
//
// ROLES (what the editor, its dialogs, the page view, the publishing code and
// the site tools ask of "the engine"), and the members that serve each:
//
// Load and save by format number (FmtText 1, FmtSnapshot 3, FmtHtml 4, FmtRtf 5,
//   FmtDoc 9, FmtPdf 12, FmtDocx 13):
//   load(bytes, fmt, atSelection), save(fmt, selectionOnly), loadFile(path, fmt,
//   atSelection), saveFile(path, fmt), lastError(). Format 9 as bytes is the
//   document data (a .docx package, see TxDocx.h); format 9 to or from a file
//   named "*.doc" and format 5 go through LibreOffice (TxOffice.h). Loading is
//   all or nothing: a refused load leaves the document as it was and returns false.
//   loadFile() looks at the bytes (zip, OLE, RTF, HTML, text) before the number.
// Text and selection of the active text part (the main text, a text frame, or a
//   header/footer): text() reads it with character 10 ending a paragraph, 11 a
//   line break, 12 a page break, 1 a picture or frame; one character per break,
//   so text() indices are selection positions. setText(), textLength(),
//   selStart()/setSelStart(), selLength()/setSelLength(-1 = to the end),
//   setSelection(), selText()/setSelText() (replacing the selection; "\n" makes a
//   paragraph, "\v" a line break, "\f" a page break). breakAt(pos) tells a
//   paragraph end, line break or page break the user made from the edge of a
//   table, cell or text frame, which text() also shows as character 10.
// Input position: inputPosition(page, line, column) (1-based page and line,
//   0-based column), caret movement through setSelStart().
// Find: find(text, start, options): start 0 from the beginning, -1 from the
//   selection on; options add FindCase 4 and FindBackward 1 (16 is accepted and
//   means nothing more); selects the hit and returns its position or -1.
// Undo and redo: undo(), redo(), canUndo(), canRedo(); each API edit is one step.
// Clipboard: clipboardAction(1 cut, 2 copy, 3 paste, 4 delete), canCopy(),
//   canPaste(). Pictures copied inside the program travel as the MIME type
//   kPictureMime (image bytes + settings) beside text, rich text and an image.
// Character format of the selection (or the typing format at the caret):
//   fontName, fontSize (pt), bold, italic, underline, strike, textColor,
//   backColor (colours as Windows values: blue*65536 + green*256 + red).
// Paragraph format: attr(member)/setAttr(member, value) by the numbering of the
//   user text formats (see TxAttr in TxTypes.h: 6 bold, 16 alignment, 17-19,
//   48, 53 kept numbers, 75 left indent, 76 first-line indent, 77 right indent,
//   78 space before, 79 space after, all lengths in twips), lineSpacingRule()
//   (0 = at least N twips, 1 = percent), lineSpacing(), listSetting() (1 no
//   list, 2 bullets, 3 numbers, 0 mixed) / setListSetting().
// Typed fields with ids: insertField(text) (becomes the current field),
//   fieldAtInput(), nextField(after) (0 starts and ends the walk), fieldIds(),
//   fields() (each as field(id) gives it, one walk for all),
//   removeFieldsWithText(ids) (one walk for all),
//   currentField()/setCurrentField(), field(id) -> TxField, fieldText/
//   setFieldText, fieldData/setFieldData, fieldType/setFieldType,
//   setFieldEditAttr, fieldStart/fieldEnd (1-based, inclusive),
//   removeField(id, withText), fieldPosition(id) (twips in the document).
// Pictures as objects with ids: insertPicture(path or bytes, pos, scaleX, scaleY)
//   (inline), insertAnchoredPicture(...) (alignment, offsets, text flow, gaps),
//   picture(id) -> TxPicture, setPicture(id, settings), editPictures(change)
//   (every picture in one walk), pictureIds(),
//   nextObject(kind, after) (kind 4 pictures, 32 text frames), objectKind(id)
//   (2 picture, 32 frame), currentObject()/setCurrentObject(), deleteObject(id),
//   objectMember(id, 60|61)/setObjectMember(...) (60 position mode: 0 inline,
//   1 anchored; 61 text flow). Each picture keeps its bytes, size in twips,
//   insertion setting, HTML export format code (3 PNG, 4 JPEG), saving mode and
//   file name.
// Text frames with ids: insertFrame(pos, align, offX, offY, width, height, flow,
//   gaps) -> id, frame(id) -> TxFrame, setFrame(), frameIds(), activateFrame(id)
//   (0 = main text) / activeFrame(), frame background and size.
// Headers and footers: headerFooterKinds() / setHeaderFooterKinds(bits) with
//   kinds 1 header every page, 2 header first page, 4 footer every page, 8 footer
//   first page; activateHeaderFooter(kind) (0 = back to the main text).
// Tables: insertTable(rows, cols, pos), tableAtInput() (id, 0 outside),
//   tableIds(), currentRow(), currentColumn(), rowCount(id), columnCount(id),
//   cellStart(id,row,col) (1-based position of the cell's first character),
//   cellTextLength(), cellText()/setCellText(), insertColumn(1 left, 2 right),
//   insertRows(1 above, 2 below, count), deleteSelectedRows(), deleteColumn(),
//   splitTable(1 above, 2 below), mergeCells(), splitCell(), table capabilities
//   (canInsertTable, canInsertColumn, canInsertRow, canDeleteColumn,
//   canDeleteRow, canSplitTable), cell attributes (cellBackground,
//   cellVerticalAlign, cellBorderWidth, cellPadding), gridLines().
// Page setup in twips: page() / setPage(TxPage) (width, height, four margins,
//   landscape), pageCount(), renderPage(painter, page, zoomPercent) draws page n
//   (1-based) with its header and footer (kind 2/8 on page 1 when present, else
//   1/4); zoom 100 draws at 96 pixels per inch, so a device of R dpi takes
//   zoom R / 96 * 100. print(QPrinter&, from, to), exportPdf(path) (QPdfWriter).
// Plain text for the page's search column: plainText() (text frames left out).
// Around the engine: TxView (the on-screen view the editor hosts), TxDialogs
//   (font, paragraph, list, table, object and page dialogs), TxHtml (HTML export
//   and import), TxDocx (document data), TxOffice (LibreOffice conversions;
//   lastError() carries its Japanese message when LibreOffice is missing). No
//   OLE objects: insertion of an OLE object has no engine call.
// Display: viewMode (0 normal, 2 page view), zoom (percent, 10-400), editMode
//   (0 editable, 1 read-only), controlChars, gridLines, mouseDrawMode; TxView
//   follows them.
// Notifications (signals): changed() for every content change, selectionMoved()
//   for every caret move, frameActivated(id)/frameDeactivated(),
//   headerFooterActivated(kind) (0 when the main text is active again),
//   objectCreated(id), displayChanged(), documentReplaced() after a whole load.
#include "platform/text/TxTypes.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrameFormat>
#include <functional>
#include <memory>

class QMimeData;
class QPainter;
class QPrinter;
class QTextFrame;
class QTextTable;

namespace ptext {

class TxPaged;

class TxEngine : public QObject {
    Q_OBJECT
public:
    explicit TxEngine(QObject* parent = nullptr);
    ~TxEngine() override;

    // ---- document and formats ----
    QTextDocument* document() const { return m_doc; }
    bool load(const QByteArray& data, int format, bool atSelection = false);
    QByteArray save(int format, bool selectionOnly = false, bool* ok = nullptr);
    bool loadFile(const QString& path, int format, bool atSelection = false);
    bool saveFile(const QString& path, int format);
    QString lastError() const { return m_error; }
    void clear(); // empties everything but page setup and display
    bool isEmpty() const; // no text (blanks and breaks only) and no object
    QString plainText() const; // the whole main text as format 1 gives it

    // ---- active text part ----
    QTextDocument* activeDocument() const;
    int activeFrame() const { return m_activeFrame; }
    bool activateFrame(int id);
    bool activateHeaderFooter(int kind);

    // ---- text and selection ----
    QString text() const;
    TxBreak breakAt(int pos) const;
    void setText(const QString& text);
    int textLength() const;
    int selStart() const;
    int selLength() const;
    void setSelStart(int pos);
    void setSelLength(int len);
    void setSelection(int start, int len);
    QString selText() const;
    void setSelText(const QString& text);
    void inputPosition(int& page, int& line, int& column) const;
    int find(const QString& what, int start, int options);

    // the cursor of the active part; TxView edits through the same cursor
    QTextCursor cursor() const { return m_cur; }
    void setCursor(const QTextCursor& c);
    // The format text written at c takes: the caret's own, but never a picture's
    // (beside a picture, the look of the paragraph's nearest text).
    static QTextCharFormat typingFormat(const QTextCursor& c);

    // ---- undo, clipboard ----
    bool canUndo() const;
    bool canRedo() const;
    int undoCount() const;
    int redoCount() const;
    void undo();
    void redo();
    bool clipboardAction(int action);
    bool canCopy() const;
    QMimeData* mimeOfSelection(); // text, rich text, document data, picture
    bool insertMime(const QMimeData* md); // paste or drop at the selection
    bool canPaste() const;

    // ---- character format ----
    QString fontName() const;
    void setFontName(const QString& name);
    double fontSize() const;
    void setFontSize(double pt);
    bool bold() const;
    void setBold(bool on);
    bool italic() const;
    void setItalic(bool on);
    bool underline() const;
    void setUnderline(bool on);
    bool strike() const;
    void setStrike(bool on);
    int textColor() const;
    void setTextColor(int winColor);
    int backColor() const; // -1 when the text has no background
    void setBackColor(int winColor); // -1 removes the background

    // ---- paragraph format ----
    int attr(int member) const;
    void setAttr(int member, int value);
    int lineSpacingRule() const;
    int lineSpacing() const;
    void setLineSpacing(int rule, int value);
    int listSetting() const;
    void setListSetting(int setting);
    int alignment() const { return attr(TxAttr::Alignment); }
    void setAlignment(int a) { setAttr(TxAttr::Alignment, a); }

    // ---- typed fields ----
    int insertField(const QString& text);
    int fieldAtInput() const;
    int fieldAt(int pos) const; // the field holding the character at pos
    int nextField(int after) const;
    QList<int> fieldIds() const;
    QList<TxField> fields() const;
    int currentField() const { return m_curField; }
    bool setCurrentField(int id);
    TxField field(int id) const;
    QString fieldText(int id) const { return field(id).text; }
    bool setFieldText(int id, const QString& text);
    QString fieldData(int id) const { return field(id).data; }
    bool setFieldData(int id, const QString& data);
    int fieldType(int id) const { return field(id).type; }
    bool setFieldType(int id, int type);
    bool setFieldEditAttr(int id, int attr);
    int fieldStart(int id) const { return field(id).start; }
    int fieldEnd(int id) const { return field(id).end; }
    bool removeField(int id, bool withText);
    void removeFieldsWithText(const QList<int>& ids); // as removeField(id, true) for each, in one walk
    QPoint fieldPosition(int id) const; // top left of the field's first character, twips at 100 %

    // ---- pictures and objects ----
    int insertPicture(const QString& path, int pos = -1, int scaleX = 100, int scaleY = 100);
    int insertPictureData(const QByteArray& bytes, int pos = -1, int scaleX = 100, int scaleY = 100);
    int insertAnchoredPicture(const QString& path, int pos, int align, int offX, int offY, int scaleX, int scaleY,
                              int flow, int gapL, int gapT, int gapR, int gapB);
    TxPicture picture(int id) const;
    bool setPicture(int id, const TxPicture& settings);
    // Every picture's settings in one walk: change() edits them (no pixel size
    // or image format) and says whether it did; those it did are set.
    void editPictures(const std::function<bool(TxPicture&)>& change);
    QList<int> pictureIds() const;
    int nextObject(int kind, int after) const;
    int objectKind(int id) const;
    int currentObject() const { return m_curObject; }
    bool setCurrentObject(int id);
    bool deleteObject(int id);
    int objectMember(int id, int member) const;
    bool setObjectMember(int id, int member, int value);
    QByteArray pictureBytes(int id) const { return m_images.value(id); }

    // ---- text frames ----
    int insertFrame(int pos, int align, int offX, int offY, int width, int height, int flow, int gapL, int gapT,
                    int gapR, int gapB);
    TxFrame frame(int id) const;
    bool setFrame(int id, const TxFrame& settings);
    QList<int> frameIds() const;

    // ---- headers and footers ----
    int headerFooterKinds() const;
    void setHeaderFooterKinds(int bits);
    QTextDocument* headerFooter(int kind) const { return m_hf.value(kind); }

    // ---- tables ----
    bool insertTable(int rows, int cols, int pos = -1);
    int tableAtInput() const;
    QList<int> tableIds() const;
    int currentRow() const;
    int currentColumn() const;
    int rowCount(int table) const;
    int columnCount(int table) const;
    int cellStart(int table, int row, int col) const;
    int cellTextLength(int table, int row, int col) const;
    QString cellText(int table, int row, int col) const;
    bool setCellText(int table, int row, int col, const QString& text);
    bool insertColumn(int where);
    bool insertRows(int where, int count = 1);
    bool deleteSelectedRows();
    bool deleteColumn();
    bool splitTable(int where);
    bool mergeCells();
    bool splitCell(int rows, int cols);
    bool canInsertTable() const;
    bool canInsertColumn() const { return tableAtInput() > 0; }
    bool canInsertRow() const { return tableAtInput() > 0; }
    bool canDeleteColumn() const { return tableAtInput() > 0; }
    bool canDeleteRow() const { return tableAtInput() > 0; }
    bool canSplitTable() const;
    int cellBackground() const; // -1 none
    void setCellBackground(int winColor);
    int cellVerticalAlign() const; // 0 top, 1 middle, 2 bottom
    void setCellVerticalAlign(int a);
    int cellBorderWidth() const; // twips
    void setCellBorderWidth(int tw);
    int cellPadding() const; // twips
    void setCellPadding(int tw);
    void setColumnWidth(int table, int col, int twips);
    int columnWidth(int table, int col) const;

    // ---- page setup, pages, printing ----
    TxPage page() const { return m_page; }
    void setPage(const TxPage& p);
    int pageCount() const;
    // withPaper false leaves the page transparent, for a picture drawn under it.
    void renderPage(QPainter& painter, int page, double zoomPercent = 100, bool withPaper = true) const;
    bool print(QPrinter& printer, int from = 1, int to = 0) const;
    bool exportPdf(const QString& path) const;

    // ---- display ----
    int viewMode() const { return m_viewMode; }
    void setViewMode(int m);
    int zoom() const { return m_zoom; }
    void setZoom(int percent);
    int editMode() const { return m_editMode; }
    void setEditMode(int m);
    bool controlChars() const { return m_controlChars; }
    void setControlChars(bool on);
    bool gridLines() const { return m_gridLines; }
    void setGridLines(bool on);
    int mouseDrawMode() const { return m_drawMode; }
    void setMouseDrawMode(int m) { m_drawMode = m; }

    // ---- used by the format readers and writers ----
    void registerImage(int id, const QByteArray& bytes);
    int newId() { return ++m_lastId; }
    void noteId(int id)
    {
        if (id > m_lastId)
            m_lastId = id;
    }
    void setHeaderFooterDoc(int kind, QTextDocument* d); // takes ownership; null removes
    void resetDocument(); // a fresh empty main document
    static void setupDocument(QTextDocument* d);
    static QTextFrameFormat frameFormatFor(const TxFrame& s);
    QTextFrame* frameById(int id) const;
    QTextTable* tableById(int id) const;

signals:
    // Emitted while the document is still being edited: a handler must not ask for
    // layout (inputPosition, pages) directly; queue that work to the event loop.
    void changed();
    void selectionMoved();
    void frameActivated(int id);
    void frameDeactivated();
    void headerFooterActivated(int kind);
    void objectCreated(int id);
    void displayChanged();
    void documentReplaced();

private:
    friend class TxEngineAccess;
    int partStart() const;
    int partEnd() const;
    int toDoc(int pos) const { return partStart() + pos; }
    int fromDoc(int pos) const { return pos - partStart(); }
    QTextCursor partCursor(int start, int len) const;
    void mergeChar(const QTextCharFormat& f);
    void mergeBlock(const QTextBlockFormat& f);
    QTextCharFormat charAtSel() const;
    QTextBlockFormat blockAtSel() const;
    void runEdit(const std::function<void(QTextCursor&)>& fn);
    bool fieldRange(int id, int& from, int& to) const;
    QTextCursor objectCursor(int id) const;
    int insertImageAt(const QByteArray& bytes, int pos, int scaleX, int scaleY, bool anchored, const TxPicture* base);
    bool replaceWith(TxEngine& other, bool atSelection);
    void copyStateFrom(TxEngine& other); // other (a scratch engine) is left without a document
    void attachDocument(QTextDocument* d);
    bool onWindowThread() const;
    void dispose(QTextDocument* d) const;
    void dropHeaderFooters();
    void onContentsChange(int pos, int removed, int added);
    void dropDerived(); // what was worked out from the document: data, pages
    QTextTable* currentTable() const;
    QImage imageSharedWith(int id, const QByteArray& bytes) const;
    void forgetSharedImages();

    QTextDocument* m_doc = nullptr;
    QHash<int, QTextDocument*> m_hf;
    QHash<int, QByteArray> m_images;
    // Where a picture's bytes were last registered, by buffer and by content:
    // hints only, each checked against m_images before its image is shared.
    QHash<const char*, int> m_imageByBuffer;
    QHash<size_t, int> m_imageByContent;
    QTextCursor m_cur;
    TxPage m_page;
    int m_activeFrame = 0;
    int m_activeHf = 0;
    int m_curField = 0;
    int m_curObject = 0;
    int m_lastId = 0;
    int m_viewMode = 0;
    int m_zoom = 100;
    int m_editMode = 0;
    bool m_controlChars = false;
    bool m_gridLines = true;
    int m_drawMode = 0;
    QString m_error;
    mutable int m_pageCountCache = -1;
    // The last document data built, kept while nothing it shows changes and
    // until the event loop turns: one save asks for it twice (Word copy and row).
    quint64 m_generation = 0;
    mutable quint64 m_dataGeneration = 0;
    mutable QByteArray m_dataCache;
    void touch() { ++m_generation; }
    QByteArray documentData(bool* ok);
    mutable int m_clipboardHasContent = -1; // asked of the clipboard once per change of it
    mutable std::unique_ptr<TxPaged> m_paged; // the main text laid out in pages
    const TxPaged& paged() const;
};

} // namespace ptext
