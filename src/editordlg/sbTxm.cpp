// sbTxm as the menu host: the three popup menus, their click handlers and the
// caption-to-command mapping with the repeat item.
#include "editordlg/sbTxm.h"
#include "editordlg/TxCmd.h"
#include "editordlg/TxMenus.h"

#include "core/UsrDb.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptRun.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSet>

namespace {
// Builds the popup menus and turns a clicked item into the choice the editor reads afterwards.
// Items are registered in m_items under an array and an index, and a click on a plain item runs
// onItem with that pair. onItem then stores an index in iOndx, sets iRJb and vOpt itself, or hands
// the caption to SetJb, which finds the command code and rewords the repeat item. Template items
// work differently: they load their file into the bound engine at once, so they do nothing before
// cOn has bound one.
const QString kRepeat = QStringLiteral("繰り返し(&R)　");

// Caption -> command code of the mapping (first match wins).
const QHash<QString, int>& jobTable()
{
    // Keys are compared exactly, after SetJb has cut the accelerator and the outer blanks, so
    // "やり直し(&R)" is found as "やり直し". A menu caption that is reworded needs its key reworded too,
    // or its click sets no code. Captions may share a code; SetJb or the argument then tells them
    // apart.
    static const QHash<QString, int> t = {
        {QStringLiteral("元に戻す"), TxCmd::Undo},
        {QStringLiteral("やり直し"), TxCmd::Redo},
        {QStringLiteral("切り取り"), TxCmd::Cut},
        {QStringLiteral("ｺﾋﾟｰ"), TxCmd::Copy},
        {QStringLiteral("貼付"), TxCmd::PasteAs},
        {QStringLiteral("貼り付け"), TxCmd::PasteAs},
        {QStringLiteral("初期化"), TxCmd::New},
        {QStringLiteral("ｸﾘｱ"), TxCmd::Clear},
        {QStringLiteral("全て選択"), TxCmd::SelectAll},
        {QStringLiteral("検索"), TxCmd::Find},
        {QStringLiteral("置換"), TxCmd::Replace},
        {QStringLiteral("整形"), TxCmd::Reformat},
        {QStringLiteral("他のﾍﾟｰｼﾞを参照"), TxCmd::ViewOtherPage},
        {QStringLiteral("文書を更新"), TxCmd::Save},
        {QStringLiteral("ﾂｰﾙﾊﾞｰ"), TxCmd::Bars},
        {QStringLiteral("文字色指定"), TxCmd::Bars},
        {QStringLiteral("書式指定"), TxCmd::Bars},
        {QStringLiteral("ｽﾃｰﾀｽﾊﾞｰ"), TxCmd::Bars},
        {QStringLiteral("ﾙｰﾗｰ"), TxCmd::Bars},
        {QStringLiteral("全て表示"), TxCmd::Bars},
        {QStringLiteral("全て非表示"), TxCmd::Bars},
        {QStringLiteral("ﾃｷｽﾄ"), TxCmd::InsTextFile},
        {QStringLiteral("画像"), TxCmd::InsPicture},
        {QStringLiteral("画像 WMF形式"), TxCmd::InsMetafile},
        {QStringLiteral("ﾃｷｽﾄﾌﾚｰﾑ"), TxCmd::TextFrame},
        {QStringLiteral("OLEｵﾌﾞｼﾞｪｸﾄ"), TxCmd::OleObject},
        {QStringLiteral("ｲﾝﾗｲﾝﾌﾚｰﾑ"), TxCmd::InlineFrame},
        {QStringLiteral("javascript"), TxCmd::ScriptFrame},
        {QStringLiteral("ﾊｲﾊﾟｰﾘﾝｸ"), TxCmd::Hyperlink},
        {QStringLiteral("ﾊｲﾊﾟｰﾘﾝｸの修正"), TxCmd::Hyperlink},
        {QStringLiteral("ﾊｲﾊﾟｰﾘﾝｸの削除"), TxCmd::Hyperlink},
        {QStringLiteral("ﾀｸﾞ"), TxCmd::Tag},
        {QStringLiteral("ﾀｸﾞの修正"), TxCmd::Tag},
        {QStringLiteral("ﾀｸﾞの削除"), TxCmd::Tag},
        {QStringLiteral("ﾂｰﾙﾁｯﾌﾟ"), TxCmd::Tooltip},
        {QStringLiteral("ﾂｰﾙﾁｯﾌﾟの修正"), TxCmd::Tooltip},
        {QStringLiteral("ﾂｰﾙﾁｯﾌﾟの削除"), TxCmd::Tooltip},
        {QStringLiteral("改頁"), TxCmd::PageBreak},
        {QStringLiteral("ｽﾀｲﾙ"), TxCmd::Style},
        {QStringLiteral("字下げ"), TxCmd::Indent},
        {QStringLiteral("文字数を指定して字下げ"), TxCmd::Indent},
        {QStringLiteral("ﾌｫﾝﾄ"), TxCmd::Font},
        {QStringLiteral("段落"), TxCmd::Paragraph},
        {QStringLiteral("ﾘｽﾄ"), TxCmd::List},
        {QStringLiteral("書式のｺﾋﾟｰ"), TxCmd::FmtCopy},
        {QStringLiteral("書式の貼り付け"), TxCmd::FmtPaste},
        {QStringLiteral("表挿入"), TxCmd::TableInsert},
        {QStringLiteral("表分割"), TxCmd::TableSplit},
        {QStringLiteral("表削除"), TxCmd::TableDelete},
        {QStringLiteral("表選択"), TxCmd::TableSelect},
        {QStringLiteral("ｸﾞﾘｯﾄﾞ"), TxCmd::Grid},
        {QStringLiteral("表属性"), TxCmd::TableProps},
        {QStringLiteral("文書ﾍﾟｰｼﾞ"), TxCmd::PageSetup},
        {QStringLiteral("ﾍﾟｰｼﾞ表示"), TxCmd::Display},
        {QStringLiteral("ﾕｰｻﾞｰｽﾀｲﾙ"), TxCmd::UserStyles},
        {QStringLiteral("画像ﾚｲｱｳﾄの既定値"), TxCmd::PicLayout},
        {QStringLiteral("初期頁・IME･更新確認"), TxCmd::StartOptions},
        {QStringLiteral("既定のﾌﾞﾘﾝﾀ設定"), TxCmd::DefaultPrinter},
    };
    return t;
}

// ASCII blanks off both ends; full-width blanks stay.
QString trimAscii(const QString& s)
{
    // QString::trimmed would not do here, because it also strips full-width blanks.
    int a = 0, b = int(s.size());
    while (a < b && s[a] == QLatin1Char(' '))
        ++a;
    // The bound a stops this loop on a text of blanks only, which gives an empty string.
    while (b > a && s[b - 1] == QLatin1Char(' '))
        --b;
    return s.mid(a, b - a);
}
} // namespace

