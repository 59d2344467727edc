#pragma once
// The large-thumbnail window: the pictures of one folder as big thumbnails over
// the main window, with its own layout fields. Opening a thumbnail hands it
// back as the chosen file; a right click cuts, copies, pastes and deletes
// picture files through the desktop's file clipboard.
#include <QDialog>

class ThumbPane;
class TmbFields;
class ppPic;

class spTmS : public QDialog {
    Q_OBJECT
public:
    // The chosen picture's full path, or "" when the window was closed otherwise.
    static QString Act(QWidget* owner, const QString& folder);

    explicit spTmS(QWidget* parent = nullptr);
    ThumbPane* IkThumb = nullptr;
    TmbFields* Fields = nullptr;
    QString Folder;
    QString Chosen;
    // The layout in the settings group "THUMB": load (false) or save (true).
    void ThmbSet(bool bSave);
    // Applies the fields and rebuilds the view ("再表示").
    void ssRbn_Click();
    void LdThmb();
    // The selected files, full paths.
    QStringList Selection() const;
    // One command of the "操作" menu on the selection.
    void Operate(const QString& sCap);

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void onRightClick();
    bool m_first = true;
};
