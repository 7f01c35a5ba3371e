#pragma once

// The Kitchen tab of a restaurant in the advanced menu mode: three cards
// (raw materials, suppliers, what was cooked this week) that open the
// producer's pages, with figures that follow the shared lists.

#include "core/router/router.h"

#include <QFrame>
#include <QList>
#include <QString>

class QLabel;
struct InventoryItem;
struct ProductionBatch;
class DateTime;

namespace kitchenrules {

// "5 item(s) · 2 out of stock", "5 item(s) · 3 low stock" or "5 item(s)".
QString rawMaterialsLine(const QList<InventoryItem> &rawMaterials);
QString suppliersLine(qsizetype suppliers);
// Runs not voided and created after `now` less seven days.
QString historyLine(const QList<ProductionBatch> &runs, const DateTime &now);

} // namespace kitchenrules

class KitchenTab : public QFrame
{
    Q_OBJECT
public:
    KitchenTab(const ScreenArgs &args, QWidget *parent = nullptr);

    // The figure lines of the three cards, in order.
    QStringList figureLines() const;

private:
    void showFigures();

    ScreenArgs m_args;
    QLabel *m_rawLine;
    QLabel *m_suppliersLine;
    QLabel *m_historyLine;
};
