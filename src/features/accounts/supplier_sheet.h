#pragma once

// The one supplier form, for the accounts view and the producer's screens:
//
//     const std::optional<Supplier> saved = co_await openSupplierSheet(this, m_data);            // add
//     const std::optional<Supplier> saved = co_await openSupplierSheet(this, m_data, supplier);  // edit
//     if (!self) co_return;
//
// The sheet stores the supplier itself (the store pushes it in the
// background), runs the refresh step and shows "<name> added" or
// "<name> updated"; it answers the stored supplier, or nothing when it was
// closed without saving.

#include "shared/models/finance.h"

#include <QCoro/QCoroFwd>

#include <optional>

class QWidget;
class SharedData;

QCoro::Task<std::optional<Supplier>> openSupplierSheet(QWidget *from, SharedData &data,
                                                       std::optional<Supplier> supplier = std::nullopt);
