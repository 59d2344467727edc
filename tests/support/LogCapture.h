#pragma once
// Collects what the program writes to standard error through Qt's log, for the
// length of a scope; the earlier handler still gets every line.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace TestSupport {
class LogCapture {
public:
    LogCapture()
    {
        lines().clear();
        prev() = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(prev()); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // A line that contains text was written.
    bool has(const QString& text) const
    {
        for (const QString& l : lines())
            if (l.contains(text))
                return true;
        return false;
    }

private:
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    static QtMessageHandler& prev()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static void handle(QtMsgType t, const QMessageLogContext& c, const QString& m)
    {
        lines() << m;
        if (prev())
            prev()(t, c, m);
    }
};
} // namespace TestSupport
