/*
 * Binds function keys to the host window's menu items through one list, m_map, that pairs a key
 * name such as F5 with a two-character menu code. cOn sets the host and empties the list, so cKey,
 * which looks its item up in that host, has to come after it. A press goes from key name to code
 * to group and index, and ends in the host's fnMenu. The status panel and the progress bar share
 * one place in the widget and are shown in turn.
 */
#include "editor/uFky.h"

#include "core/shared/Usr.h"
#include "platform/ui/FKeyBar.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>

namespace {
// StSize compares the bar's grouping with this text: a bar grouped so takes the whole widget and
// shows no status panel.
const QString kFullGroups = QStringLiteral("4|4|4");
}

uFky::uFky(QWidget* parent) : QWidget(parent)
{
    m_keys = new pui::FKeyBar(this);
    m_keys->setObjectName(QStringLiteral("mFky"));
    m_pnlBox = new QWidget(this);
    m_pnlBox->setObjectName(QStringLiteral("mPnl"));
    auto* lay = new QHBoxLayout(m_pnlBox);
    lay->setContentsMargins(2, 0, 2, 0);
    m_pnlIcon = new QLabel(m_pnlBox);
    m_pnl = new QLabel(m_pnlBox);
    lay->addWidget(m_pnlIcon);
    lay->addWidget(m_pnl, 1);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("mBar"));
    m_bar->hide();
    connect(m_keys, &pui::FKeyBar::keyPress, this, &uFky::onKeyPress);
    connect(m_keys, &pui::FKeyBar::shiftChange, this,
            [this](int shift) { SetLyr(shift == 2 ? QStringLiteral("C") : QStringLiteral("F")); });
}

// ---- menu codes and the key map -------------------------------------------------------

QString uFky::GroupArray(int iMn)
{
    static const QStringList names = {
        QStringLiteral("mnJb"),   QStringLiteral("mnFile"),  QStringLiteral("mnEdit"),  QStringLiteral("mnEdtDr"),
        QStringLiteral("mnSelc"), QStringLiteral("mnLocal"), QStringLiteral("mnView"),  QStringLiteral("mnWin"),
        QStringLiteral("mnList"), QStringLiteral("mnPage"),  QStringLiteral("mnOrien"), QStringLiteral("mnDisp"),
        QStringLiteral("mnZoom"), QStringLiteral("mnTree"),  QStringLiteral("mnUser"),  QStringLiteral("mnRep")};
    return iMn >= 1 && iMn <= 16 ? names[iMn - 1] : QString();
}

QString uFky::sHex(int iMn, int iNdx)
{
    // Adding 55 turns 10 into 65, the letter A, so group 3 with index 12 becomes 3C.
    auto one = [](int v) { return QChar(v <= 9 ? '0' + v : v + 55); };
    return QString(one(iMn)) + one(iNdx);
}

bool uFky::iHex(const QString& sCode, int& iMn, int& iNdx)
{
    if (sCode.size() != 2)
        return false;
    auto one = [](QChar c) {
        // The reverse of sHex: C is 67, less 48 is 19, less the 7 characters between 9 and A is
        // 12. Only the code's length is tested, so it must be one that sHex made.
        int v = c.unicode() - 48;
        return v > 9 ? v - 7 : v;
    };
    iMn = one(sCode[0]);
    iNdx = one(sCode[1]);
    return true;
}

QString uFky::KeyMap() const
{
    QString s;
    for (const auto& e : m_map)
        s += e.first + QLatin1Char('=') + e.second + QLatin1Char(',');
    return s;
}

// Brings a key name to one form: f05 gives layer F and number 5, from which the callers build the
// key again, so F05 and F5 are the same entry. The outputs count only when it returns true.
bool uFky::splitKey(const QString& sKey, QString& layer, int& no)
{
    const QString k = sKey.trimmed().toUpper();
    if (k.size() < 2)
        return false;
    layer = k.left(1);
    bool ok = false;
    no = k.mid(1).toInt(&ok);
    return ok && (layer == QLatin1String("F") || layer == QLatin1String("C")) && no >= 1 && no <= 12;
}

