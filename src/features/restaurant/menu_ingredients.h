#pragma once

// The editable lines of a dish's ingredients or a combo's components (an
// item, a quantity field, its unit and a red ✕), and the sheet that picks
// the item of a new line.

#include "shared/models/inventory_item.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QVBoxLayout;

// The lines of one form, in order. Each quantity field takes digits and "."
// only and starts with the line quantity as quantityText writes it.
class IngredientLines : public QWidget
{
    Q_OBJECT
public:
    // `emptyText`: shown while there is no line.
    IngredientLines(const QString &objectName, const QString &emptyText, QWidget *parent = nullptr);

    void add(const InventoryItem &item, double qty = 1);
    void removeAt(int index);
    int count() const { return int(m_lines.size()); }
    const InventoryItem &itemAt(int index) const { return m_lines.at(index).item; }
    QLineEdit *qtyField(int index) const { return m_lines.at(index).qty; }
    // The quantity typed on the line (0 when it is not a number).
    double qtyAt(int index) const;
    QStringList itemIds() const;

signals:
    void changed();

private:
    struct Line
    {
        InventoryItem item;
        QWidget *row = nullptr;
        QLineEdit *qty = nullptr;
    };
    void showEmpty();

    QList<Line> m_lines;
    QVBoxLayout *m_layout = nullptr;
    QLabel *m_empty = nullptr;
};

// What the picker answered: an item, the request for a new one, or nothing.
struct IngredientPick
{
    std::optional<InventoryItem> item;
    bool addNew = false;
};

// The picker over the window of `from`: `items` in the order given, each
// with its stock; `emptyText` without items; with `addLabel`, "+ New" in the
// header (with items) or a button of that label (without).
QCoro::Task<IngredientPick> pickIngredient(QWidget *from, QList<InventoryItem> items, QString title,
                                           QString emptyText, std::optional<QString> addLabel);
