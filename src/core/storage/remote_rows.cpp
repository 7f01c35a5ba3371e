#include "core/storage/remote_rows.h"

#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/storage/sql_query.h"
#include "core/storage/store_sql.h"
#include "core/storage/sync_state.h"
#include "core/storage/json_columns.h"
#include "core/storage/prepared_rows.h"
#include "shared/models/app_user.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/device_unit.h"
#include "shared/models/employee.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/menu.h"
#include "shared/models/payslip.h"
#include "shared/models/pos_transaction.h"
#include "shared/models/production_batch.h"
#include "shared/models/sale.h"
#include "shared/models/student.h"
#include "shared/models/waybill.h"
#include "shared/utils/date_time.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QMutex>
#include <QSqlDatabase>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <cmath>
#include <deque>

namespace remote_rows {

qsizetype RowValues::indexOf(QAnyStringView column) const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (QAnyStringView::equal(m_columns.at(i).name, column))
            return i;
    }
    return -1;
}

QJsonValue RowValues::value(QAnyStringView column) const
{
    const qsizetype i = indexOf(column);
    return i < 0 ? QJsonValue(QJsonValue::Undefined) : m_columns.at(i).value;
}

void RowValues::insert(const QString &column, const QJsonValue &value)
{
    if (value.isUndefined()) {
        remove(column);
        return;
    }
    const qsizetype i = indexOf(column);
    if (i >= 0)
        m_columns[i].value = value;
    else
        m_columns.append(Column{column, value});
}

void RowValues::remove(QAnyStringView column)
{
    const qsizetype i = indexOf(column);
    if (i >= 0)
        m_columns.remove(i);
}

QStringList RowValues::keys() const
{
    QStringList names;
    names.reserve(m_columns.size());
    for (const Column &column : m_columns)
        names << column.name;
    return names;
}

QJsonObject RowValues::toObject() const
{
    QJsonObject object;
    for (const Column &column : m_columns)
        object.insert(column.name, column.value);
    return object;
}

namespace {

const QString kId = QStringLiteral("id");
const QString kCreatedAt = QStringLiteral("created_at");
const QString kBatchEvents = QStringLiteral("inventory_batch_events");
const QString kPosSettings = QStringLiteral("pos_settings");
const QString kBusiness = QStringLiteral("business");
const QString kUsers = QStringLiteral("users");

// A return is never changed once made: the service's copy of one this file
// already holds (the computer took it, or read it before) leaves the row as
// it is, its refund and cost reversed as they were booked here.
bool madeOnce(const QString &table)
{
    return table == QLatin1String("device_returns") || table == QLatin1String("product_returns");
}

// A key counts as present when it is there and not null.
bool present(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return !value.isUndefined() && !value.isNull();
}

QJsonValue valueOrNull(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

QString jsonText(const QJsonValue &value)
{
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// An id as text: a number becomes its decimal text.
QString idText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (std::isfinite(d) && std::trunc(d) == d)
            return QString::number(value.toInteger());
        return QString::number(d, 'g', 17);
    }
    return QString();
}

// A time the service sent with "Z" or an offset ("+01:00", "+0100"), in
// the form this file keeps every time (local time without a zone, which
// the lists compare as text); any other value as it came.
QJsonValue inLocalForm(const QJsonValue &value)
{
    if (!value.isString())
        return value;
    const QString text = value.toString();
    const qsizetype n = text.size();
    if (n < 17 || text.at(4) != u'-' || text.at(10) != u'T')
        return value;
    const auto sign = [&text](qsizetype i) { return text.at(i) == u'+' || text.at(i) == u'-'; };
    const bool zoned = text.at(n - 1) == u'Z' || text.at(n - 1) == u'z' || (sign(n - 6) && text.at(n - 3) == u':')
                       || (sign(n - 5) && text.at(n - 3).isDigit());
    if (!zoned)
        return value;
    const std::optional<DateTime> parsed = DateTime::parse(text);
    return parsed ? QJsonValue(parsed->toIso()) : value;
}

// The rows whose time the service stamps with its own clock when it books
// them (a payment is pushed without one): the computer that took one keeps
// the time it was taken at.
bool keepsMadeTime(const QString &table)
{
    return table == QLatin1String("customer_payments");
}

// A stored creation time the pull keeps: one that starts with a date, the
// test the list writer makes in SQL with kMadeTimeGlob.
const QString kMadeTimeGlob = QStringLiteral("[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*");

bool madeTimeKept(const QString &text)
{
    if (text.size() < 10 || text.at(4) != u'-' || text.at(7) != u'-')
        return false;
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return false;
    }
    return true;
}

// A column name of the mappings (a literal), made once per thread: every
// row's names then share it instead of making it again for each row.
const QString &columnName(const char *column)
{
    thread_local QHash<const char *, QString> names;
    auto it = names.constFind(column);
    if (it == names.constEnd())
        it = names.insert(column, QString::fromLatin1(column));
    return *it;
}

// Builds the values of one row from a service object.
class Map
{
public:
    Map(QString table, const QJsonObject &object) : m_object(object)
    {
        m_row.table = std::move(table);
        m_row.values.reserve(32);
    }

    const QJsonObject &object() const { return m_object; }

    // column <- key (null when absent)
    Map &same(const char *column) { return from(column, column); }
    Map &from(const char *column, const char *key)
    {
        m_row.values.insert(columnName(column), valueOrNull(m_object, QLatin1String(key)));
        return *this;
    }
    // column <- key, `fallback` when absent or null
    Map &orElse(const char *column, const char *key, const QJsonValue &fallback)
    {
        const QString k = QLatin1String(key);
        m_row.values.insert(columnName(column), present(m_object, k) ? m_object.value(k) : fallback);
        return *this;
    }
    Map &orElse(const char *column, const QJsonValue &fallback) { return orElse(column, column, fallback); }
    // 1 when the value is exactly true, else 0
    Map &flag(const char *column, const char *key = nullptr)
    {
        const QJsonValue v = m_object.value(QLatin1String(key ? key : column));
        m_row.values.insert(columnName(column), (v.isBool() && v.toBool()) ? 1 : 0);
        return *this;
    }
    // A flag only when the service sent it: otherwise the local row keeps
    // its own (a new row takes the column's default).
    Map &flagIfPresent(const char *column)
    {
        if (present(m_object, QLatin1String(column)))
            flag(column);
        return *this;
    }
    // 1 when the value is true or the number 1 (a row pushed in its stored
    // form comes back so), else 0
    Map &flagOrOne(const char *column)
    {
        const QJsonValue v = m_object.value(QLatin1String(column));
        m_row.values.insert(columnName(column), ((v.isBool() && v.toBool()) || (v.isDouble() && v.toDouble() == 1)) ? 1 : 0);
        return *this;
    }
    // Only when the service sent it: otherwise the local row keeps its own.
    Map &ifPresent(const char *column, const char *key)
    {
        const QString k = QLatin1String(key);
        if (present(m_object, k))
            m_row.values.insert(columnName(column), m_object.value(k));
        return *this;
    }
    // The JSON text of the value; `fallbackText` when absent or null.
    Map &json(const char *column, const char *key, const QString &fallbackText)
    {
        const QString k = QLatin1String(key);
        m_row.values.insert(columnName(column), present(m_object, k) ? jsonText(m_object.value(k)) : fallbackText);
        return *this;
    }
    Map &list(const char *column, const char *key = nullptr)
    {
        return json(column, key ? key : column, QStringLiteral("[]"));
    }
    // A list of texts (permission keys): a non-text entry fails the row.
    Map &textList(const char *column, const char *key)
    {
        const QString k = QLatin1String(key);
        const QJsonValue v = m_object.value(k);
        QJsonArray out;
        if (present(m_object, k)) {
            if (!v.isArray())
                throw ReadError(QStringLiteral("%1: \"%2\" is not a list").arg(m_row.table, k));
            for (const QJsonValue &entry : v.toArray()) {
                if (!entry.isString())
                    throw ReadError(QStringLiteral("%1: an entry of \"%2\" is not text").arg(m_row.table, k));
                out.append(entry);
            }
        }
        m_row.values.insert(columnName(column), jsonText(out));
        return *this;
    }
    Map &set(const char *column, const QJsonValue &value)
    {
        m_row.values.insert(columnName(column), value);
        return *this;
    }
    Map &bizId(const Context &context) { return set("biz_id", context.bizId); }
    Map &synced() { return set("synced", 1); }
    // staff_id <- "staff", else the context's fallback staff.
    Map &staff(const Context &context)
    {
        if (!present(m_object, QStringLiteral("staff")) && context.fallbackStaffId)
            return set("staff_id", *context.fallbackStaffId);
        return from("staff_id", "staff");
    }

    Row done()
    {
        const QJsonValue id = m_row.values.value(kId);
        if (!id.isString() || id.toString().isEmpty())
            throw ReadError(QStringLiteral("%1: the service sent a row without an id").arg(m_row.table));
        for (const QString &column : m_row.values.keys()) {
            const QJsonValue value = m_row.values.value(column);
            const QJsonValue local = inLocalForm(value);
            if (local != value)
                m_row.values.insert(column, local);
        }
        return std::move(m_row);
    }

private:
    const QJsonObject &m_object;
    Row m_row;
};

// The nested list under `key`: none when absent or null; anything but a
// list of objects fails.
QList<QJsonObject> nested(const QJsonObject &object, const QString &key, const QString &what)
{
    const QJsonValue value = object.value(key);
    QList<QJsonObject> out;
    if (value.isUndefined() || value.isNull())
        return out;
    if (!value.isArray())
        throw ReadError(QStringLiteral("%1: \"%2\" is not a list").arg(what, key));
    for (const QJsonValue &entry : value.toArray()) {
        if (!entry.isObject())
            throw ReadError(QStringLiteral("%1: an entry of \"%2\" is not an object").arg(what, key));
        out << entry.toObject();
    }
    return out;
}

Row moneyEntry(const char *table, const QJsonObject &o, const Context &c)
{
    return Map(QLatin1String(table), o)
        .same("id")
        .bizId(c)
        .same("description")
        .same("category")
        .same("amount")
        .same("date")
        .flag("voided")
        .same("voided_at")
        .synced()
        .same("created_at")
        .ifPresent("location_id", "location")
        .done();
}

Row batchEvent(const QJsonObject &o, const QString &batchId)
{
    const QJsonValue kind = o.value(QStringLiteral("kind"));
    if (!kind.isString())
        throw ReadError(QStringLiteral("inventory_batch_events: the kind is not text"));
    return Map(kBatchEvents, o)
        .set("id", idText(o.value(kId)))
        .set("batch_id", batchId)
        .set("kind", kind)
        .orElse("qty", 0)
        .from("from_location_id", "from_location")
        .from("to_location_id", "to_location")
        .orElse("note", QString())
        .same("staff_id")
        .same("staff_name")
        .same("created_at")
        .done();
}

