// Typed fields: hyperlinks, tags, tooltips, links to an enlarged picture and
// the "[FD]" fill-in marks, inserted, changed and removed with the look every
// reader of a page expects (body font, underline, one colour per kind).
#include "editor/uTxm.h"
#include "core/shared/SiteFd.h"

#include "core/Frmt.h"
#include "core/HomeSettings.h"
#include "core/UserTextFormat.h"
#include "core/shared/Globals.h"
#include "core/zClt.h"
#include "core/zSvr.h"
#include "editordlg/sbDic.h"
#include "platform/base/Prompt.h"
#include "tree/sbTrX.h"

#include "core/shared/Vb.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <exception>

namespace {
// Goes on each field made or changed here along with its type and data, so the three values are
// always set as a group.
constexpr int kEditAttr = 149;
constexpr int kWhite = 0xFFFFFF;
const QString kPicCaption = QStringLiteral("  ");

// The colour of a field by its kind code (6 hyperlink, 7 tag, 8 tooltip).
int kindColour(int iKd) { return iKd == 7 ? 0x808000 : iKd == 8 ? 0x404080 : 0xFF8080; }

// A missing option counts as 0, insert; so does a value that is not a number, since toInt then
// gives 0.
int modeOf(const QVariant& v) { return v.isValid() ? v.toInt() : 0; }
} // namespace

// ---- commands of the dispatcher: they always insert ----------------------------------

void uTxm::jbLink(const QVariant&, bool& ok)
{
    // The field methods take the mode by reference and may set it to -1 when the dialog gives
    // nothing usable, so they need a variable of their own; here only the result counts.
    int md = 0;
    ok = txLink(md, false, 0);
}

void uTxm::jbTag(const QVariant&, bool& ok)
{
    int md = 0;
    ok = txTagFd(md, false, 0);
}

void uTxm::jbTip(const QVariant&, bool& ok)
{
    int md = 0;
    ok = txTip(md);
}

// Unlike the three commands above, this one also removes: 1 inserts a mark, any other value turns
// the mark at the caret back into plain text.
void uTxm::jbFdMark(const QVariant& vArg, bool& ok) { ok = txFdMark(vArg.toInt() == 1); }

// The choices 50-52 of the text menu carry their mode (0 insert, 1 change, 2 remove).
bool uTxm::RunFieldMenu(qint32 c, const QVariant& vOpt)
{
    if (c != TxCmd::Hyperlink && c != TxCmd::Tag && c != TxCmd::Tooltip)
        return false;
    {
        // Held only for this inner block, so it has ended before the toolbar is refreshed below.
        Busy busy(*this);
        int md = modeOf(vOpt);
        bool done = false;
        // The step runs inside txUndoable and reports through done, which is read right
        // afterwards; the page counts as edited only if a field was really touched.
        txUndoable([&] {
            done = c == TxCmd::Hyperlink ? txLink(md, false, 0) : c == TxCmd::Tag ? txTagFd(md, false, 0) : txTip(md);
        });
        if (done)
            bDcEdt(true);
    }
    // The toolbar is refreshed and true returned even when nothing was done: the result says that
    // the command belongs here, not that it succeeded.
    RfrTlBar();
    return true;
}

// The link items of the picture menu: hyperlink 7-9 and tag 11-13 (insert, change,
// remove), enlarged picture 15 (newest file) and 16 (chosen file), and copies of
// the link just before (18) or after (19) the picture.
void uTxm::RunPicLinkItem(int i, int iPrv, const QString& sPrvKd, int iOwn, int iNxt, const QString& sNxtKd)
{
    int md = 0;
    bool done = false;
    if (i >= 7 && i <= 9) {
        // Item 7 gives mode 0 (insert), 8 gives 1 (change) and 9 gives 2 (remove); the tag items
        // count the same way from 11.
        md = i - 7;
        done = txLink(md, true, 0);
    } else if (i >= 11 && i <= 13) {
        md = i - 11;
        done = txTagFd(md, true, 0);
    } else if (i == 15 || i == 16) {
        // A picture that already has a link gets that link changed, otherwise a new one is
        // inserted.
        md = iOwn > 0 ? 1 : 0;
        done = txZoomLnk(md, i == 15);
    } else if (i == 18 || i == 19) {
        // The copy is made in insert mode with the neighbour's field number, from which txLink or
        // txTagFd takes the target without opening a dialog.
        const int f = i == 18 ? iPrv : iNxt;
        const bool link = (i == 18 ? sPrvKd : sNxtKd) == QLatin1String("LK");
        done = link ? txLink(md, true, f) : txTagFd(md, true, f);
    }
    if (done)
        bDcEdt(true);
}

