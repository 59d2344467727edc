// Exports of the page in the editor: save-as in the document formats, the page
// as a standalone HTML or XHTML file, the parts the static export needs, and the
// rewriting of page tags and local links for use outside the database.
//
// Every export works on a copy of the document, so the page in the editor, its
// edited flag and its undo snapshot stay as they were whatever the export does.
#include "editor/uTxm.h"
#include "core/shared/SiteFd.h"
#include "platform/base/Esc.h"

#include "core/HomeSettings.h"
#include "core/UserTextFormat.h"
#include "core/zClt.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "core/shared/yIni.h"
#include "platform/base/Prompt.h"
#include "publish/converter/yHtm.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QUrl>
#include <memory>

namespace {
// The converter is shared by every editor: it works on the given engine for one
// call and goes back to the engine it had.
template<typename F> void withConverter(F run)
{
    yHtm& h = yHtm::inst();
    // A QPointer, because the earlier engine may be destroyed while run works. It then reads as
    // null and no dangling pointer is put back.
    QPointer<QObject> before = h.xTx;
    run(h);
    h.xTx = before;
}

// "7" becomes "007"; three or more characters stay as they are.
QString pad3(const QString& n) { return n.size() < 3 ? QString(3 - n.size(), QLatin1Char('0')) + n : n; }
} // namespace

// Carries the page setup and the content over to a new engine that belongs to the caller. Saving
// and loading must use the same format, here the snapshot.
std::unique_ptr<ptext::TxEngine> uTxm::txCopy() const
{
    auto c = std::make_unique<ptext::TxEngine>();
    c->setPage(m_eng->page());
    c->load(m_eng->save(ptext::FmtSnapshot), ptext::FmtSnapshot);
    return c;
}

QString uTxm::askExportFile(const QString& sTitle, const QString& sProposed, const QString& sFilter)
{
    QString ph = m_expFd;
    // The host may change ph through the signal's reference, so the connection has to be direct
    // for the answer to be there on the next line. An empty answer selects the default folder. The
    // caller gets an empty string when the user cancels.
    emit eAskSavePh(ph);
    m_expFd = ph.isEmpty() ? yIni::inst().FsGtSpFld(5) : ph;
    txIME(false);
    const QString dir = sProposed.isEmpty() ? m_expFd : QDir(m_expFd).filePath(sProposed);
    return Prompt::SaveFile(sTitle, dir, sFilter);
}

void uTxm::SaveHtm(qint16 iJb, bool& bOk, const QString& vFL)
{
    // The file is the one passed in, else the current one, else one the user is asked for. A
    // cancelled dialog returns with bOk as the caller set it, so it should start out false.
    QString sFL = vFL.isEmpty() ? m_curFile : vFL;
    if (sFL.isEmpty()) {
        sFL = askExportFile(QStringLiteral("名前を付けて保存"), QString(),
                            QStringLiteral("HTML Document (*.htm *.html)"));
        if (sFL.isEmpty())
            return;
    }
    Busy busy(*this);
    auto c = txCopy();
    bOk = htmOf(*c, iJb, sFL, false, Title(), txGetTips(*c));
}

bool uTxm::SaveXHtm(const QString& sFL, const QString& sSz, bool bPng)
{
    Busy busy(*this);
    auto c = txCopy();
    return SaveXHtm(*c, sFL, sSz, bPng);
}

bool uTxm::SaveXHtm(ptext::TxEngine& e, const QString& sFL, const QString& sSz, bool bPng)
{
    // Job 2 is converted with an empty tooltip list, unlike job 1 in SaveHtm, which collects the
    // page's tips first.
    return htmOf(e, 2, sFL, bPng, sSz, QString());
}

void uTxm::txGetCssBd(const QString& sFL, QString& sCss, QString& sBdy, bool& bOk)
{
    Busy busy(*this);
    auto c = txCopy();
    txGetCssBd(*c, sFL, sCss, sBdy, bOk);
}

void uTxm::txGetCssBd(ptext::TxEngine& e, const QString& sFL, QString& sCss, QString& sBdy, bool& bOk, bool bPng)
{
    const QString tips = txGetTips(e);
    withConverter([&](yHtm& h) { h.cGetHtm(&e, sFL, tips, sCss, sBdy, bOk, bPng); });
}

bool uTxm::SaveHtm(ptext::TxEngine& e, const QString& sFL, const QString& sTL, bool bPng)
{
    return htmOf(e, 1, sFL, bPng, sTL, txGetTips(e));
}

