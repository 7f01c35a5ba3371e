#pragma once

// EAN-13 barcodes drawn from their digits.

#include "core/reports/pdf_layout.h"

#include <QString>

namespace pdf {

// Whether `digits` is 13 decimal digits whose last is the check digit of
// the first twelve.
bool isEan13(const QString &digits);

// The 95 modules of the symbol, '1' for a bar and '0' for a space: the
// start guard, the six left digits in the L and G codes the first digit
// chooses, the centre guard, the six right digits in the R code, the end
// guard. Throws std::invalid_argument for a text that is no EAN-13 number.
QString ean13Modules(const QString &digits);

// The symbol `width` wide and `height` high, quiet zones included: black
// bars with the digits under them (the first one left of the bars, as
// printed on goods), in `digitSize` points. Throws std::invalid_argument
// for a text that is no EAN-13 number.
BlockPtr ean13(const QString &digits, double width = 150, double height = 45, double digitSize = 7);

} // namespace pdf
