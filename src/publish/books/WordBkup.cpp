#include "publish/books/WordBkup.h"

#include "platform/base/Codec.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptEnding.h"
#include "platform/base/PromptRun.h"
#include "platform/text/TxEngine.h"
#include "core/zSvr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace WordBkup {

int Run(const std::function<QString(qint32)>& pathOf, QStringList& aFail)
{
    aFail.clear();
    // One forward query gives every page with its document, one page in memory at a time.
    QSqlQuery q;
    bool bRead = false;
    zSvr::inst().R_Rset("Select noDoc, obDoc From msDoc Where obDoc Is Not Null Order By noDoc", q, bRead);
    int nRows = 0;
    // The backup lets events through: the end of a session stops it after the
    // page being written and waits for it, instead of closing the database under it.
    const Prompt::Nested run({});
    while (bRead && !run.closed() && !Prompt::Ending() && q.next()) {
        ++nRows;
        const qint32 nNo = q.value(0).toInt();
        const QByteArray yDt = q.value(1).toByteArray();
        ptext::TxEngine eng;
        const QString sFL = pathOf(nNo);
        bool ok = !yDt.isEmpty() && eng.load(yDt, ptext::FmtDoc) && QDir().mkpath(QFileInfo(sFL).path());
        QByteArray out;
        if (ok)
            out = eng.save(ptext::FmtDocx, false, &ok);
        if (!ok || !Codec::writeFileAtomic(sFL, out))
            aFail << QString::number(nNo);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return nRows;
}

void Act(const QString& sFolder, const std::function<QString(qint32)>& pathOf)
{
    if (Prompt::MsgBox("全てのﾍﾟｰｼﾞをﾜｰﾄﾞ文書に保存します\r (出力先:" + sFolder + ")", Prompt::OkCancel) != Prompt::Ok)
        return;
    QDir().mkpath(sFolder);
    QStringList aFail;
    Run(pathOf, aFail);
    // Stopped by the end of the session: nothing to tell, and it is not complete.
    if (Prompt::Ending())
        return;
    if (!aFail.isEmpty())
        Prompt::MsgBox("次のﾍﾟｰｼﾞは保存できませんでした: " + aFail.join(", "), Prompt::Exclamation);
    Prompt::MsgBox("ﾜｰﾄﾞで一括ﾊﾞｯｸｱｯﾌﾟを完了しました");
}

} // namespace WordBkup
