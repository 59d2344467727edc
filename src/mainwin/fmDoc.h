#pragma once
// Mivory's main window.
#include <QMainWindow>
#include <QString>

class fmDoc : public QMainWindow {
    Q_OBJECT
public:
    explicit fmDoc(QWidget* parent = nullptr);

    // Entry from start-up: keeps the database path and the start page, then loads
    // the window (settings, database, editor, tree, start page).
    void SetDBNo(const QString& sDb, qint32 nNo);

    QString dbPath() const { return m_sDb; }
    QString startPage() const { return m_sNo; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void FormLoad();

    QString m_sDb;   // database path handed over by start-up
    QString m_sNo;   // start page number as text
    bool m_loaded = false;
};
