/*
 * Reads page rows from msDoc and turns them into engines or conversion tasks for the static export
 * and the book. In each host the load callback fills m_eng and the callbacks after it work on that
 * engine, so a load has to come first; without an engine they do nothing or return false. The task
 * callbacks read the row themselves and leave m_eng alone. All of them but showMsg may capture
 * this, so the PageSource must outlive the hosts it hands out.
 */
#include "mainwin/PageSource.h"

#include "core/zSvr.h"
#include "editor/uTxm.h"
#include "platform/text/TxEngine.h"

PageSource::PageSource(uTxm& ed) : m_ed(ed) { }

// Defined here because unique_ptr needs the complete TxEngine to delete it, and the header only
// declares that class.
PageSource::~PageSource() = default;

namespace {
// The page's data, title and picture mark (1: its pictures go out as PNG).
bool readPage(qint32 nPg, QByteArray& yDt, QString& sTitle, bool& bPng)
{
    QVariant doc, title, png;
    if (!zSvr::inst().R_PAryB(QStringLiteral("Select obDoc, szDoc, boPng From msDoc Where noDoc = ?"), {nPg}, doc,
                              title, png))
        return false;
    yDt = doc.toByteArray();
    sTitle = title.toString();
    bPng = png.toInt() == 1;
    return true;
}
} // namespace

bool PageSource::Load(qint32 nPg)
{
    // The old engine and title go before the read: after a failed load, getCssBd and saveHtm then
    // find no engine instead of writing the previous page under the new file name.
    m_eng.reset();
    m_title.clear();
    QByteArray yDt;
    if (!readPage(nPg, yDt, m_title, m_bPng))
        return false;
    bool ok = false;
    auto eng = m_ed.PageEngine(yDt, ok);
    if (ok)
        m_eng = std::move(eng);
    return ok;
}

HtmOut::Host PageSource::HtmOutHost(std::function<void(const QString&)> msg)
{
    HtmOut::Host h;
    h.loadPage = [this](qint32 nPg, const QString&) { return Load(nPg); };
    h.getCssBd = [this](const QString& sFL, QString& sCss, QString& sBd) {
        bool ok = false;
        if (m_eng)
            uTxm::txGetCssBd(*m_eng, sFL, sCss, sBd, ok, m_bPng);
        return ok;
    };
    h.saveHtm = [this](const QString& sFL) { return m_eng && uTxm::SaveHtm(*m_eng, sFL, m_title, m_bPng); };
    h.showMsg = std::move(msg);
    h.cssBdTask = [this](qint32 nPg, const QString& sFL, const QString& sWkFd) {
        QByteArray yDt;
        QString sTitle;
        bool bPng = false;
        // An unreadable row gives a default-made task.
        return readPage(nPg, yDt, sTitle, bPng) ? m_ed.CssBdTask(yDt, sFL, bPng, sWkFd) : yHtmTask();
    };
    h.saveHtmTask = [this](qint32 nPg, const QString& sFL, const QString& sWkFd) {
        QByteArray yDt;
        QString sTitle;
        bool bPng = false;
        return readPage(nPg, yDt, sTitle, bPng) ? m_ed.HtmTask(yDt, sFL, sTitle, bPng, sWkFd) : yHtmTask();
    };
    return h;
}

yEpub::Host PageSource::EpubHost()
{
    yEpub::Host h;
    h.loadData = [this](const QByteArray& yDt) {
        bool ok = false;
        m_eng = m_ed.PageEngine(yDt, ok);
        return ok;
    };
    h.addLinks = [this](qint32 nPg) {
        if (m_eng)
            uTxm::txAddLnk(*m_eng, nPg);
    };
    h.saveXHtm = [this](const QString& sFL, const QString& sTtl, bool bPng) {
        return m_eng && uTxm::SaveXHtm(*m_eng, sFL, sTtl, bPng);
    };
    h.pageTask = [this](qint32 nPg, const QString& sFL, bool bLinks) {
        const QVariantList r =
            zSvr::inst().R_Row(QStringLiteral("Select obDoc, szDoc, boPng From msDoc Where noDoc = ?"), {nPg});
        // value() past the end of the list gives a null variant, so a short or empty row also ends
        // at the isEmpty test.
        const QByteArray yDt = r.value(0).toByteArray();
        // A page without data gets the book's empty page from the walk.
        if (yDt.isEmpty())
            return yHtmTask();
        return m_ed.XHtmTask(yDt, sFL, r.value(1).toString(), r.value(2).toInt() == 1,
                             bLinks ? uTxm::txLnkList(nPg) : QList<QPair<QString, QString>>());
    };
    return h;
}
