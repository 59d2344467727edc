/*
 * Builds the menus of two windows from static tables, then greys and ticks their items to suit the
 * current state. Build picks the kTops entries of one window and fill turns their rows into
 * actions, recursing into submenus. Each action carries the address of its row and, where the row
 * names a group, the group and item pair that a choice stands for. Choices come back through the
 * onChoice callback. Apply later finds the rows again with RowOf and sets the actions from a
 * State; nothing here watches that State, so Apply has to be called again when it changes.
 */
#include "imageapp/MenuTable.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace MenuTable {
namespace {
// Group names written often enough in the tables to be worth a short form. They are the first half
// of the pair sent on a choice, so their text must match what ImgCmd looks up.
constexpr const char* F = "ﾌｧｲﾙ";
constexpr const char* E = "画像編集";
constexpr const char* H = "範囲";
constexpr const char* X = nullptr; // no shortcut, or the caption is the item
using R = Rule;

// ---- submenus shared by both windows ----
const Row kEmph[] = {
    {"mnEmph", 0, "相対", X, H},
    {"mnEmph", 1, "ﾏｰｶｰ", X, H},
};
// Serves both windows: the rows marked Main or Second are left out of the other one. 選択範囲を強調 is a
// submenu that also has a group, and with OpenStores its pair is sent each time the submenu opens.
const Row kHani[] = {
    {"mnHnEx", 0, "?", X, H, X, Hidden, R::None, 0, Main},
    {"mnHnEx", 1, "-", X, X, X, Hidden, R::None, 0, Main},
    {"mnHaniUs", 0, "?", X, H, X, Hidden | Dynamic},
    {"mnHani", 0, "-", X, X, X, Hidden},
    {"mnHani", 1, "範囲の登録", X, H},
    {"mnHani", 2, "範囲のｸﾘｱ", X, H, X, 0, R::Rect},
    {"mnHani", 3, "-", X, X, X, 0, R::None, 0, Second},
    {"mnHani", 4, "現在のｻｲｽﾞを保存", X, H, X, 0, R::Rect, 0, Second},
    {"mnHani", 5, "前回のｻｲｽﾞを呼出", X, H, X, Off, R::None, 0, Second},
    {"mnHani", 6, "-"},
    {"mnHani", 7, "選択範囲を拡大", X, H, X, 0, R::Rect},
    {"mnHani", 8, "選択範囲を強調", X, H, X, Parent | OpenStores, R::Rect, 0, Both, kEmph},
    {"mnHani", 9, "X-Y変換", X, H, X, 0, R::Rect},
};
// No item is given, so the caption itself is sent as the item; rewording a caption here changes
// the command.
const Row kResize[] = {
    {"mnResize", 0, "横方向を基準に縮小", X, "ﾘｻｲｽﾞ"},
    {"mnResize", 1, "縦方向を基準に縮小", X, "ﾘｻｲｽﾞ"},
    {"mnResize", 2, "-"},
    {"mnResize", 3, "縦横比率を変えて縮小", X, "ﾘｻｲｽﾞ"},
};
const Row kToj[] = {
    {"mnToj", 0, "横方向", X, "綴じ込み"},
    {"mnToj", 1, "縦方向", X, "綴じ込み"},
};
// The value after R::Bits is compared with State::bit to place the tick. The grey kinds use 40 and
// 80 so that they differ from 4 and 8: with a bit of 80 only ｸﾞﾚ-(8bit) is ticked, not 256色(8bit).
const Row kColor[] = {
    {"mnColor", 0, "白黒", X, "色数", X, Checkable, R::Bits, 1},
    {"mnColor", 1, "16色(4bit)", X, "色数", X, Checkable, R::Bits, 4},
    {"mnColor", 2, "ｸﾞﾚ-(4bit)", X, "色数", X, Checkable, R::Bits, 40},
    {"mnColor", 3, "256色(8bit)", X, "色数", X, Checkable, R::Bits, 8},
    {"mnColor", 4, "ｸﾞﾚ-(8bit)", X, "色数", X, Checkable, R::Bits, 80},
    {"mnColor", 5, "16ﾋﾞｯﾄ", X, "色数", X, Checkable, R::Bits, 16},
    {"mnColor", 6, "24ﾋﾞｯﾄ", X, "色数", X, Checkable, R::Bits, 24},
    {"mnColor", 7, "32ﾋﾞｯﾄ", X, "色数", X, Checkable, R::Bits, 32},
    {"mnColor", 8, "-"},
    {"mnColor", 9, "詳細指定", X, "色数"},
};
const Row kRotate[] = {
    {"mnRotate", 0, "左右反転", X, "回転"},
    {"mnRotate", 1, "上下反転", X, "回転"},
    {"mnRotate", 2, "-"},
    {"mnRotate", 3, "右90度", "Ctrl+R", "回転"},
    {"mnRotate", 4, "右180度", X, "回転"},
    {"mnRotate", 5, "左90度", "Ctrl+L", "回転"},
    {"mnRotate", 6, "左180度", X, "回転"},
    {"mnRotate", 7, "-"},
    {"mnRotate", 8, "詳細指定", X, "回転"},
};
const Row kMeido[] = {
    {"mnMeido", 0, "明るく", X, "明度"},
    {"mnMeido", 1, "やや明るく", X, "明度"},
    {"mnMeido", 2, "やや暗く", X, "明度"},
    {"mnMeido", 3, "暗く", X, "明度"},
};
const Row kSaido[] = {
    {"mnSaido", 0, "鮮やか", X, "彩度"},
    {"mnSaido", 1, "やや鮮やか", X, "彩度"},
    {"mnSaido", 2, "やや淡く", X, "彩度"},
    {"mnSaido", 3, "淡く", X, "彩度"},
};
// The second column is part of the object name, not a position. The numbers skip 5 and 8, and
// closing the gaps would rename the actions behind them.
const Row kHosei[] = {
    {"mnHosei", 0, "ﾉｲｽﾞの除去", X, "補正"},
    {"mnHosei", 1, "淵を滑らかに", X, "補正"},
    {"mnHosei", 2, "ぼかし", X, "補正"},
    {"mnHosei", 3, "ｼｬ-ﾌﾟ", X, "補正"},
    {"mnHosei", 4, "ｽﾌﾟﾗｲﾝ補正", X, "補正"},
    {"mnHosei", 6, "明度", X, X, X, Parent, R::None, 0, Both, kMeido},
    {"mnHosei", 7, "彩度", X, X, X, Parent, R::None, 0, Both, kSaido},
    {"mnHosei", 9, "-"},
    {"mnHosei", 10, "詳細指定", X, "補正"},
};
const Row kColRev[] = {
    {"mnColRev", 0, "Red", X, "色反転"},
    {"mnColRev", 1, "Green", X, "色反転"},
    {"mnColRev", 2, "Blue", X, "色反転"},
    {"mnColRev", 3, "Red Green Blue", X, "色反転"},
};
const Row kKouka[] = {
    {"mnKouka", 0, "ｴﾝﾎﾞｽ", X, "効果"},
    {"mnKouka", 1, "ﾓｻﾞｲｸ", X, "効果"},
    {"mnKouka", 2, "輪郭", X, "効果"},
    {"mnKouka", 3, "ﾓｰｼｮﾝ", X, "効果"},
    {"mnKouka", 4, "波", X, "効果"},
    {"mnKouka", 5, "波紋", X, "効果"},
    {"mnKouka", 6, "渦巻", X, "効果"},
    {"mnKouka", 7, "ﾚﾝｽﾞ", X, "効果"},
    {"mnKouka", 8, "ｷｬﾝﾊﾞｽ", X, "効果"},
    {"mnKouka", 9, "色反転", X, X, X, Parent, R::None, 0, Both, kColRev},
    {"mnKouka", 10, "-"},
    {"mnKouka", 11, "詳細指定", X, "効果"},
};
// The leading blank of " 50%" to " 90%" is sent with the item, since Bare cuts only at "(&";
// whoever reads the pair has to expect it.
const Row kZoom[] = {
    {"mnZoom", 0, " 50%", X, "拡大"}, {"mnZoom", 1, " 60%", X, "拡大"},  {"mnZoom", 2, " 70%", X, "拡大"},
    {"mnZoom", 3, " 80%", X, "拡大"}, {"mnZoom", 4, " 90%", X, "拡大"},  {"mnZoom", 5, "100%", X, "拡大"},
    {"mnZoom", 6, "150%", X, "拡大"}, {"mnZoom", 7, "200%", X, "拡大"},  {"mnZoom", 8, "300%", X, "拡大"},
    {"mnZoom", 9, "500%", X, "拡大"}, {"mnZoom", 10, "750%", X, "拡大"}, {"mnZoom", 11, "1000%", X, "拡大"},
};
// The first row starts ticked. These rows have no rule, so Apply leaves their ticks as they are.
const Row kDisp[] = {
    {"mnDisp", 0, "ｽｹｰﾙ", X, "表示", X, Checkable | Checked | Radio},
    {"mnDisp", 1, "実寸", X, "表示", X, Checkable | Radio},
    {"mnDisp", 2, "横合わせ", X, "表示", X, Checkable | Radio},
    {"mnDisp", 3, "縦合わせ", X, "表示", X, Checkable | Radio},
    {"mnDisp", 4, "ｽﾄﾚｯﾁ", X, "表示", X, Checkable | Radio},
};
// The second window's view submenu only shows the marks: it sends nothing.
const Row kDispQuiet[] = {
    {"mnDisp", 0, "ｽｹｰﾙ", X, X, X, Checkable | Checked | Radio}, {"mnDisp", 1, "実寸", X, X, X, Checkable | Radio},
    {"mnDisp", 2, "横合わせ", X, X, X, Checkable | Radio},       {"mnDisp", 3, "縦合わせ", X, X, X, Checkable | Radio},
    {"mnDisp", 4, "ｽﾄﾚｯﾁ", X, X, X, Checkable | Radio},
};
// The captions of the first three are placeholders and hidden at first, so fixed digits are sent
// instead; ImgCmd routes APR by these digits, whatever the caption says.
const Row kApr[] = {
    {"mnApr", 0, "?", X, "APR", "0", Hidden},       {"mnApr", 1, "?", X, "APR", "1", Hidden},
    {"mnApr", 2, "?", X, "APR", "2", Hidden},       {"mnApr", 3, "-"},
    {"mnApr", 4, "画像ｴﾃﾞｨﾀの登録", X, "APR", "4"},
};

// ---- the main window's menu form ----
const Row kRet[] = {
    {"mnRet", 0, "現在の選択範囲の画像を取り込んで終了", X, "取込", "範囲"},
    {"mnRet", 1, "画像を取り込んで終了", X, "取込", "選択"},
    {"mnRet", 2, "画像を取り込んで終了(256色指定)", X, "取込", "選択256"},
    {"mnRet", 3, "-"},
    {"mnRet", 4, "画像は取り込まず閉じる", X, "取込", "非選択"},
};
const Row kWkf[] = {
    {"mnWkf", 0, "連番をつけて保存", X, "作業", X, 0, R::Picture},
    {"mnWkf", 1, "ｴｸｽﾌﾟﾛｰﾗｰで開く", X, "作業"},
    {"mnWkf", 2, "ﾂﾘｰﾋﾞｰｭｰにｾｯﾄ", X, "作業"},
};
// Shares its first three captions with the table above; only the group, 格納 or 作業, tells the
// choices apart. The last row has no rule, so it stays usable when State::store is false and the
// others are grey.
const Row kKkn[] = {
    {"mnKkn", 0, "連番をつけて保存", X, "格納", X, 0, R::Store},
    {"mnKkn", 1, "ｴｸｽﾌﾟﾛｰﾗｰで開く", X, "格納", X, 0, R::Store},
    {"mnKkn", 2, "ﾂﾘｰﾋﾞｰｭｰにｾｯﾄ", X, "格納", X, 0, R::Store},
    {"mnKkn", 3, "-"},
    {"mnKkn", 4, "画像格納の指定", X, "格納"},
};
// Access keys such as "(&N)" are stripped before the item is sent, but "(詳細指定)" is not an access
// key and stays part of it. 複写して新規 starts disabled, yet having a rule, it can be enabled by Apply.
const Row kFileMain[] = {
    {"mnFile", 0, "新規作成(&N)", "Ctrl+N", F},
    {"mnFile", 1, "ﾌｧｲﾙを開く(&O)", "Ctrl+O", F},
    {"mnFile", 2, "ｽｷｬﾅｰから読込", X, F},
    {"mnFile", 3, "-"},
    {"mnFile", 4, "上書き保存(&S)", "F8", F, X, 0, R::Edited},
    {"mnFile", 5, "名前を付けて保存(&A)", X, F, X, 0, R::Picture},
    {"mnFile", 6, "別名保存(詳細指定)", X, F, X, 0, R::Picture},
    {"mnFile", 7, "-"},
    {"mnFile", 8, "ｻﾌﾞﾌｫｰﾑを開く", X, F},
    {"mnFile", 9, "複写して新規", X, F, X, Off, R::Picture},
    {"mnFile", 10, "-"},
    {"mnFile", 11, "作業ﾌｫﾙﾀﾞ", X, X, X, Parent, R::None, 0, Main, kWkf},
    {"mnFile", 12, "格納", X, X, X, Parent, R::None, 0, Main, kKkn},
    {"mnFile", 13, "-"},
    {"mnFile", 14, "印刷設定(&U)", X, F},
    {"mnFile", 15, "印刷(&P)", "Ctrl+P", F, X, 0, R::Picture},
    {"mnFile", 16, "-"},
    {"mnFile", 17, "画像を添付してﾒｰﾙ", "Ctrl+M", F, X, 0, R::Picture},
    {"mnFile", 18, "ﾌｧｲﾙの詳細", X, F, X, 0, R::Picture},
    {"mnFile", 19, "-"},
    {"mnFile", 20, "ﾌｧｲﾙを削除", X, F, X, 0, R::Picture},
    {"mnFile", 21, "-"},
    {"mnFile", 22, "終了(&X)", X, F},
};
// The first row is a hidden placeholder with an empty caption. The mnNwF rows have no item text,
// and the last has no group either, so its action carries no pair and has to be recognized by its
// row or name.
const Row kNwF[] = {
    {"mnFold", 0, "", X, "ﾌｫﾙﾀﾞ指定", X, Hidden | Dynamic},
    {"mnNwF", 0, "作業ﾌｫﾙﾀﾞ", X, "ﾌｫﾙﾀﾞ指定"},
    {"mnNwF", 1, "-"},
    {"mnNwF", 2, "現在のﾌｫﾙﾀﾞを登録"},
};
// The first three rows are ticked by comparing 0, 1 or 2 with State::tree, so at most one shows a
// tick. The item of 画像ﾌｫﾙﾀﾞ is an empty text, not null: its pair, sent when the submenu opens,
// then has an empty second half instead of the caption.
const Row kTree[] = {
    {"mnTree", 0, "ﾂﾘｰを表示(ﾘｽﾄ)", X, "ﾂﾘｰ", "表示F", Checkable, R::Tree, 0},
    {"mnTree", 1, "ﾂﾘｰを表示(ｻﾑﾈｲﾙ)", X, "ﾂﾘｰ", "表示T", Checkable, R::Tree, 1},
    {"mnTree", 2, "ﾂﾘｰを非表示にする", X, "ﾂﾘｰ", "非表示", Checkable, R::Tree, 2},
    {"mnTree", 3, "-"},
    {"mnTree", 5, "再表示", X, "ﾂﾘｰ", "再表示"},
    {"mnTree", 6, "-"},
    {"mnTree", 7, "ﾌｫﾙﾀﾞの参照", X, "ﾂﾘｰ", "参照"},
    {"mnTree", 8, "画像ﾌｫﾙﾀﾞ", X, "ﾂﾘｰ", "", Parent | OpenStores, R::None, 0, Main, kNwF},
    {"mnTree", 9, "大きなｻﾑﾈｲﾙから選択", X, "ﾂﾘｰ", "大ｻﾑﾈｲﾙ"},
    {"mnTree", 10, "-"},
    {"mnTree", 11, "現在のﾌｫﾙﾀﾞをｴｸｽﾌﾟﾛｰﾗｰで開く", X, "ﾂﾘｰ", "開く"},
};
// The mnRetB rows send the same pairs as mnRet but have their own array name, which keeps object
// names apart within the window. A rule on a submenu row greys the whole submenu, whatever the
// rules inside it say.
const Row kEdtMain[] = {
    {"mnRetB", 0, "現在の選択範囲の画像を取り込んで終了", X, "取込", "範囲"},
    {"mnRetB", 1, "画像を取り込んで終了", X, "取込", "選択"},
    {"mnRetB", 2, "画像を取り込んで終了(256色指定)", X, "取込", "選択256"},
    {"mnRetB", 3, "-"},
    {"mnEdt", 0, "読込時に戻す", X, E, X, 0, R::Edited},
    {"mnEdt", 1, "編集を一つ戻す", "Ctrl+Z", E, X, 0, R::Undo},
    {"mnEdt", 2, "-"},
    {"mnEdt", 3, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ", "Ctrl+C", E, X, 0, R::Picture},
    {"mnEdt", 4, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから新規", "Ctrl+V", E, X, 0, R::Clip},
    {"mnEdt", 5, "-"},
    {"mnEdt", 6, "選択範囲", X, X, X, Parent, R::NoTbar, 0, Main, kHani},
    {"mnEdt", 7, "-"},
    {"mnEdt", 8, "ﾄﾘﾐﾝｸﾞ", "Ctrl+T", E, X, 0, R::Rect},
    {"mnEdt", 9, "ﾘｻｲｽﾞ", X, X, X, Parent, R::Rect, 0, Main, kResize},
    {"mnEdt", 11, "綴じ込み", X, X, X, Parent, R::Rect, 0, Main, kToj},
    {"mnEdt", 12, "-"},
    {"mnEdt", 13, "色数", X, X, X, Parent, R::Picture, 0, Main, kColor},
    {"mnEdt", 14, "回転", X, X, X, Parent, R::Picture, 0, Main, kRotate},
    {"mnEdt", 15, "補正", X, X, X, Parent, R::Picture, 0, Main, kHosei},
    {"mnEdt", 16, "効果", X, X, X, Parent, R::Picture, 0, Main, kKouka},
    {"mnEdt", 17, "ﾂｰﾙﾊﾞｰを表示", X, E, X, Checkable, R::Picture},
    {"mnEdt", 18, "-"},
    {"mnEdt", 19, "解像度", X, E, X, 0, R::Picture},
    {"mnEdt", 20, "-"},
    {"mnEdt", 21, "ｽﾞｰﾑ", X, X, X, Parent, R::Picture, 0, Main, kZoom},
    {"mnEdt", 22, "画像ｴﾃﾞｨﾀ", X, X, X, Parent, R::Picture, 0, Main, kApr},
    {"mnEdt", 23, "画像枠を追加", X, E, X, 0, R::Picture},
    {"mnEdt", 24, "-"},
    {"mnEdt", 25, "ﾊﾟﾝｳｨﾝﾄﾞｳの表示", X, "ﾊﾟﾝｳｨﾝﾄﾞｳ", "表示", Checkable | Toggle, R::PanW},
};
// Idle and Recording are opposites, so after Apply starting and ending a recording are never both
// enabled. Before the first Apply the flags alone give the idle state.
const Row kMcr[] = {
    {"mnMcR", 0, "?", X, "ｺﾏﾝﾄﾞ", X, Hidden | Dynamic},
    {"mnMcrS", 0, "-"},
    {"mnMcrS", 1, "記入_開始", X, "ﾏｸﾛ", "開始", 0, R::Idle},
    {"mnMcrS", 2, "記入_終了", X, "ﾏｸﾛ", "終了", Off, R::Recording},
    {"mnMcrS", 3, "修正・削除", X, "ﾏｸﾛ", "修正", 0, R::Idle},
};
// Three separate choices in one menu, told apart by array name and group, each with one row ticked
// at the start.
const Row kUdt[] = {
    {"mnUdt", 0, "変更画像を閉じる時には更新確認", X, "編集更新", "確認有", Checkable | Checked | Radio},
    {"mnUdt", 1, "変更画像を閉じる時も確認等はしない", X, "編集更新", "確認無", Checkable | Radio},
    {"mnUdt", 2, "変更画像を閉じる時には自動的に更新する", X, "編集更新", "自動更新", Checkable | Radio},
    {"mnUdt", 3, "-"},
    {"mnDel", 0, "削除実行前に確認をする", X, "削除前", "確認有", Checkable | Checked | Radio},
    {"mnDel", 1, "削除実行前に確認しない", X, "削除前", "確認無", Checkable | Radio},
    {"mnDel", 2, "-"},
    {"mnLstS", 0, "ﾌｧｲﾙ行選択(Enter Clik)時に読込む", X, "行指定", "選択時", Checkable | Checked | Radio},
    {"mnLstS", 1, "ﾌｧｲﾙ行移動と同時に読込む", X, "行指定", "移動時", Checkable | Radio},
};
const Row kMouse[] = {
    {"mnMouse", 0, "矩形選択", X, "ﾏｳｽﾄﾞﾗｯｸﾞ", X, Checkable | Checked | Radio},
    {"mnMouse", 1, "位置移動", X, "ﾏｳｽﾄﾞﾗｯｸﾞ", X, Checkable | Radio},
    {"mnMouse", 2, "拡大縮小", X, "ﾏｳｽﾄﾞﾗｯｸﾞ", X, Checkable | Radio},
};
// The doubled backslash is C++ notation; the menu shows one.
const Row kTmbFd[] = {
    {"mnTmbFd", 0, "各ﾌｫﾙﾀﾞの直下", X, "ｻﾑﾈｲﾙ", "直下", Checkable | Radio},
    {"mnTmbFd", 1, "専用のﾌｫﾙﾀﾞ(\\Thmb)に保存", X, "ｻﾑﾈｲﾙ", "専用", Checkable | Checked | Radio},
};
const Row kThmb[] = {
    {"mnThmb", 0, "ｻｲｽﾞ等", X, "ｻﾑﾈｲﾙ"},
    {"mnThmb", 1, "保存場所", X, X, X, Parent, R::None, 0, Main, kTmbFd},
    {"mnThmb", 2, "不要なｻﾑﾈｲﾙの削除", X, "ｻﾑﾈｲﾙ"},
};
// The rows for the scan source and the shortcut sit in this menu but send the group ﾌｧｲﾙ, so they
// are carried out like items of the file menu.
const Row kUsr[] = {
    {"mnUsr", 0, "更新確認等", X, X, X, Parent, R::None, 0, Main, kUdt},
    {"mnUsr", 1, "表示", X, X, X, Parent, R::None, 0, Main, kDisp},
    {"mnUsr", 2, "ﾏｳｽﾄﾞﾗｯｸﾞ", X, X, X, Parent, R::None, 0, Main, kMouse},
    {"mnUsr", 3, "ｻﾑﾈｲﾙ", X, X, X, Parent, R::None, 0, Main, kThmb},
    {"mnUsr", 4, "JPegの品質", X, "JPG", X, Hidden},
    {"mnUsr", 5, "-"},
    {"mnUsr", 6, "ｽｷｬﾝｿｰｽの選択", X, F, "ｽｷｬﾝｿｰｽ"},
    {"mnUsr", 7, "-"},
    {"mnUsr", 8, "「送る」にｼｮｰﾄｶｯﾄ作成", X, F, "SendTo"},
};
// ImgCmd gives the groups spImg and Cpds to the requester: the window that popped the menu up acts
// on the choice, not the router.
const Row kPed[] = {
    {"mnPed", 0, "画像を更新して閉じる", X, "spImg", "更新"},
    {"mnPed", 1, "編集はｷｬﾝｾﾙして閉じる", X, "spImg", "閉じる"},
};
const Row kCpd[] = {
    {"mnCpd", 0, "切り取り", X, "Cpds"}, {"mnCpd", 1, "ｺﾋﾟｰ", X, "Cpds"},
    {"mnCpd", 2, "貼り付け", X, "Cpds"}, {"mnCpd", 3, "-"},
    {"mnCpd", 4, "削除", X, "Cpds"},
};

// ---- the second window's menu bar ----
const Row kFileSecond[] = {
    {"mnFile", 0, "新規作成", X, F},
    {"mnFile", 1, "ﾌｧｲﾙを開く(&O)", "Ctrl+O", F},
    {"mnFile", 2, "ｽｷｬﾅｰから読込", X, F},
    {"mnFile", 3, "-"},
    {"mnFile", 4, "上書き保存(&S)", "F8", F, X, 0, R::Edited},
    {"mnFile", 5, "名前を付けて保存(&A)", X, F, X, 0, R::Picture},
    {"mnFile", 6, "別名保存(詳細指定)", X, F, X, 0, R::Picture},
    {"mnFile", 18, "-"},
    {"mnFile", 19, "終了(&X)", X, F},
};
// Array numbers do not mean the same in both windows: 回転 is mnEdt(12) here and mnEdt(14) in the
// main window. A lookup by object name must therefore know which window it is in. The last row
// borrows the name mnUsr(1) from the settings menu, which this window does not have.
const Row kEdtSecond[] = {
    {"mnEdt", 0, "読込時に戻す", X, E, X, 0, R::Edited},
    {"mnEdt", 1, "編集を一つ戻す", "Ctrl+Z", E, X, 0, R::Undo},
    {"mnEdt", 2, "-"},
    {"mnEdt", 3, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ", "Ctrl+C", E, X, 0, R::Picture},
    {"mnEdt", 4, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから新規", "Ctrl+V", E, X, 0, R::Clip},
    {"mnEdt", 5, "-"},
    {"mnEdt", 6, "選択範囲", X, X, X, Parent, R::NoTbar, 0, Second, kHani},
    {"mnEdt", 7, "-"},
    {"mnEdt", 8, "ﾄﾘﾐﾝｸﾞ", "Ctrl+T", E, X, 0, R::Rect},
    {"mnEdt", 9, "ﾘｻｲｽﾞ", X, X, X, Parent, R::Rect, 0, Second, kResize},
    {"mnEdt", 11, "綴じ込み", X, X, X, Parent, R::Rect, 0, Second, kToj},
    {"mnEdt", 12, "回転", X, X, X, Parent, R::Picture, 0, Second, kRotate},
    {"mnEdt", 13, "-"},
    {"mnEdt", 14, "色数", X, X, X, Parent, R::Picture, 0, Second, kColor},
    {"mnEdt", 15, "補正", X, X, X, Parent, R::Picture, 0, Second, kHosei},
    {"mnEdt", 16, "効果", X, X, X, Parent, R::Picture, 0, Second, kKouka},
    {"mnEdt", 17, "ﾂｰﾙﾊﾞｰを表示", X, E, X, Checkable, R::Picture},
    {"mnEdt", 18, "-"},
    {"mnEdt", 19, "解像度", X, E, X, 0, R::Picture},
    {"mnEdt", 20, "-"},
    {"mnEdt", 21, "ｽﾞｰﾑ", X, X, X, Parent, R::Picture, 0, Second, kZoom},
    {"mnUsr", 1, "表示", X, X, X, Parent, R::None, 0, Second, kDispQuiet},
};

// The number identifies a menu within its window and becomes its mnJb name; 1 and 3 occur once for
// each window, so it is unique only together with the window.
const Top kTops[] = {
    {0, "取込", kRet, Main, true},          {1, "ﾌｧｲﾙ", kFileMain, Main, true},
    {2, "ﾌｫﾙﾀﾞ", kTree, Main, true},        {3, "画像編集", kEdtMain, Main, true},
    {4, "ﾏｸﾛ", kMcr, Main, false},          {5, "設定", kUsr, Main, false},
    {10, "画像", kPed, Main, true},         {12, "操作", kCpd, Main, false},
    {1, "ﾌｧｲﾙ", kFileSecond, Second, true}, {3, "画像編集", kEdtSecond, Second, true},
};

// Adds the rows meant for this window to the menu, in table order. A row becomes a separator, a
// submenu or a plain item, and all three then pass through the same naming and flag steps at the
// end of the loop.
void fill(QMenu* menu, std::span<const Row> rows, Win win, QObject* owner, Built& out,
          const std::function<void(QAction*)>& onChoice)
{
    for (const Row& r : rows) {
        // win is a bit mask, so a row marked Both passes for either window.
        if (!(r.win & win))
            continue;
        const QString cap = QString::fromUtf8(r.caption);
        QAction* a = nullptr;
        if (cap == "-") {
            // Separators also get a name and a row, so that code can find and show or hide them
            // like items.
            a = menu->addSeparator();
        } else if (r.flags & Parent) {
            QMenu* sub = menu->addMenu(cap);
            a = sub->menuAction();
            // The submenu is filled before its own action is recorded, so in out.actions the
            // children stand ahead of their parent.
            fill(sub, r.sub, win, owner, out, onChoice);
            // A submenu's own action is not connected to triggered; opening it is the only way its
            // pair reaches onChoice. With owner as the context, the connection ends when owner is
            // destroyed.
            if (r.flags & OpenStores)
                QObject::connect(sub, &QMenu::aboutToShow, owner, [a, onChoice] { onChoice(a); });
        } else {
            a = menu->addAction(cap);
            if (r.key)
                a->setShortcut(QKeySequence(QString::fromUtf8(r.key)));
            // The keys belong to the windows; the menus only show them.
            a->setShortcutContext(Qt::WidgetShortcut);
            QObject::connect(a, &QAction::triggered, owner, [a, onChoice] { onChoice(a); });
        }
        // Gives names such as "mnFile(4)", the array and number from the table.
        a->setObjectName(QString::fromUtf8(r.arr) + "(" + QString::number(r.index) + ")");
        // Only the address is kept. It stays valid because the tables live as long as the program;
        // a row copied to a local variable would leave it dangling.
        a->setProperty("row", QVariant::fromValue(static_cast<const void*>(&r)));
        // "ﾌｧｲﾙを開く(&O)" without an item gives the pair "ﾌｧｲﾙ" and "ﾌｧｲﾙを開く". Without a group there
        // is no pair, and Apply then skips its question to built.
        if (r.group)
            a->setData(QStringList{QString::fromUtf8(r.group), r.item ? QString::fromUtf8(r.item) : Bare(cap)});
        // Any of the three flags makes the item checkable. No action group is set up, so clicking
        // one Radio row does not untick its neighbours; that is left to the code that handles the
        // choice.
        a->setCheckable(r.flags & (Checkable | Radio | Toggle));
        a->setChecked(r.flags & Checked);
        a->setEnabled(!(r.flags & Off));
        a->setVisible(!(r.flags & Hidden));
        out.actions << a;
    }
}

// Answers for rules that switch an item on or off. Tree and Bits would end in the default, but
// Apply deals with them before it calls this, as it does with None.
bool ruleOn(Rule rule, const State& s)
{
    switch (rule) {
    case Rule::Edited:
        return s.edtP;
    case Rule::Picture:
        return s.exPc;
    case Rule::Undo:
        return s.undo;
    case Rule::Clip:
        return s.clip;
    case Rule::NoTbar:
        return !s.tbar;
    case Rule::Rect:
        return s.rect;
    case Rule::PanW:
        // Needs both flags: with pnW set but exPc false the item stays grey.
        return s.exPc && s.pnW;
    case Rule::Store:
        return s.store;
    case Rule::Idle:
        return !s.recording;
    case Rule::Recording:
        return s.recording;
    default:
        return true;
    }
}
} // namespace

QString Bare(const QString& caption)
{
    // Cuts from "(&" to the end, so "終了(&X)" becomes "終了"; a caption without it comes back whole.
    const int at = int(caption.indexOf("(&"));
    return at < 0 ? caption : caption.left(at);
}

// Makes a fresh set of menus at every call. The callback is copied into the connections, so
// whatever it refers to must outlive owner or the menus.
Built Build(Win win, QObject* owner, const std::function<void(QAction*)>& onChoice)
{
    Built out;
    for (const Top& t : kTops) {
        if (!(t.win & win))
            continue;
        // Created without a parent, so the caller has to take ownership through out.tops.
        auto* m = new QMenu();
        m->setTitle(QString::fromUtf8(t.caption));
        m->menuAction()->setObjectName("mnJb(" + QString::number(t.index) + ")");
        fill(m, t.rows, win, owner, out, onChoice);
        out.tops << m;
        // Kept in step with tops: the number at a position belongs to the menu at that position.
        out.indices << t.index;
    }
    return out;
}

const Row* RowOf(const QAction* a)
{
    // An action that did not come from fill has no such property and gives null, just as a null
    // action does; callers must check for it.
    return a ? static_cast<const Row*>(a->property("row").value<const void*>()) : nullptr;
}

// Walks the live menu depth first, each parent ahead of its children, so items added after Build
// are included as well.
QList<QAction*> ActionsOf(QMenu* menu)
{
    QList<QAction*> out;
    for (QAction* a : menu->actions()) {
        out << a;
        if (a->menu())
            out << ActionsOf(a->menu());
    }
    return out;
}

// Works in two ways: Tree and Bits rows only get their tick set, other rows only their enabled
// state. The built callback may be empty; the rules then decide alone.
void Apply(QMenu* menu, const State& st, const std::function<bool(const QString&, const QString&)>& built)
{
    for (QAction* a : ActionsOf(menu)) {
        const Row* r = RowOf(a);
        // Items added from elsewhere have no row and keep the state their maker gave them.
        if (!r || a->isSeparator())
            continue;
        if (r->rule == Rule::Tree || r->rule == Rule::Bits) {
            // With st.tree at 1, the row of value 1 is ticked and those of 0 and 2 are cleared.
            a->setChecked((r->rule == Rule::Tree ? st.tree : st.bit) == r->value);
            continue;
        }
        // A rule decides where there is one; without one an item disabled at
        // start stays so.
        bool on = r->rule == Rule::None ? !(r->flags & Off) : ruleOn(r->rule, st);
        // Empty when the row has no group, which the size test below catches before d[0] and d[1]
        // are read.
        const QStringList d = a->data().toStringList();
        // This can only switch an item off, never on. Submenus and Dynamic rows are not asked
        // about even when they carry a pair, so 選択範囲を強調 depends on its rule alone.
        if (on && d.size() == 2 && !(r->flags & (Parent | Dynamic)) && built)
            on = built(d[0], d[1]);
        // 前回のｻｲｽﾞを呼出 is Off without a rule and so ends up disabled every time, while 記入_終了, Off
        // with the rule Recording, comes on during a recording if built agrees.
        a->setEnabled(on);
    }
}

} // namespace MenuTable
