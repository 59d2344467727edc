#pragma once
// The document export to Word: the pages of a page list as one .docx in one of
// three layouts. 1: a section per page whose header shows the page's heading;
// 2: heading paragraphs in the heading styles, page breaks and a table of
// contents in front; 3: as 1 without pictures. Every page is numbered in the
// footer and carries the bookmark "TG_<page>", so tags between exported pages
// lead to each other inside the document.
//
// The pages pass through an editor (its link preparation), which the host lends.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace ptext {
class TxEngine;
}
namespace PageList {
struct Lists;
}

class WordOut {
public:
    struct Host {
        // Loads stored document data into the editor; its engine, null when the
        // data cannot be loaded.
        std::function<ptext::TxEngine*(const QByteArray& yDt)> loadData;
        // Prepares the loaded page's links for a document outside the database
        // (tags to pages not exported become web addresses or plain text) and
        // removes inline and script frames.
        std::function<void()> prepLinks;
        // Appends the links to the page's children on the published site.
        std::function<void(qint32 nPg)> addLinks;
    };

    explicit WordOut(Host host) : m_host(std::move(host)) { }

    // The document of the lists' placements in layout iMode; iScope is the
    // lists' scope (0 all, 1 node, 2 node and below). Empty when no page had a
    // document to put in.
    QByteArray Write(int iMode, int iScope, const PageList::Lists& l);

    // The heading of entry i: empty without caption, the caption for entry 0,
    // else the outline number in full-width characters, a blank and the caption.
    static QString Heading(int i, const QString& sOutl, const QString& sCap);

    // Pages listed whose document is missing or unreadable (left out).
    QStringList aSkip;

private:
    Host m_host;
};
