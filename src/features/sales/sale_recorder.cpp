/*
 * Turns the snapshot of a cart into a stored sale, in two steps when it holds single units. First
 * the service is asked to sell each unit and the snapshot notes what it sold; then the whole sale
 * is planned in memory and stored in one transaction. The snapshot's sale id ties the steps
 * together: it goes to the service, marks the intent kept beforehand and shows when a payment is
 * already stored. If a unit is refused or the recording fails, the units already sold are handed
 * back and the intent is dropped. What differs between counter sale, quick sale and exchange sits
 * in the SaleRoad.
 */
#include "features/sales/sale_recorder.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/storage/sale_recording.h"
#include "core/storage/transaction.h"
#include "features/checkout/checkout_math.h"
#include "shared/utils/app_error.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"
#include "core/widgets/action.h"

#include <QCoro/QCoroTask>

#include <QLoggingCategory>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcSaleRecorder, "tovra.sales.recorder")

const QString kCartEmpty = QStringLiteral("Cart is empty");

// The result points into `combos`, so it holds only as long as that list does; null means the id
// is not listed.
const Combo *comboById(const QList<Combo> &combos, const QString &id)
{
    for (const Combo &combo : combos)
        if (combo.id == id)
            return &combo;
    return nullptr;
}

} // namespace

QString comboShortageMessage(const QString &name, int available)
{
    return QStringLiteral("Not enough stock for \"%1\" — only %2 available").arg(name).arg(available);
}

namespace {

// Pairs the unit id with the product id, for the units the service answered as sold. Units not yet
// asked, or asked without reaching the service, are left out, as there is nothing to hand back for
// them.
QList<std::pair<QString, QString>> unitsSoldAtService(const SaleSnapshot &snapshot)
{
    QList<std::pair<QString, QString>> units;
    for (const CartItem &line : snapshot.lines) {
        if (line.fromInv && line.unitId && snapshot.unitsAsked.sold.contains(*line.unitId))
            units.append({*line.unitId, line.productId});
    }
    return units;
}

} // namespace

// The function returned holds references, so the store, the recorder and the setting must outlive
// it, through the waits of the road it is given to. plan() throws for an empty cart or a combo
// short of stock, so such a sale stops here, before the service is asked for a unit.
KeepIntent keepSaleOf(AppDatabase &store, const SaleRecorder &recorder, const SaleSetting &setting)
{
    return [&store, &recorder, &setting](const SaleSnapshot &snapshot) {
        store.keepSaleIntent(recorder.plan(snapshot, setting));
    };
}

