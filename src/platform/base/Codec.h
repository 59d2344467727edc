#pragma once
// Text encodings of the programs' files: Shift-JIS in the CP932 table (settings,
// text exports, exchange records) and UTF-8 with or without a byte-order mark
// (web pages, style sheets, book parts).
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

namespace Codec {
// Characters that CP932 cannot hold become "?".
QByteArray toSjis(const QString& s);
// Bytes that are no CP932 sequence become U+FFFD.
QString fromSjis(const QByteArray& b);

QByteArray toUtf8Bom(const QString& s);
// Decodes UTF-8; a leading byte-order mark is not part of the text.
QString fromUtf8(const QByteArray& b);

// Whole-file helpers. Reading a missing file gives the empty text and false.
bool readSjisFile(const QString& path, QString& out);
bool writeSjisFile(const QString& path, const QString& text, bool append = false);
bool readUtf8File(const QString& path, QString& out);
bool writeUtf8File(const QString& path, const QString& text, bool bom = true);
// Writes to a temporary file beside the target and renames it over the target,
// so that a failed write never leaves a half-written file. Every step is checked
// (each write, the flush to the disk, the close): on a full disk the temporary
// file goes and the old file stays as it was.
enum class WriteResult { Written, CannotCreate, CannotWrite };
WriteResult writeFileChecked(const QString& path, const QByteArray& bytes);
bool writeFileAtomic(const QString& path, const QByteArray& bytes);
// As writeFileAtomic, but a file that holds these bytes already is kept and only
// takes the date of this write: an output made again unchanged costs a read, not a new file.
bool writeFileIfChanged(const QString& path, const QByteArray& bytes);

// While a batch lives on a thread, the whole-file writes of that thread still
// replace each file in one rename but leave the flush to the disk to the batch,
// which flushes each file system written to once at its end: an output of many
// files (a site, an export, a book's pages) pays one flush instead of two a file.
// Scratch files that are packed and flushed afterwards need no flush (bFlush false).
class SyncBatch {
public:
    explicit SyncBatch(bool bFlush = true);
    ~SyncBatch();
    SyncBatch(const SyncBatch&) = delete;
    SyncBatch& operator=(const SyncBatch&) = delete;
    // Flushes now; false when a file system reported a failed write.
    bool finish();
    void note(const QByteArray& target);

private:
    SyncBatch* m_outer;
    bool m_flush;
    QList<QByteArray> m_folders; // one folder of each file system written to
    QList<quint64> m_devices;
    QSet<QByteArray> m_seen; // folders of the files noted
};
} // namespace Codec
