/*
 * Runs message boxes, input boxes, file pickers, dialogs, menus and waits so that the end of a
 * session can close them. One State holds the ending flag, the stack of nested modal runs and the
 * scripted answers. A question is logged and cancelled while the session is ending, recorded and
 * answered from the script when scripting is on, and otherwise shown inside a Nested. CloseAll()
 * closes the runs on that stack from the innermost outward. Apart from the atomic ending flag the
 * state has no locking, so the waits avoid the rest of it off the window thread.
 */
#include "platform/base/Prompt.h"
#include "platform/base/PromptEnding.h"
#include "platform/base/PromptRun.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <deque>
#include <vector>

namespace Prompt {
namespace {

struct State {
    // Scripting starts on only when the variable is 1; Script::Enable() can switch it later.
    bool enabled = qEnvironmentVariableIntValue("MIVORY_PROMPT_SCRIPTED") == 1;
    // One queue for all three types: a question takes the front answer only if its type fits.
    std::deque<QVariant> answers; // int, QString or QStringList
    std::deque<std::function<int(QDialog*)>> dialogs;
    QList<Asked> asked;
    std::function<void()> beforeMessage;
    std::atomic_bool ending = false; // read by waits off the window thread too
    int depth = 0; // modal runs on the stack
    std::vector<Nested*> open; // the nested runs on the stack, outermost first
    std::vector<std::function<void()>> whenNoModal;
};

State& st()
{
    static State s;
    return s;
}

// Null when no window of the program is active; the box then has no parent.
QWidget* ownerWidget() { return QApplication::activeWindow(); }

QString titleOr(const QString& t)
{
    if (!t.isEmpty())
        return t;
    QString n = QGuiApplication::applicationDisplayName();
    return n.isEmpty() ? QCoreApplication::applicationName() : n;
}

void record(const QString& kind, const QString& text, const QString& title, int style, const QString& extra)
{
    st().asked.append(Asked{kind, text, title, style, extra});
}

// The answers of a box's buttons, in their order.
const QList<int>& answersOf(int style)
{
    static const QList<QList<int>> order = {{Ok},      {Ok, Cancel},   {Abort, Retry, Ignore}, {Yes, No, Cancel},
                                            {Yes, No}, {Retry, Cancel}};
    static const QList<int> okOnly = {Ok};
    // The low three bits of style choose the button set; 6 and 7 have no row and fall back to OK
    // alone.
    const int set = style & 7;
    return set < order.size() ? order[set] : okOnly;
}

// The answer a person pressing Enter would give.
int defaultAnswer(int style)
{
    // 768 is 0x300, bits 8 and 9. With Yes and No as the buttons, 256 gives index 1, so No; an
    // index past the set's end falls back to the first button.
    const int def = (style & 768) >> 8; // 0, 1 or 2
    const auto& o = answersOf(style);
    return o.value(def, o.first());
}

// A message box that a key or the window's close box closes without a button:
// Qt would take いいえ or キャンセル for its escape, and いいえ may write.
class Box : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Ending with done() leaves no button clicked, so MsgBox() finds no match and returns
        // Closed.
        if (e->matches(QKeySequence::Cancel))
            done(QDialog::Rejected);
        else
            QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override
    {
        e->accept();
        done(QDialog::Rejected);
    }
};

// At the end of a session what would have been asked goes to standard error.
void logUnasked(const QString& title, const QString& text)
{
    qWarning("%s", qUtf8Printable(title + QStringLiteral(": ") + text));
}

bool onWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// A question steps in front of whatever stays on top (the wait window).
void beforeQuestion()
{
    if (st().beforeMessage)
        st().beforeMessage();
}

// A question that cannot be asked now (the session is ending) is logged and
// cancelled; otherwise whatever stays on top steps aside for it.
bool unseen(const QString& what)
{
    if (st().ending) {
        logUnasked(titleOr(QString()), what);
        return true;
    }
    beforeQuestion();
    return false;
}

bool takeText(QString& out)
{
    auto& q = st().answers;
    // An answer of another type stays in front, and text questions get nothing until a question of
    // that type has taken it.
    if (q.empty() || q.front().typeId() != QMetaType::QString)
        return false;
    out = q.front().toString();
    q.pop_front();
    return true;
}

} // namespace

