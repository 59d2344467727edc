// The pages of the settings dialog. Each mode gets its page here; a page that is
// not written yet shows a notice and changes nothing (its OK gives no answer).
#include "editordlg/sbTxm.h"

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const QString kNotReady = QStringLiteral("この設定ページは、まだ用意されていません。");

class NoticePage : public sbTxmPage {
public:
    NoticePage(bool tabs, QWidget* parent) : sbTxmPage(parent)
    {
        auto* lay = new QVBoxLayout(this);
        if (!tabs) {
            lay->addWidget(new QLabel(kNotReady, this));
            return;
        }
        auto* tab = new QTabWidget(this);
        tab->setObjectName(QStringLiteral("srTab"));
        for (const QString& t : {QStringLiteral("検索"), QStringLiteral("置換"), QStringLiteral("ｼﾞｬﾝﾌﾟ")})
            tab->addTab(new QLabel(kNotReady, tab), t);
        lay->addWidget(tab);
    }
    bool Ready() const override { return false; }
};
}  // namespace

sbTxmPage* sbTxm::CreatePage(const QString& mode, sbTxm& dlg, QWidget* parent)
{
    Q_UNUSED(dlg);
    return new NoticePage(mode == QLatin1String("FD"), parent);
}

bool sbTxm::PageReady(const QString& mode) const
{
    const QString m = mode == QLatin1String("LK_OBJ") ? QStringLiteral("LK")
                      : mode == QLatin1String("RP")   ? QStringLiteral("FD")
                                                      : mode;
    const sbTxmPage* p = m_pages.value(m);
    return p && p->Ready();
}
