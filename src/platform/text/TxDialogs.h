#pragma once
// The engine's own dialogs: font, paragraph, bullets and numbering, table
// properties, object properties and page setup. Each acts on the engine's
// selection (or current object), runs modally through the prompt seam and
// returns true when the user confirmed it and the change was applied.
// Field names (objectName) for scripted tests: "family", "size", "bold",
// "italic", "underline", "strike"; "align", "left", "right", "first", "before",
// "after", "line"; "list"; "background", "valign", "border", "padding", "width";
// "widthTw", "heightTw", "mode", "objAlign", "flow", "gap"; "pageWidth",
// "pageHeight", "marginLeft", "marginTop", "marginRight", "marginBottom".
#include <QWidget>

namespace ptext {
class TxEngine;

namespace TxDialogs {
bool font(TxEngine& e, QWidget* parent = nullptr);
bool paragraph(TxEngine& e, QWidget* parent = nullptr);
bool list(TxEngine& e, QWidget* parent = nullptr);
bool table(TxEngine& e, QWidget* parent = nullptr);
bool object(TxEngine& e, QWidget* parent = nullptr);
bool page(TxEngine& e, QWidget* parent = nullptr);
} // namespace TxDialogs
} // namespace ptext
