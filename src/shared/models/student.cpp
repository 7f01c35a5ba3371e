#include "shared/models/student.h"

#include "shared/models/json_read.h"

#include <QJsonArray>

#include <algorithm>

using namespace jsonread;

StudentPayment StudentPayment::fromJson(const QJsonObject &json)
{
    StudentPayment p;
    p.amount = number(json, {"amount"});
    p.date = requireDateTime(json, {"date"});
    return p;
}

QJsonObject StudentPayment::toJson() const
{
    return {
        {"amount", amount},
        {"date", jsonwrite::dateTime(date)},
    };
}

Student Student::fromJson(const QJsonObject &json)
{
    Student s;
    s.id = requireString(json, {"id"});
    s.bizId = string(json, {"biz_id", "bizId"});
    s.name = requireString(json, {"name"});
    s.phone = optString(json, {"phone"});
    s.program = string(json, {"program"});
    s.status = string(json, {"status"}, statusActive);
    s.totalFee = number(json, {"total_fee", "totalFee"});
    s.note = optString(json, {"note"});
    for (const QJsonObject &line : objectList(json, {"payments"}))
        s.payments << StudentPayment::fromJson(line);
    for (const QString &text : stringList(json, {"attendance_dates"})) {
        const auto day = DateTime::parse(text);
        if (!day)
            fail({"attendance_dates"}, "a list of ISO-8601 dates");
        s.attendanceDates << *day;
    }
    s.startDate = requireDateTime(json, {"start_date", "startDate"});
    s.createdAt = requireDateTime(json, {"created_at", "createdAt"});
    s.updatedAt = requireDateTime(json, {"updated_at", "updatedAt"});
    return s;
}

QJsonObject Student::toJson() const
{
    QJsonArray paymentLines;
    for (const StudentPayment &p : payments)
        paymentLines.append(p.toJson());
    QJsonArray days;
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
    return std::max(0.0, totalFee - totalPaid());
}

bool Student::attendedToday() const
{
    const QDate today = nowLocal().date();
    return std::any_of(attendanceDates.cbegin(), attendanceDates.cend(),
                       [&](const DateTime &d) { return d.date() == today; });
}

Student Student::copyWith(const Changes &c) const
{
    Student copy = *this;
    if (c.payments)
        copy.payments = *c.payments;
    if (c.attendanceDates)
        copy.attendanceDates = *c.attendanceDates;
    copy.updatedAt = nowLocal();
    return copy;
}
