/*
 * Turns numbers into display text, reads typed whole numbers back, and fits a unit or noun to its
 * count. quantityText rounds first and leaves fractions and extreme values to decimalText;
 * amountFieldText groups its whole part through groupedDigits, and digitsNumber undoes such
 * grouping through withoutGrouping. The functions share no state and can be called in any order.
 * Point and comma are fixed characters here, whatever the system's locale.
 */
#include "shared/utils/number_text.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

QString decimalText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");

    // Zero is excluded by name: it lies below 1e-6 and would otherwise come out in exponent form.
    const double magnitude = std::fabs(value);
    if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
        // Qt writes at least two exponent digits ("1e-07"); the short form
        // drops the padding and always shows the sign.
        QString text = QString::number(value, 'e', QLocale::FloatingPointShortest);
        const qsizetype e = text.indexOf(u'e');
        QString mantissa = text.left(e);
        QString exponent = text.mid(e + 1);
        QChar sign = u'+';
        if (exponent.startsWith(u'-') || exponent.startsWith(u'+')) {
            sign = exponent.front();
            exponent.remove(0, 1);
        }
        // Stops at one digit, so an exponent is never left empty: 1e-7 arrives with "-07", the
        // sign is set aside, and "07" becomes "7".
        while (exponent.size() > 1 && exponent.front() == u'0')
            exponent.remove(0, 1);
        return mantissa + u'e' + sign + exponent;
    }

    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // signbit sees the sign of -0.0, which a comparison with 0 would miss; the second test
    // prevents a doubled minus.
    if (std::signbit(value) && !text.startsWith(u'-'))
        text.prepend(u'-');
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QString quantityText(double qty)
{
    if (!std::isfinite(qty))
        return decimalText(qty);
    // The binary rounding of 0.1 + 0.2 or 0.2 * 3 sits in the 16th or 17th
    // significant digit; no amount anyone types reaches the 12th.
    const double shown = QString::number(qty, 'g', 12).toDouble();
    // The bound keeps the value well inside qint64 before llround converts it.
    if (shown == std::round(shown) && std::fabs(shown) < 9.0e15)
        return QString::number(qint64(std::llround(shown))); // -0.0 reads "0" as well
    // Larger whole numbers are written here because decimalText would add ".0" to them; from 1e21
    // on its exponent form takes over.
    if (shown == std::round(shown) && std::fabs(shown) < 1e21)
        return QString::number(shown, 'f', 0);
    return decimalText(shown);
}

std::optional<int> digitsNumber(const QString &text)
{
    const QString t = withoutGrouping(text).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // toInt alone would accept "-5" or "+5", so signs are turned away first; its ok flag then
    // catches overflow, as with "3000000000".
    for (const QChar c : t) {
        if (!c.isDigit())
            return std::nullopt;
    }
    bool ok = false;
    const int value = t.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString unitPlural(const QString &unit)
{
    if (unit.isEmpty() || unit.endsWith(QLatin1Char('s'), Qt::CaseInsensitive))
        return unit;
    return unit + QLatin1Char('s');
}

QString unitSingular(const QString &unit)
{
    const auto ends = [&unit](const char *tail) { return unit.endsWith(QLatin1String(tail), Qt::CaseInsensitive); };
    // These endings mostly belong to words that are already singular, so nothing is cut from them.
    if (unit.size() < 3 || !ends("s") || ends("ss") || ends("us") || ends("is") || ends("as"))
        return unit;
    // "Boxes" matches "xes" and loses two letters; "Litres" matches none of these and loses only
    // its "s".
    if (ends("xes") || ends("ches") || ends("shes") || ends("sses"))
        return unit.chopped(2);
    return unit.chopped(1);
}

QString unitFor(double count, const QString &unit)
{
    return count == 1 ? unitSingular(unit) : unitPlural(unit);
}

QString countedUnits(qint64 count, const QString &unit)
{
    if (unit.isEmpty())
        return QString::number(count);
    return QString::number(count) + QLatin1Char(' ') + unitFor(double(count), unit);
}

QString countedNoun(qint64 count, const QString &singular, const QString &plural)
{
    // Only exactly 1 takes the singular, so 0 and -1 are plural too.
    const QString noun = count == 1 ? singular : (plural.isEmpty() ? singular + QLatin1Char('s') : plural);
    return QString::number(count) + QLatin1Char(' ') + noun;
}

QString groupedDigits(const QString &digits)
{
    if (digits.isEmpty() || !std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c.isDigit(); }))
        return digits;
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits is still to come: in "215000" that
        // is at i = 3. The i > 0 test keeps one from leading "215".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += digits.at(i);
    }
    return grouped;
}

QString amountFieldText(double amount, int decimals)
{
    if (!std::isfinite(amount))
        return QString();
    decimals = std::max(decimals, 0);
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(amount * scale) / scale;
    // Formatted without its sign because groupedDigits returns text holding a "-" ungrouped. The
    // sign is added back from the rounded value, so -0.4 with no decimals gives "0", not "-0".
    const QString text = QString::number(std::fabs(rounded), 'f', decimals);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    const bool showFraction = std::any_of(fraction.cbegin(), fraction.cend(), [](QChar c) { return c != u'0'; });
    return (rounded < 0 ? QStringLiteral("-") : QString()) + groupedDigits(whole)
           + (showFraction ? QLatin1Char('.') + fraction : QString());
}

QString withoutGrouping(const QString &typed)
{
    QString plain = typed;
    plain.remove(QLatin1Char(','));
    return plain;
}
