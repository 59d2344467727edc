#pragma once
// sbDic: the tooltip dictionary. A modal window over table msDic of the open
// database (phrase skDic, description szDic): the user picks a stored phrase or
// types a new one, edits its description, stores, changes or deletes entries,
// and hands phrase and description back to the editor's tooltip command.
#include <QDialog>

class QAction;
class QLineEdit;
class QListWidget;
class QPushButton;

class sbDic : public QDialog {
public:
    // Opens the window with the phrase and description so far; afterwards both
    // hold the answer (both empty after Cancel or the close box).
    static void Act(QString& sSK, QString& sSZ);
    // The description rule: narrow forms, the listed signs dropped (voiced
    // katakana keep their marks), the rest in full-width forms.
    static QString TipText(const QString& s);

    explicit sbDic(QWidget* parent = nullptr);

    void LdList(const QString& sSK, bool bLoad);
    void StMenu();
    // mnDic: 0 "新規", 1 "修正登録", 2 "追加登録", 3 "削除"; mnTip / cmOk: 0 OK, 1 Cancel.
    void mnDic_Click(int index);
    void mnTip_Click(int index);

    QListWidget* lsDic = nullptr;
    QLineEdit* txSK = nullptr;
    QLineEdit* txSZ = nullptr;
    QPushButton* cmOk[2] = {};
    QAction* mnDic[4] = {};
    QAction* mnTip[2] = {};
    bool newPhrase() const { return m_new; }
    int selectedIndex() const { return m_sel; }

private:
    void lsDic_Click(int row);
    void txSK_Change();
    void txSZ_Change();
    QString selectedPhrase() const;

    QString m_keys; // "." + every stored phrase + "."
    int m_sel = -1;
    QString m_loaded; // stored description of the selected entry
    bool m_new = false;
    bool m_busy = false;
    QString m_ansSK, m_ansSZ;
};
