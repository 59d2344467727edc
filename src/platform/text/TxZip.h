#pragma once
// Zip packages in memory: a writer of our own over zlib with fixed entry times
// (the same content always gives the same bytes) and a bounded reader for
// hostile input over libzip.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

struct zip;

namespace ptext {

class TxZipWriter {
public:
    void add(const QString& name, const QByteArray& data, bool compress = true);
    QByteArray finish(bool* ok = nullptr) const;

private:
    struct Entry {
        QString name;
        QByteArray data;
        bool compress;
    };
    QList<Entry> m_entries;
    QHash<QString, int> m_index;
};

class TxZipReader {
public:
    // Caps: largest single entry and the sum of all entries read.
    explicit TxZipReader(const QByteArray& package, qint64 maxEntry = 64ll << 20, qint64 maxTotal = 256ll << 20);
    ~TxZipReader();
    bool isOpen() const { return m_zip != nullptr; }
    bool contains(const QString& name) const;
    // false when missing, damaged or over a cap; the error says which.
    bool read(const QString& name, QByteArray& out);
    QStringList names() const;
    // The unpacked size the package declares for an entry; -1 when missing.
    qint64 unpackedSize(const QString& name) const;
    QString error() const { return m_error; }

private:
    qint64 locate(const QString& name) const;
    QByteArray m_data;
    ::zip* m_zip = nullptr;
    qint64 m_maxEntry, m_budget;
    QString m_error;
};

} // namespace ptext
