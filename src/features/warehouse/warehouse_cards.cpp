/*
 * Builds what the warehouse pages draw for stock, waybills and stock events. The card functions
 * only fill a CardContent with lines, side lines, a pill and actions and keep nothing, so a caller
 * has to make the card again when the data behind it changes. movementRow lays the texts of an
 * event out as real widgets instead, for a column that has no model. fitToRows works on the list
 * itself: its first call sets the list up and installs a RowsFitter, later calls only measure, and
 * the filter calls it again when the list is resized.
 */
#include "features/warehouse/warehouse_cards.h"

#include "core/theme/theme.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/ui_helpers.h"
#include "features/warehouse/stock_movement_rules.h"
#include "features/warehouse/warehouse_rules.h"
#include "shared/models/inventory_item.h"
#include "shared/models/waybill.h"
#include "shared/utils/helpers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace warehousecards {

namespace {

constexpr QRgb kReceivedGreen = 0xFF10B981;

// Keeps red, green and blue and sets the alpha to 31 of 255, about 12 per cent. kReceivedGreen,
// 0xFF10B981, becomes 0x1F10B981: a pale ground on which the status text in the full colour can be
// read.
QRgb tint12(QRgb colour)
{
    return qRgba(qRed(colour), qGreen(colour), qBlue(colour), 31);
}

// Fits the list again when its width changed.
class RowsFitter : public QObject
{
public:
    using QObject::QObject;

protected:
    // Reacts to a change of height as well as of width. The fixed height set by fitToRows sends a
    // Resize back through here; that nested call measures the same height, changes nothing and so
    // ends the round. The cast relies on the filter being installed on a CardList, as fitToRows
    // does.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            fitToRows(static_cast<CardList *>(watched));
        // False lets the event go on to the list, which still has to lay itself out for the new
        // size.
        return false;
    }
};

} // namespace

CardContent stockCard(const InventoryItem &item)
{
    CardContent card;
    card.lines.append({item.name, 15, theme::text, 100, true});
    // A cost of 0 leaves the line out, so an item without a cost does not read as free.
    if (item.costPrice > 0)
        card.lines.append({QStringLiteral("Cost ") + formatNaira(item.costPrice), 12, theme::slate, 100, false});
    card.side.append({warehouserules::quantityText(item.qty, item.unit) + QStringLiteral("  ›"), 14, theme::text, 100,
                      true});
    return card;
}

CardContent waybillCard(const Waybill &waybill, const QHash<QString, QString> &names, WaybillView view, bool incoming,
                        bool confirm, bool confirming)
{
    CardContent card;
    card.glyph = view == WaybillView::list ? QStringLiteral("📄") : (incoming ? QStringLiteral("📥") : QStringLiteral("📤"));
    card.lines.append({waybill.ref, 15, theme::text, 100, true});
    const QString to = warehouserules::destinationName(
        waybill, names, view == WaybillView::list ? QStringLiteral("Unknown") : QStringLiteral("—"));
    card.lines.append({warehouserules::originName(waybill, names) + QStringLiteral(" → ") + to, 13, theme::ghostText,
                       100, false});
    CardLine items{warehouserules::linesText(waybill), 13, theme::slate, 120, false};
    // Only the log wraps this line, so the height of its cards depends on the width and the list
    // has to be fitted again after a resize.
    items.wrap = view == WaybillView::log;
    card.lines.append(items);
    if (view == WaybillView::log) {
        card.lines.append({warehouserules::peopleText(waybill), 12, theme::hint, 100, false});
    } else {
        card.side.append({timeAgo(waybill.createdAt), 12, theme::hint, 100, false});
        if (waybill.staffName)
            card.side.append({*waybill.staffName, 12, theme::slate, 100, false});
    }
    // Colour and text ask in the same order, received first and then cancelled, so they cannot
    // disagree. A waybill that is neither counts as in transit.
    const QRgb colour = waybill.isReceived() ? kReceivedGreen : waybill.isCancelled() ? theme::error : theme::accent;
    const QString status = waybill.isReceived()    ? QStringLiteral("RECEIVED")
                           : waybill.isCancelled() ? QStringLiteral("CANCELLED")
                                                   : QStringLiteral("IN TRANSIT");
    card.pill = CardPill{status, tint12(colour), colour};
    // `confirming` goes before `confirm`, since a waybill may still be confirmable while its
    // receipt is running. The warehouse page's handler acts on "confirm" alone, so a tap on "busy"
    // does nothing there.
    if (confirming) {
        card.actions.append({QStringLiteral("busy"), QStringLiteral("Confirming…"), CardAction::Place::end,
                             theme::slate, theme::ghost, 0, QString()});
    } else if (confirm) {
        card.actions.append({QStringLiteral("confirm"), QStringLiteral("Confirm Receipt"), CardAction::Place::end,
                             0xFFFFFFFF, theme::accent, 0, QStringLiteral("Confirm Receipt")});
    }
    return card;
}

