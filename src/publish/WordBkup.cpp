/*
 * Saves the Word documents stored in msDoc as .docx files, one per page, at the paths the caller's
 * pathOf gives. Act asks first, makes the folder and reports the failures that Run collects in
 * aFail.
 */
#include "publish/WordBkup.h"

#include "platform/base/Codec.h"
#include "platform/base/Prompt.h"
#include "platform/text/TxEngine.h"
#include "core/zSvr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace WordBkup {

int Run(const std::function<QString(qint32)>& pathOf, QStringList& aFail)
{
    aFail.clear();
    bool ok = false;
    const zAry a = zSvr::inst().R_Ary("Select noDoc From msDoc Where obDoc Is Not Null Order By noDoc");
    for (const QVariantList& r : a.rows) {
        const qint32 nNo = r.value(0).toInt();
        // The first query fetches numbers only, so one document at a time is held here rather than
        // the whole table.
        const QByteArray yDt =
            zSvr::inst().R_Val("Select obDoc From msDoc Where noDoc = ?", {}, {nNo}).toByteArray();
        ptext::TxEngine eng;
        const QString sFL = pathOf(nNo);
        // The steps stop at the first failure; the page's number then goes to aFail and the loop
        // carries on.
        ok = !yDt.isEmpty() && eng.load(yDt, ptext::FmtDoc) && QDir().mkpath(QFileInfo(sFL).path());
        QByteArray out;
        if (ok)
            out = eng.save(ptext::FmtDocx, false, &ok);
        if (!ok || !Codec::writeFileAtomic(sFL, out))
            aFail << QString::number(nNo);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Counts the failed pages too.
    return int(a.rows.size());
}

void Act(const QString& sFolder, const std::function<QString(qint32)>& pathOf)
{
    if (Prompt::MsgBox("全てのﾍﾟｰｼﾞをﾜｰﾄﾞ文書に保存します\r (出力先:" + sFolder + ")", Prompt::OkCancel) != Prompt::Ok)
        return;
    QDir().mkpath(sFolder);
    QStringList aFail;
    Run(pathOf, aFail);
    if (!aFail.isEmpty())
        Prompt::MsgBox("次のﾍﾟｰｼﾞは保存できませんでした: " + aFail.join(", "), Prompt::Exclamation);
    Prompt::MsgBox("ﾜｰﾄﾞで一括ﾊﾞｯｸｱｯﾌﾟを完了しました");
}

} // namespace WordBkup
