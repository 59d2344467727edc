// Every test program ends with nothing of its own still running beside it: a
// connection left open keeps a file or a server backend, work the owner of
// background work never stopped runs on, and a thread still running at the end
// reads objects that are going. Such leaks pass unseen in a test that checks
// only its results, and the programs' end relies on there being none.
#include "EndCheck.h"

#include "platform/base/Background.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A thread that is ending gets this long to do so.
int boundMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("MV_ENDCHECK_BOUND_MS", &ok);
    return ok ? ms : 60000;
}

bool g_failed = false;

void fail(const QString& what)
{
    std::fprintf(stderr, "FAIL: %s\n", qPrintable(what));
    std::fflush(stderr);
    g_failed = true;
}

// The connections still registered: open ones keep their file or backend, and
// one made on another thread is its reader's, which its stop removes. A closed
// one of this thread holds nothing.
void checkConnections()
{
    for (const QString& name : QSqlDatabase::connectionNames()) {
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isValid())
            fail(QStringLiteral("the test leaves the connection \"%1\" of another thread").arg(name));
        else if (db.isOpen())
            fail(QStringLiteral("the test leaves the connection \"%1\" open (%2)").arg(name, db.databaseName()));
    }
}

// Runs as the application ends, after the owner of background work has stopped
// it (that owner's own routine comes later and so runs earlier) and before Qt
// Sql forgets its connections (its routine came first, made just before ours).
void checkAtApplicationEnd()
{
    checkConnections();
    if (const int n = Background::Pending())
        fail(QStringLiteral("the test leaves %1 piece(s) of background work that the end never stopped").arg(n));
}

void registerCheck()
{
    (void)QSqlDatabase::drivers(); // Qt Sql registers its end routine at its first use
    qAddPostRoutine(checkAtApplicationEnd);
}

// Threads made by QThread carry its name, those of a thread pool "Thread (pooled)";
// Qt's own threads carry their class names, and threads of outside libraries
// (OpenMP's workers) the program's.
bool ofQt(const std::string& name) { return name == "QThread" || name == "Thread (pooled)"; }

std::vector<std::string> runningThreads()
{
    std::vector<std::string> out;
    DIR* d = opendir("/proc/self/task");
    if (!d)
        return out;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream f("/proc/self/task/" + std::string(e->d_name) + "/comm");
        std::string name;
        if (std::getline(f, name) && ofQt(name))
            out.push_back(name + " " + e->d_name);
    }
    closedir(d);
    return out;
}

struct EndCheckAtExit {
    ~EndCheckAtExit()
    {
        std::vector<std::string> left = runningThreads();
        for (int waited = 0; !left.empty() && waited < boundMs(); waited += 20) {
            usleep(20000);
            left = runningThreads();
        }
        for (const std::string& t : left)
            fail(QStringLiteral("the test leaves the thread %1 running").arg(QString::fromStdString(t)));
        if (g_failed)
            _exit(1);
    }
};

// Made before the child check's object, so ended after it: a failing end here
// still lets that check end the children first.
__attribute__((init_priority(60000))) const EndCheckAtExit check;

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerCheck)

void EndCheck::Fail(const QString& what) { fail(what); }
