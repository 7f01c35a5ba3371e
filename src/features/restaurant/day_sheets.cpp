/*
 * Holds the two sheets that open and close a restaurant day. Both first read the state from the
 * service, then build their fields, and keep each field in a map under the id of its item, line or
 * batch so that the button's action can find it again. Countable items go through the local store,
 * dishes served from a pot go to the service as menu batches, and the items are always handled
 * first. The close sheet replaces its form with a summary in the same page. The functions at the
 * end show a sheet, wait for it and tell the caller whether the day changed.
 */
#include "features/restaurant/day_sheets.h"
#include "shared/utils/number_text.h"

#include "core/api/api_client.h"
#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/stat_card.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "shared/models/business.h"
#include "shared/models/inventory_item.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include <QLocale>

#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcRestaurantDay, "tovra.restaurant.day")

namespace {

// The one text the user gets for a failed opening or closing; the cause goes to the log.
const QString kDayFailed = QStringLiteral("Failed.");
// A close refused because the service already holds the day's lines closed.
const QString kClosedElsewhere =
    QStringLiteral("This day was already closed on another computer, so nothing was closed here. "
                   "The list now shows what is still open.");

// Reads the day lines from the service (when it can be reached), so that a
// line opened or closed on another computer is known here before acting.
QCoro::Task<void> readDayLinesNow(SharedData &data, QString bizId)
{
    // Only the day lines are asked for, so the wait before an action stays short. bizId is taken
    // by value because the coroutine needs it across the co_await.
    const QList<AppDatabase::FreshList> lists{AppDatabase::FreshList::DayLines};
    // The shared data is refreshed only if the reading reports true; otherwise the callers go on
    // with the lines the local store already has.
    if (co_await data.store().readFromServiceNow(bizId, lists))
        data.refreshChanged();
}

AffixField *dayNumberField(const QString &objectName, const QString &hint)
{
    auto *field = new AffixField;
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setDigitsOnly();
    return field;
}

// A naira amount, grouped as it is typed ("24,000") like every amount field.
AffixField *dayAmountField(const QString &objectName, const QString &hint)
{
    auto *field = new AffixField;
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setAmountDigits();
    field->setPrefix(QStringLiteral("₦ "));
    return field;
}

// A caption over one group of the sheet ("NOT COUNTABLE — ...").
QLabel *dayCaption(const QString &text)
{
    return ui::label(text, QStringLiteral("dayCaption"));
}

QFrame *dayDivider()
{
    auto *line = new QFrame;
    line->setObjectName(QStringLiteral("dayDivider"));
    line->setFixedHeight(1);
    return line;
}

// A scrolling white column; rows go into *list.
QScrollArea *dayScroll(const QString &objectName, QVBoxLayout **list)
{
    // The caller gets the scroll area to place in its page, and through list the inner layout that
    // takes the rows.
    return checkoutui::scrollList(objectName, 10, nullptr, list);
}

// Compares lower-case copies, so "beans" sorts before "Rice" although capitals come first by
// character code.
bool byLowerName(const QString &a, const QString &b)
{
    return a.toLower() < b.toLower();
}

// Callers cannot tell a failed reading from a service with no open batches: both give an empty
// list. The countable items can therefore still be opened and closed while the service is out of
// reach.
QCoro::Task<QList<MenuBatchValue>> fetchOpenBatches(ApiClient &api)
{
    // Unreachable service, refusal or a bad reply: no open batches.
    try {
        const QList<QJsonObject> reply = co_await api.fetchMenuBatches();
        co_return dayrules::openBatchesOf(reply);
    } catch (const std::exception &error) {
        qCInfo(lcRestaurantDay) << "menu batches not read:" << error.what();
    } catch (...) {
        qCInfo(lcRestaurantDay) << "menu batches not read";
    }
    co_return QList<MenuBatchValue>{};
}

void addDayHead(QVBoxLayout *layout, const QString &title, const QString &text)
{
    layout->addWidget(ui::label(title, QStringLiteral("sheetTitle")));
    auto *sub = ui::label(text, QStringLiteral("sheetSubtitle"));
    sub->setWordWrap(true);
    layout->addWidget(sub);
}

// The keyboard starts on the sheet's first field. The fields come after a
// load, when the sheet may already be up: it then takes the focus at once.
void focusFirstDayField(BottomSheet *sheet, QWidget *field)
{
    if (!field)
        return;
    // Covers the case where the sheet has not been shown yet; the call below it covers a sheet
    // that is already up.
    sheet->setInitialFocus(field);
    if (sheet->isVisible())
        field->setFocus(Qt::PopupFocusReason);
}

} // namespace

