#pragma once
// The one check for generated web pages, as validators and browsers meet them.
//
//   const QStringList pages = TestSupport::pagesUnder(siteFolder);
//   if (const QString why = TestSupport::pageToolsMissing(); !why.isEmpty())
//       QSKIP(qPrintable(why));
//   const QStringList faults = TestSupport::checkPages(pages);
//   QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
//
// checkPages validates each page against the document type it declares: XHTML 1.0
// and 1.1 with `xmllint --valid --nonet`, HTML 4.01 (SGML) with `onsgmls`, both
// through w3c-sgml-lib's catalogues, so nothing is fetched. It then follows every
// local href and src (percent-decoded, fragment and query dropped) and reports each
// missing target. With PageBrowser it also loads every page in headless Chromium and
// reports each uncaught exception, console error and failed load, and follows the
// links that the page's scripts wrote too. Each fault reads "page:line: message".
#include <QString>
#include <QStringList>

namespace TestSupport {

enum PageCheckFlag {
    PageValid = 1, // valid against the declared DOCTYPE
    PageLinks = 2, // every local href and src resolves
    PageBrowser = 4, // loads in a headless browser without a console error
    PageAll = PageValid | PageLinks | PageBrowser,
};

// The .htm, .html and .xhtml files under folder, sorted.
QStringList pagesUnder(const QString& folder);

// The faults of the pages, one readable line each; empty when all pass.
QStringList checkPages(const QStringList& pages, int flags = PageValid | PageLinks);

// Empty when the tools the flags need are installed, else why not (for QSKIP).
QString pageToolsMissing(int flags = PageValid | PageLinks);

} // namespace TestSupport