Row unitEvent(const QJsonObject &o, const QString &unitId)
{
    return Map(QStringLiteral("device_unit_events"), o)
        .set("id", idText(o.value(kId)))
        .set("unit_id", unitId)
        .same("kind")
        .from("from_location_id", "from_location")
        .from("to_location_id", "to_location")
        .orElse("note", QString())
        .same("staff_id")
        .same("staff_name")
        .same("created_at")
        .done();
}

// --- comparing and writing ---

bool sameValue(const QJsonValue &mapped, const QJsonValue &stored)
{
    const QVariant v = sql::toSqlValue(mapped);
    if (v.isNull() || !v.isValid())
        return stored.isNull() || stored.isUndefined();
    if (v.typeId() == QMetaType::QString)
        return stored.isString() && stored.toString() == v.toString();
    return stored.isDouble() && stored.toDouble() == v.toDouble();
}

QString keyColumn(const QString &table)
{
    return table == kPosSettings ? QStringLiteral("biz_id") : kId;
}

QJsonValue keyValue(const Row &row)
{
    return row.values.value(keyColumn(row.table));
}

QString selectStatement(const Row &row)
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
        .arg(row.values.keys().join(QStringLiteral(", ")), row.table, keyColumn(row.table));
}

bool sameAsStored(const Row &row, const std::optional<QJsonObject> &stored)
{
    if (!stored)
        return false;
    for (const RowValues::Column &column : row.values) {
        if (!sameValue(column.value, stored->value(column.name)))
            return false;
    }
    return true;
}

void checkColumns(const Row &row)
{
    if (!sql::isIdentifier(row.table))
        throw std::invalid_argument("not a table name");
    for (const QString &column : row.values.keys()) {
        if (!sql::isIdentifier(column))
            throw std::invalid_argument("not a column name");
    }
}

// The local transferred events that the service's event replaces: same
// batch and qty, another id, created less than 10 s apart.
QStringList replacedTransfers(const QList<QJsonObject> &candidates, const Row &event)
{
    const QJsonValue createdAt = event.values.value(QStringLiteral("created_at"));
    if (!createdAt.isString())
        throw ReadError(QStringLiteral("inventory_batch_events: created_at is not text"));
    const auto serviceTime = DateTime::parse(createdAt.toString());
    if (!serviceTime)
        throw ReadError(QStringLiteral("inventory_batch_events: created_at is not a date-time"));
    QStringList ids;
    for (const QJsonObject &local : candidates) {
        const auto localTime = DateTime::parse(local.value(QStringLiteral("created_at")).toString());
        if (!localTime)
            continue;
        const qint64 apart = std::llabs(localTime->toUsecsSinceEpoch() - serviceTime->toUsecsSinceEpoch());
        if (apart < 10'000'000)
            ids << local.value(kId).toString();
    }
    return ids;
}

const QString kOtherReceived = QStringLiteral(
    "SELECT id FROM inventory_batch_events WHERE batch_id = ? AND kind = 'received' AND id != ?");
const QString kOtherTransfers = QStringLiteral("SELECT id, created_at FROM inventory_batch_events "
                                               "WHERE batch_id = ? AND kind = 'transferred' AND qty = ? AND id != ?");

QVariantList eventArgs(const Row &event, bool withQty)
{
    QVariantList args{event.values.value(QStringLiteral("batch_id")).toString()};
    if (withQty)
        args << sql::toSqlValue(event.values.value(QStringLiteral("qty")));
    args << event.values.value(kId).toString();
    return args;
}

bool isKind(const Row &row, const char *kind)
{
    return row.values.value(QStringLiteral("kind")).toString() == QLatin1String(kind);
}

// Removes the local events the service's batch event replaces.
void dedupBatchEvent(StoreSql &sql, const Row &event)
{
    if (isKind(event, "received")) {
        sql.exec(QStringLiteral("DELETE FROM inventory_batch_events WHERE batch_id = ? AND kind = 'received' "
                                "AND id != ?"),
                 eventArgs(event, false));
    } else if (isKind(event, "transferred")) {
        for (const QString &id : replacedTransfers(sql.select(kOtherTransfers, eventArgs(event, true)), event))
            sql.exec(QStringLiteral("DELETE FROM inventory_batch_events WHERE id = ?"), {id});
    }
}

// --- the app's own reading of what was written ---

using StoredReader = void (*)(const jsonread::FieldSource &);

template <typename Record>
void readStoredAs(const jsonread::FieldSource &row)
{
    (void)Record::fromFields(row);
}

// How the store reads each table's rows back: the reader, and the columns
// held as JSON text (lists, and the maps named in `maps`).
struct StoredForm
{
    StoredReader read;
    QStringList lists;
    QStringList maps;
};

const QHash<QString, StoredForm> &storedForms()
{
    static const QHash<QString, StoredForm> forms{
        {QStringLiteral("sales"), {&readStoredAs<Sale>, {QStringLiteral("items"), QStringLiteral("payments")}, {}}},
        {QStringLiteral("inventory"), {&readStoredAs<InventoryItem>, {}, {}}},
        {QStringLiteral("inventory_batches"), {&readStoredAs<InventoryBatch>, {}, {}}},
        {QStringLiteral("device_units"), {&readStoredAs<DeviceUnit>, {}, {QStringLiteral("specs")}}},
        {QStringLiteral("device_unit_events"), {&readStoredAs<DeviceUnitEvent>, {}, {}}},
        {QStringLiteral("inventory_categories"), {&readStoredAs<InventoryCategory>, {}, {}}},
        {QStringLiteral("inventory_units"), {&readStoredAs<InventoryUnit>, {}, {}}},
        {QStringLiteral("locations"), {&readStoredAs<Location>, {}, {}}},
        {QStringLiteral("positions"), {&readStoredAs<Position>, {}, {}}},
        {QStringLiteral("income"), {&readStoredAs<IncomeRecord>, {}, {}}},
        {QStringLiteral("expenses"), {&readStoredAs<ExpenseRecord>, {}, {}}},
        {QStringLiteral("pos_transactions"), {&readStoredAs<POSTransaction>, {}, {}}},
        {QStringLiteral("customers"), {&readStoredAs<Customer>, {}, {}}},
        {QStringLiteral("invoices"), {&readStoredAs<Invoice>, {}, {}}},
        {QStringLiteral("customer_payments"), {&readStoredAs<CustomerPayment>, {}, {}}},
        {QStringLiteral("device_returns"), {&readStoredAs<DeviceReturn>, {}, {}}},
        {QStringLiteral("product_returns"), {&readStoredAs<ProductReturn>, {}, {}}},
        {QStringLiteral("debtors"), {&readStoredAs<Debtor>, {QStringLiteral("payments")}, {}}},
        {QStringLiteral("students"),
         {&readStoredAs<Student>, {QStringLiteral("payments"), QStringLiteral("attendance_dates")}, {}}},
        {QStringLiteral("services"), {&readStoredAs<Service>, {}, {}}},
        {QStringLiteral("restaurant_day_lines"), {&readStoredAs<DayLine>, {}, {}}},
        {QStringLiteral("employees"),
         {&readStoredAs<Employee>, {QStringLiteral("allowances"), QStringLiteral("deductions")}, {}}},
        {QStringLiteral("payslips"),
         {&readStoredAs<Payslip>, {QStringLiteral("allowances"), QStringLiteral("deductions")}, {}}},
        {QStringLiteral("audit_log"), {&readStoredAs<AuditLogEntry>, {}, {}}},
        {QStringLiteral("proforma_invoices"), {&readStoredAs<ProformaInvoice>, {QStringLiteral("items")}, {}}},
        {QStringLiteral("production_batches"), {&readStoredAs<ProductionBatch>, {QStringLiteral("materials")}, {}}},
        {QStringLiteral("combos"), {&readStoredAs<Combo>, {QStringLiteral("components")}, {}}},
        {QStringLiteral("dish_recipes"), {&readStoredAs<DishRecipe>, {QStringLiteral("lines")}, {}}},
        {QStringLiteral("suppliers"), {&readStoredAs<Supplier>, {}, {}}},
        {QStringLiteral("waybills"), {&readStoredAs<Waybill>, {QStringLiteral("items")}, {}}},
    };
    return forms;
}

// Reads the row just written back the way the store's lists read it; a
// row they would refuse (a total that is text, lines that are no list)
// throws ReadError, so that it is never kept to break its whole list.
void checkStoredReadable(StoreSql &sql, const Row &row)
{
    const auto form = storedForms().constFind(row.table);
    if (form == storedForms().constEnd())
        return;
    std::optional<QJsonObject> stored =
        sql.selectOne(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(row.table), {keyValue(row).toString()});
    if (!stored)
        return;
    for (const QString &column : form->lists)
        decodeJsonColumn(*stored, column, QJsonValue(QJsonValue::Array));
    for (const QString &column : form->maps)
        decodeJsonColumn(*stored, column, QJsonValue(QJsonValue::Object));
    try {
        form->read(*stored);
    } catch (const std::exception &e) {
        throw ReadError(QString::fromUtf8(e.what()));
    }
}

Outcome writeMapped(StoreSql &sql, const Row &row, const Context &context)
{
    return write(sql, row, context);
}

} // namespace

// --- mapping ---

Row sale(const QJsonObject &o, const Context &c)
{
    return Map(QStringLiteral("sales"), o)
        .same("id")
        .bizId(c)
        .same("ref")
        .json("items", "items", QStringLiteral("null"))
        .same("total")
        .orElse("discount", 0)
        .orElse("vat_amount", 0)
        .same("type")
        .list("payments")
        .from("customer_id", "customer")
        .same("customer_name")
        .from("location_id", "location")
        .same("location_name")
        .staff(c)
        .same("staff_name")
        .flag("voided")
        .synced()
        .same("created_at")
        .done();
}