// Asks for one unit after another in cart order and stops at the first that is not sold. With
// units A, B and C and A sold: if B cannot be reached, it returns normally with A noted; if B is
// refused, A is handed back and an exception ends the payment. A further call on the same snapshot
// skips what is already noted as sold. The snapshot is a reference used across waits, so it must
// outlive the task.
QCoro::Task<void> sellUnitsFirst(AppDatabase &store, SaleSnapshot &snapshot, KeepIntent keepIntent)
{
    // The loops walk this copy, as other code can run during the waits.
    const QList<CartItem> lines = snapshot.lines;
    QStringList toAsk;
    for (const CartItem &line : lines) {
        if (line.fromInv && line.unitId && !snapshot.unitsAsked.sold.contains(*line.unitId))
            toAsk << *line.unitId;
    }
    // A cart without units to ask for ends here, before an intent is kept.
    if (toAsk.isEmpty())
        co_return;
    // A sale a program left asked of the service first is stored (or given
    // up) before a phone is asked again: the same phone may be in it.
    co_await store.settleIntents();
    // Each unit keeps its key for every try of this payment.
    for (const QString &unitId : std::as_const(toAsk)) {
        if (snapshot.unitsAsked.keys.value(unitId).isEmpty())
            snapshot.unitsAsked.keys.insert(unitId, generateId());
    }
    // What the sale records here is kept before the first ask, with every
    // unit's key (read back as if the service sold them all).
    if (keepIntent)
        keepIntent(snapshot);
    for (const CartItem &line : lines) {
        if (!line.fromInv || !line.unitId || snapshot.unitsAsked.sold.contains(*line.unitId))
            continue;
        const QString unitId = *line.unitId;
        const QString key = snapshot.unitsAsked.keys.value(unitId);
        const AppDatabase::UnitSale answer = co_await store.sellUnitAtService(unitId, snapshot.saleId, key);
        if (answer == AppDatabase::UnitSale::Sold) {
            // Noted at once, unit by unit, so that a refusal further on hands back exactly what
            // was sold.
            snapshot.unitsAsked.sold.insert(unitId);
            continue;
        }
        // Unreached: the rest goes with the sale through the outbox.
        if (answer == AppDatabase::UnitSale::NotReached)
            co_return;
        // The order matters: putUnitsBack() reads the sold units from the snapshot, so they are
        // cleared only after it.
        putUnitsBack(store, snapshot);
        snapshot.unitsAsked.sold.clear();
        const std::optional<DeviceUnit> unit = store.getDeviceUnitById(unitId);
        QString serial = line.serialNo.value_or(QString());
        // The cart line's serial number comes first, then the one stored with the unit. With
        // neither, the message just says "This phone".
        if (serial.isEmpty() && unit)
            serial = unit->serialNo;
        const QString phone =
            serial.trimmed().isEmpty() ? QStringLiteral("This phone") : QStringLiteral("This phone (%1)").arg(serialTail(serial));
        if (answer == AppDatabase::UnitSale::SoldElsewhere) {
            // Sold by a sale this computer holds (one a program left asked
            // and the start stored, say, or one the pull brought): that sale
            // is named.
            const auto heldSale = [&store, &unitId]() -> std::optional<Sale> {
                // A sale is found only if the unit is stored here, marked sold and names a sale
                // that is stored too. It is asked once before and once after the item is read from
                // the service, since that read can bring the sale in.
                const std::optional<DeviceUnit> now = store.getDeviceUnitById(unitId);
                return now && now->status == DeviceUnitStatus::sold && now->saleId ? store.findSale(*now->saleId)
                                                                                  : std::nullopt;
            };
            std::optional<Sale> held = heldSale();
            const std::optional<InventoryItem> item = store.getInventoryItemById(line.productId);
            // Without the item stored here there is no business id to read with, so the fresh read
            // is passed over.
            const QString bizId = item ? item->bizId : QString();
            if (!held && !bizId.isEmpty()) {
                // The phone as the service holds it, read now: shown sold
                // here at once, with the sale that took it.
                co_await store.readItemFromServiceNow(bizId, line.productId);
                held = heldSale();
            }
            if (held)
                throw PhoneSoldElsewhere(
                    phone + QStringLiteral(" was already sold in sale %1, so nothing was charged here.").arg(held->ref),
                    unitId);
            // That sale reaches this computer with a pull: the Cloud Sync
            // card names it then.
            try {
                store.nameUnitSoldElsewhere(bizId, unitId);
            } catch (const std::exception &error) {
                // Only logged, so that the user still gets the refusal below, which says that
                // nothing was charged.
                qCWarning(lcSaleRecorder) << "the phone sold elsewhere was not named:" << error.what();
            }
            throw PhoneSoldElsewhere(phone + QStringLiteral(" was already sold on another computer, so nothing was "
                                                            "charged here. The Cloud Sync card names that sale once "
                                                            "it reaches this computer."),
                                     unitId);
        }
        // `phone` starts with "This", so its first letter is made small to stand inside the
        // sentence: "The service would not sell this phone (...)".
        throw AppError(QStringLiteral("The service would not sell ") + phone.at(0).toLower() + phone.mid(1) +
                       QStringLiteral(", so nothing was charged here. Sync, then try again."));
    }
}

