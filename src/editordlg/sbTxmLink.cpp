// The link target page ("LK", and "LK_OBJ" without the caption row): the target
// of a hyperlink and, on text, its caption; a file picker, a picker of saved
// browser links, and the browser's search page as aids.
#include "editordlg/sbTxmPageKit.h"
#include "core/shared/SiteFd.h"

#include "core/UsrDb.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/yIni.h"
#include "core/zClt.h"
#include "editordlg/TxSettings.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <cmath>

namespace {
using namespace sbTxmKit;

// Edits one "caption, tab, target" string, which Open takes apart and Ok puts together again. The
// caption has two sources: m_incoming from the editor and m_generated from the last file or link
// picked. The check box m_sel decides which one is shown.
class LinkPage : public sbTxmPage {
public:
    LinkPage(sbTxm& dlg, QWidget* parent) : sbTxmPage(parent), m_dlg(dlg)
    {
        label(this, QStringLiteral("ﾘﾝｸ先"), 60, 240, 900, 280)->setObjectName(QStringLiteral("lbLnkX0"));
        m_target = box(this, QStringLiteral("txLnk0"), 960, 200, 3800, 300);
        m_capLabel = label(this, QStringLiteral("ｷｬﾌﾟｼｮﾝ"), 60, 740, 900, 280);
        m_capLabel->setObjectName(QStringLiteral("lbLnk1"));
        m_caption = box(this, QStringLiteral("txLnk1"), 960, 700, 3800, 300);
        m_sel = check(this, QStringLiteral("chLnkHg"), QStringLiteral("SelText"), 4850, 720, 1100, 280);
        m_pick[0] =
            aid(0, style()->standardIcon(QStyle::SP_DirOpenIcon), QString(), QStringLiteral("ﾌｧｲﾙを参照します"));
        m_pick[1] = aid(1, style()->standardIcon(QStyle::SP_FileLinkIcon), QString(),
                        QStringLiteral("お気に入りから URLを参照します"));
        m_pick[2] = aid(2, QIcon(), QStringLiteral("IE"), QStringLiteral("IEの検索ﾍﾟｰｼﾞから指定"));
        m_msg = label(this, QString(), 60, 1300, 5800, 280);
        m_msg->setObjectName(QStringLiteral("lbMsg"));
        // "clicked" fires for the user's clicks but not for setChecked, so Open calls selRule
        // itself when it changes the box.
        QObject::connect(m_sel, &QCheckBox::clicked, this, [this] { selRule(); });
    }

    void Open(const QString& sData, bool) override
    {
        const bool withCaption = m_dlg.LinkCaptionShown();
        for (QWidget* w :
             {static_cast<QWidget*>(m_capLabel), static_cast<QWidget*>(m_caption), static_cast<QWidget*>(m_sel)})
            w->setVisible(withCaption);
        m_caption->setEnabled(withCaption);
        m_pick[0]->setEnabled(Usr::bChkPub(0));
        QString cap, target;
        zClt::inst().T_SpltWd(sData, QStringLiteral("\t"), cap, target);
        // Character 1 is removed before trimming, because it does not count as white space and
        // would make an otherwise blank caption look filled.
        cap = cap.remove(QChar(1)).trimmed();
        m_target->setText(target);
        // One space stands for "no caption needed": it is not empty, so the box gets checked and
        // the hidden field stays disabled, which lets Ok skip its caption test. Ok trims it away,
        // and the answer starts with the tab.
        if (!withCaption)
            cap = QStringLiteral(" ");
        m_incoming = cap;
        m_caption->setText(cap);
        const bool on = !cap.isEmpty();
        if (m_sel->isChecked() != on) {
            m_sel->setChecked(on);
            selRule();
        }
        // Without a caption from the editor there is nothing to switch to, so the box is unchecked
        // and locked.
        m_sel->setEnabled(on);
        if (m_caption->isEnabled())
            m_msg->setText(QStringLiteral("ﾘﾝｸ先を指定して下さい"));
    }

    // Returning false makes sbTxm::onOk keep the window open, with the focus on the field that
    // lacks input; sAns is then unchanged.
    bool Ok(QString& sAns) override
    {
        const QString cap = m_caption->text().trimmed();
        const QString target = m_target->text().trimmed();
        if (target.isEmpty()) {
            Prompt::MsgBox(QStringLiteral("ﾘﾝｸ先が指定されていません"), Prompt::OkOnly);
            m_target->setFocus();
            return false;
        }
        // A disabled caption is either hidden or taken from the editor, so the user could not
        // correct it here.
        if (m_caption->isEnabled() && cap.isEmpty()) {
            Prompt::MsgBox(QStringLiteral("ｷｬﾌﾟｼｮﾝが指定されていません"), Prompt::OkOnly);
            m_caption->setFocus();
            return false;
        }
        sAns = cap + QLatin1Char('\t') + target;
        return true;
    }

