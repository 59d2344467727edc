#pragma once
// The side of the prompt seam that the end of a session drives: no question
// may wait for an answer then, and the end must not run inside a dialog's own
// loop, whose caller still uses the dialog after it returns.
#include <functional>

namespace Prompt {

// The session is ending: no one will answer, so nothing is shown or waited
// for. Each message or question is written to standard error and gets the
// closed answer (Closed; an input box its cancel); dialogs are rejected
// unseen. That answer is no choice of the user's: a command that asked, or
// that is running, reads Ending() after each question and at its steps, and
// stops without writing more or telling of success. Set from the first signal on (also from the signal handler).
void SetEnding(bool on);
bool Ending();

// The modal runs of the seam now on the stack (a box, a dialog, a file dialog).
int ModalDepth();
// Calls fn once no modal run of the seam is on the stack (at once when none is).
void WhenNoModal(std::function<void()> fn);
// Closes every nested run of the seam, innermost first, every pop-up menu and
// every dialog on the screen (done(Rejected): an overridable reject() may ask).
void CloseAll();

} // namespace Prompt
