#include "platform/text/TxDocxDom.h"
#include "platform/text/TxDocx.h"
#include "platform/text/TxDocxNs.h"

#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ptext {
namespace {

constexpr int kMaxNodes = TxDocx::kMaxElements;
constexpr int kMaxDepth = 200;
constexpr qsizetype kFeedBytes = 64 * 1024;
constexpr size_t kMaxNames = 4096;
constexpr size_t kMaxUris = 64; // namespaces, and their names, kept by a thread's scanner
constexpr size_t kMaxValues = 4096; // distinct attribute values shared in one part
constexpr qsizetype kHeldBytes = 1 << 20; // a part read whole before its units go
constexpr size_t kMaxPlainAttributes = 64; // of an element, and namespace bindings in scope
constexpr const char* kNsXml = "http://www.w3.org/XML/1998/namespace";
constexpr const char* kNsXmlns = "http://www.w3.org/2000/xmlns/";

// ISO Strict packages name the same elements under other namespaces: both
// spellings get one prefix, so the reader sees one vocabulary.
QString prefixOf(QStringView ns)
{
    static const QHash<QString, QString> map = {{kNsW, "w"},
                                                {kNsR, "r"},
                                                {kNsWp, "wp"},
                                                {kNsA, "a"},
                                                {kNsPic, "pic"},
                                                {kNsMc, "mc"},
                                                {kNsMv, "mv"},
                                                {"http://purl.oclc.org/ooxml/wordprocessingml/main", "w"},
                                                {"http://purl.oclc.org/ooxml/officeDocument/relationships", "r"},
                                                {"http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing", "wp"},
                                                {"http://purl.oclc.org/ooxml/drawingml/main", "a"},
                                                {"http://purl.oclc.org/ooxml/drawingml/picture", "pic"},
                                                {"http://schemas.openxmlformats.org/package/2006/relationships", "pr"},
                                                {kNsXml, "xml"}};
    if (ns.isEmpty())
        return {};
    return map.value(ns.toString(), QStringLiteral("x"));
}

// Element and attribute names recur by the million in a large part and in
// every page a publishing run reads: each distinct name is made once per thread
// and shared by every node that bears it. A hostile part's many names are let
// go past a cap (the nodes keep their own copies).
class Names {
public:
    static Names& ofThread()
    {
        thread_local Names names;
        if (names.m_entries.size() > kMaxNames) {
            names.m_entries.clear();
            names.m_head.clear();
        }
        return names;
    }
    QString of(QStringView ns, QStringView local)
    {
        const size_t h = qHash(local) ^ (qHash(ns) << 1);
        const int head = m_head.value(h, -1);
        for (int k = head; k >= 0; k = m_entries[size_t(k)].next)
            if (m_entries[size_t(k)].local == local && m_entries[size_t(k)].ns == ns)
                return m_entries[size_t(k)].name;
        const QString p = prefixOf(ns);
        QString name = p.isEmpty() ? local.toString() : p + ':' + local.toString();
        m_entries.push_back({ns.toString(), local.toString(), name, head});
        m_head.insert(h, int(m_entries.size()) - 1);
        return name;
    }

private:
    struct Entry {
        QString ns, local, name;
        int next;
    };
    std::vector<Entry> m_entries;
    QHash<size_t, int> m_head;
};

// Characters a part may hold as they stand: well-formed UTF-8 of XML
// characters, no carriage returns (they would be line ends to fold) and no
// noncharacters. Anything else is left to Qt's reader to take or refuse.
// Nor U+FEFF: QString::fromUtf8 drops it where a piece of text begins with it.
bool plainCharacters(const QByteArray& xml)
{
    const auto* p = reinterpret_cast<const unsigned char*>(xml.constData());
    const auto* e = p + xml.size();
    while (p < e) {
        // eight printable ASCII bytes at a time: none below 0x20, none from 0x7F
        while (e - p >= 8) {
            quint64 w;
            std::memcpy(&w, p, 8);
            constexpr quint64 ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
            if (((w - ones * 0x20) | (w + ones)) & highs)
                break;
            p += 8;
        }
        if (p >= e)
            break;
        const unsigned c = *p;
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F)
                return false;
            ++p;
            continue;
        }
        int n;
        unsigned cp;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (e - p <= n)
            return false;
        for (int i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        const unsigned least = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
        if (cp < least || cp <= 0x9F || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)
            || (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE || cp == 0xFEFF)
            return false;
        p += n + 1;
    }
    return true;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }
