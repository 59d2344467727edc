/*
 * Walks tbTree depth first and builds matching comma lists of placements and outline numbers, plus
 * a dotted page set. GetNdLst picks the start page, lets AddNdLst append what lies below it, then
 * trims the lists and puts the selected page in front.
 */
#include "publish/converter/PageList.h"

#include "core/zSvr.h"
#include "core/zDocRow.h"
#include "platform/base/Prompt.h"

namespace PageList {

namespace {
// The page numbers of a set text (".12.15.").
QSet<QString> setOf(const QString& sSet)
{
    const QStringList l = sSet.split('.', Qt::SkipEmptyParts);
    return QSet<QString>(l.begin(), l.end());
}
} // namespace

void AddNdLst(const QString& sPg, bool bDeep, Lists& l, const QString& sPre)
{
    const zAry a = zSvr::inst().R_Ary("Select noLfC From tbTree Where noLfP = ? Order By inSrt", {sPg.toLongLong()});
    int i = 0;
    for (const QVariantList& r : a.rows) {
        const QString sC = r.value(0).toString();
        // Counted before the duplicate test, so a skipped page leaves a gap: of three children
        // with the second already seen, "1" and "3" are listed.
        const QString sOut = (sPre.isEmpty() ? QString() : sPre + "-") + QString::number(++i);
        if (l.aSeen.contains(sC))
            continue;
        // Must precede the recursion, or a placement cycle would never end.
        l.aSeen.insert(sC);
        l.sPairs += sPg + "-" + sC + ",";
        l.sSet += sC + ".";
        l.sOutl += sOut + ",";
        if (bDeep)
            AddNdLst(sC, bDeep, l, sOut);
    }
}

bool GetNdLst(int iScope, const QString& sKey, const QString& sPar, Lists& l)
{
    QString sSt = "0";
    if (iScope != 0) {
        if (sKey.isEmpty()) {
            l.sPairs.clear();
            Prompt::MsgBox("ｱｲﾃﾑがありません");
            return false;
        }
        sSt = sKey.mid(sKey.lastIndexOf('-') + 1);
    }
    // Pages the caller's set already holds are listed, but not added to the set again.
    const QSet<QString> given = setOf(l.sSet);
    l.aSeen.clear();
    if (iScope != 0)
        l.aSeen.insert(sSt);
    const int nSet = int(l.sSet.size());
    AddNdLst(sSt, iScope != 1, l, QString());
    if (!given.isEmpty()) {
        QString sNew;
        // Filters only the part added by this call: ".12." grown to ".12.12.15." becomes
        // ".12.15.".
        for (const QString& p : l.sSet.mid(nSet).split('.', Qt::SkipEmptyParts))
            if (!given.contains(p))
                sNew += p + ".";
        l.sSet = l.sSet.left(nSet) + sNew;
    }
    if (l.sPairs.endsWith(','))
        l.sPairs.chop(1);
    if (l.sOutl.endsWith(','))
        l.sOutl.chop(1);
    if (iScope != 0) {
        // Keeps one dot between numbers: page 9 before ".12." gives ".9.12.", and before "12." the
        // same.
        if (!l.sSet.contains("." + sSt + "."))
            l.sSet = (l.sSet.startsWith('.') ? "." + sSt + l.sSet : "." + sSt + "." + l.sSet);
        const QString sMe = sPar + "-" + sSt;
        l.sPairs = l.sPairs.isEmpty() ? sMe : sMe + "," + l.sPairs;
        // The leading comma is the selected page's empty number, keeping both lists in step.
        l.sOutl = l.sPairs == sMe ? QString() : "," + l.sOutl;
    }
    return true;
}

bool MarkPlaced() { return zDocRow::MarkPlaced(zSvr::inst(), false); }

ReadWalk::ReadWalk() : m_bOn(!zSvr::inst().bInTran() && zSvr::inst().D_Tran(0)) { }

ReadWalk::~ReadWalk()
{
    // Skipped unless the constructor's own D_Tran(0) succeeded; D_Tran(2) runs only when D_Tran(1)
    // fails.
    if (m_bOn && !zSvr::inst().D_Tran(1))
        zSvr::inst().D_Tran(2);
}

} // namespace PageList
