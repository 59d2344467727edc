#pragma once
// sbSave: the dialog "バックアップとキャッシュの設定" of the main window's four save
// options. It only shows and returns them; the main window keeps them in its
// settings group "DC_保存" and acts on them.
#include <QDialog>

class QCheckBox;
class QComboBox;

class sbSave : public QDialog {
    Q_OBJECT
public:
    explicit sbSave(QWidget* parent = nullptr);

    // bDcS: Word copy on output; bDbS: keep the previous file on compaction;
    // iAsv: auto-save minutes (0 off); bCsh: read through the cache. Changed
    // only when the user confirms with "Ok(&O)".
    void Act(bool& bDcS, bool& bDbS, qint16& iAsv, bool& bCsh);

    // The auto-save list position of an interval (-1 for none), and back.
    static int PositionOf(int minutes);
    static int MinutesAt(int position);

private:
    void chAsvClicked();

    QCheckBox* m_dcs;
    QCheckBox* m_dbs;
    QCheckBox* m_csh;
    QCheckBox* m_asv;
    QComboBox* m_list;
};