// Errors are logged and not thrown on, because the callers here are already about to throw the
// reason the sale failed, and that is what the user should read.
void putUnitsBack(AppDatabase &store, const SaleSnapshot &snapshot)
{
    const QList<std::pair<QString, QString>> units = unitsSoldAtService(snapshot);
    try {
        // Handing the units back and dropping the intent are committed together, so an intent
        // never goes while its units stay sold. The intent is dropped even when no unit was sold.
        Transaction tx(store);
        if (!units.isEmpty())
            store.putUnitsBackAtService(units);
        store.dropIntent(snapshot.saleId);
        tx.commit();
    } catch (const std::exception &error) {
        qCWarning(lcSaleRecorder) << "units sold at the service were not put back:" << error.what();
    }
}

// Any exception counts, of whatever type, and the same one is thrown on once the units are handed
// back, so a refusal keeps its own sentence.
Sale recordAfterUnitsSold(AppDatabase &store, SaleRecorder &recorder, const SaleSnapshot &snapshot,
                          const SaleSetting &setting)
{
    try {
        return recorder.record(snapshot, setting);
    } catch (...) {
        putUnitsBack(store, snapshot);
        throw;
    }
}

// For a payment whose screen is gone: nobody is left to read an error, so it goes to the log and
// the result only says whether the sale was recorded.
bool recordWithoutItsScreen(AppDatabase &store, SaleRecorder &recorder, const SaleSnapshot &snapshot,
                            const SaleSetting &setting)
{
    try {
        recordAfterUnitsSold(store, recorder, snapshot, setting);
        return true;
    } catch (const std::exception &error) {
        qCWarning(lcSaleRecorder) << "a sale the service already knows of was not recorded:" << error.what();
        return false;
    }
}

SaleSnapshot SaleSnapshot::begin(QList<CartItem> lines, double discount, std::optional<Customer> customer,
                                 QString mode, QList<SalePayment> parts)
{
    SaleSnapshot snapshot;
    snapshot.lines = std::move(lines);
    snapshot.discount = discount;
    snapshot.customer = std::move(customer);
    snapshot.mode = std::move(mode);
    snapshot.parts = std::move(parts);
    // Made once per payment and kept for each try. A second try with the same snapshot is thus the
    // same sale, which record() recognises by this id.
    snapshot.saleId = generateId();
    snapshot.ref = generateRef();
    return snapshot;
}

// Reads all the providers in one go without a wait between them, so the parts of the setting
// belong to the same moment.
SaleSetting SaleSetting::fromShared(SharedData &data)
{
    SaleSetting setting;
    setting.business = data.businessProvider();
    setting.user = data.currentUserProvider();
    setting.locations = data.locationsProvider().value();
    setting.selectedLocationId = data.selectedLocationProvider().value();
    setting.effectiveLocationId = data.effectiveLocationIdProvider();
    setting.combos = data.combosProvider().value();
    setting.inventory = data.inventoryProvider().value();
    return setting;
}

// Sets no hooks, and the income text leaves the customer out: a cash payment reads "Counter sale —
// Cash".
SaleRoad SaleRoad::counterSale()
{
    SaleRoad road;
    road.failureMessage = QStringLiteral("Failed. Try again.");
    road.incomeDescription = [](const QString &mode, const std::optional<Customer> &) {
        return QStringLiteral("Counter sale — ") + paymentTypeLabel(mode);
    };
    return road;
}

SaleRoad SaleRoad::quickSale(std::function<void(const Sale &)> onSaleRecorded,
                             std::function<void(const Sale &)> withinSale,
                             BeforeSale beforeSale)
{
    SaleRoad road;
    // A cart whose discount takes its net to zero is refused on this road with the same words as
    // an empty one.
    road.refuseZeroNet = true;
    road.failureMessage = QStringLiteral("Failed to record sale. Try again.");
    road.incomeDescription = [](const QString &mode, const std::optional<Customer> &customer) {
        // Named by how it was paid: "Cash sale", "POS sale", "Split sale"...
        QString text = paymentTypeLabel(mode) + QStringLiteral(" sale");
        if (customer)
            text += QStringLiteral(" — ") + customer->name;
        return text;
    };
    // The hooks run at different times: beforeSale ahead of the recording, withinSale inside its
    // transaction, where a throw undoes the sale, and afterSale once it is committed.
    road.afterSale = std::move(onSaleRecorded);
    road.withinSale = std::move(withinSale);
    road.beforeSale = std::move(beforeSale);
    return road;
}

