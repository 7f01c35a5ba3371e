#pragma once

#include <QString>

#include <optional>

// A real number as the shortest decimal text that reads back as the same
// value, always with a digit after the point in plain notation:
// 5000 -> "5000.0", 99.5 -> "99.5", 0.1 -> "0.1", -0.0 -> "-0.0".
// Below one millionth and from 1e21 on it switches to exponent form
// ("1e-7", "1.5e+21"); NaN and the infinities read "NaN", "Infinity",
// "-Infinity".
QString decimalText(double value);

// A whole number typed as digits only (spaces around it ignored; no sign, no
// point); none for anything else, for empty text and when it overflows int.
std::optional<int> digitsNumber(const QString &text);
