#include "imageapp/ppPic.h"

#include "imageapp/Usr.h"
#include "imageedit/uPcE.h"

#include <QMenu>

namespace {
// The caption before its access-key suffix is the command item.
QString bare(QString s)
{
    Usr::CutAt(s, "(&");
    return s;
}
} // namespace

ppPic::ppPic(QObject* parent) : QObject(parent)
{
    build();
    StBuilt();
}

ppPic::~ppPic() { qDeleteAll(m_top); }

QAction* ppPic::item(QMenu* m, const QString& caption, const QString& group, const QString& cmd)
{
    if (caption == "-")
        return m->addSeparator();
    QAction* a = m->addAction(caption);
    a->setData(QStringList{group, cmd.isEmpty() ? bare(caption) : cmd});
    connect(a, &QAction::triggered, this, [this, a] {
        const QStringList d = a->data().toStringList();
        sGrp = d.value(0);
        sCap = d.value(1);
    });
    m_all << a;
    return a;
}

QMenu* ppPic::sub(QMenu* m, const QString& caption) { return m->addMenu(caption); }

void ppPic::build()
{
    m_top.resize(Settings + 1);
    for (int i = 0; i <= Settings; ++i)
        m_top[i] = new QMenu();

    QMenu* r = m_top[Ret];
    item(r, "現在の選択範囲の画像を取り込んで終了", "取込", "範囲");
    item(r, "画像を取り込んで終了", "取込", "選択");
    item(r, "画像を取り込んで終了(256色指定)", "取込", "選択256");
    item(r, "-", "");
    item(r, "画像は取り込まず閉じる", "取込", "非選択");

    QMenu* f = m_top[File];
    item(f, "新規作成(&N)", "ﾌｧｲﾙ");
    item(f, "ﾌｧｲﾙを開く(&O)", "ﾌｧｲﾙ");
    item(f, "ｽｷｬﾅｰから読込", "ﾌｧｲﾙ");
    item(f, "-", "");
    item(f, "上書き保存(&S)", "ﾌｧｲﾙ");
    item(f, "名前を付けて保存(&A)", "ﾌｧｲﾙ");
    item(f, "別名保存(詳細指定)", "ﾌｧｲﾙ");
    item(f, "-", "");
    item(f, "複写して新規", "ﾌｧｲﾙ")->setEnabled(false);
    item(f, "-", "");
    QMenu* wk = sub(f, "作業ﾌｫﾙﾀﾞ");
    for (const char* c : {"連番をつけて保存", "ｴｸｽﾌﾟﾛｰﾗｰで開く", "ﾂﾘｰﾋﾞｰｭｰにｾｯﾄ"})
        item(wk, c, "作業");
    item(f, "-", "");
    item(f, "印刷設定(&U)", "ﾌｧｲﾙ");
    item(f, "印刷(&P)", "ﾌｧｲﾙ");
    m_fileEnd << item(f, "-", "") << item(f, "ﾌｧｲﾙの詳細", "ﾌｧｲﾙ");
    item(f, "-", "");
    item(f, "終了(&X)", "ﾌｧｲﾙ");

    QMenu* d = m_top[Folder];
    item(d, "ﾂﾘｰを表示(ﾘｽﾄ)", "ﾂﾘｰ", "表示F");
    item(d, "ﾂﾘｰを表示(ｻﾑﾈｲﾙ)", "ﾂﾘｰ", "表示T");
    item(d, "ﾂﾘｰを非表示にする", "ﾂﾘｰ", "非表示");
    item(d, "-", "");
    item(d, "再表示", "ﾂﾘｰ", "再表示");
    item(d, "-", "");
    item(d, "ﾌｫﾙﾀﾞの参照", "ﾂﾘｰ", "参照");
    item(d, "-", "");
    item(d, "現在のﾌｫﾙﾀﾞをｴｸｽﾌﾟﾛｰﾗｰで開く", "ﾂﾘｰ", "開く");

    QMenu* e = m_top[Edit];
    m_retB << item(e, "現在の選択範囲の画像を取り込んで終了", "取込", "範囲")
           << item(e, "画像を取り込んで終了", "取込", "選択")
           << item(e, "画像を取り込んで終了(256色指定)", "取込", "選択256") << item(e, "-", "");
    item(e, "読込時に戻す", "画像編集");
    item(e, "編集を一つ戻す", "画像編集");
    item(e, "-", "");
    item(e, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ", "画像編集");
    item(e, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから新規", "画像編集");
    item(e, "-", "");
    QMenu* hani = sub(e, "選択範囲");
    m_hnEx = item(hani, "?", "範囲");
    m_hnExSep = item(hani, "-", "");
    m_hnEx->setVisible(false);
    m_hnExSep->setVisible(false);
    m_haniMenu = hani;
    m_haniSep = item(hani, "-", "");
    m_haniSep->setVisible(false);
    for (const char* c : {"範囲の登録", "範囲のｸﾘｱ", "-", "X-Y変換"})
        item(hani, c, "範囲");
    QMenu* emph = sub(hani, "選択範囲を強調");
    item(emph, "相対", "範囲");
    item(emph, "ﾏｰｶｰ", "範囲");
    item(e, "-", "");
    item(e, "ﾄﾘﾐﾝｸﾞ", "画像編集");
    QMenu* rs = sub(e, "ﾘｻｲｽﾞ");
    for (const char* c : {"横方向を基準に縮小", "縦方向を基準に縮小", "-", "縦横比率を変えて縮小"})
        item(rs, c, "ﾘｻｲｽﾞ");
    QMenu* tj = sub(e, "綴じ込み");
    item(tj, "横方向", "綴じ込み");
    item(tj, "縦方向", "綴じ込み");
    item(e, "-", "");
    QMenu* col = sub(e, "色数");
    for (const char* c : {"白黒", "16色(4bit)", "ｸﾞﾚ-(4bit)", "256色(8bit)", "ｸﾞﾚ-(8bit)", "16ﾋﾞｯﾄ", "24ﾋﾞｯﾄ", "32ﾋﾞｯﾄ", "-", "詳細指定"})
        item(col, c, "色数");
    QMenu* rot = sub(e, "回転");
    for (const char* c : {"左右反転", "上下反転", "-", "右90度", "右180度", "左90度", "左180度", "-", "詳細指定"})
        item(rot, c, "回転");
    QMenu* hs = sub(e, "補正");
    for (const char* c : {"ﾉｲｽﾞの除去", "淵を滑らかに", "ぼかし", "ｼｬ-ﾌﾟ", "ｽﾌﾟﾗｲﾝ補正"})
        item(hs, c, "補正");
    QMenu* md = sub(hs, "明度");
    for (const char* c : {"明るく", "やや明るく", "やや暗く", "暗く"})
        item(md, c, "明度");
    QMenu* sd = sub(hs, "彩度");
    for (const char* c : {"鮮やか", "やや鮮やか", "やや淡く", "淡く"})
        item(sd, c, "彩度");
    item(hs, "-", "");
    item(hs, "詳細指定", "補正");
    QMenu* kk = sub(e, "効果");
    for (const char* c : {"ｴﾝﾎﾞｽ", "ﾓｻﾞｲｸ", "輪郭", "ﾓｰｼｮﾝ", "波", "波紋", "渦巻", "ﾚﾝｽﾞ", "ｷｬﾝﾊﾞｽ"})
        item(kk, c, "効果");
    QMenu* cr = sub(kk, "色反転");
    for (const char* c : {"Red", "Green", "Blue", "Red Green Blue"})
        item(cr, c, "色反転");
    item(kk, "-", "");
    item(kk, "詳細指定", "効果");
    item(e, "ﾂｰﾙﾊﾞｰを表示", "画像編集")->setCheckable(true);
    item(e, "-", "");
    item(e, "解像度", "画像編集");
    item(e, "-", "");
    QMenu* zm = sub(e, "ｽﾞｰﾑ");
    for (const char* c : {" 50%", " 60%", " 70%", " 80%", " 90%", "100%", "150%", "200%", "300%", "500%", "750%", "1000%"})
        item(zm, c, "拡大");
    item(e, "画像枠を追加", "画像編集");
    item(e, "-", "");
    QAction* pan = m_top[Edit]->addAction("ﾊﾟﾝｳｨﾝﾄﾞｳの表示");
    pan->setCheckable(true);
    connect(pan, &QAction::triggered, this, [this](bool on) {
        sGrp = "ﾊﾟﾝｳｨﾝﾄﾞｳ";
        sCap = on ? "表示" : "非表示";
    });

    QMenu* s = m_top[Settings];
    QMenu* upd = sub(s, "更新確認等");
    item(upd, "変更画像を閉じる時には更新確認", "編集更新", "確認有");
    item(upd, "変更画像を閉じる時も確認等はしない", "編集更新", "確認無");
    item(upd, "変更画像を閉じる時には自動的に更新する", "編集更新", "自動更新");
    item(upd, "-", "");
    item(upd, "ﾌｧｲﾙ行選択(Enter Clik)時に読込む", "行指定", "選択時");
    item(upd, "ﾌｧｲﾙ行移動と同時に読込む", "行指定", "移動時");
    QMenu* disp = sub(s, "表示");
    for (const char* c : {"ｽｹｰﾙ", "実寸", "横合わせ", "縦合わせ", "ｽﾄﾚｯﾁ"})
        item(disp, c, "表示");
    QMenu* mouse = sub(s, "ﾏｳｽﾄﾞﾗｯｸﾞ");
    for (const char* c : {"矩形選択", "位置移動", "拡大縮小"})
        item(mouse, c, "ﾏｳｽﾄﾞﾗｯｸﾞ");
    QMenu* th = sub(s, "ｻﾑﾈｲﾙ");
    QMenu* where = sub(th, "保存場所");
    item(where, "各ﾌｫﾙﾀﾞの直下", "ｻﾑﾈｲﾙ", "直下");
    item(where, "専用のﾌｫﾙﾀﾞ(\\Thmb)に保存", "ｻﾑﾈｲﾙ", "専用");
    item(th, "不要なｻﾑﾈｲﾙの削除", "ｻﾑﾈｲﾙ");
    for (QAction* a : m_all) {
        const QString g = a->data().toStringList().value(0);
        if (g == "編集更新" || g == "行指定" || g == "表示" || g == "ﾏｳｽﾄﾞﾗｯｸﾞ"
            || (g == "ｻﾑﾈｲﾙ" && a->data().toStringList().value(1) != "不要なｻﾑﾈｲﾙの削除"))
            a->setCheckable(true);
    }
}

QMenu* ppPic::Top(int menu) const { return menu >= 0 && menu < m_top.size() ? m_top[menu] : nullptr; }

void ppPic::StBuilt()
{
    // An item whose command the editor cannot carry out yet is disabled, never silent.
    for (QAction* a : m_all) {
        const QStringList d = a->data().toStringList();
        const bool built = uPcE::IsBuilt(d.value(0), d.value(1));
        if (!built) {
            a->setEnabled(false);
            m_offUnbuilt.insert(a);
        } else if (m_offUnbuilt.remove(a))
            a->setEnabled(true);
    }
}

void ppPic::PopUp(QWidget*, int menu, const QPoint& at)
{
    sGrp.clear();
    sCap.clear();
    StBuilt();
    if (QMenu* m = Top(menu))
        m->exec(at);
}

void ppPic::prShwRetB(bool bShw)
{
    for (QAction* a : m_retB)
        a->setVisible(bShw);
}

void ppPic::prFileEnd(bool bShw)
{
    for (QAction* a : m_fileEnd)
        a->setVisible(bShw);
}

void ppPic::StHnEx(const QString& caption)
{
    m_hnEx->setText(caption.isEmpty() ? "?" : caption);
    m_hnEx->setData(QStringList{"範囲", caption});
    m_hnEx->setVisible(!caption.isEmpty());
    m_hnExSep->setVisible(!caption.isEmpty());
}

void ppPic::StHani(const QStringList& caps)
{
    for (QAction* a : m_hani) {
        m_all.removeAll(a);
        delete a;
    }
    m_hani.clear();
    for (const QString& c : caps) {
        QAction* a = item(m_haniMenu, QString(c).replace("&", "&&"), "範囲", c);   // a name's "&" is no shortcut
        m_haniMenu->removeAction(a);
        m_haniMenu->insertAction(m_haniSep, a);
        m_hani << a;
    }
    m_haniSep->setVisible(!caps.isEmpty());
}

QStringList ppPic::Hani() const
{
    QStringList caps;
    for (QAction* a : m_hani)
        caps << a->data().toStringList().value(1);
    return caps;
}

QString ppPic::HnEx() const { return m_hnEx->isVisible() ? m_hnEx->text() : QString(); }

void ppPic::checkOne(const QString& group, const QString& cmd)
{
    for (QAction* a : m_all) {
        const QStringList d = a->data().toStringList();
        if (d.value(0) == group)
            a->setChecked(d.value(1) == cmd);
    }
}

void ppPic::SetParam(int iUpd, bool bSlcEnt, const QString& sScale, int iMouse, bool bTmbDr)
{
    static const QStringList upd{"確認有", "確認無", "自動更新"};
    static const QStringList mouse{"矩形選択", "位置移動", "拡大縮小"};
    checkOne("編集更新", upd.value(iUpd, upd.first()));
    checkOne("行指定", bSlcEnt ? "選択時" : "移動時");
    checkOne("表示", sScale.isEmpty() ? "ｽｹｰﾙ" : sScale);
    checkOne("ﾏｳｽﾄﾞﾗｯｸﾞ", mouse.value(iMouse, mouse.first()));
    checkOne("ｻﾑﾈｲﾙ", bTmbDr ? "直下" : "専用");
}

void ppPic::prEdtMode(const QString& sMd) { m_edtMode = sMd; }

QVector<QPair<QString, QString>> ppPic::Pairs() const
{
    QVector<QPair<QString, QString>> out;
    for (QAction* a : m_all) {
        const QStringList d = a->data().toStringList();
        out.append({d.value(0), d.value(1)});
    }
    return out;
}
