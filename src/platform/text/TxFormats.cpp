// Load and save by format number, document replacement and insertion, and the
// clipboard of the engine.
#include "platform/base/Codec.h"
#include "platform/text/TxDocx.h"
#include "platform/text/TxDocxCrypt.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxHtml.h"
#include "platform/text/TxImage.h"
#include "platform/text/TxOffice.h"
#include "platform/text/TxPaged.h"
#include "platform/text/TxWalk.h"

#include <QClipboard>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

namespace ptext {

namespace {
// 256 × 2^20, or 268435456 bytes. loadFile() checks the size before reading, so an oversized file
// never reaches memory.
constexpr qint64 kMaxFile = 256ll << 20;
constexpr const char* kDocMime = "application/x-mivory-document";

enum class Sniff { Zip, Odt, Ole, Rtf, Html, Text };

// The signatures count only at the very first byte. HTML has none, so it is looked for afterwards,
// and whatever is left is Text, empty data included.
Sniff sniff(const QByteArray& b)
{
    // A zip entry has a 30-byte header before its name. An ODF package starts with the entry
    // "mimetype" (8 bytes) stored uncompressed, so its content begins at byte 38 and
    // "opendocument" at byte 60, inside the 60 bytes searched here.
    if (b.startsWith("PK\x03\x04"))
        return b.mid(30, 60).contains("opendocument") ? Sniff::Odt : Sniff::Zip;
    if (b.startsWith("\xD0\xCF\x11\xE0"))
        return Sniff::Ole;
    if (b.startsWith("{\\rtf"))
        return Sniff::Rtf;
    QByteArray head = b.left(2048).toLower();
    if (head.contains("<html") || head.contains("<!doctype html") || head.contains("<body"))
        return Sniff::Html;
    return Sniff::Text;
}

// Tries UTF-8 first because Shift JIS bytes seldom form valid UTF-8. The bytes 82 A0 (あ in Shift
// JIS) start with a stray continuation byte, which decodes to the replacement character and so
// leads to the fallback.
QString decodeText(const QByteArray& b)
{
    if (b.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(b.mid(3));
    QString u = QString::fromUtf8(b);
    if (!u.contains(QChar::ReplacementCharacter))
        return u;
    return Codec::fromSjis(b);
}
} // namespace

// Moves the other engine's documents, pictures, ids and page setup into this one. The display
// state is not touched, so zoom and view mode survive a load.
void TxEngine::copyStateFrom(TxEngine& o)
{
    disconnect(o.m_doc, nullptr, &o, nullptr);
    attachDocument(o.m_doc);
    // Ownership has moved; clearing the pointer leaves a single engine holding the document.
    o.m_doc = nullptr;
    dropHeaderFooters();
    // The old header and footer documents must be dropped before this assignment, which overwrites
    // the only pointers to them kept here.
    m_hf = o.m_hf;
    for (QTextDocument* d : std::as_const(m_hf)) {
        disconnect(d, nullptr, &o, nullptr);
        connect(d, &QTextDocument::contentsChanged, this, &TxEngine::changed);
    }
    o.m_hf.clear();
    // Copying a QByteArray shares its buffer, so the bytes are not duplicated and the hints keyed
    // by buffer address below still match.
    m_images = o.m_images;
    m_imageByBuffer = o.m_imageByBuffer;
    m_imageByContent = o.m_imageByContent;
    m_lastId = o.m_lastId;
    m_page = o.m_page;
    // the other is a scratch engine that goes next: it is left without a
    // document rather than given a new one nobody reads
    o.m_cur = QTextCursor();
    o.m_paged.reset();
    o.m_images.clear();
    o.forgetSharedImages();
    o.m_lastId = 0;
}

// Gives every id of the other engine's document a new id of this engine, so
// that inserted content never shares an id with what is already here.
static void remapIds(TxEngine& self, TxEngine& other, QHash<int, QByteArray>& imagesOut)
{
    // One map serves fields, pictures, frames and tables. A field split over a bold and a plain
    // fragment must stay one field: if the last id here is 11, old id 5 becomes 12 at its first
    // piece and 12 again at the next.
    QHash<int, int> map;
    auto fresh = [&](int old) {
        if (!map.contains(old))
            map.insert(old, self.newId());
        return map.value(old);
    };
    QTextDocument* d = other.document();
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextFragment fr = it.fragment();
            for (int i = 0; i < fr.length(); ++i) {
                QTextCursor c(d);
                c.setPosition(fr.position() + i);
                c.setPosition(fr.position() + i + 1, QTextCursor::KeepAnchor);
                // charFormat() describes the character before the cursor's position, so the
                // selection has to end just after character i for its format to be read.
                QTextCharFormat f = c.charFormat();
                bool touched = false;
                if (int fid = f.intProperty(TxProp::FieldId)) {
                    f.setProperty(TxProp::FieldId, fresh(fid));
                    touched = true;
                }
                if (int pid = f.intProperty(TxProp::PicId)) {
                    int np = fresh(pid);
                    imagesOut.insert(np, other.pictureBytes(pid));
                    f.setProperty(TxProp::PicId, np);
                    // The image name carries the id too, so it has to change together with PicId;
                    // otherwise the picture would still name the old id.
                    QTextImageFormat im = f.toImageFormat();
                    im.setName(QStringLiteral("pic:%1").arg(np));
                    f = im;
                    touched = true;
                }
                // All characters of a fragment share one format. If the first of a long text run
                // has no id, none has, and the rest of the run is skipped.
                if (!touched) {
                    if (fr.length() > 1 && !fr.charFormat().isImageFormat())
                        break;
                    continue;
                }
                c.setCharFormat(f);
            }
        }
    }
    QList<QTextFrame*> frames;
    collectFrames(d->rootFrame(), frames);
    for (QTextFrame* f : frames) {
        // A QTextTable is also a QTextFrame, so one list holds both and the cast tells them apart.
        if (auto* t = qobject_cast<QTextTable*>(f)) {
            QTextTableFormat tf = t->format();
            tf.setProperty(TxProp::TableId, fresh(tf.intProperty(TxProp::TableId)));
            t->setFormat(tf);
        } else if (int id = f->frameFormat().intProperty(TxProp::FrameId)) {
            QTextFrameFormat ff = f->frameFormat();
            ff.setProperty(TxProp::FrameId, fresh(id));
            f->setFrameFormat(ff);
        }
    }
}

