#include "features/sales/sale_recorder.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/storage/sale_recording.h"
#include "core/storage/transaction.h"
#include "shared/utils/app_error.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"
#include "shared/widgets/action.h"

#include <QLoggingCategory>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcSaleRecorder, "tovra.sales.recorder")

const QString kCartEmpty = QStringLiteral("Cart is empty");

std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QString specsSummary(const DeviceSpecs &specs)
{
    QStringList parts;
    for (const auto &[key, value] : specs)
        parts << key + QStringLiteral(": ") + value;
    return parts.join(QStringLiteral(" · "));
}

double vatFor(const std::optional<Business> &business, double amount)
{
    return business && business->vatEnabled ? amount * business->vatRate / 100 : 0;
}

// The branch a sale is booked at: the user's own location, else the one
// chosen in the checkout, else the effective one; a warehouse or an unknown
// id gives the default branch, else the first branch.
std::pair<std::optional<QString>, std::optional<QString>> sellingLocation(const SaleSetting &setting)
{
    if (!setting.business || !setting.business->modules.contains(QStringLiteral("warehouse")))
        return {};
    std::optional<QString> candidate = setting.user ? setting.user->locationId : std::nullopt;
    if (!candidate)
        candidate = setting.selectedLocationId;
    if (!candidate)
        candidate = setting.effectiveLocationId;
    const auto byId = [&](const std::optional<QString> &id) -> const Location * {
        if (!id)
            return nullptr;
        for (const Location &location : setting.locations)
            if (location.id == *id)
                return &location;
        return nullptr;
    };
    const Location *chosen = byId(candidate);
    if (!chosen || chosen->type == Location::typeWarehouse) {
        chosen = nullptr;
        for (const Location &location : setting.locations)
            if (location.type != Location::typeWarehouse && location.isDefault) {
                chosen = &location;
                break;
            }
        if (!chosen)
            for (const Location &location : setting.locations)
                if (location.type != Location::typeWarehouse) {
                    chosen = &location;
                    break;
                }
    }
    if (!chosen)
        return {};
    return {chosen->id, chosen->name};
}

const QList<DeviceUnit> *capturedFor(const SaleSnapshot &snapshot, const QString &key)
{
    for (const auto &[lineKey, units] : snapshot.captured)
        if (lineKey == key)
            return &units;
    return nullptr;
}

// The sale lines of the cart: a line whose item had units captured gives
// one line per unit and one for what remains; every other line gives one.
QList<SaleItem> saleLines(const SaleSnapshot &snapshot, const QList<InventoryItem> &inventory)
{
    QList<SaleItem> lines;
    for (const CartItem &line : snapshot.lines) {
        SaleItem base;
        base.id = line.productId;
        base.name = line.name;
        base.price = line.price;
        base.costPrice = line.costPrice;
        base.isService = !line.fromInv && !line.isCombo;
        base.staffId = line.staffId;
        base.staffName = line.staffName;
        base.priceOverridden = line.priceOverridden;
        for (const InventoryItem &item : inventory)
            if (item.id == line.productId) {
                base.description = item.description;
                break;
            }
        const QList<DeviceUnit> *units = capturedFor(snapshot, line.key());
        if (units && !units->isEmpty()) {
            for (const DeviceUnit &unit : *units) {
                SaleItem one = base;
                one.qty = 1;
                one.total = line.price;
                one.unitId = unit.id;
                one.serialNo = unit.serialNo;
                one.modelNo = nonEmpty(unit.modelNo);
                one.specsSummary = nonEmpty(specsSummary(unit.specs));
                lines << one;
            }
            const qint64 rest = line.qty - units->size();
            if (rest > 0) {
                SaleItem remainder = base;
                remainder.qty = rest;
                remainder.total = double(rest) * line.price;
                lines << remainder;
            }
            continue;
        }
        SaleItem plain = base;
        plain.qty = line.qty;
        plain.total = double(line.qty) * line.price;
        plain.unitId = line.unitId;
        plain.serialNo = line.serialNo;
        plain.modelNo = line.modelNo;
        plain.specsSummary = line.specsSummary;
        lines << plain;
    }
    return lines;
}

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

SaleSnapshot SaleSnapshot::begin(QList<CartItem> lines, double discount, std::optional<Customer> customer,
                                 QString mode, QList<SalePayment> parts)
{
    SaleSnapshot snapshot;
    snapshot.lines = std::move(lines);
    snapshot.discount = discount;
    snapshot.customer = std::move(customer);
    snapshot.mode = std::move(mode);
    snapshot.parts = std::move(parts);
    snapshot.saleId = generateId();
    snapshot.ref = generateRef();
    return snapshot;
}

double SaleSnapshot::subtotal() const
{
    double sum = 0;
    for (const CartItem &line : lines)
        sum += line.price * line.qty;
    return sum;
}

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

SaleRoad SaleRoad::counterSale()
{
    SaleRoad road;
    road.failureMessage = QStringLiteral("Failed. Try again.");
    road.incomeDescription = [](const QString &mode, const std::optional<Customer> &) {
        return QStringLiteral("Counter sale — ") + paymentTypeLabel(mode);
    };
    return road;
}

