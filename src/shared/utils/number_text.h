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

// A unit's plural: "Piece" -> "Pieces"; a unit that already ends in "s"
// ("pcs", "Kgs") is left as it is. An empty unit stays empty.
QString unitPlural(const QString &unit);

// The unit as it follows `count`: the unit itself for exactly one, its
// plural for any other amount ("0.5 Kgs", "2 Tins").
QString unitFor(double count, const QString &unit);

// A count and its unit, plural when the count is not one: "1 Piece",
// "3 Pieces", "12 pcs"; the count alone without a unit.
QString countedUnits(qint64 count, const QString &unit);

// A count and its noun, plural when the count is not one: "1 day",
// "2 days"; `plural` for nouns that do not take an "s" ("batches").
QString countedNoun(qint64 count, const QString &singular, const QString &plural = QString());
