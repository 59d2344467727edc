/*
 * Searches page texts and shows the hits as top-level nodes whose children are the pages they are
 * placed under. FindTxt rebuilds the tree, and OpnNd reports a node's page together with the last
 * search text, then loads one level of parents on demand. A node carries its key and image number
 * as item data; the key gives the page number and decides which pictures SetOpnImg uses. The
 * layout follows the widget's size only after StSize has been called once.
 */
#include "tree/uTrg.h"

#include "tree/TreeSearch.h"

#include "core/zSvr.h"
#include "tree/WinPlace.h"
#include "tree/uTrXImg.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

constexpr int RKey = Qt::UserRole;
constexpr int RImg = Qt::UserRole + 1;

QString imageKey(int image)
{
    switch (image) {
    case 1:
        return QStringLiteral("tgopn");
    case 2:
        return QStringLiteral("tgcls");
    case 6:
        return QStringLiteral("ndopn");
    case 7:
        return QStringLiteral("ndcls");
    default:
        return QStringLiteral("ndlef");
    }
}

// Enter in the search box searches, whatever modifier keys are held.
class EnterFilter : public QObject {
public:
    // Returning true for Enter keeps the key from the combo box and its line edit, so their own
    // handling of it does not run after the search.
    EnterFilter(QObject* parent, std::function<void()> f) : QObject(parent), m_f(std::move(f)) { }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                m_f();
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_f;
};

} // namespace

uTrg::uTrg(QWidget* parent) : QWidget(parent)
{
    cbFind = new QComboBox(this);
    cbFind->setEditable(true);
    cbFind->setInsertPolicy(QComboBox::NoInsert);
    cmFind = new QPushButton(QStringLiteral("検索"), this);
    trView = new QTreeWidget(this);
    trView->setHeaderHidden(true);
    // The search row starts at y = 2 and is 4 pixels lower than the strip that StSize reserves,
    // which leaves 2 pixels free above and below.
    const int row = WinPlace::px(400, false) - 4;
    cbFind->setGeometry(2, 2, 160, row);
    cmFind->setGeometry(166, 2, 60, row);
    auto* enter = new EnterFilter(this, [this] { FindTxt(); });
    cbFind->installEventFilter(enter);
    cbFind->lineEdit()->installEventFilter(enter);
    connect(cbFind, &QComboBox::activated, this, [this] { FindTxt(); });
    connect(cmFind, &QPushButton::clicked, this, &uTrg::FindTxt);
    connect(trView, &QTreeWidget::itemClicked, this, [this] { OpnNd(); });
    connect(trView, &QTreeWidget::itemActivated, this, [this] { OpnNd(); });
    connect(trView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) { SetOpnImg(it, 2); });
    connect(trView, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* it) { SetOpnImg(it, 1); });
}

// Resets only the record that FindTxt checks before adding an entry; the entries in the combo box
// stay.
void uTrg::cOff() { m_hist = QStringLiteral("."); }

void uTrg::StSize()
{
    const int top = WinPlace::px(400, false);
    trView->setGeometry(0, top, width(), qMax(0, height() - top));
    m_layoutOff = false;
}

void uTrg::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (!m_layoutOff)
        StSize();
}

// The running counter keeps keys distinct when one page appears in several branches: page 12 may
// be "N0-12" and later "N7-12". pageOf reads the part after the dash.
QString uTrg::MakeTgKy(qint32 page, QChar kind)
{
    return QString(kind) + QString::number(m_kyCnt++) + '-' + QString::number(page);
}

qint32 uTrg::pageOf(const QTreeWidgetItem* it)
{
    const QString k = it->data(0, RKey).toString();
    return k.mid(k.indexOf('-') + 1).toInt();
}

int uTrg::imageOf(const QTreeWidgetItem* it) { return it->data(0, RImg).toInt(); }

QTreeWidgetItem* uTrg::addNode(QTreeWidgetItem* parent, const QString& key, const QString& caption, int image)
{
    auto* it = parent ? new QTreeWidgetItem(parent, {caption}) : new QTreeWidgetItem(trView, {caption});
    it->setData(0, RKey, key);
    it->setData(0, RImg, image);
    it->setIcon(0, uTrXImg::icon(imageKey(image)));
    return it;
}

namespace {
// A page's picture: one with a parent to climb to, or one without.
int parentImage(bool hasParent) { return hasParent ? 7 : 3; }
} // namespace

