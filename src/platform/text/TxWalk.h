#pragma once
// Walks the engine and its exporters share: the frames of a document, the
// pictures of a fragment, the fields around the runs of a paragraph, and the
// column widths a table is written out with.
#include "platform/text/TxTypes.h"

#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>

namespace ptext {

// Every frame below f, depth first in document order.
inline void collectFrames(QTextFrame* f, QList<QTextFrame*>& out)
{
    for (QTextFrame* c : f->childFrames()) {
        out << c;
        collectFrames(c, out);
    }
}

// The picture formats of a fragment, one for each object character.
inline QList<QTextImageFormat> fragmentImages(const QTextBlock& b, const QTextFragment& fr)
{
    QList<QTextImageFormat> l;
    for (int i = 0; i < fr.length(); ++i) {
        QTextCursor c(b);
        c.setPosition(fr.position() + i + 1);
        l << c.charFormat().toImageFormat();
    }
    return l;
}

// Goes through the fragments of a paragraph in order: open(format) where a
// field starts, close() where it ends (at the latest at the paragraph's end),
// run(fragment, format) for every fragment.
template<class Open, class Close, class Run> void walkFields(const QTextBlock& b, Open open, Close close, Run run)
{
    int openField = 0;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        QTextFragment fr = it.fragment();
        QTextCharFormat f = fr.charFormat();
        int fid = f.intProperty(TxProp::FieldId);
        if (fid != openField) {
            if (openField)
                close();
            openField = 0;
            if (fid) {
                open(f);
                openField = fid;
            }
        }
        run(fr, f);
    }
    if (openField)
        close();
}

// Column widths in twips as a table is written out: the stored ones, 1440 for
// a column without one; total is their sum over the table's columns.
struct ColWidths {
    QList<int> tw;
    int total = 0;
};
inline ColWidths exportWidths(const QTextTable* t)
{
    ColWidths c;
    for (const QVariant& v : t->format().property(TxProp::ColWidthsTw).toList())
        c.tw << v.toInt();
    while (c.tw.size() < t->columns())
        c.tw << 1440;
    for (int i = 0; i < t->columns(); ++i)
        c.total += c.tw[i];
    return c;
}

} // namespace ptext