SaleRoad SaleRoad::exchange(const QString &replacementName)
{
    SaleRoad road;
    road.failureMessage = QStringLiteral("Failed. Try again.");
    // The name is captured by copy, since the road is kept longer than the argument.
    road.incomeDescription = [replacementName](const QString &, const std::optional<Customer> &) {
        return QStringLiteral("Exchange — received ") + replacementName;
    };
    // With this set, plan() works out the figures without the business, so no VAT is taken from
    // its settings.
    road.vatFree = true;
    road.stockNotePrefix = QStringLiteral("Exchange ");
    return road;
}

SaleRecorder::SaleRecorder(AppDatabase &store, SaleRoad road) : m_store(store), m_road(std::move(road)) {}

// The net is compared with exactly 0, and only on a road that asks for it; elsewhere a cart
// discounted to nothing passes.
void SaleRecorder::checkCart(const QList<CartItem> &lines, double discount) const
{
    if (lines.isEmpty())
        throw AppError(kCartEmpty);
    if (m_road.refuseZeroNet && CheckoutMath::netOfDiscount(CheckoutMath::subtotal(lines), discount) == 0)
        throw AppError(kCartEmpty);
}

// Checks and adds up but stores nothing itself, so it can run once for the intent and again for
// the recording. The id and ref then come out the same, since the snapshot holds them, while the
// time is taken anew.
SaleRecording SaleRecorder::plan(const SaleSnapshot &snapshot, const SaleSetting &setting) const
{
    checkCart(snapshot.lines, snapshot.discount);
    // Refusals with a sentence of their own are thrown as they are; other errors go to the log and
    // the user reads the road's message instead.
    const AppError failed(m_road.failureMessage);
    // The steps below use the business and the user without asking again, so both must be there.
    if (!setting.business || !setting.user)
        throw failed;

    const SaleLocation where = CheckoutMath::resolveSaleLocation(
        &*setting.business, setting.user->locationId, setting.selectedLocationId, setting.effectiveLocationId,
        setting.locations);
    const std::optional<QString> &locationId = where.id;
    const CheckoutFigures figures =
        CheckoutMath::figures(snapshot.lines, snapshot.discount, m_road.vatFree ? nullptr : &*setting.business);

    SaleRecording recording;
    Sale &sale = recording.sale;
    sale.id = snapshot.saleId.isEmpty() ? generateId() : snapshot.saleId;
    sale.bizId = setting.business->id;
    sale.ref = snapshot.ref.isEmpty() ? generateRef() : snapshot.ref;
    sale.total = figures.total;
    sale.discount = snapshot.discount;
    sale.vatAmount = figures.vat;
    sale.type = snapshot.mode;
    // Parts are kept for a split only; any other mode stores none, even if the snapshot has some.
    sale.payments = snapshot.mode == PaymentMode::split ? snapshot.parts : QList<SalePayment>{};
    if (snapshot.customer) {
        sale.customerId = snapshot.customer->id;
        sale.customerName = snapshot.customer->name;
    }
    sale.locationId = locationId;
    sale.locationName = where.name;
    sale.staffId = setting.user->id;
    sale.staffName = setting.user->name;
    sale.createdAt = nowLocal();

    // Combos are checked where the sale is booked, before anything is stored.
    for (const CartItem &line : snapshot.lines) {
        if (!line.isCombo)
            continue;
        const Combo *combo = comboById(setting.combos, line.productId);
        if (!combo)
            continue;
        int available = 0;
        try {
            available = m_store.comboAvailableQty(*combo, locationId);
        } catch (const std::exception &error) {
            qCWarning(lcSaleRecorder) << "combo check failed:" << error.what();
            throw failed;
        }
        // Each combo line is checked by itself. With 2 available and 3 in the line, the sale is
        // refused with "only 2 available"; with 3 available it passes and is noted for the
        // recording.
        if (available < line.qty)
            throw AppError(comboShortageMessage(line.name, available));
        recording.combos.append({*combo, int(line.qty)});
    }

    try {
        sale.items = CheckoutMath::saleLines(snapshot.lines, snapshot.captured, setting.inventory);
    } catch (const AppError &) {
        throw;
    } catch (const std::exception &error) {
        qCWarning(lcSaleRecorder) << "the lines of sale" << sale.ref << "failed:" << error.what();
        throw failed;
    }
    if (!m_road.stockNotePrefix.isEmpty())
        recording.stockNote = m_road.stockNotePrefix + sale.ref;
    recording.received = CheckoutMath::received(snapshot.mode, sale.total, snapshot.parts);
    recording.incomeDescription =
        m_road.incomeDescription ? m_road.incomeDescription(snapshot.mode, snapshot.customer) : QString();
    // A single unit is booked out by its own id, other inventory lines by their quantity. Lines
    // not from the inventory add nothing here; combos have their own list above.
    for (const CartItem &line : snapshot.lines) {
        if (!line.fromInv)
            continue;
        if (line.unitId)
            recording.units.append({*line.unitId, line.productId});
        else
            recording.stock.append({line.productId, int(line.qty)});
    }
    // Goes along with each unit's key and what the service has already sold, so the recording
    // knows which units were settled there.
    recording.unitsAsked = snapshot.unitsAsked;
    recording.tabClose = snapshot.tabClose;
    recording.capturedUnits = snapshot.captured.all();
    // A debt needs someone to owe it, so it is set only when the payment leaves something on
    // credit and a customer was chosen.
    if (CheckoutMath::needsCustomer(snapshot.mode, snapshot.parts) && snapshot.customer)
        recording.owed = CheckoutMath::owed(snapshot.mode, sale.total, snapshot.parts);
    return recording;
}

