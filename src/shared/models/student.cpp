/*
 * Moves students and their fee payments between JSON and structs, and works out balance and
 * attendance from the lists they carry. Both fromJson methods hand over to fromFields, so a JSON
 * object and any other field source obey the same rules. Reading accepts snake_case and, for
 * several keys, camelCase, while toJson writes snake_case only. The paid total and the balance are
 * computed afresh at each call, so nothing needs updating when a payment is added.
 */
#include "shared/models/student.h"

#include "shared/models/json_read.h"

#include <QJsonArray>

#include <algorithm>

using namespace jsonread;

StudentPayment StudentPayment::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

StudentPayment StudentPayment::fromFields(const jsonread::FieldSource &json)
{
    StudentPayment p;
    p.id = optString(json, {"id"});
    p.amount = number(json, {"amount"});
    p.date = requireDateTime(json, {"date"});
    return p;
}

QJsonObject StudentPayment::toJson() const
{
    QJsonObject json{
        {"amount", amount},
        {"date", jsonwrite::dateTime(date)},
    };
    // A payment without an id is written without the key, whereas an absent phone or note of a
    // student still gets its key.
    if (id)
        json.insert(QStringLiteral("id"), *id);
    return json;
}

Student Student::fromFields(const jsonread::FieldSource &src)
{
    Student s;
    s.id = requireString(src, {"id"});
    s.bizId = string(src, {"biz_id", "bizId"});
    s.name = requireString(src, {"name"});
    s.phone = optString(src, {"phone"});
    s.program = string(src, {"program"});
    s.status = string(src, {"status"}, statusActive);
    s.totalFee = number(src, {"total_fee", "totalFee"});
    s.note = optString(src, {"note"});
    s.payments = lineList<StudentPayment>(src, {"payments"});
    for (const QString &text : stringList(src, {"attendance_dates"})) {
        const auto day = DateTime::parse(text);
        // The dereference below relies on fail not returning: one unreadable date rejects the
        // whole student instead of being skipped.
        if (!day)
            fail({"attendance_dates"}, "a list of ISO-8601 dates");
        s.attendanceDates << *day;
    }
    s.startDate = requireDateTime(src, {"start_date", "startDate"});
    s.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    s.updatedAt = requireDateTime(src, {"updated_at", "updatedAt"});
    return s;
}

Student Student::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject Student::toJson() const
{
    QJsonArray paymentLines;
    for (const StudentPayment &p : payments)
        paymentLines.append(p.toJson());
    QJsonArray days;
    // The time of day is dropped here, so a student read back has the same days but not the same
    // moments. attendedToday compares dates alone and is not affected.
    for (const DateTime &d : attendanceDates)
        days.append(d.toIsoDate());
    return {
        {"id", id},
        {"biz_id", bizId},
        {"name", name},
        {"phone", jsonwrite::optString(phone)},
        {"program", program},
        {"status", status},
        {"total_fee", totalFee},
        {"note", jsonwrite::optString(note)},
        {"payments", paymentLines},
        {"attendance_dates", days},
        {"start_date", jsonwrite::dateTime(startDate)},
        {"created_at", jsonwrite::dateTime(createdAt)},
        {"updated_at", jsonwrite::dateTime(updatedAt)},
    };
}

double Student::totalPaid() const
{
    double total = 0.0;
    for (const StudentPayment &p : payments)
        total += p.amount;
    return total;
}

double Student::balance() const
{
    // A fee of 50000 with 30000 paid leaves 20000; with 55000 paid the difference of -5000 becomes
    // 0.
    return std::max(0.0, totalFee - totalPaid());
}

bool Student::attendedToday() const
{
    // Taken once before the search, so all entries are compared with the same day even if midnight
    // passes meanwhile. An empty list gives false.
    const QDate today = nowLocal().date();
    return std::any_of(attendanceDates.cbegin(), attendanceDates.cend(),
                       [&](const DateTime &d) { return d.date() == today; });
}

Student Student::copyWith(const Changes &c) const
{
    Student copy = *this;
    // An empty list that is set counts as a change and clears the payments; only an unset optional
    // keeps them.
    if (c.payments)
        copy.payments = *c.payments;
    if (c.attendanceDates)
        copy.attendanceDates = *c.attendanceDates;
    copy.updatedAt = nowLocal();
    return copy;
}
