#pragma once
// A host window for the editor tests: it switches an editor on, records the
// eight signals and answers them as the page windows do (eSaveDB stores the
// document data, plain text and title the way the main window will).
#include "core/UserTextFormat.h"
#include "core/shared/Globals.h"
#include "core/shared/yIni.h"
#include "editor/uTxm.h"

#include <QDir>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class EditorHost : public QWidget {
public:
    explicit EditorHost(QWidget* parent = nullptr) : QWidget(parent)
    {
        ed = new uTxm(this);
        ed->setGeometry(0, 0, 600, 400);
        connect(ed, &uTxm::eClckLink, this, [this](const QString& k, const QString& c, const QString& t) {
            log << QStringLiteral("eClckLink:%1:%2:%3").arg(k, c, t);
        });
        connect(ed, &uTxm::eSaveDB, this, [this](bool& ok) {
            log << QStringLiteral("eSaveDB");
            ptext::TxEngine* e = nullptr;
            ed->GetObj(e);
            savedText = e->plainText();
            savedData = e->save(ptext::FmtDoc);
            ed->EndObj();
            savedTitle = ed->Title();
            ++saves;
            ok = saveOk;
        });
        connect(ed, &uTxm::eAskSavePh, this, [this](QString&) { log << QStringLiteral("eAskSavePh"); });
        connect(ed, &uTxm::eUdtFld, this, [this] { log << QStringLiteral("eUdtFld"); });
        connect(ed, &uTxm::eEdtCng, this, [this](bool b) { log << QStringLiteral("eEdtCng:%1").arg(b); });
        connect(ed, &uTxm::eRtAct, this, [this](qint32& j) {
            log << QStringLiteral("eRtAct:%1").arg(j);
            suppressedInRtAct = ed->suppressed();
            if (onRtAct)
                onRtAct(j);
        });
        connect(ed, &uTxm::eSaveAs, this, [this](const QString& f) { log << QStringLiteral("eSaveAs:") + f; });
        connect(ed, &uTxm::eAskHtmHd, this, [this] { log << QStringLiteral("eAskHtmHd"); });
    }

    // Edits as a user would: through the engine, outside any command.
    void type(const QString& text) { ed->engine()->setSelText(text); }

    int count(const QString& entry) const { return int(log.count(entry)); }

    uTxm* ed = nullptr;
    QStringList log;
    bool saveOk = true;
    int saves = 0;
    QString savedText, savedTitle;
    QByteArray savedData;
    bool suppressedInRtAct = false;
    std::function<void(qint32&)> onRtAct;
};

// A host with its editor switched on over a page of the given text, the edited
// flag clear and the signal log empty.
inline std::unique_ptr<EditorHost> hostWithPage(const QString& text, int iTy = 2,
                                                const std::function<void(ptext::TxEngine&)>& prepare = {})
{
    auto h = std::make_unique<EditorHost>();
    h->ed->cOn(h.get(), qint16(iTy));
    h->ed->SetText(text);
    if (prepare)
        prepare(*h->ed->engine());
    h->ed->bDcEdt(false);
    h->log.clear();
    return h;
}

// Document data of a page with the given paragraphs.
inline QByteArray pageData(const QString& text)
{
    ptext::TxEngine e;
    e.setText(text);
    return e.save(ptext::FmtDoc);
}

// Gives the caret's paragraph the look of user text format k.
inline void applyFormat(ptext::TxEngine& e, int k)
{
    const UserTextFormat& f = gUsFmt[size_t(k)];
    e.setFontName(f.font);
    e.setFontSize(f.size);
    e.setTextColor(f.colour);
    e.setBold(f.attr[0] != 0);
    e.setAttr(75, f.attr[5]);
}

inline void resetEditorGlobals(const QString& home)
{
    yIni::release();
    gRun = true;
    gUsrFd = home + QStringLiteral("/");
    gWkFd = gUsrFd + QStringLiteral("Wrk/");
    QDir().mkpath(gWkFd);
    for (int i = 0; i < 8; ++i)
        gUsFmt[size_t(i)] = Frmt::DefFmt(i);
}

// The same over a page whose text has the look of body text.
inline std::unique_ptr<EditorHost> hostWithBodyPage(const QString& text)
{
    return hostWithPage(text, 2, [](ptext::TxEngine& e) {
        e.setSelection(0, -1);
        applyFormat(e, 3);
        e.setSelection(0, 0);
    });
}
