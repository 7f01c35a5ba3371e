#pragma once

// The two small pickers of the checkouts themselves (the other sheets are
// in features/checkout): each answers with its choice, or with nothing when
// it was closed.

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

// "Selling from which location?": the branch chosen, or nothing.
QCoro::Task<std::optional<QString>> chooseSellingLocation(QWidget *from, QList<Location> branches);
// 'Who performed "<line name>"?': the active employees of the business.
QCoro::Task<std::optional<Employee>> pickPerformer(QWidget *from, CartItem line, QList<Employee> employees);

} // namespace checkout
