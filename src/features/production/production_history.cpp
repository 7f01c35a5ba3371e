/*
 * Lists a business's production runs as searchable cards and lets the user record a run's output,
 * delete a run or void it. reload() reads the runs from the store into m_runs, showList() filters
 * them into the model, and runCard() turns a row into a card with the actions its state allows. A
 * tapped action comes back as a row and a key and starts a coroutine through runAction. The record
 * sheet derives a unit cost from the run's materials cost and the typed fields, then writes the
 * output to the store. Dialogs and store calls can outlast the page, so code after a wait checks
 * self before touching members.
 */
#include "features/production/production_history.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/card_list.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/date_picker_sheet.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/production/production_parts.h"
#include "features/production/production_rules.h"
#include "features/production/production_style.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/inventory_item.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "shared/utils/number_text.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Shown when the business has no runs at all. The widget is made without a parent, and the list's
// state view receives it.
EmptyState *noRuns()
{
    auto *empty = new EmptyState(QStringLiteral("📜"), QStringLiteral("No production runs yet"),
                                 QStringLiteral("Every batch you produce will show up here with its full cost "
                                                "breakdown."));
    empty->setObjectName(QStringLiteral("historyEmpty"));
    return empty;
}

// Shown when there are runs but the search leaves none of them. It has its own object name, so the
// two empty cases can be told apart.
EmptyState *noRunMatches()
{
    auto *empty = new EmptyState(QStringLiteral("🔍"), QStringLiteral("No matches"),
                                 QStringLiteral("Try a different search term."));
    empty->setObjectName(QStringLiteral("historyNoMatch"));
    return empty;
}

// Builds the card from the run's state. Pending offers recording to every user and deletion to
// managers, completed offers voiding to managers, and voided offers nothing. The action keys set
// here must match the ones the list's constructor compares, or a tap does nothing.
CardContent runCard(const ProductionBatch &run, bool mayManage)
{
    using production::RunState;
    const RunState state = production::runState(run);
    CardContent card;
    // Escaped before the strike-through tags are put around it, so a product name containing < or
    // & stays text and can't become markup.
    const QString title = production::runTitle(run).toHtmlEscaped();
    if (state == RunState::voided) {
        card.fill = productionStyle::voidedFill;
        card.outline = productionStyle::voidedOutline;
        card.lines.append({QStringLiteral("<s>") + title + QStringLiteral("</s>"), 15, theme::hint, 100, true, true,
                           false});
        card.pill = CardPill{QStringLiteral("VOIDED"), productionStyle::voidedPill, theme::error};
    } else {
        // A completed run gets no fill, outline or pill here, so it keeps the defaults of
        // CardContent.
        if (state == RunState::pending) {
            card.fill = productionStyle::pendingFill;
            card.outline = productionStyle::pendingOutline;
            card.pill = CardPill{QStringLiteral("AWAITING OUTPUT"), productionStyle::pendingPill, theme::accent};
        }
        card.lines.append({title, 15, theme::text, 100, true, true, false});
    }
    card.lines.append({QStringLiteral("Batch ") + run.batchNo, 12, theme::slate});
    card.lines.append({production::costLine(run), 12, theme::text});
    if (!run.note.isEmpty())
        card.lines.append({run.note, 12, theme::slate});
    card.lines.append({production::dateLine(run), 11, theme::hint});
    // Adds one line per material with that material's total cost, so a run made from three
    // materials gets three lines below the card.
    for (const ProductionMaterialLine &line : run.materials) {
        card.below.append({production::materialLineText(line) + QStringLiteral("  ·  ") + formatNaira(line.totalCost), 12,
                           theme::ghostText});
    }
    // Deleting belongs to runs still awaiting output and voiding to completed ones, so a card
    // never carries both.
    if (state == RunState::pending) {
        card.actions.append({QStringLiteral("record"), QStringLiteral("Record Output"), CardAction::Place::end,
                             theme::white, theme::accent, 0, QStringLiteral("Record Output")});
        if (mayManage)
            card.actions.append({QStringLiteral("delete"), QStringLiteral("🗑"), CardAction::Place::corner, theme::error,
                                 0, 0, QStringLiteral("Delete (materials restocked)")});
    } else if (state == RunState::completed && mayManage) {
        card.actions.append({QStringLiteral("void"), QStringLiteral("↩"), CardAction::Place::corner, theme::error, 0, 0,
                             QStringLiteral("Void")});
    }
    return card;
}

} // namespace

