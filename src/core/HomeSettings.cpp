/*
 * Loads the home mode, the home address and the page-file table of the open database into globals.
 * GtHome empties the old values and fills them by mode, leaving the table of mode 2 to GtHtmLst.
 * The text and the map form of the table change only in the two helpers, so they hold the same
 * pages.
 */
#include "core/HomeSettings.h"

#include "core/zClt.h"
#include "core/zSvr.h"

int gHmMd = 0;
QString gHmUrl;
QString gHtmLst;
QMap<qint32, QString> gHtmMap;

namespace Frmt {
namespace {

void addEntry(qint32 no, const QString& file)
{
    gHtmLst += QString::number(no) + '\t' + file + '\r';
    gHtmMap.insert(no, file);
}

void clearTable()
{
    gHtmLst.clear();
    gHtmMap.clear();
}

} // namespace

void GtHome(bool bNoLst)
{
    zSvr& db = zSvr::inst();
    const QVariantList row = db.R_Row(QStringLiteral("Select HsHome2, HsHome1, HiHome, HsTopNm From kaUsr"));
    gHmMd = row.value(2).toInt();
    clearTable();
    gHmUrl.clear();
    if (gHmMd == 1) {
        gHmUrl = row.value(1).toString();
        const QString top = row.value(3).toString();
        if (!bNoLst && !top.isEmpty()) {
            // Mode 1 lists just the first top-level page; a number of 0 means no page and adds
            // nothing.
            const qint32 no =
                db.R_Val(QStringLiteral("Select Top 1 noLfC From tbTree Where noLfP = 0 Order By inSrt"), 0).toInt();
            if (no > 0)
                addEntry(no, top);
        }
    } else if (gHmMd == 2) {
        gHmUrl = row.value(0).toString();
        if (!bNoLst)
            GtHtmLst();
    }
    zClt::inst().T_AddRwd(gHmUrl, QStringLiteral("/"));
}

void GtHtmLst()
{
    clearTable();
    const zAry a =
        zSvr::inst().R_Ary(QStringLiteral("Select noDoc, saFnm, boRoot From tbHtm Where saFnm<>'' Order By noDoc"));
    // With boRoot 1 the file lies one folder up: "a.htm" is listed as "../a.htm".
    for (const QVariantList& r : a.rows)
        addEntry(r.value(0).toInt(),
                 (r.value(2).toInt() == 1 ? QStringLiteral("../") : QString()) + r.value(1).toString());
}

} // namespace Frmt
