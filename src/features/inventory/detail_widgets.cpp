/*
 * Builds the small widgets that the stock sheets share and passes colours on as names, not values.
 * A colour goes through colourKind() to a word that is set on the label as a property, where a
 * style rule can match it.
 */
#include "features/inventory/detail_widgets.h"

#include "core/widgets/ui_helpers.h"
#include "features/inventory/stock_detail_rules.h"

#include <QLabel>
#include <QVBoxLayout>

namespace detailui {

// The caller adds its widgets through `layout`, which is written without a check and so must not
// be null.
QWidget *scopedHost(QWidget *parent, QVBoxLayout **layout)
{
    auto *host = new QWidget(parent);
    host->setObjectName(QStringLiteral("listHost"));
    host->setProperty("styleScope", QStringLiteral("inventory"));
    *layout = new QVBoxLayout(host);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(10);
    return host;
}

// Compares the whole value, alpha included: 0xFFF59E0B gives "amber", but 0x00F59E0B falls through
// to "grey".
QString colourKind(QRgb colour)
{
    switch (colour) {
    case 0xFFEF4444:
        return QStringLiteral("red");
    case 0xFFF59E0B:
        return QStringLiteral("amber");
    case 0xFF10B981:
        return QStringLiteral("green");
    case 0xFF0369A1:
        return QStringLiteral("blue");
    case 0xFF64748B:
        return QStringLiteral("slate");
    default:
        return QStringLiteral("grey");
    }
}

QFrame *statBox(const QString &label, const QString &value, const std::optional<QRgb> &valueColour,
                const QString &caption, bool highlight, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("statBox"));
    if (highlight)
        ui::setKind(box, QStringLiteral("highlight"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(2);
    column->addWidget(ui::label(label, QStringLiteral("statBoxLabel"), box));
    auto *valueLabel = ui::label(value, QStringLiteral("statBoxValue"), box);
    // A given colour wins over the highlight: a highlighted box with a red value keeps the red
    // value, and only one without a colour turns green.
    if (valueColour)
        ui::setKind(valueLabel, colourKind(*valueColour));
    else if (highlight)
        ui::setKind(valueLabel, QStringLiteral("green"));
    column->addWidget(valueLabel);
    if (!caption.isEmpty())
        column->addWidget(ui::label(caption, QStringLiteral("statBoxCaption"), box));
    return box;
}

QLabel *section(const QString &text, QWidget *parent)
{
    return ui::label(text, QStringLiteral("detailSection"), parent);
}

QLabel *unitPill(DeviceUnitStatus status, QWidget *parent)
{
    const stockdetail::UnitStatusLook look = stockdetail::unitStatusLook(status);
    auto *pill = ui::label(look.label, QStringLiteral("unitPill"), parent);
    ui::setStyleProperty(pill, "unitStatus", colourKind(look.colour));
    // Maximum keeps the pill from growing wider than its text when the row has room to spare.
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return pill;
}

} // namespace detailui