// Builds the search field, the model, the card list and the state view in that order, since each
// later piece uses the earlier ones, and loads the runs last.
ProductionHistoryList::ProductionHistoryList(SharedData &data, QWidget *parent) : QWidget(parent), m_data(data)
{
    setObjectName(QStringLiteral("productionHistory"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_searchField = checkoutui::searchField(QStringLiteral("historySearch"), QStringLiteral("Search by batch no. or product…"),
                                            this);
    // Searching filters the runs already in m_runs and doesn't go back to the store, so a
    // keystroke costs no query.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_search = text;
        showList();
    });
    layout->addWidget(m_searchField);

    // Rows are identified by run id, so two runs that happened to share a batch number would still
    // be separate rows.
    m_model = new KeyedListModel<ProductionBatch>([](const ProductionBatch &r) { return r.id; },
                                                  [](const ProductionBatch &r, int role) -> QVariant {
                                                      return role == Qt::DisplayRole ? QVariant(r.batchNo) : QVariant();
                                                  },
                                                  {}, this);
    // The user is looked up each time a card is built and isn't captured, so the manager actions
    // follow whoever is signed in at that moment.
    m_list = new CardList(QStringLiteral("historyList"), m_model, [this](const QModelIndex &index) {
        const auto &user = m_data.currentUserProvider();
        return runCard(m_model->at(index.row()), user && user->canManageProductionBatches());
    });
    m_state = new ListStateView(m_list, noRuns());
    connect(m_state, &ListStateView::retryRequested, this, &ProductionHistoryList::reload);
    layout->addWidget(m_state, 1);

    connect(m_list, &CardList::actionTriggered, this, [this](int row, const QString &action) {
        // Copied out of the model, because the action goes on after this handler returns and a
        // reload meanwhile can replace the rows.
        const ProductionBatch run = m_model->at(row);
        if (action == u"record")
            recordOutput(run);
        else if (action == u"delete")
            deleteRun(run);
        else if (action == u"void")
            voidRun(run);
    });
    // Rereads only when the runs table was written since the last load, or when the store reports
    // "*" in place of a table name. Writes to other tables alone leave the list as it is.
    connect(&m_data, &SharedData::refreshed, this, [this] {
        const QStringList written = m_data.store().tablesChangedSince(m_loadedAt);
        if (written.contains(QStringLiteral("production_batches")) || written.contains(QStringLiteral("*")))
            reload();
    });
    // A change of user alters which actions a card offers but not the runs, so redrawing the cards
    // is enough.
    connect(&m_data, &SharedData::currentUserChanged, this, [this] { m_list->refreshCards(); });
    reload();
}

ProductionHistoryList::~ProductionHistoryList() = default;

// Returns the rows left after the search, not all of m_runs. It refers to the model's own rows, so
// copy them before anything that may reload.
const QList<ProductionBatch> &ProductionHistoryList::shown() const
{
    return m_model->rows();
}

// Rereads the runs and shows them. With no business selected the list is simply empty. A failed
// read clears the old runs, so stale cards can't be acted on, and the view's retry signal leads
// back here.
void ProductionHistoryList::reload()
{
    const auto &business = m_data.businessProvider();
    // Taken before the queries. A write that lands while they run then counts as newer than this
    // load and causes another one; taken afterwards, it could be missed.
    m_loadedAt = m_data.store().changeCounter();
    try {
        if (business) {
            AppDatabase &store = m_data.store();
            // The first query is limited to pageSize and the second is given no limit, so a run
            // still awaiting output can be listed even when newer runs fill the page.
            m_runs = production::mergedRuns(store.getProductionBatches(business->id, pageSize),
                                            store.getPendingProductionBatches(business->id));
        } else {
            m_runs.clear();
        }
    } catch (const std::exception &error) {
        m_runs.clear();
        m_model->apply({});
        // Nothing is left to search after a failed read. showList() brings the field back once a
        // load finds runs.
        m_searchField->hide();
        m_state->showFailed(QStringLiteral("The production runs could not be read: ") + QString::fromUtf8(error.what()));
        return;
    }
    showList();
}

void ProductionHistoryList::showList()
{
    // Depends on all runs, not on the matches. Hiding the field when a search finds nothing would
    // leave the user no way to clear the text.
    m_searchField->setVisible(!m_runs.isEmpty());
    m_model->apply(production::historyRows(m_runs, m_search));
    m_list->refreshCards();
    // Chosen before showRows() gets the count, so that a count of zero shows the right message.
    // With 12 runs and no match, m_runs isn't empty and the "No matches" text is used.
    m_state->setEmptyState(m_runs.isEmpty() ? noRuns() : noRunMatches());
    m_state->showRows(m_model->rowCount());
}

