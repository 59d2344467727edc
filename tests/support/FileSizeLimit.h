#pragma once
// A file-size limit for the length of a scope stands in for a full disk: a write
// past the limit fails with EFBIG (SIGXFSZ is ignored meanwhile), and no
// privileges are needed. Only the soft limit changes, so it can be put back.
#include <csignal>
#include <sys/resource.h>

namespace TestSupport {
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_sig = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{bytes, m_old.rlim_max};
        m_ok = setrlimit(RLIMIT_FSIZE, &lim) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_sig);
    }
    bool ok() const { return m_ok; }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_sig)(int) = nullptr;
    bool m_ok = false;
};
} // namespace TestSupport
