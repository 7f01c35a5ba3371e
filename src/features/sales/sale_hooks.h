#pragma once

// The hooks a checkout road is given, without what they work on.

#include <QCoro/QCoroFwd>

#include <functional>

struct SaleSnapshot;

// Keeps what a payment will record here, as its snapshot stands, as an
// intent committed before the service is asked anything for it
// (AppDatabase::keepSaleIntent): a program that ends before the payment is
// recorded has it recorded at its next start.
using KeepIntent = std::function<void(const SaleSnapshot &)>;
// A road's step before its sale is recorded (SaleRoad::beforeSale).
using BeforeSale = std::function<QCoro::Task<void>(SaleSnapshot &, KeepIntent)>;
