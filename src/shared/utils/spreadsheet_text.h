#pragma once

#include <QString>

// A text as a CSV file writes it for a spreadsheet to show as text: one
// that begins with "=", "+", "-", "@", a tab or a double quote (which a
// spreadsheet runs as a formula, or a CSV reader takes as the start of a
// quoted field), or with apostrophes before one of those, gets a leading
// apostrophe. spreadsheetPlainText takes it off again, so a text read back
// from such a file is the text written.
QString spreadsheetSafeText(const QString &text);
QString spreadsheetPlainText(const QString &text);