// What each ASCII byte may be in a name: 1 its first character, 2 a later one.
constexpr std::array<unsigned char, 256> kNameChars = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[size_t(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ? 3
            : (c >= '0' && c <= '9') || c == '.' || c == '-'                        ? 2
            : c == ':'                                                              ? 4
                                                                                    : 0;
    return t;
}();
bool isNameStart(char c) { return kNameChars[static_cast<unsigned char>(c)] & 1; }
// Names beginning with "xml" in any case are reserved to XML.
// Whether a value holds a reference or a blank to fold.
bool needsDecoding(std::string_view v)
{
    for (char c : v)
        if (c == '&' || c == '\t' || c == '\n')
            return true;
    return false;
}
bool reserved(std::string_view n)
{
    return n.size() >= 3 && QByteArrayView(n.data(), 3).compare("xml", Qt::CaseInsensitive) == 0;
}

struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
};
using ViewMap = std::unordered_map<std::string, QString, ViewHash, std::equal_to<>>;

// What the scanner learns once a thread: each namespace's string (by its
// bytes) and each name in a namespace (by the namespace's string and the local
// name). Let go past a cap, but only between scans: a scan holds on to them.
struct ScanTables {
    ViewMap uris, names;
    int scans = 0;
};
ScanTables& scanTables()
{
    thread_local ScanTables tables;
    return tables;
}

const QString& noNamespace()
{
    static const QString none;
    return none;
}

const QString& xmlNamespace()
{
    static const QString xml = QString::fromLatin1(kNsXml);
    return xml;
}

} // namespace

// A scanner of the plain form of XML over its UTF-8 bytes: elements and
// attributes with ASCII names in namespaces, text with the five predefined
// entities and character references, comments, an XML declaration of version
// 1.0 in UTF-8. A part with anything else (a document type, CDATA, processing
// instructions, other entities or encodings, carriage returns, reserved names)
// or not well formed, or past the limits, is not of the plain form, and Qt's
// reader takes it as if the scanner had never seen it. What the scanner reads
// gives the tree Qt's reader gives.
class XScan {
public:
    enum class Step { Go, Stop, Fail };
    explicit XScan(const QByteArray& xml) : m_b(xml.constData()), m_e(m_b + xml.size())
    {
        if (m_tables.scans++ == 0 && (m_tables.uris.size() > kMaxUris || m_tables.names.size() > kMaxNames)) {
            m_tables.uris.clear();
            m_tables.names.clear();
        }
    }
    ~XScan() { --m_tables.scans; }
    XScan(const XScan&) = delete;
    XScan& operator=(const XScan&) = delete;

    // Whether the whole part is of the plain form, building nothing.
    bool scan() { return walk<false>(nullptr) == Step::Go; }
    // The tree; Fail where the part is not of the plain form.
    Step build(XDom& dom) { return walk<true>(&dom); }

private:
    using View = std::string_view;
    struct Binding {
        View prefix;
        const QString* uri;
    };
    struct Attr {
        View qname, value, local;
        const QString* ns = nullptr; // none for a namespace declaration
    };
    struct Open {
        View qname;
        size_t bindings; // bindings in scope outside the element
    };

    template<bool Build> Step walk(XDom* dom);
    template<bool Build> Step element(XDom* dom);
    template<bool Build> Step endTag(XDom* dom);
    template<bool Build> Step close(XDom* dom);
    bool declaration();
    bool comment();
    bool name(View& out);
    bool attributes(bool& empty);
    bool declare(const Attr& a);
    const QString* resolve(View prefix, bool element) const;
    const QString& nameOf(View qname, bool element);
    QString valueOf(View raw);
    void skipSpace()
    {
        while (m_p < m_e && isSpace(*m_p))
            ++m_p;
    }
    static void split(View qname, View& prefix, View& local);
    static bool decode(View raw, bool attribute, QString* out);

