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
    qint64 counted = 0; // what the count's statement gave, when there is one
    std::optional<QString> error;
};

// The statement's records and, with a count's statement (its values the
// first ones of `args` less the last, the limit), their count without the
// limit, in one visit of the file.
template<typename Record>
RecordsRead<Record> readRecordsFile(const QString &filePath, const QString &what, const QString &statement,
                                    const QVariantList &args, const QString &countStatement = {})
{
    RecordsRead<Record> out;
    out.error = sql::readOnOwnConnection(filePath, what, [&](const QSqlDatabase &db) {
        if (!countStatement.isEmpty()) {
            QSqlQuery count = sql::exec(db, countStatement, args.mid(0, args.size() - 1));
            out.counted = count.next() ? count.value(0).toLongLong() : 0;
        }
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
QCoro::Task<RecordsRead<Record>> readOffThread(AppDatabase &store, QString what, QString statement, QVariantList args,
                                               QString countStatement = {})
{
    // The file exists and its schema is current before a reader opens it.
    (void)StoreSql(store).connection();
    QFuture<RecordsRead<Record>> future =
        QtConcurrent::run(&readRecordsFile<Record>, store.filePath(), std::move(what), std::move(statement),
                          std::move(args), std::move(countStatement));
    RecordsRead<Record> done = co_await future;
    if (done.error)
        throw std::runtime_error(done.error->toStdString());
    co_return done;
}

template<typename Record>
QCoro::Task<QList<Record>> recordsOffThread(AppDatabase &store, QString what, QString statement, QVariantList args)
{
    RecordsRead<Record> done = co_await readOffThread<Record>(store, std::move(what), std::move(statement),
                                                              std::move(args));
    co_return std::move(done.records);
}

// The statement of the log's movements of the scope and range, with its
// values, the limit last.
std::pair<QString, QVariantList> movementsStatement(const QString &bizId, const std::optional<QString> &locationId,
                                                    const std::optional<std::pair<DateTime, DateTime>> &range,
                                                    int limit, const QString &columns = {})
{
    QVariantList args{bizId};
    if (range)
        args << range->first.toIso() << range->second.toIso();
    if (locationId)
        addMovementPlaceArgs(args, *locationId);
    args << limit;
    const QString condition = QLatin1String(range ? kMovementsBetween : kMovementsOfBusiness);
    QString statement = columns.isEmpty()
        ? stockMovementStatement(condition, locationId.has_value(), kNewestMovementsFirst)
        : stockMovementStatement(condition, locationId.has_value(), "", columns);
    return {statement, args};
}

} // namespace

namespace listreads {

QCoro::Task<QList<StockMovement>> stockMovements(AppDatabase &store, QString bizId, std::optional<QString> locationId,
                                                 std::optional<std::pair<DateTime, DateTime>> range, int limit)
{
    auto [statement, args] = movementsStatement(bizId, locationId, range, limit);
    QString what = QStringLiteral("the stock movements");
    co_return co_await recordsOffThread<StockMovement>(store, std::move(what), std::move(statement), std::move(args));
}

QCoro::Task<MovementsPage> newestStockMovements(AppDatabase &store, QString bizId, std::optional<QString> locationId,
                                                std::optional<std::pair<DateTime, DateTime>> range, int limit)
{
    auto [statement, args] = movementsStatement(bizId, locationId, range, limit);
    QString count = movementsStatement(bizId, locationId, range, limit, QStringLiteral("COUNT(*)")).first;
    QString what = QStringLiteral("the stock movements");
    RecordsRead<StockMovement> done = co_await readOffThread<StockMovement>(
        store, std::move(what), std::move(statement), std::move(args), std::move(count));
    co_return MovementsPage{std::move(done.records), done.counted};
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
