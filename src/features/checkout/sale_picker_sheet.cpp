/*
 * Finds a past sale and the line of it that is being returned. A pause in the typing starts
 * search(), which numbers the request and reads matching sales off the interface thread;
 * takeRead() accepts only the answer to the latest number. When the accepted sales differ from
 * those held, the cards are rebuilt, and clicking a line in the open card stores the pick and
 * closes the sheet. The same matching rule serves the read and the cards, and a change to the
 * sales table runs the search again.
 */
#include "features/checkout/sale_picker_sheet.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "features/checkout/checkout_style.h"
#include "features/checkout/checkout_fields.h"
#include "shared/models/business.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

bool SalePickerRules::matches(const Sale &sale, const QString &query)
{
    // Checked before the query, so that an empty query does not let voided sales through.
    if (sale.voided)
        return false;
    // A missing customer name counts as an empty string, which no non-empty query can be found in.
    bool match = query.isEmpty() || sale.ref.toLower().contains(query) ||
                 sale.customerName.value_or(QString()).toLower().contains(query);
    for (qsizetype i = 0; !match && i < sale.items.size(); ++i)
        match = sale.items[i].name.toLower().contains(query);
    return match;
}

QList<Sale> SalePickerRules::shown(const QList<Sale> &sales, const QString &search)
{
    const QString query = search.trimmed().toLower();
    QList<Sale> kept;
    for (const Sale &sale : sales) {
        if (matches(sale, query))
            kept.append(sale);
    }
    // Sales with the same creation time keep the order they came in, so cards do not swap places
    // between rebuilds of the same list.
    std::stable_sort(kept.begin(), kept.end(), [](const Sale &a, const Sale &b) { return a.createdAt > b.createdAt; });
    // Cut only after sorting, so that what falls away is the oldest: of 31 matches, the oldest one
    // is dropped.
    if (kept.size() > maxCards)
        kept.resize(maxCards);
    return kept;
}

QString SalePickerRules::emptyText(bool anySales)
{
    return anySales ? QStringLiteral("No match.") : QStringLiteral("No sales yet.");
}

QString SalePickerRules::cardSub(const Sale &sale)
{
    const QString customer = sale.customerName && !sale.customerName->isEmpty() ? *sale.customerName
                                                                                 : QStringLiteral("Walk-in");
    return customer + QStringLiteral(" · ") + formatDate(sale.createdAt);
}

SalePickerRules::LineState SalePickerRules::lineState(const SaleItem &line, const std::function<int()> &returnedQty)
{
    // The default state is pickable with no side text; a line with a unit gets it without any
    // lookup.
    if (line.unitId)
        return {};
    int returned = 0;
    try {
        returned = returnedQty ? returnedQty() : 0;
    } catch (...) {
        returned = 0; // a failed lookup leaves the line pickable
    }
    // With 5 sold, 2 returned leaves 3 and reads "3 of 5 left"; 5 returned leaves 0 and closes the
    // line; none returned falls through to the plain pickable state. A count above the quantity
    // goes negative and also reads as fully returned.
    const qint64 remaining = line.qty - returned;
    if (remaining < 1)
        return {false, QStringLiteral("Fully returned"), QStringLiteral("done")};
    if (remaining < line.qty)
        return {true, QString::number(remaining) + QStringLiteral(" of ") + QString::number(line.qty) +
                          QStringLiteral(" left"),
                QStringLiteral("pending")};
    return {};
}

QString SalePickerRules::lineText(const SaleItem &line)
{
    return QString::number(line.qty) + QStringLiteral("× ") + line.name;
}

