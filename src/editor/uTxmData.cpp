// The document-data interface: loading and inserting page documents, the save
// question, title, selection, plain-text and mail views, the conversion for the
// site build, and the header and footer switches.
#include "editor/uTxm.h"

#include "core/UserTextFormat.h"
#include "core/shared/Globals.h"
#include "core/shared/sbWait.h"
#include "platform/base/Prompt.h"
#include "core/shared/Vb.h"
#include "editordlg/sbTxm.h"
#include "publish/converter/yHtm.h"
#include "platform/text/TxZip.h"

#include <QFile>
#include <QLineEdit>
#include <memory>

// The save question: "確認" asks, "上書" saves without asking, anything else
// drops. いいえ drops the edit, so the box holds a キャンセル, and a box closed
// without a button keeps the edit as キャンセル does.
uTxm::Prompted uTxm::askSave()
{
    if (m_savePrompt == QStringLiteral("確認")) {
        const int a = Prompt::MsgBox(QStringLiteral("現在の文書を保存しますか"), Prompt::YesNoCancel);
        return a == Prompt::Yes ? Prompted::Yes : a == Prompt::No ? Prompted::No : Prompted::Cancel;
    }
    return m_savePrompt == QStringLiteral("上書") ? Prompted::Yes : Prompted::No;
}

bool uTxm::leaveEdit()
{
    switch (askSave()) {
    case Prompted::Yes:
        // The page stays when its save failed, so that nothing is lost.
        return txSavePg();
    case Prompted::No:
        bDcEdt(false);
        return true;
    case Prompted::Cancel:
        break;
    }
    return false;
}

void uTxm::ChkUdt(bool& bCancel)
{
    if (!m_edited || m_iTy < 0)
        return;
    if (!leaveEdit())
        bCancel = true;
}

void uTxm::bDcEdt(bool bEd)
{
    emit eEdtCng(bEd);
    m_edited = bEd;
}

namespace {
// About 7,000 paragraphs of a line each: loading takes a noticeable part of a second.
constexpr qint64 kLargeXml = 1 << 20;
constexpr int kLargeText = 500000;
} // namespace

bool uTxm::largeData(const QByteArray& yDt)
{
    return ptext::TxZipReader(yDt).unpackedSize(QStringLiteral("word/document.xml")) > kLargeXml;
}

bool uTxm::largeText() const { return m_eng->textLength() > kLargeText; }

QString uTxm::waitText() { return QStringLiteral("しばらくお待ち下さい"); }

// The common frame of SetData and SetDcFL.
bool uTxm::loadPage(const std::function<bool()>& load, bool& bOk, bool bCpyNw, bool bLarge)
{
    Busy busy(*this);
    sbWait::Scoped wait(waitText(), bLarge);
    if (bCpyNw) {
        bDcEdt(false);
    } else if (m_edited) {
        if (m_iTy >= 0 && !leaveEdit()) {
            bOk = false;
            return false;
        }
        bDcEdt(false);
    }
    bOk = load();
    // A snapshot of the page before must never come back into this one.
    if (bOk)
        m_snap.clear();
    RfrTlBar();
    m_eng->setSelLength(0);
    return bOk;
}

void uTxm::SetData(const QByteArray& yDt, bool& bOk, bool bCpyNw)
{
    loadPage(
        [&] {
            if (yDt.isEmpty()) {
                m_eng->clear();
                return true;
            }
            return m_eng->load(yDt, ptext::FmtDoc);
        },
        bOk, bCpyNw, largeData(yDt));
}

void uTxm::SetDcFL(const QString& sFL, bool& bOk, bool bCpyNw)
{
    QFile f(sFL);
    const bool large = f.size() > 0 && f.open(QIODevice::ReadOnly) && largeData(f.readAll());
    loadPage([&] { return m_eng->loadFile(sFL, ptext::FmtDoc); }, bOk, bCpyNw, large);
}

void uTxm::InsData(const QByteArray& yDt, bool& bOk)
{
    Busy busy(*this);
    bDcEdt(true);
    bOk = m_eng->load(yDt, ptext::FmtDoc, true);
    RfrTlBar();
}

void uTxm::ApndData(const QByteArray& yDt, bool& bOk)
{
    Busy busy(*this);
    bOk = m_eng->load(yDt, ptext::FmtDoc, true);
    RfrTlBar();
}

