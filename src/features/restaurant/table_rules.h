#pragma once

// What a table's tab turns into: the cart of its checkout and the link its
// QR code carries. Plain functions, tested without widgets.

#include <QList>
#include <QString>

class QUrl;
struct CartItem;
struct InventoryItem;
struct Service;
struct TableTab;

namespace tablerules {

// The cart of a tab's checkout: the items of its accepted rounds in order,
// one line per ordered id and price (a dish ordered in two rounds at two
// prices is two lines), each unit costed at the stored cost price of its
// item or service (0 when neither is known).
QList<CartItem> checkoutLines(const TableTab &tab, const QList<InventoryItem> &inventory,
                              const QList<Service> &services);

// The ordering page of a table: <base>/order/<business id>/?table=<table>,
// the table's text percent-encoded so that it stays one value; without a
// table, no query.
QString orderLink(const QUrl &base, const QString &bizId, const QString &table);

} // namespace tablerules