    const char* m_b;
    const char* m_e;
    const char* m_p = nullptr;
    int m_count = 0;
    std::vector<Binding> m_bindings;
    std::vector<Open> m_open;
    std::vector<Attr> m_attrs;
    ScanTables& m_tables = scanTables();
    // names as the part spells them -> the reader's names, while the bindings stand
    std::unordered_map<View, QString> m_elementNames, m_attrNames;
    // values as they stand in the part -> one shared copy, for those that recur
    std::unordered_map<View, QString> m_values;
    Names* m_names = &Names::ofThread();
};

void XScan::split(View qname, View& prefix, View& local)
{
    size_t colon = View::npos;
    for (size_t i = 0; i < qname.size(); ++i)
        if (qname[i] == ':') {
            colon = i;
            break;
        }
    prefix = colon == View::npos ? View() : qname.substr(0, colon);
    local = colon == View::npos ? qname : qname.substr(colon + 1);
}

// A name of ASCII letters, digits, "_", "-" and ".", with at most one prefix.
bool XScan::name(View& out)
{
    const char* s = m_p;
    if (m_p >= m_e || !isNameStart(*m_p))
        return false;
    bool colon = false;
    for (++m_p; m_p < m_e; ++m_p) {
        const unsigned char kind = kNameChars[static_cast<unsigned char>(*m_p)];
        if (kind & 2)
            continue;
        if (!(kind & 4))
            break;
        if (colon || m_p + 1 >= m_e || !isNameStart(m_p[1]))
            return false;
        colon = true;
    }
    out = View(s, size_t(m_p - s));
    return true;
}

const QString* XScan::resolve(View prefix, bool element) const
{
    if (prefix == "xml")
        return element ? nullptr : &xmlNamespace();
    if (prefix.empty() && !element)
        return &noNamespace();
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it)
        if (it->prefix == prefix)
            return it->uri;
    return prefix.empty() ? &noNamespace() : nullptr;
}

// xmlns="..." and xmlns:p="...": a binding for the element and its content.
bool XScan::declare(const Attr& a)
{
    View prefix, local;
    split(a.qname, prefix, local);
    const View bound = prefix.empty() ? View() : local;
    if (!prefix.empty() && (a.value.empty() || reserved(bound)))
        return false;
    if (needsDecoding(a.value) || m_bindings.size() >= kMaxPlainAttributes)
        return false;
    // these two belong to their reserved prefixes only: Qt's reader refuses the part
    if (a.value == kNsXml || a.value == kNsXmlns)
        return false;
    auto uri = m_tables.uris.find(a.value);
    if (uri == m_tables.uris.end())
        uri = m_tables.uris.emplace(std::string(a.value), QString::fromUtf8(a.value.data(), qsizetype(a.value.size())))
                  .first;
    m_bindings.push_back({bound, &uri->second});
    return true;
}

