// Tag renumbering for a database merge: the tags of a page's document data are
// pointed at the pages' numbers in the open database.
#include "editor/uTxm.h"

#include "core/UserTextFormat.h"

#include <QHash>

namespace {
// "old=new," entries in any order; each entry is matched as a whole.
QHash<QString, QString> conversionList(const QString& sCnv)
{
    QHash<QString, QString> map;
    for (const QString& entry : sCnv.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq > 0 && !map.contains(entry.left(eq)))
            map.insert(entry.left(eq), entry.mid(eq + 1));
    }
    return map;
}
}  // namespace

// Runs in a scratch engine, so the page in the editor stays as it is. A tag whose
// page is not in the list keeps its caption as plain text; it is never pointed at
// another page (a parent) in its place.
void uTxm::T_CnvTG(QByteArray& yDt, const QString& sCnv)
{
    ptext::TxEngine e;
    if (!e.load(yDt, ptext::FmtDoc))
        return;
    const QHash<QString, QString> map = conversionList(sCnv);
    QList<int> unlinked;
    for (int id = e.nextField(0); id != 0; id = e.nextField(id)) {
        const QString data = e.fieldData(id);
        if (!data.startsWith(QLatin1String("TG_"), Qt::CaseInsensitive))
            continue;
        const QString rest = data.mid(3);
        const qsizetype u = rest.indexOf(QLatin1Char('_'));
        QString next;
        if (u >= 0) {
            const QString page = map.value(rest.mid(u + 1));
            const QString parent = map.value(rest.left(u));
            if (!page.isEmpty())
                next = parent.isEmpty() ? page : parent + QLatin1Char('_') + page;
        } else {
            next = map.value(rest);
        }
        if (next.isEmpty()) {
            unlinked << id;
            continue;
        }
        e.setFieldType(id, 2);
        e.setFieldData(id, QStringLiteral("TG_") + next);
    }
    for (int id : unlinked) {
        e.setCurrentField(id);
        const int from = e.fieldStart(id) - 1, len = e.fieldEnd(id) - e.fieldStart(id) + 1;
        if (!e.removeField(id, false))
            continue;
        // The caption reads as body text, no longer as a link.
        e.setSelection(from, len);
        e.setUnderline(false);
        e.setTextColor(gUsFmt[3].colour);
    }
    bool ok = false;
    const QByteArray out = e.save(ptext::FmtDoc, false, &ok);
    if (ok)
        yDt = out;
}
