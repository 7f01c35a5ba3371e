#include "shared/utils/date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <chrono>

namespace {

std::function<DateTime()> &clockOverride()
{
    static std::function<DateTime()> clock;
    return clock;
}

qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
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
    return fromUsecsSinceEpoch(value.toMSecsSinceEpoch() * 1000 + extraMicros);
}

DateTime DateTime::fromLocal(int year, int month, int day, int hour, int minute, int second, int msec, int usec)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid() || usec < 0 || usec > 999)
        return {};
    return fromQDateTime(QDateTime(date, time, Qt::LocalTime), usec);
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

QString DateTime::toIso() const
{
    if (!m_valid)
        return {};
    const QDateTime local = toLocal();
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    const int us = microsecond();
    if (us != 0)
        text += QStringLiteral("%1").arg(us, 3, 10, QLatin1Char('0'));
    return text;
}

QString DateTime::toIsoDate() const
{
    if (!m_valid)
        return {};
    return toLocal().date().toString(QStringLiteral("yyyy-MM-dd"));
}

DateTime DateTime::addDays(int days) const
{
    if (!m_valid)
        return {};
    return fromQDateTime(toLocal().addDays(days), microsecond());
}

std::optional<DateTime> DateTime::parse(QStringView text)
{
    // Date, optional time with optional fraction, optional zone: the forms
    // ISO-8601 allows, with "T", "t" or a blank between date and time.
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[Tt ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?\s?(?:([zZ])|([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto m = re.match(text.trimmed().toString());
    if (!m.hasMatch())
        return std::nullopt;

    const int year = m.capturedView(1).toInt();
    const int month = m.capturedView(2).toInt();
    const int day = m.capturedView(3).toInt();
    const int hour = m.capturedView(4).isEmpty() ? 0 : m.capturedView(4).toInt();
    const int minute = m.capturedView(5).isEmpty() ? 0 : m.capturedView(5).toInt();
    const int second = m.capturedView(6).isEmpty() ? 0 : m.capturedView(6).toInt();
    // Fractions beyond microseconds are dropped; shorter ones are scaled up.
    QString fraction = m.captured(7).left(6);
    while (!fraction.isEmpty() && fraction.size() < 6)
        fraction += QLatin1Char('0');
    const int micros = fraction.isEmpty() ? 0 : fraction.toInt();

    const QDate date(year, month, day);
    const QTime time(hour, minute, second, micros / 1000);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    if (m.capturedView(8).isEmpty() && m.capturedView(9).isEmpty()) {
        const QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        return fromQDateTime(local, micros % 1000);
    }

    int offsetSecs = 0;
    if (!m.capturedView(9).isEmpty()) {
        const int oh = m.capturedView(10).toInt();
        const int om = m.capturedView(11).isEmpty() ? 0 : m.capturedView(11).toInt();
        if (oh > 23 || om > 59)
            return std::nullopt;
        offsetSecs = (oh * 3600 + om * 60) * (m.capturedView(9) == u"-" ? -1 : 1);
    }
    const QDateTime utc(date, time, Qt::UTC);
    return fromUsecsSinceEpoch((utc.toMSecsSinceEpoch() - qint64(offsetSecs) * 1000) * 1000 + micros % 1000);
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
