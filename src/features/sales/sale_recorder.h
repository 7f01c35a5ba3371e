#pragma once

// The one road by which both checkouts (the counter sale and the quick sale)
// record a sale: the checks before anything is stored, the sale with its
// lines, the income, the stock, the units, the combos and the credit, all in
// one transaction of the store.
//
//     SaleRecorder recorder(store, SaleRoad::counterSale());
//     SaleSnapshot snapshot = ...;          // the cart as it was when paying began
//     const Sale sale = recorder.record(snapshot, SaleSetting::fromShared(shared));
//
// record() throws AppError with the sentence the user sees: "Cart is empty",
// the combo shortage, or the road's failure message for anything else. A
// refusal or a failure leaves the store as it was.

#include "core/providers/cart.h"
#include "features/checkout/checkout_math.h"
#include "features/sales/sale_hooks.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/device_unit.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/menu.h"
#include "shared/models/sale.h"
#include "core/storage/sale_recording.h"

#include "shared/utils/app_error.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class AppDatabase;
class SharedData;

// What a payment works on: the cart as it was when paying began (later
// edits of the cart do not reach the sale being recorded) and the payment.
struct SaleSnapshot
{
    QList<CartItem> lines; // in cart order
    double discount = 0;
    std::optional<Customer> customer;
    QString mode = PaymentMode::cash;
    QList<SalePayment> parts; // the parts of a split payment, else empty
    // Units captured at the till, per product, in the order of capture.
    CapturedUnits captured;
    // Fixed for one payment attempt: the same attempt never stores two sales.
    QString saleId;
    QString ref;
    // What sellUnitsFirst asked of the service for the units picked from stock.
    UnitSalesAsked unitsAsked;
    // The table's tab this payment closes at the service first.
    std::optional<TabCloseAsked> tabClose;

    // A snapshot with a new sale id and reference.
    static SaleSnapshot begin(QList<CartItem> lines, double discount, std::optional<Customer> customer,
                              QString mode, QList<SalePayment> parts = {});
};

// What the road reads of the shared state when it records.
struct SaleSetting
{
    std::optional<Business> business;
    std::optional<AppUser> user;
    QList<Location> locations;
    std::optional<QString> selectedLocationId;
    std::optional<QString> effectiveLocationId;
    QList<Combo> combos;
    QList<InventoryItem> inventory;

    static SaleSetting fromShared(SharedData &data);
};

// How the two checkouts differ.
struct SaleRoad
{
    // A net of exactly 0 (full discount, lines priced 0) is refused as an
    // empty cart.
    bool refuseZeroNet = false;
    // The toast of a failed recording.
    QString failureMessage;
    // The description of the income booked for the money received.
    std::function<QString(const QString &mode, const std::optional<Customer> &customer)> incomeDescription;
    // Told of every recorded sale once it is stored; what it throws is dropped.
    std::function<void(const Sale &)> afterSale;
    // Store work that belongs to the sale (a table tab's close), run inside
    // its transaction: what it throws undoes the sale.
    std::function<void(const Sale &)> withinSale;
    // Awaited by the sheet once the payment's snapshot is fixed, before the
    // sale is recorded (a table tab closed at the service first). What it
    // throws stops the payment with nothing recorded. It may give the
    // snapshot the sale id and reference of an earlier attempt that it
    // already told the service of. It calls its KeepIntent with the
    // snapshot as it will be recorded before it asks the service anything.
    BeforeSale beforeSale;
    // No VAT on the sale, whatever the business's switch.
    bool vatFree = false;
    // The note of the stock it takes, followed by the sale's reference;
    // empty: "Sale ".
    QString stockNotePrefix;

    static SaleRoad counterSale();
    static SaleRoad quickSale(std::function<void(const Sale &)> onSaleRecorded = {},
                              std::function<void(const Sale &)> withinSale = {},
                              BeforeSale beforeSale = {});
    // The sale of an exchange's replacement: no VAT, its income described
    // as "Exchange — received <item>", its stock noted "Exchange <ref>".
    static SaleRoad exchange(const QString &replacementName);
};

// Thrown by a road's beforeSale when the sale cannot be made at all (the
// table was already checked out on another computer): the sheet empties
// the cart, closes, and the message is said beneath it.
class SaleWithdrawn : public AppError
{
public:
    using AppError::AppError;
};

// Thrown by sellUnitsFirst when the service holds a phone of the cart sold
// already (on another computer): the screen takes that phone out of its
// cart, which can no longer sell it.
class PhoneSoldElsewhere : public AppError
{
public:
    PhoneSoldElsewhere(const QString &message, QString unitId) : AppError(message), m_unitId(std::move(unitId)) {}
    const QString &unitId() const noexcept { return m_unitId; }

private:
    QString m_unitId;
};

class SaleRecorder
{
public:
    SaleRecorder(AppDatabase &store, SaleRoad road);

    const SaleRoad &road() const { return m_road; }

    // Refuses an empty cart (and, on the quick sale's road, a net of 0) with
    // "Cart is empty"; run before any sheet opens.
    void checkCart(const QList<CartItem> &lines, double discount) const;

    // Records the sale and everything it causes in one transaction and
    // returns the stored sale. A snapshot whose sale is already stored (a
    // repeated attempt) returns that sale and stores nothing more.
    Sale record(const SaleSnapshot &snapshot, const SaleSetting &setting);
    // What record() stores for the snapshot, with the same checks and
    // refusals, storing nothing: the intent kept before its phones are
    // asked of the service (sellUnitsFirst).
    SaleRecording plan(const SaleSnapshot &snapshot, const SaleSetting &setting) const;

private:
    AppDatabase &m_store;
    SaleRoad m_road;
};

// Online, the units picked from stock (in cart order) are sold at the
// service for the snapshot's sale before it is recorded, so that a phone
// picked on two tills is sold once; `snapshot.unitsAsked` keeps what was
// asked. A unit the service holds sold stops the payment with "This phone
// (…809) was already sold on another computer, so nothing was charged
// here." (AppError), after the units it sold for this attempt are put back
// there; one sold by a sale recorded here names that sale instead.
// Unreached, the units left are told through the outbox with the sale.
// Awaited once the snapshot's sale id is final. Intents a program left are
// settled first; then `keepIntent`, when given, keeps the payment before the
// first ask.
QCoro::Task<void> sellUnitsFirst(AppDatabase &store, SaleSnapshot &snapshot, KeepIntent keepIntent = {});
// The intent of a payment on `recorder`'s road: the sale as recorder.plan()
// gives it. What it is given must outlive the payment.
KeepIntent keepSaleOf(AppDatabase &store, const SaleRecorder &recorder, const SaleSetting &setting);
// A payment stopped after sellUnitsFirst: the units the service sold for it
// are put back in stock there, and its intent is dropped.
void putUnitsBack(AppDatabase &store, const SaleSnapshot &snapshot);
// Records the snapshot's sale once sellUnitsFirst has answered; a failure
// puts back the units the service sold for it, and goes on up.
Sale recordAfterUnitsSold(AppDatabase &store, SaleRecorder &recorder, const SaleSnapshot &snapshot,
                          const SaleSetting &setting);
// Records a sale the service already knows of (its phones sold there) after
// the screen that took it went while the service answered; false, logged,
// when it could not be recorded, its phones then put back there.
bool recordWithoutItsScreen(AppDatabase &store, SaleRecorder &recorder, const SaleSnapshot &snapshot,
                            const SaleSetting &setting);

// "Not enough stock for "<name>" — only <n> available".
QString comboShortageMessage(const QString &name, int available);
