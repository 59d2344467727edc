#pragma once
// The damage check of a database file, run on a connection of its own beside
// the window's: a large file opens as fast as a small one, and anything that
// writes waits for the verdict first (zSvr::DbRead), so a damaged file is
// still refused before anything is written to it.
#include <QString>
#include <atomic>
#include <functional>
#include <future>
#include <memory>

class zSvrCheck {
public:
    // Starts the check at once; done is called on the check's thread when the
    // verdict is in.
    zSvrCheck(const QString& file, std::function<void()> done);
    // Stops a check still running (closing the file must not wait for it) and
    // waits for its thread to leave.
    ~zSvrCheck();
    zSvrCheck(const zSvrCheck&) = delete;
    zSvrCheck& operator=(const zSvrCheck&) = delete;
    // Waits for the check; empty when the file is whole, else what is wrong.
    QString verdict();
    // The check done where it runs (also the whole check of a read-only open);
    // file as the connection names it (a "file:" URI for a file on a share).
    // A check stopped through stop gives no verdict (empty).
    static QString check(const QString& file, const std::atomic<bool>* stop = nullptr);
    // Called on the check's thread again and again while it reads, with its
    // stop flag; tests hold a check running with it.
    static inline std::function<void(const std::atomic<bool>&)> whileChecking;

private:
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    std::future<QString> m_result;
    QString m_verdict;
    bool m_have = false;
};
