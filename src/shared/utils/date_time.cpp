#include "shared/utils/date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <array>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

namespace {

constexpr qint64 kMsPerDay = 86'400'000;
constexpr qint64 kEpochJulianDay = 2'440'588; // 1970-01-01

std::function<DateTime()> &clockOverride()
{
    static std::function<DateTime()> clock;
    return clock;
}

constexpr qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Microseconds from milliseconds and the microseconds below them; nothing
// when the result does not fit in 64 bits.
std::optional<qint64> usecsFrom(qint64 msecs, int extraMicros)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    // msecs * 1000 + extraMicros as q * 1000 + r with 0 <= r < 1000.
    const qint64 carry = floorDiv(extraMicros, 1000);
    if ((carry > 0 && msecs > max - carry) || (carry < 0 && msecs < min - carry))
        return std::nullopt;
    const qint64 q = msecs + carry;
    const qint64 r = extraMicros - carry * 1000;
    constexpr qint64 qMax = max / 1000;
    constexpr qint64 qMin = floorDiv(min, 1000);
    if (q > qMax || q < qMin || (q == qMax && r > max - qMax * 1000))
        return std::nullopt;
    if (q == qMin) {
        // The lowest millisecond reaches below the range by itself; only
        // its upper microseconds fit.
        if (r - 1000 < min - (qMin + 1) * 1000)
            return std::nullopt;
        return (q + 1) * 1000 + (r - 1000);
    }
    return q * 1000 + r;
}

// Proleptic Gregorian calendar for years 1 to 9999, the years the system
// writes; QDate answers for the others (it has no year 0).
constexpr qint64 daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return qint64(era) * 146097 + doe - 719468;
}

// The days the cache serves: years 1 to 9999.
constexpr qint64 kFirstDay = daysFromCivil(1, 1, 1);
constexpr qint64 kLastDay = daysFromCivil(9999, 12, 31);

struct Civil
{
    int year;
    int month;
    int day;
};

constexpr Civil civilFromDays(qint64 z)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = int(z - era * 146097);
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp < 10 ? mp + 3 : mp - 9;
    return {int(yoe + era * 400) + (m <= 2), m, d};
}

// The local zone's UTC offset per calendar day, so that converting between
// local fields and instants does not ask the system for every value. A day
// is cached only when one offset holds throughout it and for a day either
// side: the day's own midnights are converted the system's way and must lie
// exactly 24 hours apart with the same offset, and the system zone must
// list no transition near it. Any other day (a change to or from summer
// time, a skipped midnight) is converted the system's way every time.
//
// One cache per thread; it starts afresh when the TZ variable changes.
class ZoneCache
{
public:
    static ZoneCache &instance()
    {
        thread_local std::unique_ptr<ZoneCache> cache;
        const char *tz = std::getenv("TZ");
        if (!cache || !cache->isFor(tz))
            cache = std::make_unique<ZoneCache>(tz);
        return *cache;
    }

    explicit ZoneCache(const char *tz)
        : m_hasTz(tz != nullptr), m_tz(tz ? tz : ""), m_zone(QTimeZone::systemTimeZone())
    {
    }

    // Offset in milliseconds of local day `day` (days since 1970-01-01 in
    // local calendar terms), when it holds for the whole day.
    std::optional<qint64> localDayOffset(qint64 day) { return lookup(m_local, day, true); }
    // The same for the UTC day `day`.
    std::optional<qint64> utcDayOffset(qint64 day) { return lookup(m_utc, day, false); }

private:
    static constexpr qsizetype kSlots = 2048;
    struct Slot
    {
        qint64 day = std::numeric_limits<qint64>::min();
        qint32 offsetMs = 0;
        bool steady = false;
    };
    using Table = std::array<Slot, kSlots>;

    bool isFor(const char *tz) const
    {
        return tz ? (m_hasTz && m_tz == tz) : !m_hasTz;
    }

    std::optional<qint64> lookup(Table &table, qint64 day, bool local)
    {
        Slot &slot = table[qsizetype(quint64(day) % kSlots)];
        if (slot.day != day) {
            slot.day = day;
            const auto offset = local ? measureLocalDay(day) : measureUtcDay(day);
            slot.steady = offset.has_value();
            slot.offsetMs = offset.value_or(0);
        }
        if (!slot.steady)
            return std::nullopt;
        return slot.offsetMs;
    }

