#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <utility>

// A call to the service described as data rather than started: what the
// store keeps in its outbox until the service has received it, and what
// ApiClient::perform sends. Each description is built by one function below,
// defined next to the ApiClient operation that sends the same request, so
// that every path is written once.
struct ApiCall
{
    QString kind;              // what the call does ("void_income", "delete_supplier", ...)
    QByteArray method = "POST";
    QString path;              // relative to the service's base address
    QJsonValue body = QJsonValue(QJsonValue::Undefined); // undefined: no body
    QString label;             // a short text naming the call in failure lines
    // The account whose new PIN the call carries. The digits never travel
    // with the description: the sender takes them from the secure key store
    // and puts them into the body under "pin".
    QString pinAccount;

    bool operator==(const ApiCall &) const = default;
};

namespace apicall {

// A description from its parts (used by the builders below).
inline ApiCall make(const char *kind, QByteArray method, QString path, QString label,
                    QJsonValue body = QJsonValue(QJsonValue::Undefined))
{
    ApiCall call;
    call.kind = QLatin1String(kind);
    call.method = std::move(method);
    call.path = std::move(path);
    call.body = std::move(body);
    call.label = std::move(label);
    return call;
}

// Sales, finance and the agent desk.
ApiCall voidSale(const QString &saleId);
ApiCall voidExpense(const QString &expenseId);
ApiCall voidIncome(const QString &incomeId);
ApiCall deleteSupplier(const QString &supplierId);
ApiCall voidPOSTransaction(const QString &transactionId);
// Sends only the keys the caller put in the map.
ApiCall businessSettings(const QJsonObject &settings);
ApiCall confirmPayslipPaid(const QString &payslipId);
// A proforma turned into sale `saleId`: only its status and its sale.
// `proformaRef` names it in failure lines.
ApiCall convertProforma(const QString &proformaId, const QString &saleId, const QString &proformaRef);
// A student taken off the roster: the service's list drops it too.
ApiCall deleteStudent(const QString &studentId);

// Returns brought back by customers, each with the map it is sent with.
ApiCall processReturn(const QJsonObject &payload);
ApiCall processProductReturn(const QJsonObject &payload);

// Stock.
ApiCall archiveInventoryItem(const QString &itemId);
ApiCall deleteInventoryCategory(const QString &categoryId);
ApiCall deleteInventoryUnit(const QString &unitTypeId);
// "location_id" only when the deduction was taken at one location.
ApiCall deductInventoryFefo(const QString &itemId, qint64 qty, const QString &kind, const QString &note,
                            const std::optional<QString> &locationId);
// A loss from the batches at `locationId` (from every location without one).
ApiCall recordInventoryLoss(const QString &itemId, qint64 qty, const QString &reason, const QString &note,
                            const std::optional<QString> &locationId = std::nullopt);
// Sends only the keys the caller put in the map.
ApiCall updateInventoryBatch(const QString &batchId, const QJsonObject &changes);
// Part of a batch moved to another location (the map of
// batchTransferPayload); the service keeps its own batch there.
ApiCall transferBatch(const QString &batchId, const QJsonObject &payload);
ApiCall sellDeviceUnit(const QString &unitId, const QString &saleId);
ApiCall restockUnit(const QString &unitId);
ApiCall writeOffUnit(const QString &unitId);
ApiCall markUnitDamaged(const QString &unitId);
ApiCall transferUnit(const QString &unitId, const QString &toLocationId, const QString &note);
// `batches` (when not empty): the batches the receipt adds at the
// destination, each {"id", "item_id", "qty", "cost_price"}; the service
// keeps them under those ids.
ApiCall markWaybillReceived(const QString &waybillId, const std::optional<QString> &staffId,
                            const std::optional<QString> &staffName, const QJsonArray &batches = {});
// A shipment out of a warehouse: the waybill's push map (with "from_location"
// and its lines). The service takes the lines from the warehouse's batches
// and keeps the waybill in transit, or refuses it whole when the warehouse
// holds less than a line.
ApiCall dispatchWaybill(const QJsonObject &payload);

// Staff and the business.
ApiCall deletePosition(const QString &positionId);
ApiCall updateBusinessInfo(const QString &address);
// The signed-in user's own new PIN.
ApiCall changeMyPin(const QString &userId);
// A new PIN given to another account.
ApiCall resetStaffPin(const QString &userId);

// Restaurant and production.
ApiCall deleteCombo(const QString &comboId);
// What a close worked out here from the stock it found, sent with the close
// so that every computer holds the same closed line.
struct DayLineCloseFigures
{
    qint64 expectedQty = 0;
    qint64 soldQty = 0;
    qint64 wastageQty = 0;
};
ApiCall closeDayLine(const QString &dayLineId, bool carriedOver, qint64 closedQty,
                     const std::optional<DayLineCloseFigures> &figures = std::nullopt);
// A table tab closed, with the sale that paid it (empty: no sale).
ApiCall closeTab(const QString &tabId, const QString &saleId);
ApiCall voidProductionBatch(const QString &batchId);
// A run's output (productionCompletionPayload).
ApiCall completeProductionBatch(const QString &batchId, const QJsonObject &payload);
ApiCall deleteProductionBatch(const QString &batchId);

// The call with the new PIN's digits put into its body under "pin".
inline ApiCall withPin(ApiCall call, const QString &pin)
{
    QJsonObject body = call.body.toObject();
    body.insert(QStringLiteral("pin"), pin);
    call.body = body;
    return call;
}

} // namespace apicall
