#pragma once

// An exchange recorded all at once: the trade-in comes back (a unit as
// returned, goods back into stock), the replacement is sold on the one sale
// road (its sale, income or credit, and stock), and a trade-in worth more
// than the replacement is paid back, in one transaction of the store.
//
//     ExchangeRecorder recorder(store);
//     const SaleSnapshot attempt = ExchangeRecorder::begin(order);   // kept while the order is unchanged
//     const Sale sale = recorder.record(order, attempt, SaleSetting::fromShared(data));
//
// A failure of any step leaves nothing recorded; an attempt whose sale is
// already stored (a repeated confirm) records nothing more.

#include "features/sales/sale_recorder.h"
#include "shared/models/customer.h"
#include "shared/models/device_unit.h"
#include "shared/models/inventory_item.h"
#include "shared/models/sale.h"

#include <QString>

#include <optional>

class AppDatabase;

struct ExchangeOrder
{
    // What the customer gives back.
    InventoryItem tradeIn;
    std::optional<DeviceUnit> tradeInUnit; // a unit: the quantity is 1
    int tradeInQty = 1;
    std::optional<QString> originalSaleId;
    std::optional<int> originalLine; // goods picked from their sale only
    QString reason;
    double tradeInValue = 0;

    // What they take instead.
    InventoryItem replacement;
    std::optional<DeviceUnit> replacementUnit; // required for an item tracked unit by unit
    int replacementQty = 1;

    QString mode = PaymentMode::cash;  // used only while the customer pays something
    std::optional<Customer> customer;  // on credit
};

class ExchangeRecorder
{
public:
    explicit ExchangeRecorder(AppDatabase &store);

    // The attempt for an order: the sale's one line, the trade-in credit
    // as its discount, the mode (cash when nothing is owed), a new sale id
    // and reference.
    static SaleSnapshot begin(const ExchangeOrder &order);

    // Records the order. Refuses a replacement quantity beyond what the
    // sale's location holds ("Only <n> in stock"); any refusal or failure
    // leaves the store as it was. Returns the stored sale.
    Sale record(const ExchangeOrder &order, const SaleSnapshot &attempt, const SaleSetting &setting);
    // Keeps what record() will store as an intent committed before the
    // replacement phone is asked of the service (a KeepIntent of
    // sellUnitsFirst), so that an exchange the service took as the program
    // ended is recorded at its next start.
    void keepIntent(const ExchangeOrder &order, const SaleSnapshot &attempt, const SaleSetting &setting) const;

private:
    AppDatabase &m_store;
};
