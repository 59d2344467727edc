#pragma once
// Shared helpers of the tests: a fresh temporary user-data folder, prompt
// scripting shorthands, and paths of the source tree.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace TestSupport {
// Bounds of waits. A wait ends with the event it waits for (a window shown, a
// child's report, a tool's exit); the bound only ends a wait for an event that never
// comes, so it fits the slowest honest run on a loaded machine or on two cores.
constexpr int kEventBoundMs = 60000; // our own program: a window, a signal, a file it writes
constexpr int kToolBoundMs = 600000; // an outside tool or server: LibreOffice, epubcheck, ImageMagick, Python

// Points HOME and the XDG folders at a fresh temporary folder, resets the process
// globals and turns on scripted prompts. Keep the returned folder alive.
std::unique_ptr<QTemporaryDir> freshHome();
QString sourceDir(); // the project's source folder
QString writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// Starts a python3-pyftpdlib server on a loopback port serving the folder root,
// for the user and password given (anonymous when the user is empty). Returns
// the port, or 0 when the server could not start (the caller skips, saying why).
int startFtpServer(QProcess& server, const QString& root, const QString& user = QString(),
                   const QString& password = QString());

// Runs ImageMagick's convert (/usr/bin/convert) with args, %1 in the last one
// replaced by path; its exit code, or -1 when convert could not be started
// (the caller skips, saying so).
int convert(QStringList args, const QString& path);

// Hand-made PNG files: a number in network order, and a chunk (length, type,
// data and the CRC-32 of type and data).
QByteArray bigEndian32(quint32 v);
QByteArray pngChunk(const QByteArray& type, const QByteArray& data);
// A valid white PNG of one bit a pixel: small on disk, huge once decoded.
QByteArray oneBitPng(quint32 w, quint32 h);
// A photograph of w x h as JPEG that ImageMagick warns about but reads: "xmp"
// with an XMP packet its XML reader cannot parse, "cut" with its last third cut off.
QByteArray warnedJpeg(const QString& how, int w, int h);

// Damages an SQLite file: overwrites three of its pages, in the middle of the
// file or its last ones. False when the file cannot be opened or is too small.
enum class PagesAt { Middle, Tail };
bool overwriteSqlitePages(const QString& path, PagesAt at);

// The processes a program has started (those still running).
QList<qint64> childrenOf(qint64 parent);

// Runs an X tool (xdotool, xprop) to its end within the bound: what it
// printed, or a null text when it failed or did not end.
QString toolOutput(const QString& program, const QStringList& args);
} // namespace TestSupport
