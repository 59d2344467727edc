#pragma once
// What a saved page keeps beside its document data: the tag list of its tag
// fields and its title, read from the word-processing engine.
#include <QString>

namespace ptext {
class TxEngine;
}

namespace PageText {
// "." then each tag target ("TG_" field data, any case, less its first three
// characters) followed by "."; a target already listed is not added again.
QString TagList(const ptext::TxEngine& eng);
// The title of an empty title box: the plain text before its first line feed,
// at most 50 characters; empty when the text has no line feed.
QString FirstLineTitle(const QString& plain);
// The title box text cleaned of blanks, "&", "<", ">", '"' and "'".
QString CleanTitle(const QString& title);
} // namespace PageText