// The other engine is used up either way: a whole load empties it, an insertion rewrites its ids.
// Pass only a scratch engine.
bool TxEngine::replaceWith(TxEngine& other, bool atSelection)
{
    if (!atSelection) {
        copyStateFrom(other);
        emit documentReplaced();
        emit changed();
        return true;
    }
    QHash<int, QByteArray> images;
    remapIds(*this, other, images);
    // Registered before the fragment goes in, so that its new image names already have bytes
    // behind them.
    for (auto it = images.begin(); it != images.end(); ++it)
        registerImage(it.key(), it.value());
    // The fragment is a copy, so it must be taken after remapIds() for the inserted text to carry
    // the new ids.
    QTextDocumentFragment frag(other.document());
    runEdit([&](QTextCursor& c) {
        c.removeSelectedText();
        c.insertFragment(frag);
    });
    emit changed();
    return true;
}

// Reads into a scratch engine and hands it over only on success. For the document formats the
// bytes choose the reader, not the number: RTF bytes passed as FmtDoc are converted as RTF.
bool TxEngine::load(const QByteArray& data, int format, bool atSelection)
{
    m_error.clear();
    // with a text frame or a header or footer active, a whole load replaces that part
    if (!atSelection && (m_activeFrame > 0 || m_activeHf)) {
        // Selecting the whole part turns the load into an insertion over that selection, which
        // leaves the rest of the document and the page setup alone.
        m_cur = partCursor(0, -1);
        atSelection = true;
    }
    TxEngine tmp;
    // A whole load copies the page setup back from the scratch engine, so a format that brings
    // none, such as plain text, keeps the present one.
    tmp.m_page = m_page;
    bool ok = false;
    Sniff kind = sniff(data);
    switch (format) {
    case FmtSnapshot:
    case FmtDoc:
    case FmtDocx:
    case FmtRtf:
        if (kind == Sniff::Zip) {
            ok = TxDocx::read(data, tmp, &m_error);
        } else if (kind == Sniff::Ole && TxDocxCrypt::isEncrypted(data)) {
            // opened as office programs open it without asking; one that needs a
            // password is refused at once
            const QByteArray package = TxDocxCrypt::openWithoutPassword(data);
            // The result is sniffed again: whatever is not a zip package counts as needing a
            // password.
            if (sniff(package) == Sniff::Zip)
                ok = TxDocx::read(package, tmp, &m_error);
            else
                m_error = QStringLiteral("パスワードで保護された文書は読み込めません。");
        } else if (kind == Sniff::Ole || kind == Sniff::Rtf || kind == Sniff::Odt) {
            QByteArray docx;
            // Goes by way of .docx; the && keeps the reader from running on the output of a failed
            // conversion.
            ok = TxOffice::convert(data,
                                   kind == Sniff::Ole       ? "doc"
                                       : kind == Sniff::Rtf ? "rtf"
                                                            : "odt",
                                   "docx", docx, &m_error)
                && TxDocx::read(docx, tmp, &m_error);
        } else if (data.isEmpty() && format != FmtRtf) {
            // Empty bytes sniff as Text and so get this far. Empty RTF is refused below.
            ok = true; // empty document data is an empty page
        } else {
            m_error = QStringLiteral("文書データの形式が正しくありません。");
        }
        break;
    case FmtText:
        tmp.setText(decodeText(data));
        // The document keeps its undo stack when it changes engines; without this the first undo
        // after a load would take the loaded text away.
        tmp.m_doc->clearUndoRedoStacks();
        ok = true;
        break;
    case FmtHtml:
        ok = TxHtml::import(decodeText(data), QString(), tmp, &m_error);
        break;
    default:
        m_error = QStringLiteral("この形式は読み込めません。");
    }
    if (!ok)
        return false;
    return replaceWith(tmp, atSelection);
}

