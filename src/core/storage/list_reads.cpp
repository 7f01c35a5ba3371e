#include "core/storage/list_reads.h"

#include "core/storage/app_database.h"
#include "core/storage/sql_query.h"
#include "core/storage/stock_internal.h"
#include "core/storage/store_sql.h"
#include "shared/models/customer.h"
#include "shared/models/inventory_item.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QSqlDatabase>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace {

// One list of records read on a worker: the rows, or why they could not be
// read (an exception does not cross the thread as itself).
template<typename Record>
struct RecordsRead
{
    QList<Record> records;
    std::optional<QString> error;
};

template<typename Record>
RecordsRead<Record> readRecordsFile(const QString &filePath, const QString &what, const QString &statement,
                                    const QVariantList &args)
{
    RecordsRead<Record> out;
    out.error = sql::readOnOwnConnection(filePath, what, [&out, &statement, &args](const QSqlDatabase &db) {
        QSqlQuery query = sql::exec(db, statement, args);
        sql::RowFields fields(query);
        fields.shareRepeatedTexts();
        while (query.next())
            out.records << Record::fromFields(fields);
    });
    return out;
}

// The statement's records, or the read's error thrown here, on the awaiting
// thread.
template<typename Record>
QCoro::Task<QList<Record>> recordsOffThread(AppDatabase &store, QString what, QString statement, QVariantList args)
{
    // The file exists and its schema is current before a reader opens it.
    (void)StoreSql(store).connection();
    QFuture<RecordsRead<Record>> future = QtConcurrent::run(&readRecordsFile<Record>, store.filePath(),
                                                            std::move(what), std::move(statement), std::move(args));
    RecordsRead<Record> done = co_await future;
    if (done.error)
        throw std::runtime_error(done.error->toStdString());
    co_return std::move(done.records);
}

} // namespace

namespace listreads {

QCoro::Task<QList<StockMovement>> stockMovements(AppDatabase &store, QString bizId, std::optional<QString> locationId,
                                                 std::optional<std::pair<DateTime, DateTime>> range, int limit)
{
    QVariantList args{bizId};
    if (range)
        args << range->first.toIso() << range->second.toIso();
    if (locationId)
        addMovementPlaceArgs(args, *locationId);
    args << limit;
    QString statement = stockMovementStatement(QLatin1String(range ? kMovementsBetween : kMovementsOfBusiness),
                                               locationId.has_value(), kNewestMovementsFirst);
    QString what = QStringLiteral("the stock movements");
    co_return co_await recordsOffThread<StockMovement>(store, std::move(what), std::move(statement), std::move(args));
}

QCoro::Task<QList<Customer>> customers(AppDatabase &store, QString bizId)
{
    QString statement = QStringLiteral("SELECT * FROM customers WHERE biz_id = ? ORDER BY name ASC");
    QString what = QStringLiteral("the customers");
    QVariantList args{bizId};
    co_return co_await recordsOffThread<Customer>(store, std::move(what), std::move(statement), std::move(args));
}

QCoro::Task<QList<Invoice>> invoices(AppDatabase &store, QString bizId)
{
    QString statement = QStringLiteral("SELECT * FROM invoices WHERE biz_id = ? ORDER BY created_at DESC");
    QString what = QStringLiteral("the invoices");
    QVariantList args{bizId};
    co_return co_await recordsOffThread<Invoice>(store, std::move(what), std::move(statement), std::move(args));
}

std::optional<Invoice> invoiceById(AppDatabase &store, const QString &id)
{
    return sql::firstRecord<Invoice>(
        StoreSql(store).rows(QStringLiteral("SELECT * FROM invoices WHERE id = ? LIMIT 1"), {id}));
}

} // namespace listreads
