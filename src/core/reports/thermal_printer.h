#pragma once

// The receipt printer settings of this computer (device settings, so each
// computer has its own): the roll's paper width and the chosen Bluetooth
// printer, and the listing of the Bluetooth devices paired with this
// computer.

#include <QCoro/QCoroFwd>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AppDatabase;
class QWidget;
struct Business;
struct Sale;

struct ThermalPrinterInfo
{
    QString name;
    QString address; // the hardware address

    friend bool operator==(const ThermalPrinterInfo &, const ThermalPrinterInfo &) = default;
};

// What a listing of paired devices found.
struct PairedDevices
{
    // False when this computer offers no Bluetooth to list from (no adapter,
    // or no Bluetooth support in this build); the list is then empty.
    bool available = false;
    QList<ThermalPrinterInfo> devices;
};

namespace ThermalPrinterService {

// The saved printer; none when no address is saved (or an empty one). A
// printer without a saved name is called "Printer".
std::optional<ThermalPrinterInfo> pairedPrinter(AppDatabase &store);
void setPairedPrinter(AppDatabase &store, const ThermalPrinterInfo &printer);
// 80 when exactly "80" is saved, else 58.
int paperWidthMm(AppDatabase &store);
void setPaperWidthMm(AppDatabase &store, int width);

// Prints the sale's roll receipt at the saved paper width through the
// system print dialog, where the user picks the printer (the saved
// Bluetooth printer is only remembered): a page as wide as the paper, as
// tall as the receipt, no margins. Throws AppError("Printing was
// cancelled.") when the dialog is cancelled; a failure to read or lay out
// reaches the caller.
QCoro::Task<void> printReceipt(QWidget *parent, AppDatabase &store, const Business &business, const Sale &sale);

// The Bluetooth devices paired with this computer, in the order the
// platform lists them. Takes a few seconds where there is an adapter.
QCoro::Task<PairedDevices> listPairedDevices();

// Tests and platforms without Bluetooth put their own listing here; an
// empty function goes back to the platform's.
void setDeviceLister(std::function<QCoro::Task<PairedDevices>()> lister);

} // namespace ThermalPrinterService
