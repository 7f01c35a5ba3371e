/*
 * Checks how student records are read from JSON and written back, and how fees paid, balance and
 * attendance are worked out from them. Reader cases change a minimal row with changedRow, pass it
 * to Student::fromJson, and compare one key of the written row or expect a ReadError. The
 * remaining cases fill a Student directly, skipping the reader. Attendance and copy cases pin the
 * clock, since their results depend on the current time, and cleanup releases it again.
 */
#include "shared/models/json_read.h"
#include "shared/models/student.h"

#include "support/record_rows.h"

#include <QTest>

namespace {

// Holds just the five keys whose removal studentReaderRefuses expects to fail. Optional keys have
// to stay out, or the default cases in studentReader would no longer test the fallbacks.
const QJsonObject studentRow{
    {"id", "stu-1"},
    {"name", "Tolu Adeyemi"},
    {"start_date", "2025-01-13"},
    {"created_at", "2025-01-10T09:00:00.000"},
    {"updated_at", "2025-02-01T10:00:00.000"},
};

// Gives each payment the same date, because the totals depend only on the amounts. It takes a
// braced list, so feeFigures, whose amounts arrive in a QList, fills its student with its own
// loop.
Student withPayments(double totalFee, std::initializer_list<double> amounts)
{
    Student s;
    s.totalFee = totalFee;
    for (double a : amounts)
        s.payments << StudentPayment{a, at("2025-02-01T10:00:00")};
    return s;
}

} // namespace

