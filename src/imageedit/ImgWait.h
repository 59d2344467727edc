#pragma once
// The wait display of work on a large picture: while an engine decodes, edits
// or saves on its worker, a modal display shows how far it is and offers a
// cancel that leaves the picture as it was.
#include <QPointer>
#include <functional>

class ImgEngine;
class QProgressDialog;
class QWidget;

namespace ImgWait {
// Follows the engine's work signals; the display is owned by anchor's window.
// shown, when given, receives each display once it is up.
void Attach(ImgEngine* engine, QWidget* anchor, std::function<void(QProgressDialog*)> shown = {});
} // namespace ImgWait
