#include "core/api/api_call.h"
#include "core/api/api_client.h"
#include "core/api/api_error.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/storage/sql_query.h"
#include "core/storage/transaction.h"
#include "shared/models/menu.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QStringList>

#include <algorithm>

// The running of a restaurant day (its open lines, whatever their date) and
// the close of a table tab that a sale paid.

QList<DayLine> AppDatabase::getOpenDayLines(const QString &bizId)
{
    return sql::records<DayLine>(
        query(QStringLiteral("SELECT * FROM restaurant_day_lines WHERE biz_id = ? AND status = ? "
                             "ORDER BY item_name ASC, business_date ASC"),
              {bizId, DayLine::statusOpen}));
}

DayLineSales AppDatabase::daySalesOf(const DayLine &line, const std::optional<QString> &locationId)
{
    const QVariant location = locationId ? QVariant(*locationId) : QVariant();
    // A sale's discount is the sale's, not a line's: each line takes its
    // share of it, in proportion to what the line came to over the sum of
    // the sale's lines.
    const auto row = selectOne(QStringLiteral("SELECT COALESCE(SUM(j.value ->> 'qty'), 0) AS qty, "
                                              "COALESCE(SUM((j.value ->> 'total') * (1.0 - COALESCE(s.discount * 1.0 / "
                                              "NULLIF((SELECT SUM(k.value ->> 'total') FROM json_each(s.items) k "
                                              "WHERE k.type = 'object'), 0), 0))), 0) AS amount "
                                              "FROM sales s, json_each(s.items) j "
                                              "WHERE s.biz_id = ? AND s.voided = 0 AND s.created_at >= ? "
                                              "AND (? IS NULL OR s.location_id = ?) AND j.type = 'object' "
                                              "AND j.value ->> 'id' = ?"),
                               {line.bizId, line.openedAt.toIso(), location, location, line.itemId});
    DayLineSales sales;
    if (row) {
        sales.qty = std::max<qint64>(0, row->value(QStringLiteral("qty")).toVariant().toLongLong());
        sales.amount = std::max(0.0, row->value(QStringLiteral("amount")).toDouble());
    }
    return sales;
}

void AppDatabase::openDayItem(const DayLine &line, const std::optional<double> &unitCost)
{
    Transaction tx(*this);
    openDayLine(line);
    setItemQty(line.itemId, int(line.openedQty), unitCost);
    tx.commit();
}

QCoro::Task<AppDatabase::TabClose> AppDatabase::closeTabAtService(QString tabId, QString saleId,
                                                                  QString requestKey)
{
    try {
        co_await api().perform(apicall::closeTab(tabId, saleId), requestKey);
        co_return TabClose::Closed;
    } catch (const ApiError &error) {
        const std::optional<int> status = error.status();
        if (!error.refusedAsItStands()) {
            qInfo() << "table tab close not reached:" << describeSyncError(error);
            co_return TabClose::NotReached;
        }
        qInfo() << "table tab close refused:" << describeSyncError(error);
        // 404/410: the service no longer has the tab at all.
        if (*status == 404 || *status == 410)
            co_return TabClose::ClosedAlready;
        if (*status != 400 && *status != 409)
            co_return TabClose::Refused;
    } catch (const std::exception &error) {
        // A reply it could not read: whether it was taken is not known.
        qInfo() << "table tab close unanswered:" << error.what();
        co_return TabClose::NotReached;
    }
    // A 400 or 409 is how the service refuses a tab it holds closed, and
    // also how it refuses a close for any other reason: its open tabs tell
    // which. Unread, it is a refusal (the cashier refreshes and tries
    // again): nothing is charged here either way.
    try {
        const QList<QJsonObject> open = co_await api().fetchOpenTabs();
        for (const QJsonObject &tab : open) {
            if (tab.value(QStringLiteral("id")).toVariant().toString() == tabId)
                co_return TabClose::Refused;
        }
    } catch (const std::exception &error) {
        qInfo() << "open tabs unread after a refused close:" << error.what();
        co_return TabClose::Refused;
    }
    co_return TabClose::ClosedAlready;
}

void AppDatabase::queueTabClose(const QString &tabId, const QString &saleId, const QString &tableNumber,
                                const QString &requestKey)
{
    Transaction tx(*this);
    ApiCall call = apicall::closeTab(tabId, saleId);
    if (!tableNumber.trimmed().isEmpty())
        call.label = QStringLiteral("Table ") + tableNumber.trimmed() + QStringLiteral(" checkout");
    background::callKeyed(*this, call, requestKey);
    tx.commit();
}

QStringList AppDatabase::tabsAwaitingClose()
{
    // The tab's id is the path segment before "close".
    QStringList ids;
    // A close the service refused is settled: it waits no more.
    const auto rows = select(QStringLiteral("SELECT path FROM pending_calls WHERE kind = ? AND refused_at IS NULL "
                                            "ORDER BY seq"),
                             {QStringLiteral("close_tab")});
    for (const QJsonObject &row : rows) {
        const QStringList parts = row.value(QStringLiteral("path")).toString().split(u'/', Qt::SkipEmptyParts);
        if (parts.size() >= 2 && !ids.contains(parts.at(parts.size() - 2)))
            ids << parts.at(parts.size() - 2);
    }
    return ids;
}