// The host's item, unless it is missing or a separator.
QAction* uFky::GtMenu(int iMn, int iNdx) const
{
    // m_host turns null when the window is destroyed. The cast gives null for that and for a
    // window that is no uFkyHost, and then no item is found.
    auto* host = dynamic_cast<uFkyHost*>(m_host.data());
    const QString arr = GroupArray(iMn);
    if (!host || arr.isEmpty())
        return nullptr;
    QAction* a = host->FkyMenuItem(arr, iNdx);
    if (!a || a->isSeparator() || a->text() == QLatin1String("-"))
        return nullptr;
    return a;
}

QString uFky::sGtKey(int iMn, int iNdx) const
{
    const QString code = sHex(iMn, iNdx);
    for (const auto& e : m_map)
        if (e.second == code)
            return e.first;
    return QString();
}

// ---- binding -------------------------------------------------------------------------------

void uFky::cOn(QWidget* xFm, bool bFullGrp)
{
    if (bFullGrp)
        m_keys->setGrouping(kFullGroups);
    m_host = xFm;
    m_keys->bindWindow(xFm);
    // Bindings made for an earlier host must go: their codes would run items of the new one.
    m_map.clear();
    SetLyr(QStringLiteral("F"));
}

void uFky::cOff()
{
    m_map.clear();
    m_keys->bindWindow(nullptr);
    m_host = nullptr;
}

void uFky::cKey(const QString& sFkY, qint32 iMn, qint16 iNdx, const QString& sCp, const QString& sTp)
{
    QAction* item = GtMenu(iMn, iNdx);
    QString layer;
    int no = 0;
    if (!item || !splitKey(sFkY, layer, no))
        return;
    QString tip = sTp;
    if (tip.isEmpty()) {
        tip = item->text();
        const int p = int(tip.indexOf(QLatin1Char('(')));
        if (p >= 0)
            tip = tip.left(p);
    }
    const QString key = layer + QString::number(no);
    // A key has at most one entry, so the search ends at the first. A key bound again moves to the
    // end of the list; one item may have several keys.
    for (int i = 0; i < m_map.size(); ++i) {
        if (m_map[i].first == key) {
            m_map.removeAt(i);
            break;
        }
    }
    m_map.append({key, sHex(iMn, iNdx)});
    // Without a caption the key is blank but stays bound: a press still runs the item.
    if (sCp.isEmpty()) {
        m_keys->setCaption(layer, no, QString());
        m_keys->setKeyToolTip(layer, no, QString());
    } else {
        m_keys->setCaption(layer, no, key + QLatin1Char(' ') + sCp);
        if (!tip.isEmpty())
            m_keys->setKeyToolTip(layer, no, tip);
    }
}

void uFky::cCap(const QString& sFkY, const QString& sCp)
{
    QString layer;
    int no = 0;
    if (!splitKey(sFkY, layer, no))
        return;
    const QString key = layer + QString::number(no);
    m_keys->setCaption(layer, no, key + QLatin1Char(' ') + sCp);
    for (const auto& e : std::as_const(m_map)) {
        int g = 0, i = 0;
        if (e.first == key && iHex(e.second, g, i)) {
            if (QAction* a = GtMenu(g, i))
                a->setText(sCp);
        }
    }
}

// sNdx lists indexes of one group with dots between them, as 1.3.5. With bVsbl the items are shown
// or hidden, otherwise enabled or disabled; their keys follow bCan in both cases, so hiding an
// item disables its key.
void uFky::SetEnb(qint32 iMnu, const QString& sNdx, bool bCan, bool bVsbl)
{
    QStringList keys;
    for (const QString& s : sNdx.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        const int idx = s.trimmed().toInt();
        QAction* a = GtMenu(iMnu, idx);
        if (!a)
            continue;
        if (bVsbl)
            a->setVisible(bCan);
        else if (a->isVisible())
            a->setEnabled(bCan);
        const QString k = sGtKey(iMnu, idx);
        if (!k.isEmpty())
            keys << k;
    }
    if (!keys.isEmpty())
        SetEnbKy(keys.join(QLatin1Char(',')), bCan);
}

void uFky::SetEnbByMenu()
{
    for (const auto& e : std::as_const(m_map)) {
        QString layer;
        int no = 0, g = 0, i = 0;
        if (!splitKey(e.first, layer, no))
            return;
        if (!iHex(e.second, g, i))
            continue;
        if (QAction* a = GtMenu(g, i))
            m_keys->setKeyEnabled(layer, no, a->isEnabled());
    }
}