KeyedListModel<Waybill> *waybillModel(QObject *parent)
{
    return new KeyedListModel<Waybill>([](const Waybill &w) { return w.id; },
                                       [](const Waybill &w, int role) -> QVariant {
                                           return role == Qt::DisplayRole ? QVariant(w.ref) : QVariant();
                                       },
                                       {}, parent);
}

CardContent movementCardContent(const movementlog::MovementCardText &text)
{
    CardContent card;
    card.glyph = text.emoji;
    card.lines.append({text.title, 14, theme::text, 100, true});
    card.lines.append({text.detail, 12, theme::slate, 100, false});
    // This line is rich text for the sake of the italics, so the note is escaped first; otherwise
    // a note holding "<" could be taken for markup.
    if (!text.note.isEmpty())
        card.lines.append({QStringLiteral("<i>") + text.note.toHtmlEscaped() + QStringLiteral("</i>"), 12, theme::slate,
                           100, false, true});
    card.side.append({text.when, 11, theme::hint, 100, false});
    if (!text.staff.isEmpty())
        card.side.append({text.staff, 11, theme::slate, 100, false});
    return card;
}

QWidget *movementRow(const movementlog::MovementCardText &text, QWidget *parent)
{
    auto *row = new QFrame(parent);
    row->setObjectName(QStringLiteral("whMovementRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(12);
    auto *emoji = ui::label(text.emoji, QStringLiteral("whMovementEmoji"), row);
    emoji->setAlignment(Qt::AlignCenter);
    emoji->setFixedSize(40, 40);
    layout->addWidget(emoji, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(ui::label(text.title, QStringLiteral("whMovementTitle"), row));
    texts->addWidget(ui::label(text.detail, QStringLiteral("whMovementDetail"), row));
    if (!text.note.isEmpty()) {
        auto *note = ui::label(text.note, QStringLiteral("whMovementNote"), row);
        // A QLabel guesses the format of its text by default. Plain text makes a note that looks
        // like markup appear as it was typed.
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        texts->addWidget(note);
    }
    layout->addLayout(texts, 1);
    auto *side = new QVBoxLayout;
    side->setSpacing(2);
    auto *when = ui::label(text.when, QStringLiteral("whMovementWhen"), row);
    when->setAlignment(Qt::AlignRight);
    side->addWidget(when);
    if (!text.staff.isEmpty()) {
        auto *staff = ui::label(text.staff, QStringLiteral("whMovementWhen"), row);
        staff->setAlignment(Qt::AlignRight);
        side->addWidget(staff);
    }
    side->addStretch(1);
    layout->addLayout(side);
    return row;
}

void fitToRows(CardList *list)
{
    // The property marks a list already set up, so repeated calls do not pile up event filters.
    // The list owns its filter, which goes away with it.
    if (!list->property("fitsRows").toBool()) {
        list->setProperty("fitsRows", true);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setLayoutMode(QListView::SinglePass);
        list->installEventFilter(new RowsFitter(list));
    }
    int height = 0;
    // A list without a model counts as having no rows and ends up 2 pixels high.
    const int rows = list->model() ? list->model()->rowCount() : 0;
    for (int i = 0; i < rows; ++i)
        height += list->sizeHintForRow(i);
    // Three rows of 60 pixels give 180 + 2 = 182. Setting the height only when it differs is what
    // stops the resize filter from calling this without end.
    if (list->height() != height + 2)
        list->setFixedHeight(height + 2);
}

} // namespace warehousecards