// The engine is returned even when the data could not be loaded, so check bOk before using it. It
// takes its page setup from the editor, not from the data.
std::unique_ptr<ptext::TxEngine> uTxm::PageEngine(const QByteArray& yDt, bool& bOk) const
{
    auto e = std::make_unique<ptext::TxEngine>();
    bOk = loadData(*e, m_eng->page(), yDt);
    return e;
}

// Empty page data is an empty page, as when the editor loads it.
bool uTxm::loadData(ptext::TxEngine& e, const ptext::TxPage& pg, const QByteArray& yDt)
{
    e.setPage(pg);
    // The test for empty data comes first: it reports success without calling load, and the engine
    // keeps its blank content.
    return yDt.isEmpty() || e.load(yDt, ptext::FmtDoc);
}

// Prepares work that can run on another thread. All that is needed from the editor is read here,
// on the calling side. The lambda holds copies, builds its own engine and does not capture this,
// and it uses its own converter instead of the shared one that withConverter borrows.
yHtmTask uTxm::CssBdTask(const QByteArray& yDt, const QString& sFL, bool bPng, const QString& sPicFd) const
{
    yHtmTask t;
    t.conv = yHtm::inst().WorkerCopy();
    t.conv->sPicFd = sPicFd;
    t.run = [conv = t.conv, pg = m_eng->page(), yDt, sFL, bPng](QString& sCss, QString& sBd) {
        ptext::TxEngine e;
        bool ok = loadData(e, pg, yDt);
        // If the data does not load, the converter is skipped, both strings stay untouched and
        // false is returned.
        if (ok)
            conv->cGetHtm(&e, sFL, txGetTips(e), sCss, sBd, ok, bPng);
        return ok;
    };
    return t;
}

bool uTxm::htmOf(ptext::TxEngine& e, int iJb, const QString& sFL, bool bPng, const QString& sTL, const QString& sTp)
{
    bool ok = false;
    withConverter([&](yHtm& h) { h.cSaveHtm(&e, bPng, sFL, sTp, sTL, iJb, ok); });
    return ok;
}

void uTxm::txViewHtm()
{
    // One fixed work file that each view overwrites. Passing its name also keeps SaveHtm from
    // choosing the current file or asking for one.
    const QString sFL = gWkFd + QStringLiteral("$Wrk.htm");
    bool ok = false;
    SaveHtm(0, ok, sFL);
    if (ok)
        zClt::inst().A_ViewIE(sFL);
    else
        Prompt::MsgBox(QStringLiteral("ページをHTMLにできませんでした｡"), Prompt::Exclamation);
}

