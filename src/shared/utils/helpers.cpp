#include "shared/utils/helpers.h"
#include "shared/utils/money_file_text.h"
#include "shared/utils/number_text.h"
#include "shared/utils/period_bounds.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::uint32_t kRefSuffixBound = 16777215; // 2^24 - 1, exclusive

// A decimal number in the usual form: optional sign, digits with at most one
// point, optional exponent. Anything else is no number.
std::optional<double> readDecimal(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?\s*$)"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Text of a value that is not finite, in the form the screens have always
// shown for it.
QString nonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
}

// A whole number of naira without a decimal point; -0 is written 0.
QString wholeText(double rounded)
{
    return QString::number(rounded + 0.0, 'f', 0);
}

// value rounded to `decimals` places, an exact half away from zero. The
// rounding works on the exact binary value: 1.25 gives 1.3, while 0.35, stored
// a hair below, gives 0.3.
QString fixedText(double value, int decimals)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    if (decimals == 0)
        return wholeText(std::round(value));
    return QString::number(value, 'f', decimals);
}

// The first moment of a local calendar day: midnight, or the end of the
// clock change where a zone skips midnight.
DateTime startOf(QDate day)
{
    return DateTime::fromQDateTime(day.startOfDay(Qt::LocalTime));
}

const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

namespace helpers_detail {

QString idFromBytes(std::array<std::uint8_t, 16> bytes)
{
    bytes[6] = std::uint8_t((bytes[6] & 0x0F) | 0x40);
    bytes[8] = std::uint8_t((bytes[8] & 0x3F) | 0x80);
    static constexpr char digits[] = "0123456789abcdef";
    QString hex(36, Qt::Uninitialized);
    QChar *out = hex.data();
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = QLatin1Char('-');
        *out++ = QLatin1Char(digits[bytes[i] >> 4]);
        *out++ = QLatin1Char(digits[bytes[i] & 0x0F]);
    }
    return hex;
}

QString refFromParts(qint64 msecsSinceEpoch, std::uint32_t suffixValue)
{
    QString digits = QString::number(msecsSinceEpoch);
    // Times before 1970-01-02 have fewer than 8 digits; they never occur, but
    // filling keeps the reference's shape instead of failing.
    if (digits.size() < 8)
        digits = digits.rightJustified(8, QLatin1Char('0'));
    const QString suffix = QString::number(suffixValue, 36).toUpper().rightJustified(3, QLatin1Char('0'));
    return QStringLiteral("QV") + digits.right(8) + suffix;
}

int ean13CheckDigit(const QString &twelveDigits)
{
    int sum = 0;
    for (int i = 0; i < twelveDigits.size(); ++i) {
        const int digit = twelveDigits.at(i).digitValue();
        sum += (i % 2 == 1) ? digit * 3 : digit;
    }
    return (10 - sum % 10) % 10;
}

} // namespace helpers_detail

QString generateId()
{
    // One request to the system's source for all sixteen bytes.
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return helpers_detail::idFromBytes(bytes);
}

QString generateRef()
{
    // The suffix only separates references made in the same millisecond; an
    // ordinary generator is enough and keeps the secure source for ids.
    const std::uint32_t suffix = QRandomGenerator::global()->bounded(kRefSuffixBound);
    return helpers_detail::refFromParts(nowLocal().toMSecsSinceEpoch(), suffix);
}

QString deriveRelatedId(const QString &id)
{
    QString digits = id;
    digits.remove(QLatin1Char('-'));
    if (digits.size() < 32)
        throw std::out_of_range("deriveRelatedId: an id needs 32 hexadecimal digits");
    std::reverse(digits.begin(), digits.end());
    return digits.mid(0, 8) + QLatin1Char('-') + digits.mid(8, 4) + QLatin1Char('-') + digits.mid(12, 4)
           + QLatin1Char('-') + digits.mid(16, 4) + QLatin1Char('-') + digits.mid(20, 12);
}

QString generateBarcode()
{
    QString digits = QStringLiteral("20");
    QRandomGenerator *rng = QRandomGenerator::system();
    for (int i = 0; i < 10; ++i)
        digits += QChar(u'0' + char16_t(rng->bounded(10u)));
    return digits + QChar(u'0' + char16_t(helpers_detail::ean13CheckDigit(digits)));
}