QList<Row> inventoryItem(const QJsonObject &o, const Context &c)
{
    QList<Row> rows;
    const QString what = QStringLiteral("inventory");
    // The nested lists are checked before anything is mapped.
    const QList<QJsonObject> batches = nested(o, QStringLiteral("batches"), what);
    const QList<QJsonObject> units = nested(o, QStringLiteral("units"), what);
    Map item(what, o);
    item.same("id").bizId(c).same("name").same("category");
    for (const char *column : {"brand", "type", "size", "color", "barcode"})
        item.orElse(column, QString());
    item.ifPresent("description", "description")
        .orElse("pieces_per_carton", 1)
        .same("unit")
        .same("qty")
        .same("cost_price")
        .same("selling_price")
        .orElse("wholesale_price", 0)
        .same("low_alert");
    for (const char *column :
         {"is_serialized", "capture_serial_at_sale", "require_serial_at_sale", "is_raw_material", "archived"})
        item.flag(column);
    item.same("archived_at").set("cogs_expensed", 1).synced().same("created_at").same("updated_at");
    const Row itemRow = item.done();
    const QString itemId = itemRow.values.value(kId).toString();
    rows << itemRow;

    for (const QJsonObject &b : batches) {
        const Row batch = Map(QStringLiteral("inventory_batches"), b)
                              .same("id")
                              .set("item_id", itemId)
                              .from("location_id", "location")
                              .same("qty")
                              .same("expiry_date")
                              .same("cost_price")
                              .same("batch_no")
                              .synced()
                              .same("created_at")
                              .same("updated_at")
                              .done();
        rows << batch;
        const QString batchId = batch.values.value(kId).toString();
        for (const QJsonObject &e : nested(b, QStringLiteral("events"), QStringLiteral("inventory_batches")))
            rows << batchEvent(e, batchId);
    }
    for (const QJsonObject &u : units) {
        const Row unit = Map(QStringLiteral("device_units"), u)
                             .same("id")
                             .set("item_id", itemId)
                             .from("location_id", "location")
                             .orElse("serial_no", QString())
                             .orElse("model_no", QString())
                             .json("specs", "specs", QStringLiteral("{}"))
                             .orElse("condition", QStringLiteral("new"))
                             .same("cost_price")
                             .same("selling_price")
                             .orElse("status", QStringLiteral("in_stock"))
                             .from("sale_id", "sale")
                             .same("received_at")
                             .same("sold_at")
                             .synced()
                             .same("created_at")
                             .same("updated_at")
                             .done();
        rows << unit;
        const QString unitId = unit.values.value(kId).toString();
        for (const QJsonObject &e : nested(u, QStringLiteral("events"), QStringLiteral("device_units")))
            rows << unitEvent(e, unitId);
    }
    return rows;
}

static Row namedRow(const char *table, const QJsonObject &o, const Context &c)
{
    return Map(QLatin1String(table), o).same("id").bizId(c).same("name").synced().same("created_at").done();
}

Row inventoryCategory(const QJsonObject &o, const Context &c)
{
    return namedRow("inventory_categories", o, c);
}

Row inventoryUnit(const QJsonObject &o, const Context &c)
{
    return namedRow("inventory_units", o, c);
}

Row location(const QJsonObject &o, const Context &c)
{
    return Map(QStringLiteral("locations"), o)
        .same("id")
        .bizId(c)
        .same("name")
        .same("address")
        .same("phone")
        .orElse("type", QStringLiteral("branch"))
        // Not part of a location's push: a copy without it keeps the local flag.
        .flagIfPresent("is_default")
        .flag("is_active")
        .synced()
        .same("created_at")
        .same("updated_at")
        .done();
}

Row position(const QJsonObject &o, const Context &c)
{
    return Map(QStringLiteral("positions"), o)
        .same("id")
        .bizId(c)
        .same("name")
        .textList("permissions", "permissions")
        .synced()
        .same("created_at")
        .same("updated_at")
        .done();
}

Row income(const QJsonObject &o, const Context &c)
{
    return moneyEntry("income", o, c);
}

Row expense(const QJsonObject &o, const Context &c)
{
    return moneyEntry("expenses", o, c);
}

Row posTransaction(const QJsonObject &o, const Context &c)
{
    return Map(QStringLiteral("pos_transactions"), o)
        .same("id")
        .bizId(c)
        .same("ref")
        .same("type")
        .same("amount")
        .same("commission")
        .same("float_before")
        .same("float_after")
        .staff(c)
        .same("staff_name")
        .same("commission_via")
        .flag("voided")
        .synced()
        .same("created_at")
        .ifPresent("location_id", "location")
        .ifPresent("sub_type", "sub_type")
        .ifPresent("account_name", "account_name")
        .done();
}

Row customer(const QJsonObject &o, const Context &c)
{
    return Map(QStringLiteral("customers"), o)
        .same("id")
        .bizId(c)
        .same("name")
        .same("phone")
        .same("email")
        .same("note")
        .orElse("customer_type", QStringLiteral("retail"))
        .flag("marketing_consent")
        .orElse("total_owed", 0)
        .same("debt_since")
        .synced()
        .same("created_at")
        .same("updated_at")
        .done();
}

Row invoice(const QJsonObject &o, const Context &c)
{
    return Map(QStringLiteral("invoices"), o)
        .same("id")
        .bizId(c)
        .from("customer_id", "customer")
        .orElse("customer_name", QString())
        .same("sale_id")
        .orElse("ref", QString())
        .orElse("total", 0)
        .orElse("amount_paid", 0)
        .orElse("status", QStringLiteral("unpaid"))
        .synced()
        .same("created_at")
        .same("updated_at")
        .done();
}

Row customerPayment(const QJsonObject &o, const Context &)
{
    return Map(QStringLiteral("customer_payments"), o)
        .same("id")
        .from("customer_id", "customer")
        .from("invoice_id", "invoice")
        .orElse("amount", 0)
        .orElse("mode", QStringLiteral("cash"))
        .same("note")
        .same("staff_id")
        .same("staff_name")
        .synced()
        .same("created_at")
        .done();
}

// A return travels with the id the computer that took it gave it
// ("client_id"), which the service keeps beside an id of its own. Every
// computer holds the return under the id it was made with: the computer that
// took it finds its own row again rather than adding the service's copy
// beside it, and the refund's expense (whose id follows the return's) is
// found alike on every computer. A return the service took from elsewhere
// without one keeps the service's id.
namespace {

QJsonValue returnId(const QJsonObject &o)
{
    const QJsonValue made = o.value(QLatin1String("client_id"));
    if (made.isString() && !made.toString().isEmpty())
        return made;
    return valueOrNull(o, QStringLiteral("id"));
}

} // namespace

Row deviceReturn(const QJsonObject &o, const Context &)
{
    return Map(QStringLiteral("device_returns"), o)
        .set("id", returnId(o))
        .from("original_unit_id", "original_unit")
        .from("original_sale_id", "original_sale")
        .from("replacement_unit_id", "replacement_unit")
        .same("kind")
        .orElse("refund_amount", 0)
        .orElse("reason", QString())
        .orElse("note", QString())
        .same("staff_id")
        .same("staff_name")
        .same("created_at")
        .orElse("cost_reversed", 0)
        .from("exchange_sale_id", "exchange_sale")
        .done();
}

Row productReturn(const QJsonObject &o, const Context &c)
{
    return Map(QStringLiteral("product_returns"), o)
        .set("id", returnId(o))
        .bizId(c)
        .from("item_id", "item")
        .orElse("item_name", QString())
        .orElse("qty", 1)
        .orElse("refund_amount", 0)
        .orElse("cost_reversed", 0)
        .flag("restocked")
        .from("original_sale_id", "original_sale")
        .same("original_sale_item_index")
        .orElse("kind", QStringLiteral("return"))
        .from("exchange_sale_id", "exchange_sale")
        .orElse("reason", QString())
        .orElse("note", QString())
        .same("staff_id")
        .same("staff_name")
        .same("created_at")
        .done();
}

Row debtor(const QJsonObject &o, const Context &c)
{
    return Map(QStringLiteral("debtors"), o)
        .same("id")
        .bizId(c)
        .same("name")
        .same("phone")
        .same("total_owed")
        .same("note")
        .list("payments")
        .synced()
        .same("created_at")
        .same("updated_at")
        .done();
}

Row student(const QJsonObject &o, const Context &c)
{
    return Map(QStringLiteral("students"), o)
        .same("id")
        .bizId(c)
        .same("name")
        .same("phone")
        .orElse("program", QString())
        .orElse("status", QStringLiteral("active"))
        .same("total_fee")
        .same("note")
        .list("payments")
        .list("attendance_dates")
        .same("start_date")
        .synced()
        .same("created_at")
        .same("updated_at")
        .done();
}

Row service(const QJsonObject &o, const Context &c)
{
    return Map(QStringLiteral("services"), o)
        .same("id")
        .bizId(c)
        .same("name")
        .orElse("emoji", QStringLiteral("\U0001F527"))
        .orElse("category", QString())
        .same("price")
        .orElse("cost_price", 0)
        .orElse("color", QStringLiteral("#1E1B4B"))
        .flag("active")
        .synced()
        .same("created_at")
        .done();
}

Row dayLine(const QJsonObject &o, const Context &c)
{
    Map m(QStringLiteral("restaurant_day_lines"), o);
    m.same("id").bizId(c);
    if (present(o, QStringLiteral("item")))
        m.from("item_id", "item");
    else
        m.from("item_id", "item_id");
    return m.orElse("item_name", QString())
        .same("business_date")
        .orElse("opened_qty", 0)
        // The close sends what it worked out (expected, sold, wasted) with
        // the count; a service that keeps none of it sends none, and what
        // the closing computer worked out stays there.
        .ifPresent("expected_qty", "expected_qty")
        .same("closed_qty")
        .ifPresent("sold_qty", "sold_qty")
        .ifPresent("wastage_qty", "wastage_qty")
        .orElse("reason", QString())
        .orElse("note", QString())
        .flagOrOne("carried_over")
        .orElse("status", QStringLiteral("open"))
        .from("staff_id", present(o, QStringLiteral("staff")) ? "staff" : "staff_id")
        .same("staff_name")
        .same("opened_at")
        .same("closed_at")
        .synced()
        .done();
}

Row employee(const QJsonObject &o, const Context &c)
{
    return Map(QStringLiteral("employees"), o)
        .same("id")
        .bizId(c)
        .same("name")
        .same("phone")
        .orElse("position", QString())
        .flag("is_active")
        .same("date_joined")
        .same("linked_user_id")
        .orElse("pay_frequency", QStringLiteral("monthly"))
        .same("basic_salary")
        .list("allowances")
        .list("deductions")
        .same("commission_percent")
        .flag("tax_enabled")
        .same("tax_percent")
        .same("last_paid_at")
        .orElse("address", QString())
        .orElse("emergency_contact_name", QString())
        .orElse("emergency_contact_phone", QString())
        .orElse("id_number", QString())
        .orElse("employment_type", QStringLiteral("full_time"))
        .orElse("photo_url", QString())
        .synced()
        .same("created_at")
        .same("updated_at")
        .done();
}

Row payslip(const QJsonObject &o, const Context &c)
{
    Map m(QStringLiteral("payslips"), o);
    m.same("id")
        .bizId(c)
        .from("employee_id", "employee")
        .same("employee_name")
        .orElse("position", QString())
        .same("period_start")
        .same("period_end")
        .same("basic_salary")
        .list("allowances")
        .same("commission_earned")
        .same("gross_pay")
        .list("deductions")
        .same("tax_amount")
        .same("total_deductions")
        .same("net_pay")
        .same("paid_at")
        .synced()
        .same("created_at");
    // Paid only when the service says so: the column's default of 1 is for
    // rows older than the column, and a slip not yet paid must not come
    // back paid.
    m.flag("paid");
    return m.done();
}