void uTxm::GetData(QByteArray& yDt, QString& sTx, QString& sTtl, bool& bOk)
{
    bool ok = false;
    const QByteArray d = m_eng->save(ptext::FmtDoc, false, &ok);
    if (!ok)
        return;
    yDt = d;
    sTx = m_eng->text();
    sTtl = m_title->text();
    bOk = true;
}

bool uTxm::bHaveData() const
{
    QString t = m_eng->text();
    t.remove(QStringLiteral("\r\n")).remove(QLatin1Char('\n')).remove(QChar(11));
    if (!t.trimmed().isEmpty())
        return true;
    return m_eng->currentObject() >= 1;
}

void uTxm::Title(const QString& sTitle)
{
    Busy busy(*this);
    m_title->setText(sTitle);
}

QString uTxm::Title() const
{
    if (!gRun)
        return QString();
    if (m_titleShown)
        return m_title->text();
    const QString t = m_eng->text();
    const int lf = int(t.indexOf(QLatin1Char('\n')));
    if (lf < 0)
        return QString();
    const int br = int(t.indexOf(QChar(11)));
    return t.left(br >= 0 && br < lf ? br : lf);
}

void uTxm::SelTxt(const QString& sTx) { m_eng->setSelText(sTx); }

QString uTxm::SelTxt() const { return gRun ? m_eng->selText() : QString(); }

qint32 uTxm::PageWdIn() const { return Vb::toInt32(m_eng->page().width / 15.0); }

void uTxm::FndWd(const QString& sWd)
{
    const int blank = int(sWd.indexOf(QLatin1Char(' ')));
    m_eng->find(blank >= 0 ? sWd.left(blank) : sWd, 0, ptext::FindDefault);
}

void uTxm::ReadOnly(bool bReadOnly)
{
    m_eng->setEditMode(bReadOnly ? 1 : 0);
    m_title->setReadOnly(bReadOnly);
}

void uTxm::SetText(const QString& sTx)
{
    Busy busy(*this);
    m_eng->setText(sTx);
    if (sTx.isEmpty())
        m_eng->clear();
    m_snap.clear();
    emit eEdtCng(false);
    m_edited = false;
}

// The site build converts stored pages one after another: each goes through a
// scratch engine, so the page in the editor and its unsaved edits stay.
void uTxm::GetHtm(const QByteArray& yDt, const QString& sFL, QString& sHd, QString& sBd, bool& bOk)
{
    Busy busy(*this);
    yHtm& h = yHtm::inst();
    QPointer<QObject> before = h.xTx;
    bOk = cnvData(h, m_eng->page(), m_iTy, yDt, gWkFd, sFL, sHd, sBd, [this] { emit eAskHtmHd(); });
    h.cOn(m_iTy, before ? before.data() : m_eng, gWkFd);
}

yHtmTask uTxm::GetHtmTask(const QByteArray& yDt, const QString& sFL, const QString& sWkFd)
{
    yHtm& h = yHtm::inst();
    emit eAskHtmHd();
    yHtmTask t;
    t.conv = h.WorkerCopy();
    // The head data went with the copy, as a conversion here would have used it up.
    h.EndPage();
    const ptext::TxPage pg = m_eng->page();
    const int iTy = m_iTy;
    t.run = [conv = t.conv, pg, iTy, yDt, sFL, sWkFd](QString& sHd, QString& sBd) {
        return cnvData(*conv, pg, iTy, yDt, sWkFd, sFL, sHd, sBd, {});
    };
    return t;
}

bool uTxm::cnvData(yHtm& h, const ptext::TxPage& pg, int iTy, const QByteArray& yDt, const QString& sWkFd,
                   const QString& sFL, QString& sHd, QString& sBd, const std::function<void()>& ask)
{
    sHd.clear();
    sBd.clear();
    ptext::TxEngine eng;
    eng.setPage(pg);
    // Page data the engine cannot read gives no page at all, never an empty one.
    if (!eng.load(yDt, ptext::FmtDoc))
        return false;
    // one walk of the page's fields serves both passes unless empty ones went
    QList<ptext::TxField> fields = eng.fields();
    if (txDelEmpFld(eng, fields))
        fields = eng.fields();
    if (ask)
        ask();
    const QString tips = txGetTips(fields);
    h.cOn(iTy, &eng, sWkFd);
    bool bOk = false;
    h.CnvHtml(sFL, sHd, sBd, tips, bOk);
    return bOk;
}

