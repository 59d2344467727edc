#include "mainwin/fmDoc.h"

#include "core/Frmt.h"
#include "core/shared/Globals.h"

#include <QCloseEvent>
#include <QLabel>

fmDoc::fmDoc(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Mivory"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1024, 720);
}

void fmDoc::SetDBNo(const QString& sDb, qint32 nNo)
{
    m_sDb = sDb;
    m_sNo = QString::number(nNo);
    if (!m_loaded)
        FormLoad();
}

void fmDoc::FormLoad()
{
    m_loaded = true;
    gBusy = true;
    auto* l = new QLabel(this);
    l->setAlignment(Qt::AlignCenter);
    setCentralWidget(l);
    gBusy = false;
}

void fmDoc::closeEvent(QCloseEvent* e)
{
    if (gBusy) {
        e->ignore();
        return;
    }
    e->accept();
    Frmt::AppEnd();
}