Row auditEntry(const QJsonObject &o, const Context &c)
{
    return Map(QStringLiteral("audit_log"), o)
        .same("id")
        .bizId(c)
        .orElse("actor_id", QString())
        .orElse("actor_name", QStringLiteral("Unknown"))
        .same("action")
        .same("entity_type")
        .same("entity_name")
        .same("detail")
        .synced()
        .same("created_at")
        .ifPresent("location_id", "location")
        .done();
}

Row proforma(const QJsonObject &o, const Context &c)
{
    return Map(QStringLiteral("proforma_invoices"), o)
        .same("id")
        .bizId(c)
        .same("ref")
        .same("customer_name")
        .same("customer_phone")
        .list("items")
        .same("discount")
        .same("tax_rate")
        .same("valid_until")
        .flag("converted")
        .same("converted_sale_id")
        .synced()
        .same("created_at")
        .done();
}

Row productionBatch(const QJsonObject &o, const Context &c)
{
    return Map(QStringLiteral("production_batches"), o)
        .same("id")
        .bizId(c)
        .orElse("batch_no", QString())
        .from("finished_item_id", "finished_item")
        .set("finished_item_name", QString())
        .same("qty_produced")
        .list("materials")
        .same("materials_cost")
        .same("other_cost")
        .orElse("note", QString())
        .from("staff_id", "staff")
        .same("staff_name")
        .flag("voided")
        .synced()
        .same("created_at")
        .done();
}

Row waybill(const QJsonObject &o, const Context &c)
{
    return Map(QStringLiteral("waybills"), o)
        .same("id")
        .bizId(c)
        .orElse("ref", QString())
        .from("from_location_id", "from_location")
        .orElse("from_supplier_name", QString())
        .from("to_location_id", "to_location")
        .list("items")
        .orElse("status", QStringLiteral("in_transit"))
        .orElse("note", QString())
        .same("staff_id")
        .same("staff_name")
        .same("received_by_staff_id")
        .same("received_by_staff_name")
        .same("received_at")
        .synced()
        .same("created_at")
        .done();
}

Row combo(const QJsonObject &o, const Context &c)
{
    const QJsonValue active = o.value(QStringLiteral("active"));
    return Map(QStringLiteral("combos"), o)
        .same("id")
        .bizId(c)
        .same("name")
        .orElse("price", 0)
        .set("active", (active.isBool() && !active.toBool()) ? 0 : 1)
        .list("components")
        .synced()
        .same("created_at")
        .done();
}

Row dishRecipe(const QJsonObject &o, const Context &c)
{
    return Map(QStringLiteral("dish_recipes"), o)
        .same("id")
        .bizId(c)
        .from("finished_item_id", "finished_item")
        .orElse("finished_item_name", QString())
        .list("lines")
        .synced()
        .same("created_at")
        .set("updated_at", present(o, QStringLiteral("updated_at")) ? o.value(QStringLiteral("updated_at"))
                                                                    : valueOrNull(o, QStringLiteral("created_at")))
        .done();
}

Row supplier(const QJsonObject &o, const Context &c)
{
    return Map(QStringLiteral("suppliers"), o)
        .same("id")
        .bizId(c)
        .same("name")
        .same("contact")
        .same("phone")
        .same("items")
        .same("note")
        .same("last_order")
        .synced()
        .same("created_at")
        .done();
}

Row posSettings(const QJsonObject &o, const Context &c)
{
    Row row = Map(kPosSettings, o)
                  .set("id", c.bizId) // checked by done(); the row is keyed by biz_id
                  .bizId(c)
                  .orElse("commission_rate", "pos_commission", 1.5)
                  .orElse("flat_withdrawal", 100)
                  .orElse("flat_airtime", 50)
                  .orElse("flat_bills", 150)
                  .orElse("flat_atm", 100)
                  .orElse("current_float", 0)
                  .json("accounts", "accounts", QStringLiteral("[\"Cash Float\"]"))
                  // When the float was counted; a service that does not say
                  // leaves the time this computer holds.
                  .ifPresent("float_counted_at", "float_counted_at")
                  .done();
    row.values.remove(kId);
    return row;
}

Row businessSettings(const QJsonObject &o, const Context &c)
{
    QJsonObject config;
    try {
        const QMap<QString, bool> parsed = Business::parseStockFieldConfig(o.value(QStringLiteral("stock_field_config")));
        for (auto it = parsed.begin(); it != parsed.end(); ++it)
            config.insert(it.key(), it.value());
    } catch (const std::exception &e) {
        throw ReadError(QStringLiteral("business settings: %1").arg(QString::fromUtf8(e.what())));
    }
    Map m(kBusiness, o);
    m.set("id", c.bizId).set("stock_field_config", jsonText(config)).flag("allow_price_override");
    // The feature modules, when the settings carry them: a module switched
    // on or off on another computer reaches this one.
    if (present(o, QStringLiteral("modules")))
        m.textList("modules", "modules");
    return m.done();
}

Row staff(const QJsonObject &o)
{
    Map m(kUsers, o);
    m.same("id").same("biz_id").same("name").same("phone");
    const QJsonValue role = o.value(QStringLiteral("role"));
    if (!present(o, QStringLiteral("role")))
        m.set("role", QStringLiteral("cashier"));
    else if (role == QJsonValue(QStringLiteral("stock_controller")))
        m.set("role", QStringLiteral("stockController"));
    else
        m.set("role", role);
    const QJsonValue active = o.value(QStringLiteral("is_active"));
    m.set("is_active", (!present(o, QStringLiteral("is_active")) || (active.isBool() && active.toBool())) ? 1 : 0);
    m.from("location_id", "location").from("position_id", "position").textList("permissions", "permissions");
    m.same("created_at");
    return m.done();
}

// --- writing ---

namespace {

// Rows whose figures the service works out from other rows it holds: an
// item's stock and cost from its batches and units, a customer's balance
// from the credits and payments, an invoice's paid amount from its
// payments. While one of those waits for its push, the service's copy of
// the row still holds the figures from before it, whatever the row's own
// push state says.
struct FiguresFrom
{
    const char *table;
    const char *parts;
    const char *column; // the parts' column naming the row
    const char *key = "id"; // the row's column that the parts' column holds
};
constexpr FiguresFrom kFiguresFrom[] = {
    {"inventory", "inventory_batches", "item_id"},
    {"inventory", "device_units", "item_id"},
    {"customers", "customer_credits", "customer_id"},
    {"customers", "customer_payments", "customer_id"},
    {"invoices", "customer_payments", "invoice_id"},
    // An invoice is opened by the credit of its id, and lowered by a credit
    // taken back on its sale.
    {"invoices", "customer_credits", "id"},
    {"invoices", "customer_credits", "sale_id", "sale_id"},
};

// The condition on `table`'s row that one of its parts waits for its push;
// empty for a table whose figures follow no other rows.
QString partWaitsCondition(const QString &table)
{
    QStringList conditions;
    for (const FiguresFrom &from : kFiguresFrom) {
        if (table == QLatin1String(from.table))
            conditions << QStringLiteral("%3 IN (SELECT %1 FROM %2 WHERE synced = 0)")
                              .arg(QLatin1String(from.column), QLatin1String(from.parts), QLatin1String(from.key));
    }
    return conditions.join(QStringLiteral(" OR "));
}

const QString kInvoices = QStringLiteral("invoices");

// The figures of an invoice that the service works out from its credits
// and payments.
constexpr const char *kInvoiceFigures[] = {"total", "amount_paid", "status"};

// The figures of an invoice not marked synced that waits for no part of it
// and no call. The service's copy with the same figures holds all of it (a
// credit taken back by the retry queue, which cannot tell whether the
// invoice agreed before; a file written before credits marked their
// invoices): that copy is taken as it comes, and marks it. A part's
// condition is null, not false, for a null column or part: it does not
// wait then.
QString levelInvoiceStatement()
{
    return QStringLiteral("SELECT total, amount_paid, status FROM invoices WHERE id = ? AND synced = 0 "
                          "AND NOT COALESCE(%1, 0)")
        .arg(partWaitsCondition(kInvoices));
}

} // namespace

bool settledMeanwhile(const Context &context, const QString &table, const QString &id)
{
    return (!context.settledRows.isEmpty() && context.settledRows.contains(SyncState::keyOf(table, id)))
        || (!context.settledCallIds.isEmpty() && context.settledCallIds.contains(id));
}

QSet<QString> withFiguresOf(StoreSql &sql, const QSet<QString> &rows)
{
    QSet<QString> all = rows;
    for (const QString &key : rows) {
        const qsizetype split = key.indexOf(QChar(0x1f));
        if (split < 0)
            continue;
        const QString table = key.left(split);
        const QString id = key.mid(split + 1);
        for (const FiguresFrom &from : kFiguresFrom) {
            if (table != QLatin1String(from.parts))
                continue;
            const QVariant parent = sql.scalar(
                QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(QLatin1String(from.column), table), {id});
            if (!parent.isValid() || parent.isNull())
                continue;
            if (qstrcmp(from.key, "id") == 0) {
                all.insert(SyncState::keyOf(QLatin1String(from.table), parent.toString()));
                continue;
            }
            for (const QJsonObject &row :
                 sql.select(QStringLiteral("SELECT id FROM %1 WHERE %2 = ?").arg(QLatin1String(from.table),
                                                                                 QLatin1String(from.key)),
                            {parent}))
                all.insert(SyncState::keyOf(QLatin1String(from.table), row.value(kId).toString()));
        }
    }
    return all;
}