void ProductionHistoryList::recordOutput(const ProductionBatch &run)
{
    // The run is captured by value because the caller's copy is a local that is gone long before
    // the sheet closes. deleteRun() and voidRun() do the same.
    runAction(m_list, [this, run](QPointer<QWidget>) -> QCoro::Task<> {
        // The sheet's result is dropped, since save() writes the output and refreshes the shared
        // data itself before it finishes.
        auto *sheet = new RecordOutputSheet(this, m_data, run);
        (void)co_await sheet->open();
        sheet->deleteLater();
    });
}

void ProductionHistoryList::deleteRun(const ProductionBatch &run)
{
    runAction(m_list, [this, run](QPointer<QWidget> self) -> QCoro::Task<> {
        const QString title = QStringLiteral("Delete this run?");
        const QString message = production::deleteQuestion(run);
        const QString confirm = QStringLiteral("Delete");
        const bool yes = co_await confirmAction(this, title, message, confirm, true);
        // The widget may have been destroyed while the question was open. The QPointer is then
        // null and neither m_data nor the list may be used.
        if (!self || !yes)
            co_return;
        // Asked of the service first: a run completed on another computer
        // is not deleted here (the sentence is the toast).
        try {
            co_await m_data.store().deleteProductionRun(run.id);
        } catch (...) {
            // A refusal usually means this list is out of date, so it is reread to show the run as
            // it now stands. The error is then thrown on, so that the user still sees the reason.
            if (self) {
                m_data.refreshChanged();
                reload();
            }
            throw;
        }
        // The deletion has already gone through at this point; only the redraw is skipped when the
        // page is gone.
        if (!self)
            co_return;
        m_data.refreshChanged();
        reload();
    });
}

void ProductionHistoryList::voidRun(const ProductionBatch &run)
{
    runAction(m_list, [this, run](QPointer<QWidget> self) -> QCoro::Task<> {
        const QString title = QStringLiteral("Void this production run?");
        const QString message = production::voidQuestion(run);
        const QString confirm = QStringLiteral("Void");
        const bool yes = co_await confirmAction(this, title, message, confirm, true);
        if (!self || !yes)
            co_return;
        // Looked up after the confirmation, so the void is recorded under the user signed in at
        // that moment. Without a user, the id and name are passed as empty strings.
        const auto &user = m_data.currentUserProvider();
        try {
            // This call isn't awaited, so the page can't close between the check of self above and
            // the refresh below.
            m_data.store().voidProductionBatch(run.id, user ? user->id : QString(), user ? user->name : QString());
        } catch (const AppError &) {
            // An AppError already carries a sentence meant for the user and passes unchanged;
            // anything else is replaced by a general one.
            throw;
        } catch (...) {
            throw AppError(QStringLiteral("Failed to void this run."));
        }
        m_data.refreshChanged();
        reload();
    });
}

// --- the page ---------------------------------------------------------------------

ProductionHistoryScreen::ProductionHistoryScreen(SharedData &data, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("productionHistoryScreen"));
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("prColumn"));
    auto *layout = new QVBoxLayout(column);
    // There is no bottom margin, so the list runs down to the edge of the page.
    layout->setContentsMargins(16, 16, 16, 0);
    m_history = new ProductionHistoryList(data, column);
    layout->addWidget(m_history, 1);
    prodparts::page(this, QStringLiteral("Production History"), data, column);
}

// --- Record Output ------------------------------------------------------------------

