/*
 * Shows four save options in a dialog and writes them back only when it is accepted. The
 * constructor builds the controls; Act loads the caller's values into them, runs the dialog and
 * reads them out again. The auto-save interval is minutes for the caller and a list position
 * inside the dialog, and kMinutes translates both ways. The interval list is enabled only while
 * the auto-save box is checked.
 */
#include "core/sbSave.h"

#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Stands in the same order as the entries of the interval list. A change here needs the same
// change there, and in the 5 that bounds PositionOf and MinutesAt.
constexpr int kMinutes[5] = {1, 3, 5, 10, 20};

QLabel* note(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFrameShape(QFrame::StyledPanel);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}
} // namespace

sbSave::sbSave(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("バックアップとキャッシュの設定"));
    setModal(true);
    auto* lay = new QVBoxLayout(this);

    m_dcs = new QCheckBox(QStringLiteral("Htm等の外部出力時に文書をワード型式(Doc)で保存する"), this);
    m_dcs->setObjectName(QStringLiteral("chDcS"));
    m_dbs = new QCheckBox(QStringLiteral("文書ﾃﾞｰﾀｰﾍﾞｰｽの最適化実行時に、以前のﾌｧｲﾙを保存する"), this);
    m_dbs->setObjectName(QStringLiteral("chDbS"));
    lay->addWidget(m_dcs);
    lay->addWidget(m_dbs);

    auto* asv = new QHBoxLayout;
    m_asv = new QCheckBox(QStringLiteral("入力中の文書を自動保存する"), this);
    m_asv->setObjectName(QStringLiteral("chAsv"));
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("cbAsv"));
    m_list->addItems({QStringLiteral("　１分毎"), QStringLiteral("　３分毎"), QStringLiteral("　５分毎"),
                      QStringLiteral("１０分毎"), QStringLiteral("２０分毎")});
    asv->addWidget(m_asv);
    asv->addWidget(m_list);
    lay->addLayout(asv);
    QLabel* save = note(QStringLiteral("自動保存は文書に編集が加わったﾀｲﾐﾝｸﾞでのみ実施します"), this);
    save->setObjectName(QStringLiteral("txSave"));
    lay->addWidget(save);

    m_csh = new QCheckBox(QStringLiteral("文書ﾃﾞｰﾀｰの読込にｷｬｯｼｭを使用する"), this);
    m_csh->setObjectName(QStringLiteral("chCsh"));
    lay->addWidget(m_csh);
    QLabel* cash = note(QStringLiteral("初回、文書を読み込んだ直後に、DOC形式で保存をします\n"
                                       "次回、サーバー側と更新日時を比較し更新されていなければ、\n"
                                       "このDOCを読込ますので、ネットワークの負荷は軽減されます"),
                        this);
    cash->setObjectName(QStringLiteral("txCash"));
    lay->addWidget(cash);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("Ok(&O)"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel(&C)"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("cmOk0"));
    cancel->setObjectName(QStringLiteral("cmOk1"));
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // clicked comes from the user's action and not from setChecked, so Act has to set the enabled
    // state of the list itself.
    connect(m_asv, &QCheckBox::clicked, this, &sbSave::chAsvClicked);
}

// 5 minutes give position 2; 0 or 7 give -1, which Act also uses to clear the selection of the
// list.
int sbSave::PositionOf(int minutes)
{
    for (int i = 0; i < 5; ++i)
        if (kMinutes[i] == minutes)
            return i;
    return -1;
}

// Position 2 gives 5 minutes; -1, the position of an empty selection, gives 0, which means off.
int sbSave::MinutesAt(int position) { return position >= 0 && position < 5 ? kMinutes[position] : 0; }

void sbSave::chAsvClicked()
{
    // Position 3 is 10 minutes. Without a selection a checked box would come back from Act as 0,
    // the same as off.
    if (m_asv->isChecked() && m_list->currentIndex() < 0)
        m_list->setCurrentIndex(3);
    // Unchecked, the list keeps its selection but is off.
    m_list->setEnabled(m_asv->isChecked());
}

void sbSave::Act(bool& bDcS, bool& bDbS, qint16& iAsv, bool& bCsh)
{
    adjustSize();
    if (gFmWnd) {
        const QRect m = gFmWnd->frameGeometry();
        move(m.left() + (m.width() - width()) / 2, m.top() + (m.height() - height()) / 2);
    }
    m_dcs->setChecked(bDcS);
    m_dbs->setChecked(bDbS);
    m_csh->setChecked(bCsh);
    // An interval that the list does not have, such as 7, shows as switched off, and confirming
    // the dialog then returns 0 for it.
    const int pos = PositionOf(iAsv);
    m_list->setCurrentIndex(pos);
    m_list->setEnabled(pos >= 0);
    m_asv->setChecked(pos >= 0);
    if (Prompt::Exec(this) != QDialog::Accepted)
        return;
    bDcS = m_dcs->isChecked();
    bDbS = m_dbs->isChecked();
    bCsh = m_csh->isChecked();
    // The box decides before the list does, because an unchecked box can still have a selected
    // interval beside it.
    iAsv = qint16(m_asv->isChecked() ? MinutesAt(m_list->currentIndex()) : 0);
}
