/*
 * Two independent calculations for a table: the cart lines that its accepted rounds add up to, and
 * the web link that its QR code carries. Both work only on their arguments and keep no state.
 */
#include "features/restaurant/table_rules.h"

#include "core/providers/cart.h"
#include "shared/models/inventory_item.h"
#include "shared/models/menu.h"
#include "shared/models/server_records.h"

#include <QUrl>

namespace tablerules {

QList<CartItem> checkoutLines(const TableTab &tab, const QList<InventoryItem> &inventory,
                              const QList<Service> &services)
{
    // The ordered entry's isService flag picks which list is searched, so an id is never looked up
    // among the wrong kind.
    const auto unitCost = [&](const OrderRoundItem &ordered) {
        if (ordered.isService) {
            for (const Service &service : services) {
                if (service.id == ordered.id)
                    return service.costPrice;
            }
            return 0.0;
        }
        for (const InventoryItem &item : inventory) {
            if (item.id == ordered.id)
                return item.costPrice;
        }
        return 0.0;
    };

    QList<CartItem> lines;
    for (const OrderRound &round : tab.acceptedRounds()) {
        for (const OrderRoundItem &ordered : round.items) {
            if (ordered.qty < 1)
                continue;
            // Two at 500, one more at 500 and one at 600 under the same id give a line of 3 at 500
            // and a line of 1 at 600. A merged line keeps the name and cost of its first entry.
            auto same = std::find_if(lines.begin(), lines.end(), [&ordered](const CartItem &line) {
                return line.productId == ordered.id && line.price == ordered.price;
            });
            if (same != lines.end()) {
                same->qty += ordered.qty;
                continue;
            }
            CartItem line;
            line.productId = ordered.id;
            line.name = ordered.name;
            line.price = ordered.price;
            line.qty = ordered.qty;
            line.fromInv = !ordered.isService;
            line.costPrice = unitCost(ordered);
            lines << line;
        }
    }
    return lines;
}

QString orderLink(const QUrl &base, const QString &bizId, const QString &table)
{
    QString root = base.toString(QUrl::FullyEncoded);
    // A base that ends in a slash would otherwise give a double slash before "order".
    while (root.endsWith(u'/'))
        root.chop(1);
    QString link = root + QStringLiteral("/order/") + QString::fromUtf8(QUrl::toPercentEncoding(bizId)) +
                   QLatin1Char('/');
    // Encoding keeps reserved characters out of the query: "5 & 6" becomes "5%20%26%206", where a
    // bare & would start another parameter.
    if (!table.isEmpty())
        link += QStringLiteral("?table=") + QString::fromUtf8(QUrl::toPercentEncoding(table));
    return link;
}

} // namespace tablerules