SaleItemPickerSheet::SaleItemPickerSheet(QWidget *from, SharedData &data)
    : BottomSheet(from, sheetShare::saleLinePicker), m_data(data)
{
    checkoutui::styleSheetBody(body());
    auto *layout = contentLayout();
    layout->addWidget(checkoutui::label(QStringLiteral("Find the original sale"), QStringLiteral("sheetTitle"), body()));
    layout->addWidget(checkoutui::label(
        QStringLiteral("Search by receipt number, customer, or item — then pick the line being returned."),
        QStringLiteral("sheetNote"), body()));
    m_search =
        checkoutui::searchField(QStringLiteral("saleSearch"), QStringLiteral("Receipt #, customer name, or item…"), body());
    layout->addWidget(m_search);

    auto *scroll = checkoutui::scrollList(QStringLiteral("saleList"), checkoutStyle::checkoutRowGap, body(), &m_list);
    m_listHost = scroll->widget();
    layout->addWidget(scroll, 1);

    setInitialFocus(m_search);
    // A read per pause in the typing, not per keystroke.
    m_searchDelay = new QTimer(this);
    m_searchDelay->setSingleShot(true);
    m_searchDelay->setInterval(120);
    connect(m_searchDelay, &QTimer::timeout, this, &SaleItemPickerSheet::search);
    // Starting a running timer restarts its interval, so each keystroke pushes the read back until
    // 120 ms pass without one.
    connect(m_search, &QLineEdit::textChanged, m_searchDelay, qOverload<>(&QTimer::start));
    // Sales written while the sheet is open (a pull, another screen).
    connect(&m_data, &SharedData::refreshed, this, [this] {
        // The counter was noted when the last search began, so refreshes that follow writes to
        // other tables cause no read.
        if (m_data.store().tablesChangedSince(m_readAt).contains(QStringLiteral("sales")))
            search();
    });
    search();
}

bool SaleItemPickerSheet::searching() const
{
    // The two numbers differ from the moment a search is issued until its own answer is taken.
    return m_searchDelay->isActive() || m_taken != m_generation;
}

void SaleItemPickerSheet::search()
{
    // This search reads the current text, so a timeout still pending would only repeat it.
    m_searchDelay->stop();
    // Noted before the read starts: a sale written while the read is under way then counts as
    // newer, and the next refresh searches again.
    m_readAt = m_data.store().changeCounter();
    // Raising the number makes any read still under way stale.
    const quint64 generation = ++m_generation;
    const auto &business = m_data.businessProvider();
    if (!business) {
        // Without a business the empty answer is taken at once. Its empty query also clears
        // m_anySales, so the list says there are no sales instead of no match.
        takeRead(generation, {}, QString());
        return;
    }
    read(QPointer<SaleItemPickerSheet>(this), generation, business->id, m_data.effectiveLocationIdProvider(),
         m_search->text().trimmed().toLower());
}

// Static, with its arguments by value, because the coroutine goes on after search() has returned
// and may outlast the sheet; the guarded pointer is checked again after the wait.
QCoro::Task<void> SaleItemPickerSheet::read(QPointer<SaleItemPickerSheet> self, quint64 generation, QString bizId,
                                        std::optional<QString> locationId, QString query)
{
    // The newest sales that match, read page by page off this thread:
    // never the whole history on the interface thread.
    QList<Sale> sales;
    try {
        // The filter holds copies of the location and the query, so it never touches the sheet
        // from another thread. Without a location, sales of every location pass.
        std::function<bool(const Sale &)> keep = [locationId, query](const Sale &sale) {
            return (!locationId || sale.locationId == locationId) && SalePickerRules::matches(sale, query);
        };
        AppDatabase &store = self->m_data.store();
        sales = co_await store.findSalesOffThread(bizId, std::move(keep), SalePickerRules::maxCards);
    } catch (...) {
        sales.clear(); // the picker works on an empty list, as with a failed shared list
    }
    if (self)
        self->takeRead(generation, std::move(sales), query);
}

void SaleItemPickerSheet::takeRead(quint64 generation, QList<Sale> sales, const QString &query)
{
    if (generation != m_generation)
        return; // a later search is on its way
    m_taken = generation;
    // Only a read without a query can tell whether there are any sales at all; a search that finds
    // nothing leaves the flag alone, and the list can say "No match.".
    if (query.isEmpty())
        m_anySales = !sales.isEmpty();
    // The same sales as shown (a refresh that changed none of them): the
    // cards stay, an open one included.
    const bool unchanged = m_searched && m_sales == sales;
    m_sales = std::move(sales);
    m_searched = true;
    if (!unchanged)
        rebuild();
}

void SaleItemPickerSheet::rebuild()
{
    // A rebuild requested from within a running one is dropped, since it would clear the list
    // while the cards are still being added.
    if (m_rebuilding)
        return;
    m_rebuilding = true;
    rebuildRows();
    m_rebuilding = false;
}