void uFky::SetEnbKy(const QString& sFmn, bool bCan)
{
    QString s = sFmn;
    if (s.endsWith(QLatin1Char(',')))
        s.chop(1);
    for (const QString& k : s.toUpper().split(QLatin1Char(','))) {
        QString layer;
        int no = 0;
        if (splitKey(k, layer, no))
            m_keys->setKeyEnabled(layer, no, bCan);
    }
}

void uFky::SetDef() { SetLyr(QStringLiteral("F")); }

void uFky::SetLyr(const QString& layer) { m_keys->setLayer(layer); }

void uFky::onKeyPress(int key, int shift, bool& handled)
{
    // Waiting events run before the map and the host are read, so a change they make to either
    // counts for this press.
    QCoreApplication::processEvents();
    const QString name = (shift == 2 ? QStringLiteral("C") : QStringLiteral("F")) + QString::number(key);
    for (const auto& e : std::as_const(m_map)) {
        if (e.first != name)
            continue;
        handled = true;
        int g = 0, i = 0;
        auto* host = dynamic_cast<uFkyHost*>(m_host.data());
        if (host && iHex(e.second, g, i)) {
            // The command may bind keys anew or call cOff, which changes m_map. So the code is
            // copied into locals first, and after fnMenu returns nothing reads e or goes on with
            // the loop.
            qint32 iMenu = g;
            qint16 iNdx = qint16(i);
            host->fnMenu(iMenu, iNdx);
        }
        break;
    }
    QCoreApplication::processEvents();
    SetLyr(QStringLiteral("F"));
}

// ---- status panel and progress ------------------------------------------------------------

void uFky::PanelTx(const QString& sTx, qint32 fOpt)
{
    const int icon = fOpt == 1 ? 3 : fOpt == 2 ? 2 : fOpt == 4 ? 1 : 0;
    // m_icon starts at -1, so the first message sets picture and colour, later ones only when the
    // kind changes. icon indexes both tables: fOpt 1 becomes 3, the warning sign with black text.
    if (icon != m_icon) {
        m_icon = icon;
        static const QStyle::StandardPixmap pics[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxCritical,
                                                      QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxWarning};
        m_pnlIcon->setPixmap(style()->standardIcon(pics[icon]).pixmap(16, 16));
        static const QColor colors[] = {QColor(0, 128, 128), QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 0, 0)};
        QPalette pal = m_pnl->palette();
        pal.setColor(QPalette::WindowText, colors[icon]);
        m_pnl->setPalette(pal);
    }
    m_pnl->setText(sTx + QStringLiteral("     "));
    // Lets the text appear while the caller is still at work; other waiting events are handled
    // here too.
    QCoreApplication::processEvents();
}

void uFky::pbMax(qint32 nCn)
{
    const bool show = nCn >= 1;
    if (show)
        m_bar->setGeometry(m_pnlBox->geometry());
    m_pnlBox->setVisible(!show);
    m_bar->setVisible(show);
    if (show)
        m_bar->setMaximum(nCn);
}

void uFky::pbVAL(qint32 nCn)
{
    m_bar->setValue(nCn);
    QCoreApplication::processEvents();
}

// Sizes are compared in twips. At 15 per pixel a bar of 800 by 30 pixels is 12000 by 450: wide
// enough for a panel, too low for a second row. The keys then take 72 percent, 8640 or 576 pixels,
// and the panel the other 224. From 500 twips of height the panel lies below the keys.
void uFky::StSize()
{
    const double tw = Usr::TwipsPerPixelX();
    const double W = width() * tw, H = height() * tw;
    auto px = [tw](double v) { return qRound(v / tw); };
    // A resize during long work hides the progress bar until pbMax shows it again in the panel's
    // new place.
    m_bar->hide();
    const bool panel = m_keys->grouping() != kFullGroups && (W > 10000 || H > 500);
    m_pnlBox->setVisible(panel);
    if (panel && H >= 500) {
        m_keys->setGeometry(0, 0, px(W), px(270));
        m_pnlBox->setGeometry(0, px(270), px(W), px(H - 270));
    } else if (panel) {
        const double kw = std::round(W * 0.72);
        m_keys->setGeometry(0, 0, px(kw), px(H));
        m_pnlBox->setGeometry(px(kw), 0, px(W - kw), px(H));
    } else {
        m_keys->setGeometry(0, 0, px(W), px(H));
    }
}

void uFky::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    StSize();
}
