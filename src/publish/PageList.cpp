/*
 * Walks the page tree in tbTree depth first and joins what it meets into the strings of a Lists:
 * parent-child pairs, outline numbers and the set of pages. GetNdLst picks the start page and the
 * depth, and AddNdLst recurses from there. GetNdLst then trims the trailing commas and, unless the
 * scope is 0, puts the start page itself in front.
 */
#include "publish/PageList.h"

#include "core/zSvr.h"
#include "platform/base/Prompt.h"

namespace PageList {

void AddNdLst(const QString& sPg, bool bDeep, Lists& l, const QString& sPre, QSet<QString>& path)
{
    const zAry a = zSvr::inst().R_Ary("Select noLfC From tbTree Where noLfP = ? Order By inSrt", {sPg.toLongLong()});
    path.insert(sPg);
    int i = 0;
    for (const QVariantList& r : a.rows) {
        const QString sC = r.value(0).toString();
        l.sPairs += sPg + "-" + sC + ",";
        if (!l.sSet.contains("." + sC + "."))
            l.sSet += sC + ".";
        const QString sOut = (sPre.isEmpty() ? QString() : sPre + "-") + QString::number(++i);
        l.sOutl += sOut + ",";
        // path holds the pages from the start down to this one. A page met again below itself is
        // therefore listed but not entered, which ends the recursion.
        if (bDeep && !path.contains(sC))
            AddNdLst(sC, bDeep, l, sOut, path);
    }
    path.remove(sPg);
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
        // "12-34" gives "34"; a key without "-" is taken whole.
        sSt = sKey.mid(sKey.lastIndexOf('-') + 1);
    }
    QSet<QString> path;
    AddNdLst(sSt, iScope != 1, l, QString(), path);
    if (l.sPairs.endsWith(','))
        l.sPairs.chop(1);
    if (l.sOutl.endsWith(','))
        l.sOutl.chop(1);
    if (iScope != 0) {
        if (!l.sSet.contains("." + sSt + "."))
            l.sSet = (l.sSet.startsWith('.') ? "." + sSt + l.sSet : "." + sSt + "." + l.sSet);
        const QString sMe = sPar + "-" + sSt;
        l.sPairs = l.sPairs.isEmpty() ? sMe : sMe + "," + l.sPairs;
        // The empty first item stands for the start page, which has no outline number, and keeps
        // both lists in step.
        l.sOutl = l.sPairs == sMe ? QString() : "," + l.sOutl;
    }
    return true;
}

} // namespace PageList
