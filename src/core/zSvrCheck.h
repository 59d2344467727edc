#pragma once
// The damage check of a database file, run on a connection of its own beside
// the window's: a large file opens as fast as a small one, and anything that
// writes waits for the verdict first (zSvr::DbRead), so a damaged file is
// still refused before anything is written to it.
#include <QString>
#include <functional>
#include <future>

class zSvrCheck {
public:
    // Starts the check at once; done is called on the check's thread when the
    // verdict is in.
    zSvrCheck(const QString& file, std::function<void()> done);
    ~zSvrCheck(); // waits for a check still running
    zSvrCheck(const zSvrCheck&) = delete;
    zSvrCheck& operator=(const zSvrCheck&) = delete;
    // Waits for the check; empty when the file is whole, else what is wrong.
    QString verdict();
    // The check done where it runs (also the whole check of a read-only open);
    // file as the connection names it (a "file:" URI for a file on a share).
    static QString check(const QString& file);

private:
    std::future<QString> m_result;
    QString m_verdict;
    bool m_have = false;
};