// Text or an attribute's value with its references replaced; an attribute's
// blanks become spaces. False for a reference outside the plain form.
bool XScan::decode(View raw, bool attribute, QString* out)
{
    size_t at = 0;
    while (at < raw.size()) {
        const size_t amp = raw.find('&', at);
        const View plain = raw.substr(at, amp == View::npos ? View::npos : amp - at);
        if (out && !plain.empty()) {
            const qsizetype from = out->size();
            if (out->isEmpty())
                *out = QString::fromUtf8(plain.data(), qsizetype(plain.size()));
            else
                out->append(QString::fromUtf8(plain.data(), qsizetype(plain.size())));
            if (attribute)
                for (qsizetype i = from; i < out->size(); ++i)
                    if ((*out)[i] == QLatin1Char('\t') || (*out)[i] == QLatin1Char('\n'))
                        (*out)[i] = QLatin1Char(' ');
        }
        if (amp == View::npos)
            break;
        const size_t semi = raw.substr(0, amp + 12).find(';', amp); // a reference is short
        if (semi == View::npos)
            return false;
        const View ref = raw.substr(amp + 1, semi - amp - 1);
        char32_t c = 0;
        if (ref == "lt")
            c = '<';
        else if (ref == "gt")
            c = '>';
        else if (ref == "amp")
            c = '&';
        else if (ref == "quot")
            c = '"';
        else if (ref == "apos")
            c = '\'';
        else if (ref.size() >= 2 && ref[0] == '#') {
            const bool hex = ref[1] == 'x';
            const View digits = ref.substr(hex ? 2 : 1);
            if (digits.empty())
                return false;
            for (char d : digits) {
                const int v = d >= '0' && d <= '9' ? d - '0'
                    : hex && d >= 'a' && d <= 'f'  ? d - 'a' + 10
                    : hex && d >= 'A' && d <= 'F'  ? d - 'A' + 10
                                                   : -1;
                if (v < 0)
                    return false;
                c = c * (hex ? 16 : 10) + char32_t(v);
                if (c > 0x10FFFF)
                    return false;
            }
            const bool ok = c == '\t' || c == '\n' || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
                || (c >= 0x10000 && c <= 0x10FFFF);
            if (!ok || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE)
                return false;
        } else {
            return false;
        }
        if (out) {
            if (c > 0xFFFF) {
                const char32_t one[1] = {c};
                out->append(QString::fromUcs4(one, 1));
            } else {
                out->append(QChar(char16_t(c)));
            }
        }
        at = semi + 1;
    }
    return true;
}

const QString& XScan::nameOf(View qname, bool element)
{
    auto& names = element ? m_elementNames : m_attrNames;
    auto it = names.find(qname);
    if (it != names.end())
        return it->second;
    View prefix, local;
    split(qname, prefix, local);
    const QString* ns = resolve(prefix, element);
    // known on this thread by the namespace's string (its address) and the local name;
    // the key holds the pointer's own bytes, so sizeof ns is meant
    // NOLINTBEGIN(bugprone-sizeof-expression)
    char key[sizeof ns + 64];
    const bool keyed = local.size() <= 64;
    if (keyed) {
        std::memcpy(key, &ns, sizeof ns);
        std::memcpy(key + sizeof ns, local.data(), local.size());
        const auto known = m_tables.names.find(View(key, sizeof ns + local.size()));
        if (known != m_tables.names.end())
            return names.emplace(qname, known->second).first->second;
    }
    const QString name = m_names->of(*ns, QString::fromLatin1(local.data(), qsizetype(local.size())));
    if (keyed)
        m_tables.names.emplace(std::string(key, sizeof ns + local.size()), name);
    // NOLINTEND(bugprone-sizeof-expression)
    return names.emplace(qname, name).first->second;
}

// An attribute's value; the same bytes give one shared string (colours,
// sizes, alignments recur in every run of a page).
QString XScan::valueOf(View raw)
{
    const bool plain = !needsDecoding(raw);
    if (plain) {
        const auto it = m_values.find(raw);
        if (it != m_values.end())
            return it->second;
    }
    QString value = QStringLiteral(""); // empty, not null, as Qt's reader gives it
    decode(raw, true, &value);
    if (plain && m_values.size() < kMaxValues)
        m_values.emplace(raw, value);
    return value;
}

// <?xml version="1.0" [encoding="UTF-8"] [standalone="yes|no"]?>
bool XScan::declaration()
{
    m_p += 5;
    int step = 0;
    for (;;) {
        const char* before = m_p;
        skipSpace();
        if (m_e - m_p >= 2 && m_p[0] == '?' && m_p[1] == '>') {
            m_p += 2;
            return step > 0;
        }
        View key;
        if (m_p == before || !name(key) || m_p >= m_e || *m_p != '=')
            return false;
        ++m_p;
        if (m_p >= m_e || (*m_p != '"' && *m_p != '\''))
            return false;
        const char q = *m_p++;
        const char* s = m_p;
        while (m_p < m_e && *m_p != q)
            ++m_p;
        if (m_p >= m_e)
            return false;
        const View value(s, size_t(m_p - s));
        ++m_p;
        if (step == 0 && key == "version" && value == "1.0")
            step = 1;
        else if (step == 1 && key == "encoding"
                 && QByteArrayView(value.data(), qsizetype(value.size())).compare("UTF-8", Qt::CaseInsensitive) == 0)
            step = 2;
        else if ((step == 1 || step == 2) && key == "standalone" && (value == "yes" || value == "no"))
            step = 3;
        else
            return false;
    }
}