RecordOutputSheet::RecordOutputSheet(QWidget *from, SharedData &data, const ProductionBatch &run)
    : BottomSheet(from, 0.9), m_data(data), m_run(run), m_made(nowLocal())
{
    setObjectName(QStringLiteral("recordOutputSheet"));
    watchFields(true);
    QVBoxLayout *column = prodparts::sheetColumn(this);
    QWidget *host = column->parentWidget();
    column->addWidget(ui::label(QStringLiteral("Record Output — ") + run.finishedItemName, QStringLiteral("sheetTitle"),
                                host));
    column->addWidget(ui::label(QStringLiteral("Batch ") + run.batchNo, QStringLiteral("prSubtitle"), host));
    column->addWidget(prodparts::note(QStringLiteral("How many came out of this run? This is when the finished-product "
                                                     "stock updates."),
                                      host));
    column->addWidget(ui::label(QStringLiteral("Materials used: ") + formatNaira(run.materialsCost),
                                QStringLiteral("prSubtitle"), host));

    column->addWidget(ui::label(QStringLiteral("Quantity produced"), QStringLiteral("prSection"), host));
    m_qty = prodparts::field(QStringLiteral("outputQty"), QStringLiteral("Quantity produced"), host, true);
    column->addWidget(m_qty);
    column->addWidget(ui::label(QStringLiteral("Labor / other cost"), QStringLiteral("prSection"), host));
    m_otherCost = prodparts::moneyField(QStringLiteral("outputOtherCost"), QStringLiteral("Labor / other cost (optional)"),
                                        host);
    // A cost entered when the run was started is offered again. Zero leaves the field empty, so
    // its hint stays visible.
    if (run.otherCost > 0)
        m_otherCost->setText(amountFieldText(run.otherCost));
    column->addWidget(m_otherCost);

    column->addWidget(ui::label(QStringLiteral("Cost per unit"), QStringLiteral("prSection"), host));
    m_unitCost = prodparts::moneyField(QStringLiteral("outputUnitCost"), QStringLiteral("Cost per unit"), host, true);
    column->addWidget(m_unitCost);
    column->addWidget(prodparts::note(QStringLiteral("Computed from materials + other cost — becomes this product's cost "
                                                     "price. Adjust if needed."),
                                      host));

    column->addWidget(ui::label(QStringLiteral("Selling price"), QStringLiteral("prSection"), host));
    m_price = prodparts::moneyField(QStringLiteral("outputPrice"), QStringLiteral("Selling price"), host);
    // Starts from the product's current selling price. If the product isn't in the loaded
    // inventory or has no price above zero, the field stays empty.
    for (const InventoryItem &item : m_data.inventoryProvider().value()) {
        if (item.id == run.finishedItemId && item.sellingPrice > 0)
            m_price->setText(amountFieldText(item.sellingPrice));
    }
    column->addWidget(m_price);
    column->addWidget(prodparts::note(QStringLiteral("Confirm or update what this product sells for."), host));

    column->addWidget(ui::label(QStringLiteral("Manufacture date"), QStringLiteral("prSection"), host));
    m_madeRow = new QPushButton(host);
    m_madeRow->setObjectName(QStringLiteral("dateRow"));
    m_madeRow->setAccessibleName(QStringLiteral("Manufacture date"));
    m_madeRow->setAutoDefault(false);
    column->addWidget(m_madeRow);
    column->addWidget(ui::label(QStringLiteral("Expiry date (optional)"), QStringLiteral("prSection"), host));
    auto *expiryRow = new QHBoxLayout;
    m_expiryRow = new QPushButton(host);
    m_expiryRow->setObjectName(QStringLiteral("dateRow"));
    m_expiryRow->setAccessibleName(QStringLiteral("Expiry date (optional)"));
    m_expiryRow->setAutoDefault(false);
    expiryRow->addWidget(m_expiryRow, 1);
    m_expiryClear = new QPushButton(QStringLiteral("✕"), host);
    m_expiryClear->setObjectName(QStringLiteral("expiryClear"));
    m_expiryClear->setAccessibleName(QStringLiteral("Clear expiry date"));
    m_expiryClear->setAutoDefault(false);
    expiryRow->addWidget(m_expiryClear);
    column->addLayout(expiryRow);
    // Must come after all three date buttons exist, because showDates() writes to each of them.
    showDates();

    column->addStretch(1);
    // The buttons stay under the form, which scrolls above them on a short
    // window: saving is never below the fold.
    m_save = new AppButton(QStringLiteral("Save && Update Stock"), AppButtonVariant::accent, body());
    m_save->setObjectName(QStringLiteral("outputSave"));
    m_save->setButtonHeight(46);
    contentLayout()->addSpacing(6);
    contentLayout()->addWidget(m_save);
    contentLayout()->addWidget(prodparts::cancelButton(this, body()));
    setPrimaryButton(m_save);
    setInitialFocus(m_qty);

    // Connected after the fields are filled: the other cost is preset before m_unitCost exists,
    // and recomputeCost() writes to m_unitCost. Moving the cursor in either field recomputes too,
    // so a unit cost adjusted by hand lasts only until one of these two fields is used again.
    for (QLineEdit *input : {static_cast<QLineEdit *>(m_qty), static_cast<QLineEdit *>(m_otherCost)}) {
        connect(input, &QLineEdit::textChanged, this, &RecordOutputSheet::recomputeCost);
        connect(input, &QLineEdit::cursorPositionChanged, this, &RecordOutputSheet::recomputeCost);
    }
    connect(m_save, &QPushButton::clicked, this, &RecordOutputSheet::save);
    connect(m_expiryClear, &QPushButton::clicked, this, [this] {
        m_expiry.reset();
        showDates();
    });
    connect(m_madeRow, &QPushButton::clicked, this, [this] {
        runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
            const QDate today = nowLocal().date();
            // Offers the last 365 days up to today, so a future manufacture date isn't on offer.
            // Today is read on each click, which keeps the range right for a sheet left open past
            // midnight.
            const auto picked = co_await pickDate(this, m_made.date(), today.addDays(-365), today);
            if (!self || !picked)
                co_return;
            // A picked day carries no clock time, so it replaces the time of opening that m_made
            // started with.
            m_made = DateTime::fromDate(*picked);
            showDates();
        });
    });
    connect(m_expiryRow, &QPushButton::clicked, this, [this] {
        runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
            const QDate today = nowLocal().date();
            // Without an expiry date yet, the picker opens 90 days ahead. Its range starts today
            // and ends 1825 days on, which is five times 365 and so a day or two short of five
            // calendar years.
            const QDate initial = m_expiry.value_or(today.addDays(90));
            const auto picked = co_await pickDate(this, initial, today, today.addDays(1825));
            if (!self || !picked)
                co_return;
            m_expiry = *picked;
            showDates();
        });
    });
}