bool waitsForPush(StoreSql &sql, const QString &table, const QString &id, const QString &bizId)
{
    if (table == kPosSettings || table == kBusiness) {
        // Nothing local to keep: the service's settings are written.
        const QString exists = table == kBusiness ? QStringLiteral("SELECT 1 FROM business WHERE id = ?")
                                                  : QStringLiteral("SELECT 1 FROM pos_settings WHERE biz_id = ?");
        if (!sql.scalar(exists, {table == kBusiness ? id : bizId}).isValid())
            return false;
        return sql.scalar(QStringLiteral("SELECT 1 FROM pending_calls WHERE kind = 'business_settings' AND refused_at IS NULL "
                                         "AND (biz_id = ? OR biz_id IS NULL) LIMIT 1"),
                          {bizId})
            .isValid();
    }
    if (!AppDatabase::syncedTables().contains(table))
        return false;
    if (!sql::isIdentifier(table))
        throw std::invalid_argument("not a table name");
    const QVariant synced = sql.scalar(QStringLiteral("SELECT synced FROM %1 WHERE id = ?").arg(table), {id});
    if (!synced.isValid())
        return false; // no local row: nothing to keep
    if (!synced.isNull() && synced.toLongLong() == 0)
        return true;
    const QString partWaits = partWaitsCondition(table);
    if (!partWaits.isEmpty()
        && sql.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE id = ? AND (%2)").arg(table, partWaits), {id}).isValid())
        return true;
    return waitsForCall(sql, table, id);
}

// An invoice still as the credit of its id opened it: what the service
// opened from that credit.
const QString kInvoiceAsOpened = QStringLiteral(
    "i.total = c.amount AND i.amount_paid = 0 AND i.status = 'unpaid'");

const QString &invoiceAsOpenedCondition()
{
    return kInvoiceAsOpened;
}

bool invoiceAgreesOnceSent(StoreSql &sql, const QString &id)
{
    const auto invoice = sql.selectOne(
        QStringLiteral("SELECT i.synced, i.sale_id, c.synced AS credit_synced, (%1) AS as_opened FROM invoices i "
                       "LEFT JOIN customer_credits c ON c.id = i.id WHERE i.id = ?")
            .arg(kInvoiceAsOpened),
        {id});
    if (!invoice)
        return false;
    if (invoice->value(QStringLiteral("synced")).toInt() == 1)
        return true;
    // Opened here from a credit the service has, and changed by nothing since.
    if (invoice->value(QStringLiteral("credit_synced")).toInt() == 1 && invoice->value(QStringLiteral("as_opened")).toInt() == 1)
        return true;
    // Not marked because what changed it waits for its push: that push
    // brings the service's copy level with this one.
    return sql.scalar(QStringLiteral("SELECT 1 FROM invoices WHERE id = ? AND (%1)").arg(partWaitsCondition(kInvoices)),
                      {id})
        .isValid();
}

QList<std::pair<QString, QString>> invoiceRowsBefore(StoreSql &sql, const QString &saleId)
{
    QList<std::pair<QString, QString>> rows;
    const QList<QJsonObject> found = sql.select(
        QStringLiteral("SELECT 'customer_credits' AS kind, id FROM customer_credits WHERE synced = 0 AND id IN "
                       "(SELECT id FROM invoices WHERE sale_id = ?) "
                       "UNION ALL SELECT 'customer_payments' AS kind, id FROM customer_payments WHERE synced = 0 AND "
                       "invoice_id IN (SELECT id FROM invoices WHERE sale_id = ?)"),
        {saleId, saleId});
    for (const QJsonObject &row : found)
        rows << std::pair{row.value(QStringLiteral("kind")).toString(), row.value(kId).toString()};
    return rows;
}

QStringList invoicesToSettle(StoreSql &sql, const QString &bizId)
{
    QStringList ids;
    const QList<QJsonObject> found = sql.select(
        QStringLiteral("SELECT i.id FROM invoices i JOIN customer_credits c ON c.id = i.id "
                       "WHERE i.biz_id = ? AND i.synced = 0 AND c.synced = 1 AND %1 "
                       "AND NOT EXISTS (SELECT 1 FROM invoices w WHERE w.id = i.id AND (%2))")
            .arg(kInvoiceAsOpened, partWaitsCondition(kInvoices)),
        {bizId});
    for (const QJsonObject &row : found) {
        const QString id = row.value(kId).toString();
        if (!waitsForCall(sql, kInvoices, id))
            ids << id;
    }
    return ids;
}

namespace {

// Whether invoice `id` waits for nothing but its own mark and the service's
// copy `row` holds its figures (levelInvoiceStatement).
bool invoiceLevel(StoreSql &sql, const Row &row, const QString &id)
{
    if (waitsForCall(sql, kInvoices, id))
        return false;
    const std::optional<QJsonObject> stored = sql.selectOne(levelInvoiceStatement(), {id});
    if (!stored)
        return false;
    for (const char *figure : kInvoiceFigures) {
        if (!sameValue(row.values.value(QLatin1String(figure)), stored->value(QLatin1String(figure))))
            return false;
    }
    return true;
}

} // namespace

bool waitsForCall(StoreSql &sql, const QString &table, const QString &id)
{
    // Ids go into the calls' paths as they are, between slashes.
    return sql.scalar(QStringLiteral("SELECT 1 FROM pending_calls WHERE instr(path, ?) > 0 AND refused_at IS NULL LIMIT 1"),
                      {QStringLiteral("/") + id + QStringLiteral("/")})
               .isValid()
        || touchedByWaitingCall(sql, table, id);
}

bool touchedByWaitingCall(StoreSql &sql, const QString &table, const QString &id)
{
    return sql.scalar(QStringLiteral("SELECT 1 FROM pending_calls WHERE instr(touches, ?) > 0 AND refused_at IS NULL LIMIT 1"),
                      {background::touchedRowText(table, id)})
        .isValid();
}

Outcome write(StoreSql &sql, const Row &given, const Context &context)
{
    Row row = given;
    checkColumns(row);
    const QString key = keyValue(row).toString();
    if (madeOnce(row.table)
        && sql.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(row.table), {key}).isValid())
        return Outcome::Unchanged;
    if (waitsForPush(sql, row.table, key, context.bizId) && !(row.table == kInvoices && invoiceLevel(sql, row, key)))
        return Outcome::KeptLocal;
    if (AppDatabase::syncedTables().contains(row.table) && settledMeanwhile(context, row.table, key)
        && sql.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(row.table), {key}).isValid())
        return Outcome::KeptLocal;

    const bool isEvent = row.table == kBatchEvents;
    const std::optional<QJsonObject> stored = sql.selectOne(selectStatement(row), {key});
    // The time a payment held here was taken stays: the service stamps it
    // with its own clock, which would move it. A stored value that is no
    // time is the service's to mend.
    if (stored && keepsMadeTime(row.table) && row.values.contains(kCreatedAt)) {
        const QJsonValue madeAt = stored->value(kCreatedAt);
        if (madeAt.isString() && madeTimeKept(madeAt.toString()))
            row.values.insert(kCreatedAt, madeAt);
    }
    const bool dedup = isEvent && context.dedupBatchEvents;
    if (sameAsStored(row, stored)) {
        // The event itself is there; it may still replace local ones.
        if (!dedup)
            return Outcome::Unchanged;
        const bool replaces = isKind(row, "received")
            ? !sql.select(kOtherReceived, eventArgs(row, false)).isEmpty()
            : isKind(row, "transferred")
                && !replacedTransfers(sql.select(kOtherTransfers, eventArgs(row, true)), row).isEmpty();
        if (!replaces)
            return Outcome::Unchanged;
    }
    if (dedup)
        dedupBatchEvent(sql, row);

    const QStringList columns = row.values.keys();
    QVariantList args;
    for (const QString &column : columns)
        args << sql::toSqlValue(row.values.value(column));

    if (row.table == kBusiness) {
        // Only the columns the settings carry; a business not stored stays absent.
        if (!stored)
            return Outcome::Unchanged;
        QStringList sets;
        QVariantList values;
        for (const QString &column : columns) {
            if (column == kId)
                continue;
            sets << column + QStringLiteral(" = ?");
            values << sql::toSqlValue(row.values.value(column));
        }
        values << key;
        sql.exec(QStringLiteral("UPDATE business SET %1 WHERE id = ?").arg(sets.join(QStringLiteral(", "))), values);
        return Outcome::Written;
    }

    const QString target = keyColumn(row.table);
    QStringList updates;
    for (const QString &column : columns) {
        if (column != target)
            updates << column + QStringLiteral(" = excluded.") + column;
    }
    const QString placeholders = QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "));
    sql.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT(%4) DO UPDATE SET %5")
                 .arg(row.table, columns.join(QStringLiteral(", ")), placeholders, target,
                      updates.join(QStringLiteral(", "))),
             args);
    if (context.readBack)
        checkStoredReadable(sql, row);
    return Outcome::Written;
}

int writeAll(StoreSql &sql, const QList<Row> &rows, const Context &context)
{
    int written = 0;
    for (const Row &row : rows) {
        if (write(sql, row, context) == Outcome::Written)
            ++written;
    }
    return written;
}

namespace {

// The rows of `statement` as maps (the few a batch event's check reads).
QList<QJsonObject> selectMaps(PreparedRows &statements, const QString &statement, const QVariantList &args)
{
    QList<QJsonValue> values;
    for (const QVariant &arg : args)
        values << QJsonValue::fromVariant(arg);
    QList<QJsonObject> rows;
    // The statements it reads name the id first, then created_at.
    statements.select(statement, values.constData(), int(values.size()), [&rows](const PreparedRows::Row &row) {
        QJsonObject map;
        map.insert(kId, row.value(0));
        if (row.columnCount() > 1)
            map.insert(QStringLiteral("created_at"), row.value(1));
        rows << map;
    });
    return rows;
}

// Whether the stored row (read with the map's columns, in the map's order)
// already holds every value of the map.
bool storedHolds(PreparedRows &statements, const Row &row)
{
    bool found = false;
    bool same = false;
    const QJsonValue key = keyValue(row);
    statements.select(selectStatement(row), {QJsonValue(key.toString())}, [&](const PreparedRows::Row &stored) {
        if (found)
            return;
        found = true;
        same = true;
        int column = 0;
        for (const RowValues::Column &mapped : row.values) {
            if (!stored.holds(column++, mapped.value)) {
                same = false;
                return;
            }
        }
    });
    return found && same;
}

} // namespace

bool differsFromStored(PreparedRows &statements, const Row &row, const Context &context)
{
    checkColumns(row);
    if (row.table == kBusiness || row.table == kUsers)
        return true;
    if (!storedHolds(statements, row))
        return true;
    if (row.table != kBatchEvents || !context.dedupBatchEvents)
        return false;
    if (isKind(row, "received"))
        return !selectMaps(statements, kOtherReceived, eventArgs(row, false)).isEmpty();
    if (isKind(row, "transferred"))
        return !replacedTransfers(selectMaps(statements, kOtherTransfers, eventArgs(row, true)), row).isEmpty();
    return false;
}

// --- writing a list ---

namespace {

const QString kSavepoint = QStringLiteral("SAVEPOINT remote_object");
const QString kRelease = QStringLiteral("RELEASE remote_object");
const QString kRollbackTo = QStringLiteral("ROLLBACK TO remote_object");

// The statements of one table's rows with one set of columns.
struct TableStatements
{
    QStringList columns; // the map's keys, in its order
    QString upsert;
    // How the store's lists read the table's rows, when the upsert hands
    // back the row it wrote for the writer to read as they would.
    const StoredForm *form = nullptr;
    // The plain insert of a row found readable as a new row beforehand
    // (MappedObject::readableAsNew); empty when this connection's table is
    // not the one it was checked against.
    QString insertNew;
};

// SQLite's affinity of a column declared as `type`, as SQLite works it out
// from the declared type: whether it is REAL.
bool realAffinity(const QString &type)
{
    const QString t = type.toUpper();
    if (t.contains(QLatin1String("INT")))
        return false;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return false;
    if (t.contains(QLatin1String("BLOB")) || t.isEmpty())
        return false;
    return t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB"));
}

bool sameColumns(const QStringList &columns, const RowValues &values)
{
    if (columns.size() != values.size())
        return false;
    qsizetype i = 0;
    for (const RowValues::Column &column : values) {
        if (column.name != columns.at(i++))
            return false;
    }
    return true;
}

// Every column of `table` as `SELECT *` reads it, for an insert or upsert
// to hand back the row as stored: its values after SQLite's conversion to
// each column's affinity, the defaults of the columns the map leaves out,
// an updated row's own values in them. A REAL column's whole number leaves
// the statement as an integer (SQLite keeps it as one on the page and makes
// it a real again only when a table is read), so it is made a real here as
// a read would make it.
QString returnedColumns(PreparedRows &statements, const QString &table)
{
    QStringList columns;
    statements.select(QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"), {QJsonValue(table)},
                      [&columns](const PreparedRows::Row &column) {
                          const QString name = column.value(0).toString();
                          if (realAffinity(column.value(1).toString()))
                              columns << QStringLiteral("CASE WHEN typeof(%1) = 'real' THEN %1 * 1.0 ELSE %1 END AS %1")
                                             .arg(name);
                          else
                              columns << name;
                      });
    if (columns.isEmpty())
        throw ReadError(QStringLiteral("%1: no such table").arg(table));
    return columns.join(QStringLiteral(", "));
}

// The plain insert of a row with these columns, without its upsert's
// conflict clause.
QString insertStatement(const QString &table, const QStringList &columns)
{
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QStringLiteral(", ")),
             QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
}

