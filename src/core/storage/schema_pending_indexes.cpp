// Indexes of the rows that wait to be pushed. They hold only rows with
// synced = 0, so the pending count and the retry queue read a handful of
// entries instead of every row of the business, and they cost nothing once a
// row is pushed. They are no part of the versioned schema: every open makes
// the missing ones, whatever the file's version.

#include "core/storage/schema.h"

#include "core/storage/sql_query.h"

#include <QSet>
#include <QStringList>

namespace schema {

namespace {

struct PendingIndex
{
    const char *table;
    // The column by which the pending rows of the table are looked up: the
    // business of their own, or the parent row through which they reach it.
    const char *column;
};

constexpr PendingIndex kPendingIndexes[] = {
    {"expenses", "biz_id"},
    {"income", "biz_id"},
    {"sales", "biz_id"},
    {"inventory", "biz_id"},
    {"inventory_batches", "item_id"},
    {"pos_transactions", "biz_id"},
    {"debtors", "biz_id"},
    {"users", "biz_id"},
    {"audit_log", "biz_id"},
    {"proforma_invoices", "biz_id"},
    {"students", "biz_id"},
    {"services", "biz_id"},
    {"employees", "biz_id"},
    {"payslips", "biz_id"},
    {"device_units", "item_id"},
    {"locations", "biz_id"},
    {"customers", "biz_id"},
    {"customer_payments", "customer_id"},
    {"customer_credits", "customer_id"},
    {"production_batches", "biz_id"},
    {"suppliers", "biz_id"},
    {"inventory_categories", "biz_id"},
    {"inventory_units", "biz_id"},
    {"waybills", "biz_id"},
    {"combos", "biz_id"},
    {"dish_recipes", "biz_id"},
    {"restaurant_day_lines", "biz_id"},
};

QString indexName(const PendingIndex &index)
{
    return QStringLiteral("idx_%1_pending").arg(QLatin1String(index.table));
}

QSet<QString> existingIndexes(QSqlDatabase &db)
{
    QSet<QString> names;
    QSqlQuery query = sql::exec(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
    while (query.next())
        names.insert(query.value(0).toString());
    return names;
}

} // namespace

QStringList pendingIndexNames()
{
    QStringList names;
    for (const PendingIndex &index : kPendingIndexes)
        names << indexName(index);
    return names;
}

bool pendingIndexesComplete(QSqlDatabase &db)
{
    const QSet<QString> present = existingIndexes(db);
    for (const PendingIndex &index : kPendingIndexes) {
        if (!present.contains(indexName(index)))
            return false;
    }
    return true;
}

void createPendingIndexes(QSqlDatabase &db)
{
    const QSet<QString> present = existingIndexes(db);
    for (const PendingIndex &index : kPendingIndexes) {
        const QString name = indexName(index);
        if (present.contains(name))
            continue;
        // A file labelled current by a newer build may lack the table or
        // its columns; such a table simply goes without.
        const QString table = QString::fromLatin1(index.table);
        const QString column = QString::fromLatin1(index.column);
        const QStringList columns = columnNames(db, table);
        if (!columns.contains(column) || !columns.contains(QLatin1String("synced")))
            continue;
        exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3) WHERE synced = 0").arg(name, table, column));
    }
}

} // namespace schema
