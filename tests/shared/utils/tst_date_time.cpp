/*
 * Checks how DateTime reads text, writes it back, compares and moves it, and how the clock behind
 * nowLocal() can be replaced. Fixed texts cover the accepted forms and the limits of a 64-bit
 * count of microseconds; the slots on zone changes and on whole years compare with QDateTime
 * instead, through systemLocalToUsecs() for local fields and systemIso() for instants. Rows that
 * name a zone expect a local clock one hour ahead of UTC, so the process has to run in such a
 * zone. Only the test of zone changes sets a zone itself, for as long as its LocalZone object
 * lives.
 */
#include "shared/utils/date_time.h"

#include <QTest>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>
#include <limits>

namespace {

// Switches the process's local zone for one test and back afterwards.
class LocalZone
{
public:
    // The initializers save the old state before the body overwrites TZ. qgetenv returns an empty
    // array both for an unset and for an empty variable, so the flag is needed to tell whether the
    // destructor has to write TZ back or remove it.
    explicit LocalZone(const QByteArray &zone)
        : m_old(qgetenv("TZ")), m_hadOld(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // The C library takes over a changed TZ for its local-time functions when tzset runs; a
        // change of the variable alone may go unnoticed.
        tzset();
    }
    // Also runs when a failed QCOMPARE returns from the middle of a test, so later tests get the
    // former zone in that case too.
    ~LocalZone()
    {
        if (m_hadOld)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_hadOld;
};

// What the system's own local-time conversion makes of local fields, in
// microseconds; nothing where it has no such time.
std::optional<qint64> systemLocalToUsecs(QDate date, QTime time, int usec)
{
    const QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    // QDateTime stops at milliseconds, so the microseconds are added afterwards. They count
    // forward before 1970 too: -1 ms with 250 becomes -1000 + 250 = -750.
    return local.toMSecsSinceEpoch() * 1000 + usec;
}

QString systemIso(qint64 usecs)
{
    // Integer division cuts toward zero, so a negative count with a remainder needs one
    // millisecond less. For -999 the quotient is 0 and the remainder -999, which gives ms = -1 and
    // us = -999 + 1000 = 1; us thus stays within 0 to 999.
    const qint64 ms = usecs / 1000 - (usecs % 1000 < 0 ? 1 : 0);
    const int us = int(usecs - ms * 1000);
    QString text = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Microseconds appear only when there are some, padded to three digits: 120 ms and 4 us end in
    // .120004, while 120 ms alone ends in .120.
    if (us != 0)
        text += QStringLiteral("%1").arg(us, 3, 10, QLatin1Char('0'));
    return text;
}

} // namespace

class TestDateTime : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writesTheSystemForm_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("written");
        QTest::newRow("ms always") << "2025-03-05T09:07:00" << "2025-03-05T09:07:00.000";
        QTest::newRow("ms kept") << "2025-03-05T09:07:00.120" << "2025-03-05T09:07:00.120";
        QTest::newRow("micros kept") << "2025-03-05T09:07:00.000123" << "2025-03-05T09:07:00.000123";
        QTest::newRow("short fraction") << "2025-03-05T09:07:00.5" << "2025-03-05T09:07:00.500";
        // Digits after the sixth are cut, not rounded; rounding would give .123457.
        QTest::newRow("nanos dropped") << "2025-03-05T09:07:00.123456789" << "2025-03-05T09:07:00.123456";
        QTest::newRow("date only is midnight") << "2025-03-05" << "2025-03-05T00:00:00.000";
        QTest::newRow("blank separator") << "2025-03-05 21:30:15" << "2025-03-05T21:30:15.000";
        QTest::newRow("no seconds") << "2025-03-05T21:30" << "2025-03-05T21:30:00.000";
        QTest::newRow("lower-case t") << "2025-03-05t21:30:15" << "2025-03-05T21:30:15.000";
        QTest::newRow("comma fraction") << "2025-03-05T09:07:00,25" << "2025-03-05T09:07:00.250";
        QTest::newRow("compact form") << "20250305T090700" << "2025-03-05T09:07:00.000";
        QTest::newRow("hour only") << "2025-03-05T09" << "2025-03-05T09:00:00.000";
        QTest::newRow("blanks around") << "  2025-03-05T09:07:00.000\n" << "2025-03-05T09:07:00.000";
        QTest::newRow("Z is written in local time") << "2025-03-05T08:07:00.000123Z" << "2025-03-05T09:07:00.000123";
        QTest::newRow("lower-case z") << "2025-03-05T08:07:00z" << "2025-03-05T09:07:00.000";
        // 23:30 at one hour behind UTC is 00:30 UTC on the 6th, and the local clock one hour ahead
        // shows 01:30.
        QTest::newRow("offset crosses midnight") << "2025-03-05T23:30:00-01:00" << "2025-03-06T01:30:00.000";
        QTest::newRow("offset crosses a year") << "2024-12-31T23:30:00.5+00:00" << "2025-01-01T00:30:00.500";
        QTest::newRow("offset without colon") << "2025-03-05T09:07:00+0100" << "2025-03-05T09:07:00.000";
        QTest::newRow("offset in hours") << "2025-03-05T09:07:00+01" << "2025-03-05T09:07:00.000";
        QTest::newRow("blank before zone") << "2025-03-05T08:07:00 Z" << "2025-03-05T09:07:00.000";
        QTest::newRow("29 February") << "2024-02-29T12:00:00" << "2024-02-29T12:00:00.000";
        QTest::newRow("last microsecond of a day") << "2025-12-31T23:59:59.999999" << "2025-12-31T23:59:59.999999";
        QTest::newRow("before 1970") << "1969-12-31T23:59:59.999001" << "1969-12-31T23:59:59.999001";
        QTest::newRow("first year") << "0001-01-01" << "0001-01-01T00:00:00.000";
        QTest::newRow("last four-digit year") << "9999-12-31T23:59:59.999999" << "9999-12-31T23:59:59.999999";
    }
    void writesTheSystemForm()
    {
        QFETCH(QString, input);
        QFETCH(QString, written);
        const auto parsed = DateTime::parse(input);
        QVERIFY(parsed.has_value());
        QCOMPARE(parsed->toIso(), written);
        // The written text must name the same instant when read again. It carries no offset, so
        // this suits times the local clock shows once, not an hour that it repeats.
        QCOMPARE(DateTime::parse(parsed->toIso())->toUsecsSinceEpoch(), parsed->toUsecsSinceEpoch());
    }

    void zonesAreInstants()
    {
        const auto z = DateTime::parse(u"2025-03-05T08:00:00Z");
        const auto plus = DateTime::parse(u"2025-03-05T09:00:00+01:00");
        const auto minus = DateTime::parse(u"2025-03-05T03:30:00-0430");
        QVERIFY(z && plus && minus);
        QCOMPARE(*z, *plus);
        QCOMPARE(*z, *minus);
        // Equality among the three would also hold if all were off by the same amount, so one is
        // tied to a count taken from QDateTime.
        QCOMPARE(z->toUsecsSinceEpoch(), QDateTime(QDate(2025, 3, 5), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch() * 1000);
    }

    void refusesUnreadableText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("empty") << "";
        QTest::newRow("words") << "yesterday";
        QTest::newRow("month 13") << "2025-13-01";
        QTest::newRow("30 February") << "2025-02-30";
        QTest::newRow("hour 25") << "2025-03-05T25:00:00";
        QTest::newRow("trailing junk") << "2025-03-05T09:07:00xyz";
        QTest::newRow("year 0") << "0000-01-01";
        QTest::newRow("29 February of a common year") << "2025-02-29T10:00:00";
        QTest::newRow("minute 60") << "2025-03-05T09:60:00";
        QTest::newRow("second 60") << "2025-03-05T09:07:60";
        QTest::newRow("dot without digits") << "2025-03-05T09:07:00.";
        QTest::newRow("zone after a date alone") << "2025-03-05Z";
        QTest::newRow("offset hour 24") << "2025-03-05T09:07:00+24:00";
        QTest::newRow("offset minute 60") << "2025-03-05T09:07:00+01:60";
        QTest::newRow("short offset") << "2025-03-05T09:07:00+1:00";
        QTest::newRow("two zones") << "2025-03-05T09:07:00Z+01:00";
        // U+0665 is the Arabic-Indic digit five. QChar::isDigit accepts it, so a reader has to
        // test for 0 to 9 itself.
        QTest::newRow("other digits") << QStringLiteral("2025-03-0\u0665");
    }
    void refusesUnreadableText()
    {
        QFETCH(QString, input);
        QVERIFY(!DateTime::parse(input).has_value());
    }

    // Microseconds since 1970 fill 64 bits from 21 December of the year
    // -290309 (19:59:05.224192 UTC) to 10 January 294247 (04:00:54.775807
    // UTC); a text beyond that is no time at all rather than a wrapped one.
    void yearsBeyondTheRange_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("readable");
        QTest::newRow("year 300000") << "300000-01-01" << false;
        QTest::newRow("year 300000, UTC") << "300000-01-01T00:00:00Z" << false;
        QTest::newRow("year 300000, offset") << "300000-01-01T00:00:00+01:00" << false;
        QTest::newRow("year 300000, signed") << "+300000-01-01T00:00:00" << false;
        QTest::newRow("year -300000") << "-300000-01-01" << false;
        QTest::newRow("year -300000, UTC") << "-300000-01-01T00:00:00Z" << false;
        QTest::newRow("last microsecond that fits") << "294247-01-10T04:00:54.775807Z" << true;
        QTest::newRow("one microsecond later") << "294247-01-10T04:00:54.775808Z" << false;
        // Minus its one hour this is 04:00:54.775808 UTC, one microsecond too late, so the range
        // has to be judged after the offset is applied.
        QTest::newRow("the same with an offset") << "294247-01-10T05:00:54.775808+01:00" << false;
        QTest::newRow("largest year, local") << "294247-01-01" << true;
        QTest::newRow("largest year, later day") << "294247-01-11" << false;
        QTest::newRow("year after the largest") << "294248-01-01" << false;
        QTest::newRow("first microsecond that fits") << "-290309-12-21T19:59:05.224192Z" << true;
        QTest::newRow("one microsecond earlier") << "-290309-12-21T19:59:05.224191Z" << false;
        QTest::newRow("smallest year, local") << "-290309-12-31" << true;
        QTest::newRow("smallest year, earlier day") << "-290309-12-20" << false;
        QTest::newRow("year before the smallest") << "-290310-12-31" << false;
    }
    void yearsBeyondTheRange()
    {
        QFETCH(QString, input);
        QFETCH(bool, readable);
        const auto parsed = DateTime::parse(input);
        QCOMPARE(parsed.has_value(), readable);
        // These endings pick out the two rows at the very limits, both readable, so the value is
        // there to be compared with the ends of qint64.
        if (input.endsWith(u"54.775807Z"))
            QCOMPARE(parsed->toUsecsSinceEpoch(), std::numeric_limits<qint64>::max());
        if (input.endsWith(u"05.224192Z"))
            QCOMPARE(parsed->toUsecsSinceEpoch(), std::numeric_limits<qint64>::min());
    }

    void localFieldsBeyondTheRange()
    {
        QVERIFY(!DateTime::fromLocal(300000, 1, 1).isValid());
        QVERIFY(!DateTime::fromLocal(-300000, 1, 1).isValid());
        // QDateTime counts milliseconds and can hold the year 300000; the count of microseconds
        // cannot, so the conversion has to give an invalid value.
        QVERIFY(!DateTime::fromQDateTime(QDateTime(QDate(300000, 1, 1), QTime(0, 0), Qt::UTC)).isValid());
        QVERIFY(DateTime::fromLocal(294247, 1, 1).isValid());
    }

    // Local time is converted exactly as the system converts it, also in
    // zones with summer time, skipped midnights, half-hour changes and
    // changes a few weeks apart: every 10 minutes for two days either side
    // of each change of the year, read as local text, made from fields,
    // written back and moved by a day.
    void followsTheSystemAroundChanges_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("year");
        QTest::newRow("London") << QByteArray("Europe/London") << 2025;
        QTest::newRow("New York") << QByteArray("America/New_York") << 2025;
        QTest::newRow("Sao Paulo, midnight skipped") << QByteArray("America/Sao_Paulo") << 2018;
        QTest::newRow("Havana, midnight skipped") << QByteArray("America/Havana") << 2025;
        QTest::newRow("Beirut, midnight changes") << QByteArray("Asia/Beirut") << 2025;
        QTest::newRow("Lord Howe, half an hour") << QByteArray("Australia/Lord_Howe") << 2025;
        QTest::newRow("Casablanca, weeks apart") << QByteArray("Africa/Casablanca") << 2025;
        QTest::newRow("Apia, a day skipped") << QByteArray("Pacific/Apia") << 2011;
        QTest::newRow("Lagos, first offsets") << QByteArray("Africa/Lagos") << 1919;
    }
    void followsTheSystemAroundChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, year);
        // Has to be a named object: a temporary would be destroyed at the end of the statement and
        // put the old zone back before the first comparison.
        const LocalZone local(zone);
        const QTimeZone tz(zone);
        QVERIFY(tz.isValid());

        // A quiet day first, so the days around the changes are compared
        // with values already cached.
        QCOMPARE(DateTime::parse(QStringLiteral("%1-01-15T12:00:00").arg(year))->toIso(),
                 QStringLiteral("%1-01-15T12:00:00.000").arg(year));

        const auto changes = tz.transitions(QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC),
                                            QDateTime(QDate(year, 12, 31), QTime(0, 0), Qt::UTC));
        // Without a change in the year the loop below would not run at all, and none of its
        // comparisons would be made.
        QVERIFY(!changes.isEmpty());
        int checked = 0;
        for (const auto &change : changes) {
            const QDateTime from = change.atUtc.addDays(-2);
            // A day has 144 steps of ten minutes, so 4 * 144 steps run from two days before the
            // change to ten minutes short of two days after it.
            for (int step = 0; step < 4 * 144; ++step) {
                // Local fields, on the local clock's grid.
                const QDateTime fieldsAt = from.addSecs(qint64(step) * 600).toOffsetFromUtc(0);
                // The numbers come from a clock at offset 0 and are then used as local fields, so
                // they also hit local times that the zone skips or shows twice.
                const QDate date = fieldsAt.date();
                const QTime time = fieldsAt.time();
                // Every third step has no microseconds, so both the three-digit and the six-digit
                // fraction get read.
                const int usec = step % 3 == 0 ? 0 : 250;
                const auto expected = systemLocalToUsecs(date, time, usec);
                const QString text = QStringLiteral("%1T%2%3")
                                         .arg(date.toString(Qt::ISODate), time.toString(QStringLiteral("HH:mm:ss.zzz")),
                                              usec ? QStringLiteral("250") : QString());
                const auto parsed = DateTime::parse(text);
                // Agreement is needed both ways: a local time the system does not have must be
                // refused by parse as well.
                QCOMPARE(parsed.has_value(), expected.has_value());
                if (expected)
                    QCOMPARE(parsed->toUsecsSinceEpoch(), *expected);
                const DateTime made = DateTime::fromLocal(date.year(), date.month(), date.day(), time.hour(),
                                                          time.minute(), time.second(), time.msec(), usec);
                QCOMPARE(made.isValid(), expected.has_value());
                if (expected)
                    QCOMPARE(made.toUsecsSinceEpoch(), *expected);
                // A date alone means its midnight, and some of the zones above skip a midnight.
                // The date is then readable only if the system has such a time.
                const auto dateOnly = DateTime::parse(date.toString(Qt::ISODate));
                const auto midnight = systemLocalToUsecs(date, QTime(0, 0), 0);
                QCOMPARE(dateOnly.has_value(), midnight.has_value());
                if (midnight)
                    QCOMPARE(dateOnly->toUsecsSinceEpoch(), *midnight);

                // Instants, on the UTC grid.
                const qint64 msecs = from.toMSecsSinceEpoch() + qint64(step) * 600'000;
                const qint64 usecs = msecs * 1000 + usec;
                const DateTime value = DateTime::fromUsecsSinceEpoch(usecs);
                const QDateTime system = QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime);
                QCOMPARE(value.toIso(), systemIso(usecs));
                QCOMPARE(value.toIsoDate(), system.date().toString(QStringLiteral("yyyy-MM-dd")));
                QCOMPARE(value.date(), system.date());
                // Moving onto a wall-clock time the zone skips is left out:
                // there the system's answer depends on earlier calls.
                for (int days : {1, -1, 7}) {
                    // Moving by days keeps the wall-clock time, so across a change of one hour
                    // addDays(1) covers 23 or 25 hours, and adding 24 hours to the count would
                    // miss the target.
                    const auto target = systemLocalToUsecs(system.date().addDays(days), system.time(), usec);
                    if (!target)
                        continue;
                    QCOMPARE(value.addDays(days).toUsecsSinceEpoch(), *target);
                }
                ++checked;
            }
        }
        QVERIFY(checked > 0);
    }

    // The written form of whole years: four digits from the year 1 to 9999,
    // across leap days and both sides of 1970.
    void writesEveryYearLikeTheSystem()
    {
        // 37 leaves a remainder of 1 when divided by 4, so the steps 1, 38, 75, 112 move through
        // leap and common years alike; 112 is a leap year.
        for (int year = 1; year <= 9999; year += 37) {
            for (const QDate date : {QDate(year, 1, 1), QDate(year, 2, 28), QDate(year, 3, 1), QDate(year, 12, 31)}) {
                // 7 ms and 3 us must come out as .007003, which also tests the padding of both
                // parts.
                const DateTime value = DateTime::fromLocal(date.year(), date.month(), date.day(), 13, 5, 9, 7, 3);
                QVERIFY(value.isValid());
                QCOMPARE(value.toIso(), systemIso(value.toUsecsSinceEpoch()));
                QCOMPARE(value.date(), date);
                QCOMPARE(DateTime::parse(value.toIso())->toUsecsSinceEpoch(), value.toUsecsSinceEpoch());
            }
        }
    }

    void comparesToTheMicrosecond()
    {
        const auto a = *DateTime::parse(u"2025-03-05T09:07:00.000001");
        const auto b = *DateTime::parse(u"2025-03-05T09:07:00.000002");
        QVERIFY(a < b);
        QCOMPARE(a.addUsecs(1), b);
        QCOMPARE(a.toIsoDate(), QStringLiteral("2025-03-05"));
    }

    void clockCanBeFixed()
    {
        const auto fixed = DateTime::fromLocal(2025, 1, 2, 3, 4, 5);
        setClockForTesting([fixed] { return fixed; });
        QCOMPARE(nowLocal(), fixed);
        setClockForTesting(nullptr);
        QVERIFY(nowLocal() != fixed);
    }
};

QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_date_time.moc"
