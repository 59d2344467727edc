#pragma once
// A small modeless window that asks the user to wait while a long operation runs
// on the user-interface thread. While it shows, gBusy is true.
#include <QString>
#include <memory>

class QLabel;
class QWidget;
namespace Prompt {
class Nested;
}

class sbWait {
public:
    // Shows the window with the text; an empty text becomes the database-query
    // text, which is handed back in sMsg.
    static void cMsg(QString& sMsg);
    static void cMsg(const QString& sMsg)
    {
        QString s = sMsg;
        cMsg(s);
    }
    static void cEnd();
    // The window while it is shown (null otherwise); for tests.
    static QWidget* window();
    static QString text();

    // Shows the window for the life of a scope when bShow; a window that
    // already shows (start-up, a longer task around this one) keeps its text
    // and stays after the scope. The window lets events through: while it shows,
    // the end of a session waits for the scope to end (the page's save or load
    // finishes first).
    class Scoped {
    public:
        explicit Scoped(const QString& sMsg, bool bShow = true);
        ~Scoped();
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

    private:
        bool m_own = false;
        std::unique_ptr<Prompt::Nested> m_run; // ends after the window is gone
    };
};
