/*
 * Turns thirteen digits into bar modules and those into a block that draws them. isEan13() guards
 * the way in: ean13Modules() throws on a text it refuses and may then index the code tables
 * without further checks. ean13() builds the modules at once, so a bad number fails where the
 * block is made and not later on a page. The painting function holds copies of all it needs, since
 * it runs long after ean13() has returned.
 */
#include "core/reports/ean13.h"

#include "shared/utils/helpers.h"

#include <QPainter>

#include <array>
#include <stdexcept>

namespace pdf {

namespace {

// The L code of each digit; the R code is its complement and the G code
// the R code reversed.
constexpr std::array<const char *, 10> eanLCodes{"0001101", "0011001", "0010011", "0111101", "0100011",
                                                 "0110001", "0101111", "0111011", "0110111", "0001011"};
// Which of the six left digits use the G code, by the first digit.
constexpr std::array<const char *, 10> eanParity{"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                                 "LGGLLG", "LGGGLG", "LGLGLG", "LGLGGL", "LGGLGL"};
// Modules of quiet zone kept on each side of the bars.
constexpr int eanQuietModules = 7;

// Flips each module of the L code: digit 0 goes from "0001101" to "1110010". The digit must be 0
// to 9, as it indexes the table.
QString eanRCode(int digit)
{
    QString code = QString::fromLatin1(eanLCodes[digit]);
    for (QChar &c : code)
        c = c == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    return code;
}

// Digit 0 has the R code "1110010", which read backwards gives "0100111".
QString eanGCode(int digit)
{
    QString code = eanRCode(digit);
    std::reverse(code.begin(), code.end());
    return code;
}

} // namespace

bool isEan13(const QString &digits)
{
    if (digits.size() != 13)
        return false;
    // Compares with '0' and '9' because digitValue() also accepts digits of other scripts. The
    // length was checked first, so left(12) and at(12) below are in range.
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return helpers_detail::ean13CheckDigit(digits.left(12)) == digits.at(12).digitValue();
}

QString ean13Modules(const QString &digits)
{
    if (!isEan13(digits))
        throw std::invalid_argument("Not an EAN-13 number: " + digits.toStdString());
    // The first digit gets no bars of its own; it shows only in the choice of codes. A number
    // starting with 5 sets its next six digits as L, G, G, L, L, G.
    const char *parity = eanParity[digits.at(0).digitValue()];
    QString modules = QStringLiteral("101");
    for (int i = 1; i <= 6; ++i) {
        const int d = digits.at(i).digitValue();
        modules += parity[i - 1] == 'G' ? eanGCode(d) : QString::fromLatin1(eanLCodes[d]);
    }
    modules += QStringLiteral("01010");
    for (int i = 7; i <= 12; ++i)
        modules += eanRCode(digits.at(i).digitValue());
    // The total is 3 + 6 x 7 + 5 + 6 x 7 + 3 = 95 modules. ean13() relies on these positions to
    // find the guards and to place the digits.
    modules += QStringLiteral("101");
    return modules;
}

BlockPtr ean13(const QString &digits, double width, double height, double digitSize)
{
    const QString modules = ean13Modules(digits);
    return custom([height](const Canvas &, double) { return height; },
                  [modules, digits, width, height, digitSize](const Canvas &canvas, const QRectF &area) {
                      // In an area narrower than asked the symbol shrinks sideways only; its
                      // height stays.
                      const double w = std::min(width, area.width());
                      const double left = area.left() + (area.width() - w) / 2;
                      // The 95 modules and two quiet zones of 7 make 109, so a width of 150 points
                      // gives modules of about 1.38 points.
                      const double module = w / double(modules.size() + 2 * eanQuietModules);
                      const double barsLeft = left + eanQuietModules * module;
                      const TextStyle digitStyle{.size = digitSize, .colour = colour::text1, .align = Align::centre};
                      const double digitHeight = canvas.textHeight(QStringLiteral("0"), digitStyle, w);
                      // The digits take their line out of the height, but at least one point of
                      // bar is left.
                      const double barHeight = std::max(1.0, height - digitHeight);
                      // The guards reach down between the digits.
                      const double guardHeight = std::min(height, barHeight + digitHeight / 2);
                      // The positions follow from ean13Modules(): the start guard is 0 to 2, the
                      // centre guard 45 to 49 (after 3 + 42 modules) and the end guard 92 to 94.
                      const auto isGuard = [](int i) { return i < 3 || (i >= 45 && i < 50) || i >= 92; };
                      for (int i = 0; i < modules.size(); ++i) {
                          if (modules.at(i) != QLatin1Char('1'))
                              continue;
                          // One rectangle per run of bars, so no seams show.
                          int end = i;
                          // A run also ends where a guard meets a digit's bar, because the two
                          // have different heights and need rectangles of their own.
                          while (end + 1 < modules.size() && modules.at(end + 1) == QLatin1Char('1') &&
                                 isGuard(end + 1) == isGuard(i))
                              ++end;
                          canvas.fillRect(QRectF(barsLeft + i * module, area.top(), (end - i + 1) * module,
                                                 isGuard(i) ? guardHeight : barHeight),
                                          colour::black);
                          i = end;
                      }
                      const double textTop = area.top() + barHeight;
                      canvas.drawText(QRectF(left, textTop, eanQuietModules * module, digitHeight), digits.left(1),
                                      digitStyle);
                      // Six digits of 7 modules fill 42, starting after the start guard at 3 and
                      // after the centre guard at 50. Each group is centred between the guards,
                      // which reach down beside it.
                      canvas.drawText(QRectF(barsLeft + 3 * module, textTop, 42 * module, digitHeight),
                                      digits.mid(1, 6), digitStyle);
                      canvas.drawText(QRectF(barsLeft + 50 * module, textTop, 42 * module, digitHeight),
                                      digits.mid(7, 6), digitStyle);
                  });
}

} // namespace pdf
