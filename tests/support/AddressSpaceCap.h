#pragma once
// A cap on the process's address space for the length of a scope, so that a
// read without bound fails (an allocation refused) within the test instead of
// taking the machine's memory. The cap is the address space in use plus
// `extra`. Sanitizer builds reserve far more than they use and go uncapped.
#include <QFile>
#include <sys/resource.h>
#include <unistd.h>

namespace TestSupport {
class AddressSpaceCap {
public:
    explicit AddressSpaceCap(qint64 extra)
    {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        QFile statm(QStringLiteral("/proc/self/statm"));
        const qint64 pages = statm.open(QIODevice::ReadOnly) ? statm.readLine().split(' ').value(0).toLongLong() : 0;
        getrlimit(RLIMIT_AS, &m_old);
        const rlim_t cap = rlim_t(pages * sysconf(_SC_PAGESIZE) + extra);
        const rlimit lim{cap, m_old.rlim_max};
        m_set = pages > 0 && setrlimit(RLIMIT_AS, &lim) == 0;
#else
        Q_UNUSED(extra);
#endif
    }
    ~AddressSpaceCap()
    {
        if (m_set)
            setrlimit(RLIMIT_AS, &m_old);
    }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

private:
    rlimit m_old{};
    bool m_set = false;
};
} // namespace TestSupport
