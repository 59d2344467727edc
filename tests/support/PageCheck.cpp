/*
 * Checks pages on disk in up to three passes and gathers the faults as text lines. The validity
 * pass picks an outside validator by the declared document type and turns its log into faults. The
 * link pass scans the markup for addresses and looks for their files on disk. The browser pass
 * hands all the pages to one Python script and reads its tab-separated records, sending the links
 * among them through the same LinkCrawl as the markup's, so that a broken target is told once for
 * a page.
 */
#include "PageCheck.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

namespace TestSupport {

namespace {

const QString kDtdDir = QStringLiteral("/usr/share/xml/w3c-sgml-lib/schema/dtd");
const QString kXmlCatalog = kDtdDir + "/catalog.xml";
const QString kSgmlCatalog = kDtdDir + "/sgml.soc";

QString browserScript() { return QStringLiteral(MV_TESTSUPPORT_DIR "/pagecheck-browser.py"); }

// A line of 0 or less means that no line is known, and the number is left out.
QString fault(const QString& page, int line, const QString& message)
{
    return line > 0 ? QString("%1:%2: %3").arg(page).arg(line).arg(message) : QString("%1: %2").arg(page, message);
}

// Runs a tool with the catalogues in its environment; returns stdout and stderr merged.
QString runTool(const QString& program, const QStringList& args, const QStringList& env = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("XML_CATALOG_FILES", kXmlCatalog);
    e.insert("SGML_CATALOG_FILES", kSgmlCatalog);
    // Splits at the first "=" only, so a value may hold more of them. These entries go in after
    // the catalogues and would replace them under the same name.
    for (const QString& kv : env)
        e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(kToolBoundMs)) {
        p.kill();
        p.waitForFinished();
        return program + QString(": did not finish within %1 s").arg(kToolBoundMs / 1000);
    }
    return QString::fromUtf8(p.readAll());
}

QString declaredType(const QByteArray& text)
{
    // Only one of the two quote styles can match, and the other group is then empty, so joining
    // both gives the identifier. Only the first 4096 bytes are looked at.
    static const QRegularExpression doctype(R"re(<!DOCTYPE\s+html\s+PUBLIC\s+(?:"([^"]+)"|'([^']+)'))re",
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = doctype.match(QString::fromUtf8(text.left(4096)));
    return m.hasMatch() ? m.captured(1) + m.captured(2) : QString();
}

QString declaredCharset(const QByteArray& text)
{
    // Latin-1 gives every byte a character, so the declaration can be searched before the encoding
    // is known. Without a declaration utf-8 is taken, and any name with "jis" in it becomes the
    // one spelling shift_jis: "x-sjis" does, for example.
    static const QRegularExpression charset(R"re(charset\s*=\s*["']?([A-Za-z0-9_-]+))re",
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = charset.match(QString::fromLatin1(text.left(4096)));
    const QString c = m.hasMatch() ? m.captured(1).toLower() : QStringLiteral("utf-8");
    return c.contains("jis") ? QStringLiteral("shift_jis") : c;
}

QStringList xhtmlFaults(const QString& page)
{
    QStringList out;
    const QString log = runTool("xmllint", {"--valid", "--nonet", "--noout", page});
    static const QRegularExpression line(R"re(^(.*):(\d+): (.*)$)re");
    for (const QString& l : log.split('\n')) {
        const auto m = line.match(l);
        // Keeps only messages that name the page itself; other lines of the log, such as the
        // quoted source, do not match.
        if (m.hasMatch() && m.captured(1) == page)
            out << fault(page, m.captured(2).toInt(), m.captured(3).simplified());
    }
    // When the log speaks of an error but no line of it could be tied to the page, the whole log
    // becomes one fault without a line number.
    if (out.isEmpty() && log.contains("error"))
        out << fault(page, 0, log.simplified());
    return out;
}

QStringList sgmlFaults(const QString& page, const QString& charset)
{
    QStringList out;
    // -s leaves out the parsed document, so the log holds messages only, and -E0 lifts the limit
    // on their number. The two variables make the parser read the page in the charset found in it.
    const QString log =
        runTool("onsgmls", {"-s", "-E0", "-c", kSgmlCatalog, page}, {"SP_CHARSET_FIXED=YES", "SP_ENCODING=" + charset});
    // A message reads program:file:line:column:type: text. "onsgmls:/s/a.html:12:5:E: bad" gives
    // the fault "/s/a.html:12: bad"; the types W (warning) and I (information) are passed over.
    static const QRegularExpression line(R"re(^\S*onsgmls:(.*):(\d+):(\d+):([A-Z]):\s*(.*)$)re");
    for (const QString& l : log.split('\n')) {
        const auto m = line.match(l);
        if (m.hasMatch() && m.captured(4) != "W" && m.captured(4) != "I")
            out << fault(page, m.captured(2).toInt(), m.captured(5).simplified());
    }
    return out;
}

QStringList validityFaults(const QString& page, const QByteArray& text)
{
    const QString type = declaredType(text);
    if (type.contains("XHTML", Qt::CaseInsensitive))
        return xhtmlFaults(page);
    // "HTML 4.0" is also part of "HTML 4.01", so both versions come here. Only this validator is
    // told the charset; xmllint works out the encoding by itself.
    if (type.contains("HTML 4.0", Qt::CaseInsensitive))
        return sgmlFaults(page, declaredCharset(text));
    return {fault(page, 1,
                  type.isEmpty() ? QStringLiteral("declares no document type")
                                 : QString("declares an unknown document type \"%1\"").arg(type))};
}

// Blanks out scripts and comments (keeping line breaks) so that links are read from
// the markup only; what scripts write, the browser pass reads.
QString markupOnly(QString text)
{
    // The shortest match ends each span at its own closing mark, and the dot takes line breaks
    // too, so a script of many lines is one span.
    static const QRegularExpression hidden(R"re(<script\b.*?</script\s*>|<!--.*?-->)re",
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    auto it = hidden.globalMatch(text);
    QList<QPair<qsizetype, qsizetype>> spans;
    while (it.hasNext()) {
        const auto m = it.next();
        spans.append({m.capturedStart(), m.capturedLength()});
    }
    // Each character is replaced in place and none removed, so the later spans still fit and
    // crawlMarkup can count lines in the result as in the page.
    for (const auto& [start, length] : spans)
        for (qsizetype i = start; i < start + length; ++i)
            if (text[i] != '\n')
                text[i] = ' ';
    return text;
}

QString decodeEntities(QString v)
{
    // An "x" after "#" selects base 16: "&#x2F;" and "&#47;" both give "/".
    static const QRegularExpression numeric(R"re(&#([xX]?)([0-9A-Fa-f]+);)re");
    QString out;
    qsizetype last = 0;
    auto it = numeric.globalMatch(v);
    while (it.hasNext()) {
        const auto m = it.next();
        out += v.mid(last, m.capturedStart() - last);
        out += QChar(m.captured(2).toUInt(nullptr, m.captured(1).isEmpty() ? 10 : 16));
        last = m.capturedEnd();
    }
    out += v.mid(last);
    // "&amp;" comes last, so that an ampersand it yields is not decoded again: "&amp;lt;" ends as
    // the text "&lt;", not as "<".
    out.replace("&quot;", "\"").replace("&apos;", "'").replace("&lt;", "<").replace("&gt;", ">");
    return out.replace("&amp;", "&");
}

// The local file an address of the page names; empty for addresses that leave
// the disk (a scheme, a bare fragment) or name nothing.
QString localTarget(const QString& pageDir, const QString& address)
{
    static const QRegularExpression scheme(R"re(^[A-Za-z][A-Za-z0-9+.-]*:)re");
    QString a = address.trimmed();
    if (a.isEmpty() || a.startsWith('#') || a.startsWith("//"))
        return QString();
    // Of the addresses with a scheme only file: stays on the disk; mailto: or https: gives an
    // empty target, which check passes over.
    if (scheme.match(a).hasMatch()) {
        if (!a.startsWith("file:", Qt::CaseInsensitive))
            return QString();
        return QUrl(a).toLocalFile();
    }
    // Fragment and query are cut before percent-decoding, so an encoded "#" stays part of the file
    // name: "a%23b.html?x=1#top" becomes "a%23b.html", then "a#b.html".
    a = a.section('#', 0, 0).section('?', 0, 0);
    if (a.isEmpty())
        return QString();
    const QString path = QUrl::fromPercentEncoding(a.toUtf8());
    // A leading "/" counts from the root of the disk, not from a site folder. Otherwise
    // "../img/a.png" on a page in /s/docs gives /s/img/a.png.
    return QDir::cleanPath(path.startsWith('/') ? path : pageDir + '/' + path);
}

struct LinkCrawl {
    QStringList faults;
    QSet<QString> seen; // page + target, so each broken target is told once

    void check(const QString& page, int line, const QString& address, const QString& how)
    {
        const QString target = localTarget(QFileInfo(page).absolutePath(), address);
        // Only broken targets enter seen; one that exists is looked up again each time.
        if (target.isEmpty() || QFileInfo::exists(target) || seen.contains(page + '\n' + target))
            return;
        seen.insert(page + '\n' + target);
        faults << fault(page, line, QString("broken %1 \"%2\": %3 does not exist").arg(how, address, target));
    }
};

void crawlMarkup(LinkCrawl& crawl, const QString& page, const QByteArray& bytes)
{
    static const QRegularExpression attr(R"re(\b(href|src)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>"']+)))re",
                                         QRegularExpression::CaseInsensitiveOption);
    const QString text = markupOnly(QString::fromUtf8(bytes));
    auto it = attr.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // The value stands in one of three groups (double quotes, single quotes, bare) and the
        // other two are empty.
        const QString raw = m.captured(2) + m.captured(3) + m.captured(4);
        // The line is the number of breaks before the match plus one; it holds because markupOnly
        // keeps every break.
        const int line = int(text.left(m.capturedStart()).count('\n')) + 1;
        crawl.check(page, line, decodeEntities(raw), m.captured(1).toLower() == "src" ? "picture or frame" : "link");
    }
}

// Loads the pages in the headless browser; its faults, and the links its scripts wrote.
void browserPass(LinkCrawl& crawl, QStringList& faults, const QStringList& pages)
{
    QProcess p;
    p.start("/usr/bin/python3", QStringList{browserScript()} + pages);
    // The bound grows with the work: three pages add 105 s to the tool bound.
    const int bound = kToolBoundMs + 35000 * int(pages.size());
    if (!p.waitForFinished(bound)) {
        // Told to end, the script ends its browser first; killed, it could not.
        p.terminate();
        if (!p.waitForFinished(kToolBoundMs))
            p.kill();
        p.waitForFinished();
        faults << QString("headless browser: did not finish within %1 s").arg(bound / 1000);
    }
    // The channels are kept apart here: standard output carries the records, standard error the
    // reason for a failure.
    if (p.exitCode() != 0)
        faults << "headless browser: " + QString::fromUtf8(p.readAllStandardError()).simplified();
    // This also runs after a timeout, so records printed before the end still count. A record is
    // "ERROR", page, line, message or "LINK", page, address; lines of another shape are passed
    // over.
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        const QStringList f = l.split('\t');
        if (f.size() == 4 && f[0] == "ERROR")
            faults << fault(f[1], f[2].toInt(), "in the browser: " + f[3]);
        else if (f.size() == 3 && f[0] == "LINK")
            crawl.check(f[1], 0, f[2], "link (as the page's scripts leave it)");
    }
}

} // namespace

QStringList pagesUnder(const QString& folder)
{
    QStringList pages;
    QDirIterator it(folder, {"*.htm", "*.html", "*.xhtml"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        pages << it.next();
    // The iterator promises no order; sorting makes the faults come out alike from run to run.
    pages.sort();
    return pages;
}

QStringList checkPages(const QStringList& pages, int flags)
{
    QStringList faults;
    LinkCrawl crawl;
    for (const QString& page : pages) {
        QFile f(page);
        if (!f.open(QIODevice::ReadOnly)) {
            faults << fault(page, 0, "cannot be read");
            // An unreadable page skips the validity and link passes only; the browser pass below
            // still gets the full list.
            continue;
        }
        const QByteArray bytes = f.readAll();
        if (flags & PageValid)
            faults << validityFaults(page, bytes);
        if (flags & PageLinks)
            crawlMarkup(crawl, page, bytes);
    }
    // Runs after the loop, once for all pages, when seen already holds the markup's broken
    // targets.
    if ((flags & PageBrowser) && !pages.isEmpty())
        browserPass(crawl, faults, pages);
    // Validity and browser faults come first and link faults last, so the list is not grouped by
    // page.
    return faults + crawl.faults;
}

// PageLinks needs no outside tool and so adds nothing here.
QString pageToolsMissing(int flags)
{
    QStringList missing;
    if (flags & PageValid) {
        for (const char* tool : {"xmllint", "onsgmls"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                missing << QString("%1 is not installed").arg(tool);
        if (!QFile::exists(kXmlCatalog) || !QFile::exists(kSgmlCatalog))
            missing << "the W3C DTD catalogue (w3c-sgml-lib) is not installed";
    }
    if (flags & PageBrowser) {
        if (QStandardPaths::findExecutable("chromium-headless-shell").isEmpty()
            && QStandardPaths::findExecutable("chromium").isEmpty())
            missing << "no headless Chromium is installed";
        // execute gives a negative number when Python cannot be started, so that case is told here
        // as well.
        if (QProcess::execute("/usr/bin/python3", {"-c", "import websocket"}) != 0)
            missing << "python3-websocket is not installed";
    }
    return missing.join("; ");
}

} // namespace TestSupport