// ---- the field primitives ------------------------------------------------------------

void uTxm::txInsFld(int iKd, const QString& sCpt, const QString& sTgt)
{
    ptext::TxEngine& e = *m_eng;
    const UserTextFormat& body = gUsFmt[3];
    const int p = e.selStart();
    // Empties the selection first, so the caption takes the place of the selected text and starts
    // at p.
    e.setSelText(QString());
    e.insertField(sCpt);
    e.setSelection(p, int(sCpt.size()));
    e.setFontName(body.font);
    e.setFontSize(body.size);
    // Colours hold blue in the high byte: 0xFF8080 for a hyperlink is RGB(128, 128, 255).
    e.setTextColor(kindColour(iKd));
    e.setBackColor(kWhite);
    e.setBold(false);
    e.setUnderline(true);
    const int id = e.currentField();
    if (id > 0) {
        e.setFieldType(id, iKd == 6 ? 1 : 2);
        e.setFieldData(id, sTgt);
        e.setFieldEditAttr(id, kEditAttr);
    }
    // What is typed after the field is body text again.
    e.setSelection(p + int(sCpt.size()), 0);
    // Only underline and colours are set back; font and size already are those of the body text.
    e.setUnderline(false);
    e.setTextColor(body.colour);
    e.setBackColor(body.background);
    m_curSty = 3;
    m_view->setFocus();
}

// Removes the field at the caret, with its text if bDelTx is set; otherwise the text stays and
// gets the body look again.
void uTxm::txDelFld(bool bDelTx)
{
    ptext::TxEngine& e = *m_eng;
    const int id = iFldAtPos();
    if (id <= 0)
        return;
    e.setCurrentField(id);
    // Field positions count from 1 and selections from 0: a field from 5 to 7 gives p = 4 and n =
    // 3. Both must be read before the field is removed.
    const int p = e.fieldStart(id) - 1;
    const int n = e.fieldEnd(id) - e.fieldStart(id) + 1;
    const bool removed = e.removeField(id, bDelTx);
    if (!bDelTx && removed) {
        e.setSelection(p, n);
        // The link of a picture: the two blanks around it go with the field.
        if (e.selText() == QStringLiteral(" ") + QChar(1) + QStringLiteral(" ")) {
            // The rear blank goes first, so that p still points at the front one; after both
            // deletions the picture itself stands at p and is selected for the formatting below.
            e.setSelection(p + 2, 1);
            e.setSelText(QString());
            e.setSelection(p, 1);
            e.setSelText(QString());
            e.setSelection(p, 1);
        }
        const UserTextFormat& body = gUsFmt[3];
        e.setFontName(body.font);
        e.setFontSize(body.size);
        e.setUnderline(false);
        e.setTextColor(body.colour);
        e.setBackColor(body.background);
    }
    e.setSelLength(0);
}

// Shortens the selection by one closing line break at most and leaves the text alone: with "abc"
// and a line feed selected, the length goes from 4 to 3. Without this the break would become part
// of a caption.
void uTxm::txTrimSel()
{
    ptext::TxEngine& e = *m_eng;
    const int l = e.selLength();
    if (l <= 0)
        return;
    const QString t = e.selText();
    if (!t.isEmpty() && (t.back() == QChar(10) || t.back() == QChar(11)))
        e.setSelection(e.selStart(), l - 1);
}

// ---- hyperlink, tag, tooltip ---------------------------------------------------------