double parseAmount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    static const QRegularExpression noise(QStringLiteral(R"([₦,\s])"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression notDigits(QStringLiteral(R"([^0-9.])"));
    QString rest = text.toLower();
    rest.remove(noise);
    rest = rest.trimmed();

    if (rest.endsWith(QLatin1Char('k'))) {
        rest.remove(QLatin1Char('k'));
        const auto value = readDecimal(rest);
        return value ? *value * 1000 : 0;
    }
    if (rest.endsWith(QLatin1Char('m'))) {
        rest.remove(QLatin1Char('m'));
        const auto value = readDecimal(rest);
        return value ? *value * 1000000 : 0;
    }
    rest.remove(notDigits);
    return readDecimal(rest).value_or(0);
}

QString formatNaira(double amount)
{
    const QString naira = QStringLiteral("₦");
    if (!std::isfinite(amount))
        return naira + nonFiniteText(std::fabs(amount));
    return naira + groupedDigits(wholeText(std::round(std::fabs(amount))));
}

QString formatNairaWithMinus(double amount)
{
    // formatNaira rounds to whole naira: a loss that rounds to 0 shows no sign.
    return (amount <= -0.5 ? QStringLiteral("\u2212") : QString()) + formatNaira(amount);
}

QString formatNairaCompact(double amount)
{
    const QString naira = QStringLiteral("₦");
    if (amount >= 1000000)
        return naira + fixedText(amount / 1000000, 1) + QLatin1Char('M');
    if (amount >= 1000)
        return naira + fixedText(amount / 1000, 0) + QLatin1Char('k');
    return naira + fixedText(amount, 0);
}

QString formatDate(const DateTime &value)
{
    const QDate d = value.date();
    if (!d.isValid())
        return QString();
    return QStringLiteral("%1 %2 %3").arg(d.day()).arg(QLatin1StringView(kMonths[d.month() - 1])).arg(d.year());
}

QString formatTime(const DateTime &value)
{
    const QTime t = value.toLocal().time();
    if (!t.isValid())
        return QString();
    const int hour12 = t.hour() == 0 ? 12 : (t.hour() > 12 ? t.hour() - 12 : t.hour());
    return QStringLiteral("%1:%2 %3")
        .arg(hour12)
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString formatDateTime(const DateTime &value)
{
    return formatDate(value) + QStringLiteral(" · ") + formatTime(value);
}

QString timeAgo(const DateTime &value)
{
    const qint64 elapsed = nowLocal().toUsecsSinceEpoch() - value.toUsecsSinceEpoch();
    const qint64 seconds = elapsed / 1000000;
    const qint64 minutes = elapsed / (60LL * 1000000);
    const qint64 hours = elapsed / (3600LL * 1000000);
    const qint64 days = elapsed / (86400LL * 1000000);
    const auto ago = [](qint64 count, const char *unit) {
        return QStringLiteral("%1 %2%3 ago").arg(count).arg(QLatin1StringView(unit)).arg(count == 1 ? QLatin1StringView() : QLatin1StringView("s"));
    };
    if (seconds < 60)
        return QStringLiteral("Just now");
    if (minutes < 60)
        return ago(minutes, "minute");
    if (hours < 24)
        return ago(hours, "hour");
    if (days < 7)
        return ago(days, "day");
    return formatDateTime(value);
}

QString normalizedPhone(const QString &phone)
{
    QString digits;
    digits.reserve(phone.size());
    for (const QChar c : phone) {
        // Only the ASCII digits: other scripts' digits are not a number here.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits.size() > 10 ? digits.right(10) : digits;
}

QString getInitials(const QString &name)
{
    const QStringList parts = name.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("?");
    // Whole characters: a name that starts with a character outside the basic
    // plane must not be cut in half.
    const auto first = [](const QString &word) {
        return word.left(word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1);
    };
    QString initials = first(parts.at(0));
    if (parts.size() > 1)
        initials += first(parts.at(1));
    return initials.toUpper();
}

QString savedInText(const QString &what, const QString &path)
{
    const QFileInfo file(path);
    return what + QStringLiteral(" saved in ") + QDir::toNativeSeparators(file.absolutePath()) + QStringLiteral(" as ")
           + file.fileName();
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir().mkpath(documents))
        return documents;
    return QDir::homePath();
}

QString paymentTypeLabel(const QString &mode)
{
    if (mode == u"pos")
        return QStringLiteral("POS");
    if (mode == u"transfer")
        return QStringLiteral("Transfer");
    if (mode == u"credit")
        return QStringLiteral("Credit");
    if (mode == u"split")
        return QStringLiteral("Split");
    return QStringLiteral("Cash");
}

PeriodBounds::PeriodBounds(const QString &period)
{
    const DateTime now = nowLocal();
    const QDate today = now.date();
    QDate startDate;
    if (period == u"today") {
        startDate = today;
    } else if (period == u"week") {
        // Weeks run from Sunday: step back whole 24-hour days to the last
        // Sunday (none on a Sunday itself).
        startDate = now.addSecs(-qint64(today.dayOfWeek() % 7) * 86400).date();
    } else if (period == u"month") {
        startDate = QDate(today.year(), today.month(), 1);
    } else if (period == u"year") {
        startDate = QDate(today.year(), 1, 1);
    } else {
        return; // both bounds invalid: nothing lies between them
    }
    m_from = startOf(startDate);
    m_until = startOf(today.addDays(1));
}

bool isInPeriod(const DateTime &value, const QString &period)
{
    return PeriodBounds(period).holds(value);
}