// vFL is both input and result. Empty means ask the user; after a successful save it holds the
// path written, including an added extension. On cancel or failure it keeps its old value. bNoAct
// leaves the links as they are and skips the closing question.
void uTxm::txSaveAs(QString& vFL, bool bNoAct)
{
    QString sFL = vFL.trimmed();
    if (sFL.isEmpty()) {
        const QString html = QStringLiteral("HTML (*.htm *.html)");
        QStringList filters{QStringLiteral("ﾜｰﾄﾞ文書 97-2003(*.doc)"), QStringLiteral("ﾜｰﾄﾞ文書 (*.docx)"),
                            QStringLiteral("ﾘｯﾁﾃｷｽﾄ (*.rtf)"),         html,
                            QStringLiteral("ｱｸﾛﾊﾞｯﾄPDF(*.pdf)"),       QStringLiteral("ﾃｷｽﾄﾌｧｲﾙ (*.txt)")};
        // The first filter is the one the dialog starts with.
        if (m_iTy == 4)
            filters.move(3, 0);
        sFL = askExportFile(QStringLiteral("文書の保存"), QFileInfo(m_curFile).fileName().section('.', 0, 0),
                            filters.join(QStringLiteral(";;")));
        if (sFL.isEmpty())
            return;
    }
    QFileInfo fi(sFL);
    m_expFd = fi.absolutePath();
    // A name without any dot is saved as a Word document: "report" becomes "report.doc". The
    // format is then chosen by the extension alone, not by the filter picked in the dialog.
    if (!fi.fileName().contains('.'))
        sFL += QStringLiteral(".doc");
    const QString ext = QFileInfo(sFL).suffix().toLower();

    Busy busy(*this);
    bool ok = QDir().mkpath(m_expFd);
    auto c = txCopy();
    if (ok && ext != QLatin1String("txt") && !bNoAct) {
        Frmt::GtHome();
        if (!gHmUrl.isEmpty() && gHmMd >= 1) {
            // With no pages listed as part of the export, sTgLnk finds no page in the set and
            // turns tags into addresses instead of keeping them. Frames with Iframe or Script text
            // are dropped for formats other than HTML.
            gPrtNds.clear();
            txCnvLnk(*c, ext != QLatin1String("htm") && ext != QLatin1String("html"), nullptr);
        }
    }
    // Separates the two messages below: an extension without a format, or a folder or file that
    // could not be written.
    bool known = true;
    if (!ok) {
    } else if (ext == QLatin1String("rtf")) {
        ok = c->saveFile(sFL, ptext::FmtRtf);
    } else if (ext == QLatin1String("txt")) {
        ok = c->saveFile(sFL, ptext::FmtText);
    } else if (ext == QLatin1String("doc")) {
        ok = c->saveFile(sFL, ptext::FmtDoc);
    } else if (ext == QLatin1String("docx")) {
        ok = c->saveFile(sFL, ptext::FmtDocx);
    } else if (ext == QLatin1String("pdf")) {
        c->setViewMode(2);
        ok = c->saveFile(sFL, ptext::FmtPdf);
    } else if (ext == QLatin1String("htm") || ext == QLatin1String("html")) {
        ok = htmOf(*c, 0, sFL, false, Title(), txGetTips(*c));
    } else {
        ok = known = false;
    }
    if (!ok) {
        Prompt::MsgBox(known ? sFL + QStringLiteral(" に出力できませんでした｡")
                             : QStringLiteral("拡張子 .") + ext + QStringLiteral(" の形式には出力できません｡"),
                       Prompt::Exclamation);
        return;
    }
    vFL = sFL;
    emit eSaveAs(sFL);
    if (!bNoAct && Prompt::MsgBox(sFL + QStringLiteral(" に出力しました　起動しますか"), Prompt::YesNo) == Prompt::Yes)
        yIni::inst().W_ExpFd(sFL, true);
}

// Works on the page in the editor itself, not on a copy.
void uTxm::txCnvLnk(bool bDelFr, QString* vTgs) { txCnvLnk(*m_eng, bDelFr, vTgs); }

void uTxm::txCnvLnk(ptext::TxEngine& e, bool bDelFr, QString* vTgs)
{
    // Each number stands between dots, as in ".12.7.", so a search for ".2." does not match inside
    // 12. The list doubles as the check against duplicates.
    QString sTags = QStringLiteral(".");
    // Fields are collected and removed after the loop, because nextField continues from the id in
    // hand and must not lose it.
    QList<int> unlink;
    for (int id = e.nextField(0); id != 0; id = e.nextField(id)) {
        const QString data = e.fieldData(id);
        e.setCurrentField(id);
        const QString p = data.left(3).toUpper();
        if (p == QLatin1String("TG_")) {
            QString sPg = data.mid(3), sLnk;
            // The outcome is read from both strings: an address in sLnk replaces the tag, a number
            // left in sPg means the page belongs to the set and the tag stays, and both empty
            // means the link goes.
            sTgLnk(sPg, sLnk);
            if (!sLnk.isEmpty()) {
                e.setFieldType(id, 1);
                e.setFieldData(id, sLnk);
                if (vTgs) {
                    // Field starts count from 1 and selections from 0, hence the - 1: a field
                    // starting at 5 is selected from 4.
                    e.setSelection(e.fieldStart(id) - 1, e.fieldText(id).size());
                    e.setTextColor(0xFF8080);
                }
            } else if (!sPg.isEmpty()) {
                const QString n = sPg.contains('_') ? sPg.section('_', 1) : sPg;
                if (!sTags.contains(QLatin1Char('.') + n + QLatin1Char('.')))
                    sTags += n + QLatin1Char('.');
            } else {
                unlink << id;
            }
        } else if (p == QLatin1String("LK_") || vTgs || Esc::hasScheme(data) || data.startsWith('#')) {
            // Page links stay, and so do addresses on the web and in-page anchors.
        } else if (!fileLink(e, id, data)) {
            unlink << id;
        }
    }
    for (int id : std::as_const(unlink)) {
        // The text stays and gets the body style's look. This has to happen before removeField,
        // while the field can still give its range.
        e.setSelection(e.fieldStart(id) - 1, e.fieldText(id).size());
        const UserTextFormat& f = gUsFmt[3];
        e.setTextColor(f.colour);
        e.setBold(f.attr[1] != 0);
        e.setBackColor(f.background);
        e.setUnderline(false);
        e.removeField(id, false);
    }
    if (bDelFr) {
        QList<int> frames;
        for (int fr = e.nextObject(32, 0); fr != 0; fr = e.nextObject(32, fr)) {
            // text() gives the text of the active frame, so each frame is activated to be read and
            // the main text is made active again before the search goes on. Deleting waits until
            // the list is complete.
            e.activateFrame(fr);
            const QString t = e.text();
            e.activateFrame(0);
            if (t.contains(QLatin1String("[Iframe:")) || t.contains(QLatin1String("[Script:")))
                frames << fr;
        }
        for (int fr : std::as_const(frames))
            e.deleteObject(fr);
    }
    if (vTgs)
        *vTgs = sTags;
}

