// The on-screen view at any zoom: after a resize the view's layout settles
// (scroll bars, wrap width, viewport) instead of feeding itself for ever.
// Meant for a real X display (xcb with a window manager); it also runs offscreen.
#include "TestSupport.h"
#include "WindowCheck.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxView.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QApplication>
#include <QScrollBar>
#include <QtTest>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace ptext;

namespace {

// Counts the view's own layout changes: viewport resizes and scroll-bar shows/hides.
class LayoutCounter : public QObject {
public:
    explicit LayoutCounter(TxView& v)
    {
        v.viewport()->installEventFilter(this);
        v.verticalScrollBar()->installEventFilter(this);
        v.horizontalScrollBar()->installEventFilter(this);
    }
    int changes = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::Hide)
            ++changes;
        return false;
    }
};

// A view that never settles keeps the event loop busy inside one call, where
// no timer of the test can fire: a watchdog thread fails the test instead.
class HangGuard {
public:
    HangGuard(int seconds, QByteArray what)
        : m_what(std::move(what)), m_t([this, seconds] {
              std::unique_lock<std::mutex> l(m_m);
              if (!m_cv.wait_for(l, std::chrono::seconds(seconds), [this] { return m_done; })) {
                  std::fprintf(stderr, "FAIL!  : %s: the event loop did not drain within %d s\n", m_what.constData(),
                               seconds);
                  std::fflush(stderr);
                  std::_Exit(1);
              }
          })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> l(m_m);
            m_done = true;
        }
        m_cv.notify_all();
        m_t.join();
    }

private:
    QByteArray m_what;
    std::mutex m_m;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_t;
};

// Runs the event loop until a whole round passes without a layout change.
// Gives back the rounds it took, or -1 when the bound was reached first.
int drain(LayoutCounter& c, int bound = 300)
{
    for (int round = 0; round < bound; ++round) {
        const int before = c.changes;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents();
        if (c.changes == before)
            return round;
    }
    return -1;
}

} // namespace

