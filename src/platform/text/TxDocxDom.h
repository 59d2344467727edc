#pragma once
// The document data reader's XML: a part read into a small bounded tree (no
// document type declarations, capped node count and depth). A plain part, as
// our writer and most programs write it, is read by a scanner of our own over
// its UTF-8 bytes; any other goes through Qt's stream reader, which also gives
// the reason for a part that is not well formed.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <deque>
#include <functional>
#include <string>

namespace ptext {

// The names the reader asks for are ASCII literals: compared as they stand, a
// question makes no QString and a different length answers at once.
// A literal's length is known where it is written.
struct XName {
    QLatin1StringView s;
    template<size_t N> constexpr XName(const char (&p)[N]) : s(p, qsizetype(N - 1)) { }
    explicit constexpr XName(const char* p) : s(p, qsizetype(std::char_traits<char>::length(p))) { }
};

struct XTag : QString {
    XTag& operator=(const QString& o)
    {
        QString::operator=(o);
        return *this;
    }
    template<size_t N> bool operator==(const char (&p)[N]) const { return QStringView(*this) == XName(p).s; }
    template<size_t N> bool operator!=(const char (&p)[N]) const { return !(*this == p); }
};

// One element of a part. Children are linked rather than listed, so that a node
// costs no allocation of its own and can serve again for the next unit read.
// Names carry the reader's prefix of their namespace ("w:p"), whatever prefix
// the part itself used.
struct XNode {
    XTag tag;
    QList<QPair<QString, QString>> attrs;
    QString text;
    XNode* first = nullptr;
    XNode* last = nullptr;
    XNode* next = nullptr;

    struct Kids {
        XNode* head;
        struct It {
            XNode* n;
            XNode* operator*() const { return n; }
            It& operator++()
            {
                n = n->next;
                return *this;
            }
            bool operator!=(const It& o) const { return n != o.n; }
        };
        It begin() const { return {head}; }
        It end() const { return {nullptr}; }
    };
    Kids kids() const { return {first}; }
    void reset(const QString& name)
    {
        tag = name;
        attrs.clear(); // keeps the list's room for the next element
        if (text.isDetached())
            text.resize(0);
        else
            text = QString();
        first = last = next = nullptr;
    }
    void adopt(XNode* k)
    {
        (last ? last->next : first) = k;
        last = k;
    }
    QString attr(XName name) const
    {
        for (const auto& a : attrs)
            if (a.first == name.s)
                return a.second;
        return {};
    }
    bool has(XName name) const
    {
        for (const auto& a : attrs)
            if (a.first == name.s)
                return true;
        return false;
    }
    XNode* child(XName name) const
    {
        for (XNode* k : kids())
            if (k->tag == name.s)
                return k;
        return nullptr;
    }
    XNode* find(XName name)
    {
        if (tag == name.s)
            return this;
        for (XNode* k : kids())
            if (XNode* f = k->find(name))
                return f;
        return nullptr;
    }
};

// With a unit handler, each child of the root's first element named unitParent
// goes to the handler as soon as it is whole, and its nodes serve the next child
// unless the handler keeps them: a long body is read in the room of one paragraph.
class XDom {
public:
    enum class Unit { Done, Keep, Stop };
    using UnitHandler = std::function<Unit(XNode*)>;
    // Stream: Qt's reader whatever the part (the scanner's yardstick in tests).
    enum class Reading { Any, Stream };
    XNode* root = nullptr;
    XNode* unitParent = nullptr; // the element whose children went to the handler
    QString error;
    bool overLimit = false; // refused for one of the reader's limits, not for its form
    bool scanned = false; // read by our scanner, not Qt's reader
    XDom();
    ~XDom();
    XDom(const XDom&) = delete;
    XDom& operator=(const XDom&) = delete;
    bool parse(const QByteArray& xml, const QString& unitParentName = {}, const UnitHandler& unit = {},
               Reading how = Reading::Any);
    // A tree kept past its reader (in a cache that lives as long as its thread)
    // gives its nodes back to no one.
    void keepNodes() { m_recycle = false; }

private:
    friend class XScan;
    bool parseStream(const QByteArray& xml);
    // The tree's bookkeeping, the same whichever reads the part.
    XNode* opening(); // nullptr past the limits
    void opened(XNode* n);
    bool closed(); // false: the handler stops the read
    void characters(QStringView t);
    void start();

    std::deque<XNode> m_pool; // nodes in document order; those past m_used are free
    qsizetype m_used = 0;
    int m_count = 0;
    QList<XNode*> m_stack;
    bool m_isUnit = false;
    qsizetype m_unitStart = 0;
    const QString* m_unitName = nullptr;
    const UnitHandler* m_unit = nullptr;
    bool m_recycle = true;
    bool m_holdUnits = false; // units wait in m_held until the whole part is read
    QList<XNode*> m_held;
};

} // namespace ptext
