/*
 * Builds three tappable cards, each with a figure worked out from a shared list, and opens a
 * production page when one is tapped. The text of the figures comes from plain functions that take
 * the lists as arguments and touch no widget. The tab creates the figure labels, hands each to a
 * card for layout and keeps the pointers, so a change in a list rewrites the text without
 * rebuilding the cards. Taps go the other way: the card calls a stored function, which starts the
 * page's coroutine with the tab's own arguments.
 */
#include "features/restaurant/kitchen_tab.h"
#include "shared/utils/number_text.h"

#include "core/providers/shared_data.h"
#include "core/widgets/ui_helpers.h"
#include "features/production/production_pages.h"
#include "features/restaurant/restaurant_day_parts.h"
#include "shared/models/inventory_item.h"
#include "shared/models/finance.h"
#include "shared/models/production_batch.h"
#include "shared/utils/date_time.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <functional>

namespace kitchenrules {

// Counts both shortages but names only the more urgent one: with 5 materials, 2 at zero and 1 low,
// the line mentions just the 2 out of stock. Low stock appears only when nothing is out.
QString rawMaterialsLine(const QList<InventoryItem> &rawMaterials)
{
    int out = 0;
    int low = 0;
    for (const InventoryItem &item : rawMaterials) {
        // An item exactly at its alert level is low: with lowAlert 3, quantities 1 to 3 count and
        // 4 does not. A lowAlert of 0 never gives a low item, since the quantity must be at least
        // 1.
        if (item.qty == 0)
            ++out;
        else if (item.qty >= 1 && item.qty <= item.lowAlert)
            ++low;
    }
    QString line = countedNoun(rawMaterials.size(), QStringLiteral("item"));
    if (out >= 1)
        line += QStringLiteral(" · ") + QString::number(out) + QStringLiteral(" out of stock");
    else if (low >= 1)
        line += QStringLiteral(" · ") + QString::number(low) + QStringLiteral(" low stock");
    return line;
}

QString suppliersLine(qsizetype suppliers)
{
    return countedNoun(suppliers, QStringLiteral("supplier"));
}

QString historyLine(const QList<ProductionBatch> &runs, const DateTime &now)
{
    // A rolling 168 hours, not a calendar week: at Wednesday 10:00 it reaches back to the previous
    // Wednesday 10:00. The comparison below is strict, so a run created at exactly that moment is
    // left out.
    const DateTime since = now.addSecs(-7 * 24 * 3600);
    int count = 0;
    for (const ProductionBatch &run : runs) {
        if (!run.voided && since < run.createdAt)
            ++count;
    }
    // The plural is spelled out because adding an s to batch would be wrong.
    return countedNoun(count, QStringLiteral("batch"), QStringLiteral("batches")) + QStringLiteral(" this week");
}

} // namespace kitchenrules

