#pragma once
// Who carries out a command pair of Fotrel's command language: the main
// window's router, the macro recorder, the image editor, or the window that
// popped the menu up and reads the choice itself. A pair nobody carries out is
// shown disabled.
#include <QString>
#include <functional>

class QWidget;
class uPcE;

namespace ImgCmd {

enum class Owner { None, Router, Macro, Editor, Requester };
Owner OwnerOf(const QString& sGrp, const QString& sCap);
// Whether this build carries the pair out.
inline bool Known(const QString& g, const QString& c) { return OwnerOf(g, c) != Owner::None; }
// The editor's part of the vocabulary.
bool EditorDoes(const QString& sGrp, const QString& sCap);

// The detailed save dialog registers here; until then its menu item is disabled.
using DetailSaveFn = std::function<void(QWidget* owner, uPcE* editor, const QString& folder)>;
void SetDetailSave(DetailSaveFn fn);
const DetailSaveFn& DetailSave();
} // namespace ImgCmd