SaleRoad SaleRoad::quickSale(std::function<void(const Sale &)> onSaleRecorded)
{
    SaleRoad road;
    road.refuseZeroNet = true;
    road.failureMessage = QStringLiteral("Failed to record sale. Try again.");
    road.incomeDescription = [](const QString &, const std::optional<Customer> &customer) {
        QString text = QStringLiteral("Cash sale");
        if (customer)
            text += QStringLiteral(" — ") + customer->name;
        return text;
    };
    road.afterSale = std::move(onSaleRecorded);
    return road;
}

SaleRecorder::SaleRecorder(AppDatabase &store, SaleRoad road) : m_store(store), m_road(std::move(road)) {}

bool SaleRecorder::needsCustomer(const QString &mode, const QList<SalePayment> &parts)
{
    if (mode == PaymentMode::credit)
        return true;
    return std::any_of(parts.begin(), parts.end(),
                       [](const SalePayment &part) { return part.mode == PaymentMode::credit && part.amount > 0; });
}

double SaleRecorder::received(const QString &mode, const QList<SalePayment> &parts, double total)
{
    if (mode == PaymentMode::split) {
        double sum = 0;
        for (const SalePayment &part : parts)
            if (part.mode != PaymentMode::credit)
                sum += part.amount;
        return sum;
    }
    return mode == PaymentMode::credit ? 0 : total;
}

double SaleRecorder::owed(const QString &mode, const QList<SalePayment> &parts, double total)
{
    if (mode == PaymentMode::split) {
        double sum = 0;
        for (const SalePayment &part : parts)
            if (part.mode == PaymentMode::credit)
                sum += part.amount;
        return sum;
    }
    return mode == PaymentMode::credit ? total : 0;
}

void SaleRecorder::checkCart(const QList<CartItem> &lines, double discount) const
{
    if (lines.isEmpty())
        throw AppError(kCartEmpty);
    if (m_road.refuseZeroNet) {
        double subtotal = 0;
        for (const CartItem &line : lines)
            subtotal += line.price * line.qty;
        if (std::max(subtotal - discount, 0.0) == 0)
            throw AppError(kCartEmpty);
    }
}

Sale SaleRecorder::record(const SaleSnapshot &snapshot, const SaleSetting &setting)
{
    checkCart(snapshot.lines, snapshot.discount);
    const AppError failed(m_road.failureMessage);
    if (!setting.business || !setting.user)
        throw failed;

    const auto [locationId, locationName] = sellingLocation(setting);
    const double net = std::max(snapshot.subtotal() - snapshot.discount, 0.0);
    const double vat = vatFor(setting.business, net);

    Sale sale;
    sale.id = snapshot.saleId.isEmpty() ? generateId() : snapshot.saleId;
    sale.bizId = setting.business->id;
    sale.ref = snapshot.ref.isEmpty() ? generateRef() : snapshot.ref;
    sale.total = net + vat;
    sale.discount = snapshot.discount;
    sale.vatAmount = vat;
    sale.type = snapshot.mode;
    sale.payments = snapshot.mode == PaymentMode::split ? snapshot.parts : QList<SalePayment>{};
    if (snapshot.customer) {
        sale.customerId = snapshot.customer->id;
        sale.customerName = snapshot.customer->name;
    }
    sale.locationId = locationId;
    sale.locationName = locationName;
    sale.staffId = setting.user->id;
    sale.staffName = setting.user->name;
    sale.createdAt = nowLocal();

    // Combos are checked where the sale is booked, before anything is stored.
    SaleRecording recording;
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
        if (available < line.qty)
            throw AppError(comboShortageMessage(line.name, available));
        recording.combos.append({*combo, int(line.qty)});
    }

    try {
        Transaction tx(m_store);
        if (const auto stored = m_store.findSale(sale.id)) {
            qCInfo(lcSaleRecorder) << "sale" << sale.ref << "was already recorded by this payment";
            return *stored;
        }
        sale.items = saleLines(snapshot, setting.inventory);
        recording.sale = sale;
        recording.received = received(snapshot.mode, snapshot.parts, sale.total);
        recording.incomeDescription =
            m_road.incomeDescription ? m_road.incomeDescription(snapshot.mode, snapshot.customer) : QString();
        for (const CartItem &line : snapshot.lines) {
            if (!line.fromInv)
                continue;
            if (line.unitId)
                recording.units.append({*line.unitId, line.productId});
            else
                recording.stock.append({line.productId, int(line.qty)});
        }
        for (const auto &[key, units] : snapshot.captured)
            recording.capturedUnits << units;
        if (needsCustomer(snapshot.mode, snapshot.parts) && snapshot.customer)
            recording.owed = owed(snapshot.mode, snapshot.parts, sale.total);
        m_store.recordSale(recording);
        tx.commit();
    } catch (const std::exception &error) {
        qCWarning(lcSaleRecorder) << "recording sale" << sale.ref << "failed:" << error.what();
        throw failed;
    }

    if (m_road.afterSale)
        callSafely([this, &sale] { m_road.afterSale(sale); });
    return sale;
}