class TestView : public QObject {
    Q_OBJECT

private slots:
    void settlesAfterResizes_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("viewMode");
        QTest::newRow("100 %") << 100 << 0;
        QTest::newRow("80 %") << 80 << 0;
        QTest::newRow("60 %") << 60 << 0;
        QTest::newRow("80 % page view") << 80 << 2;
    }

    // A series of window sizes, each crossing the height at which the text needs
    // a scroll bar at 100 % but not at the zoom; every one has to settle.
    void settlesAfterResizes()
    {
        QFETCH(int, zoom);
        QFETCH(int, viewMode);
        HangGuard guard(120, QByteArray("TxView at ") + QTest::currentDataTag());
        TxEngine e;
        QString text;
        for (int i = 0; i < 40; ++i)
            text += QStringLiteral("第%1段落 折り返しを試す文書の行です。いろはにほへと ちりぬるを\n").arg(i);
        e.setSelText(text);
        e.setViewMode(viewMode);
        e.setZoom(zoom);
        TxView v(&e);
        v.resize(420, 300);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        LayoutCounter c(v);
        QVERIFY2(drain(c) >= 0, "the view did not settle after it was shown");
        for (int h = 120; h <= 1200; h += 45) {
            for (int w : {300, 420, 611}) {
                v.resize(w, h);
                const int rounds = drain(c);
                QVERIFY2(rounds >= 0, qPrintable(QStringLiteral("no rest at %1x%2").arg(w).arg(h)));
            }
        }
        // The last size keeps the whole text reachable at the zoom.
        QScrollBar* vb = v.verticalScrollBar();
        const double docH = v.document()->size().height() * e.zoom() / 100.0;
        QVERIFY(vb->maximum() + v.viewport()->height() >= int(docH) - 2);
    }

    void longPageAtZoom_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::newRow("80 %") << 80;
        QTest::newRow("60 %") << 60;
        QTest::newRow("150 %") << 150;
    }

    // A long page loaded at a zoom is laid out bit by bit after the first screen,
    // as at 100 %; once laid out, the bar reaches the page's end, and the caret taken
    // into the page, to its end, and new lines typed there stay in view.
    void longPageAtZoom()
    {
        QFETCH(int, zoom);
        HangGuard guard(120, QByteArray("long page at ") + QTest::currentDataTag());
        TxEngine e;
        QByteArray page;
        {
            TxEngine src;
            QString text;
            for (int i = 0; i < 3000; ++i)
                text += QStringLiteral("第%1段落 長いページの一行です。A line of a long page.\n").arg(i);
            src.setSelText(text);
            page = src.save(FmtDoc);
        }
        e.setZoom(zoom);
        TxView v(&e);
        v.resize(500, 400);
        v.show();
        v.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&v));
        // the page comes to the view on the screen that has the focus, as the editor loads one
        QVERIFY(e.load(page, FmtDoc));
        const QTextLayout* last = v.document()->lastBlock().layout();
        QVERIFY2(last->lineCount() == 0, "the whole page was laid out before the first screen");
        QTRY_VERIFY_WITH_TIMEOUT(last->lineCount() > 0, TestSupport::kEventBoundMs);
        const double z = zoom / 100.0;
        QScrollBar* vb = v.verticalScrollBar();
        const auto reachesEnd = [&] {
            return vb->maximum() + v.viewport()->height() >= int(v.document()->size().height() * z) - 2;
        };
        const auto caretInView = [&] {
            const QTextCursor c = v.textCursor();
            const QRectF block = v.document()->documentLayout()->blockBoundingRect(c.block());
            const QTextLine line = c.block().layout()->lineForTextPosition(c.positionInBlock());
            const double top = (block.top() + line.y()) * z, bottom = top + line.height() * z;
            return top >= vb->value() && bottom <= vb->value() + v.viewport()->height() + 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reachesEnd(), TestSupport::kEventBoundMs);
        e.setSelStart(v.document()->findBlockByNumber(1800).position());
        QTRY_VERIFY2_WITH_TIMEOUT(caretInView(), "caret in the page", TestSupport::kEventBoundMs);
        e.setSelStart(e.textLength());
        QTRY_VERIFY2_WITH_TIMEOUT(caretInView(), "caret at the end", TestSupport::kEventBoundMs);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(&v, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(reachesEnd(), TestSupport::kEventBoundMs);
        QTRY_VERIFY2_WITH_TIMEOUT(caretInView(), "caret after typing", TestSupport::kEventBoundMs);
    }

    void blankMarks_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("shown");
        QTest::newRow("100 %, shown") << 100 << true;
        QTest::newRow("100 %, hidden") << 100 << false;
        QTest::newRow("150 %, shown") << 150 << true;
        QTest::newRow("150 %, hidden") << 150 << false;
    }

    // With control characters shown, a blank, a no-break space and a tab carry a
    // mark on screen, in the text's own cells and only there; hidden, the cells
    // stay empty. Looked at in the painted window.
    void blankMarks()
    {
        QFETCH(int, zoom);
        QFETCH(bool, shown);
        TxEngine e;
        e.setSelText(QStringLiteral("ab cd") + QChar(0xA0) + QStringLiteral("ee\tgh"));
        e.setSelection(0, e.textLength());
        e.setFontSize(28);
        e.setSelStart(0);
        e.setZoom(zoom);
        e.setControlChars(shown);
        TxView v(&e);
        v.resize(700, 200);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QVERIFY(TestSupport::drainEvents());
        const QImage shot = v.viewport()->grab().toImage();
        const QTextBlock b = v.document()->begin();
        const QTextLine line = b.layout()->lineAt(0);
        const QPointF at = v.document()->documentLayout()->blockBoundingRect(b).topLeft();
        const double z = zoom / 100.0;
        const QRgb paper = shot.pixel(shot.width() - 2, shot.height() - 2);
        // the inner part of character i's cell holds ink
        auto inked = [&](int i) {
            const double x0 = (at.x() + line.cursorToX(i)) * z, x1 = (at.x() + line.cursorToX(i + 1)) * z;
            const double y0 = (at.y() + line.y()) * z, y1 = y0 + line.height() * z;
            for (int y = int(y0) + 2; y < int(y1) - 2; ++y)
                for (int x = int(x0) + 2; x < int(x1) - 1; ++x)
                    if (shot.pixel(x, y) != paper)
                        return true;
            return false;
        };
        for (int i : {2, 5, 8})
            QVERIFY2(inked(i) == shown, qPrintable(QStringLiteral("character %1").arg(i)));
    }
};

QTEST_MAIN(TestView)
#include "test_view.moc"
