#pragma once
// The one seam through which the programs ask the user anything: message boxes,
// questions, input boxes, file and folder dialogs, and the modal run of our own
// dialogs. In production it shows Qt dialogs. In scripted mode (tests, or the
// environment variable MIVORY_PROMPT_SCRIPTED=1) it never blocks: answers come
// from a queue and every question is recorded with its exact text and buttons.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QDialog;
class QWidget;

namespace Prompt {

// Button sets, icons and answers keep the classic message-box codes so that the
// callers read like the message tables they implement.
// Plain numbers rather than enums, so that a style reads "YesNo | Question".
inline constexpr int OkOnly = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5;
inline constexpr int Critical = 16, Question = 32, Exclamation = 48, Information = 64;
inline constexpr int DefaultButton1 = 0, DefaultButton2 = 256, DefaultButton3 = 512;
inline constexpr int Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7;
// The answer of a box closed without a button (Escape, its close box, the end
// of the session): no button's, whatever the box holds. The caller takes it as
// its safe choice, the one that writes and removes nothing; a box whose いいえ
// writes holds a キャンセル too, so that the user has that choice as a button.
inline constexpr int Closed = 0;

// Shows a message box; returns an Answer, or Closed. An empty title means the program's title.
int MsgBox(const QString& text, int style = OkOnly, const QString& title = QString());

// Asks for a line of text. Returns the empty text when cancelled; *ok tells the two apart.
QString InputBox(const QString& prompt, const QString& title = QString(), const QString& def = QString(),
                 bool* ok = nullptr);

// File dialogs. Filters use Qt's form ("Text (*.txt);;All (*)"). The empty text means cancel.
QString OpenFile(const QString& title, const QString& dirOrFile, const QString& filter = QString());
QStringList OpenFiles(const QString& title, const QString& dir, const QString& filter = QString());
QString SaveFile(const QString& title, const QString& dirOrFile, const QString& filter = QString());
QString Folder(const QString& title, const QString& dir = QString());

// Runs one of our own modal dialogs. In scripted mode the next queued dialog
// handler is called with the dialog instead (it fills fields and returns the
// result code); without a handler the dialog is rejected.
int Exec(QDialog* dlg);

// Called before each message box shows, so that a window kept on top (the
// wait window) can step aside and the user sees the message.
void SetBeforeMessage(std::function<void()> fn);

struct Asked {
    QString kind; // "msg", "input", "open", "opens", "save", "folder", "dialog"
    QString text; // message or prompt text, or the dialog's class name
    QString title;
    int style = 0; // message box style, or 0
    QString extra; // default text, folder or filter
};

namespace Script {
void Enable(bool on = true);
bool Enabled();
void Answer(int code); // next message box answer (Closed: the box closed without a button)
void Text(const QString& text); // next input box / file / folder answer ("" = cancel)
void Texts(const QStringList& files); // next multi-file answer
void Dialog(std::function<int(QDialog*)> handler); // next Exec
QList<Asked> AskedAll();
Asked Last(); // the last question (empty Asked when none)
int Pending(); // answers not yet used
void Clear(); // forget questions and answers
} // namespace Script

} // namespace Prompt