// --- opening the day ---

RestaurantOpenDaySheet::RestaurantOpenDaySheet(QWidget *from, SharedData &data)
    : BottomSheet(from, 0.85), m_data(data), m_from(from)
{
    setObjectName(QStringLiteral("openDaySheet"));
    checkoutui::styleSheetBody(body());
    watchFields(true);
    auto *layout = contentLayout();
    addDayHead(layout, QStringLiteral("Open Day"),
               QStringLiteral("How many of each did you prep today? Leave blank to skip an item."));
    auto *loading = ui::label(QStringLiteral("Loading…"), QStringLiteral("dayLoading"));
    loading->setAlignment(Qt::AlignCenter);
    // The loading label, the empty state and the list are all in the layout from the start;
    // build() chooses between them by hiding and showing.
    m_loadingLabel = loading;
    layout->addWidget(loading, 1);
    m_empty = new EmptyState(QStringLiteral("🍽️"), QStringLiteral("No menu items yet"),
                             QStringLiteral("Add a menu item from the Menu screen first."));
    m_empty->setObjectName(QStringLiteral("openDayEmpty"));
    m_empty->hide();
    layout->addWidget(m_empty, 1);
    m_scroll = dayScroll(QStringLiteral("openDayList"), &m_list);
    m_scroll->hide();
    layout->addWidget(m_scroll, 1);
    m_button = checkoutui::addPrimaryButton(this, QStringLiteral("Open Day"), QStringLiteral("openDayButton"));
    m_button->setButtonHeight(50);
    // Stays disabled until build() has found something to open.
    m_button->setEnabled(false);
    connect(m_button, &QPushButton::clicked, this, &RestaurantOpenDaySheet::openDay);
    // The guarded pointer lets the coroutine notice that the sheet was closed and destroyed while
    // it waited.
    QCoro::connect(loadOpenBatches(QPointer<RestaurantOpenDaySheet>(this)), this, [] {});
}

// The batches are fetched before anything is built because they decide which dishes are offered: a
// dish that already has an open batch is left out. The items need no such wait, as openDay()
// checks their open lines itself.
QCoro::Task<void> RestaurantOpenDaySheet::loadOpenBatches(QPointer<RestaurantOpenDaySheet> self)
{
    ApiClient &api = m_data.store().api();
    const QList<MenuBatchValue> open = co_await fetchOpenBatches(api);
    if (!self)
        co_return;
    // A batch's itemId is the id of the dish's service, which is what build() compares it with.
    for (const MenuBatchValue &batch : open)
        m_dishesWithBatch.insert(batch.itemId);
    m_loading = false;
    build();
    // The fields as the sheet opened with them (blank).
    takeFieldsAsOpened();
}