class TestStudents : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Also runs between the rows of a data-driven test, so each attendedToday row pins its own
    // time.
    void cleanup() { setClockForTesting(nullptr); }

    void studentReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");

        const QJsonObject none;
        const QStringList keep;
        // Stands for a key that is written with null. A key left out of the written row would be
        // undefined and would not match.
        const QJsonValue null(QJsonValue::Null);
        QTest::newRow("biz default") << none << keep << "biz_id" << QJsonValue("");
        QTest::newRow("bizId") << QJsonObject{{"bizId", "b2"}} << keep << "biz_id" << QJsonValue("b2");
        QTest::newRow("biz_id before bizId")
            << QJsonObject{{"biz_id", "b1"}, {"bizId", "b2"}} << keep << "biz_id" << QJsonValue("b1");
        // A missing phone or note stays null, while a missing program becomes an empty text.
        QTest::newRow("phone absent") << none << keep << "phone" << null;
        QTest::newRow("program default") << none << keep << "program" << QJsonValue("");
        QTest::newRow("status default") << none << keep << "status" << QJsonValue("active");
        QTest::newRow("status kept") << QJsonObject{{"status", "graduated"}} << keep << "status" << QJsonValue("graduated");
        QTest::newRow("fee default") << none << keep << "total_fee" << QJsonValue(0);
        QTest::newRow("totalFee") << QJsonObject{{"totalFee", 50000}} << keep << "total_fee" << QJsonValue(50000);
        // When both spellings are present the snake_case value wins, so 40000 is kept.
        QTest::newRow("total_fee before totalFee")
            << QJsonObject{{"total_fee", 40000}, {"totalFee", 50000}} << keep << "total_fee" << QJsonValue(40000);
        QTest::newRow("note absent") << none << keep << "note" << null;
        QTest::newRow("payments default") << none << keep << "payments" << QJsonValue(QJsonArray());
        // A payment without an amount counts as 0, and its plain date is written back as a time at
        // midnight.
        QTest::newRow("payment amount default")
            << QJsonObject{{"payments", QJsonArray{QJsonObject{{"date", "2025-02-01"}}}}} << keep << "payments"
            << QJsonValue(QJsonArray{QJsonObject{{"amount", 0}, {"date", "2025-02-01T00:00:00.000"}}});
        QTest::newRow("attendance default") << none << keep << "attendance_dates" << QJsonValue(QJsonArray());
        // Accepts a date, a date with a time, and a space in place of the T. All three are written
        // as the day alone, in the order given.
        QTest::newRow("attendance dates and times")
            << QJsonObject{{"attendance_dates", QJsonArray{"2025-03-07", "2025-03-08T14:30:00.000", "2025-03-09 08:00"}}}
            << keep << "attendance_dates" << QJsonValue(QJsonArray{"2025-03-07", "2025-03-08", "2025-03-09"});
        // Unlike an attendance day, the start date keeps its time. The key in studentRow is
        // removed so that the value can only come from startDate.
        QTest::newRow("startDate")
            << QJsonObject{{"startDate", "2025-01-20T08:00:00"}} << QStringList{"start_date"} << "start_date"
            << QJsonValue("2025-01-20T08:00:00.000");
        QTest::newRow("start date alone is midnight") << none << keep << "start_date" << QJsonValue("2025-01-13T00:00:00.000");
        QTest::newRow("createdAt")
            << QJsonObject{{"createdAt", "2025-01-02T03:04:05"}} << QStringList{"created_at"} << "created_at"
            << QJsonValue("2025-01-02T03:04:05.000");
        QTest::newRow("updatedAt")
            << QJsonObject{{"updatedAt", "2025-01-02"}} << QStringList{"updated_at"} << "updated_at"
            << QJsonValue("2025-01-02T00:00:00.000");
    }
    void studentReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        const QJsonObject written = Student::fromJson(changedRow(studentRow, set, removed)).toJson();
        QCOMPARE(written.value(field), expected);
    }

    // Each row spoils a single key of an otherwise accepted row, so the error can be put down to
    // that key.
    void studentReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no name") << QJsonObject() << QStringList{"name"};
        QTest::newRow("no start date") << QJsonObject() << QStringList{"start_date"};
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        // Unlike invoices and employees, a student has no stand-in change time.
        QTest::newRow("no updated_at") << QJsonObject() << QStringList{"updated_at"};
        QTest::newRow("fee as text") << QJsonObject{{"total_fee", "50000"}} << QStringList();
        // The list must be a real JSON array; text that contains one isn't parsed.
        QTest::newRow("payments as text") << QJsonObject{{"payments", "[]"}} << QStringList();
        QTest::newRow("payment not a map") << QJsonObject{{"payments", QJsonArray{20000}}} << QStringList();
        // Only the amount of a payment has a fallback. The date has none, so the whole student is
        // refused.
        QTest::newRow("payment without date")
            << QJsonObject{{"payments", QJsonArray{QJsonObject{{"amount", 20000}}}}} << QStringList();
        QTest::newRow("attendance date not text")
            << QJsonObject{{"attendance_dates", QJsonArray{20250307}}} << QStringList();
        // A null entry isn't skipped, so a damaged list can't quietly lose a day.
        QTest::newRow("attendance date null")
            << QJsonObject{{"attendance_dates", QJsonArray{QJsonValue::Null}}} << QStringList();
        // One unreadable entry refuses the row even though the first is good; the reader doesn't
        // return a partial list.
        QTest::newRow("unreadable attendance date")
            << QJsonObject{{"attendance_dates", QJsonArray{"2025-03-07", "07/03/2025"}}} << QStringList();
        QTest::newRow("attendance as text") << QJsonObject{{"attendance_dates", "[]"}} << QStringList();
    }
    void studentReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, Student::fromJson(changedRow(studentRow, set, removed)));
    }

    void studentRoundTrip()
    {
        Student s;
        s.id = "stu-2";
        s.bizId = "biz-1";
        s.name = "Kemi Ola";
        s.phone = "08034445555";
        s.program = "Fashion Design";
        s.status = Student::statusActive;
        s.totalFee = 50000;
        s.note = "Evening class";
        // The first payment carries microseconds and the second has no fraction, so both written
        // forms of a time go through the round trip.
        s.payments = {{20000, at("2025-02-01T10:00:00.000123")}, {15000, at("2025-03-01T09:30:00")}};
        // The first day has a time, which the round trip is expected to drop.
        s.attendanceDates = {at("2025-03-07T14:30:00"), at("2025-03-10T00:00:00")};
        s.startDate = at("2025-01-13T00:00:00");
        s.createdAt = at("2025-01-10T09:00:00");
        s.updatedAt = at("2025-03-10T08:00:00");

        const QJsonObject row = s.toJson();
        // The columns of the students table except synced.
        QCOMPARE(row.keys(), (QStringList{"attendance_dates", "biz_id", "created_at", "id", "name", "note", "payments",
                                          "phone", "program", "start_date", "status", "total_fee", "updated_at"}));
        // An attendance day is written as its local date alone.
        QCOMPARE(row.value("attendance_dates"), QJsonValue(QJsonArray{"2025-03-07", "2025-03-10"}));
        QCOMPARE(row.value("payments").toArray().at(0).toObject(),
                 (QJsonObject{{"amount", 20000}, {"date", "2025-02-01T10:00:00.000123"}}));

        const Student back = Student::fromJson(row);
        // Holds although a time of day was lost, because the row already contained only the days.
        QCOMPARE(back.toJson(), row);
        QCOMPARE(back.payments[0].date, s.payments[0].date);
        // Compared with midnight and not with the original entry, which was at 14:30.
        QCOMPARE(back.attendanceDates[0], at("2025-03-07T00:00:00"));
    }

    // The total is the plain sum of the payments; the balance is the fee less that sum, but not
    // below 0.
    void feeFigures_data()
    {
        QTest::addColumn<double>("totalFee");
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<double>("totalPaid");
        QTest::addColumn<double>("balance");
        QTest::newRow("nothing paid") << 50000.0 << QList<double>() << 0.0 << 50000.0;
        QTest::newRow("part paid") << 50000.0 << QList<double>{20000} << 20000.0 << 30000.0;
        QTest::newRow("paid in full") << 50000.0 << QList<double>{20000, 30000} << 50000.0 << 0.0;
        // 20000 + 35000 gives 55000, which is 5000 over the fee. The total shows the real sum,
        // while the balance stops at 0 instead of going to -5000.
        QTest::newRow("overpaid is 0") << 50000.0 << QList<double>{20000, 35000} << 55000.0 << 0.0;
        QTest::newRow("no fee set") << 0.0 << QList<double>{1000} << 1000.0 << 0.0;
    }
    void feeFigures()
    {
        QFETCH(double, totalFee);
        QFETCH(QList<double>, amounts);
        Student s;
        s.totalFee = totalFee;
        for (double a : amounts)
            s.payments << StudentPayment{a, at("2025-02-01T10:00:00")};
        // QTEST compares with the named column of the current row, which is why totalPaid and
        // balance aren't fetched above.
        QTEST(s.totalPaid(), "totalPaid");
        QTEST(s.balance(), "balance");
    }

    // Days are compared by calendar date against a clock fixed at noon on 2025-03-08, not by the
    // hours between them.
    void attendedToday_data()
    {
        QTest::addColumn<QStringList>("days");
        QTest::addColumn<bool>("today");
        QTest::newRow("none") << QStringList() << false;
        // Only 12 hours and 1 minute before the fixed time, yet it is another day.
        QTest::newRow("23:59 yesterday") << QStringList{"2025-03-07T23:59:00"} << false;
        QTest::newRow("00:01 today") << QStringList{"2025-03-08T00:01:00"} << true;
        QTest::newRow("today as a date") << QStringList{"2025-03-08"} << true;
        // Ten hours ahead of the clock, but on the same date, so it counts.
        QTest::newRow("later today") << QStringList{"2025-03-08T22:00:00"} << true;
        QTest::newRow("tomorrow") << QStringList{"2025-03-09"} << false;
        // This row and the next share the day number 8 with today, so comparing less than the full
        // date would fail one of them.
        QTest::newRow("same day last year") << QStringList{"2024-03-08"} << false;
        QTest::newRow("same day last month") << QStringList{"2025-02-08"} << false;
        // Today sits in the middle of an unsorted list, so looking at just the first or last entry
        // would miss it.
        QTest::newRow("among others") << QStringList{"2025-03-05", "2025-03-08", "2025-03-06"} << true;
    }
    void attendedToday()
    {
        QFETCH(QStringList, days);
        QFETCH(bool, today);
        fixClock(at("2025-03-08T12:00:00"));
        Student s;
        // Filled without the reader, so times such as 23:59 stay in the list and attendedToday has
        // to disregard them itself.
        for (const QString &d : days)
            s.attendanceDates << *DateTime::parse(d);
        QCOMPARE(s.attendedToday(), today);
    }

    void studentCopyWith()
    {
        Student s = withPayments(50000, {20000});
        s.id = "stu-3";
        s.name = "Ifeoma";
        s.attendanceDates = {at("2025-03-07")};
        s.createdAt = at("2025-01-10T09:00:00");
        s.updatedAt = at("2025-02-01T10:00:00");
        const DateTime now = at("2025-03-08T08:30:00");
        fixClock(now);

        const Student same = s.copyWith({});
        QCOMPARE(same.payments.size(), 1);
        QCOMPARE(same.attendanceDates, s.attendanceDates);
        QCOMPARE(same.updatedAt, now);
        // Takes the original row and changes only the time stamp, so any other difference in the
        // copy makes the comparison fail.
        QJsonObject expected = s.toJson();
        expected["updated_at"] = now.toIso();
        QCOMPARE(same.toJson(), expected);

        // copyWith replaces the whole list and doesn't append, so the new payment is added to a
        // copy of the old ones. That gives 20000 + 15000 = 35000 paid and 15000 still due.
        QList<StudentPayment> paid = s.payments;
        paid << StudentPayment{15000, now};
        const Student afterPayment = s.copyWith({.payments = paid});
        QCOMPARE(afterPayment.totalPaid(), 35000.0);
        QCOMPARE(afterPayment.balance(), 15000.0);
        QCOMPARE(afterPayment.attendanceDates, s.attendanceDates);
        QCOMPARE(s.totalPaid(), 20000.0); // the original is unchanged

        // The pinned time falls on 2025-03-08, and the original has only the 7th, so just the copy
        // counts as present.
        const Student present = s.copyWith({.attendanceDates = QList<DateTime>{at("2025-03-07"), now}});
        QVERIFY(present.attendedToday());
        QVERIFY(!s.attendedToday());
        QCOMPARE(present.payments.size(), 1);

        // An empty list is a value, not a missing one.
        const Student cleared = s.copyWith({.attendanceDates = QList<DateTime>()});
        // The original has one day, so an empty result here shows that the given list really
        // replaced it.
        QVERIFY(cleared.attendanceDates.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStudents)
#include "tst_students.moc"