// <!-- ... --> without "--" inside.
bool XScan::comment()
{
    const View rest(m_p + 4, size_t(m_e - m_p - 4));
    const size_t dashes = rest.find("--");
    if (dashes == View::npos || dashes + 2 >= rest.size() || rest[dashes + 2] != '>')
        return false;
    m_p += 4 + dashes + 3;
    return true;
}

// The attributes of a start tag, up to its end; empty for "/>".
bool XScan::attributes(bool& empty)
{
    m_attrs.clear();
    for (;;) {
        const char* before = m_p;
        skipSpace();
        if (m_p >= m_e)
            return false;
        if (*m_p == '>') {
            ++m_p;
            empty = false;
            return true;
        }
        if (*m_p == '/') {
            if (m_e - m_p < 2 || m_p[1] != '>')
                return false;
            m_p += 2;
            empty = true;
            return true;
        }
        Attr a;
        if (m_p == before || !name(a.qname))
            return false;
        skipSpace();
        if (m_p >= m_e || *m_p != '=')
            return false;
        ++m_p;
        skipSpace();
        if (m_p >= m_e || (*m_p != '"' && *m_p != '\''))
            return false;
        const char q = *m_p++;
        const char* s = m_p;
        while (m_p < m_e && *m_p != q && *m_p != '<')
            ++m_p;
        if (m_p >= m_e || *m_p != q)
            return false;
        a.value = View(s, size_t(m_p - s));
        ++m_p;
        // each is compared with the others: a part with more is left to Qt's reader
        if (m_attrs.size() >= kMaxPlainAttributes)
            return false;
        m_attrs.push_back(a);
    }
}

