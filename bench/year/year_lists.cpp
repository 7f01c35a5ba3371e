/*
 * Fills an existing store file with a year's worth of the rows that keep lists as JSON text, so
 * that reading them back can be measured. seedJsonLists opens the file on a connection of its own,
 * builds each row as a JSON object and passes it to insertJsonRow, which makes the INSERT from the
 * object's keys and binds its values. Ids and random choices come from two generators started with
 * the same seed, so the order of the draws decides the data. The inserts share one transaction,
 * and a checkpoint after the commit leaves the rows in the main file. Employees are written before
 * payslips, which refer to their ids.
 */
#include "year_lists.h"

#include "seed.h"

#include "shared/utils/date_time.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <sqlite3.h>

#include <random>
#include <stdexcept>
#include <string>

namespace {

// One row map written as the store writes it: lists and maps as compact
// JSON text, whole numbers as integers, null as NULL.
void insertJsonRow(sqlite3 *db, const char *table, const QJsonObject &row)
{
    // The object is walked twice, here for names and marks and below for values. Both walks give
    // the keys in the same order, so the nth mark belongs to the nth value. Two keys give, for
    // instance, "INSERT INTO combos (active,biz_id) VALUES (?,?)". Names cannot be bound in SQL,
    // so table and keys go into the text and must come from the code.
    QStringList columns, marks;
    for (auto it = row.begin(); it != row.end(); ++it) {
        columns << it.key();
        marks << QStringLiteral("?");
    }
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(QLatin1String(table), columns.join(u','), marks.join(u','))
                               .toUtf8();
    sqlite3_stmt *s = nullptr;
    // A key that is not a column of the table fails here, and the exception carries the statement
    // that shows which one.
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sql.toStdString() + ": " + sqlite3_errmsg(db));
    int index = 0;
    for (auto it = row.begin(); it != row.end(); ++it) {
        const QJsonValue v = it.value();
        // Raised before the first bind, because SQLite numbers its parameters from 1.
        ++index;
        if (v.isNull() || v.isUndefined()) {
            sqlite3_bind_null(s, index);
        } else if (v.isBool()) {
            sqlite3_bind_int(s, index, v.toBool() ? 1 : 0);
        } else if (v.isDouble()) {
            const double d = v.toDouble();
            // A JSON number may be whole or not under the same type. 2500 survives the trip
            // through qint64 and is bound as an integer; 7.5 becomes 7, differs, and is bound as a
            // real.
            if (double(qint64(d)) == d)
                sqlite3_bind_int64(s, index, qint64(d));
            else
                sqlite3_bind_double(s, index, d);
        } else {
            // A string is bound as it is, without quotes; a list or a map becomes compact JSON, so
            // an empty list is stored as "[]" and not as NULL.
            const QByteArray text = v.isString() ? v.toString().toUtf8()
                                    : v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                                  : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
            // `text` ends with this block, before the statement is stepped, so SQLite has to take
            // its own copy.
            sqlite3_bind_text(s, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
    // The result is kept so that the statement can be finalized before the check, on success and
    // on failure alike.
    const int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sql.toStdString() + ": " + sqlite3_errmsg(db));
}

} // namespace

int seedJsonLists(const QString &path, const QString &bizId, const QString &ownerId, std::uint64_t seed)
{
    sqlite3 *db = nullptr;
    // Opened without the create flag: a wrong path is an error here instead of a new empty file
    // without tables.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the file to seed");
    IdSource ids(seed);
    // Adding, removing or moving a draw shifts the values of the rows after it, even with the same
    // seed.
    std::mt19937_64 random(seed);
    // Gives 0 to n - 1, so n has to be above zero.
    const auto pick = [&](int n) { return int(random() % std::uint64_t(n)); };
    const DateTime start = DateTime::fromLocal(2024, 1, 1, 9, 0);
    // Day 0 is 1 January 2024. The draw adds up to 35999 seconds to nine o'clock, so times run to
    // 18:59:59. Every call draws again: two uses of day(0) in one row are on the same date but
    // usually at different times.
    const auto at = [&](int d) { return start.addSecs(qint64(d) * 86400 + pick(36000)); };
    const auto day = [&](int d) { return at(d).toIso(); };
    const QStringList names{QStringLiteral("Adaeze Okafor"), QStringLiteral("Chinedu Eze"),
                            QStringLiteral("Bola Adeyemi"), QStringLiteral("Funke Bello"),
                            QStringLiteral("Ibrahim Musa"), QStringLiteral("Ngozi Nwosu")};
    const QStringList goods{QStringLiteral("Peak Milk 400g"), QStringLiteral("Dangote Sugar 1kg"),
                            QStringLiteral("Honeywell Flour 2kg"), QStringLiteral("Kings Oil 5L"),
                            QStringLiteral("Mama Gold Rice 50kg"), QStringLiteral("Titus Sardine")};
    // The cost is asked for by production runs and waybills; combos and recipes go without it. The
    // added 250.5 makes it a fraction, so their JSON holds numbers that are not whole.
    const auto lines = [&](int count, bool withCost) {
        QJsonArray out;
        for (int i = 0; i < count; ++i) {
            QJsonObject line{{"item_id", ids.next()}, {"name", goods.at(pick(goods.size()))},
                             {"qty", 1 + pick(12)}, {"unit", "Unit"}};
            if (withCost)
                line.insert("cost_price", 250.5 + pick(5000));
            out << line;
        }
        return out;
    };
    const auto payLines = [&] {
        return QJsonArray{QJsonObject{{"name", "Transport"}, {"amount", 5000 + pick(5000)}},
                          QJsonObject{{"name", "Housing"}, {"amount", 10000.5}}};
    };

    int written = 0;
    char *error = nullptr;
    // One transaction for all rows; without it each insert would be a commit of its own, with its
    // own flush to disk.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, &error);
    for (int k = 0; k < 200; ++k, ++written) {
        QJsonArray items;
        // The count is drawn once, in the loop's start. Drawn in the condition, it would change on
        // each pass.
        for (int i = 0, n = 1 + pick(4); i < n; ++i)
            items << QJsonObject{{"name", goods.at(pick(goods.size()))}, {"qty", 1 + pick(10)},
                                 {"price", 1500 + pick(20000)}, {"total", 0}};
        insertJsonRow(db, "proforma_invoices",
                      {{"id", ids.next()}, {"biz_id", bizId}, {"ref", QStringLiteral("PF%1").arg(10000 + k)},
                       {"customer_name", names.at(pick(names.size()))},
                       {"customer_phone", k % 3 ? QJsonValue(QStringLiteral("0803%1").arg(1000000 + k)) : QJsonValue()},
                       {"items", items}, {"discount", k % 5 ? 0 : 500}, {"tax_rate", 7.5},
                       {"valid_until", day(k + 14)}, {"converted", k % 4 == 0 ? 1 : 0}, {"synced", 1},
                       {"created_at", day(k)}});
    }
    // Each pass writes a combo and a recipe, so the count goes up by two.
    for (int k = 0; k < 60; ++k, written += 2) {
        insertJsonRow(db, "combos",
                      {{"id", ids.next()}, {"biz_id", bizId}, {"name", QStringLiteral("Combo %1").arg(k)},
                       {"price", 2500 + 100 * k}, {"active", 1}, {"components", lines(2 + pick(3), false)},
                       {"synced", 1}, {"created_at", day(k)}});
        insertJsonRow(db, "dish_recipes",
                      {{"id", ids.next()}, {"biz_id", bizId}, {"finished_item_id", ids.next()},
                       {"finished_item_name", QStringLiteral("Dish %1").arg(k)}, {"lines", lines(2 + pick(4), false)},
                       {"synced", 1}, {"created_at", day(k)}, {"updated_at", day(k + 1)}});
    }
    QStringList employees;
    for (int k = 0; k < 40; ++k, ++written) {
        // Kept for the payslips below, which point at these rows by id.
        employees << ids.next();
        insertJsonRow(db, "employees",
                      {{"id", employees.last()}, {"biz_id", bizId},
                       {"name", names.at(k % names.size()) + QStringLiteral(" %1").arg(k)},
                       {"phone", QStringLiteral("0805%1").arg(1000000 + k)}, {"position", "Attendant"},
                       {"is_active", 1}, {"date_joined", day(0)}, {"linked_user_id", k == 0 ? QJsonValue(ownerId) : QJsonValue()},
                       {"basic_salary", 60000 + 1000 * k}, {"allowances", payLines()},
                       {"deductions", QJsonArray{QJsonObject{{"name", "Loan"}, {"amount", 2500}}}},
                       {"commission_percent", 2.5}, {"tax_enabled", 1}, {"tax_percent", 7.5},
                       {"last_paid_at", day(334)}, {"synced", 1}, {"created_at", day(0)}, {"updated_at", day(334)}});
    }
    // A month is a block of 30 days: the last one starts on day 330, ends on day 359 and is paid
    // on day 360. Twelve blocks for 40 employees give 480 payslips. The salary uses the same
    // formula as the employee's row, so number 3 has 63000 in both. The fixed amounts add up: 2500
    // + 6000.04 = 8500.04 in deductions, and 80000.5 less that is 71500.46.
    for (int month = 0; month < 12; ++month) {
        for (int e = 0; e < employees.size(); ++e, ++written) {
            insertJsonRow(db, "payslips",
                          {{"id", ids.next()}, {"biz_id", bizId}, {"employee_id", employees.at(e)},
                           {"employee_name", names.at(e % names.size())}, {"position", "Attendant"},
                           {"period_start", day(month * 30)}, {"period_end", day(month * 30 + 29)},
                           {"basic_salary", 60000 + 1000 * e}, {"allowances", payLines()},
                           {"commission_earned", 1234.5}, {"gross_pay", 80000.5},
                           {"deductions", QJsonArray{QJsonObject{{"name", "Loan"}, {"amount", 2500}}}},
                           {"tax_amount", 6000.04}, {"total_deductions", 8500.04}, {"net_pay", 71500.46},
                           {"paid_at", day(month * 30 + 30)}, {"paid", 1}, {"synced", 1},
                           {"created_at", day(month * 30 + 30)}});
        }
    }
    for (int k = 0; k < 300; ++k, ++written) {
        QJsonArray payments, attendance;
        for (int i = 0, n = 1 + pick(4); i < n; ++i)
            payments << QJsonObject{{"amount", 25000}, {"date", day(i * 30)}};
        // Can draw 0, which leaves a student with an empty list; otherwise up to 19 dates, three
        // days apart, stored without a time.
        for (int i = 0, n = pick(20); i < n; ++i)
            attendance << at(i * 3).toIsoDate();
        insertJsonRow(db, "students",
                      {{"id", ids.next()}, {"biz_id", bizId},
                       {"name", names.at(k % names.size()) + QStringLiteral(" %1").arg(k)},
                       {"phone", k % 2 ? QJsonValue(QStringLiteral("0807%1").arg(1000000 + k)) : QJsonValue()},
                       {"program", "Tailoring"}, {"status", "active"}, {"total_fee", 150000}, {"note", QJsonValue()},
                       {"payments", payments}, {"attendance_dates", attendance}, {"start_date", day(0)},
                       {"synced", 1}, {"created_at", day(0)}, {"updated_at", day(k % 365)}});
    }
    // One run for each of 365 days. Where k divides by ten the quantity produced is NULL, so a
    // reader also meets runs without one.
    for (int k = 0; k < 365; ++k, ++written) {
        insertJsonRow(db, "production_batches",
                      {{"id", ids.next()}, {"biz_id", bizId}, {"batch_no", QStringLiteral("B%1").arg(k)},
                       {"finished_item_id", ids.next()}, {"finished_item_name", "Bread"},
                       {"qty_produced", k % 10 ? QJsonValue(100 + k) : QJsonValue()}, {"materials", lines(3, true)},
                       {"materials_cost", 45000.5}, {"other_cost", 2000}, {"note", "Night shift"},
                       {"staff_id", ownerId}, {"staff_name", "Nkechi Obi"}, {"voided", 0}, {"synced", 1},
                       {"created_at", day(k)}});
    }
    for (int k = 0; k < 500; ++k, ++written) {
        // One waybill in three, from k = 0 on, is still in transit, and its three received_ fields
        // are NULL together. The others are received the day after they were made. With 500 rows
        // the day wraps at 365: k = 400 falls on day 35.
        const bool received = k % 3 != 0;
        insertJsonRow(db, "waybills",
                      {{"id", ids.next()}, {"biz_id", bizId}, {"ref", QStringLiteral("WB%1").arg(10000 + k)},
                       {"from_location_id", QJsonValue()}, {"from_supplier_name", "Dangote"},
                       {"to_location_id", QJsonValue()}, {"items", lines(1 + pick(5), true)},
                       {"status", received ? "received" : "in_transit"}, {"note", ""}, {"staff_id", ownerId},
                       {"staff_name", "Nkechi Obi"},
                       {"received_by_staff_id", received ? QJsonValue(ownerId) : QJsonValue()},
                       {"received_by_staff_name", received ? QJsonValue(QStringLiteral("Nkechi Obi")) : QJsonValue()},
                       {"received_at", received ? QJsonValue(day(k % 365 + 1)) : QJsonValue()}, {"synced", 1},
                       {"created_at", day(k % 365)}});
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, &error);
    // Has to follow the commit, as a checkpoint cannot run inside the open transaction. It moves
    // the rows out of the -wal file, so a plain copy of the database file contains them.
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, &error);
    // insertJsonRow finalizes its statement before it returns, so none is left open to keep the
    // connection from closing.
    sqlite3_close(db);
    // Comes to 2005 for the counts above: 200 + 120 + 40 + 480 + 300 + 365 + 500.
    return written;
}
