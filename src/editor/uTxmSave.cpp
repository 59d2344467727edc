// The page save (the host writes the page on eSaveDB), the one-step undo
// snapshot, and the preparations the save and the site conversion share.
#include "editor/uTxm.h"

#include "platform/base/Codec.h"
#include "core/shared/Globals.h"
#include "core/shared/sbWait.h"
#include "core/shared/yIni.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

bool uTxm::txSavePg()
{
    Busy busy(*this);
    sbWait::Scoped wait(waitText(), largeText());
    QString ph = m_expFd;
    emit eAskSavePh(ph);
    m_expFd = ph.isEmpty() ? yIni::inst().FsGtSpFld(5) : ph;
    txDelEmpFld(*m_eng);
    txWordCopy(*m_eng);
    // Only the host knows whether the page reached the database.
    bool ok = false;
    emit eSaveDB(ok);
    if (ok)
        bDcEdt(false);
    return ok;
}

void uTxm::txSnap(bool bRestore)
{
    if (bRestore) {
        if (!m_snap.isEmpty())
            m_eng->load(m_snap, ptext::FmtSnapshot);
        return;
    }
    m_snapFlag = !m_on;
    m_snap = m_eng->save(ptext::FmtSnapshot);
}

// A change of several engine steps is undone at once, from the snapshot taken
// before it; a change of one step by the engine's own undo.
void uTxm::txUndoable(const std::function<void()>& change)
{
    txSnap(false);
    const int steps = m_eng->undoCount();
    change();
    if (m_eng->undoCount() > steps + 1)
        m_snapFlag = true;
}

void uTxm::txUndo()
{
    if (!m_eng->canUndo() || m_snapFlag)
        txSnap(true);
    else
        m_eng->undo();
}

// Fields without text (or only a paragraph end or line break) go, text and all.
void uTxm::txDelEmpFld(ptext::TxEngine& e) { txDelEmpFld(e, e.fields()); }

bool uTxm::txDelEmpFld(ptext::TxEngine& e, const QList<ptext::TxField>& fields)
{
    QList<int> empty;
    for (const ptext::TxField& f : fields) {
        const QString& t = f.text;
        if (t.isEmpty() || t == QString(QChar(11)) || t == QString(QChar(10)))
            empty << f.id;
    }
    e.removeFieldsWithText(empty);
    return !empty.isEmpty();
}

QString uTxm::defaultWordCopyPath(qint32 n) const
{
    if (n == 0)
        return gWkFd + QStringLiteral("temp.docx");
    return gUsrFd + QStringLiteral("Dbs/") + gDbNm + QStringLiteral("_doc/") + QString::number(n)
        + QStringLiteral(".docx");
}

// Pictures are kept inside the document; with Word copies on, the document data
// also goes to the page's Word copy file. Failures are not reported.
void uTxm::txWordCopy(ptext::TxEngine& e)
{
    e.editPictures([](ptext::TxPicture& p) { return std::exchange(p.saveMode, 1) != 1; });
    if (!m_wordCopy)
        return;
    const QString path = WordCopyPath ? WordCopyPath(nTmpNo) : defaultWordCopyPath(nTmpNo);
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).path()))
        return;
    bool ok = false;
    const QByteArray data = e.save(ptext::FmtDoc, false, &ok);
    // The row is the page: a copy torn by a crash is never read (it must read
    // back whole), so its writing asks no sync of the disk.
    Codec::SyncBatch scratch(false);
    if (ok)
        Codec::writeFileAtomic(path, data);
}

QString uTxm::txGetTips(ptext::TxEngine& e) { return txGetTips(e.fields()); }

QString uTxm::txGetTips(const QList<ptext::TxField>& fields)
{
    QString s;
    for (const ptext::TxField& f : fields)
        if (f.type == 2 && f.data.startsWith(QLatin1String("TP_")))
            s += f.text + QLatin1Char('\t') + f.data.mid(3) + QLatin1Char('\r');
    return s;
}
