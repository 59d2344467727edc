// sbTxm as the settings dialog: the frame around the pages, the mode table, the
// shared OK and cancel buttons, the template submenu and the centimetre texts.
#include "editordlg/sbTxmPageKit.h"

#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/Usr.h"
#include "core/shared/Vb.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

namespace {
using sbTxmKit::px;

// The keys are the page codes as they stand after Act has rewritten its mode, so "LK_OBJ" and "RP"
// have no entry here. An unknown code gives an empty title.
const QHash<QString, QString>& captions()
{
    static const QHash<QString, QString> t = {{QStringLiteral("TB"), QStringLiteral("表の設定")},
                                              {QStringLiteral("PG"), QStringLiteral("ﾍﾟｰｼﾞ設定")},
                                              {QStringLiteral("US"), QStringLiteral("ﾕｰｻﾞｰ定義書式")},
                                              {QStringLiteral("DP"), QStringLiteral("表示設定")},
                                              {QStringLiteral("LK"), QStringLiteral("ﾘﾝｸ先の設定")},
                                              {QStringLiteral("IM"), QStringLiteral("初期頁･IME･更新保存の設定")},
                                              {QStringLiteral("FD"), QStringLiteral("検索･置換")},
                                              {QStringLiteral("TF"), QStringLiteral("画像ﾚｲｱｳﾄの既定値")}};
    return t;
}
} // namespace

