#pragma once

// The kinds of the one-time acts asked of the service first, as the
// service_intents table names them (AppDatabase::keepSaleIntent).

#include <QString>

namespace intentkind {

inline const QString sale = QStringLiteral("sale");
inline const QString exchange = QStringLiteral("exchange");
inline const QString conversion = QStringLiteral("proforma_conversion");
inline const QString runOutput = QStringLiteral("run_output");
inline const QString runDelete = QStringLiteral("run_delete");
inline const QString transfer = QStringLiteral("transfer");
inline const QString payment = QStringLiteral("customer_payment");
inline const QString dispatch = QStringLiteral("waybill_dispatch");
inline const QString receipt = QStringLiteral("waybill_receipt");

} // namespace intentkind