// Takes its own sorted copies of the items and dishes and makes the fields for exactly those.
// openDay() walks the same copies, so each id it looks up has a field even if the inventory or the
// menu changes while the sheet is up.
void RestaurantOpenDaySheet::build()
{
    m_items.clear();
    for (const InventoryItem &item : m_data.inventoryProvider().value()) {
        // Raw materials are used up in cooking and are not served, so they get no row.
        if (!item.isRawMaterial)
            m_items << item;
    }
    std::sort(m_items.begin(), m_items.end(),
              [](const InventoryItem &a, const InventoryItem &b) { return byLowerName(a.name, b.name); });
    m_dishes.clear();
    for (const Service &service : m_data.servicesProvider().value()) {
        // Inactive dishes are skipped along with those whose batch is still open.
        if (service.active && !m_dishesWithBatch.contains(service.id))
            m_dishes << service;
    }
    std::sort(m_dishes.begin(), m_dishes.end(),
              [](const Service &a, const Service &b) { return byLowerName(a.name, b.name); });

    m_loadingLabel->hide();
    const bool nothing = m_items.isEmpty() && m_dishes.isEmpty();
    m_empty->setVisible(nothing);
    m_scroll->setVisible(!nothing);
    m_button->setEnabled(!nothing);
    if (nothing)
        return;

    for (const InventoryItem &item : std::as_const(m_items)) {
        auto *entry = new QWidget;
        entry->setObjectName(QStringLiteral("openDayItem"));
        auto *column = new QVBoxLayout(entry);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(6);
        auto *row = new QHBoxLayout;
        row->addWidget(ui::label(item.name, QStringLiteral("dayItemName")), 1);
        AffixField *qty = dayNumberField(QStringLiteral("openQty"), QStringLiteral("0"));
        qty->setFixedWidth(70);
        qty->setAlignment(Qt::AlignCenter);
        // Blank as the dishes' fields are: what was prepped today is typed,
        // never taken from yesterday's stock.
        row->addWidget(qty);
        auto *unit = ui::label(item.unit, QStringLiteral("dayItemUnit"));
        unit->setMinimumWidth(48);
        row->addWidget(unit);
        column->addLayout(row);
        column->addWidget(ui::label(QStringLiteral("Batch Cost"), QStringLiteral("dayFieldLabel")));
        AffixField *cost = dayAmountField(QStringLiteral("openCost"), QStringLiteral("Optional, updates unit cost"));
        column->addWidget(cost);
        // The maps are keyed by item id, not by row, so openDay() does not depend on the order of
        // the list.
        m_qty.insert(item.id, qty);
        m_cost.insert(item.id, cost);
        m_list->addWidget(entry);
    }
    if (!m_dishes.isEmpty()) {
        // The divider parts two groups, so it is left out when there are no countable items above
        // the dishes.
        if (!m_items.isEmpty())
            m_list->addWidget(dayDivider());
        m_list->addWidget(dayCaption(QStringLiteral("NOT COUNTABLE — served from a pot/tray")));
        for (const Service &dish : std::as_const(m_dishes)) {
            auto *entry = new QWidget;
            entry->setObjectName(QStringLiteral("openDayDish"));
            auto *column = new QVBoxLayout(entry);
            column->setContentsMargins(0, 4, 0, 4);
            column->setSpacing(6);
            column->addWidget(ui::label(dish.name, QStringLiteral("dayItemName")));
            column->addWidget(ui::label(QStringLiteral("Batch Cost"), QStringLiteral("dayFieldLabel")));
            AffixField *cost = dayAmountField(QStringLiteral("dishCost"),
                                              QStringLiteral("What did this batch cost to prepare? — optional"));
            column->addWidget(cost);
            m_dishCost.insert(dish.id, cost);
            m_list->addWidget(entry);
        }
    }
    m_list->addStretch(1);
    // The items stand above the dishes, so the first quantity field gets the keyboard; with no
    // items it is the first dish's cost.
    if (!m_items.isEmpty())
        focusFirstDayField(this, m_qty.value(m_items.first().id));
    else if (!m_dishes.isEmpty())
        focusFirstDayField(this, m_dishCost.value(m_dishes.first().id));
}