sbTxm::sbTxm(QWidget* parent) : QDialog(parent)
{
    // The menus exist as soon as the constructor returns, so cTyp, item and SetRtfStates need no
    // check for them. They are children of this dialog and are deleted with it.
    buildRtf();
    buildObj();
    buildTr();
    // The settings pages are made at the first dialog: an editor that only
    // converts pages (a site build, an export) never shows one.
}

sbTxm::~sbTxm() = default;

// ---- construction of the menus ------------------------------------------------

QAction* sbTxm::add(QMenu* m, Arr a, int i, const QString& caption)
{
    QAction* act = m->addAction(caption);
    m_items[a].insert(i, act);
    // Only the array and index are captured. The caption is read at click time, since the repeat
    // item changes its text while the program runs.
    connect(act, &QAction::triggered, this, [this, a, i] { onItem(a, i); });
    return act;
}

// The submenu's own action is registered, so item() can hide or disable the whole submenu like a
// single item. It is not connected to onItem, so only the items inside it make a choice.
QMenu* sbTxm::sub(QMenu* m, Arr a, int i, const QString& caption)
{
    QMenu* s = m->addMenu(caption);
    m_items[a].insert(i, s->menuAction());
    return s;
}

QAction* sbTxm::sep(QMenu* m, Arr a, int i)
{
    QAction* act = m->addSeparator();
    act->setText(QStringLiteral("-"));
    m_items[a].insert(i, act);
    return act;
}

