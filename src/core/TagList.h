#pragma once
// The tag list of a page (msDoc.saTgs): "." then the page of each tag field
// followed by ".", each page once, in field order ("." when the page has none).
// The page save and the site tools build it with this one rule.
#include <QString>

namespace TagList {
// Adds the page of a tag value ("12", or parent and page "1001_12": the number
// after the last "_") unless the list holds it already; an empty page adds nothing.
void Add(QString& sList, const QString& sTagValue);
// The list of the tag fields among the field targets ("TG_..." in any case).
QString Of(const QStringList& aTargets);
} // namespace TagList