// The store's lists' reading of `stored` (the current row of an insert or
// upsert that hands it back); a row they refuse throws ReadError.
void readAsStored(const PreparedRows::Row &stored, const StoredForm &form)
{
    try {
        stored.read(form.read, form.lists, form.maps);
    } catch (const std::exception &e) {
        throw ReadError(QString::fromUtf8(e.what()));
    }
}

} // namespace

// The mapped rows stored as new rows in tables of the file's own
// definitions, in memory (a connection of the check's own), and read back
// as the store's lists read them: SQLite's own conversion of each value to
// its column, and the defaults of the columns a map leaves out, without the
// writer's thread reading anything back. A row that cannot be stored so (a
// constraint, an id met before in the same part) is not found readable,
// and its writer checks it the long way.
//
// Kept across the parts of the lists (RowChecks): its tables are made and
// its statements prepared once. One thread at a time uses it.
class NewRowCheck
{
public:
    explicit NewRowCheck(std::shared_ptr<const QHash<QString, QString>> tables) : m_tables(std::move(tables))
    {
        if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr)
            != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        m_statements.emplace(m_db);
    }
    ~NewRowCheck()
    {
        m_statements.reset();
        sqlite3_close(m_db);
    }
    NewRowCheck(const NewRowCheck &) = delete;
    NewRowCheck &operator=(const NewRowCheck &) = delete;

    const std::shared_ptr<const QHash<QString, QString>> &tables() const { return m_tables; }

    // A part's rows are checked in one transaction, given up at its end:
    // nothing of a part stays for the next.
    void beginPart()
    {
        if (m_statements && !m_open) {
            m_statements->exec(QStringLiteral("BEGIN"), nullptr, 0);
            m_open = true;
        }
    }
    void endPart()
    {
        if (m_statements && m_open) {
            m_open = false;
            m_statements->exec(QStringLiteral("ROLLBACK"), nullptr, 0);
        }
    }

    // The row's values made ready for its writer when it is readable as a
    // new row; none otherwise.
    std::optional<MappedObject::Ready> readable(const Row &row)
    {
        if (!m_statements)
            return std::nullopt;
        try {
            const Table *table = tableOf(row);
            if (!table)
                return std::nullopt;
            MappedObject::Ready ready;
            ready.columns = table->columns;
            ready.id = row.values.value(kId).toString();
            ready.values.reserve(std::size_t(row.values.size()));
            for (const RowValues::Column &column : row.values)
                ready.values.push_back(PreparedRows::bound(column.value));
            const auto readStored = [table](const PreparedRows::Row &written) { readAsStored(written, *table->form); };
            if (table->read.isEmpty()) {
                if (m_statements->select(table->insert, ready.values.data(), int(ready.values.size()), readStored) != 1)
                    return std::nullopt;
                return ready;
            }
            // Inserted, then read by its rowid: SQLite's RETURNING costs
            // more than the two.
            if (!m_statements->execUnlessRefused(table->insert, ready.values.data(), int(ready.values.size())))
                return std::nullopt;
            PreparedRows::Bound rowid;
            rowid.kind = PreparedRows::Bound::Kind::Integer;
            rowid.integer = sqlite3_last_insert_rowid(m_db);
            if (m_statements->select(table->read, &rowid, 1, readStored) != 1)
                return std::nullopt;
            return ready;
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }

private:
    struct Table
    {
        QString table;
        QStringList columns;
        // The plain insert, with RETURNING of the row as stored when `read`
        // is empty (a table without rowid); `read` reads it by its rowid.
        QString insert;
        QString read;
        const StoredForm *form = nullptr;
    };

    const Table *tableOf(const Row &row)
    {
        if (m_last && m_last->table == row.table && sameColumns(m_last->columns, row.values))
            return m_last;
        const auto form = storedForms().constFind(row.table);
        const auto definition = m_tables->constFind(row.table);
        if (form == storedForms().constEnd() || definition == m_tables->constEnd() || row.table == kPosSettings)
            return nullptr;
        if (!m_created.contains(row.table)) {
            // Made outside the part's transaction, so that it stays.
            const bool open = m_open;
            endPart();
            m_statements->exec(*definition, nullptr, 0);
            m_created.insert(row.table);
            if (open)
                beginPart();
        }
        for (const Table &known : m_known) {
            if (known.table == row.table && sameColumns(known.columns, row.values))
                return m_last = &known;
        }
        checkColumns(row);
        Table made;
        made.table = row.table;
        made.columns = row.values.keys();
        made.insert = insertStatement(row.table, made.columns);
        if (definition->contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive))
            made.insert += QStringLiteral(" RETURNING ") + returnedColumns(*m_statements, row.table);
        else
            made.read = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                            .arg(returnedColumns(*m_statements, row.table), row.table);
        made.form = &*form;
        return m_last = &m_known.emplace_back(std::move(made));
    }

    std::shared_ptr<const QHash<QString, QString>> m_tables;
    sqlite3 *m_db = nullptr;
    std::optional<PreparedRows> m_statements;
    bool m_open = false;
    QSet<QString> m_created;
    // Each table's statements by the columns of its rows; std::deque keeps
    // them where they are as more are made.
    std::deque<Table> m_known;
    const Table *m_last = nullptr;
};

// --- a whole list ---

struct RowChecks::Free
{
    QMutex mutex;
    std::vector<std::unique_ptr<NewRowCheck>> checks;
};

RowChecks::RowChecks() : m_free(std::make_unique<Free>()) {}

RowChecks::~RowChecks() = default;

namespace {

// A check of `tables` for one part: one of `kept` given back at the end, or
// one of its own when there is none to keep them.
class PartCheck
{
public:
    PartCheck(const Context &context, const std::shared_ptr<RowChecks> &kept) : m_kept(kept)
    {
        if (!context.readBack || !context.newRowTables)
            return;
        if (m_kept)
            m_check = m_kept->take(context.newRowTables);
        if (!m_check)
            m_check = std::make_unique<NewRowCheck>(context.newRowTables);
        try {
            m_check->beginPart();
        } catch (const std::exception &) {
            m_check.reset(); // the part's rows go unchecked: their writer checks them
        }
    }
    ~PartCheck()
    {
        if (!m_check)
            return;
        try {
            m_check->endPart();
        } catch (const std::exception &) {
            return; // not kept: its transaction may still be open
        }
        if (m_kept)
            m_kept->giveBack(std::move(m_check));
    }
    PartCheck(const PartCheck &) = delete;
    PartCheck &operator=(const PartCheck &) = delete;

    NewRowCheck *operator->() const { return m_check.get(); }
    explicit operator bool() const { return bool(m_check); }

private:
    std::shared_ptr<RowChecks> m_kept;
    std::unique_ptr<NewRowCheck> m_check;
};

} // namespace

std::unique_ptr<NewRowCheck> RowChecks::take(const std::shared_ptr<const QHash<QString, QString>> &tables)
{
    const QMutexLocker lock(&m_free->mutex);
    for (auto it = m_free->checks.begin(); it != m_free->checks.end(); ++it) {
        if ((*it)->tables() == tables) {
            std::unique_ptr<NewRowCheck> check = std::move(*it);
            m_free->checks.erase(it);
            return check;
        }
    }
    return nullptr;
}

void RowChecks::giveBack(std::unique_ptr<NewRowCheck> check)
{
    const QMutexLocker lock(&m_free->mutex);
    m_free->checks.push_back(std::move(check));
}

QList<MappedObject> mapList(const QList<QJsonObject> &objects, ListMapper map, const Context &context)
{
    PartCheck check(context, context.rowChecks);
    QList<MappedObject> mapped;
    mapped.reserve(objects.size());
    for (const QJsonObject &object : objects) {
        MappedObject one;
        try {
            one.rows = map(object, context);
        } catch (const std::exception &e) {
            one.error = QString::fromUtf8(e.what());
            if (one.error.isEmpty())
                one.error = QStringLiteral("cannot be read");
        }
        if (check && one.error.isEmpty()) {
            one.readableAsNew.reserve(one.rows.size());
            for (const Row &row : std::as_const(one.rows))
                one.readableAsNew << check->readable(row);
        }
        mapped << std::move(one);
    }
    return mapped;
}

std::shared_ptr<const QHash<QString, QString>> newRowTables(const QSqlDatabase &connection)
{
    auto tables = std::make_shared<QHash<QString, QString>>();
    PreparedRows statements(connection);
    for (auto it = storedForms().constBegin(); it != storedForms().constEnd(); ++it) {
        statements.select(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"),
                          {QJsonValue(it.key())}, [&](const PreparedRows::Row &row) {
                              const QJsonValue text = row.value(0);
                              if (text.isString())
                                  tables->insert(it.key(), text.toString());
                          });
    }
    return tables;
}

struct ListWriter::State
{
    StoreSql *sql; // null: a connection other than the store's own
    Context context;
    PreparedRows statements;
    QHash<QString, TableStatements> tables;
    QHash<QString, bool> pushedTables; // table -> whether its rows are pushed
    // The table of the row before and what was looked up for it: a list's
    // rows come one table after another, so most rows find it here without
    // hashing the name again.
    QString lastTable;
    bool lastPushed = false;
    const TableStatements *lastStatements = nullptr;
    // Which rows wait, read on first need after forgetWaiting().
    QHash<QString, QSet<QString>> unsynced; // table -> ids with synced = 0
    bool outboxRead = false;
    QStringList callPaths;
    QSet<QString> callPathIds;   // each segment of a path between two slashes
    QSet<QString> deletedIds;    // the last segment of each DELETE call's path
    QSet<QString> touched;       // "table/id" of every row a call lists
    QStringList unreadTouches;   // lists that are not JSON: searched as text
    int keptLocal = 0;
    int insertedAsChecked = 0;