// The text menu is built from its table (TxMenus.cpp): one row per item.
void sbTxm::buildRtf()
{
    m_rtf = new QMenu(QStringLiteral("Rtf"), this);
    const QList<TxMenuRow>& rows = TxMenuTable();
    QHash<QPair<int, int>, QMenu*> menus;
    // Collects the places that other rows name as their parent. The second pass needs this to
    // know, on reaching a row, whether to make a submenu or a plain item.
    QSet<QPair<int, int>> holders;
    for (const TxMenuRow& r : rows)
        holders.insert({r.in, r.inIdx});
    for (const TxMenuRow& r : rows) {
        // A negative parent means the top level. Otherwise the parent's menu must already be in
        // the map, so a submenu row has to stand before the rows inside it.
        QMenu* in = r.in < 0 ? m_rtf : menus.value({r.in, r.inIdx});
        const Arr a = Arr(r.arr);
        const QString cap = QString::fromUtf8(r.caption);
        QAction* act = nullptr;
        if (cap == QLatin1String("-")) {
            act = sep(in, a, r.idx);
        } else if (holders.contains({r.arr, r.idx})) {
            QMenu* s = sub(in, a, r.idx, cap);
            menus.insert({r.arr, r.idx}, s);
            act = s->menuAction();
        } else {
            act = add(in, a, r.idx, cap);
        }
        if (r.check) {
            act->setCheckable(true);
            // A check value of 2 starts ticked; another nonzero value only makes the item
            // checkable.
            act->setChecked(r.check == 2);
        }
        if (*r.key) {
            act->setShortcut(QKeySequence(QString::fromLatin1(r.key)));
            // The widget context keeps the key from firing while the focus is outside the menu, so
            // the item shows its key without taking it from the editor.
            act->setShortcutContext(Qt::WidgetShortcut);
        }
        if (r.hidden)
            act->setVisible(false);
    }
    m_tmplMenu = menus.value({mnInsDc, 3});
}

void sbTxm::SetRtfStates(const MenuState& s, const std::function<bool(qint32)>& usable)
{
    for (const TxMenuRow& r : TxMenuTable()) {
        QAction* a = item(Arr(r.arr), r.idx);
        if (!a)
            continue;
        // A Keep rule leaves the enabled state alone, as Always leaves the visibility alone.
        if (r.rule != MenuRule::Keep)
            a->setEnabled(MenuEnabled(r.rule, s));
        if (r.show != MenuShow::Always)
            a->setVisible(MenuShown(r.show, s));
        // Runs after the rule so that an unusable command overrules a rule that enabled the item;
        // it never enables anything. Rows with code 0, and calls with an empty function, skip the
        // test.
        if (r.code && usable && !usable(r.code))
            a->setEnabled(false);
    }
}

void sbTxm::buildObj()
{
    m_obj = new QMenu(QStringLiteral("Obj"), this);
    // The position in this list is the item index, separators included. It is what iOndx reports
    // and what cTyp uses: 14 is a separator, 15 and 16 are the two enlarged-picture links. A
    // caption inserted in the middle shifts all later indexes.
    const QStringList caps = {QStringLiteral("切り取り(&T)"),
                              QStringLiteral("ｺﾋﾟｰ(&C)"),
                              QStringLiteral("-"),
                              QStringLiteral("編集"),
                              QStringLiteral("-"),
                              QStringLiteral("削除"),
                              QStringLiteral("-"),
                              QStringLiteral("ﾊｲﾊﾟｰﾘﾝｸ(&L)"),
                              QStringLiteral("ﾊｲﾊﾟｰﾘﾝｸの修正"),
                              QStringLiteral("ﾊｲﾊﾟｰﾘﾝｸの削除"),
                              QStringLiteral("-"),
                              QStringLiteral("ﾀｸﾞ(&G)"),
                              QStringLiteral("ﾀｸﾞの修正"),
                              QStringLiteral("ﾀｸﾞの削除"),
                              QStringLiteral("-"),
                              QStringLiteral("拡大画像へのﾘﾝｸ(最新)"),
                              QStringLiteral("拡大画像へのﾘﾝｸ(選択)"),
                              QStringLiteral("-"),
                              QStringLiteral("直前のﾘﾝｸを複写"),
                              QStringLiteral("直後のﾘﾝｸを複写"),
                              QStringLiteral("-"),
                              QStringLiteral("ﾌﾟﾛﾊﾟﾃｨ")};
    for (int i = 0; i < caps.size(); ++i)
        caps[i] == QLatin1String("-") ? sep(m_obj, mnObjct, i) : add(m_obj, mnObjct, i, caps[i]);
}