namespace {
QString trimHalfWidth(const QString& s)
{
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r'); };
    qsizetype a = 0, b = s.size();
    while (a < b && blank(s[a]))
        ++a;
    while (b > a && blank(s[b - 1]))
        --b;
    return s.mid(a, b - a);
}
} // namespace

void uTxm::GetMTxt(QString& sTx, QString& sCp)
{
    Busy busy(*this);
    sTx.clear();
    sCp.clear();
    const int caret = m_eng->selStart();
    const int caretLen = m_eng->selLength();
    const QString t = m_eng->text();
    int from = 0;
    while (from <= t.size()) {
        int lf = int(t.indexOf(QLatin1Char('\n'), from));
        const bool last = lf < 0;
        if (last)
            lf = int(t.size());
        QString line = t.mid(from, lf - from);
        // The last paragraph counts too, unless there is nothing after the last line feed.
        if (last && line.isEmpty())
            break;
        m_eng->setSelection(lf, 0);
        const int sty = iStyAt();
        // Only half-width blanks go: an ideographic-space indent is the writer's.
        line = trimHalfWidth(line).replace(QChar(11), QLatin1Char('\n'));
        if (sCp.isEmpty() && sty >= 0 && sty <= 2)
            sCp = line;
        switch (sty) {
        case 0:
            line = QStringLiteral("\n") + QString(30, QLatin1Char('-')) + QLatin1Char('\n') + line + QLatin1Char('\n')
                + QString(30, QLatin1Char('-'));
            break;
        case 1:
            line = QStringLiteral("\n■■　") + line;
            break;
        case 2:
            line = QStringLiteral("\n　■　") + line;
            break;
        default:
            break;
        }
        sTx += line + QLatin1Char('\n');
        if (last)
            break;
        from = lf + 1;
    }
    while (sTx.startsWith(QLatin1Char('\n')))
        sTx.remove(0, 1);
    while (sTx.endsWith(QLatin1Char('\n')))
        sTx.chop(1);
    m_eng->setSelection(caret, caretLen);
}

void uTxm::SetInsTmplt(const QString& sFd, const QString& sFlt)
{
    ensureMenuHost();
    m_sb->SetInsTmplt(sFd, sFlt);
}

// ---- headers and footers --------------------------------------------------------------

void uTxm::HeadFtMn(bool& bHdP, bool& bHdF, bool& bFtp, bool& bFtF) const
{
    const int k = m_eng->headerFooterKinds();
    bHdP = k & 1;
    bHdF = k & 2;
    bFtp = k & 4;
    bFtF = k & 8;
}

void uTxm::SetHdFt(int vArg)
{
    const int k = std::abs(vArg);
    if (k == 1 || k == 2 || k == 4 || k == 8) {
        if (m_eng->viewMode() != 2)
            m_eng->setViewMode(2);
        const int kinds = m_eng->headerFooterKinds();
        if (vArg > 0 && !(kinds & k)) {
            m_eng->setHeaderFooterKinds(kinds | k);
            m_eng->activateHeaderFooter(k);
            const bool head = k == 1 || k == 2;
            StHdFtFmt(head, 1);
            m_eng->setSelText(head ? QStringLiteral("Header") : QStringLiteral("Footer"));
            m_eng->activateHeaderFooter(0);
        } else if (vArg < 0 && (kinds & k)) {
            m_eng->setHeaderFooterKinds(kinds & ~k);
        }
    }
    bDcEdt(true);
    RfrTlBar();
}

void uTxm::StHdFtFmt(bool bHead, int iMd)
{
    const UserTextFormat& f = gUsFmt[bHead ? 6 : 7];
    m_eng->setAttr(ptext::TxAttr::Alignment, f.attr[1]);
    m_eng->setAttr(ptext::TxAttr::Frame19, 7936);
    m_eng->setAttr(ptext::TxAttr::SpaceBefore, 0);
    m_eng->setAttr(ptext::TxAttr::SpaceAfter, 0);
    m_eng->setAttr(ptext::TxAttr::Kept53, 0);
    if (iMd != 1)
        return;
    if (!f.font.isEmpty())
        m_eng->setFontName(f.font);
    if (f.size > 0)
        m_eng->setFontSize(f.size);
    m_eng->setBold(f.attr[0] != 0);
    m_eng->setTextColor(f.colour);
    m_eng->setBackColor(f.background);
}