// A link to a file of this computer: a file inside the output folder is linked at
// its place under the home address, one outside only through its copy in "lnk".
bool uTxm::fileLink(ptext::TxEngine& e, int id, const QString& data)
{
    const QString path = data.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) ? QUrl(data).toLocalFile() : data;
    // false tells the caller to remove the link. That covers a missing home address, an empty path
    // and a file that does not exist.
    if (gHmMd == 0 || path.isEmpty() || !QFileInfo::exists(path))
        return false;
    const QString base = gHmMd == 1 ? gUsrFd + QStringLiteral("Htm/") + gDbNm : SiteFd();
    const QString abs = QFileInfo(path).absoluteFilePath();
    QString target;
    // The added slash keeps a sibling folder out: with base "/out/Site", the file
    // "/out/Site2/a.pdf" does not count as inside.
    if (abs.startsWith(base + QLatin1Char('/'))) {
        target = gHmUrl + Esc::urlPath(abs.mid(base.size() + 1));
    } else {
        const QString name = QFileInfo(abs).fileName();
        // Nothing is copied here; a file of the same name must already lie in "lnk".
        if (!QFileInfo::exists(base + QStringLiteral("/lnk/") + name))
            return false;
        target = gHmUrl + QStringLiteral("lnk/") + Esc::urlSegment(name);
    }
    e.setFieldType(id, 1);
    e.setFieldData(id, target);
    return true;
}

// sPg comes in as "12" or "3_12", where the part after the first underscore is the page number.
// For a page in gPrtNds it goes out as the bare number with sLnk empty. Without a home address
// both go out empty. Otherwise sLnk holds the address.
void uTxm::sTgLnk(QString& sPg, QString& sLnk)
{
    sLnk.clear();
    const bool two = sPg.contains('_');
    const QString sPr = two ? sPg.section('_', 0, 0) : QString();
    const QString sNo = two ? sPg.section('_', 1) : sPg;
    if (gPrtNds.contains(QLatin1Char('.') + sNo + QLatin1Char('.'))) {
        if (two)
            sPg = sNo;
        return;
    }
    if (gHmMd == 0) {
        sPg.clear();
        return;
    }
    bool isNo = false;
    const qint32 n = sNo.toInt(&isNo);
    QString file;
    bool root = false;
    if (isNo && gHtmMap.contains(n)) {
        file = gHtmMap.value(n);
        // In mode 2 a leading "../" marks a page above "pub": "../index.htm" becomes "index.htm"
        // and gets no "pub/" in front.
        if (gHmMd == 2 && file.startsWith(QLatin1String("../"))) {
            root = true;
            file = file.mid(3);
        }
    } else if (isNo && gHmMd == 2 && gHtmMap.isEmpty()) {
        const QVariantList r = zSvr::inst().R_Row(QStringLiteral("Select saFnm, boRoot From tbHtm Where noDoc=?"), {n});
        if (r.size() == 2) {
            file = r[0].toString().trimmed();
            root = r[1].toInt() != 0;
        }
    }
    if (!file.isEmpty() && !file.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive)
        && !file.endsWith(QLatin1String(".html"), Qt::CaseInsensitive))
        file += QStringLiteral(".htm");
    // The built name: "3_12" gives "003_12.htm" and "7" gives "007.htm". In mode 2 the latter ends
    // up as "pub/007.htm" behind gHmUrl, which must end in a slash because nothing is put between.
    if (file.isEmpty())
        file = two ? pad3(sPr) + QLatin1Char('_') + sNo + QStringLiteral(".htm") : pad3(sNo) + QStringLiteral(".htm");
    if (!root && gHmMd == 2)
        file.prepend(QStringLiteral("pub/"));
    sLnk = gHmUrl + file;
}