void SaleItemPickerSheet::rebuildRows()
{
    // The card whose header or line had the focus gets it back on its new
    // header: a card opened from the keyboard stays under the keyboard.
    QString focusedSale;
    // Climbs from the focused widget to its card, and ends at the list host, which is not its own
    // ancestor. This has to happen before the list is cleared.
    for (QWidget *w = QApplication::focusWidget(); w && m_listHost->isAncestorOf(w); w = w->parentWidget()) {
        if (w->objectName() == QLatin1String("saleCard")) {
            focusedSale = w->property("saleId").toString();
            break;
        }
    }
    checkoutui::clearList(m_list);
    QPointer<QWidget> refocus;
    if (!m_searched)
        return;
    // Filtered again by the field's present text, which can be newer than the read when a card is
    // toggled during typing.
    const QList<Sale> shown = SalePickerRules::shown(m_sales, m_search->text());
    if (shown.isEmpty()) {
        checkoutui::showEmptyLine(m_list, SalePickerRules::emptyText(m_anySales));
        return;
    }
    AppDatabase &store = m_data.store();
    for (const Sale &sale : shown) {
        // The open card is remembered by sale id, so it opens again after a rebuild if its sale is
        // still listed.
        const bool open = sale.id == m_openSaleId;
        auto *card = new QFrame(m_listHost);
        card->setObjectName(QStringLiteral("saleCard"));
        card->setProperty("saleId", sale.id);
        auto *col = new QVBoxLayout(card);
        // The header keeps a little room inside its keyboard ring.
        col->setContentsMargins(6, 6, 6, 6);
        col->setSpacing(6);

        // A tap, Enter or Space opens or closes the card.
        auto *header = new TappableFrame(
            [this, id = sale.id] {
                m_openSaleId = m_openSaleId == id ? QString() : id;
                // Queued because the rebuild clears away the very header whose callback is
                // running.
                QMetaObject::invokeMethod(this, &SaleItemPickerSheet::rebuild, Qt::QueuedConnection);
            },
            card);
        header->setObjectName(QStringLiteral("saleCardHeader"));
        header->setRing(theme::radiusField);
        auto *headRow = new QHBoxLayout(header);
        headRow->setContentsMargins(8, 4, 6, 4);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(checkoutui::label(QStringLiteral("#") + sale.ref, QStringLiteral("rowTitle"), header));
        text->addWidget(checkoutui::label(SalePickerRules::cardSub(sale), QStringLiteral("rowSub"), header));
        headRow->addLayout(text, 1);
        headRow->addWidget(checkoutui::label(formatNaira(sale.total), QStringLiteral("rowTitle"), header));
        headRow->addWidget(checkoutui::label(open ? QStringLiteral("▲") : QStringLiteral("▼"),
                                             QStringLiteral("rowChevron"), header));
        col->addWidget(header);
        if (!focusedSale.isEmpty() && focusedSale == sale.id)
            refocus = header;

        if (open) {
            for (int i = 0; i < sale.items.size(); ++i) {
                const SaleItem &line = sale.items[i];
                // The lookup runs inside this call, so capturing the loop's variables by reference
                // is fine. Closed cards never get here and cost no lookups.
                const SalePickerRules::LineState state = SalePickerRules::lineState(
                    line, [&store, &sale, i] { return store.getReturnedQtyForSaleItem(sale.id, i); });
                auto *row = new RowTile(card);
                row->setObjectName(QStringLiteral("saleLine"));
                row->setTitle(SalePickerRules::lineText(line));
                row->setSide(state.side, state.sideKind);
                // The chevron shows only where there is no side text, so a partly returned line
                // shows its remaining count instead.
                row->setChevron(state.pickable && state.side.isEmpty() ? QStringLiteral("›") : QString());
                row->setDone(!state.pickable);
                // The sale is captured by value, so the pick does not depend on the list this loop
                // walks, which is gone by the time of the click.
                connect(row, &RowTile::clicked, this, [this, sale, i] {
                    m_chosen = {sale, i};
                    finish(true);
                });
                col->addWidget(row);
            }
        }
        m_list->addWidget(card);
    }
    m_list->addStretch(1);
    // Once the new cards show (their showing is queued too).
    if (refocus)
        QMetaObject::invokeMethod(
            refocus, [refocus] { if (refocus) refocus->setFocus(Qt::TabFocusReason); }, Qt::QueuedConnection);
}

QCoro::Task<std::optional<SaleLinePick>> pickSaleItem(QWidget *from, SharedData &data)
{
    auto *sheet = new SaleItemPickerSheet(from, data);
    const bool picked = co_await sheet->open();
    // The pick is copied while the sheet still exists; a dismissal gives nothing instead of the
    // default, empty pick.
    std::optional<SaleLinePick> chosen = picked ? std::optional<SaleLinePick>(sheet->chosen()) : std::nullopt;
    sheet->deleteLater();
    co_return chosen;
}
