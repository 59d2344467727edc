#pragma once
// Placeholder filling: each "?" of a template takes the next value in order.
// SQL statements, HTML templates and style-sheet templates all use it.
#include <QString>
#include <QVariant>
#include <QVariantList>

// The text form a value takes in a filled template: numbers without needless
// digits, True/False for flags, dates in the short form, the empty text for an
// empty value.
QString T_ValText(const QVariant& v);

// Fills the "?" of sQ in order. A null value (QVariant()) removes its "?". A
// value loses its own "?" characters first, so the next "?" is always the next
// placeholder. With bSql, a value whose placeholder stands between single quotes
// ('?') has its single quotes doubled, so user text cannot change the statement.
void T_CnvSq(QString& sQ, const QVariantList& values, bool bSql = false);