    // No transition of the system zone from a day before `fromMs` to a day
    // after `toMs`.
    bool noTransitionNear(qint64 fromMs, qint64 toMs) const
    {
        if (!m_zone.isValid())
            return false;
        if (!m_zone.hasTransitions())
            return true;
        const auto next = m_zone.nextTransition(QDateTime::fromMSecsSinceEpoch(fromMs - kMsPerDay, Qt::UTC));
        return !next.atUtc.isValid() || next.atUtc.toMSecsSinceEpoch() > toMs + kMsPerDay;
    }

    std::optional<qint32> measureLocalDay(qint64 day) const
    {
        if (day < kFirstDay || day > kLastDay)
            return std::nullopt;
        const QDate date = QDate::fromJulianDay(day + kEpochJulianDay);
        const QDateTime start(date, QTime(0, 0), Qt::LocalTime);
        const QDateTime end(date.addDays(1), QTime(0, 0), Qt::LocalTime);
        if (!start.isValid() || !end.isValid())
            return std::nullopt;
        const qint64 startMs = start.toMSecsSinceEpoch();
        const qint64 endMs = end.toMSecsSinceEpoch();
        if (endMs - startMs != kMsPerDay || !noTransitionNear(startMs, endMs))
            return std::nullopt;
        return qint32(day * kMsPerDay - startMs);
    }

    std::optional<qint32> measureUtcDay(qint64 day) const
    {
        if (day <= kFirstDay || day >= kLastDay)
            return std::nullopt;
        const qint64 startMs = day * kMsPerDay;
        const qint64 endMs = startMs + kMsPerDay - 1;
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(startMs, Qt::LocalTime);
        const QDateTime end = QDateTime::fromMSecsSinceEpoch(endMs, Qt::LocalTime);
        if (!start.isValid() || !end.isValid() || start.offsetFromUtc() != end.offsetFromUtc()
            || !noTransitionNear(startMs, endMs))
            return std::nullopt;
        return qint32(start.offsetFromUtc()) * 1000;
    }

    bool m_hasTz;
    std::string m_tz;
    QTimeZone m_zone;
    Table m_local;
    Table m_utc;
};

// Local calendar fields to microseconds since the epoch, as QDateTime's
// local time does it; nothing for a local time that does not exist or an
// instant beyond 64 bits of microseconds.
std::optional<qint64> localToUsecs(QDate date, QTime time, int extraMicros)
{
    const qint64 day = date.toJulianDay() - kEpochJulianDay;
    if (const auto offset = ZoneCache::instance().localDayOffset(day))
        return usecsFrom(day * kMsPerDay + time.msecsSinceStartOfDay() - *offset, extraMicros);
    const QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    return usecsFrom(local.toMSecsSinceEpoch(), extraMicros);
}

// Local calendar fields of an instant, when its day has a cached offset.
struct LocalFields
{
    Civil date;
    qint64 msOfDay;
};

std::optional<LocalFields> localFields(qint64 msecs)
{
    const auto offset = ZoneCache::instance().utcDayOffset(floorDiv(msecs, kMsPerDay));
    if (!offset)
        return std::nullopt;
    const qint64 local = msecs + *offset;
    const qint64 day = floorDiv(local, kMsPerDay);
    const Civil civil = civilFromDays(day);
    if (civil.year < 1 || civil.year > 9999)
        return std::nullopt;
    return LocalFields{civil, local - day * kMsPerDay};
}

void putDigits(QChar *&out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
    out += width;
}

void putDate(QChar *&out, const Civil &date)
{
    putDigits(out, date.year, 4);
    *out++ = u'-';
    putDigits(out, date.month, 2);
    *out++ = u'-';
    putDigits(out, date.day, 2);
}

// The fields of one text, read either by the quick scanner or by the
// general expression.
struct Parts
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int micros = 0;
    bool zoned = false;
    int offsetSecs = 0;
};