// Planning comes before the transaction is opened, so a refusal there has touched nothing in the
// store.
Sale SaleRecorder::record(const SaleSnapshot &snapshot, const SaleSetting &setting)
{
    const SaleRecording recording = plan(snapshot, setting);
    const Sale &sale = recording.sale;
    try {
        Transaction tx(m_store);
        // A further try of a payment that did get stored ends here. The stored sale is returned,
        // its intent is dropped, and neither withinSale nor afterSale runs a second time.
        if (const auto stored = m_store.findSale(sale.id)) {
            qCInfo(lcSaleRecorder) << "sale" << sale.ref << "was already recorded by this payment";
            m_store.dropIntent(sale.id);
            tx.commit();
            return *stored;
        }
        m_store.recordSale(recording);
        // Runs before the commit, so work stored by the hook and the sale stand or fall together.
        if (m_road.withinSale)
            m_road.withinSale(sale);
        tx.commit();
    } catch (const AppError &error) {
        // A refusal with its own sentence (a unit sold meanwhile, a combo
        // short of stock) says what to do; nothing was recorded.
        qCWarning(lcSaleRecorder) << "recording sale" << sale.ref << "refused:" << error.what();
        throw;
    } catch (const std::exception &error) {
        qCWarning(lcSaleRecorder) << "recording sale" << sale.ref << "failed:" << error.what();
        // An unexpected error shows the road's general message; its details are only in the log.
        throw AppError(m_road.failureMessage);
    }

    // The sale is committed by now, so it stands whatever the hook does.
    if (m_road.afterSale)
        callSafely([this, &sale] { m_road.afterSale(sale); });
    return sale;
}