void sbTxm::buildTr()
{
    m_tr = new QMenu(QStringLiteral("Trx"), this);
    add(m_tr, mnTrx, 0, QStringLiteral("指定範囲をｺﾋﾟｰ(&C)"));
    add(m_tr, mnTrx, 1, QStringLiteral("文書全体をｺﾋﾟｰ"));
    add(m_tr, mnTrx, 2, QStringLiteral("文書全体をﾃｷｽﾄとしてｺﾋﾟｰ"));
}

// The range test guards the array access; an index that was never registered gives null through
// the hash's default value.
QAction* sbTxm::item(Arr a, int i) const { return a >= 0 && a < ArrCount ? m_items[a].value(i) : nullptr; }

QList<int> sbTxm::indexes(Arr a) const
{
    // QHash returns its keys in no fixed order, hence the sort.
    QList<int> k = m_items[a].keys();
    std::sort(k.begin(), k.end());
    return k;
}

void sbTxm::Popup(QMenu* m, const QPoint& at)
{
    // The choice variables are not cleared here, so the caller has to reset them beforehand to
    // tell a menu closed without a choice from an earlier choice. The same holds with scripted
    // prompts when no PopupScript is set.
    if (Prompt::Script::Enabled()) {
        if (PopupScript)
            PopupScript(*this, m);
        return;
    }
    Prompt::PopUp(m, at);
}

// ---- state by editor type ------------------------------------------------------

void sbTxm::showItems(Arr a, std::initializer_list<int> idx, bool on)
{
    for (int i : idx)
        if (QAction* act = item(a, i))
            act->setVisible(on);
}

// Each call sets the visibility both ways, so items hidden for one editor type come back when the
// type changes. For example, type 4 hides items 0, 23 and 24 of mnLocal, and type 1 shows them
// again.
void sbTxm::cTyp(qint16 iTy)
{
    m_iTy = iTy;
    showItems(mnSelc, {0, 1, 2, 4, 5, 6}, iTy >= 1);
    // Enlarged-picture links need a server database whose publishing right is ours.
    const bool pub = !IsJet && Usr::bChkPub(0);
    showItems(mnObjct, {14, 15, 16}, pub);
    showItems(mnUser, {2}, iTy >= 1);
    showItems(mnEdit, {14, 15}, true);
    showItems(mnLocal, {0, 23, 24}, iTy != 4);
    showItems(mnLocal, {14}, true);
    showItems(mnLocal, {19}, iTy != -2);
    showItems(mnLocal, {26, 27, 28}, iTy >= 2);
}

// The engine is not owned. The QPointer turns null by itself if the engine is destroyed while
// bound.
void sbTxm::cOn(ptext::TxEngine* vTx) { m_tx = vTx; }

void sbTxm::cOff()
{
    m_tx = nullptr;
    m_mode.clear();
}

// ---- click handlers ---------------------------------------------------------------