// Opens the typed items in the local store, then the dishes' batches on the service. A failure
// among the items ends the action before any batch is opened, and the sheet stays up for another
// try. A failing batch is only logged. count adds up both kinds: 3 items and 1 dish are reported
// as 4.
void RestaurantOpenDaySheet::openDay()
{
    if (m_loading)
        return;
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<void> {
        const std::optional<Business> business = m_data.businessProvider();
        if (!business)
            throw AppError(kDayFailed);
        // An item another computer opened today is known here first.
        co_await readDayLinesNow(m_data, business->id);
        // The sheet may have been closed during the reading; its fields must not be read after
        // that.
        if (!self)
            co_return;
        // Taken once for all the lines, so they share one business date even if midnight passes
        // during the loop.
        const DateTime now = nowLocal();
        int count = 0;

        // Items first, each line and its stock in one transaction. An item
        // that already has an open line (a retry after a failure part-way)
        // is not opened twice.
        try {
            // Collected by item, not by line or date: an item still open from an earlier day is
            // skipped as well.
            QSet<QString> alreadyOpen;
            for (const DayLine &line : m_data.store().getOpenDayLines(business->id))
                alreadyOpen.insert(line.itemId);
            for (const InventoryItem &item : std::as_const(m_items)) {
                const qint64 qty = dayrules::wholeNumber(m_qty.value(item.id)->text());
                // A blank field reads as 0 and falls out here, which is how an item is skipped. A
                // cost typed without a quantity has no effect.
                if (qty < 1 || alreadyOpen.contains(item.id))
                    continue;
                DayLine line;
                line.id = generateId();
                line.bizId = business->id;
                line.itemId = item.id;
                line.itemName = item.name;
                // The business date is the start of the day, while openedAt below keeps the exact
                // moment.
                line.businessDate = now.startOfDay();
                line.openedQty = qty;
                line.openedAt = now;
                // The typed cost is for the whole batch and is turned into a cost per unit: 24,000
                // for 20 gives 1200. A blank cost passes none, which differs from a typed 0.
                m_data.store().openDayItem(line, dayrules::unitCostOf(m_cost.value(item.id)->text(), qty));
                ++count;
            }
        } catch (const std::exception &error) {
            qCWarning(lcRestaurantDay) << "opening the day failed:" << error.what();
            // Lines opened before the failure stay open, so what shows them has to be refreshed
            // even though the action failed.
            m_data.refreshChanged();
            throw AppError(kDayFailed);
        }

        // Then the dishes' batches on the service; one that fails is skipped.
        ApiClient &api = m_data.store().api();
        // The dishes and their typed costs are copied before the first request, so the loop below
        // reads no field after it has waited.
        const QList<Service> dishes = m_dishes;
        QHash<QString, std::optional<double>> costs;
        for (const Service &dish : dishes)
            costs.insert(dish.id, dayrules::batchCostOf(m_dishCost.value(dish.id)->text()));
        for (const Service &dish : dishes) {
            const std::optional<double> cost = costs.value(dish.id);
            // A blank cost means the dish was not prepared today. A typed 0 is a cost and does
            // open a batch.
            if (!cost)
                continue;
            try {
                co_await api.openMenuBatchRemote(dish.id, dish.name, *cost);
                ++count;
            } catch (const std::exception &error) {
                qCInfo(lcRestaurantDay) << "batch of" << dish.name << "not opened:" << error.what();
            }
        }
        SharedData &data = m_data;
        data.refreshAll();
        data.allMenuBatchesProvider().invalidate();
        if (!self)
            co_return;
        // Fetched before finish(), because the toast belongs on the widget that remains when this
        // sheet is gone.
        const QPointer<QWidget> beneath = m_from;
        finish(true);
        if (count == 0)
            throw AppError(QStringLiteral("Nothing entered — day not opened"));
        if (beneath)
            TovraToast::show(beneath, QStringLiteral("Day opened — ") + countedNoun(count, QStringLiteral("item")),
                             ToastType::Success);
    }, m_button);
}

// --- closing the day ---

RestaurantCloseDaySheet::RestaurantCloseDaySheet(QWidget *from, SharedData &data)
    : BottomSheet(from, 0.85), m_data(data), m_page(new QVBoxLayout)
{
    setObjectName(QStringLiteral("closeDaySheet"));
    checkoutui::styleSheetBody(body());
    watchFields(true);
    m_page->setContentsMargins(0, 0, 0, 0);
    contentLayout()->addLayout(m_page, 1);
    // Nothing is loaded yet, so this first form only shows "Loading…" and a disabled button.
    // load() builds the real one.
    buildForm();
    QCoro::connect(load(QPointer<RestaurantCloseDaySheet>(this)), this, [] {});
}

// Fills the form in two steps, local lines and then batches from the service. If there is no
// business or the lines cannot be read it stops early, and the button stays disabled because
// nothing is known to close.
QCoro::Task<void> RestaurantCloseDaySheet::load(QPointer<RestaurantCloseDaySheet> self)
{
    const std::optional<Business> business = m_data.businessProvider();
    if (!business)
        co_return;
    co_await readDayLinesNow(m_data, business->id);
    if (!self)
        co_return;
    // Every open line, whatever its date: a day opened before midnight is
    // closed after it.
    QList<DayLine> lines;
    try {
        lines = m_data.store().getOpenDayLines(business->id);
    } catch (const std::exception &error) {
        qCWarning(lcRestaurantDay) << "reading the open lines failed:" << error.what();
        co_return;
    }
    const QList<MenuBatchValue> batches = co_await fetchOpenBatches(m_data.store().api());
    if (!self)
        co_return;
    // Both lists are set together after the last wait, so the form is never built from lines
    // without their batches.
    m_lines = lines;
    m_batches = batches;
    buildForm();
    takeFieldsAsOpened();
}

// Closing the sheet from the summary therefore does not count as dropping typed values.
bool RestaurantCloseDaySheet::hasUnsavedChanges() const
{
    // Once the day is closed the sheet shows what happened: nothing to lose.
    return !m_summary && fieldsChanged();
}

