#pragma once
// The parameter records that Mivory and Fotrel exchange: one fixed-length packed
// record per file, little-endian numbers, texts in CP932 padded with blanks.
// A record is kept as its bytes, so that fields nobody changes are written back
// exactly as they were read; typed accessors read and patch them by offset.
#include <QByteArray>
#include <QString>

class PicRecord {
public:
    explicit PicRecord(int size);
    int size() const { return int(m_b.size()); }
    const QByteArray& bytes() const { return m_b; }
    // Replaces the bytes; false (record unchanged) when fewer than size() bytes.
    bool setBytes(const QByteArray& b);

    // Reads the first size() bytes of the file. A missing, unreadable or short file
    // gives false and a message text for the user in err.
    bool load(const QString& path, QString& err);
    // Writes the record at offset 0 of the file (created when missing); false and a
    // message text when it could not be written whole.
    bool save(const QString& path, QString& err) const;

    // A text field: blanks trimmed on both sides, cut at the first NUL, trimmed again.
    QString text(int off, int width) const;
    // Writes a text left-aligned and padded with blanks. A text that CP932 cannot
    // hold or that is longer than the field is refused (false, field unchanged).
    bool setText(int off, int width, const QString& s);
    static bool fits(const QString& s, int width);

    float single(int off) const;
    void setSingle(int off, float v);
    qint16 int16(int off) const;
    void setInt16(int off, qint16 v);
    qint32 int32(int off) const;
    void setInt32(int off, qint32 v);
    // 16-bit flags: True is -1, False is 0; any non-zero value reads as true.
    bool flag(int off) const { return int16(off) != 0; }
    void setFlag(int off, bool v) { setInt16(off, v ? -1 : 0); }

    // Blanks trimmed, then cut at the first NUL and trimmed again.
    static QString TrimNul(const QString& s);

protected:
    QByteArray m_b;
};

// "PC_HT.pdat": Mivory asks Fotrel for a new picture in a folder.
class PictureRequest : public PicRecord {
public:
    static constexpr int Size = 532;
    static constexpr int FolderW = 255, PatternW = 10, ResultW = 255;
    PictureRequest() : PicRecord(Size) { }
    QString folder() const { return text(0, FolderW); }
    bool setFolder(const QString& s) { return setText(0, FolderW, s); }
    QString pattern() const { return text(255, PatternW); }
    bool setPattern(const QString& s) { return setText(255, PatternW, s); }
    QString result() const { return text(265, ResultW); }
    bool setResult(const QString& s) { return setText(265, ResultW, s); }
    float width() const { return single(520); } // twips, 0 = none
    void setWidth(float v) { setSingle(520, v); }
    float height() const { return single(524); }
    void setHeight(float v) { setSingle(524, v); }
    bool gif() const { return flag(528); }
    void setGif(bool v) { setFlag(528, v); }
    bool ok() const { return flag(530); }
    void setOk(bool v) { setFlag(530, v); }
};

// "PC_FL.pdat": another program asks Fotrel to edit a named picture file.
class PictureEditRequest : public PicRecord {
public:
    static constexpr int Size = 273;
    static constexpr int PathW = 255;
    PictureEditRequest() : PicRecord(Size) { }
    QString path() const { return text(0, PathW); }
    bool setPath(const QString& s) { return setText(0, PathW, s); }
    float width() const { return single(255); }
    void setWidth(float v) { setSingle(255, v); }
    float height() const { return single(259); }
    void setHeight(float v) { setSingle(259, v); }
    bool twips() const { return flag(263); } // false: the sizes are points
    void setTwips(bool v) { setFlag(263, v); }
    bool open() const { return flag(265); }
    void setOpen(bool v) { setFlag(265, v); }
    qint32 dpi() const { return int32(267); }
    void setDpi(qint32 v) { setInt32(267, v); }
    bool ok() const { return flag(271); }
    void setOk(bool v) { setFlag(271, v); }
};

// "PC_CP.pdat": another program asks Fotrel to edit the clipboard's picture.
class ClipboardEditRequest : public PicRecord {
public:
    static constexpr int Size = 12;
    ClipboardEditRequest() : PicRecord(Size) { }
    float width() const { return single(0); }
    void setWidth(float v) { setSingle(0, v); }
    float height() const { return single(4); }
    void setHeight(float v) { setSingle(4, v); }
    bool twips() const { return flag(8); }
    void setTwips(bool v) { setFlag(8, v); }
    bool ok() const { return flag(10); }
    void setOk(bool v) { setFlag(10, v); }
};
