#pragma once
// A zip package written front to back: each entry's header and data as the entry
// comes, the directory at the end, with the 64-bit records once the package
// outgrows the 32-bit ones (more than 65,534 entries, or past 4 GB). Entries carry
// a fixed time: the same content always gives the same bytes.
#include <QByteArray>
#include <QFile>
#include <QString>

class eZipOut {
public:
    // One file made ready for the package.
    struct Entry {
        QByteArray name; // UTF-8, relative to the package
        quint32 crc = 0;
        quint64 size = 0; // unpacked
        bool deflated = false;
        QByteArray body; // as stored
        bool big = false; // too large to hold: AddFile deflates it as it is written
        bool ok = false;
    };
    // Files up to this size are read and deflated whole, on any thread.
    static constexpr qint64 kWhole = 1 << 20;

    // Reads sPath and deflates it (stored when !bDeflate); thread-safe.
    static Entry Pack(const QString& sPath, const QByteArray& name, bool bDeflate);

    explicit eZipOut(const QString& sPath);
    bool Open();
    // A packed entry after the entries added before it.
    bool Add(const Entry& e);
    // A big entry read (and deflated) from its file straight into the package.
    bool AddFile(const QString& sPath, const QByteArray& name, bool bDeflate);
    // The directory and the end records; false when anything failed to write.
    bool Finish();

private:
    struct Head {
        quint32 crc = 0;
        quint64 size = 0, packed = 0, offset = 0;
        bool deflated = false;
        bool wide = false; // sizes in the 64-bit extra field
    };
    QByteArray LocalHead(const QByteArray& name, const Head& h) const;
    void Central(const QByteArray& name, const Head& h);
    void EndRecords(quint64 dirAt, quint64 dirSize);
    bool Put(const char* p, qsizetype n);
    bool Flush();

    QFile m_file;
    QByteArray m_buf; // written in large pieces
    QByteArray m_dir; // the central directory, written last
    quint64 m_pos = 0; // bytes of the package so far, buffered ones included
    quint64 m_count = 0;
    bool m_bad = false;
};
