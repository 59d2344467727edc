#include "publish/books/WordOut.h"
#include "platform/base/Esc.h"

#include "core/HomeSettings.h"
#include "core/shared/Globals.h"
#include "core/shared/Vb.h"
#include "core/zSvr.h"
#include "platform/base/PromptEnding.h"
#include "platform/base/PromptRun.h"
#include "platform/text/TxEngine.h"
#include "publish/books/DocxBook.h"
#include "publish/converter/PageList.h"
#include "publish/converter/yHtm.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {
// How long the output runs between two turns of events.
constexpr qint64 kTurnMs = 50;

// Every picture out of the page; a picture that will not go ends the loop.
void removePictures(ptext::TxEngine& e)
{
    for (int id = e.nextObject(4, 0); id != 0; id = e.nextObject(4, 0))
        if (!e.deleteObject(id))
            break;
}

// The partial-output set while the document is written, the earlier one afterwards.
class PartialSet {
public:
    explicit PartialSet(const QString& sSet) : m_was(gPrtNds) { gPrtNds = sSet; }
    ~PartialSet() { gPrtNds = m_was; }
    PartialSet(const PartialSet&) = delete;
    PartialSet& operator=(const PartialSet&) = delete;

private:
    QString m_was;
};
} // namespace

QString WordOut::Heading(int i, const QString& sOutl, const QString& sCap)
{
    if (sCap.isEmpty())
        return {};
    return i == 0 ? sCap : Esc::wide(sOutl) + ' ' + sCap;
}

QByteArray WordOut::Write(int iMode, int iScope, const PageList::Lists& l)
{
    aSkip.clear();
    if (l.sPairs.isEmpty())
        return {};
    // Links to the children on the published site need the site's settings.
    if (iScope == 1)
        yHtm::inst().SetKaHtm(false);
    PartialSet set(l.sSet);
    const QStringList aPairs = l.sPairs.split(',');
    const QStringList aOutl = (l.sOutl + ',').split(',');
    DocxBook book(iMode != 2);
    zSvr& db = zSvr::inst();
    int iPage = 1; // where the next page starts, for the contents
    // A long output turns events between its pages, so that the window draws
    // and the end of a session or the window's close is taken at once; the end
    // stops the document: none is made.
    const Prompt::Nested run({});
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    for (int i = 0; i < aPairs.size(); ++i) {
        if (sinceTurn.elapsed() >= kTurnMs) {
            QCoreApplication::processEvents();
            sinceTurn.restart();
        }
        if (run.closed() || Prompt::Ending())
            return {};
        const QString sPar = aPairs[i].section('-', 0, 0), sPg = aPairs[i].section('-', 1);
        const qint32 nPg = sPg.toInt();
        const QString sCap =
            db.R_Val("Select szDoc From tbTree Where noLfP = ? And noLfC = ?", QString(), {sPar.toInt(), nPg})
                .toString();
        const QString sHead = Heading(i, aOutl.value(i), sCap);
        if (iMode == 2)
            book.AddHeading(sHead, i == 0 ? 1 : aOutl.value(i).contains('-') ? 3 : 2, iPage);
        const QVariantList row = db.R_Row("Select obDoc From msDoc Where noDoc = ?", {nPg});
        if (row.isEmpty())
            continue;
        const QByteArray yDt = row.value(0).toByteArray();
        ptext::TxEngine* e = yDt.isEmpty() ? nullptr : m_host.loadData(yDt);
        if (!e) {
            aSkip << sPg;
            continue;
        }
        m_host.prepLinks();
        if (i > 0 && iScope == 1 && gHmMd != 0)
            m_host.addLinks(nPg);
        if (iMode == 3)
            removePictures(*e);
        bool ok = false;
        const QByteArray yDocx = e->save(ptext::FmtDocx, false, &ok);
        if (!ok || !book.AddPage(yDocx, "TG_" + sPg, sHead)) {
            aSkip << sPg;
            continue;
        }
        if (iMode == 2) {
            iPage += e->pageCount();
            if (i < aPairs.size() - 1)
                book.AddBreak();
        }
    }
    return book.Finish();
}
