#pragma once
// The eight user text formats of the open database (the six paragraph styles,
// the page header and the page footer) and the line spacing, stored as one text
// in kaUsr.DmFmt:
//
//   <USR_LSP>1.2</USR_LSP>CR
//   <USR_FORMAT_0>font|size|colour|background|attr1|...|attr10</USR_FORMAT_0>CR
//   ... up to USR_FORMAT_7
//
// (CR is character 13 alone). Two editor switches of the same dialog live in the
// settings group "TX_FORMAT" ("USR_DTP", "USR_ENT_SHIFT").
#include <QString>
#include <array>

struct UserTextFormat {
    QString font;
    qint16 size = 0; // points
    qint32 colour = 0; // blue * 65536 + green * 256 + red
    qint32 background = 0; // same form
    // Properties of the word-processing engine by position: 1 bold, 2 alignment
    // (0 left, 1 right, 2 centred), 6 left indent in twips, 7 and 8 further
    // lengths in twips; the editor applies the rest by position.
    std::array<qint16, 10> attr{};
    bool operator==(const UserTextFormat&) const = default;
};

// 0 見出１, 1 見出２, 2 見出３, 3 本文, 4 強調, 5 補足, 6 page header, 7 page footer.
extern std::array<UserTextFormat, 8> gUsFmt;
extern float gUsLsp; // line spacing, 1 to 2 after a load (default 1.2)
extern bool gUsDtp; // "USR_DTP": a new document starts with a 見出１ paragraph
extern bool gUsEnt; // "USR_ENT_SHIFT": Enter in body text gives a line break

namespace Frmt {
// Loads the formats of the open database and the two switches. A missing or
// damaged entry (or a single bad field) takes its default: the open is never
// blocked and nothing of the previous database remains.
void LdFrmt(bool& bOk);
// Writes the formats to the open database and the switches to the settings;
// false when the database did not take them.
bool SvFrmt();
// Fills format index from its text, or with the defaults when the text is not
// 14 fields joined by "|".
void T_TxFmt(const QString& text, int index);
void T_FmtTx(QString& text, int index);
void T_AddTag(QString& text, const QString& tag, const QString& value);
UserTextFormat DefFmt(int index);
// The DmFmt text of the default formats (the template database carries it).
QString DefDmFmt();
// Back to the empty table of a fresh process.
void ClearFmt();
} // namespace Frmt