    QWidget* FocusTarget() override { return m_target; }

private:
    QPushButton* aid(int i, const QIcon& icon, const QString& caption, const QString& tip)
    {
        auto* b = new QPushButton(icon, caption, this);
        b->setObjectName(QStringLiteral("cmLnk%1").arg(i));
        b->setToolTip(tip);
        // The two pickers sit side by side at 4850 and 5350 beside the target field; the search
        // button goes on a row of its own further down.
        if (i < 2)
            place(b, 4850 + i * 500, 190, 450, 330);
        else
            place(b, 4850, 1650, 950, 330);
        QObject::connect(b, &QPushButton::clicked, this, [this, i] { cmLnk(i); });
        return b;
    }

    // Checked shows the editor's caption and locks the field; unchecked shows the generated one
    // and lets the user edit it. A caption typed by hand is lost when the box is clicked.
    void selRule()
    {
        const bool on = m_sel->isChecked();
        m_caption->setText(on ? m_incoming : m_generated);
        m_caption->setEnabled(!on);
    }

    // Button 2 opens the search page and leaves the fields alone. The pickers fill in the target
    // themselves, and a cancelled picker empties it, even if it held a link before.
    void cmLnk(int i)
    {
        if (i == 2) {
            yIni::inst().W_HtmView(TxSettings::Link::Read().search);
            return;
        }
        const bool picked = i == 0 ? pickFile() : pickFavourite();
        if (!picked) {
            m_target->clear();
            return;
        }
        // Unchecked, the user may still want to edit the new caption. Checked, caption and target
        // are both settled, so the dialog is confirmed at once through the OK button.
        if (!m_sel->isChecked())
            m_caption->setText(m_generated);
        else
            m_dlg.OkButton()->click();
    }

    bool pickFile()
    {
        const QString start = m_folder.isEmpty() ? SiteFd() : m_folder;
        const QString path =
            Prompt::OpenFile(QStringLiteral("ﾘﾝｸ先のﾄﾞｷｭﾒﾝﾄ"), start, QStringLiteral("全てのﾌｧｲﾙ (*)"));
        if (path.isEmpty())
            return false;
        const QFileInfo fi(path);
        m_target->setText(path);
        // Remembered for as long as the page lives, so the next pick starts here instead of in
        // SiteFd().
        m_folder = fi.absolutePath();
        // A file a.pdf of 1,234,567 bytes gives "a.pdf (1,235 KB)".
        m_generated = fi.fileName() + QStringLiteral(" (") + sbTxm::KbText(fi.size()) + QStringLiteral(" KB)");
        return true;
    }

    bool pickFavourite()
    {
        // The settings are read as a whole, changed in one field and written back, so the other
        // link settings survive. The write happens only after a pick, so cancelling leaves the
        // stored folder alone.
        TxSettings::Link link = TxSettings::Link::Read();
        const QString start = link.favourites;
        const QString path =
            Prompt::OpenFile(QStringLiteral("お気に入り"), start, QStringLiteral("ｲﾝﾀｰﾈｯﾄｼｮｰﾄｶｯﾄ (*.url *.desktop)"));
        if (path.isEmpty())
            return false;
        const QFileInfo fi(path);
        link.favourites = fi.absolutePath();
        link.Write();
        m_target->setText(sbTxm::LinkFileUrl(path));
        // Drops just the last suffix: "Site.v2.url" gives "Site.v2". A file named ".url" has
        // nothing before its suffix, so the full name is used.
        m_generated = fi.completeBaseName().isEmpty() ? fi.fileName() : fi.completeBaseName();
        return true;
    }

    sbTxm& m_dlg;
    QLineEdit* m_target;
    QLineEdit* m_caption;
    QLabel* m_capLabel;
    QCheckBox* m_sel;
    QPushButton* m_pick[3];
    QLabel* m_msg;
    QString m_incoming, m_generated, m_folder;
};
} // namespace

sbTxmPage* sbTxmKit::makeLinkPage(sbTxm& dlg, QWidget* parent) { return new LinkPage(dlg, parent); }

QString sbTxm::KbText(qint64 bytes)
{
    // "#,#": thousands separators, no decimals, nothing at all for zero.
    const qint64 kb = qint64(std::floor(double(bytes) / 1000.0 + 0.5));
    return kb == 0 ? QString() : QLocale(QLocale::English).toString(kb);
}

QString sbTxm::LinkFileUrl(const QString& path)
{
    // Windows link files (Shift-JIS) and desktop entries (UTF-8) both carry "URL=".
    zClt& c = zClt::inst();
    QString text = path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive) ? c.FsGtUtf(path) : c.FsGtText(path);
    // Both kinds of line end become a single carriage return, so one end mark serves for either
    // file type when the address is cut out.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r")).replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return c.TsBtwn(text, QStringLiteral("URL="), QStringLiteral("\r"));
}
