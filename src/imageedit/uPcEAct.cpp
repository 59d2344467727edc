// The command language: every menu command reaches the control as a group and
// an item text; recorded macros replay the same pairs.
#include "imageedit/uPcE.h"
#include "imageedit/ImgDialogs.h"
#include "imageedit/ImgToolBar.h"
#include "platform/image/ImgEngine.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/Vb.h"

#include <QHash>

namespace {
// Pairs of the vocabulary that this build cannot carry out yet (none now; a new
// command enters here until it is carried out).
const QSet<QString>& unbuilt()
{
    // Entries take the form group, tab, item, the key that IsBuilt looks up. A pair entered here
    // makes dispatch emit notBuilt and change nothing.
    static const QSet<QString> s;
    return s;
}

QHash<int, uPcE::DialogFn>& dialogs()
{
    // Filled once, on first use. IsBuilt and runDialog read the same table, so a dialog absent
    // from it is reported as not built before anything tries to run it.
    static QHash<int, uPcE::DialogFn> d = ImgDialogs::BuiltIn();
    return d;
}
} // namespace

bool uPcE::runDialog(int choice, ImgEngine* eng, int& viewMode, QString& code, const std::array<int, 4>& rng)
{
    const auto it = dialogs().constFind(choice);
    return it != dialogs().constEnd() && it.value()(eng, viewMode, code, rng);
}

const QList<QPair<QString, QStringList>>& uPcE::Commands()
{
    // These texts are keys as well as labels: IsBuilt and the dispatch methods compare them
    // exactly. Respelling one here, even between half and full width, cuts it off from its branch.
    static const QList<QPair<QString, QStringList>> c = {
        {"ﾌｧｲﾙ",
         {"新規作成", "ﾌｧｲﾙを開く", "上書き保存", "名前を付けて保存", "複写して新規", "連番をつけて作業ﾌｫﾙﾀﾞに複写",
          "連番をつけて保存", "ｽｷｬﾅｰから読込", "ｽｷｬﾝｿｰｽ", "印刷設定", "印刷", "ﾌｧｲﾙの詳細", "初期化"}},
        {"表示", {"ｽｹｰﾙ", "ｽﾄﾚｯﾁ", "実寸", "実寸B", "横合わせ", "縦合わせ", "Refresh"}},
        {"画像編集",
         {"読込時に戻す", "編集を一つ戻す", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから新規", "ﾄﾘﾐﾝｸﾞ", "ﾂｰﾙﾊﾞｰを表示",
          "画像枠を追加", "解像度"}},
        {"ﾘｻｲｽﾞ", {"横方向を基準に縮小", "縦方向を基準に縮小", "縦横比率を変えて縮小"}},
        {"綴じ込み", {"横方向", "縦方向"}},
        {"色数",
         {"白黒", "16色(4bit)", "ｸﾞﾚ-(4bit)", "256色(8bit)", "ｸﾞﾚ-(8bit)", "16ﾋﾞｯﾄ", "24ﾋﾞｯﾄ", "32ﾋﾞｯﾄ", "詳細指定"}},
        {"補正", {"ﾉｲｽﾞの除去", "ぼかし", "ｼｬ-ﾌﾟ", "淵を滑らかに", "ｽﾌﾟﾗｲﾝ補正", "詳細指定"}},
        {"効果", {"ｴﾝﾎﾞｽ", "ﾓｻﾞｲｸ", "輪郭", "ﾓｰｼｮﾝ", "波", "波紋", "渦巻", "ﾚﾝｽﾞ", "ｷｬﾝﾊﾞｽ", "詳細指定"}},
        {"色反転", {"Red", "Green", "Blue", "Red Green Blue"}},
        {"彩度", {"鮮やか", "やや鮮やか", "やや淡く", "淡く"}},
        {"明度", {"明るく", "やや明るく", "やや暗く", "暗く"}},
        {"回転", {"詳細指定", "左右反転", "上下反転", "右90度", "右180度", "左90度", "左180度"}},
        {"JPG", {"品質"}},
        {"編集更新", {"確認有", "確認無", "自動更新"}},
        {"編集状態", {"読込", "編集", "初期"}},
        {"範囲", {"範囲のｸﾘｱ", "範囲の登録", "X-Y変換", "相対", "ﾏｰｶｰ"}},
        {"拡大", {" 50%", " 60%", " 70%", " 80%", " 90%", "100%", "150%", "200%", "300%", "500%", "750%", "1000%"}},
        {"ﾏｳｽﾄﾞﾗｯｸﾞ", {"矩形選択", "位置移動", "拡大縮小"}},
        {"ﾊﾟﾝｳｨﾝﾄﾞｳ", {"表示", "非表示"}},
    };
    return c;
}

