#pragma once
// Pages for the outputs that convert many pages (the static export, the book):
// each page is read into an engine of its own, without a view, so no page is
// laid out on screen and the editor keeps the page it holds.
#include "publish/books/yEpub.h"
#include "publish/export/HtmOut.h"

#include <QString>
#include <functional>
#include <memory>

class uTxm;
namespace ptext {
class TxEngine;
}

class PageSource {
public:
    explicit PageSource(uTxm& ed);
    ~PageSource();
    PageSource(const PageSource&) = delete;
    PageSource& operator=(const PageSource&) = delete;

    // Reads the page's data and title; false when it has no row or its data cannot be read.
    bool Load(qint32 nPg);
    ptext::TxEngine* Engine() const { return m_eng.get(); }
    const QString& Title() const { return m_title; }

    // The static export's host over these pages; msg shows a line in the status bar.
    HtmOut::Host HtmOutHost(std::function<void(const QString&)> msg);
    // The book's host over these pages.
    yEpub::Host EpubHost();

private:
    uTxm& m_ed;
    std::unique_ptr<ptext::TxEngine> m_eng;
    QString m_title;
    bool m_bPng = false; // the loaded page's pictures go out as PNG
};