// Compares the lines the form lists with those open in the store now. If even one listed line is
// gone, it rebuilds the form from the store and returns true, and closeDay() stops there. Example:
// the form lists A and B, the store has B and C open. A is missing, so the form now lists B with
// its typed count and C blank. A line that was merely added does not trigger this.
bool RestaurantCloseDaySheet::showOpenLinesIfClosedMeanwhile(const QString &bizId)
{
    const QList<DayLine> open = m_data.store().getOpenDayLines(bizId);
    QSet<QString> openIds;
    for (const DayLine &line : open)
        openIds.insert(line.id);
    const bool closedMeanwhile = std::any_of(m_lines->cbegin(), m_lines->cend(),
                                             [&openIds](const DayLine &line) { return !openIds.contains(line.id); });
    if (!closedMeanwhile)
        return false;
    // What was typed for the lines still open stays typed.
    QHash<QString, QString> typed;
    QSet<QString> carried;
    // The texts and ticks have to be saved before buildForm(), which removes the fields and
    // empties the maps.
    for (auto it = m_count.cbegin(); it != m_count.cend(); ++it) {
        typed.insert(it.key(), it.value()->text());
        if (m_carry.value(it.key()) && m_carry.value(it.key())->isChecked())
            carried.insert(it.key());
    }
    QHash<QString, QString> valuesLeft;
    for (auto it = m_valueLeft.cbegin(); it != m_valueLeft.cend(); ++it)
        valuesLeft.insert(it.key(), it.value()->text());
    m_lines = open;
    buildForm();
    for (auto it = m_count.cbegin(); it != m_count.cend(); ++it) {
        // A line that was not listed before has no saved text, so its field is set to blank and
        // its box unticked.
        it.value()->setText(typed.value(it.key()));
        m_carry.value(it.key())->setChecked(carried.contains(it.key()));
    }
    for (auto it = m_valueLeft.cbegin(); it != m_valueLeft.cend(); ++it)
        it.value()->setText(valuesLeft.value(it.key()));
    return true;
}

// The result points into m_items and is null for an item that is no longer in the inventory. It
// must not be kept past the next assignment of m_items, which buildForm() and closeDay() both
// make.
const InventoryItem *RestaurantCloseDaySheet::itemFor(const DayLine &line) const
{
    for (const InventoryItem &item : m_items) {
        if (item.id == line.itemId)
            return &item;
    }
    return nullptr;
}