// Answers false only for pairs known to be missing. A pair outside the vocabulary passes too, and
// it is left to the dispatch methods to ignore it or hand it on.
bool uPcE::IsBuilt(const QString& sGp, const QString& sJb)
{
    if (unbuilt().contains(sGp + "\t" + sJb))
        return false;
    // The numbers are the dialog table's keys. They must agree with the choice table in
    // dispatchAdjust, and the 4 below with the ActDlg call in dispatchEdit.
    static const QHash<QString, int> dialogItems = {{"色数", 0}, {"補正", 1}, {"効果", 2}, {"回転", 3}};
    if (sJb == "詳細指定" && dialogItems.contains(sGp))
        return dialogs().contains(dialogItems.value(sGp));
    if (sGp == "画像編集" && sJb == "解像度")
        return dialogs().contains(4);
    return true;
}

void uPcE::pcAct(const QString& sGp, const QString& sJb)
{
    // Set before dispatching because SaveImg reads it: after "Mail" it neither asks for a folder
    // nor adopts the written file as the current one.
    m_lastJb = sJb;
    // The test is on part of the text, so it covers "ﾌｧｲﾙの詳細" as well as each "詳細指定".
    const bool busy = !sJb.contains("詳細") && sJb != "加工";
    if (busy)
        BusyPtr(true);
    // Starts true because only the "詳細指定" branch of dispatchAdjust writes it; for other commands
    // the returned value alone decides.
    bool dlgOk = true;
    const bool applied = dispatch(sGp, sJb, dlgOk);
    // Closing rules, on exact items: a save that wrote the file leaves the image
    // unedited; any command that changed the pixels marks it edited, so that no
    // change can be dropped without the save question.
    if (sGp == "ﾌｧｲﾙ" && (sJb == "上書き保存" || sJb == "名前を付けて保存")) {
        // A cancelled or failed save leaves the edit state as it was, so the changes still count
        // as unsaved.
        if (applied)
            SetEdtMode("読込");
    } else if (dlgOk && applied)
        SetEdtMode("編集");
    if (busy)
        BusyPtr(false);
}

// Carries out one pair; true when the pixels were changed (or, for the saves,
// the file written). Only such commands may answer true.
bool uPcE::dispatch(const QString& g, const QString& j, bool& dlgOk)
{
    if (!IsBuilt(g, j)) {
        emit notBuilt(g, j);
        return false;
    }
    if (g == "ﾌｧｲﾙ")
        return dispatchFile(j);
    if (g == "表示") {
        pcView(j, 0);
        return false;
    }
    if (g == "画像編集")
        return dispatchEdit(j);
    if (g == "ﾘｻｲｽﾞ") {
        static const QStringList items = {"横方向を基準に縮小", "縦方向を基準に縮小", "縦横比率を変えて縮小"};
        // The position in the list is the argument: 0 for width, 1 for height, 2 for a changed
        // ratio. The contains test keeps -1 from reaching ShrinkRng.
        return items.contains(j) && ShrinkRng(int(items.indexOf(j)));
    }
    if (g == "綴じ込み")
        return JoinImg(j == "横方向" ? 0 : 1);
    if (g == "色数" || g == "補正" || g == "効果" || g == "回転")
        return dispatchAdjust(g, j, dlgOk);
    if (g == "色反転")
        return ColRev(j);
    if (g == "彩度")
        return Saido(j);
    if (g == "明度")
        return Meido(j);
    if (g == "JPG") {
        JpgQlty();
        return false;
    }
    if (g == "編集更新") {
        static const QStringList modes = {"確認有", "確認無", "自動更新"};
        // Stored as 0, 1 or 2 by position; an unknown item leaves the current mode alone.
        if (modes.contains(j))
            m_upd = int(modes.indexOf(j));
        return false;
    }
    if (g == "編集状態") {
        SetEdtMode(j);
        return false;
    }
    if (g == "範囲")
        return dispatchRange(j);
    if (g == "拡大")
        pcZoom(j);
    else if (g == "ﾏｳｽﾄﾞﾗｯｸﾞ")
        MouseMd(j);
    else if (g == "ﾊﾟﾝｳｨﾝﾄﾞｳ")
        PanWin(j);
    return false;
}

