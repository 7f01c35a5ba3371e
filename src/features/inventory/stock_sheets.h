#pragma once

// The sheets and pages the stock screen opens. Each returns once it has
// closed; a sheet that saves refreshes the shared lists itself, so the
// caller reads nothing back.

#include <QCoro/QCoroFwd>
#include <QString>

#include <optional>

class QWidget;
class SharedData;
struct InventoryItem;
struct ScreenArgs;
struct Service;
struct StockView;

namespace inventory {

// "Add Service" / "Edit Service" (none: a new service).
QCoro::Task<void> openServiceForm(QWidget *from, SharedData &data, std::optional<Service> service);
// "New Product", with an optional barcode already filled in; `stock` as
// for openRestock.
QCoro::Task<void> openNewProduct(QWidget *from, const ScreenArgs &args, QString initialBarcode = {},
                             const StockView *stock = nullptr);
// "Restock": pick an item, add a batch. `stock`, when given, is what the
// stock screen read (else the shared lists are read); it must outlive the
// sheet's opening.
QCoro::Task<void> openRestock(QWidget *from, const ScreenArgs &args, const StockView *stock = nullptr);
// The import of an item list from a CSV or Excel file, as a page over the
// screen.
QCoro::Task<void> openImportInventory(QWidget *from, const ScreenArgs &args);
// The add units sheet of a serialized item (its units entered one by one).
QCoro::Task<void> openAddUnits(QWidget *from, const ScreenArgs &args, QString itemId);

// What the user answers to "Item already exists" (a name in use).
enum class ExistingItemAnswer { cancel, separate, addToExisting };
// Asks about `existing` when a new item is given its name: "Cancel",
// "Create Separate" or "Add to Existing". Cancel when `from` goes meanwhile.
QCoro::Task<ExistingItemAnswer> askAboutExistingItem(QWidget *from, InventoryItem existing);

} // namespace inventory