bool civilLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A day of the calendar for years 1 to 9999 (the four digits the quick
// scanner reads).
bool isCivilDay(int year, int month, int day)
{
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    return day <= kDays[std::size_t(month - 1)] + (month == 2 && civilLeapYear(year) ? 1 : 0);
}

std::optional<DateTime> fromParts(const Parts &p)
{
    // The usual case in plain arithmetic: a day of years 1 to 9999 whose
    // local offset is cached, or an instant with its own offset.
    if (isCivilDay(p.year, p.month, p.day) && p.hour >= 0 && p.hour <= 23 && p.minute >= 0 && p.minute <= 59
        && p.second >= 0 && p.second <= 59 && p.micros >= 0 && p.micros <= 999'999) {
        const qint64 day = daysFromCivil(p.year, p.month, p.day);
        const qint64 msOfDay = ((p.hour * 60 + p.minute) * 60 + p.second) * qint64(1000) + p.micros / 1000;
        std::optional<qint64> usecs;
        if (p.zoned)
            usecs = usecsFrom(day * kMsPerDay + msOfDay - qint64(p.offsetSecs) * 1000, p.micros % 1000);
        else if (const auto offset = ZoneCache::instance().localDayOffset(day))
            usecs = usecsFrom(day * kMsPerDay + msOfDay - *offset, p.micros % 1000);
        if (usecs)
            return DateTime::fromUsecsSinceEpoch(*usecs);
    }
    const QDate date(p.year, p.month, p.day);
    const QTime time(p.hour, p.minute, p.second, p.micros / 1000);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    std::optional<qint64> usecs;
    if (!p.zoned) {
        usecs = localToUsecs(date, time, p.micros % 1000);
    } else {
        const qint64 utcMs = (date.toJulianDay() - kEpochJulianDay) * kMsPerDay + time.msecsSinceStartOfDay();
        usecs = usecsFrom(utcMs - qint64(p.offsetSecs) * 1000, p.micros % 1000);
    }
    if (!usecs)
        return std::nullopt;
    return DateTime::fromUsecsSinceEpoch(*usecs);
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Digits at [at, at + count) as a number, or -1.
int digitsAt(QStringView text, qsizetype at, int count)
{
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[at + i];
        if (!isDigit(c))
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// The forms the system and the service write: 2025-03-05,
// 2025-03-05T09:07, 2025-03-05T09:07:00 with an optional fraction, and
// "Z" or an offset +01:00 after a time. Nothing for anything else, which
// the general reader then takes; what the scanner accepts, that reader
// reads the same way.
std::optional<Parts> scanCommon(QStringView text)
{
    const qsizetype n = text.size();
    if (n < 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    Parts p;
    p.year = digitsAt(text, 0, 4);
    p.month = digitsAt(text, 5, 2);
    p.day = digitsAt(text, 8, 2);
    if (!isCivilDay(p.year, p.month, p.day))
        return std::nullopt;
    if (n == 10)
        return p;

    const QChar sep = text[10];
    if ((sep != u'T' && sep != u't' && sep != u' ') || n < 16 || text[13] != u':')
        return std::nullopt;
    p.hour = digitsAt(text, 11, 2);
    p.minute = digitsAt(text, 14, 2);
    if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59)
        return std::nullopt;
    qsizetype at = 16;
    if (at < n && text[at] == u':') {
        p.second = digitsAt(text, at + 1, 2);
        if (p.second < 0 || p.second > 59)
            return std::nullopt;
        at += 3;
        if (at < n && text[at] == u'.') {
            ++at;
            const qsizetype first = at;
            int scale = 100000;
            while (at < n && isDigit(text[at])) {
                p.micros += (text[at].unicode() - u'0') * scale;
                scale /= 10;
                ++at;
            }
            if (at == first)
                return std::nullopt;
        }
    }
    if (at == n)
        return p;
    if ((text[at] == u'Z' || text[at] == u'z') && at + 1 == n) {
        p.zoned = true;
        return p;
    }
    if ((text[at] == u'+' || text[at] == u'-') && at + 6 == n && text[at + 3] == u':') {
        const int oh = digitsAt(text, at + 1, 2);
        const int om = digitsAt(text, at + 4, 2);
        if (oh < 0 || oh > 23 || om < 0 || om > 59)
            return std::nullopt;
        p.zoned = true;
        p.offsetSecs = (oh * 3600 + om * 60) * (text[at] == u'-' ? -1 : 1);
        return p;
    }
    return std::nullopt;
}

// Every form ISO-8601 allows, with "T", "t" or a blank between date and
// time; nothing when the text is none of them.
std::optional<Parts> scanGeneral(QStringView text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[Tt ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?\s?(?:([zZ])|([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto m = re.match(text.trimmed().toString());
    if (!m.hasMatch())
        return std::nullopt;

    Parts p;
    p.year = m.capturedView(1).toInt();
    p.month = m.capturedView(2).toInt();
    p.day = m.capturedView(3).toInt();
    p.hour = m.capturedView(4).isEmpty() ? 0 : m.capturedView(4).toInt();
    p.minute = m.capturedView(5).isEmpty() ? 0 : m.capturedView(5).toInt();
    p.second = m.capturedView(6).isEmpty() ? 0 : m.capturedView(6).toInt();
    // Fractions beyond microseconds are dropped; shorter ones are scaled up.
    QString fraction = m.captured(7).left(6);
    while (!fraction.isEmpty() && fraction.size() < 6)
        fraction += QLatin1Char('0');
    p.micros = fraction.isEmpty() ? 0 : fraction.toInt();

    if (!m.capturedView(8).isEmpty() || !m.capturedView(9).isEmpty())
        p.zoned = true;
    if (!m.capturedView(9).isEmpty()) {
        const int oh = m.capturedView(10).toInt();
        const int om = m.capturedView(11).isEmpty() ? 0 : m.capturedView(11).toInt();
        if (oh > 23 || om > 59)
            return std::nullopt;
        p.offsetSecs = (oh * 3600 + om * 60) * (m.capturedView(9) == u"-" ? -1 : 1);
    }
    return p;
}

} // namespace

DateTime DateTime::fromUsecsSinceEpoch(qint64 usecs)
{
    DateTime d;
    d.m_usecs = usecs;
    d.m_valid = true;
    return d;
}

DateTime DateTime::fromQDateTime(const QDateTime &value, int extraMicros)
{
    if (!value.isValid())
        return {};
    const auto usecs = usecsFrom(value.toMSecsSinceEpoch(), extraMicros);
    return usecs ? fromUsecsSinceEpoch(*usecs) : DateTime();
}

DateTime DateTime::fromLocal(int year, int month, int day, int hour, int minute, int second, int msec, int usec)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid() || usec < 0 || usec > 999)
        return {};
    const auto usecs = localToUsecs(date, time, usec);
    return usecs ? fromUsecsSinceEpoch(*usecs) : DateTime();
}

qint64 DateTime::toMSecsSinceEpoch() const
{
    return floorDiv(m_usecs, 1000);
}

int DateTime::microsecond() const
{
    return int(m_usecs - toMSecsSinceEpoch() * 1000);
}

QDateTime DateTime::toLocal() const
{
    if (!m_valid)
        return {};
    return QDateTime::fromMSecsSinceEpoch(toMSecsSinceEpoch(), Qt::LocalTime);
}

QDate DateTime::date() const
{
    if (m_valid) {
        if (const auto fields = localFields(toMSecsSinceEpoch()))
            return QDate(fields->date.year, fields->date.month, fields->date.day);
    }
    return toLocal().date();
}

QString DateTime::toIso() const
{
    if (!m_valid)
        return {};
    const int us = microsecond();
    if (const auto fields = localFields(toMSecsSinceEpoch())) {
        QString text(us != 0 ? 26 : 23, Qt::Uninitialized);
        QChar *out = text.data();
        putDate(out, fields->date);
        const int ms = int(fields->msOfDay);
        *out++ = u'T';
        putDigits(out, ms / 3'600'000, 2);
        *out++ = u':';
        putDigits(out, ms / 60'000 % 60, 2);
        *out++ = u':';
        putDigits(out, ms / 1000 % 60, 2);
        *out++ = u'.';
        putDigits(out, ms % 1000, 3);
        if (us != 0)
            putDigits(out, us, 3);
        return text;
    }
    QString text = toLocal().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (us != 0)
        text += QStringLiteral("%1").arg(us, 3, 10, QLatin1Char('0'));
    return text;
}

QString DateTime::toIsoDate() const
{
    if (!m_valid)
        return {};
    if (const auto fields = localFields(toMSecsSinceEpoch())) {
        QString text(10, Qt::Uninitialized);
        QChar *out = text.data();
        putDate(out, fields->date);
        return text;
    }
    return toLocal().date().toString(QStringLiteral("yyyy-MM-dd"));
}

DateTime DateTime::addDays(int days) const
{
    if (!m_valid)
        return {};
    if (const auto fields = localFields(toMSecsSinceEpoch())) {
        const qint64 day = daysFromCivil(fields->date.year, fields->date.month, fields->date.day) + days;
        if (const auto offset = ZoneCache::instance().localDayOffset(day)) {
            const auto usecs = usecsFrom(day * kMsPerDay + fields->msOfDay - *offset, microsecond());
            return usecs ? fromUsecsSinceEpoch(*usecs) : DateTime();
        }
    }
    return fromQDateTime(toLocal().addDays(days), microsecond());
}

std::optional<DateTime> DateTime::parse(QStringView text)
{
    auto parts = scanCommon(text);
    if (!parts)
        parts = scanGeneral(text);
    if (!parts)
        return std::nullopt;
    return fromParts(*parts);
}

DateTime nowLocal()
{
    if (const auto &clock = clockOverride())
        return clock();
    using namespace std::chrono;
    return DateTime::fromUsecsSinceEpoch(
        duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

void setClockForTesting(std::function<DateTime()> clock)
{
    clockOverride() = std::move(clock);
}
