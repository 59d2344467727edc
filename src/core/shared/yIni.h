#pragma once
// The settings store and the gate to the per-user folders of a program.
// "User.xml" is held in memory as one text of groups and keys (CP932, CR LF):
//
//   <?xml version='1.0' encoding='Shift-JIS' ?>
//   <運用>
//      <Group>
//         <Key>value</Key>
//      </Group>
//   </運用>
//
// Reading: GetGtx(group), then vGtVal(key, default) for each key; the type of the
// default decides the type of the result. Writing: GetGtx(group), SetVal(key,
// value) for each key, SetGtx(). SetTxt writes the whole file.
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

class QAction;
class QWidget;

class yIni {
public:
    static yIni& inst(); // the shared instance, created on first use
    static void release(); // drops it; a later inst() is a new, empty store

    // Resolves and creates the user-data folder, registers the program's path for
    // the other programs, sets gUsrFd and gApFd.
    void W_UserData(QWidget* owner = nullptr);
    void W_Help(const QString& sJob);
    // The help pages lie below the address in setting HELP/Url, which nothing
    // ships: without it a help item is disabled and its tip says why.
    QString HelpBase();
    void HelpItem(QWidget* w);
    void HelpItem(QAction* a);
    void W_HtmView(const QString& sURL);
    void W_SendTo();
    void W_ExpFd(const QString& sFld, bool bOpn);
    // Special folders by their classic numbers: 26 application data, 5 documents,
    // 6 favourites, 9 the "send to" place of the file manager; empty when none.
    QString FsGtSpFld(int nFlg);
    void F_ChkSb(const QString& sPh, const QStringList& Ary);
    void F_CreateFld(const QString& sFd);

    void GetTxt(const QString& sFL, bool& bOk);
    void GetGtx(const QString& sGp);
    QString vGtVal(const QString& sKy, const QString& vDef);
    QString vGtVal(const QString& sKy, const char* vDef) { return vGtVal(sKy, QString::fromUtf8(vDef)); }
    bool vGtVal(const QString& sKy, bool vDef);
    double vGtVal(const QString& sKy, double vDef);
    double vGtVal(const QString& sKy, int vDef) { return vGtVal(sKy, double(vDef)); }
    double vGtVal(const QString& sKy, float vDef) { return vGtVal(sKy, double(vDef)); }
    QDateTime vGtVal(const QString& sKy, const QDateTime& vDef);
    void SetTxt(bool& bOk);
    // Writes the file and tells the user when it cannot be written; the settings
    // stay in memory for the next try.
    void SetTxt();
    void SetGtx();
    void SetVal(const QString& sKy, const QString& vVL);
    void SetVal(const QString& sKy, const char* vVL) { SetVal(sKy, QString::fromUtf8(vVL)); }
    void SetVal(const QString& sKy, bool vVL);
    void SetVal(const QString& sKy, double vVL);
    void SetVal(const QString& sKy, int vVL) { SetVal(sKy, double(vVL)); }
    void SetVal(const QString& sKy, qint64 vVL) { SetVal(sKy, double(vVL)); }
    void SetVal(const QString& sKy, const QDateTime& vVL);

    QString text() const { return m_text; }
    QString filePath() const { return m_path; }
    // The program folder (the executable's folder unless a test sets another).
    static QString programFolder();
    static void setProgramFolder(const QString& dir);

private:
    QString TsGtTag(int mode, const QString& name);
    static QString TsMkTag(int mode, const QString& name, const QString& value);
    QString rawValue(const QString& sKy);
    static QString spliceGroup(const QString& text, const QString& group, const QString& groupText);
    static QString groupOf(const QString& text, const QString& group, bool* found);
    QString resolveUserData(const QString& content, const QString& defFolder) const;

    QWidget* m_owner = nullptr;
    QString m_path; // settings file path
    QString m_text; // the whole settings text
    QString m_loaded; // the file's text as last read or written (to merge another copy's changes)
    QString m_group; // current group name
    QString m_groupText; // key lines of the current group
    QSet<QString> m_changed; // groups put back since the last read or write
};
