#include "core/reports/thermal_printer.h"

#include "core/reports/pdf_print.h"
#include "core/reports/receipt_document.h"
#include "shared/models/sale.h"

#include "core/storage/app_database.h"
#include "core/storage/device_settings.h"
#include "core/storage/transaction.h"
#include "shared/utils/object_wait.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>

#include <QCoro/QCoroTask>

#include <QPointer>
#include <QWidget>

#include <memory>

namespace {

// How long a listing may look for devices before it answers with what it has.
constexpr int listingLimitMs = 8000;

std::function<QCoro::Task<PairedDevices>()> &customLister()
{
    static std::function<QCoro::Task<PairedDevices>()> lister;
    return lister;
}

// The devices the platform's Bluetooth knows and that are paired with this
// computer. No adapter: not available.
QCoro::Task<PairedDevices> platformPairedDevices()
{
    PairedDevices result;
    if (QBluetoothLocalDevice::allDevices().isEmpty())
        co_return result;
    QBluetoothLocalDevice local;
    if (!local.isValid())
        co_return result;
    result.available = true;

    auto agent = std::make_unique<QBluetoothDeviceDiscoveryAgent>();
    agent->start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
    // An adapter that is off or refused fails at once; otherwise the search
    // ends by itself or after the limit, with what it found so far.
    const std::chrono::milliseconds limit(listingLimitMs);
    if (agent->error() == QBluetoothDeviceDiscoveryAgent::NoError && agent->isActive())
        co_await nextSignal(agent.get(), &QBluetoothDeviceDiscoveryAgent::finished, limit);
    agent->stop();

    for (const QBluetoothDeviceInfo &info : agent->discoveredDevices()) {
        if (local.pairingStatus(info.address()) == QBluetoothLocalDevice::Unpaired)
            continue;
        result.devices.append({info.name(), info.address().toString()});
    }
    co_return result;
}

} // namespace

namespace ThermalPrinterService {

std::optional<ThermalPrinterInfo> pairedPrinter(AppDatabase &store)
{
    const std::optional<QString> address = store.getMeta(DeviceSettings::thermalPrinterMac);
    if (!address || address->isEmpty())
        return std::nullopt;
    const std::optional<QString> name = store.getMeta(DeviceSettings::thermalPrinterName);
    return ThermalPrinterInfo{name ? *name : QStringLiteral("Printer"), *address};
}

void setPairedPrinter(AppDatabase &store, const ThermalPrinterInfo &printer)
{
    Transaction tx(store);
    store.setMeta(DeviceSettings::thermalPrinterMac, printer.address);
    store.setMeta(DeviceSettings::thermalPrinterName, printer.name);
    tx.commit();
}

int paperWidthMm(AppDatabase &store)
{
    return DeviceSettings::paperWidthMm(store.getMeta(DeviceSettings::thermalPrinterWidthMm));
}

void setPaperWidthMm(AppDatabase &store, int width)
{
    store.setMeta(DeviceSettings::thermalPrinterWidthMm, QString::number(width));
}

QCoro::Task<void> printReceipt(QWidget *parent, AppDatabase &store, const Business &business, const Sale &sale)
{
    QPointer<QWidget> guard(parent);
    const int width = paperWidthMm(store);
    const pdf::ReceiptData data = pdf::gatherReceipt(store, business, sale);
    const QString job = pdf::receiptFileName(sale.ref);
    // The roll's page is as wide as the paper and as tall as the receipt;
    // the printer lays it out at its own resolution.
    const pdf::Document receipt = pdf::narrowReceiptLayout(data, width);
    pdf::printDocument(guard, receipt, job);
    co_return;
}

QCoro::Task<PairedDevices> listPairedDevices()
{
    if (customLister())
        return customLister()();
    return platformPairedDevices();
}

void setDeviceLister(std::function<QCoro::Task<PairedDevices>()> lister)
{
    customLister() = std::move(lister);
}

} // namespace ThermalPrinterService
