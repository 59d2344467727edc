/*
 * Adds four site commands to the menu, each run through one shared wrapper that decides whether it
 * may start. The handlers hold copies of the Host callbacks they use, so the caller's Host need
 * not outlive Add.
 */
#include "sitetools/SiteMenu.h"
#include "core/shared/SiteFd.h"

#include "core/UsrDb.h"
#include "core/shared/Globals.h"
#include "platform/base/PromptEnding.h"
#include "platform/base/PromptRun.h"
#include "publish/converter/yHtm.h"
#include "sitetools/SiteFiles.h"
#include "sitetools/sbChkLnk.h"
#include "sitetools/sbHhd.h"
#include "sitetools/sbNoUse.h"
#include "sitetools/sbRcnt.h"

#include <QMenu>

namespace SiteMenu {

void Add(QMenu* web, const Host& h)
{
    auto item = [web](const QString& cap, std::function<void()> run) {
        QObject::connect(web->addAction(cap), &QAction::triggered, web, [run] {
            // As the window's own menu items: none runs inside a command that
            // lets events through, and an end asked meanwhile waits for it.
            if (Prompt::ModalDepth() > 0)
                return;
            // Lives until run has returned, so the check of the right and the command itself both
            // happen inside it.
            const Prompt::Nested command({});
            if (!command.closed() && Usr::bChkPub(1))
                run();
        });
    };
    web->addSeparator();
    item(QStringLiteral("ｻｲﾄ出力の設定"), [h] { sbHhd::Act(h.shownPage()); });
    item(QStringLiteral("最近更新したﾍﾟｰｼﾞを確認"), [] { sbRcnt::Act(SiteFd()); });
    item(QStringLiteral("ﾘﾝｸ先の確認"), [h] {
        if (h.askSave())
            sbChkLnk::Act();
    });
    item(QStringLiteral("不要ﾍﾟｰｼﾞと画像の一覧"), [h] {
        if (!h.askSave())
            return;
        // SiteFiles builds its needed set from the boUse marks, so they are renewed before the
        // list opens.
        SiteFiles::MarkPublished();
        bool shown = false;
        sbNoUse::Act(gDbNm, shown);
    });
}

} // namespace SiteMenu