void sbTxm::onItem(Arr a, int i)
{
    // The empty entries at 1 and 4 keep the list in step with the item indexes: item 5 gives "上".
    // An index past the end gives an empty text.
    static const QStringList tins = {QStringLiteral("表"), QString(), QStringLiteral("左"),
                                     QStringLiteral("右"), QString(), QStringLiteral("上"),
                                     QStringLiteral("下")};
    static const QStringList tsp = {QStringLiteral("上"), QStringLiteral("下")};
    static const QStringList tdel = {QStringLiteral("表"), QStringLiteral("列"), QStringLiteral("行")};
    static const QStringList tsel = {QStringLiteral("表"), QStringLiteral("行"), QStringLiteral("ｾﾙ")};
    QAction* act = item(a, i);
    const QString cap = act ? act->text() : QString();
    switch (a) {
    case mnEdit:
    case mnUser:
        SetJb(cap);
        break;
    case mnPast:
        iRJb = TxCmd::PasteAs;
        // Index 0 pastes as an object and 2 as a picture; the remaining indexes paste as text.
        vOpt = i == 0 ? QStringLiteral("OBJ") : i == 2 ? QStringLiteral("PIC") : QStringLiteral("TXT");
        break;
    case mnDisp:
        onDisp(i);
        break;
    case mnLocal:
        SetJb(cap, i);
        break;
    case mnInsDc:
        iRJb = i == 0 ? TxCmd::InsDocFile : TxCmd::InsOtherPage;
        break;
    case mnInsDcTp:
        onTemplate(i);
        break;
    case mnChart:
        iRJb = i == 0 ? TxCmd::Chart : TxCmd::ChartData;
        break;
    case mnHeader:
    case mnFooter:
        onHdFt(a, i);
        break;
    case mnSelc:
        // The first six items all count as "ｽﾀｲﾙ", with the index as the argument, whatever their
        // own captions say. Later items are mapped by caption.
        i <= 5 ? SetJb(QStringLiteral("ｽﾀｲﾙ"), i) : SetJb(cap);
        break;
    case mnTins:
        SetJb(QStringLiteral("表挿入"), tins.value(i));
        break;
    case mnTsp:
        SetJb(QStringLiteral("表分割"), tsp.value(i));
        break;
    case mnTdel:
        SetJb(QStringLiteral("表削除"), tdel.value(i));
        break;
    case mnTslc:
        SetJb(QStringLiteral("表選択"), tsel.value(i));
        break;
    case mnProp:
        // Shares the list of the selection menu, so the items of both menus must keep the order
        // table, row, cell.
        SetJb(QStringLiteral("表属性"), tsel.value(i));
        break;
    case mnObjct:
    case mnTrx:
        iOndx = qint16(i);
        break;
    default:
        break;
    }
}

// The display items: their check mark has already flipped (checkable actions).
void sbTxm::onDisp(int i)
{
    int arg = 0;
    if (i >= 0 && i <= 4) {
        // The argument is the index plus one, so that item 0 can carry a sign too: item 2 gives 3
        // when switched on and -3 when switched off.
        arg = item(mnDisp, i)->isChecked() ? i + 1 : -(i + 1);
    } else if (i == 6 || i == 7) {
        // Items 6 and 7 tick or clear the five single items together. setChecked does not emit
        // triggered, so no further onItem call follows. The arguments 7 and -8 keep to the rule of
        // index plus one with a sign.
        for (int k = 0; k <= 4; ++k)
            item(mnDisp, k)->setChecked(i == 6);
        arg = i == 6 ? 7 : -8;
    } else {
        return;
    }
    SetJb(item(mnDisp, i)->text(), arg);
}

void sbTxm::onHdFt(Arr a, int i)
{
    // The four kinds are separate bits: 1 and 2 for the header items, 4 and 8 for the footer
    // items. Switching the second footer item off gives -8.
    const int kind = a == mnHeader ? (i == 0 ? 1 : 2) : (i == 0 ? 4 : 8);
    vOpt = item(a, i)->isChecked() ? kind : -kind;
    // The code is set directly and not through SetJb, so the repeat item keeps its caption.
    iRJb = TxCmd::HeaderFooter;
}