    State(StoreSql *s, const QSqlDatabase &connection, const Context &c)
        : sql(s), context(c), statements(connection)
    {
    }

    // `columns`: the row's keys when its mapping gave them.
    const TableStatements &statementsFor(const Row &row, const QStringList *columns = nullptr)
    {
        const auto same = [&](const QStringList &known) {
            return columns ? known == *columns : sameColumns(known, row.values);
        };
        if (lastStatements && row.table == lastTable && same(lastStatements->columns))
            return *lastStatements;
        auto it = tables.find(row.table);
        if (it != tables.end() && same(it->columns)) {
            lastStatements = row.table == lastTable ? &*it : nullptr;
            return *it;
        }
        checkColumns(row);
        TableStatements made;
        made.columns = row.values.keys();
        QStringList updates;
        QStringList differs;
        for (const QString &column : std::as_const(made.columns)) {
            if (column == kId)
                continue;
            if (column == kCreatedAt && keepsMadeTime(row.table)) {
                // As write() does: the time a payment held here was taken
                // stays (madeTimeKept).
                const QString kept = QStringLiteral("CASE WHEN %1.created_at GLOB '%2' THEN %1.created_at "
                                                    "ELSE excluded.created_at END")
                                         .arg(row.table, kMadeTimeGlob);
                updates << column + QStringLiteral(" = ") + kept;
                differs << kept + QStringLiteral(" IS NOT ") + row.table + QStringLiteral(".created_at");
                continue;
            }
            updates << column + QStringLiteral(" = excluded.") + column;
            differs << column + QStringLiteral(" IS NOT excluded.") + column;
        }
        // A row that already holds every value is left alone, as write()
        // leaves it: no change, no trigger.
        const QString onConflict = updates.isEmpty()
            ? QStringLiteral("DO NOTHING")
            : QStringLiteral("DO UPDATE SET %1 WHERE %2")
                  .arg(updates.join(QStringLiteral(", ")), differs.join(QStringLiteral(" OR ")));
        made.upsert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT(id) %4")
                          .arg(row.table, made.columns.join(QStringLiteral(", ")),
                               QStringList(made.columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")),
                               onConflict);
        if (context.readBack) {
            const auto form = storedForms().constFind(row.table);
            if (form != storedForms().constEnd()) {
                made.upsert += QStringLiteral(" RETURNING ") + returnedColumns(statements, row.table);
                made.form = &*form;
                if (checkedAsHere(row.table))
                    made.insertNew = insertStatement(row.table, made.columns);
            }
        }
        // Inserting may move the others: none is remembered but this one.
        const TableStatements &stored = *tables.insert(row.table, made);
        lastStatements = row.table == lastTable ? &stored : nullptr;
        return stored;
    }

    // Writes one row, as ListWriter::write() says. A row its mapping found
    // readable as a new row (`ready`) is first inserted as it is, without
    // its upsert and without reading it back; when the file already holds
    // its id (or another constraint refuses it) it goes the usual way. With
    // `onlyNew`, nothing but that insert is tried, and none is the answer
    // where it would not do.
    std::optional<Outcome> write(const Row &row, const MappedObject::Ready *ready, bool onlyNew)
    {
        const bool pushed = isPushed(row.table);
        // The settings, the accounts, the events that replace local ones and a
        // pushed row that does not say it is synced go the long way.
        if (row.table == kBusiness || row.table == kPosSettings || row.table == kUsers
            || (row.table == kBatchEvents && context.dedupBatchEvents)
            || (pushed && row.values.value(QStringLiteral("synced")) != QJsonValue(1))) {
            if (onlyNew)
                return std::nullopt;
            if (!sql)
                throw ReadError(QStringLiteral("%1: only the store's own connection writes this row").arg(row.table));
            const Outcome outcome = remote_rows::write(*sql, row, context);
            if (outcome == Outcome::KeptLocal)
                ++keptLocal;
            return outcome;
        }

        const TableStatements &table = statementsFor(row, ready ? &ready->columns : nullptr);
        const QString id = ready ? ready->id : row.values.value(kId).toString();
        if (pushed) {
            bool keep = waits(row.table, id) && !(row.table == kInvoices && invoiceLevel(row, id));
            keep = keep || (settledMeanwhile(context, row.table, id) && holds(row.table, id));
            // Removed here, its removal still on its way: not brought back.
            keep = keep || (deletedHere(id) && !holds(row.table, id));
            if (keep) {
                ++keptLocal;
                return Outcome::KeptLocal;
            }
        }
        if (ready && !table.insertNew.isEmpty()
            && statements.execUnlessRefused(table.insertNew, ready->values.data(), int(ready->values.size()))) {
            ++insertedAsChecked;
            return Outcome::Written;
        }
        if (onlyNew)
            return std::nullopt;
        if (madeOnce(row.table) && holds(row.table, id))
            return Outcome::Unchanged;
        QVarLengthArray<QJsonValue, 32> values;
        for (const RowValues::Column &column : row.values)
            values.append(column.value);
        if (!table.form) {
            if (statements.exec(table.upsert, values.constData(), int(values.size())) == 0)
                return Outcome::Unchanged;
            return Outcome::Written;
        }
        // The row as written, read the way the store's lists read it: one they
        // would refuse (a total that is text, lines that are no list) fails its
        // write, so that it is never kept to break its whole list.
        const StoredForm &form = *table.form;
        const int written =
            statements.select(table.upsert, values.constData(), int(values.size()),
                              [&form](const PreparedRows::Row &stored) { readAsStored(stored, form); });
        return written == 0 ? Outcome::Unchanged : Outcome::Written;
    }

    // Whether the rows of `table` were checked (Context::newRowTables)
    // against the table this connection writes: the same definition, and
    // no trigger that could change or refuse a row after its insert.
    bool checkedAsHere(const QString &table)
    {
        if (!context.newRowTables)
            return false;
        const auto checked = context.newRowTables->constFind(table);
        if (checked == context.newRowTables->constEnd())
            return false;
        bool same = false;
        statements.select(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"),
                          {QJsonValue(table)}, [&](const PreparedRows::Row &row) {
                              same = row.value(0) == QJsonValue(*checked);
                          });
        if (!same)
            return false;
        const int triggers = statements.select(
            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 "
                           "UNION ALL SELECT 1 FROM sqlite_temp_master WHERE type = 'trigger' AND tbl_name = ?1"),
            {QJsonValue(table)}, [](const PreparedRows::Row &) {});
        return triggers == 0;
    }

    // Whether the rows of `table` are pushed; remembers it as the last table.
    bool isPushed(const QString &table)
    {
        if (table == lastTable)
            return lastPushed;
        auto known = pushedTables.constFind(table);
        if (known == pushedTables.constEnd())
            known = pushedTables.insert(table, AppDatabase::syncedTables().contains(table));
        lastTable = table;
        lastPushed = *known;
        lastStatements = nullptr;
        return lastPushed;
    }

    void readOutbox()
    {
        outboxRead = true;
        callPaths.clear();
        callPathIds.clear();
        deletedIds.clear();
        touched.clear();
        unreadTouches.clear();
        statements.select(QStringLiteral("SELECT path, touches, method FROM pending_calls WHERE refused_at IS NULL"), {},
                          [this](const PreparedRows::Row &row) {
                              const QString path = row.value(0).toString();
                              callPaths << path;
                              const QStringList parts = path.split(u'/');
                              for (qsizetype i = 1; i + 1 < parts.size(); ++i)
                                  callPathIds.insert(parts.at(i));
                              if (row.value(2).toString() == QLatin1String("DELETE") && parts.size() >= 2)
                                  deletedIds.insert(parts.at(parts.size() - 2));
                              const QJsonValue touches = row.value(1);
                              if (!touches.isString() || touches.toString().isEmpty())
                                  return;
                              const QJsonDocument list = QJsonDocument::fromJson(touches.toString().toUtf8());
                              if (!list.isArray()) {
                                  unreadTouches << touches.toString();
                                  return;
                              }
                              for (const QJsonValue &entry : list.array())
                                  touched.insert(entry.toString());
                          });
    }

    // waitsForCall, from the outbox read once.
    bool namedByCall(const QString &table, const QString &id)
    {
        if (!outboxRead)
            readOutbox();
        if (callPaths.isEmpty())
            return false;
        if (id.isEmpty() || id.contains(u'/')) {
            const QString needle = QLatin1Char('/') + id + QLatin1Char('/');
            for (const QString &path : std::as_const(callPaths)) {
                if (path.contains(needle))
                    return true;
            }
        } else if (callPathIds.contains(id)) {
            return true;
        }
        if (touched.contains(table + QLatin1Char('/') + id))
            return true;
        if (!unreadTouches.isEmpty()) {
            const QString text = background::touchedRowText(table, id);
            for (const QString &touches : std::as_const(unreadTouches)) {
                if (touches.contains(text))
                    return true;
            }
        }
        return false;
    }

    // Whether a call in the outbox removes row `id` at the service.
    bool deletedHere(const QString &id)
    {
        if (!outboxRead)
            readOutbox();
        return deletedIds.contains(id);
    }

    // waitsForPush for a table of rows that are pushed.
    bool waits(const QString &table, const QString &id)
    {
        auto it = unsynced.find(table);
        if (it == unsynced.end()) {
            QSet<QString> ids;
            QString condition = QStringLiteral("synced = 0");
            if (const QString partWaits = partWaitsCondition(table); !partWaits.isEmpty())
                condition += QStringLiteral(" OR ") + partWaits;
            statements.select(QStringLiteral("SELECT id FROM %1 WHERE %2").arg(table, condition), {},
                              [&ids](const PreparedRows::Row &row) { ids.insert(row.value(0).toString()); });
            it = unsynced.insert(table, ids);
        }
        if (it->contains(id))
            return true;
        if (!namedByCall(table, id))
            return false;
        // Only a row the file holds waits for a call.
        return statements.select(QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(table), {QJsonValue(id)},
                                 [](const PreparedRows::Row &) {})
            > 0;
    }

    // Whether invoice `id` waits for nothing but its own mark and the
    // service's copy `row` holds its figures (levelInvoiceStatement).
    bool invoiceLevel(const Row &row, const QString &id)
    {
        if (namedByCall(kInvoices, id))
            return false;
        bool level = false;
        statements.select(levelInvoiceStatement(), {QJsonValue(id)}, [&row, &level](const PreparedRows::Row &stored) {
                              level = true;
                              int column = 0;
                              for (const char *figure : kInvoiceFigures)
                                  level = stored.holds(column++, row.values.value(QLatin1String(figure))) && level;
                          });
        return level;
    }

    // Whether the file holds row `id` of `table`.
    bool holds(const QString &table, const QString &id)
    {
        return statements.select(QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(table), {QJsonValue(id)},
                                 [](const PreparedRows::Row &) {})
            > 0;
    }
};