bool TxEngine::loadFile(const QString& path, int format, bool atSelection)
{
    m_error.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFile) {
        m_error = QStringLiteral("ﾌｧｲﾙ: %1 を読み込めません｡").arg(path);
        return false;
    }
    QByteArray data = f.readAll();
    Sniff kind = sniff(data);
    // Handled here rather than in load(), which has no way to pass on the folder of the file.
    if (kind == Sniff::Html && (format == FmtHtml || format == FmtText)) {
        TxEngine tmp;
        tmp.m_page = m_page;
        if (!TxHtml::import(decodeText(data), QFileInfo(path).absolutePath(), tmp, &m_error))
            return false;
        return replaceWith(tmp, atSelection);
    }
    // A recognised signature overrides the number asked for, so a .docx opened as FmtText still
    // loads as a document. load() sniffs again and picks the reader.
    if (kind == Sniff::Zip || kind == Sniff::Ole || kind == Sniff::Rtf || kind == Sniff::Odt)
        return load(data, FmtDocx, atSelection);
    // What remains has no document signature. An empty file is refused here, although load()
    // accepts empty document data as an empty page.
    if (format == FmtDoc || format == FmtDocx || format == FmtSnapshot) {
        m_error = QStringLiteral("ﾌｧｲﾙ: %1 を読み込めません｡").arg(path);
        return false;
    }
    // FmtHtml still covers markup in which sniff() found no tag. Other numbers, FmtRtf among them,
    // are read as plain text.
    return load(data, format == FmtHtml ? FmtHtml : FmtText, atSelection);
}

