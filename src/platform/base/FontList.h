#pragma once
// The system's font list, read before anything needs it.
namespace FontList {
// Starts reading the list of installed fonts on the global pool. The first
// text control of a process otherwise reads it on the main thread (fontconfig's
// start and every font file's entry), before it can show or lay out anything;
// read meanwhile, the database's open and the first widgets do not wait for it.
// Call once the application object stands: its end waits for the pool.
void WarmUp();
} // namespace FontList