// Builds the whole page anew for one of three states: loading, nothing open, or the lines and
// batches to close. It can be called at any time, but typed values are lost unless the caller
// saves them first, as showOpenLinesIfClosedMeanwhile() does.
void RestaurantCloseDaySheet::buildForm()
{
    ui::clearLayout(m_page);
    // The maps hold bare pointers to the fields just cleared from the page, so they are emptied
    // along with it.
    m_count.clear();
    m_carry.clear();
    m_valueLeft.clear();
    m_items = m_data.inventoryProvider().value();
    addDayHead(m_page, QStringLiteral("Close Day"),
               QStringLiteral("How many are physically left of each? Leave blank to accept the expected count."));

    const bool loaded = hasLoaded();
    if (!loaded) {
        auto *loading = ui::label(QStringLiteral("Loading…"), QStringLiteral("dayLoading"));
        loading->setAlignment(Qt::AlignCenter);
        // m_lines and m_batches are read only in the branches after this one, where both are known
        // to be set.
        m_page->addWidget(loading, 1);
    } else if (m_lines->isEmpty() && m_batches->isEmpty()) {
        auto *empty = new EmptyState(QStringLiteral("✅"), QStringLiteral("Nothing open"),
                                     QStringLiteral("Today's day is already closed."));
        empty->setObjectName(QStringLiteral("closeDayEmpty"));
        m_page->addWidget(empty, 1);
    } else {
        QVBoxLayout *list = nullptr;
        m_page->addWidget(dayScroll(QStringLiteral("closeDayList"), &list), 1);
        const QString today = dayrules::todayKey();
        bool first = true;
        for (const DayLine &line : std::as_const(*m_lines)) {
            if (!first)
                list->addWidget(dayDivider());
            first = false;
            const InventoryItem *item = itemFor(line);
            // The expected count is the item's present stock, not the opened quantity minus sales.
            // An unknown item expects 0.
            const int expected = item ? item->qty : 0;
            auto *entry = new QWidget;
            entry->setObjectName(QStringLiteral("closeDayLine"));
            auto *column = new QVBoxLayout(entry);
            column->setContentsMargins(0, 4, 0, 4);
            column->setSpacing(4);
            column->addWidget(ui::label(line.itemName, QStringLiteral("dayItemName")));
            QString sub = QStringLiteral("Prepped ") + QString::number(line.openedQty) +
                          QStringLiteral(" · expected ") + QString::number(expected) + QStringLiteral(" left");
            // A line left open from an earlier day says which day it was.
            const QString key = dayrules::dateKey(line.businessDate.date());
            // Keys are compared instead of times, so the hour stored in the business date does not
            // matter. A line from 7 March shown on the 8th gets "opened 7 Mar".
            if (key != today)
                sub += QStringLiteral(" · opened ") + QLocale(QLocale::English).toString(line.businessDate.date(),
                                                                                        QStringLiteral("d MMM"));
            column->addWidget(ui::label(sub, QStringLiteral("dayItemSub")));
            auto *row = new QHBoxLayout;
            auto *fieldColumn = new QVBoxLayout;
            fieldColumn->setSpacing(2);
            fieldColumn->addWidget(ui::label(QStringLiteral("Physical Count"), QStringLiteral("dayFieldLabel")));
            // The expected number is only a placeholder, so the field's text stays empty.
            // closeDay() relies on that to tell an accepted count from a typed one.
            AffixField *count =
                dayNumberField(QStringLiteral("physicalCount"), QStringLiteral("Expected ") + QString::number(expected));
            fieldColumn->addWidget(count);
            row->addLayout(fieldColumn, 1);
            auto *carry = new QCheckBox(QStringLiteral("Carry over"));
            carry->setObjectName(QStringLiteral("carryOver"));
            row->addWidget(carry, 0, Qt::AlignBottom);
            column->addLayout(row);
            // Both maps get an entry for the same line id; the code that walks m_count looks up
            // m_carry without a further check.
            m_count.insert(line.id, count);
            m_carry.insert(line.id, carry);
            list->addWidget(entry);
        }
        if (!m_batches->isEmpty()) {
            list->addWidget(dayCaption(QStringLiteral("NOT COUNTABLE — open batches")));
            for (const MenuBatchValue &batch : std::as_const(*m_batches)) {
                auto *entry = new QWidget;
                entry->setObjectName(QStringLiteral("closeDayBatch"));
                auto *column = new QVBoxLayout(entry);
                column->setContentsMargins(0, 4, 0, 4);
                column->setSpacing(4);
                column->addWidget(ui::label(batch.itemName, QStringLiteral("dayItemName")));
                column->addWidget(ui::label(QStringLiteral("Batch #") + QString::number(batch.batchNo) +
                                                QStringLiteral(" — total cost ") + formatNaira(batch.totalCost),
                                            QStringLiteral("dayItemSub")));
                column->addWidget(ui::label(QStringLiteral("Value Left"), QStringLiteral("dayFieldLabel")));
                AffixField *left = dayAmountField(QStringLiteral("valueLeft"), QStringLiteral("What's left of this batch"));
                column->addWidget(left);
                // Keyed by batch id, since one dish can have more than one batch in the list.
                m_valueLeft.insert(batch.id, left);
                list->addWidget(entry);
            }
        }
        list->addStretch(1);
    }

    m_button = new AppButton(QStringLiteral("Close Day"), AppButtonVariant::danger);
    m_button->setObjectName(QStringLiteral("closeDayButton"));
    m_button->setButtonHeight(50);
    // Only once the open lines are known: a summary always follows a close
    // that happened.
    m_button->setEnabled(loaded && !(m_lines->isEmpty() && m_batches->isEmpty()));
    connect(m_button, &QPushButton::clicked, this, &RestaurantCloseDaySheet::closeDay);
    m_page->addWidget(m_button);
    setPrimaryButton(m_button);
    // The form is also built before loading, when the maps are empty and there is no field to
    // focus.
    if (!m_count.isEmpty() && m_lines && !m_lines->isEmpty())
        focusFirstDayField(this, m_count.value(m_lines->first().id));
    else if (!m_valueLeft.isEmpty() && m_batches && !m_batches->isEmpty())
        focusFirstDayField(this, m_valueLeft.value(m_batches->first().id));
}