// The start of the link and tag commands: a selection loses a closing line break,
// and a change or removal takes the field at the caret (false: there is none).
bool uTxm::fieldToChange(int vMd, int& cur)
{
    if (vMd != 2 && m_eng->selLength() > 0)
        txTrimSel();
    cur = 0;
    if (vMd == 0)
        return true;
    // The kind of the field is not looked at here; making it current is what the later steps rely
    // on.
    cur = iFldAtPos();
    if (cur <= 0)
        return false;
    m_eng->setCurrentField(cur);
    return true;
}

bool uTxm::txLink(int& vMd, bool bObj, int iFd)
{
    ptext::TxEngine& e = *m_eng;
    int cur = 0;
    if (!fieldToChange(vMd, cur))
        return false;
    if (bObj && vMd == 0 && iFd >= 1) {
        const QString data = e.fieldData(iFd);
        txInsFld(6, kPicCaption, data);
        return true;
    }
    if (vMd == 2) {
        txDelFld(false);
        return true;
    }
    // Caption and target travel through the dialog as one string with a tab between them. For an
    // insertion only the selected text goes in, as the caption.
    QString text = vMd == 0 ? e.selText() : e.fieldText(cur) + QLatin1Char('\t') + e.fieldData(cur);
    ensureMenuHost();
    m_sb->Act(bObj ? TxDlg::LinkObject : TxDlg::Link, text);
    QString caption, target;
    zClt::inst().T_SpltWd(text, QStringLiteral("\t"), caption, target);
    // A target is required in any case; an empty caption passes only for a picture, whose field
    // gets the two blanks instead.
    if (target.isEmpty() || (caption.isEmpty() && !bObj)) {
        vMd = -1;
        return false;
    }
    if (vMd == 1) {
        if (!bObj)
            e.setFieldText(cur, caption);
        e.setFieldType(cur, 1);
        e.setFieldData(cur, target);
        e.setFieldEditAttr(cur, kEditAttr);
    } else {
        txInsFld(6, bObj ? kPicCaption : caption, target);
    }
    return true;
}

bool uTxm::txTagFd(int& vMd, bool bObj, int iFd)
{
    ptext::TxEngine& e = *m_eng;
    int cur = 0;
    if (!fieldToChange(vMd, cur))
        return false;
    if (bObj && iFd > 0 && vMd == 0) {
        const QString data = e.fieldData(iFd);
        // Only a neighbour that really is a tag can be copied as one.
        if (!data.startsWith(QLatin1String("TG_")))
            return false;
        txInsFld(7, kPicCaption, data);
        return true;
    }
    if (vMd == 2) {
        txDelFld(false);
        return true;
    }
    // The picker works with the bare page number: "TG_12" goes in as "12", and the prefix is put
    // back when the data is stored.
    QString page = vMd == 1 ? QString(e.fieldData(cur)).remove(QStringLiteral("TG_")) : QString();
    QString caption = vMd == 1 ? e.fieldText(cur) : e.selText();
    if (PickPage)
        PickPage(page, caption);
    else
        sbTrX::Picker().Act(QStringLiteral("ﾀｸﾞの参照"), page, caption, true);
    // A page that reads as zero, such as an empty one, or a blank caption ends the command before
    // the document is changed.
    if (qint64(Vb::val(page)) == 0 || caption.trimmed().isEmpty()) {
        vMd = -1;
        return false;
    }
    if (vMd == 1) {
        if (!bObj)
            e.setFieldText(cur, caption);
        e.setFieldType(cur, 2);
        e.setFieldData(cur, QStringLiteral("TG_") + page);
        e.setFieldEditAttr(cur, kEditAttr);
    } else {
        txInsFld(7, bObj ? kPicCaption : caption, QStringLiteral("TG_") + page);
    }
    return true;
}

