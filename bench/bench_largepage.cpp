// A page of 20,000 paragraphs: loading its document data into the engine,
// showing it in the view until the first screen is painted, and the save
// (document data for the Word copy and for the row), beside Qt's own
// QTextDocument/QTextEdit on the same text as the baseline. Goals: the first
// screen in under 300 ms, saved in under 0.5 s, and the longest event-loop
// pause of each. CPU times stand beside wall times, which load disturbs.
#include "BenchUtil.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxView.h"

#include <QApplication>
#include <QTextEdit>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace ptext;

namespace {
// CPU milliseconds of the whole process (the reader and Qt's threads).
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall and CPU milliseconds from construction to the end of the first paint
// of a widget's viewport.
class FirstPaint : public QObject {
public:
    FirstPaint() : m_cpu0(cpuMs()) { m_clock.start(); }
    void watch(QWidget* w) { w->installEventFilter(this); }
    bool done() const { return wall >= 0; }
    double wall = -1, cpu = -1;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // noted once the paint itself has run
            QTimer::singleShot(0, this, [this] {
                wall = double(m_clock.nsecsElapsed()) / 1e6;
                cpu = cpuMs() - m_cpu0;
            });
        }
        return QObject::eventFilter(o, e);
    }

private:
    QElapsedTimer m_clock;
    double m_cpu0;
    bool m_seen = false;
};
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QString::fromUtf8("第%1段落：大きなページの本文です。A paragraph of a large page with a few words.\n")
                    .arg(i);
    QByteArray data;
    {
        TxEngine src;
        src.setSelText(text);
        data = src.save(FmtDoc);
    }
    std::printf("%-30s %10s %10s %9s\n", "20,000 paragraphs", "engine ms", "Qt ms", "ratio");

    // Load and first paint, timed together as the user waits for them.
    std::unique_ptr<TxEngine> e;
    std::unique_ptr<TxView> view;
    double load = 0, loadCpu = 0;
    std::unique_ptr<FirstPaint> shown;
    const double shownPause = BenchUtil::longestPause({
                                                          [&] {
                                                              shown = std::make_unique<FirstPaint>();
                                                              const double cpu0 = cpuMs();
                                                              load = BenchUtil::timed([&] {
                                                                  e = std::make_unique<TxEngine>();
                                                                  e->load(data, FmtDoc);
                                                              });
                                                              loadCpu = cpuMs() - cpu0;
                                                          },
                                                          [&] {
                                                              view = std::make_unique<TxView>(e.get());
                                                              shown->watch(view->viewport());
                                                              view->resize(900, 700);
                                                              view->show();
                                                          },
                                                      },
                                                      200, [&] { return shown->done(); });
    std::unique_ptr<QTextEdit> plain;
    double qtLoad = 0;
    const double qtPause = BenchUtil::longestPause({
        [&] {
            qtLoad = BenchUtil::timed([&] {
                plain = std::make_unique<QTextEdit>();
                plain->setPlainText(text);
            });
        },
        [&] {
            plain->resize(900, 700);
            plain->show();
        },
    });
    std::printf("%-30s %10.0f %10.0f %8.2fx\n", "load", load, qtLoad, load / qtLoad);
    std::printf("%-30s %10.0f\n", "load, CPU", loadCpu);
    std::printf("%-30s %10.0f %10s %9s  (goal under 300 ms)\n", "first screen painted", shown->wall, "", "");
    std::printf("%-30s %10.0f\n", "first screen painted, CPU", shown->cpu);
    std::printf("%-30s %10.0f %10.0f %8.2fx  (goal under 300 ms)\n", "longest pause to first screen", shownPause,
                qtPause, shownPause / qtPause);

    // F8: the Word copy and the row each ask for the document data.
    double save = 0;
    const double savePause = BenchUtil::longestPause({[&] {
        save = BenchUtil::timed([&] {
            e->save(FmtDoc);
            e->save(FmtDoc);
        });
    }});
    const double html = BenchUtil::timed([&] { plain->document()->toHtml(); });
    std::printf("%-30s %10.0f %10.0f %8.2fx  (baseline: QTextDocument::toHtml; goal under 500 ms)\n", "save", save,
                html, save / html);
    std::printf("%-30s %10.0f\n", "longest pause of the save", savePause);
    return 0;
}
