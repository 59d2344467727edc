// Outside content brought into the page: a document file opened by its
// extension, the plain text of a file, empty text frames, and the inline and
// script frames whose marks and colours the page converter recognises.
#include "editor/uTxm.h"

#include "core/Frmt.h"
#include "core/shared/Globals.h"
#include "core/shared/sbWait.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptEnding.h"
#include "platform/base/PromptRun.h"
#include "editordlg/sbScrpt.h"

#include <QDate>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include "platform/text/TxOffice.h"

namespace {
// The engine format of a file by its extension; 0 for a kind the editor does not read.
int formatOfFile(const QString& path)
{
    QString ext = QFileInfo(path).fileName();
    const int dot = int(ext.lastIndexOf(QLatin1Char('.')));
    ext = dot < 0 ? QString() : ext.mid(dot + 1).toLower();
    if (ext == QLatin1String("txt"))
        return ptext::FmtText;
    if (ext == QLatin1String("htm") || ext == QLatin1String("html"))
        return ptext::FmtHtml;
    if (ext == QLatin1String("rtf"))
        return ptext::FmtRtf;
    if (ext == QLatin1String("doc"))
        return ptext::FmtDoc;
    if (ext == QLatin1String("docx"))
        return ptext::FmtDocx;
    return 0;
}

// Loads a file into an engine. Word 97-2003 and RTF files go through LibreOffice,
// which takes seconds: that conversion runs on a worker thread while the window
// keeps repainting behind the wait window.
bool loadFileAlive(ptext::TxEngine& e, const QString& path, int fmt, bool atSelection)
{
    QFile f(path);
    QByteArray head;
    if (f.open(QIODevice::ReadOnly))
        head = f.peek(8);
    const bool ole = head.startsWith(QByteArray("\xD0\xCF\x11\xE0", 4));
    if (!ole && !head.startsWith("{\\rtf"))
        return e.loadFile(path, fmt, atSelection);
    const QByteArray bytes = f.readAll();
    QByteArray docx;
    bool converted = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        converted =
            ptext::TxOffice::convert(bytes, QLatin1String(ole ? "doc" : "rtf"), QStringLiteral("docx"), docx, nullptr);
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    sbWait::cMsg(QStringLiteral("ﾌｧｲﾙを変換しています・・・"));
    worker->start();
    // At the end of a session the conversion's child is stopped, so the worker
    // ends soon; the file is not loaded then.
    const bool waited = Prompt::Wait(loop, QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    sbWait::cEnd();
    return waited && converted && e.load(docx, ptext::FmtDocx, atSelection);
}

// A file that loaded without a part it could not read says which part.
void tellLeftOut(const QString& leftOut)
{
    if (!leftOut.isEmpty())
        Prompt::MsgBox(leftOut, Prompt::OkOnly);
}

constexpr int kInlineBack = 0xFAFEFE; // RGB(254, 254, 250)
constexpr int kScriptBack = 0xFEFAFE; // RGB(254, 250, 254)
} // namespace

void uTxm::jbOpnExt(const QVariant& vArg, bool&) { txOpnExt(vArg.toString(), false); }
void uTxm::jbOpenFile(const QVariant&, bool&) { txOpnFile(true, false); }
// Taking back the Word work file replaces the page without the save question;
// the page counts as edited afterwards.
void uTxm::jbTakeWordCopy(const QVariant&, bool&)
{
    bDcEdt(false);
    txOpnFile(false, false);
}
void uTxm::jbInsDocFile(const QVariant&, bool&) { txOpnFile(false, true); }
void uTxm::jbInsFile(const QVariant&, bool& ok) { txInsFile(ok); }
void uTxm::jbInsTf(const QVariant&, bool&) { m_eng->insertFrame(-1, 1, 0, 0, 2000, 1000, 3, 100, 100, 100, 100); }
void uTxm::jbInsIfr(const QVariant&, bool& ok) { txInsIfr(ok); }
void uTxm::jbInsScr(const QVariant&, bool& ok) { ok = txInsScr(); }

void uTxm::txOpnExt(const QString& sPath, bool bIns)
{
    QString path = sPath;
    if (!path.isEmpty() && !QFileInfo(path).isFile())
        path.clear();
    const int fmt = formatOfFile(path);
    if (path.isEmpty() || fmt == 0)
        return;
    Busy busy(*this);
    bool loaded = false;
    QString leftOut;
    if (m_curFrame == -1) {
        loaded = txLoadFrames(path, fmt, bIns, leftOut);
    } else {
        if (m_curFrame > 0) {
            bIns = false;
            m_eng->activateFrame(m_curFrame);
        } else if (!bIns) {
            if (!txNewDoc(2))
                return; // the save the user asked for failed: the page stays
        } else {
            const int s = m_eng->selStart();
            m_eng->setSelText(QStringLiteral("\n\n"));
            m_eng->setSelStart(s + 1);
        }
        Frmt::WaitCur(true);
        loaded = loadFileAlive(*m_eng, path, fmt, bIns);
        leftOut = m_eng->lastError();
        Frmt::WaitCur(false);
        if (loaded && bIns)
            m_eng->setSelText(QStringLiteral("\n"));
    }
    if (!loaded) {
        // A conversion the end of the session stopped is no fault of the file's.
        if (!Prompt::Ending())
            Prompt::MsgBox(QStringLiteral("ﾌｧｲﾙ: ") + path + QStringLiteral(" を読み込めません｡"), Prompt::OkOnly);
        return;
    }
    m_curFile = path;
    bDcEdt(false);
    tellLeftOut(leftOut);
}

// The open dialog of a document file. Without bOpen it proposes the Word work
// file when it was changed this month (the page was opened in a word processor).
void uTxm::txOpnFile(bool bOpen, bool bIns)
{
    txIME(false);
    QString start = m_curFile.isEmpty() ? gWkFd : m_curFile;
    if (!bOpen) {
        const QFileInfo work(defaultWordCopyPath(0));
        if (work.isFile()
            && work.lastModified().toString(QStringLiteral("yyyy/MM"))
                == QDate::currentDate().toString(QStringLiteral("yyyy/MM")))
            start = work.absoluteFilePath();
    }
    QStringList filters{QStringLiteral("ﾜｰﾄﾞ文書 97-2003(*.doc)"), QStringLiteral("ﾜｰﾄﾞ文書 (*.docx)"),
                        QStringLiteral("ﾘｯﾁﾃｷｽﾄ (*.rtf)"), QStringLiteral("ﾃｽｷﾄﾌｧｲﾙ (*.txt)"),
                        QStringLiteral("HTML Document(*.htm *.html)")};
    // The filter of the proposed file's kind is the one the dialog starts with.
    const int first =
        QStringList{QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("rtf"), QStringLiteral("txt")}
            .indexOf(QFileInfo(start).suffix().toLower());
    if (first > 0)
        filters.move(first, 0);
    const QString file = Prompt::OpenFile(QStringLiteral("文書の読み込み"), start, filters.join(QStringLiteral(";;")));
    if (file.isEmpty())
        return;
    txOpnExt(file, bIns);
    bDcEdt(false);
}

// After a template was started, a file fills every text frame: it is loaded into
// the first frame and copied from there into the others.
bool uTxm::txLoadFrames(const QString& path, int fmt, bool bIns, QString& leftOut)
{
    ptext::TxEngine& e = *m_eng;
    const int keep = m_curFrame;
    if (!e.activateFrame(0))
        return false;
    QList<int> frames;
    for (int f = e.nextObject(32, 0); f != 0; f = e.nextObject(32, f))
        frames << f;
    QByteArray copy;
    bool ok = true;
    Frmt::WaitCur(true);
    for (int f : std::as_const(frames)) {
        if (!e.activateFrame(f))
            continue;
        if (copy.isEmpty()) {
            ok = loadFileAlive(e, path, fmt, bIns);
            if (!ok)
                break;
            leftOut = e.lastError();
            copy = e.save(ptext::FmtSnapshot);
        } else {
            e.load(copy, ptext::FmtSnapshot);
        }
    }
    Frmt::WaitCur(false);
    e.activateFrame(0);
    m_curFrame = keep;
    return ok;
}

void uTxm::txInsFile(bool& ok)
{
    ok = false;
    txIME(false);
    const QString path =
        Prompt::OpenFile(QStringLiteral("ﾃｷｽﾄの挿入"), m_curFile.isEmpty() ? gUsrFd : QFileInfo(m_curFile).path(),
                         QStringLiteral("ﾃｽｷﾄﾌｧｲﾙ (*.txt);;ﾜｰﾄﾞ文書 97-2003(*.doc);;ﾜｰﾄﾞ文書 (*.docx);;"
                                        "ﾘｯﾁﾃｷｽﾄ (*.rtf);;HTML Document(*.htm *.html)"));
    if (path.isEmpty())
        return;
    // A kind the editor cannot read is refused, and the selection stays.
    const int fmt = formatOfFile(path);
    ptext::TxEngine scratch;
    bool loaded = false;
    if (fmt != 0) {
        Frmt::WaitCur(true);
        loaded = loadFileAlive(scratch, path, fmt, false);
        Frmt::WaitCur(false);
    }
    if (!loaded) {
        Prompt::MsgBox(QStringLiteral("ﾌｧｲﾙ: ") + path + QStringLiteral(" をｲﾝﾎﾟｰﾄできません｡"), Prompt::OkOnly);
        return;
    }
    QString t = scratch.plainText();
    t.replace(QLatin1Char('\n'), QChar(11));
    m_eng->setSelText(t);
    ok = true;
    tellLeftOut(scratch.lastError());
}

// A frame of 95 % of the page width below a new line feed, holding its mark and
// the text in 9-point type; the caret ends after the line feed in the main text.
void uTxm::insMarkedFrame(int back, const QString& mark, const QString& text)
{
    ptext::TxEngine& e = *m_eng;
    m_view->setFocus();
    const int s = e.selStart();
    e.setSelText(QStringLiteral("\n"));
    e.setSelStart(s);
    const int id = e.insertFrame(-1, 1, 0, 0, qRound(e.page().width * 0.95), 1000, 2, 100, 100, 100, 100);
    if (id > 0) {
        ptext::TxFrame f = e.frame(id);
        f.background = back;
        e.setFrame(id, f);
        if (e.activateFrame(id)) {
            e.setText(QStringLiteral("[%1:%2]").arg(mark).arg(id) + QChar(11) + text);
            e.setSelection(0, -1);
            e.setFontSize(9);
            e.activateFrame(0);
        }
    }
    e.setSelection(s + 1, 0);
}

void uTxm::txInsIfr(bool& ok)
{
    ok = false;
    QString ans;
    dlgAct(TxDlg::LinkObject, ans);
    if (ans.isEmpty())
        return;
    const int tab = int(ans.indexOf(QLatin1Char('\t')));
    QString src = tab < 0 ? ans : ans.mid(tab + 1);
    if (src.isEmpty())
        return;
    // A whole inline-frame tag pasted: keep the address between the quotes.
    const int q = int(src.indexOf(QStringLiteral("src=\""), 0, Qt::CaseInsensitive));
    if (q >= 0 && src.contains(QStringLiteral("<iFrame"), Qt::CaseInsensitive)) {
        const int from = q + 5;
        const int to = int(src.indexOf(QLatin1Char('"'), from));
        if (to > from)
            src = src.mid(from, to - from);
    }
    insMarkedFrame(kInlineBack, QStringLiteral("Iframe"), src);
    ok = true;
}

bool uTxm::txInsScr()
{
    QString s;
    sbScrpt::Act(s);
    if (s.isEmpty())
        return false;
    insMarkedFrame(kScriptBack, QStringLiteral("Script"), s);
    return true;
}