// Uses the materials cost stored with the run and the raw text of both fields, and overwrites
// whatever the unit cost field holds.
void RecordOutputSheet::recomputeCost()
{
    m_unitCost->setText(production::costPerUnitText(m_run.materialsCost, m_qty->text(), m_otherCost->text()));
}

// Call this after every change to m_made or m_expiry, because the buttons don't follow the values
// by themselves. The clear button shows only while there is an expiry date to clear.
void RecordOutputSheet::showDates()
{
    m_madeRow->setText(formatDate(m_made) + QStringLiteral("   📅"));
    m_expiryRow->setText((m_expiry ? formatDate(DateTime::fromDate(*m_expiry)) : QStringLiteral("No expiry date"))
                         + QStringLiteral("   📅"));
    m_expiryClear->setVisible(m_expiry.has_value());
}

// Checks the quantity, gathers the fields and records the output. The sheet closes only on
// success; after an error the typed values are still there for another try.
void RecordOutputSheet::save()
{
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            // Empty or unreadable text becomes 0 and is refused by the check below, before
            // anything is written.
            const int qty = digitsNumber(m_qty->text()).value_or(0);
            if (qty <= 0)
                throw AppError(QStringLiteral("Enter how many were produced"));
            AppDatabase::ProductionOutput output;
            output.qtyProduced = qty;
            output.otherCost = production::decimalField(m_otherCost->text());
            // Read from the field and not computed again, so a cost adjusted by hand is what gets
            // saved.
            output.costPerUnit = production::decimalField(m_unitCost->text());
            output.sellingPrice = production::decimalField(m_price->text());
            if (m_expiry)
                output.expiryDate = DateTime::fromDate(*m_expiry);
            output.manufactureDate = m_made;
            output.locationId = prodparts::runLocation(m_data);
            // Asked of the service first: an output recorded on another
            // computer (or a run deleted there) adds nothing here.
            try {
                co_await m_data.store().recordProductionOutput(m_run.id, output);
            } catch (const AppError &) {
                // The refusal may come from a change made elsewhere, so the shared data is
                // refreshed, provided the sheet still exists.
                if (self)
                    m_data.refreshChanged();
                throw;
            } catch (...) {
                throw AppError(QStringLiteral("Failed."));
            }
            if (!self)
                co_return;
            // Refreshed before the sheet closes, so the pages behind it can show the new stock
            // when they reappear.
            m_data.refreshChanged();
            finish(true);
            // The sheet is still usable after finish(): recordOutput() disposes of it with
            // deleteLater(), which waits for the event loop.
            TovraToast::show(this, m_run.finishedItemName + QStringLiteral(" stock updated!"), ToastType::Success);
            co_return;
        },
        m_save);
}