// Closes the lines in the local store one by one, then the batches on the service, and ends on the
// summary. An error among the lines stops it before the batches and brings back the form with what
// is still open. A batch that fails is logged and left out of the summary, and the others go on.
void RestaurantCloseDaySheet::closeDay()
{
    if (!hasLoaded())
        return;
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<void> {
        // A line the service already holds closed (another computer closed
        // the day) is not closed again over what that close carried over:
        // nothing is closed and the form lists what is still open.
        const std::optional<Business> business = m_data.businessProvider();
        if (business) {
            co_await readDayLinesNow(m_data, business->id);
            if (!self)
                co_return;
            // The check has already rebuilt the form when it returns true; the error only tells
            // the user why.
            if (showOpenLinesIfClosedMeanwhile(business->id))
                throw AppError(kClosedElsewhere);
        }
        QList<dayrules::DaySummaryLine> summary;
        // The items as they are now: the expected count is today's stock.
        m_items = m_data.inventoryProvider().value();
        // Sold and revenue are what the day's sales at this location took.
        const std::optional<QString> location = m_data.effectiveLocationIdProvider();
        try {
            for (const DayLine &line : std::as_const(*m_lines)) {
                const InventoryItem *item = itemFor(line);
                const qint64 expected = item ? item->qty : 0;
                const QString typed = m_count.value(line.id)->text().trimmed();
                // With 6 in stock, a blank field closes with 6, a typed 4 with 4 and a typed 0
                // with 0. Blank and 0 are therefore different answers.
                const qint64 counted = typed.isEmpty() ? expected : dayrules::wholeNumber(typed);
                const bool carried = m_carry.value(line.id)->isChecked();
                // Read and closed in one turn: no sale arrives in between.
                const double takings = m_data.store().daySalesOf(line, location).amount;
                const DayLine closed = m_data.store().closeDayLine(line, carried, counted, location);
                // The item serves here for its unit and cost price; the sold and wasted figures
                // come from the line the store returned.
                summary << dayrules::summaryLine(closed, item, takings);
            }
        } catch (const std::exception &error) {
            qCWarning(lcRestaurantDay) << "closing the day failed:" << error.what();
            // Some lines may have been closed before the failure, so the shared data has changed
            // even though the action failed.
            m_data.refreshChanged();
            // What was closed stays closed; the form lists what is still open.
            try {
                // If this reading fails too, m_lines keeps its former list and the form is built
                // from that.
                if (business)
                    m_lines = m_data.store().getOpenDayLines(business->id);
            } catch (const std::exception &) {
            }
            buildForm();
            // The rebuilt blank fields become the new starting point, so they do not count as
            // unsaved changes.
            takeFieldsAsOpened();
            throw AppError(kDayFailed);
        }

        QList<dayrules::BatchSummaryLine> batches;
        ApiClient &api = m_data.store().api();
        // The batches and the values typed for them are copied before the first request, so the
        // loop does not go back to the fields after a wait.
        const QList<MenuBatchValue> open = *m_batches;
        QHash<QString, double> left;
        for (const MenuBatchValue &batch : open)
            left.insert(batch.id, checkoutui::digitsValue(m_valueLeft.value(batch.id)->text()));
        for (const MenuBatchValue &batch : open) {
            try {
                co_await api.closeMenuBatchRemote(batch.id, left.value(batch.id));
                // Added only after the service accepted the close, so the summary lists just the
                // batches that were really closed.
                batches << dayrules::BatchSummaryLine{batch.itemName, batch.batchNo, batch.totalCost,
                                                      left.value(batch.id)};
            } catch (const std::exception &error) {
                qCInfo(lcRestaurantDay) << "batch" << batch.id << "not closed:" << error.what();
            }
        }
        SharedData &data = m_data;
        data.refreshAll();
        data.allMenuBatchesProvider().invalidate();
        if (!self)
            co_return;
        // Setting m_summary marks the day as closed: from here hasUnsavedChanges() is false. It is
        // set only after the lines and batches have been dealt with.
        m_summary = summary;
        m_batchSummary = batches;
        buildSummary();
    }, m_button);
}