bool uTxm::txTip(int& vMd)
{
    ptext::TxEngine& e = *m_eng;
    const int cur = iFldAtPos();
    if (vMd == 2) {
        if (cur <= 0)
            return false;
        e.setCurrentField(cur);
        txDelFld(false);
        return true;
    }
    txTrimSel();
    QString caption, text;
    if (vMd == 0) {
        caption = e.selText();
    } else {
        if (cur <= 0)
            return false;
        e.setCurrentField(cur);
        caption = e.fieldText(cur);
        const QString data = e.fieldData(cur);
        // Keeps a hyperlink or page tag at the caret from being rewritten as a tooltip; for
        // "TP_abc" the dialog then gets "abc".
        if (!data.startsWith(QLatin1String("TP")))
            return false;
        text = data.mid(3);
    }
    sbDic::Act(caption, text);
    if (caption.isEmpty() || text.isEmpty())
        return false;
    text = sbDic::TipText(text);
    if (vMd == 1) {
        e.setFieldText(cur, caption);
        e.setFieldType(cur, 2);
        e.setFieldData(cur, QStringLiteral("TP_") + text);
        e.setFieldEditAttr(cur, kEditAttr);
    } else {
        txInsFld(8, caption, QStringLiteral("TP_") + text);
    }
    return true;
}

// ---- enlarged picture and fill-in mark ------------------------------------------------

QString uTxm::ZoomFolder()
{
    // Unless the query yields 2, the folder is the one under gUsrFd, which has to end with a
    // slash. Each call also updates the global gHmMd.
    int mode = 0;
    zSvr::inst().R_PAry(QStringLiteral("Select HiHome From kaUsr"), mode);
    gHmMd = mode;
    return (mode == 2 ? SiteFd() : gUsrFd + QStringLiteral("Htm/") + gDbNm) + QStringLiteral("/pc_zoom");
}

bool uTxm::txZoomLnk(int& vMd, bool bNew)
{
    ptext::TxEngine& e = *m_eng;
    const QString folder = ZoomFolder();
    if (vMd != 2 && e.selLength() > 0)
        txTrimSel();
    int cur = 0;
    if (vMd == 1) {
        cur = iFldAtPos();
        if (cur > 0)
            e.setCurrentField(cur);
    }
    QString file;
    if (bNew) {
        QDir().mkpath(folder);
        // Only files strictly newer than the oldest date the program knows count.
        QDateTime latest(QDate(1995, 4, 27), QTime(0, 0));
        const QFileInfoList all = QDir(folder).entryInfoList(QDir::Files);
        for (const QFileInfo& fi : all) {
            // Each newer file raises the limit, so the last one kept is the newest; of two with
            // the same time the first listed wins. If none qualifies, file stays empty and the
            // command fails below.
            if (fi.lastModified() > latest) {
                latest = fi.lastModified();
                file = fi.absoluteFilePath();
            }
        }
    } else {
        file = Prompt::OpenFile(QStringLiteral("ﾘﾝｸ先のﾄﾞｷｭﾒﾝﾄ"), folder, QStringLiteral("全てのﾌｧｲﾙ (*)"));
    }
    if (file.isEmpty()) {
        vMd = -1;
        return false;
    }
    // A change without a field at the caret falls through to inserting a new link.
    if (vMd == 1 && cur > 0) {
        e.setFieldType(cur, 1);
        e.setFieldData(cur, file);
        e.setFieldEditAttr(cur, kEditAttr);
    } else {
        txInsFld(6, kPicCaption, file);
    }
    return true;
}

bool uTxm::txFdMark(bool bIns)
{
    ptext::TxEngine& e = *m_eng;
    if (bIns) {
        e.insertField(QStringLiteral("[FD]"));
        const int id = e.currentField();
        if (id > 0) {
            e.setFieldType(id, 1);
            e.setFieldData(id, QStringLiteral("@"));
            e.setFieldEditAttr(id, kEditAttr);
        }
        return true;
    }
    try {
        const int id = iFldAtPos();
        if (id <= 0 || e.fieldType(id) != 1)
            return false;
        e.setCurrentField(id);
        // Read before the removal, because the field's number is no longer valid afterwards; the
        // "@" then goes where the mark began.
        const int p = e.fieldStart(id) - 1;
        if (!e.removeField(id, true))
            return false;
        e.setSelection(p, 0);
        e.setSelText(QStringLiteral("@"));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