// Works by recursion: an active part is saved as a selection, and a selection as the whole
// document of a scratch engine. That engine has no active part, which ends the recursion.
QByteArray TxEngine::save(int format, bool selectionOnly, bool* ok)
{
    if (ok)
        *ok = false;
    m_error.clear();
    if (!selectionOnly && (m_activeFrame > 0 || m_activeHf)) {
        // the active text frame, header or footer is the document saved
        QTextCursor keep = m_cur;
        // The cursor is set directly and put back afterwards, so the user's selection survives and
        // no selectionMoved() is emitted from here.
        m_cur = partCursor(0, -1);
        QByteArray out = save(format, true, ok);
        m_cur = keep;
        return out;
    }
    if (selectionOnly) {
        TxEngine part;
        // The fragment carries only picture ids and names; the bytes have to be supplied
        // separately.
        part.m_images = m_images;
        part.m_lastId = m_lastId;
        part.m_page = m_page;
        QTextCursor c(part.m_doc);
        c.insertFragment(m_cur.selection());
        return part.save(format, false, ok);
    }
    QByteArray out;
    switch (format) {
    case FmtSnapshot:
        out = TxDocx::write(*this, false, ok, &m_error);
        return out;
    case FmtDoc:
    case FmtDocx:
        return documentData(ok);
    case FmtText:
        out = Codec::toSjis(plainText());
        if (ok)
            *ok = true;
        return out;
    case FmtHtml:
        out = TxHtml::exportHtml(*this, QString()).toUtf8();
        if (ok)
            *ok = true;
        return out;
    case FmtRtf: {
        QByteArray rtf;
        // ok comes last in the condition, so the conversion runs even when the caller passes no
        // pointer.
        if (TxOffice::convert(TxDocx::write(*this), "docx", "rtf", rtf, &m_error) && ok)
            *ok = true;
        return rtf;
    }
    default:
        m_error = QStringLiteral("この形式には保存できません。");
        return {};
    }
}

// The page's save builds the data for the Word copy and again for the row with
// nothing changed in between: the second asks get the first build's bytes.
QByteArray TxEngine::documentData(bool* ok)
{
    // The cache holds only for the generation it was built at: data from generation 7 is rebuilt
    // once touch() has made it 8.
    if (!m_dataCache.isEmpty() && m_dataGeneration == m_generation) {
        if (ok)
            *ok = true;
        return m_dataCache;
    }
    bool built = false;
    QByteArray out = TxDocx::write(*this, true, &built, &m_error);
    if (ok)
        *ok = built;
    // Without an application object no event loop would run the queued clearing, so nothing is
    // cached.
    if (built && QCoreApplication::instance()) {
        // Queued only when the cache is empty; a rebuild in the same turn is covered by the
        // clearing already waiting. Having this as context, Qt drops the call if the engine is
        // destroyed first.
        if (m_dataCache.isEmpty())
            QMetaObject::invokeMethod(
                this, [this] { m_dataCache.clear(); }, Qt::QueuedConnection);
        m_dataCache = out;
        m_dataGeneration = m_generation;
    }
    return out;
}

bool TxEngine::saveFile(const QString& path, int format)
{
    m_error.clear();
    QString ext = QFileInfo(path).suffix().toLower();
    QByteArray bytes;
    bool ok = false;
    if (format == FmtPdf)
        return exportPdf(path);
    if (format == FmtHtml) {
        ok = TxHtml::exportFile(*this, path, &m_error);
        return ok;
    }
    // Only the suffix .doc, in either case, asks for the old binary format. FmtDoc under another
    // name gets the .docx package from save().
    if (format == FmtDoc && ext == "doc") {
        ok = TxOffice::convert(TxDocx::write(*this), "docx", "doc", bytes, &m_error);
    } else {
        bytes = save(format, false, &ok);
    }
    // The bytes are complete before the target is touched, so a failed conversion leaves an
    // existing file as it was.
    if (!ok)
        return false;
    if (!Codec::writeFileAtomic(path, bytes)) {
        m_error = QStringLiteral("ﾌｧｲﾙ: %1 に書き込めません｡").arg(path);
        return false;
    }
    return true;
}

