// One budget for a whole load: each hostile shape of a small package is
// refused with the one message, or loads correctly, in a child process whose
// memory is bounded; honest packages of the same kinds load whole.
#include "HostileShapes.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxLoadBudget.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTextTable>
#include <sys/resource.h>

using namespace ptext;

namespace {

constexpr const char* kChildVariable = "MV_LOAD_BUDGET_CHILD";
// What a child's load may take beyond the address space the test program itself holds.
constexpr rlim_t kLoadMemory = rlim_t(1) << 30;
// An honest load of any of these packages takes a few seconds; a hostile one
// before its mend took minutes (the wait ends the child there).
constexpr int kChildBoundMs = 120000;

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The program's address space now, from the kernel's account of it.
rlim_t addressSpace()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression vm(QStringLiteral("VmSize:\\s+(\\d+) kB"));
    const auto m = vm.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? rlim_t(m.captured(1).toULongLong()) * 1024 : 0;
}
#endif

} // namespace

class TestLoadBudget : public QObject {
    Q_OBJECT

    // The row in a child process of its own; its failures, or how it ended.
    static QStringList inChild()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildVariable, "1");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString("shapes:%1").arg(QString::fromUtf8(QTest::currentDataTag()))});
        if (!child.waitForFinished(kChildBoundMs)) {
            child.kill();
            child.waitForFinished();
            return {QString("the load did not end within %1 s").arg(kChildBoundMs / 1000)};
        }
        const QString out = QString::fromUtf8(child.readAll());
        QStringList faults;
        for (const QString& l : out.split('\n'))
            if (l.startsWith("FAIL!") || l.contains("Loc: ["))
                faults << l;
        if (child.exitStatus() != QProcess::NormalExit)
            faults << QString("the load ended the program (signal %1): %2").arg(child.exitCode()).arg(out.right(400));
        else if (faults.isEmpty() && (child.exitCode() != 0 || !out.contains("PASS   : TestLoadBudget::shapes(")))
            faults << QString("the row ended with status %1: %2").arg(child.exitCode()).arg(out.right(400));
        return faults;
    }

    static void limitMemory()
    {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        const rlim_t now = addressSpace();
        QVERIFY(now > 0);
        const rlimit lim{now + kLoadMemory, now + kLoadMemory};
        QCOMPARE(setrlimit(RLIMIT_AS, &lim), 0);
#endif
    }

    // What the loaded document holds that its shape is about.
    static void checkLoaded(const QString& shape, TxEngine& e)
    {
        const QString text = e.text();
        if (shape.startsWith("notes referred to once")) {
            QVERIFY2(text.contains("[1] note 1note 1"), qPrintable(text));
            QVERIFY2(text.contains("[3] note 3note 3"), qPrintable(text));
        } else if (shape.contains("runs of fonts")) {
            QTextCursor c(e.document());
            c.setPosition(hostile::kLettersPerRun * 76543 + 1);
            QCOMPARE(c.charFormat().font().families().value(0), QString("F76543"));
            QCOMPARE(text.size(), hostile::kLettersPerRun * 100000);
        } else if (shape.startsWith("HTML")) {
            QTextCursor c(e.document());
            c.setPosition(2 * 57 + 1);
            QCOMPARE(c.charFormat().font().families().value(0), QString("F57"));
        } else if (shape.startsWith("long declaration")) {
            QVERIFY2(text.startsWith(QString::fromUtf8("x")), qPrintable(text.left(40)));
        } else if (shape.startsWith("ids")) {
            QCOMPARE(e.fieldIds().size(), 1);
            QCOMPARE(e.field(e.fieldIds().value(0)).data, QString("TG_top"));
            const int fresh = e.newId();
            QVERIFY2(fresh > 0, qPrintable(QString::number(fresh)));
            QVERIFY(!e.fieldIds().contains(fresh) && !e.tableIds().contains(fresh));
            const QByteArray saved = e.save(FmtDoc);
            TxEngine back;
            QVERIFY(back.load(saved, FmtDoc));
            QCOMPARE(back.field(back.fieldIds().value(0)).data, QString("TG_top"));
        } else if (shape.startsWith("plain text")) {
            QVERIFY(text.startsWith("The quick brown fox"));
            QVERIFY(text.count(QChar(10)) > 10000);
        } else if (shape.contains("table of")) {
            QCOMPARE(e.tableIds().size(), 1);
            const int id = e.tableIds().value(0);
            QCOMPARE(e.rowCount(id) * 1000 + e.columnCount(id), shape.contains("4,000") ? 4000063 : 200010);
            QCOMPARE(text.count('c'), e.rowCount(id) * e.columnCount(id));
        } else if (shape.startsWith("a real-like")) {
            QVERIFY(e.tableIds().size() > 100);
            QVERIFY2(text.size() > 500'000, qPrintable(QString::number(text.size())));
        }
    }

private slots:
    void shapes_data()
    {
        QTest::addColumn<QString>("shape");
        for (const hostile::Shape& s : hostile::shapes())
            QTest::newRow(s.name) << QString(s.name);
    }

    void shapes()
    {
        QFETCH(QString, shape);
        if (qEnvironmentVariableIsEmpty(kChildVariable)) {
            const QStringList faults = inChild();
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
            return;
        }
        const hostile::Shape* s = hostile::shapeNamed(shape);
        QVERIFY(s);
        const QByteArray data = s->make();
        QVERIFY(!data.isEmpty());
        limitMemory();
        TxEngine e;
        e.setSelText("previous");
        const bool loaded = e.load(data, s->html ? FmtHtml : FmtDoc);
        QVERIFY2(loaded == s->loads, qPrintable(e.lastError()));
        if (!s->loads) {
            QCOMPARE(e.lastError(), TxLoadBudget::message());
            QCOMPARE(e.text(), QString("previous"));
            return;
        }
        QVERIFY2(e.lastError().isEmpty(), qPrintable(e.lastError()));
        checkLoaded(shape, e);
    }

    // A page is never saved in a form its reader refuses: a document that
    // would pack too tightly for what it holds is stored unpacked, and loads
    // again. The in-process snapshot is always made and always reads back.
    void savedPagesReadBack_data()
    {
        QTest::addColumn<QByteArray>("package");
        // stored, not packed, the same paragraphs load
        ptext::TxZipWriter stored;
        stored.add("word/document.xml",
                   hostile::documentOf(QByteArray("<w:p>" + hostile::run("x") + "</w:p>").repeated(200000)), false);
        QTest::newRow("200,000 paragraphs alike") << stored.finish();
        QTest::newRow("a real-like document of 12.6 MB") << hostile::realLike(12'600'000);
    }

    void savedPagesReadBack()
    {
        QFETCH(QByteArray, package);
        TxEngine e;
        QVERIFY2(e.load(package, FmtDoc), qPrintable(e.lastError()));
        bool ok = false;
        const QByteArray saved = e.save(FmtDoc, false, &ok);
        QVERIFY2(ok, qPrintable(e.lastError()));
        TxEngine back;
        QVERIFY2(back.load(saved, FmtDoc), qPrintable(back.lastError()));
        QCOMPARE(back.text(), e.text());
        bool snapped = false;
        const QByteArray snapshot = e.save(FmtSnapshot, false, &snapped);
        QVERIFY(snapped);
        QVERIFY2(back.load(snapshot, FmtSnapshot), qPrintable(back.lastError()));
        QCOMPARE(back.text().size(), e.text().size());
    }
};

QTEST_MAIN(TestLoadBudget)
#include "test_loadbudget.moc"
