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

// Renumbers the tags of the active part of e; a tag whose page is not listed
// keeps its caption as body text, unlinked.
void cnvTagsOfPart(ptext::TxEngine& e, const QHash<QString, QString>& map)
{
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
}
} // namespace

// Runs in a scratch engine, so the page in the editor stays as it is. A tag whose
// page is not in the list keeps its caption as plain text; it is never pointed at
// another page (a parent) in its place.
void uTxm::T_CnvTG(QByteArray& yDt, const QString& sCnv)
{
    ptext::TxEngine e;
    if (!e.load(yDt, ptext::FmtDoc))
        return;
    const QHash<QString, QString> map = conversionList(sCnv);
    // The body with its frames, then every header and footer: a tag pasted
    // there points at a page as well.
    cnvTagsOfPart(e, map);
    for (int kind : {1, 2, 4, 8}) {
        if (!(e.headerFooterKinds() & kind) || !e.activateHeaderFooter(kind))
            continue;
        cnvTagsOfPart(e, map);
        e.activateHeaderFooter(0);
    }
    bool ok = false;
    const QByteArray out = e.save(ptext::FmtDoc, false, &ok);
    if (ok)
        yDt = out;
}

// ---- template filling ------------------------------------------------------------------
// A caller fills a template page by numbers: field n is the n-th hyperlink or
// "[FD]" mark, frame n the n-th text frame, table n the n-th table found in the
// main text and then frame by frame.

namespace {
// Entry n (1-based) of a list; past its end the last entry; 0 for an empty list.
int listEntry(const QList<int>& list, int n)
{
    if (list.isEmpty())
        return 0;
    return list.at(std::clamp(n, 1, int(list.size())) - 1);
}
} // namespace

// The tables of the active text part in text order. The main text leaves out the
// tables that sit inside its text frames (given in inFrames).
void uTxm::txMapTbl(int iFrm, const QList<int>& inFrames)
{
    for (int t : m_eng->tableIds())
        if (!inFrames.contains(t))
            m_tmplTables.append({iFrm, t});
}

void uTxm::T_Start(const QString& sBmp)
{
    ptext::TxEngine& e = *m_eng;
    Busy busy(*this);
    m_pageViewPic = sBmp;
    m_tmplTables.clear();
    m_tmplFields.clear();
    m_tmplFrames.clear();
    for (int id = e.nextField(0); id != 0; id = e.nextField(id))
        if (e.fieldType(id) == 1)
            m_tmplFields << id;
    for (int id = e.nextObject(32, 0); id != 0; id = e.nextObject(32, id))
        m_tmplFrames << id;
    QList<QList<int>> frameTables;
    QList<int> inFrames;
    for (int f : std::as_const(m_tmplFrames)) {
        e.activateFrame(f);
        frameTables << e.tableIds();
        inFrames << frameTables.last();
    }
    e.activateFrame(0);
    txMapTbl(0, inFrames);
    for (qsizetype i = 0; i < m_tmplFrames.size(); ++i)
        for (int t : frameTables.at(i))
            m_tmplTables.append({m_tmplFrames.at(i), t});
    // Until a fill operation or T_End picks a part, a file opened into the page
    // goes into every text frame.
    m_curFrame = -1;
}

void uTxm::T_End()
{
    m_eng->activateFrame(0);
    m_curFrame = 0;
    m_eng->setSelection(m_eng->textLength(), 0);
}

bool uTxm::tmplTable(int iNo, int& table)
{
    if (iNo < 1 || iNo > m_tmplTables.size())
        return false;
    const auto [frame, id] = m_tmplTables.at(iNo - 1);
    if (frame != m_curFrame) {
        m_eng->activateFrame(frame);
        m_curFrame = frame;
    }
    table = id;
    return true;
}

void uTxm::TvCelVL(qint16 iNo, qint32 nRw, qint32 nCL, const QString& sVL)
{
    int t = 0;
    if (tmplTable(iNo, t))
        m_eng->setCellText(t, nRw, nCL, sVL);
}

QString uTxm::TvCelVL(qint16 iNo, qint32 nRw, qint32 nCL)
{
    int t = 0;
    if (!tmplTable(iNo, t))
        return QString();
    return m_eng->cellText(t, nRw, nCL).remove(QStringLiteral("\r\n"));
}

void uTxm::T_TxFrDt(qint16 iTf, const QByteArray& yDt)
{
    const int f = listEntry(m_tmplFrames, iTf);
    if (f == 0 || !m_eng->activateFrame(f))
        return;
    m_curFrame = f;
    m_eng->load(yDt, ptext::FmtDoc);
}

void uTxm::T_TxFdTx(qint16 iFd, const QString& sTxt)
{
    const int f = listEntry(m_tmplFields, iFd);
    if (f > 0 && m_eng->setCurrentField(f))
        m_eng->setFieldText(f, sTxt);
}

void uTxm::T_TxFdPc(qint16 iFd, const QString& sPcFL)
{
    ptext::TxEngine& e = *m_eng;
    const int f = listEntry(m_tmplFields, iFd);
    if (f <= 0 || !e.setCurrentField(f))
        return;
    e.setFieldText(f, QString());
    e.setSelection(e.fieldStart(f) - 1, 0);
    const int pic = e.insertPicture(sPcFL, -1, 100, 100);
    if (pic > 0) {
        ptext::TxPicture p = e.picture(pic);
        p.saveMode = 1;
        e.setPicture(pic, p);
    }
    e.setSelection(e.textLength(), 0);
    e.setSelText(QString(QChar(10)));
}
