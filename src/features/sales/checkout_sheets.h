#pragma once

// The sheets and pickers the checkouts open, in one place: each answers
// with its choice or with nothing when it was closed.

#include "core/providers/cart.h"
#include "features/checkout/checkout_math.h"
#include "shared/models/customer.h"
#include "shared/models/device_unit.h"
#include "shared/models/sale.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

struct Employee;
struct InventoryItem;
struct Location;
class QWidget;

namespace checkout {

QCoro::Task<std::optional<DeviceUnit>> pickDeviceUnit(QWidget *from, InventoryItem item);
QCoro::Task<DeviceUnit> maybeCaptureMissingSpecs(QWidget *from, DeviceUnit unit);
QCoro::Task<std::optional<double>> showDiscountSheet(QWidget *from, double discount, double subtotal);
QCoro::Task<std::optional<double>> showPriceOverrideSheet(QWidget *from, QString name, double costPrice,
                                                          double price);
QCoro::Task<std::optional<Customer>> pickCustomer(QWidget *from, bool requireSelection);
QCoro::Task<std::optional<QList<SalePayment>>> splitPayment(QWidget *from, double total);
QCoro::Task<std::optional<CapturedUnits>> captureDeviceDetails(QWidget *from, QList<CartItem> lines,
                                                               QList<InventoryItem> inventory);
// "Selling from which location?": the branch chosen, or nothing.
QCoro::Task<std::optional<QString>> chooseSellingLocation(QWidget *from, QList<Location> branches);
// 'Who performed "<line name>"?': the active employees of the business.
QCoro::Task<std::optional<Employee>> pickPerformer(QWidget *from, CartItem line, QList<Employee> employees);

} // namespace checkout
