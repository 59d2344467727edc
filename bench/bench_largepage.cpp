// A page of 20,000 paragraphs: loading its document data into the engine,
// showing it in the view until the first screen is painted, the rest of the
// page laid out behind it, and the save (document data for the Word copy and
// for the row), beside Qt's own QTextDocument/QTextEdit on the same text as the
// baseline. The same page is then loaded as the main window loads it, through
// the editor switched on and showing: after a small page, at 100 % and at 80 %
// zoom, and after another large page. Goals: the first screen in under 300 ms,
// saved in under 0.5 s, and the longest event-loop pause of each. CPU times
// stand beside wall times, which load disturbs.
#include "BenchUtil.h"
#include "editor/uTxm.h"
#include "editordlg/TxCmd.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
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
// of a widget's viewport once ready() holds (the new page is in the view).
class FirstPaint : public QObject {
public:
    FirstPaint() : m_cpu0(cpuMs()) { m_clock.start(); }
    void watch(QWidget* w, const std::function<bool()>& ready)
    {
        m_ready = ready;
        w->installEventFilter(this);
    }
    bool done() const { return wall >= 0; }
    double sinceStart() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    double wall = -1, cpu = -1;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !m_seen && m_ready()) {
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
    std::function<bool()> m_ready;
    double m_cpu0;
    bool m_seen = false;
};

// The layout has reached the page's end: the view lays a document out in order,
// and the last paragraph has lines only once it has been reached.
bool laidOut(const QTextDocument* d)
{
    const QTextLayout* l = d->lastBlock().layout();
    return l && l->lineCount() > 0;
}

// The first screen and the rest of the page, as the user waits for them.
struct Shown {
    double wall = 0, cpu = 0; // to the end of the first paint
    double pauseToScreen = 0; // longest pause until then
    double whole = 0; // until the whole page is laid out (-1: not within 10 s)
    double pauseAfter = 0; // longest pause after the first screen, until the whole page is laid out
};

// load runs in one turn of the event loop (the document replaced, a view made
// or told, and events it lets through); the first paint of viewport() showing
// document() with text and the layout of document() are timed from its start.
Shown showPage(const std::function<void()>& load, const std::function<QWidget*()>& viewport,
               const std::function<const QTextDocument*()>& document)
{
    Shown s;
    std::unique_ptr<FirstPaint> shown;
    const QTextDocument* before = document();
    s.pauseToScreen =
        BenchUtil::longestPause({[&] {
                                    shown = std::make_unique<FirstPaint>();
                                    if (QWidget* w = viewport())
                                        shown->watch(w, [&] { return document() != before && !document()->isEmpty(); });
                                    load();
                                    if (!before)
                                        shown->watch(viewport(), [] { return true; });
                                }},
                                50, [&] { return shown->done(); });
    s.wall = shown->wall;
    s.cpu = shown->cpu;
    // a layout that never ends is reported, not waited for
    s.pauseAfter = BenchUtil::longestPause({}, 50, [&] { return laidOut(document()) || shown->sinceStart() > 10000; });
    s.whole = laidOut(document()) ? shown->sinceStart() : -1;
    return s;
}

void row(const char* name, double v) { std::printf("%-42s %10.0f\n", name, v); }
void row(const QString& name, double v) { row(name.toUtf8().constData(), v); }

// The editor's rows of one road to a large page; wholeCpu runs from the load's
// start until the whole page is laid out.
void editorRows(const QString& road, const Shown& s, double wholeCpu, bool ok)
{
    std::printf("%-42s %10.0f %10s %9s  (goal under 300 ms)\n", qPrintable(road + ": first screen painted"), s.wall, "",
                ok ? "" : "(load refused)");
    row(road + ": first screen painted, CPU", s.cpu);
    row(road + ": longest pause to screen", s.pauseToScreen);
    row(road + ": whole page laid out", s.whole);
    row(road + ": whole page laid out, CPU", wholeCpu);
    row(road + ": longest pause after", s.pauseAfter);
}

// The editor, showing, is handed the page's data in one turn of the event loop
// after before() (what the window does first); its rows are printed.
void editorLoad(const QString& road, uTxm* ed, const QByteArray& data, const std::function<void()>& before)
{
    before();
    BenchUtil::longestPause({}, 200);
    bool ok = false;
    const double cpu0 = cpuMs();
    const Shown s = showPage([&] { ed->SetData(data, ok, true); }, [&] { return ed->view()->viewport(); },
                             [&] { return ed->engine()->document(); });
    editorRows(road, s, cpuMs() - cpu0, ok);
}