// ------------------------------------------------------------- clipboard ----

bool TxEngine::canCopy() const { return m_cur.hasSelection(); }

// The clipboard is asked once after each change of it: asking the display
// server is slow, and menus and toolbars ask after every edit.
bool TxEngine::canPaste() const
{
    if (m_editMode != 0)
        return false;
    // -1 means not asked since the last change, 0 nothing usable, 1 something to paste.
    if (m_clipboardHasContent < 0) {
        const QMimeData* md = QGuiApplication::clipboard()->mimeData();
        m_clipboardHasContent = md
            && (md->hasText() || md->hasHtml() || md->hasImage() || md->hasFormat(kDocMime)
                || md->hasFormat(kPictureMime));
    }
    return m_clipboardHasContent == 1;
}

// The caller owns the returned object; clipboardAction() passes it on to the clipboard, which
// takes ownership.
QMimeData* TxEngine::mimeOfSelection()
{
    auto* md = new QMimeData;
    QString plain = selText();
    // Other programs get line and page breaks as newlines and no picture placeholder: "a", 11,
    // "b", 1 becomes "a\nb".
    plain.replace(QChar(11), '\n').replace(QChar(12), '\n').remove(QChar(1));
    md->setText(plain);
    md->setHtml(m_cur.selection().toHtml());
    bool ok = false;
    QByteArray doc = save(FmtSnapshot, true, &ok);
    if (ok)
        md->setData(kDocMime, doc);
    if (selLength() == 1) {
        QTextCursor one(activeDocument());
        // One past the start, because charFormat() looks at the character before the cursor.
        one.setPosition(m_cur.selectionStart() + 1);
        int pid = one.charFormat().intProperty(TxProp::PicId);
        if (pid > 0) {
            QByteArray bytes = m_images.value(pid);
            md->setData(kPictureMime, bytes);
            md->setImageData(TxImage::decode(bytes));
        }
    }
    return md;
}

// Tries the richest form first. Document data decides the result alone: if it fails to load, no
// other form is tried.
bool TxEngine::insertMime(const QMimeData* md)
{
    if (!md || m_editMode != 0)
        return false;
    if (md->hasFormat(kDocMime))
        return load(md->data(kDocMime), FmtSnapshot, true);
    if (md->hasFormat(kPictureMime))
        return insertPictureData(md->data(kPictureMime)) > 0;
    // A bare image goes before HTML, but when text comes with it the HTML or the text is
    // preferred.
    if (md->hasImage() && !md->hasText()) {
        QImage img = qvariant_cast<QImage>(md->imageData());
        return !img.isNull() && insertPictureData(TxImage::encode(img, "png")) > 0;
    }
    if (md->hasHtml()) {
        TxEngine tmp;
        // A failed import is not the end; the plain text below gets its turn.
        if (TxHtml::import(md->html(), QString(), tmp))
            return replaceWith(tmp, true);
    }
    if (md->hasText()) {
        setSelText(md->text());
        return true;
    }
    if (md->hasImage()) {
        QImage img = qvariant_cast<QImage>(md->imageData());
        return !img.isNull() && insertPictureData(TxImage::encode(img, "png")) > 0;
    }
    return false;
}

bool TxEngine::clipboardAction(int action)
{
    QClipboard* cb = QGuiApplication::clipboard();
    if (action == 1 || action == 2) {
        if (!m_cur.hasSelection())
            return false;
        // The data is built from the selection, so a cut must do this before removing the text.
        cb->setMimeData(mimeOfSelection());
        if (action == 1)
            runEdit([](QTextCursor& c) { c.removeSelectedText(); });
        return true;
    }
    if (action == 4) {
        runEdit([](QTextCursor& c) { c.removeSelectedText(); });
        return true;
    }
    if (action != 3)
        return false;
    return insertMime(cb->mimeData());
}

} // namespace ptext