// Builds the pages and buttons on first use and returns at once later. m_ok serves as the "already
// built" mark but is set after the page loop, so a page's constructor must not call Page(),
// OkButton() or CancelButton(): that would enter this function again.
void sbTxm::buildDialog()
{
    if (m_ok)
        return;
    setModal(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    // The pages lie on top of each other at the origin, all hidden; Act shows the one for its
    // mode. The sizes here are starting values that fitPage enlarges at each opening.
    for (const QString& mode :
         {QStringLiteral("TB"), QStringLiteral("PG"), QStringLiteral("US"), QStringLiteral("DP"), QStringLiteral("LK"),
          QStringLiteral("IM"), QStringLiteral("TF"), QStringLiteral("FD")}) {
        sbTxmPage* p = CreatePage(mode, *this, this);
        p->setObjectName(QStringLiteral("fr") + mode);
        const bool find = mode == QLatin1String("FD");
        p->setGeometry(0, 0, px(find ? 7100 : 6000), px(find ? 1800 : 2300));
        p->hide();
        m_pages.insert(mode, p);
    }
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    m_ok->setObjectName(QStringLiteral("cmOk0"));
    m_cancel->setObjectName(QStringLiteral("cmOk1"));
    m_ok->setGeometry(px(6075), px(1485), px(1125), px(330));
    m_cancel->setGeometry(px(6075), px(1845), px(1125), px(330));
    connect(m_ok, &QPushButton::clicked, this, &sbTxm::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The string overload rewrites its mode argument, so it gets a local copy of the code.
void sbTxm::Act(TxDlg::Mode mode, QString& sAns)
{
    QString m = TxDlg::code(mode);
    Act(m, sAns);
}

sbTxmPage* sbTxm::Page(const QString& mode)
{
    buildDialog();
    return m_pages.value(mode);
}

QPushButton* sbTxm::OkButton()
{
    buildDialog();
    return m_ok;
}

QPushButton* sbTxm::CancelButton()
{
    buildDialog();
    return m_cancel;
}

// Runs the dialog modally for one mode. Both arguments are in and out: sJb comes back as the page
// code ("LK_OBJ" as "LK", "RP" as "FD"), and sAns is replaced by m_answer once the window closes.
void sbTxm::Act(QString& sJb, QString& sAns)
{
    buildDialog();
    // Taken before sJb is rewritten below, because afterwards the two link modes look the same.
    // The link page asks for it when it opens.
    m_lkCaption = sJb != QLatin1String("LK_OBJ");
    m_replace = false;
    if (sJb == QLatin1String("LK_OBJ")) {
        sJb = QStringLiteral("LK");
    } else if (sJb == QLatin1String("RP")) {
        sJb = QStringLiteral("FD");
        m_replace = true;
    }
    // Must be set before fitPage, which reads it to tell the find page from the others; onOk and
    // showEvent look up their page by it too.
    m_mode = sJb;
    // Pages can reach both buttons through OkButton() and CancelButton(), so an opening does not
    // rely on the state the last one left.
    m_ok->setEnabled(true);
    m_cancel->setEnabled(true);

    // Centred on the program's main window, even when the editor sits elsewhere.
    const QSize sz = fitPage(m_pages.value(m_mode));
    QRect host =
        gFmWnd ? gFmWnd->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect(QPoint(0, 0), sz));
    setFixedSize(sz);
    move(host.left() + (host.width() - sz.width()) / 2, host.top() + (host.height() - sz.height()) / 2);

    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it)
        it.value()->setVisible(it.key() == m_mode);
    // The find page brings its own buttons and is left by closing the window.
    const bool find = m_mode == QLatin1String("FD");
    m_ok->setVisible(!find);
    m_cancel->setVisible(!find);
    setWindowTitle(captions().value(m_mode));

    // Cleared so that cancelling these two modes returns an empty answer instead of the one from
    // an earlier opening.
    if (m_mode == QLatin1String("LK") || m_mode == QLatin1String("IM"))
        m_answer.clear();
    // A cancelled picture-layout page gives its data back unchanged.
    if (m_mode == QLatin1String("TF"))
        m_answer = sAns;
    if (sbTxmPage* p = m_pages.value(m_mode)) {
        const bool takesData =
            m_mode == QLatin1String("LK") || m_mode == QLatin1String("IM") || m_mode == QLatin1String("TF");
        p->Open(takesData ? sAns : QString(), m_replace);
    }
    unsetCursor();
    Prompt::Exec(this);
    hide();
    sAns = m_answer;
}

// The frame's size in twips, grown where the page's controls need more room
// than the twips give them (the fonts here are not the ones they were measured
// with); OK and cancel stand right of the page, level with its foot.
QSize sbTxm::fitPage(sbTxmPage* p)
{
    const bool find = m_mode == QLatin1String("FD");
    QSize page(px(find ? 7100 : 6000), px(find ? 1800 : 2300));
    if (p) {
        // Laid-out pages know their minimum; placed ones reach as far as their controls.
        page = page.expandedTo(p->minimumSizeHint());
        // A page without a layout gives no useful size hint, so the rectangle around its children
        // stands in, with 60 twips of margin.
        if (!p->layout()) {
            const QRect used = p->childrenRect();
            page = page.expandedTo(QSize(used.right() + px(60), used.bottom() + px(60)));
        }
        p->resize(page);
    }
    const QSize button = QSize(px(1125), px(330)).expandedTo(m_ok->sizeHint()).expandedTo(m_cancel->sizeHint());
    // Without growth this is 6000 + 75 = 6075 twips, the column buildDialog uses; a wider page
    // pushes the buttons right.
    const int left = std::max(px(6075), page.width() + px(75));
    const int gap = std::max(px(30), button.height() / 10);
    // Placed from the foot upward, so cancel comes first and OK takes its position from it. For a
    // page of 2300 twips and a button of 330, cancel lands at 2300 - 125 - 330 = 1845.
    m_cancel->setGeometry(left, page.height() - px(125) - button.height(), button.width(), button.height());
    m_ok->setGeometry(left, m_cancel->y() - gap - button.height(), button.width(), button.height());
    // The buttons are hidden on the find page and must not widen it. Elsewhere the default sum is
    // 6075 + 1125 + 100 = 7300 twips, exactly the minimum width.
    const int right = find ? page.width() : left + button.width();
    return QSize(std::max(px(7300), right + px(100)), std::max(px(2700), page.height() + px(400)));
}

void sbTxm::onOk()
{
    // A page that cannot take its input keeps the window open on it.
    if (sbTxmPage* p = m_pages.value(m_mode); p && !p->Ok(m_answer))
        return;
    accept();
}

// Sends the title bar's close button down the same path as cancel, so Act gets control back and
// returns the answer prepared for a cancelled page.
void sbTxm::closeEvent(QCloseEvent* e)
{
    // Closing only hides: the menus live on until the editor releases them.
    e->ignore();
    reject();
}

// Act has already made the page visible and called its Open, so FocusTarget can depend on what
// Open set up, such as the current tab of the find page.
void sbTxm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (sbTxmPage* p = m_pages.value(m_mode))
        if (QWidget* w = p->FocusTarget())
            w->setFocus();
}