// A placement directly under 0 does not count as a parent, so a page placed only there gets image
// 3.
int uTrg::GetPrImg(qint32 page) const
{
    const int n = zSvr::inst()
                      .R_Val(QStringLiteral("Select Count(*) From tbTree Where noLfP <> 0 And noLfC = ?"), 0, {page})
                      .toInt();
    return parentImage(n > 0);
}

void uTrg::FindTxt()
{
    const QString w = cbFind->currentText().trimmed();
    if (!TreeSearch::bWordsOk(w))
        return;
    m_wd = w;
    // The dots on both sides make this a whole-entry test: with ".abc.def." stored, "abc" is found
    // but "ab" is not.
    if (!m_hist.contains('.' + w + '.')) {
        cbFind->addItem(w);
        m_hist += w + '.';
    }
    // The whole text is one pattern; its own wildcards match themselves.
    QVariantList binds;
    // Contains fills binds along with the condition, so both must go into the same query.
    const QString cond = TreeSearch::Contains(w, binds);
    // Whether each page has a parent to climb to comes with the same read.
    const zAry a = zSvr::inst().R_Ary(
        "Select noDoc, szDoc, Case When Exists (Select 1 From tbTree T Where T.noLfP <> 0 And T.noLfC = msDoc.noDoc)"
        " Then 1 Else 0 End From msDoc Where "
            + cond + " Order By szDoc",
        zBinds(binds));
    trView->clear();
    for (const QVariantList& r : a.rows)
        addNode(nullptr, MakeTgKy(r.value(0).toInt(), 'N'), r.value(1).toString(),
                parentImage(r.value(2).toInt() == 1));
    cbFind->setCurrentText(w);
}

void uTrg::OpnNd()
{
    QTreeWidgetItem* it = trView->currentItem();
    if (!it)
        return;
    emit eShwDoc(QString::number(pageOf(it)), m_wd);
    // Parents are read only while the node has no children, so reopening a loaded node adds no
    // duplicates. A page without parents is queried again each time.
    if (it->childCount() == 0)
        AddPrNds(it);
    trView->setFocus();
}

// Adds one level only; the parents' own parents wait until those nodes are opened. The join leaves
// out a parent number that has no row in msDoc.
void uTrg::AddPrNds(QTreeWidgetItem* it)
{
    const zAry a = zSvr::inst().R_Ary(QStringLiteral("Select T.noLfP, D.szDoc From msDoc D, tbTree T"
                                                     " Where T.noLfP = D.noDoc And T.noLfC = ? Order By T.noLfP"),
                                      {pageOf(it)});
    for (const QVariantList& r : a.rows) {
        const qint32 no = r.value(0).toInt();
        addNode(it, MakeTgKy(no, 'N'), r.value(1).toString(), GetPrImg(no));
    }
}

// The hung page becomes the current node, so following one tag after another builds a path
// downwards. With nodes in the tree but none current, the call does nothing.
void uTrg::tgTree(const QString& sSz, qint32 nNo)
{
    if (trView->topLevelItemCount() == 0) {
        trView->setCurrentItem(addNode(nullptr, MakeTgKy(nNo, 'X'), sSz, 2));
        return;
    }
    QTreeWidgetItem* s = trView->currentItem();
    if (!s)
        return;
    // An existing child is recognised by its caption alone, not by its page number, and is
    // selected instead of being added twice.
    for (int i = 0; i < s->childCount(); ++i)
        if (s->child(i)->text(0) == sSz) {
            trView->setCurrentItem(s->child(i));
            return;
        }
    trView->setCurrentItem(addNode(s, MakeTgKy(nNo, 'X'), sSz, 2));
}

// Mode 2 means expanded and mode 1 collapsed: an X node gets image 1 or 2, an N node 6 or 7. Any
// other mode gives 3. The number is stored beside the icon because imageOf reads it back.
void uTrg::SetOpnImg(QTreeWidgetItem* it, int mode)
{
    const bool tag = it->data(0, RKey).toString().startsWith('X');
    const int image = mode == 2 ? (tag ? 1 : 6) : mode == 1 ? (tag ? 2 : 7) : 3;
    it->setData(0, RImg, image);
    it->setIcon(0, uTrXImg::icon(imageKey(image)));
}