void sbTxm::onTemplate(int i)
{
    QAction* act = item(mnInsDcTp, i);
    if (!act || !m_tx)
        return;
    // The caption is the file name inside the template folder, so it must stay unaltered in the
    // menu.
    const QString file = QDir(m_tmplFd).filePath(act->text());
    if (!QFileInfo(file).isFile())
        return;
    static const QHash<QString, int> fmt = {{QStringLiteral("txt"), ptext::FmtText},
                                            {QStringLiteral("htm"), ptext::FmtHtml},
                                            {QStringLiteral("rtf"), ptext::FmtRtf},
                                            {QStringLiteral("doc"), ptext::FmtDoc},
                                            {QStringLiteral("docx"), ptext::FmtDocx}};
    const int dot = int(file.lastIndexOf(QLatin1Char('.')));
    // The ending is compared in lower case, so "A.DOCX" loads as docx. No ending or an unlisted
    // one gives 0, and nothing is loaded.
    const int f = dot < 0 ? 0 : fmt.value(file.mid(dot + 1).toLower(), 0);
    if (f)
        m_tx->loadFile(file, f, true);
}

// Feeds the item's present caption back into SetJb. After an undo that caption is "やり直し(&R)" and
// leads to Redo; after a font command it is the repeat prefix plus "ﾌｫﾝﾄ" and leads to Font,
// without an argument.
void sbTxm::RepertJb()
{
    QAction* rep = item(mnEdit, 1);
    if (rep && rep->isEnabled())
        SetJb(rep->text());
}

// Maps a caption to a command code and argument, and keeps the repeat item.
void sbTxm::SetJb(const QString& sCp, const QVariant& vArg)
{
    // Set first, because the link, tag, tooltip and indent cases below replace it with an argument
    // of their own.
    vOpt = vArg;
    QString cap = sCp;
    QString repeated;
    const bool isRepeat = cap.contains(QStringLiteral("繰り返し"));
    if (!isRepeat) {
        // Cuts the accelerator and whatever follows it. A repeat caption must not be cut this way,
        // since its own "(&R)" stands before the repeated command.
        const int p = int(cap.indexOf(QLatin1Char('(')));
        if (p >= 0)
            cap = cap.left(p);
    } else {
        // Removing the whole prefix, with its full-width blank, leaves the bare caption of the
        // command to repeat.
        repeated = QString(cap).remove(kRepeat);
        cap = QStringLiteral("繰り返し");
    }
    cap = trimAscii(cap);

    QString next;
    // Undo turns the repeat item into redo, and redo turns it into a notice. A repeat leaves next
    // empty, so the item keeps its caption and can be chosen again.
    if (cap == QStringLiteral("元に戻す"))
        next = QStringLiteral("やり直し(&R)");
    else if (cap == QStringLiteral("やり直し"))
        next = QStringLiteral("やり直しできません");
    else if (cap == QStringLiteral("繰り返し"))
        cap = repeated;
    else
        next = kRepeat + cap;
    if (!next.isEmpty())
        item(mnEdit, 1)->setText(next);

    const auto it = jobTable().constFind(cap);
    // A caption outside the table leaves iRJb as it was.
    if (it == jobTable().constEnd())
        return;
    const int job = it.value();
    if (job == TxCmd::New) {
        // The code is set only after the user confirms; a cancelled question leaves iRJb
        // unchanged.
        if (Prompt::MsgBox(QStringLiteral("文書全体を初期化して良いですか"), Prompt::OkCancel) == Prompt::Ok)
            iRJb = TxCmd::New;
        return;
    }
    iRJb = job;
    // Only argument 3 gives the plain insert. Another argument, or none, gives the sized one.
    if (job == TxCmd::InsPicture)
        iRJb = vArg.isValid() && vArg.toInt() == 3 ? TxCmd::InsPicture : TxCmd::InsPictureSized;
    // The test relies on the numeric order of the command codes. The ending of the caption picks
    // the action: 0 for the plain caption, 1 for "修正", 2 for "削除".
    if (job >= TxCmd::Hyperlink && job <= TxCmd::Tooltip)
        vOpt = cap.endsWith(QStringLiteral("修正")) ? 1 : cap.endsWith(QStringLiteral("削除")) ? 2 : 0;
    if (job == TxCmd::Indent)
        vOpt = cap == QStringLiteral("字下げ") ? 0 : 1;
}
