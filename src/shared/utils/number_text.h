#pragma once

#include <QString>

// A real number as the shortest decimal text that reads back as the same
// value, always with a digit after the point in plain notation:
// 5000 -> "5000.0", 99.5 -> "99.5", 0.1 -> "0.1", -0.0 -> "-0.0".
// Below one millionth and from 1e21 on it switches to exponent form
// ("1e-7", "1.5e+21"); NaN and the infinities read "NaN", "Infinity",
// "-Infinity".
QString decimalText(double value);