void SetBeforeMessage(std::function<void()> fn) { st().beforeMessage = std::move(fn); }
void SetEnding(bool on) { st().ending = on; }
bool Ending() { return st().ending; }
int ModalDepth() { return st().depth; }

void WhenNoModal(std::function<void()> fn)
{
    // With no modal run open fn runs at once; otherwise the last Nested to go runs it.
    if (st().depth == 0)
        fn();
    else
        st().whenNoModal.push_back(std::move(fn));
}

// A run begun while the session is ending counts as closed from the start, so a caller checks
// closed() before it enters its loop.
Nested::Nested(std::function<void()> close) : m_close(std::move(close)), m_closed(st().ending)
{
    ++st().depth;
    st().open.push_back(this);
}

Nested::~Nested()
{
    auto& open = st().open;
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    // What waits for the runs to return runs after the last.
    if (--st().depth > 0)
        return;
    // Moved out before they run, because a callback may open a modal run and queue more. The depth
    // is 0 by now, so a plain WhenNoModal() from a callback runs at once.
    const auto due = std::move(st().whenNoModal);
    st().whenNoModal.clear();
    for (const auto& fn : due)
        fn();
}

void Nested::close()
{
    if (m_closed)
        return;
    // Set before the close action runs, so a close that comes back here does nothing.
    m_closed = true;
    if (m_close)
        m_close();
}

void CloseAll()
{
    // Each close only asks its run to return; a run that returns leaves the list.
    const auto open = st().open;
    // Goes through a copy, innermost run first, and looks each pointer up in the live list before
    // using it: closing one run may destroy another.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (std::find(st().open.begin(), st().open.end(), *it) != st().open.end())
            (*it)->close();
    // Menus and dialogs that Qt runs inside its own dialogs (a file dialog's menu).
    for (int i = 0; i < 32 && QApplication::activePopupWidget(); ++i)
        QApplication::activePopupWidget()->close();
    // This also ends dialogs whose Nested has no close action, such as the input box. It calls
    // done() because a dialog's own reject() may ask a question.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            d->done(QDialog::Rejected);
}

QAction* PopUp(QMenu* menu, const QPoint& at)
{
    Nested run([menu] { menu->close(); });
    // Null means that nothing was chosen or that the run was closed.
    return run.closed() ? nullptr : menu->exec(at);
}

bool Wait(QEventLoop& loop, QEventLoop::ProcessEventsFlags flags)
{
    // Nested changes the unlocked state, so another thread runs its loop bare and goes by the exit
    // code.
    if (!onWindowThread())
        return loop.exec(flags) == 0;
    Nested run([&loop] { loop.exit(1); });
    if (run.closed())
        return false;
    loop.exec(flags);
    // On the window thread the loop's exit code is ignored: only a closed run gives false.
    return !run.closed();
}