namespace {

// One card of the tab: the whole card is the button.
class KitchenCardFrame : public QFrame
{
public:
    // The figure label comes from the caller, who keeps the pointer to set its text; the layout
    // makes it a child of the card, which then deletes it. onTap must hold a function, as it is
    // called without a check.
    KitchenCardFrame(const QString &objectName, const QString &emoji, const QString &label, QLabel *figure,
                     const QString &description, const QString &kind, std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        setObjectName(objectName);
        // The shared card rule selects on this property because each card has its own object name.
        setProperty("kitchenCard", true);
        setCursor(Qt::PointingHandCursor);
        // Lets the card take focus by Tab as well as by click, without which the key handler below
        // would never run.
        setFocusPolicy(Qt::StrongFocus);
        ui::setKind(this, kind);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(14);
        auto *glyph = ui::label(emoji, QStringLiteral("kitchenGlyph"));
        glyph->setAlignment(Qt::AlignCenter);
        glyph->setFixedSize(48, 48);
        // The glyph and the caption each need their own kind, since the style rules match it on
        // the label and not on the card around it.
        ui::setKind(glyph, kind);
        row->addWidget(glyph);
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        auto *caption = ui::label(label, QStringLiteral("kitchenLabel"));
        ui::setKind(caption, kind);
        column->addWidget(caption);
        figure->setObjectName(QStringLiteral("kitchenFigure"));
        column->addWidget(figure);
        auto *text = ui::label(description, QStringLiteral("kitchenText"));
        text->setWordWrap(true);
        column->addWidget(text);
        row->addLayout(column, 1);
        row->addWidget(ui::label(QStringLiteral("›"), QStringLiteral("kitchenChevron")));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release, and only inside the card, so a press can be cancelled by dragging off
        // before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
        QFrame::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return is the main key and Enter the one on the keypad. Returning early keeps a handled
        // key from being passed on to the parent widget.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            m_onTap();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

using KitchenPageOpener = QCoro::Task<void> (*)(QWidget *, const ScreenArgs &);

} // namespace

KitchenTab::KitchenTab(const ScreenArgs &args, QWidget *parent)
    : QFrame(parent), m_args(args), m_rawLine(new QLabel), m_suppliersLine(new QLabel),
      m_historyLine(new QLabel)
{
    setObjectName(QStringLiteral("kitchenTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);

    // Makes a card's tap handler from a page function. It passes m_args, the tab's own copy,
    // because the constructor's reference may be gone by the time of the tap. Tying the connection
    // to the tab drops the callback if the tab is destroyed first.
    const auto opener = [this](KitchenPageOpener open) {
        return [this, open] {
            // The page answers when it goes; the figures follow the lists.
            QCoro::connect(open(this, m_args), this, [] {});
        };
    };
    column->addWidget(new KitchenCardFrame(
        QStringLiteral("kitchenRawMaterials"), QStringLiteral("📥"), QStringLiteral("RAW MATERIALS"), m_rawLine,
        QStringLiteral("What your dishes are made from — add, restock, or check levels."), QStringLiteral("raw"),
        opener(&production::openRawMaterials)));
    column->addWidget(new KitchenCardFrame(QStringLiteral("kitchenSuppliers"), QStringLiteral("🚚"),
                                           QStringLiteral("SUPPLIERS"), m_suppliersLine,
                                           QStringLiteral("Who you buy raw materials from."),
                                           QStringLiteral("suppliers"), opener(&production::openSuppliers)));
    column->addWidget(new KitchenCardFrame(
        QStringLiteral("kitchenHistory"), QStringLiteral("📜"), QStringLiteral("PRODUCTION HISTORY"), m_historyLine,
        QStringLiteral("Every dish you've cooked, with its full ingredient cost for reference."),
        QStringLiteral("history"), opener(&production::openProductionHistory)));
    column->addStretch(1);

    // Without shared data the cards are still built and can be tapped, but their figures stay
    // blank.
    if (SharedData *data = m_args.data) {
        connect(&data->rawMaterialsProvider(), &SharedValue::changed, this, &KitchenTab::showFigures);
        connect(&data->suppliersProvider(), &SharedValue::changed, this, &KitchenTab::showFigures);
        connect(&data->productionBatchesProvider(), &SharedValue::changed, this, &KitchenTab::showFigures);
    }
    // The signals report only later changes, so the first figures have to be filled in here.
    showFigures();
}

// Rewrites all three lines whichever list changed, and measures the week from the moment of the
// call.
void KitchenTab::showFigures()
{
    SharedData *data = m_args.data;
    if (!data)
        return;
    // Store lists read at once; a list that failed keeps its last value.
    m_rawLine->setText(kitchenrules::rawMaterialsLine(data->rawMaterialsProvider().value()));
    m_suppliersLine->setText(kitchenrules::suppliersLine(data->suppliersProvider().value().size()));
    m_historyLine->setText(kitchenrules::historyLine(data->productionBatchesProvider().value(), nowLocal()));
}

// Reads the labels themselves, so it gives what is on screen, with empty strings when there is no
// shared data.
QStringList KitchenTab::figureLines() const
{
    return {m_rawLine->text(), m_suppliersLine->text(), m_historyLine->text()};
}

namespace restaurant {

// The parent owns the returned tab; with a null parent the caller does.
QWidget *makeKitchenTab(const ScreenArgs &args, QWidget *parent)
{
    return new KitchenTab(args, parent);
}

} // namespace restaurant
