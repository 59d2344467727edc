// The settings menu's preview size and the database structure update.
#include "mainwin/fmDoc.h"

#include "platform/base/Prompt.h"

#include <QAction>

void fmDoc::IeSize(int idx)
{
    for (int i = 0; i < 4; ++i)
        if (QAction* a = act("mnIeSize", i))
            a->setChecked(i == idx);
    const QString caption = act("mnIeSize", idx)->text();
    if (!caption.contains('*'))
        return;
    m_set.nIeWd = caption.section('*', 0, 0).trimmed().toInt();
    m_set.nIeHi = caption.section('*', 1).trimmed().toInt();
    m_set.WritePreview();
}

void fmDoc::SetIeSizeMenu()
{
    const int checked = m_set.nIeWd == 800 ? 0 : m_set.nIeWd == 1280 ? 2 : m_set.nIeWd == 1440 ? 3 : 1;
    for (int i = 0; i < 4; ++i) {
        QAction* a = act("mnIeSize", i);
        a->setCheckable(true);
        a->setChecked(i == checked);
    }
}

// The columns this once stood for are added by the site build: nothing to change.
void fmDoc::UdtDbStruct()
{
    if (Prompt::MsgBox(QStringLiteral("ﾌﾟﾛｸﾞﾗﾑの更新に伴うﾃﾞｰﾀｰﾍﾞｰｽ構造の変更に対応させます\n実行しますか"),
                       Prompt::OkCancel)
        == Prompt::Ok)
        Prompt::MsgBox(QStringLiteral("更新しました"));
}