bool WaitFor(QProcess& p, int ms, QEventLoop::ProcessEventsFlags flags)
{
    // A process that is not running sends no further finished signal, so waiting could last for
    // ever. One that ended before the call gives false too.
    if (p.state() == QProcess::NotRunning)
        return false;
    if (!onWindowThread()) {
        // Off the window thread the wait looks at the session's end between short waits.
        QElapsedTimer t;
        t.start();
        while (!st().ending) {
            // With ms 250 the waits are about 100, 100 and 50 ms, and then the slice is used up. A
            // negative ms waits without limit but still looks at the ending flag each round.
            const int slice = ms < 0 ? 100 : int(std::min<qint64>(100, ms - t.elapsed()));
            if (slice <= 0)
                return false;
            if (p.waitForFinished(slice))
                return true;
            // A process that never started makes waitForFinished() return at once; without this
            // test the loop would spin.
            if (p.state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }
    bool ended = false;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, [&] {
        // Set only by the finished signal, so a timeout, a failed start and a closed session all
        // return false. A crashed process still counts as ended.
        ended = true;
        loop.quit();
    });
    QObject::connect(&p, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        // A failed start brings no finished signal, so it must end the loop here; after a crash
        // the signal still comes.
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (ms >= 0)
        limit.start(ms);
    Wait(loop, flags);
    return ended;
}

int MsgBox(const QString& text, int style, const QString& title)
{
    const QString t = titleOr(title);
    if (st().ending) {
        logUnasked(t, text);
        return Closed;
    }
    beforeQuestion();
    if (st().enabled) {
        record("msg", text, t, style, QString());
        auto& q = st().answers;
        // The scripted code is returned without a check against the box's buttons. If the front
        // answer is no int, it stays queued and the default button answers.
        if (!q.empty() && q.front().typeId() == QMetaType::Int) {
            int a = q.front().toInt();
            q.pop_front();
            return a;
        }
        return defaultAnswer(style);
    }
    Box box(ownerWidget());
    box.setWindowTitle(t);
    box.setText(text);
    switch (style & 0x70) {
    case Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Information:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct B {
        QMessageBox::StandardButton sb;
        int answer;
    };
    // The rows must keep the order of answersOf(), or scripted defaults would differ from the
    // buttons shown.
    static const QList<QList<B>> sets = {
        {{QMessageBox::Ok, Ok}},
        {{QMessageBox::Ok, Ok}, {QMessageBox::Cancel, Cancel}},
        {{QMessageBox::Abort, Abort}, {QMessageBox::Retry, Retry}, {QMessageBox::Ignore, Ignore}},
        {{QMessageBox::Yes, Yes}, {QMessageBox::No, No}, {QMessageBox::Cancel, Cancel}},
        {{QMessageBox::Yes, Yes}, {QMessageBox::No, No}},
        {{QMessageBox::Retry, Retry}, {QMessageBox::Cancel, Cancel}}};
    const auto& bs = sets.value(style & 7, sets.first());
    for (const B& b : bs)
        box.addButton(b.sb);
    const int def = (style & 768) >> 8;
    box.setDefaultButton(bs.value(def, bs.first()).sb);
    {
        // The run ends with this block, so callbacks waiting for the last modal run are called
        // before the answer is returned.
        Nested run([&box] { box.done(QDialog::Rejected); });
        if (!run.closed())
            box.exec();
    }
    const auto clicked = box.standardButton(box.clickedButton());
    for (const B& b : bs)
        if (b.sb == clicked)
            return b.answer;
    return Closed;
}

// An empty text that was accepted and a cancel both return an empty string; only ok tells them
// apart.
QString InputBox(const QString& prompt, const QString& title, const QString& def, bool* ok)
{
    const QString t = titleOr(title);
    if (st().ending) {
        logUnasked(t, prompt);
        if (ok)
            *ok = false;
        return QString();
    }
    beforeQuestion();
    if (st().enabled) {
        record("input", prompt, t, 0, def);
        QString s;
        bool got = takeText(s);
        if (ok)
            *ok = got;
        return got ? s : QString();
    }
    bool accepted = false;
    // No close action here, but the run still counts in the modal depth, which holds back
    // WhenNoModal() callbacks.
    Nested run({});
    QString s = QInputDialog::getText(ownerWidget(), t, prompt, QLineEdit::Normal, def, &accepted);
    if (ok)
        *ok = accepted;
    return accepted ? s : QString();
}

QString OpenFile(const QString& title, const QString& dirOrFile, const QString& filter)
{
    if (unseen(title))
        return QString();
    if (st().enabled) {
        record("open", title, title, 0, dirOrFile + "|" + filter);
        QString s;
        // Without a text in front s stays empty, which reads as a cancelled picker.
        takeText(s);
        return s;
    }
    Nested run({});
    return QFileDialog::getOpenFileName(ownerWidget(), title, dirOrFile, filter);
}

QStringList OpenFiles(const QString& title, const QString& dir, const QString& filter)
{
    if (unseen(title))
        return QStringList();
    if (st().enabled) {
        record("opens", title, title, 0, dir + "|" + filter);
        auto& q = st().answers;
        // Only a list queued by Script::Texts() fits here; a single text is left for another
        // question.
        if (!q.empty() && q.front().typeId() == QMetaType::QStringList) {
            QStringList l = q.front().toStringList();
            q.pop_front();
            return l;
        }
        return {};
    }
    Nested run({});
    return QFileDialog::getOpenFileNames(ownerWidget(), title, dir, filter);
}

QString SaveFile(const QString& title, const QString& dirOrFile, const QString& filter)
{
    if (unseen(title))
        return QString();
    if (st().enabled) {
        record("save", title, title, 0, dirOrFile + "|" + filter);
        QString s;
        takeText(s);
        return s;
    }
    Nested run({});
    return QFileDialog::getSaveFileName(ownerWidget(), title, dirOrFile, filter);
}

QString Folder(const QString& title, const QString& dir)
{
    if (unseen(title))
        return QString();
    if (st().enabled) {
        record("folder", title, title, 0, dir);
        QString s;
        takeText(s);
        return s;
    }
    Nested run({});
    return QFileDialog::getExistingDirectory(ownerWidget(), title, dir);
}

int Exec(QDialog* dlg)
{
    // Closed without asking: a dialog's own reject() may ask a question.
    if (unseen(dlg->windowTitle())) {
        dlg->done(QDialog::Rejected);
        return QDialog::Rejected;
    }
    Nested run([dlg] { dlg->done(QDialog::Rejected); });
    if (!st().enabled) {
        // Above whatever stays on top, and with the keyboard, once it shows.
        QTimer::singleShot(0, dlg, [dlg] {
            // Runs once exec() has its event loop going; with dlg as the timer's context the call
            // is dropped if the dialog is gone by then.
            dlg->raise();
            dlg->activateWindow();
        });
        return dlg->exec();
    }
    record("dialog", QString::fromLatin1(dlg->metaObject()->className()), dlg->windowTitle(), 0, QString());
    if (st().dialogs.empty()) {
        // With no handler queued the dialog is cancelled through its own reject(), so its code for
        // that runs in a test too.
        dlg->reject();
        return QDialog::Rejected;
    }
    // Taken out of the queue before it runs, since a handler may open another dialog that needs
    // the next one.
    auto h = std::move(st().dialogs.front());
    st().dialogs.pop_front();
    int r = h(dlg);
    // The handler works on a dialog that Exec() has not shown; its return value closes the dialog
    // as a person's choice would.
    dlg->done(r);
    return r;
}

namespace Script {
void Enable(bool on) { st().enabled = on; }
bool Enabled() { return st().enabled; }
void Answer(int code) { st().answers.push_back(QVariant(code)); }
void Text(const QString& text) { st().answers.push_back(QVariant(text)); }
void Texts(const QStringList& files) { st().answers.push_back(QVariant(files)); }
void Dialog(std::function<int(QDialog*)> handler) { st().dialogs.push_back(std::move(handler)); }
QList<Asked> AskedAll() { return st().asked; }
Asked Last() { return st().asked.isEmpty() ? Asked{} : st().asked.last(); }
// Counts answers and handlers not yet used; 0 means that the script was used up.
int Pending() { return int(st().answers.size() + st().dialogs.size()); }
void Clear()
{
    // Empties the queues and the record but leaves scripting switched as it was.
    st().answers.clear();
    st().dialogs.clear();
    st().asked.clear();
}
} // namespace Script

} // namespace Prompt