bool uPcE::dispatchFile(const QString& j)
{
    // An empty name makes pcOpen and save-as show their file dialogs. With rct false SaveImg
    // writes the whole picture even when a range is selected.
    QString none;
    bool rct = false;
    if (j == "新規作成")
        pcNew();
    else if (j == "ﾌｧｲﾙを開く")
        pcOpen(1, none, false);
    else if (j == "上書き保存")
        return SaveImg(0, none, rct, false);
    else if (j == "名前を付けて保存")
        return SaveImg(1, none, rct, false);
    else if (j == "複写して新規")
        CpyNew();
    else if (j == "連番をつけて作業ﾌｫﾙﾀﾞに複写" || j == "連番をつけて保存")
        SaveTmpNo();
    else if (j == "ﾌｧｲﾙの詳細")
        FileInfo();
    else if (j == "ｽｷｬﾅｰから読込")
        TwAcq();
    else if (j == "ｽｷｬﾝｿｰｽ")
        TwSrc();
    else if (j == "印刷設定")
        PrnSet();
    else if (j == "印刷")
        PrnOut();
    else if (j == "初期化")
        ImgReset();
    // False also after a new or opened picture: those methods set the state to "読込" themselves,
    // and true would make pcAct mark the picture edited at once.
    return false;
}

bool uPcE::dispatchEdit(const QString& j)
{
    if (j == "読込時に戻す") {
        // A copy, because pcOpen writes the chosen path into its argument when that is empty. The
        // 0 skips the save question.
        QString f = m_file;
        pcOpen(0, f, false);
    } else if (j == "編集を一つ戻す")
        UndoPop();
    else if (j == "ﾄﾘﾐﾝｸﾞ")
        return TrimRng();
    else if (j == "ﾂｰﾙﾊﾞｰを表示") {
        // Closing the tool window notifies the control, which then hides it.
        if (m_tbar && m_toolbar)
            m_toolbar->close();
        else
            ShwTBar(true);
    } else if (j == "画像枠を追加")
        return AddFrame();
    else if (j == "ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ" || j == "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから新規") {
        // The folder browser must not react to what the exchange does meanwhile.
        const bool old = gBusy;
        gBusy = true;
        if (j == "ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ")
            CpyClp();
        else
            NewClp();
        // Puts back the earlier value rather than false, so a busy state set by a caller survives.
        gBusy = old;
    } else if (j == "解像度") {
        bool ok = false;
        ActDlg(4, ok);
    }
    return false;
}

bool uPcE::dispatchAdjust(const QString& g, const QString& j, bool& dlgOk)
{
    if (j == "詳細指定") {
        static const QHash<QString, int> choice = {{"色数", 0}, {"補正", 1}, {"効果", 2}, {"回転", 3}};
        bool ok = false;
        const bool shown = ActDlg(choice.value(g), ok);
        // Passed out separately from the result; pcAct marks the picture edited only when both are
        // true.
        dlgOk = ok;
        return shown && ok;
    }
    if (g == "色数") {
        // Codes are bits per pixel, with greys multiplied by ten to tell them from colour: 8-bit
        // colour is 8, 8-bit grey 80. DepthCodeOf builds its codes the same way.
        static const QHash<QString, int> codes = {{"白黒", 1},        {"16色(4bit)", 4},  {"ｸﾞﾚ-(4bit)", 40},
                                                  {"256色(8bit)", 8}, {"ｸﾞﾚ-(8bit)", 80}, {"16ﾋﾞｯﾄ", 16},
                                                  {"24ﾋﾞｯﾄ", 24},     {"32ﾋﾞｯﾄ", 32}};
        return codes.contains(j) && CnvBit(codes.value(j));
    }
    if (g == "回転")
        return Rotate(j);
    // Both "補正" and "効果" arrive here, and only the item is passed on, so item texts must stay
    // distinct across the two groups.
    return pcHosei(j);
}

bool uPcE::dispatchRange(const QString& j)
{
    if (j == "範囲のｸﾘｱ")
        ClrRng();
    else if (j == "範囲の登録")
        HaniReg();
    else if (j == "X-Y変換")
        HaniXY();
    else if (j == "相対" || j == "ﾏｰｶｰ") {
        HaniEmph(j == "ﾏｰｶｰ");
        // The answer comes from the member m_ret, since the call above is not used for a return
        // value.
        return m_ret;
    } else
        HaniSlct(j);
    return false;
}

void uPcE::JpgQlty()
{
    const QString a = Prompt::InputBox("JPEGの品質(20~100)を入力", "JPG", QString::number(m_jpg));
    const int v = Vb::toInt32(Vb::val(a));
    if (v == 0)
        return;
    // Out-of-range input is pulled to the nearest limit: 5 becomes 20 and 150 becomes 100. Zero
    // has already returned above and keeps the old quality.
    m_jpg = std::clamp(v, 20, 100);
}