// Replaces the form on the same page, so m_summary must be set before the call. The figures come
// from the summary lines alone; batches are listed below them but do not enter the revenue or
// wastage tiles.
void RestaurantCloseDaySheet::buildSummary()
{
    ui::clearLayout(m_page);
    // The form's fields are gone from the page, so no pointer to them may stay in the maps.
    m_count.clear();
    m_carry.clear();
    m_valueLeft.clear();
    addDayHead(m_page, QStringLiteral("Day Closed"), QStringLiteral("Here's what happened with today's stock."));

    const QList<dayrules::DaySummaryLine> &lines = *m_summary;
    const double waste = dayrules::wasteValueOf(lines);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    auto *revenue = new StatCard(QStringLiteral("REVENUE TODAY"), formatNaira(dayrules::revenueOf(lines)));
    revenue->setObjectName(QStringLiteral("dayRevenue"));
    auto *wastage = waste > 0 ? new StatCard(QStringLiteral("WASTAGE"), formatNaira(waste),
                                             QStringLiteral("lost to waste"), QColor::fromRgba(0xFFEF4444))
                              : new StatCard(QStringLiteral("WASTAGE"), QStringLiteral("None"),
                                             QStringLiteral("nothing lost today"), QColor::fromRgba(0xFF10B981));
    wastage->setObjectName(QStringLiteral("dayWastage"));
    // Side by side from the same top line, whether or not a tile has a note.
    tiles->addWidget(revenue, 1, Qt::AlignTop);
    tiles->addWidget(wastage, 1, Qt::AlignTop);
    m_page->addLayout(tiles);

    if (lines.isEmpty() && m_batchSummary.isEmpty()) {
        auto *empty = new EmptyState(QStringLiteral("📋"), QStringLiteral("No items were open"), QString());
        empty->setObjectName(QStringLiteral("summaryEmpty"));
        m_page->addWidget(empty, 1);
    } else {
        QVBoxLayout *list = nullptr;
        m_page->addWidget(dayScroll(QStringLiteral("daySummaryList"), &list), 1);
        bool first = true;
        for (const dayrules::DaySummaryLine &line : lines) {
            if (!first)
                list->addWidget(dayDivider());
            first = false;
            auto *entry = new QWidget;
            auto *column = new QVBoxLayout(entry);
            column->setContentsMargins(0, 2, 0, 2);
            column->setSpacing(3);
            column->addWidget(ui::label(line.itemName, QStringLiteral("dayItemName")));
            column->addWidget(ui::label(dayrules::summaryText(line), QStringLiteral("daySummaryText")));
            // The loss is units times cost price, so 2 wasted at 500 show as 1000 lost.
            if (line.wasted > 0)
                column->addWidget(ui::label(QStringLiteral("≈ ") + formatNaira(line.wasteValue) +
                                                QStringLiteral(" lost"),
                                            QStringLiteral("dayLost")));
            list->addWidget(entry);
        }
        if (!m_batchSummary.isEmpty()) {
            list->addWidget(dayCaption(QStringLiteral("NOT COUNTABLE — BATCHES CLOSED")));
            for (const dayrules::BatchSummaryLine &batch : std::as_const(m_batchSummary)) {
                auto *entry = new QWidget;
                auto *column = new QVBoxLayout(entry);
                column->setContentsMargins(0, 2, 0, 2);
                column->setSpacing(3);
                column->addWidget(ui::label(batch.itemName, QStringLiteral("dayItemName")));
                column->addWidget(ui::label(dayrules::batchSummaryText(batch), QStringLiteral("daySummaryText")));
                list->addWidget(entry);
            }
        }
        list->addStretch(1);
    }
    auto *done = new AppButton(QStringLiteral("Done"), AppButtonVariant::primary);
    done->setObjectName(QStringLiteral("daySummaryDone"));
    done->setButtonHeight(50);
    connect(done, &QPushButton::clicked, this, [this] { finish(true); });
    m_page->addWidget(done);
    // The form's button was removed with the page; m_button now has to name the one that replaced
    // it.
    m_button = done;
    setPrimaryButton(done);
    setInitialFocus(done);
    // The sheet is already on screen, so the focus is also set directly.
    done->setFocus();
}

namespace daysheets {

// Gives true when the sheet was finished by its action and false when it was left or there is no
// widget to open it from. The sheet is removed with deleteLater() because its own handler may
// still be running after finish(), for example to show the toast.
QCoro::Task<bool> openDay(QWidget *from, SharedData &data)
{
    if (!from)
        co_return false;
    auto *sheet = new RestaurantOpenDaySheet(from, data);
    const bool done = co_await sheet->open();
    sheet->deleteLater();
    co_return done;
}

// Differs from openDay() in its result: the lines are closed before the sheet is left, so leaving
// the summary without "Done" still has to count as closed. Otherwise the banner would not read the
// day again.
QCoro::Task<bool> closeDay(QWidget *from, SharedData &data)
{
    if (!from)
        co_return false;
    auto *sheet = new RestaurantCloseDaySheet(from, data);
    const bool done = co_await sheet->open();
    // Once the summary shows the day is closed, however the sheet is left.
    const bool closed = done || sheet->showsSummary();
    // The sheet's state has to be read before this point, which is why the result is kept in a
    // local.
    sheet->deleteLater();
    co_return closed;
}

} // namespace daysheets
