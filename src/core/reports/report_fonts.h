#pragma once

// The font of documents: DejaVu Sans (regular, bold, oblique), built into
// the program as a resource so that documents look the same on every
// computer, with "₦", "—", "…", "✓" and "⚠" drawn as themselves.

#include <QString>

namespace pdf {

// Registers the font once; start-up calls it, and every document does
// before it measures text (safe from any thread).
void loadFonts();
// The family to ask for.
QString fontFamily();

// Lets go of the font engines the calling thread made for documents (the
// faces, their metrics and glyph tables at the writer's resolution): a
// thread keeps them in its font cache for its whole life, and a worker of
// the pool lives as long as the application. The next document on the
// thread makes them again. Does nothing on the interface thread, whose
// font cache the widgets share.
void releaseThreadFonts();

} // namespace pdf
