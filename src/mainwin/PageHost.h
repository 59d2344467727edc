#pragma once
// What the page road asks of the window that hosts it: its editor, its tree and
// a few window services. The main window and the independent page-edit window
// each answer it over their own controls; tests answer it with fakes.
#include <QByteArray>
#include <QString>
#include <QVariant>

namespace ptext {
class TxEngine;
}

class PageHost {
public:
    virtual ~PageHost() = default;

    // --- the editor ---
    virtual void edAct(int iJb, const QVariant& vArg = QVariant()) = 0; // a numbered editor command
    virtual void edChkUdt(bool& bCancel) = 0; // the editor's save question
    virtual bool edSetData(const QByteArray& yDt) = 0; // replaces the document, no question
    // Why the last load was refused, as the engine tells it; empty when it does not.
    virtual QString edLoadError() const { return {}; }
    virtual bool edSetFile(const QString& sFL) = 0; // the same from a document file
    virtual bool edInsData(const QByteArray& yDt) = 0; // inserts at the caret
    virtual bool edSaveAs(const QString& sFL) = 0; // writes the document, no dialog
    virtual QString edTitle() const = 0;
    virtual void edSetTitle(const QString& s) = 0;
    virtual bool edChanged() const = 0;
    virtual void edSetChanged(bool b) = 0;
    virtual void edSetPageNo(qint32 n) = 0;
    virtual ptext::TxEngine* edEngine() = 0; // taken for a save; edEndEngine gives it back
    virtual void edEndEngine() = 0;

    // --- the tree ---
    virtual void trSetTmpKy() = 0;
    virtual void trSetRcnt(const QString& sNo, const QString& sSz) = 0;
    virtual void trFocus() = 0;
    virtual void trUdtNd(QString& sSz, const QString& sSzB, qint32 nNo) = 0;
    virtual void trTagTree(const QString& sSz, const QString& sNo) = 0;
    virtual QString trSlctdKy() const = 0;
    virtual QString trNodeText() const = 0;
    virtual void trNew(int iPos) = 0;
    virtual void trNdDL(const QString& sMsg) = 0;
    virtual void trRefresh() = 0;
    virtual void trCdNew() = 0;
    // Gives up the tree's pending new page (node or dated entry), writing nothing;
    // nShown is the page opened instead (0: none).
    virtual void trDropNew(qint32 /*nShown*/ = 0) { }

    // --- the window ---
    virtual void ShowMsg(const QString& sText, int iKind) = 0;
    // The page picker: false when nothing was chosen.
    virtual bool PickPage(const QString& sCaption, QString& sNo, QString& sTitle) = 0;
    // The first page of a database was saved: the menus switch to "with pages".
    virtual void PageSaved() { }
    // The save item "ﾍﾟｰｼﾞを更新" is enabled (the auto-save asks it).
    virtual bool SaveEnabled() const { return true; }
};
