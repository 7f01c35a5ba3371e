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

// A quantity as a person reads it (a recipe line, a cooking need, a
// material taken): a whole number without a point ("2", "0" for -0.0),
// anything else as its shortest decimal once rounded to twelve significant
// digits, so a sum or product of typed amounts shows without the binary
// rounding it carries (0.2 * 3 -> "0.6", not "0.6000000000000001"). Below
// one millionth in exponent form ("1e-7").
QString quantityText(double qty);

// A whole number typed as digits only (spaces around it ignored; no sign, no
// point; thousands commas as an amount field shows them, "1,500", are
// skipped); none for anything else, for empty text and when it overflows int.
std::optional<int> digitsNumber(const QString &text);

// Digits with "," between each group of three from the right:
// "215000" -> "215,000". Anything but plain digits comes back as it is.
QString groupedDigits(const QString &digits);

// An amount as an amount field holds it: rounded to whole naira, grouped,
// without "₦" (215000.4 -> "215,000", -1500 -> "-1,500"). With `decimals`
// above 0 it is rounded to that many places, which show only when they are
// not all zero (3830 -> "3,830", 1000 / 3 -> "333.33", 1234.5 -> "1,234.50").
QString amountFieldText(double amount, int decimals = 0);

// Typed text with the thousands commas an amount field shows taken out, so
// that it reads as a plain number ("₦" is not touched).
QString withoutGrouping(const QString &typed);

// A unit's plural: "Piece" -> "Pieces"; a unit that already ends in "s"
// ("pcs", "Kgs") is left as it is. An empty unit stays empty.
QString unitPlural(const QString &unit);

// A unit as it follows exactly one: a plural unit loses its "s" ("pcs" ->
// "pc", "Boxes" -> "Box", "Litres" -> "Litre"); "Glass" and "Gas" stay.
QString unitSingular(const QString &unit);

// The unit as it follows `count`: its singular for exactly one, its
// plural for any other amount ("1 pc", "0.5 Kgs", "2 Tins").
QString unitFor(double count, const QString &unit);

// A count and its unit, plural when the count is not one: "1 Piece",
// "3 Pieces", "12 pcs"; the count alone without a unit.
QString countedUnits(qint64 count, const QString &unit);

// A count and its noun, plural when the count is not one: "1 day",
// "2 days"; `plural` for nouns that do not take an "s" ("batches").
QString countedNoun(qint64 count, const QString &singular, const QString &plural = QString());
