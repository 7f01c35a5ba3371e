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

} // namespace pdf