// ---- template submenu -------------------------------------------------------------

bool sbTxm::LikeMatch(const QString& name, const QString& pattern)
{
    // Translates the pattern into a regular expression that must cover the whole name,
    // case-sensitively. For example "[!a-c]#*" becomes "[^a-c][0-9].*", which takes "d4.txt" but
    // not "b4.txt".
    QString rx;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('*')) {
            rx += QStringLiteral(".*");
        } else if (c == QLatin1Char('?')) {
            rx += QLatin1Char('.');
        } else if (c == QLatin1Char('#')) {
            rx += QStringLiteral("[0-9]");
        } else if (c == QLatin1Char('[')) {
            // A bracket that is never closed makes the whole pattern match nothing.
            const int end = int(pattern.indexOf(QLatin1Char(']'), i + 1));
            if (end < 0)
                return false;
            QString set = pattern.mid(i + 1, end - i - 1);
            const bool neg = set.startsWith(QLatin1Char('!'));
            if (neg)
                set.remove(0, 1);
            // Runs after the leading "!" is gone. A literal "^" is escaped so that it cannot
            // negate the set, while "-" stays as it is to keep ranges such as "a-c" working.
            set.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('^'), QStringLiteral("\\^"));
            rx += QLatin1Char('[') + QString(neg ? QStringLiteral("^") : QString()) + set + QLatin1Char(']');
            // Continues at the closing bracket; the loop's own increment then steps past it.
            i = end;
        } else {
            rx += QRegularExpression::escape(QString(c));
        }
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(rx)).match(name).hasMatch();
}

// Fills the template submenu with the files in sFd whose names match sFlt. Entries 2 and 3 of
// mnInsDc must already exist, since they are used without a null check. With no match they are
// hidden, and the remembered folder and the submenu stay as they were.
void sbTxm::SetInsTmplt(const QString& sFd, const QString& sFlt)
{
    QStringList names;
    const QDir dir(sFd);
    // QDir takes an empty path as the current directory, so an empty folder has to be ruled out
    // separately.
    if (!sFd.isEmpty() && dir.exists()) {
        for (const QString& n : dir.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted))
            if (LikeMatch(n, sFlt))
                names << n;
    }
    const bool any = !names.isEmpty();
    item(mnInsDc, 2)->setVisible(any);
    item(mnInsDc, 3)->setVisible(any);
    if (!any)
        return;
    m_tmplFd = sFd;
    for (int i = 0; i < names.size(); ++i) {
        // Actions are reused by index from earlier calls and added just for indexes not seen
        // before.
        QAction* act = item(mnInsDcTp, i);
        if (!act)
            act = add(m_tmplMenu, mnInsDcTp, i, names[i]);
        act->setText(names[i]);
    }
}

// ---- centimetre texts ----------------------------------------------------------------

QString sbTxm::sTwpsDlg(float gSz)
{
    // 567 twips make a centimetre: 680 gives 1.199..., shown as "1.20", or "1,20" where the locale
    // has a decimal comma. nDlgTwps reads both forms.
    const double cm = (double(gSz) + 0.0005) / 567.0;
    QString s = QString::number(cm, 'f', 2);
    return s.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

qint32 sbTxm::nDlgTwps(const QString& sDlg, bool* ok)
{
    QString s = sDlg;
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    const double tw = Vb::roundEven(Vb::val(s) * 567.0);
    // Checked while still a double, because converting an out-of-range value to qint32 is
    // undefined.
    const bool fits = tw >= -2147483648.0 && tw <= 2147483647.0;
    if (ok)
        *ok = fits;
    return fits ? qint32(tw) : 0;
}
