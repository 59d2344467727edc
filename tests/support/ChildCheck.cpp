// Every test program ends with no process of its own still running: a helper it
// started (a browser, a server, a tool) that outlives it is a fault of the test
// or of the code under test, and such helpers pile up run after run. The program
// adopts the orphans of its children, so that a helper whose parent ended early
// is seen too. A helper that deliberately leaves the test's session (setsid, as
// the PostgreSQL server's watcher does) is its own.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include <dirent.h>

namespace {

// A helper that was told to end gets this long to do so.
constexpr int kBoundMs = 60000;

struct Proc {
    pid_t pid;
    pid_t group;
    std::string name;
};

// The live processes whose parent is this one, in this process's session.
std::vector<Proc> liveChildren()
{
    std::vector<Proc> out;
    DIR* d = opendir("/proc");
    if (!d)
        return out;
    const pid_t self = getpid(), session = getsid(0);
    while (dirent* e = readdir(d)) {
        const pid_t pid = pid_t(std::atoi(e->d_name));
        if (pid <= 0)
            continue;
        std::ifstream f("/proc/" + std::string(e->d_name) + "/stat");
        std::string line;
        if (!std::getline(f, line))
            continue;
        // pid (name) state ppid pgrp session ...; the name may hold blanks and ")".
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t ppid = 0, pgrp = 0, sid = 0;
        rest >> state >> ppid >> pgrp >> sid;
        if (ppid == self && sid == session && state != 'Z' && state != 'X')
            out.push_back({pid, pgrp, line.substr(line.find('(') + 1, close - line.find('(') - 1)});
    }
    closedir(d);
    return out;
}

// Waits until the process has ended, at most until the bound; false when it still runs.
bool ended(pid_t pid, int boundMs)
{
    const int fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno == ESRCH;
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, boundMs);
    close(fd);
    return r > 0;
}

struct ChildCheck {
    ChildCheck() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~ChildCheck()
    {
        std::vector<Proc> left;
        for (const Proc& p : liveChildren())
            if (!ended(p.pid, kBoundMs))
                left.push_back(p);
        if (left.empty())
            return;
        for (const Proc& p : left) {
            std::fprintf(stderr, "FAIL: the test leaves its child %d (%s) running; it is ended now\n", int(p.pid),
                         p.name.c_str());
            // A helper that leads a group of its own (a browser and its helpers) ends with them.
            if (p.group == p.pid)
                killpg(p.group, SIGKILL);
            else
                kill(p.pid, SIGKILL);
        }
        std::fflush(stderr);
        _exit(1);
    }
};

const ChildCheck check;

} // namespace