void readyOwnConnection(const QSqlDatabase &connection)
{
    sql::exec(connection, QStringLiteral("PRAGMA synchronous = NORMAL"));
    sql::exec(connection, QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    sql::exec(connection, QStringLiteral("PRAGMA temp_store = MEMORY"));
    // A list's indexes take their rows in no order (ids, customers): a
    // larger cache keeps more of their pages between rows instead of
    // spilling them into the log during the transaction. Freed with the
    // connection.
    sql::exec(connection, QStringLiteral("PRAGMA cache_size = -32768"));
}

ListWriter::ListWriter(StoreSql &sql, const Context &context)
    : d(std::make_unique<State>(&sql, sql.connection(), context))
{
}

ListWriter::ListWriter(const QSqlDatabase &connection, const Context &context)
    : d(std::make_unique<State>(nullptr, connection, context))
{
}

ListWriter::~ListWriter() = default;

void ListWriter::forgetWaiting()
{
    d->unsynced.clear();
    d->outboxRead = false;
}

Outcome ListWriter::write(const Row &row)
{
    return *d->write(row, nullptr, false);
}

int ListWriter::keptLocal() const
{
    return d->keptLocal;
}

int ListWriter::insertedAsChecked() const
{
    return d->insertedAsChecked;
}

namespace {

const QString kOwnOutput = QStringLiteral("SELECT qty_produced, other_cost FROM production_batches WHERE id = ? "
                                          "AND qty_produced IS NOT NULL AND output_batch_id IS NOT NULL LIMIT 1");

// A run whose output this computer recorded (the batch it made is named)
// keeps its figures against a copy of the service's that has none yet: the
// completion is on its way, or the service dropped it. They are never
// emptied here.
void keepOwnOutput(const std::optional<std::pair<QJsonValue, QJsonValue>> &own, Row &row)
{
    const QJsonValue produced = row.values.value(QStringLiteral("qty_produced"));
    if (!own || !(produced.isNull() || produced.isUndefined()))
        return;
    row.values.insert(QStringLiteral("qty_produced"), own->first);
    row.values.insert(QStringLiteral("other_cost"), own->second);
}

} // namespace

void nameFinishedItem(PreparedRows &statements, Row &row)
{
    std::optional<std::pair<QJsonValue, QJsonValue>> own;
    statements.select(kOwnOutput, {row.values.value(QStringLiteral("id"))}, [&own](const PreparedRows::Row &stored) {
        own = std::make_pair(stored.value(0), stored.value(1));
    });
    keepOwnOutput(own, row);
    QString name;
    statements.select(QStringLiteral("SELECT name FROM inventory WHERE id = ? LIMIT 1"),
                      {row.values.value(QStringLiteral("finished_item_id"))}, [&name](const PreparedRows::Row &stored) {
                          const QJsonValue value = stored.value(0);
                          if (!value.isNull())
                              name = value.toVariant().toString();
                      });
    row.values.insert(QStringLiteral("finished_item_name"), name);
}

void ListWriter::nameFinishedItem(Row &row)
{
    remote_rows::nameFinishedItem(d->statements, row);
}

QSet<QString> ListWriter::writeObject(const QList<Row> &rows)
{
    return writeObject(rows, nullptr);
}

namespace {

// Row `i`'s values made ready by the mapping, when it found the row readable
// as a new row.
const MappedObject::Ready *readyAt(const MappedObject *object, qsizetype i)
{
    if (!object || i >= object->readableAsNew.size() || !object->readableAsNew.at(i))
        return nullptr;
    return &*object->readableAsNew.at(i);
}

} // namespace

QSet<QString> ListWriter::writeObject(const MappedObject &object)
{
    if (object.rows.size() == 1 && readyAt(&object, 0)) {
        // One row, whole or nothing in its one insert: no savepoint, unless
        // it has to go the usual way.
        const Row &row = object.rows.first();
        if (const std::optional<Outcome> outcome = d->write(row, readyAt(&object, 0), true))
            return *outcome == Outcome::Written ? QSet<QString>{row.table} : QSet<QString>{};
        // Its insert was refused or is not for it: not tried again.
        return writeObject(object.rows, nullptr);
    }
    return writeObject(object.rows, &object);
}

QSet<QString> ListWriter::writeObject(const QList<Row> &rows, const MappedObject *mapped)
{
    QSet<QString> written;
    d->statements.exec(kSavepoint, nullptr, 0);
    try {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (*d->write(rows.at(i), readyAt(mapped, i), false) == Outcome::Written)
                written.insert(rows.at(i).table);
        }
        d->statements.exec(kRelease, nullptr, 0);
    } catch (...) {
        try {
            d->statements.exec(kRollbackTo, nullptr, 0);
            d->statements.exec(kRelease, nullptr, 0);
        } catch (const std::exception &) {
        }
        throw;
    }
    return written;
}

Outcome writeSale(StoreSql &s, const QJsonObject &o, const Context &c) { return writeMapped(s, sale(o, c), c); }

int writeInventoryItem(StoreSql &s, const QJsonObject &o, const Context &c)
{
    return writeAll(s, inventoryItem(o, c), c);
}

Outcome writeInventoryCategory(StoreSql &s, const QJsonObject &o, const Context &c)
{
    return writeMapped(s, inventoryCategory(o, c), c);
}
Outcome writeInventoryUnit(StoreSql &s, const QJsonObject &o, const Context &c)
{
    return writeMapped(s, inventoryUnit(o, c), c);
}
Outcome writeLocation(StoreSql &s, const QJsonObject &o, const Context &c) { return writeMapped(s, location(o, c), c); }
Outcome writePosition(StoreSql &s, const QJsonObject &o, const Context &c) { return writeMapped(s, position(o, c), c); }
Outcome writeIncome(StoreSql &s, const QJsonObject &o, const Context &c) { return writeMapped(s, income(o, c), c); }
Outcome writeExpense(StoreSql &s, const QJsonObject &o, const Context &c) { return writeMapped(s, expense(o, c), c); }
Outcome writePosTransaction(StoreSql &s, const QJsonObject &o, const Context &c)
{
    return writeMapped(s, posTransaction(o, c), c);
}
Outcome writeCustomer(StoreSql &s, const QJsonObject &o, const Context &c) { return writeMapped(s, customer(o, c), c); }
Outcome writeInvoice(StoreSql &s, const QJsonObject &o, const Context &c) { return writeMapped(s, invoice(o, c), c); }
Outcome writeCustomerPayment(StoreSql &s, const QJsonObject &o, const Context &c)
{
    return writeMapped(s, customerPayment(o, c), c);
}
Outcome writeDeviceReturn(StoreSql &s, const QJsonObject &o, const Context &c)
{
    return writeMapped(s, deviceReturn(o, c), c);
}
Outcome writeDebtor(StoreSql &s, const QJsonObject &o, const Context &c) { return writeMapped(s, debtor(o, c), c); }
Outcome writeStudent(StoreSql &s, const QJsonObject &o, const Context &c) { return writeMapped(s, student(o, c), c); }
Outcome writeService(StoreSql &s, const QJsonObject &o, const Context &c) { return writeMapped(s, service(o, c), c); }
Outcome writeDayLine(StoreSql &s, const QJsonObject &o, const Context &c) { return writeMapped(s, dayLine(o, c), c); }
Outcome writeEmployee(StoreSql &s, const QJsonObject &o, const Context &c) { return writeMapped(s, employee(o, c), c); }
Outcome writePayslip(StoreSql &s, const QJsonObject &o, const Context &c) { return writeMapped(s, payslip(o, c), c); }
Outcome writeAuditEntry(StoreSql &s, const QJsonObject &o, const Context &c)
{
    return writeMapped(s, auditEntry(o, c), c);
}
Outcome writeProforma(StoreSql &s, const QJsonObject &o, const Context &c) { return writeMapped(s, proforma(o, c), c); }

void nameFinishedItem(StoreSql &s, Row &row)
{
    std::optional<std::pair<QJsonValue, QJsonValue>> own;
    if (const auto stored = s.selectOne(kOwnOutput, {sql::toSqlValue(row.values.value(QStringLiteral("id")))}))
        own = std::make_pair(stored->value(QStringLiteral("qty_produced")), stored->value(QStringLiteral("other_cost")));
    keepOwnOutput(own, row);
    const QVariant name = s.scalar(QStringLiteral("SELECT name FROM inventory WHERE id = ? LIMIT 1"),
                                   {sql::toSqlValue(row.values.value(QStringLiteral("finished_item_id")))});
    row.values.insert(QStringLiteral("finished_item_name"),
                      name.isValid() && !name.isNull() ? name.toString() : QString());
}

Outcome writeProductionBatch(StoreSql &s, const QJsonObject &o, const Context &c)
{
    Row row = productionBatch(o, c);
    nameFinishedItem(s, row);
    return writeMapped(s, row, c);
}

Outcome writeCombo(StoreSql &s, const QJsonObject &o, const Context &c) { return writeMapped(s, combo(o, c), c); }
Outcome writeDishRecipe(StoreSql &s, const QJsonObject &o, const Context &c)
{
    return writeMapped(s, dishRecipe(o, c), c);
}
Outcome writeSupplier(StoreSql &s, const QJsonObject &o, const Context &c) { return writeMapped(s, supplier(o, c), c); }

int writeBusinessSettings(StoreSql &s, const QJsonObject &o, const Context &c)
{
    int written = write(s, posSettings(o, c), c) == Outcome::Written ? 1 : 0;
    written += write(s, businessSettings(o, c), c) == Outcome::Written ? 1 : 0;
    return written;
}

Outcome writeStaff(StoreSql &s, const QJsonObject &o, const Context *context)
{
    Row row = staff(o);
    const QString id = row.values.value(kId).toString();
    checkColumns(row);
    const std::optional<QJsonObject> stored =
        s.selectOne(QStringLiteral("SELECT id FROM users WHERE id = ? LIMIT 1"), {id});
    if (!stored) {
        row.values.insert(QStringLiteral("pin"), QString());
        row.values.insert(QStringLiteral("synced"), 1);
        s.insert(kUsers, row.values.toObject());
        return Outcome::Written;
    }
    // A change whose push reached the service after the list was read is
    // newer than the list.
    if (waitsForPush(s, kUsers, id) || (context && settledMeanwhile(*context, kUsers, id)))
        return Outcome::KeptLocal;
    row.values.remove(QStringLiteral("created_at"));
    const std::optional<QJsonObject> current = s.selectOne(selectStatement(row), {id});
    if (sameAsStored(row, current))
        return Outcome::Unchanged;
    QStringList sets;
    QVariantList values;
    for (const RowValues::Column &column : row.values) {
        if (column.name == kId)
            continue;
        sets << column.name + QStringLiteral(" = ?");
        values << sql::toSqlValue(column.value);
    }
    values << id;
    s.exec(QStringLiteral("UPDATE users SET %1 WHERE id = ?").arg(sets.join(QStringLiteral(", "))), values);
    return Outcome::Written;
}

} // namespace remote_rows