void uTxm::jbExport(const QVariant& vArg, bool&)
{
    // txSaveAs writes the final path back, so it needs a variable of its own. An empty argument
    // brings up the dialog.
    QString f = vArg.toString();
    txSaveAs(f, false);
}

void uTxm::jbViewHtm(const QVariant&, bool&) { txViewHtm(); }

void uTxm::txAddLnk(qint32 nNo) { txAddLnk(*m_eng, nNo); }

void uTxm::txAddLnk(ptext::TxEngine& e, qint32 nNo) { txAddLnk(e, txLnkList(nNo)); }

// Reads the visible children of a page in their sort order. The database work is kept apart from
// inserting the links, so a finished list can be handed to a task.
QList<QPair<QString, QString>> uTxm::txLnkList(qint32 nNo)
{
    const zAry a = zSvr::inst().R_Ary(
        QStringLiteral("Select szDoc, noLfC, boLnk From tbTree Where noLfP = ? And boHide = 0 Order By inSrt"), {nNo});
    QList<QPair<QString, QString>> l;
    for (const QVariantList& r : a.rows) {
        const QString file =
            yHtm::inst().HsFName(QString::number(nNo), r.value(1).toString(), r.value(2).toInt(), true);
        // A page one level above "pub" comes out as "pub/../x.htm", which is shortened to "x.htm".
        l.append(
            {r.value(0).toString(), QString(gHmUrl + QStringLiteral("pub/") + file).remove(QStringLiteral("pub/../"))});
    }
    return l;
}

void uTxm::txAddLnk(ptext::TxEngine& e, const QList<QPair<QString, QString>>& aLnk)
{
    // Without links the text gets no extra line either.
    if (aLnk.isEmpty())
        return;
    auto toEnd = [&e] { e.setSelection(e.textLength(), 0); };
    toEnd();
    e.setSelText(QStringLiteral("\n"));
    for (const auto& [sCap, sTarget] : aLnk) {
        toEnd();
        const int id = e.insertField(sCap);
        e.setFieldType(id, 1);
        e.setFieldData(id, sTarget);
        // Moves behind the new field, so the separator is plain body text and not part of the
        // link. Links A and B come out as "A・B・", with a separator after the last one too.
        toEnd();
        e.setTextColor(gUsFmt[3].colour);
        e.setUnderline(false);
        e.setSelText(QStringLiteral("・"));
    }
}

yHtmTask uTxm::XHtmTask(const QByteArray& yDt, const QString& sFL, const QString& sTtl, bool bPng,
                        const QList<QPair<QString, QString>>& aLnk) const
{
    return SaveTask(yDt, sFL, sTtl, 2, bPng, aLnk);
}

yHtmTask uTxm::HtmTask(const QByteArray& yDt, const QString& sFL, const QString& sTtl, bool bPng,
                       const QString& sPicFd) const
{
    return SaveTask(yDt, sFL, sTtl, 1, bPng, {}, sPicFd);
}

// The book's page (job 2) carries no tooltip list and is written here; the
// standalone page (job 1) carries the page's own and comes back as text in sHd,
// for its caller to write: page files made on many threads at once into the one
// folder wait on each other there.
yHtmTask uTxm::SaveTask(const QByteArray& yDt, const QString& sFL, const QString& sTtl, int iJb, bool bPng,
                        const QList<QPair<QString, QString>>& aLnk, const QString& sPicFd) const
{
    yHtmTask t;
    t.conv = yHtm::inst().WorkerCopy();
    t.conv->sPicFd = sPicFd;
    t.run = [conv = t.conv, pg = m_eng->page(), yDt, sFL, sTtl, iJb, bPng, aLnk](QString& sHd, QString&) {
        ptext::TxEngine e;
        bool ok = false;
        // Stops before anything is converted, so data that does not load writes no file.
        if (!loadData(e, pg, yDt))
            return false;
        // The links have to be in the text before it is converted. Job 1 comes with an empty list
        // from HtmTask, and the call then changes nothing.
        txAddLnk(e, aLnk);
        if (iJb == 1)
            conv->cMakeHtm(&e, bPng, sFL, txGetTips(e), sTtl, iJb, sHd, ok);
        else
            conv->cSaveHtm(&e, bPng, sFL, QString(), sTtl, iJb, ok);
        return ok;
    };
    return t;
}