// Typing at the page's end once it is laid out: each key reaches the view as
// the user's would, and the editor refreshes its bars after it.
void typeAtEnd(const QString& road, uTxm* ed)
{
    ed->view()->setFocus();
    ed->engine()->setSelStart(ed->engine()->textLength());
    BenchUtil::longestPause({}, 100);
    constexpr int kKeys = 20;
    QList<std::function<void()>> keys;
    for (int i = 0; i < kKeys; ++i)
        keys << [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QApplication::sendEvent(ed->view(), &press);
            QApplication::sendEvent(ed->view(), &release);
        };
    const double cpu0 = cpuMs();
    const double pause = BenchUtil::longestPause(keys, 100);
    std::printf("%-42s %10.1f\n", qPrintable(road + ": CPU per key at page end"), (cpuMs() - cpu0) / kKeys);
    row(road + ": longest pause of typing", pause);
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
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
    std::printf("%-42s %10s %10s %9s\n", "20,000 paragraphs", "engine ms", "Qt ms", "ratio");

    // Load and first paint, timed together as the user waits for them.
    std::unique_ptr<TxEngine> e;
    std::unique_ptr<TxView> view;
    double load = 0, loadCpu = 0;
    const double cpu0 = cpuMs();
    const Shown engineShown = showPage(
        [&] {
            load = BenchUtil::timed([&] {
                e = std::make_unique<TxEngine>();
                e->load(data, FmtDoc);
            });
            loadCpu = cpuMs() - cpu0;
            view = std::make_unique<TxView>(e.get());
            view->resize(900, 700);
            view->show();
        },
        [&] { return view ? view->viewport() : nullptr; }, [&] { return e ? e->document() : nullptr; });
    const double engineWholeCpu = cpuMs() - cpu0;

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
    std::printf("%-42s %10.0f %10.0f %8.2fx\n", "load", load, qtLoad, load / qtLoad);
    row("load, CPU", loadCpu);
    std::printf("%-42s %10.0f %10s %9s  (goal under 300 ms)\n", "first screen painted", engineShown.wall, "", "");
    row("first screen painted, CPU", engineShown.cpu);
    std::printf("%-42s %10.0f %10.0f %8.2fx  (goal under 300 ms)\n", "longest pause to first screen",
                engineShown.pauseToScreen, qtPause, engineShown.pauseToScreen / qtPause);
    row("whole page laid out", engineShown.whole);
    row("whole page laid out, CPU", engineWholeCpu);
    row("longest pause after first screen", engineShown.pauseAfter);

    // F8: the Word copy and the row each ask for the document data.
    double save = 0;
    const double savePause = BenchUtil::longestPause({[&] {
        save = BenchUtil::timed([&] {
            e->save(FmtDoc);
            e->save(FmtDoc);
        });
    }});
    const double html = BenchUtil::timed([&] { plain->document()->toHtml(); });
    std::printf("%-42s %10.0f %10.0f %8.2fx  (baseline: QTextDocument::toHtml; goal under 500 ms)\n", "save", save,
                html, save / html);
    row("longest pause of the save", savePause);
    view.reset();
    e.reset();
    plain.reset();

    // The main window's road: its editor, switched on and showing a small
    // page, is handed the large page's document data.
    QWidget win;
    auto* ed = new uTxm(&win);
    ed->cOn(&win, 2);
    win.resize(900, 700);
    ed->setGeometry(0, 0, 900, 700);
    win.show();
    bool ok = false;
    const auto smallPage = [&] { ed->SetData(QByteArray(), ok, true); };
    editorLoad(QStringLiteral("editor"), ed, data, smallPage);
    typeAtEnd(QStringLiteral("editor"), ed);
    // The window leaves one large page for the next: New empties the editor,
    // then the next page's data comes (the edited page given up).
    const double nextCpu0 = cpuMs();
    const Shown next = showPage(
        [&] {
            ed->bDcEdt(false);
            ed->rtAct(qint32(TxCmd::New));
            ed->SetData(data, ok, true);
        },
        [&] { return ed->view()->viewport(); }, [&] { return ed->engine()->document(); });
    editorRows(QStringLiteral("next large page"), next, cpuMs() - nextCpu0, ok);
    // At another zoom (the window's setting) the page is to show as soon.
    editorLoad(QStringLiteral("editor 80 %"), ed, data, [&] {
        smallPage();
        ed->engine()->setZoom(80);
    });
    typeAtEnd(QStringLiteral("editor 80 %"), ed);
    return 0;
}
