#pragma once
// A process stopped (SIGSTOP) for the length of a scope, or until resumed: a
// server process that no longer answers, as on a hung host.
#include <csignal>
#include <sys/types.h>

namespace TestSupport {
class StoppedProcess {
public:
    explicit StoppedProcess(int pid) : m_pid(pid > 0 && ::kill(pid_t(pid), SIGSTOP) == 0 ? pid : 0) { }
    ~StoppedProcess() { resume(); }
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;
    bool stopped() const { return m_pid != 0; }
    void resume() const
    {
        if (m_pid)
            ::kill(pid_t(m_pid), SIGCONT);
    }

private:
    int m_pid;
};
} // namespace TestSupport
