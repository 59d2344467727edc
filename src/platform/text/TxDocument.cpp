#include "platform/text/TxDocument.h"

#include <QTextList>
#include <algorithm>
#include <private/qtextdocument_p.h>
#include <private/qtextobject_p.h>

namespace ptext {
namespace {
// A list keeping its items as Qt's does, in the document's order. Qt marks each
// item for a new layout, one after another, at every join: one change over the
// span from the first item to the last marks the same text.
class FastList final : public QTextList {
public:
    using QTextList::QTextList;

protected:
    void blockInserted(const QTextBlock& block) override
    {
        QList<QTextBlock>& items = members()->blocks;
        // paragraphs mostly join at the end of their list, while it is read or typed
        const auto at = items.isEmpty() || items.constLast() < block
            ? items.end()
            : std::lower_bound(items.begin(), items.end(), block);
        items.insert(at, block);
        markItems();
    }

    void blockRemoved(const QTextBlock& block) override
    {
        QList<QTextBlock>& items = members()->blocks;
        // the leaving paragraph may share its position with a neighbour while Qt
        // merges the two: the item is among those of its position
        auto at = std::lower_bound(items.begin(), items.end(), block);
        while (at != items.end() && *at != block && !(block < *at))
            ++at;
        if (at != items.end() && *at == block)
            items.erase(at);
        else
            items.removeAll(block);
        markItems();
    }

private:
    QTextBlockGroupPrivate* members() { return static_cast<QTextBlockGroupPrivate*>(d_ptr.data()); }

    void markItems()
    {
        const QList<QTextBlock>& items = members()->blocks;
        if (items.isEmpty())
            return;
        const int from = items.constFirst().position();
        const QTextBlock& last = items.constLast();
        members()->pieceTable->documentChange(from, last.position() + last.length() - from);
    }
};
} // namespace

TxDocument::TxDocument(QObject* parent) : QTextDocument(parent) { }

QTextObject* TxDocument::createObject(const QTextFormat& format)
{
    if (format.isListFormat())
        return new FastList(this);
    return QTextDocument::createObject(format);
}

} // namespace ptext
