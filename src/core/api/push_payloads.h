#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

struct Employee;
struct Payslip;
struct ProformaInvoice;
struct Waybill;

// The maps that employees, payslips, proforma invoices and waybills are
// pushed with. The store operation's first push and the retry queue build
// them here, so both send the same keys. Unlike the row forms, flags go out
// as JSON true/false, the lines as their own maps, and no map carries the
// business id.

QJsonObject employeePushPayload(const Employee &employee);
QJsonObject payslipPushPayload(const Payslip &payslip);
QJsonObject proformaPushPayload(const ProformaInvoice &proforma);
// The direct push of a newly issued waybill; the retry queue sends a shorter
// map of its own.
QJsonObject waybillPushPayload(const Waybill &waybill);

// --- stock, restaurant and production ---

struct Combo;
struct DayLine;
struct DeviceUnit;
struct DishRecipe;
struct InventoryBatch;
struct ProductionBatch;

// A new batch of an item (the item goes in the path). "supplier_name" is
// sent only when a supplier is named.
QJsonObject batchPushPayload(const InventoryBatch &batch, const std::optional<QString> &supplierName);
// The edited figures of a batch the service already has.
QJsonObject batchUpdatePayload(const InventoryBatch &batch);
// A unit received or edited (the item goes in the path).
QJsonObject deviceUnitPushPayload(const DeviceUnit &unit);
// A unit captured at the till, sold with `saleId`.
QJsonObject soldDeviceUnitPushPayload(const DeviceUnit &unit, const QString &saleId);
QJsonObject comboPushPayload(const Combo &combo);
QJsonObject dishRecipePushPayload(const DishRecipe &recipe);
// The line's row form, as the service keeps it.
QJsonObject dayLinePushPayload(const DayLine &line);
QJsonObject productionBatchPushPayload(const ProductionBatch &run);

// --- sales, services, returns and students ---

struct DeviceReturn;
struct ProductReturn;
struct Sale;
struct Service;
struct Student;

// The sale under the service's names ("customer", "location", "staff");
// neither the business, the void state nor the push state is sent.
QJsonObject salePushPayload(const Sale &sale);
// "active" goes out as true/false.
QJsonObject servicePushPayload(const Service &service);
// Payments as {"amount", "date"} maps, attendance as year-month-day texts;
// neither the business nor the last change time is sent.
QJsonObject studentPushPayload(const Student &student);
// A unit brought back. The replacement unit, refund amount and exchange sale
// are the caller's values, whatever the kind.
QJsonObject deviceReturnPushPayload(const DeviceReturn &ret, const std::optional<QString> &replacementUnitId,
                                    double refundAmount, const std::optional<QString> &exchangeSaleId);
// Goods by quantity brought back; the exchange sale is the caller's value,
// whatever the kind.
QJsonObject productReturnPushPayload(const ProductReturn &ret, const std::optional<QString> &exchangeSaleId);
