#pragma once

// The stock pages other screens open. Each returns once its page or sheet
// has closed; the pages refresh the shared lists themselves, so a caller
// reads nothing back.

#include <QCoro/QCoroFwd>
#include <QList>

class QWidget;
struct ScreenArgs;
struct InventoryItem;

namespace inventory {

// The item detail sheet of `item` (the in-scope item of the stock list):
// its batches, losses, units, edit and transfer.
QCoro::Task<void> openItemDetail(QWidget *from, const ScreenArgs &args, const InventoryItem &item);

// A sheet of barcode labels for `items` (each with a barcode), opened in the
// document preview. Refuses an empty list before any document is made.
QCoro::Task<void> printBarcodeLabels(QWidget *from, const ScreenArgs &args, const QList<InventoryItem> &items);

} // namespace inventory