template<bool Build> XScan::Step XScan::element(XDom* dom)
{
    ++m_p;
    View qname;
    bool empty = false;
    if (!name(qname) || !attributes(empty))
        return Step::Fail;
    // the element's own declarations first: they hold for its name and attributes
    const size_t outer = m_bindings.size();
    for (Attr& a : m_attrs)
        if ((a.qname == "xmlns" || a.qname.substr(0, 6) == "xmlns:") && !declare(a))
            return Step::Fail;
    if (m_bindings.size() != outer) {
        m_elementNames.clear();
        m_attrNames.clear();
    }
    for (Attr& a : m_attrs) {
        View prefix;
        split(a.qname, prefix, a.local);
        if (a.qname == "xmlns" || prefix == "xmlns")
            continue;
        if (reserved(a.local) || (prefix != "xml" && reserved(prefix)) || !(a.ns = resolve(prefix, false))
            || !decode(a.value, true, nullptr))
            return Step::Fail;
    }
    View prefix, local;
    split(qname, prefix, local);
    if (reserved(prefix) || reserved(local) || !resolve(prefix, true))
        return Step::Fail;
    for (size_t i = 0; i < m_attrs.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (m_attrs[j].qname == m_attrs[i].qname
                || (m_attrs[i].ns && m_attrs[j].ns && m_attrs[j].local == m_attrs[i].local
                    && *m_attrs[j].ns == *m_attrs[i].ns))
                return Step::Fail; // an attribute given twice
    if constexpr (Build) {
        XNode* n = dom->opening();
        if (!n)
            return Step::Fail;
        n->reset(nameOf(qname, true));
        for (const Attr& a : m_attrs) {
            if (!a.ns)
                continue;
            n->attrs.append({nameOf(a.qname, false), valueOf(a.value)});
        }
        dom->opened(n);
    } else {
        if (++m_count > kMaxNodes || m_open.size() >= size_t(kMaxDepth))
            return Step::Fail; // Qt's reader gives the reason
    }
    m_open.push_back({qname, outer});
    return empty ? close<Build>(dom) : Step::Go;
}

template<bool Build> XScan::Step XScan::close(XDom* dom)
{
    const size_t outer = m_open.back().bindings;
    m_open.pop_back();
    if (m_bindings.size() != outer) {
        m_bindings.resize(outer);
        m_elementNames.clear();
        m_attrNames.clear();
    }
    if constexpr (Build)
        return dom->closed() ? Step::Go : Step::Stop;
    return Step::Go;
}

template<bool Build> XScan::Step XScan::endTag(XDom* dom)
{
    m_p += 2;
    View qname;
    if (m_open.empty() || !name(qname) || qname != m_open.back().qname)
        return Step::Fail;
    skipSpace();
    if (m_p >= m_e || *m_p != '>')
        return Step::Fail;
    ++m_p;
    return close<Build>(dom);
}

template<bool Build> XScan::Step XScan::walk(XDom* dom)
{
    m_p = m_b;
    if (m_e - m_p > 5 && View(m_p, 5) == "<?xml" && isSpace(m_p[5]) && !declaration())
        return Step::Fail;
    bool rootSeen = false;
    while (m_p < m_e) {
        if (*m_p != '<') {
            const char* lt = static_cast<const char*>(memchr(m_p, '<', size_t(m_e - m_p)));
            const View text(m_p, size_t((lt ? lt : m_e) - m_p));
            m_p += text.size();
            if (m_open.empty()) {
                if (text.find_first_not_of(" \t\n") != View::npos)
                    return Step::Fail;
            } else if (text.find("]]>") != View::npos
                       || !decode(text, false, Build ? &dom->m_stack.last()->text : nullptr)) {
                return Step::Fail;
            }
            continue;
        }
        Step s;
        if (m_e - m_p >= 4 && View(m_p, 4) == "<!--")
            s = comment() ? Step::Go : Step::Fail;
        else if (m_e - m_p >= 2 && m_p[1] == '/')
            s = endTag<Build>(dom);
        else if (m_e - m_p >= 2 && (m_p[1] == '!' || m_p[1] == '?'))
            s = Step::Fail;
        else if (m_open.empty() && rootSeen)
            s = Step::Fail;
        else {
            rootSeen = true;
            s = element<Build>(dom);
        }
        if (s != Step::Go)
            return s;
    }
    return rootSeen && m_open.empty() ? Step::Go : Step::Fail;
}

bool XDom::parse(const QByteArray& xml, const QString& unitParentName, const UnitHandler& unit, Reading how)
{
    m_unitName = &unitParentName;
    m_unit = unit ? &unit : nullptr;
    if (how == Reading::Any && plainCharacters(xml)) {
        // An ordinary part is read in one pass, its units held back until the
        // part is known plain; a long one is scanned first, so that its units
        // can go as they come and their nodes serve again.
        XScan plain(xml);
        m_holdUnits = xml.size() <= kHeldBytes;
        if (m_holdUnits || plain.scan()) {
            const XScan::Step step = plain.build(*this);
            if (step != XScan::Step::Fail) {
                scanned = true;
                for (XNode* n : std::exchange(m_held, {}))
                    if ((*m_unit)(n) == Unit::Stop)
                        break;
                return true;
            }
            start(); // Qt's reader reads it from the start, and gives the reason
        }
    }
    return parseStream(xml);
}

void XDom::start()
{
    root = unitParent = nullptr;
    error.clear();
    overLimit = false;
    m_used = 0;
    m_count = 0;
    m_stack.clear();
    m_held.clear();
    m_holdUnits = false;
}

// Nodes of parts read before on this thread, with the room their lists and
// texts took: a publishing run reads four parts a page.
namespace {
constexpr size_t kSparePools = 4;
constexpr size_t kSpareNodes = 4096;
std::vector<std::deque<XNode>>& sparePools()
{
    thread_local std::vector<std::deque<XNode>> pools;
    return pools;
}
} // namespace

XDom::XDom()
{
    auto& spare = sparePools();
    if (!spare.empty()) {
        m_pool = std::move(spare.back());
        spare.pop_back();
    }
}

XDom::~XDom()
{
    if (!m_recycle)
        return;
    auto& spare = sparePools();
    if (spare.size() < kSparePools && m_pool.size() <= kSpareNodes)
        spare.push_back(std::move(m_pool));
}

XNode* XDom::opening()
{
    if (++m_count > kMaxNodes || m_stack.size() >= kMaxDepth) {
        error = "document too large or too deep";
        overLimit = true;
        return nullptr;
    }
    m_isUnit = unitParent && m_stack.size() == 2 && m_stack.last() == unitParent;
    if (m_isUnit)
        m_unitStart = m_used;
    if (m_used == qsizetype(m_pool.size()))
        m_pool.emplace_back();
    return &m_pool[size_t(m_used++)];
}

void XDom::opened(XNode* n)
{
    if (m_stack.isEmpty())
        root = n;
    else if (!m_isUnit)
        m_stack.last()->adopt(n);
    if (m_unit && !unitParent && m_stack.size() == 1 && n->tag == *m_unitName)
        unitParent = n;
    m_stack.append(n);
}

bool XDom::closed()
{
    if (m_stack.isEmpty())
        return true;
    XNode* n = m_stack.takeLast();
    if (unitParent && m_stack.size() == 2 && m_stack.last() == unitParent) {
        if (m_holdUnits) {
            m_held.append(n);
            return true;
        }
        const Unit u = (*m_unit)(n);
        if (u == Unit::Stop)
            return false;
        if (u == Unit::Done)
            m_used = m_unitStart;
    }
    return true;
}

void XDom::characters(QStringView t)
{
    if (!m_stack.isEmpty())
        m_stack.last()->text += t;
}

namespace {
// Qt's reader compares each attribute of an element with every other one, and
// looks each prefix up through every namespace declaration in scope: a part
// that would make either cost minutes is refused before the reader sees it.
// Real parts have at most a few dozen of each.
constexpr size_t kMaxAttributes = 4096; // of elements past the scanner's own limit, all together
constexpr size_t kMaxDeclarationsInScope = 256;

// Whether the part stays within those limits, counted over its characters:
// attributes as the "=" signs outside quoted values, declarations as the
// attributes named "xmlns" or "xmlns:..."; comments, CDATA sections and
// processing instructions are passed over.
template<class Ch> const char* beyondLimits(const Ch* p, const Ch* const e)
{
    const auto past = [e](const Ch* from, std::string_view end) {
        const Ch* hit = std::search(from, e, end.begin(), end.end(), [](Ch a, char b) { return a == Ch(b); });
        return hit == e ? e : hit + end.size();
    };
    const auto startsWith = [e](const Ch* at, std::string_view s) {
        return size_t(e - at) >= s.size()
            && std::equal(s.begin(), s.end(), at, [](char a, Ch b) { return Ch(a) == b; });
    };
    const auto blank = [](Ch c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t beyondScanner = 0;
    std::vector<size_t> declared; // by each open element
    size_t inScope = 0;
    while ((p = std::find(p, e, Ch('<'))) != e) {
        ++p;
        if (startsWith(p, "!--")) {
            p = past(p + 3, "-->");
        } else if (startsWith(p, "![CDATA[")) {
            p = past(p + 8, "]]>");
        } else if (startsWith(p, "?")) {
            p = past(p + 1, "?>");
        } else if (startsWith(p, "/")) {
            if (!declared.empty()) {
                inScope -= declared.back();
                declared.pop_back();
            }
        } else if (p != e && *p != '!') {
            size_t count = 0, declarations = 0;
            Ch quote = 0;
            bool afterBlank = false;
            for (; p < e && (quote || *p != '>'); ++p) {
                if (quote) {
                    quote = *p == quote ? 0 : quote;
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p == '=') {
                    ++count;
                } else if (afterBlank && startsWith(p, "xmlns")
                           && (p + 5 == e || p[5] == ':' || p[5] == '=' || blank(p[5]))) {
                    ++declarations;
                }
                afterBlank = !quote && blank(*p);
            }
            if (count > kMaxPlainAttributes && (beyondScanner += count) > kMaxAttributes)
                return "an element has too many attributes";
            if (inScope + declarations > kMaxDeclarationsInScope)
                return "too many namespace declarations in scope";
            if (p[-1] != '/') {
                declared.push_back(declarations);
                inScope += declarations;
            }
        }
    }
    return nullptr;
}

// A part in another encoding than UTF-8 is counted on the characters Qt's
// reader will decode, as that reader chooses them (a byte order mark or the
// first character's bytes, else the declaration): in UTF-16 a quote's byte can
// be half of another character.
const char* beyondLimits(const QByteArray& xml)
{
    const std::optional<QStringConverter::Encoding> found = QStringConverter::encodingForData(xml, u'<');
    QByteArray named;
    if (!found && xml.startsWith("<?xml")) {
        // the whole declaration, however long its blanks make it
        QByteArray head = xml.left(std::max<qsizetype>(xml.indexOf("?>"), 0));
        const qsizetype at = head.indexOf("encoding");
        const QByteArray rest = at < 0 ? QByteArray() : head.mid(head.indexOf('=', at) + 1).trimmed();
        if (!rest.isEmpty() && (rest[0] == '"' || rest[0] == '\''))
            named = rest.mid(1, rest.indexOf(rest[0], 1) - 1);
    }
    const bool utf8 = found
        ? *found == QStringConverter::Utf8
        : named.isEmpty() || QStringConverter::encodingForName(named.constData()) == QStringConverter::Utf8;
    QStringDecoder decoder = utf8 ? QStringDecoder()
        : found                   ? QStringDecoder(*found)
                                  : QStringDecoder(named.constData());
    if (!decoder.isValid()) // UTF-8, or an encoding the reader does not know and refuses
        return beyondLimits(xml.constData(), xml.constData() + xml.size());
    const QString text = decoder(xml);
    return beyondLimits(text.utf16(), text.utf16() + text.size());
}
} // namespace

bool XDom::parseStream(const QByteArray& xml)
{
    if (const char* why = beyondLimits(xml)) {
        error = QString::fromLatin1(why);
        overLimit = true;
        return false;
    }
    QXmlStreamReader r;
    r.setNamespaceProcessing(true);
    r.setEntityExpansionLimit(1024);
    // fed a piece at a time: the reader decodes what it is given at once,
    // and a whole large part would take a fresh buffer twice its size
    qsizetype fed = 0;
    const auto feed = [&] {
        const qsizetype n = std::min<qsizetype>(kFeedBytes, xml.size() - fed);
        r.addData(QByteArray::fromRawData(xml.constData() + fed, n));
        fed += n;
    };
    feed();
    Names& names = Names::ofThread();
    for (;;) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (r.error() == QXmlStreamReader::PrematureEndOfDocumentError && fed < xml.size()) {
            feed();
            continue;
        }
        if (r.atEnd())
            break;
        switch (token) {
        case QXmlStreamReader::DTD:
            error = "document type declarations are not accepted";
            return false;
        case QXmlStreamReader::EntityReference:
            error = "entity references are not accepted";
            return false;
        case QXmlStreamReader::StartElement: {
            XNode* n = opening();
            if (!n)
                return false;
            n->reset(names.of(r.namespaceUri(), r.name()));
            const QXmlStreamAttributes attrs = r.attributes(); // const: no copy of the list per element
            if (!attrs.isEmpty())
                n->attrs.reserve(attrs.size());
            for (const QXmlStreamAttribute& a : attrs)
                n->attrs.append({names.of(a.namespaceUri(), a.name()), a.value().toString()});
            opened(n);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!closed())
                return true;
            break;
        case QXmlStreamReader::Characters:
            characters(r.text());
            break;
        default:
            break;
        }
    }
    if (r.hasError()) {
        error = r.errorString();
        return false;
    }
    return root != nullptr;
}

} // namespace ptext
