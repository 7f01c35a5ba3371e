#pragma once

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace jsonread {
class FieldSource;
}

// A priced service, or a restaurant menu entry that is not counted in stock.
struct Service
{
    static inline const QString defaultEmoji = QStringLiteral("🔧");
    static inline const QString defaultColor = QStringLiteral("#1E1B4B");

    QString id;
    QString bizId;
    QString name;
    QString emoji = defaultEmoji;
    QString category;
    double price = 0;
    double costPrice = 0;
    QString color = defaultColor; // "#" and six hex digits
    bool active = true;
    DateTime createdAt;

    // Entries are switched off, never deleted, so the active flag is the one
    // thing a copy changes.
    struct Changes
    {
        std::optional<bool> active;
    };
    Service copyWith(const Changes &c) const;

    static Service fromJson(const QJsonObject &json);

    static Service fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};

// How much of one stock item a combo (or one unit of a dish) uses. Combo
// components and recipe lines have the same shape and the same map form.
struct ComboComponent
{
    static inline const QString defaultUnit = QStringLiteral("Unit");

    QString itemId;
    QString name;
    double qty = 0; // fractions allowed; nothing given uses nothing
    QString unit = defaultUnit;

    static ComboComponent fromJson(const QJsonObject &json);
    static ComboComponent fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};
using DishRecipeLine = ComboComponent;

// The lines (a combo's components, a recipe's ingredients) a form saves
// over the list as stored now: the form's lines of each item whose lines it
// added, removed or changed (quantity or unit) from those it opened with
// take the place of that item's stored lines (an item new to the stored
// list goes at its end); every other item keeps its stored lines, one
// another computer added while the form was open among them.
QList<ComboComponent> linesSavedOver(const QList<ComboComponent> &stored, const QList<ComboComponent> &opened,
                                     const QList<ComboComponent> &edited);

// A priced set of stock items sold as one line.
struct Combo
{
    QString id;
    QString bizId;
    QString name;
    double price = 0; // for one combo
    bool active = true;
    QList<ComboComponent> components;
    DateTime createdAt;

    static Combo fromJson(const QJsonObject &json);

    static Combo fromFields(const jsonread::FieldSource &src);
    // components stay a list of maps for the store to encode.
    QJsonObject toJson() const;
};

// The ingredients that cooking one unit of a dish consumes.
struct DishRecipe
{
    QString id;
    QString bizId;
    QString finishedItemId;
    QString finishedItemName;
    QList<DishRecipeLine> lines;
    DateTime createdAt;
    DateTime updatedAt;

    // A row without an update time takes its creation time.
    static DishRecipe fromJson(const QJsonObject &json);
    static DishRecipe fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};

// What the sales of a day line's item took since the line opened: the
// quantity sold and the amount the sale lines took (their sales' discounts
// shared out).
struct DayLineSales
{
    qint64 qty = 0;
    double amount = 0;
};

// One item's line of a restaurant day: opened with a quantity, then closed
// with the expected and counted leftovers.
struct DayLine
{
    static inline const QString statusOpen = QStringLiteral("open");
    static inline const QString statusClosed = QStringLiteral("closed");

    QString id;
    QString bizId;
    QString itemId;
    QString itemName;
    DateTime businessDate; // the day; only its date part is written
    qint64 openedQty = 0;
    // Absent while open, present once closed.
    std::optional<qint64> expectedQty;
    std::optional<qint64> closedQty;
    std::optional<qint64> soldQty;
    std::optional<qint64> wastageQty;
    QString reason;
    QString note;
    bool carriedOver = false;
    QString status = statusOpen;
    std::optional<QString> staffId;
    std::optional<QString> staffName;
    DateTime openedAt;
    std::optional<DateTime> closedAt;

    // The closed line. `sold` is what the day's sales of the item took
    // (never below 0), so portions cooked or restocked during the day are
    // not taken for sales; the wastage is stored as computed, a negative
    // one included (more counted than the stock said).
    DayLine closedWith(bool carried, qint64 countedLeftover, qint64 expected, qint64 sold) const;

    static DayLine fromJson(const QJsonObject &json);

    static DayLine fromFields(const jsonread::FieldSource &src);
    // Also the map pushed to the server for the line.
    QJsonObject toJson() const;
};
