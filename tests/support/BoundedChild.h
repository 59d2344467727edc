#pragma once
// A data row of a test run again in a child process of the test program, so
// that a row whose cost grows out of bounds ends there with the row's failure
// instead of taking the test program with it. The child holds no more than a
// gigabyte of memory beyond what the program holds, and no more than its CPU
// time: a row that would cost minutes of work ends there, on a busy machine as
// on a quiet one.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <sys/resource.h>

namespace BoundedChild {

constexpr const char* kVariable = "MV_BOUNDED_CHILD";
// What a row's child may take beyond the address space the test program holds.
constexpr rlim_t kMemory = rlim_t(1) << 30;
// An honest row takes some seconds of work; before its mend a hostile one took minutes.
constexpr rlim_t kCpuSeconds = 100;
// The child's wall-clock end, far beyond its CPU time: only a child that hangs meets it.
constexpr int kBoundMs = 600000;

// Whether this process is the child that runs the row itself.
inline bool inChild() { return !qEnvironmentVariableIsEmpty(kVariable); }

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The program's address space now, from the kernel's account of it.
inline rlim_t addressSpace()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression vm(QStringLiteral("VmSize:\\s+(\\d+) kB"));
    const auto m = vm.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? rlim_t(m.captured(1).toULongLong()) * 1024 : 0;
}
#endif

// In the child: its memory and CPU time bounded (the memory bound is left off
// under the sanitizers, which reserve far more address space).
inline void limit()
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const rlim_t now = addressSpace();
    QVERIFY(now > 0);
    const rlimit mem{now + kMemory, now + kMemory};
    QCOMPARE(setrlimit(RLIMIT_AS, &mem), 0);
#endif
    const rlimit cpu{kCpuSeconds, kCpuSeconds};
    QCOMPARE(setrlimit(RLIMIT_CPU, &cpu), 0);
}

// In the test program: the current row run in a child; its failures, or how it ended.
inline QStringList runRow()
{
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kVariable, "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {function + ':' + tag});
    if (!child.waitForFinished(kBoundMs)) {
        child.kill();
        child.waitForFinished();
        return {QStringLiteral("the row did not end within %1 s").arg(kBoundMs / 1000)};
    }
    const QString out = QString::fromUtf8(child.readAll());
    QStringList faults;
    for (const QString& l : out.split('\n'))
        if (l.startsWith("FAIL!") || l.contains("Loc: ["))
            faults << l;
    if (child.exitStatus() != QProcess::NormalExit)
        faults << QStringLiteral("the row ended the program (signal %1, %2 s of work at most): %3")
                      .arg(child.exitCode())
                      .arg(kCpuSeconds)
                      .arg(out.right(400));
    else if (faults.isEmpty() && (child.exitCode() != 0 || !out.contains("::" + function + '(' + tag + ')')))
        faults << QStringLiteral("the row ended with status %1: %2").arg(child.exitCode()).arg(out.right(400));
    return faults;
}

} // namespace BoundedChild
