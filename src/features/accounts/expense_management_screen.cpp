/*
 * Shows a business's expenses for one period and lets the user add, correct and void them, and
 * manage the custom heads. reload() starts a numbered read, read() waits for it off the interface
 * thread, and takeRead() keeps the result if no newer read has begun. rebuild() then filters what
 * was read by period and search text into the rows, the total and the empty state, so typing in
 * the search needs no new read. Changes go to the store first; the rows follow when the shared
 * data reports that the expenses table changed. Permissions are taken from the current user when a
 * card is drawn and again when an action runs.
 */
#include "features/accounts/expense_management_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/card_list.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/period_tab_bar.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/accounts/accounts_fields.h"
#include "features/accounts/accounts_style.h"
#include "features/accounts/add_expense_sheet.h"
#include "features/accounts/expense_heads.h"
#include "features/accounts/expense_rules.h"
#include "features/checkout/checkout_fields.h"
#include "features/sales/sales_list_rules.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"

#include <QAction>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The words depend on whether the business has any expense at all; rebuild() makes a new widget
// when that answer changes.
EmptyState *expenseEmptyState(bool anyExpense)
{
    const expenselist::EmptyText text = expenselist::emptyText(anyExpense);
    auto *empty = new EmptyState(QStringLiteral("📝"), text.title, text.message);
    empty->setObjectName(QStringLiteral("expensesEmpty"));
    return empty;
}

// The business's own expense heads: a row per head with its remove button,
// and a field to add one. Stays open after each change.
class ManageHeadsSheet : public BottomSheet
{
public:
    ManageHeadsSheet(QWidget *from, SharedData &data) : BottomSheet(from, sheetShare::content), m_data(data)
    {
        setObjectName(QStringLiteral("manageHeadsSheet"));
        body()->setProperty("styleScope", QStringLiteral("accounts"));
        auto *layout = contentLayout();
        layout->addWidget(ui::label(QStringLiteral("Expense Categories"), QStringLiteral("sheetTitle"), body()));
        auto *intro = ui::label(QStringLiteral("Built-in categories (Rent, Salary, etc.) are always available. Add "
                                               "your own below."),
                                QStringLiteral("sheetSubtitle"), body());
        intro->setWordWrap(true);
        layout->addWidget(intro);
        m_rows = new QWidget(body());
        m_rows->setObjectName(QStringLiteral("headRows"));
        auto *rows = new QVBoxLayout(m_rows);
        rows->setContentsMargins(0, 4, 0, 4);
        rows->setSpacing(6);
        layout->addWidget(m_rows);

        auto *input = new QHBoxLayout;
        input->setSpacing(8);
        m_field = new QLineEdit(body());
        m_field->setObjectName(QStringLiteral("newHeadField"));
        m_field->setPlaceholderText(QStringLiteral("e.g. Delivery Bikes"));
        auto *add = new QPushButton(QStringLiteral("✓"), body());
        add->setObjectName(QStringLiteral("addHeadButton"));
        add->setCursor(Qt::PointingHandCursor);
        add->setFixedSize(44, 44);
        input->addWidget(m_field, 1);
        input->addWidget(add);
        layout->addLayout(input);
        setInitialFocus(m_field);

        connect(add, &QPushButton::clicked, this, [this] { addHead(); });
        connect(m_field, &QLineEdit::returnPressed, this, [this] { addHead(); });
        accountsui::capitaliseAsTyped(m_field, accountsui::Capitalise::words);
        // Changes made elsewhere while the sheet is open also redraw the rows.
        connect(&m_data.expenseHeadsProvider(), &SharedValue::changed, this, [this] { showHeads(); });
        showHeads();
    }

private:
    void showHeads()
    {
        // The read may load the list, whose change signal comes back here:
        // that inner call is left to this one.
        if (m_reading)
            return;
        // Set just around value(), so that only a signal raised by this very read is ignored; a
        // later change redraws as usual.
        m_reading = true;
        QList<ExpenseHead> heads;
        try {
            heads = m_data.expenseHeadsProvider().value();
        } catch (...) {
        }
        m_reading = false;
        // The rows are rebuilt from nothing on each call, so the "No custom categories yet." label
        // goes as soon as there is a head to show.
        ui::clearLayout(m_rows->layout());
        if (heads.isEmpty()) {
            m_rows->layout()->addWidget(
                ui::label(QStringLiteral("No custom categories yet."), QStringLiteral("headsEmpty"), m_rows));
        }
        for (const ExpenseHead &head : heads) {
            auto *row = new QFrame(m_rows);
            row->setObjectName(QStringLiteral("headRow"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(12, 6, 6, 6);
            line->addWidget(ui::label(head.icon, QStringLiteral("headIcon"), row));
            line->addWidget(ui::label(head.name, QStringLiteral("headName"), row), 1);
            auto *remove = new QPushButton(QStringLiteral("✕"), row);
            remove->setObjectName(QStringLiteral("removeHead_") + head.name);
            ui::setKind(remove, QStringLiteral("removeHead"));
            remove->setCursor(Qt::PointingHandCursor);
            remove->setToolTip(QStringLiteral("Remove"));
            // Copied because `head` refers to a loop entry that is gone by the time the button is
            // clicked.
            const QString id = head.id;
            connect(remove, &QPushButton::clicked, this, [this, id] {
                runAction(this, [this, id](QPointer<QWidget>) -> QCoro::Task<> {
                    m_data.store().deleteExpenseHead(id);
                    // After the delete and before showHeads(), so that the value asked for next is
                    // one from after the change. Expenses filed under the head keep its name, as
                    // they store the text and not the id.
                    m_data.expenseHeadsProvider().invalidate();
                    showHeads();
                    co_return;
                });
            });
            line->addWidget(remove);
            m_rows->layout()->addWidget(row);
        }
        // The constructor fills the rows before the sheet is opened, when there is nothing to
        // refit yet; later changes alter the height of the content.
        if (isOpen())
            refit();
    }

    // Shared by the ✓ button and the Return key. A name of blanks alone is ignored without a
    // message.
    void addHead()
    {
        runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> {
            const QString name = m_field->text().trimmed();
            if (name.isEmpty())
                co_return;
            const auto &business = m_data.businessProvider();
            // A head belongs to a business, so none can be made without one. The throw comes
            // before the field is cleared, and the typed name stays for another try.
            if (!business)
                throw AppError(QStringLiteral("Failed. Try again."));
            m_data.store().addExpenseHead(expenseheads::newHead(business->id, name));
            // Cleared only once the store has taken the head; if addExpenseHead() throws, the text
            // is still there.
            m_field->clear();
            m_data.expenseHeadsProvider().invalidate();
            showHeads();
        });
    }

    SharedData &m_data;
    QWidget *m_rows = nullptr;
    QLineEdit *m_field = nullptr;
    bool m_reading = false;
};

} // namespace

ExpenseManagementScreen::ExpenseManagementScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_router(args.router)
{
    build();
    // A refresh that did not touch the expenses table costs no read. m_loadedAt holds the store's
    // change counter from the start of the last reload, so a change made while that read was
    // running still counts as new.
    connect(&m_data, &SharedData::refreshed, this, [this] {
        if (m_data.store().tablesChangedSince(m_loadedAt).contains(QStringLiteral("expenses")))
            reload();
    });
    connect(&m_data, &SharedData::businessChanged, this, &ExpenseManagementScreen::reload);
    // cardOf() decides from the current user whether a card has a void button, so the cards are
    // redrawn for another user; the expenses themselves need no new read.
    connect(&m_data, &SharedData::currentUserChanged, this, [this] { m_list->refreshCards(); });
    // Must follow build(), because reload() uses the list and state widgets made there.
    reload();
}

void ExpenseManagementScreen::build()
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_page = new ScreenPage(QStringLiteral("Expense Management"), this);
    m_page->setBackVisible(true);
    connect(m_page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });
    QAction *heads = m_page->addBarAction(QStringLiteral("manageCategoriesAction"), QStringLiteral("🏷️"),
                                          QStringLiteral("Manage Categories"));
    connect(heads, &QAction::triggered, this, &ExpenseManagementScreen::manageHeads);

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("accountsColumn"));
    column->setProperty("styleScope", QStringLiteral("accounts"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(12);

    auto *add = new AppButton(QStringLiteral("+  Add New Expense"), AppButtonVariant::primary, column);
    add->setObjectName(QStringLiteral("addExpenseButton"));
    connect(add, &QPushButton::clicked, this, &ExpenseManagementScreen::openAdd);
    layout->addWidget(add);

    m_searchField = checkoutui::searchField(QStringLiteral("expenseSearch"),
                                            QStringLiteral("Search description or category…"), column);
    // Filters the expenses already read; the store is not asked again for a keystroke.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_search = text;
        rebuild();
    });
    layout->addWidget(m_searchField);

    m_tabs = new PeriodTabBar(m_period, column);
    m_tabs->setObjectName(QStringLiteral("periodTabs"));
    connect(m_tabs, &PeriodTabBar::changed, this, &ExpenseManagementScreen::setPeriod);
    layout->addWidget(m_tabs);

    m_total = ui::label(QString(), QStringLiteral("expenseTotal"), column);
    layout->addWidget(m_total);

    m_header = new QWidget(column);
    m_header->setObjectName(QStringLiteral("expenseHeader"));
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(14, 0, 14, 0);
    header->addWidget(ui::label(QStringLiteral("DESCRIPTION"), QStringLiteral("columnHead"), m_header), 1);
    header->addWidget(ui::label(QStringLiteral("AMOUNT"), QStringLiteral("columnHead"), m_header));
    layout->addWidget(m_header);

    // Rows are keyed by expense id, so two expenses with the same description and amount remain
    // separate rows. The text role gives description and amount in one line, also for
    // accessibility.
    m_model = new KeyedListModel<ExpenseRecord>(
        [](const ExpenseRecord &e) { return e.id; },
        [](const ExpenseRecord &e, int role) -> QVariant {
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                return e.description + QStringLiteral(" · ") + formatNaira(e.amount);
            return {};
        },
        {}, this);
    m_list = new CardList(QStringLiteral("expenseList"), m_model,
                          [this](const QModelIndex &index) { return cardOf(m_model->at(index.row())); }, column);
    connect(m_list, &CardList::tapped, this, [this](int row) {
        // The row number comes from the view, so it is checked against the model before at() is
        // called.
        if (row >= 0 && row < m_model->rowCount())
            openEdit(m_model->at(row));
    });
    connect(m_list, &CardList::actionTriggered, this, [this](int row, const QString &action) {
        // The name "void" has to match the one cardOf() gives the action; any other action is
        // ignored.
        if (row >= 0 && row < m_model->rowCount() && action == QLatin1String("void"))
            voidExpense(m_model->at(row));
    });
    // Built from m_emptyFor so that the flag and the words on show agree from the start. It begins
    // as true, so the first rebuild() for a business without expenses swaps in the other text.
    m_state = new ListStateView(m_list, expenseEmptyState(m_emptyFor), column);
    connect(m_state, &ListStateView::retryRequested, this, &ExpenseManagementScreen::reload);
    layout->addWidget(m_state, 1);

    m_page->setBody(new DesktopMaxWidth(column, accountsStyle::columnMaxWidth));
    m_page->showFooter(m_data, m_router);
    outer->addWidget(m_page);
}

void ExpenseManagementScreen::setPeriod(const QString &period)
{
    // Done before the comparison so that the tabs also follow a call made from code, not just a
    // click on a tab.
    m_tabs->setSelected(period);
    if (period == m_period)
        return;
    m_period = period;
    reload();
}

void ExpenseManagementScreen::reload()
{
    // Taken before the read starts. Taken afterwards, a change stored during the read would seem
    // already loaded and the refresh handler would skip it.
    m_loadedAt = m_data.store().changeCounter();
    // Each reload gets a higher number, which makes every earlier read out of date. From here
    // until takeRead() accepts this number, reading() is true.
    const quint64 generation = ++m_generation;
    const auto &business = m_data.businessProvider();
    if (!business) {
        // Without a business there is nothing to read, so an empty result is taken at once and the
        // screen does not stay in its loading state.
        takeRead(generation, {}, QString());
        return;
    }
    try {
        // Asked over the whole book and not just the period, so the empty state can tell "nothing
        // in this period" from "nothing yet".
        m_anyExpense = m_data.store().hasExpenses(business->id);
    } catch (const std::exception &) {
        m_anyExpense = true; // the period read says what went wrong
    }
    // The loading view replaces only a failure or a list that has nothing to show yet. Rows on
    // show stay until the new ones arrive, and a business already shown as empty does not flicker
    // on each refresh.
    if (m_failed || (m_read.isEmpty() && m_state->state() != ListStateView::State::empty))
        m_state->showLoading();
    read(QPointer<ExpenseManagementScreen>(this), generation, business->id, m_period);
}

// Static, with its arguments by value, because the screen may be destroyed or moved to another
// period or business while the read is waiting. The coroutine keeps its own copies and does not
// look at the members for them.
QCoro::Task<void> ExpenseManagementScreen::read(QPointer<ExpenseManagementScreen> self, quint64 generation,
                                                QString bizId, QString period)
{
    const saleslist::ReadWindow window = saleslist::periodWindow(period);
    QList<ExpenseRecord> expenses;
    QString failure;
    try {
        // `self` is used here before the coroutine is suspended; after the wait it has to be
        // tested again.
        expenses = co_await self->m_data.store().getAllExpensesOffThread(bizId, window.from, window.to);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // The screen may be gone by now, in which case the result is dropped.
    if (self)
        self->takeRead(generation, std::move(expenses), failure);
}

void ExpenseManagementScreen::takeRead(quint64 generation, QList<ExpenseRecord> expenses, const QString &failure)
{
    // Reads can finish out of order. If "month" started as 4 and "today" as 5, the result of 4 is
    // dropped whenever it comes, and reading() stays true until 5 is taken.
    if (generation != m_generation)
        return;
    // Set before rebuild(), which asks reading() whether it may leave the loading view.
    m_taken = generation;
    m_failed = !failure.isEmpty();
    m_read = std::move(expenses);
    // A failed read clears the old rows and shows a dash for the total, so figures from an earlier
    // period are not taken for this one.
    if (m_failed) {
        m_shown.clear();
        m_model->apply({});
        m_total->setText(QStringLiteral("Total: —"));
        m_header->hide();
        m_state->showFailed(QStringLiteral("The expenses could not be read: ") + failure);
        return;
    }
    rebuild();
}

void ExpenseManagementScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first showing comes after the constructor's own reload; the number given here makes that
    // earlier read out of date if it is still running.
    reload(); // "today" moves on at midnight
}

// Turns m_read into what is on show. Called after a successful read and on each change of the
// search text.
void ExpenseManagementScreen::rebuild()
{
    // Typing in the search after a failed read must not replace the error message with an empty
    // list.
    if (m_failed)
        return;
    m_shown = expenselist::shown(m_read, m_period, m_search);
    // Adds up the filtered rows, so the total follows the search as well as the period.
    m_total->setText(QStringLiteral("Total: ") + formatNaira(expenselist::total(m_shown)));
    m_model->apply(m_shown);
    m_header->setVisible(!m_shown.isEmpty());
    // A new empty state only when its words change: a keystroke makes none.
    if (m_emptyFor != m_anyExpense) {
        m_state->setEmptyState(expenseEmptyState(m_anyExpense));
        m_emptyFor = m_anyExpense;
    }
    // While the first read is still running, a keystroke would otherwise show an empty list as if
    // it were the answer. Once takeRead() has set m_taken, reading() is false and the rows are
    // shown.
    if (!(reading() && m_state->state() == ListStateView::State::loading))
        m_state->showRows(int(m_shown.size()));
}

CardContent ExpenseManagementScreen::cardOf(const ExpenseRecord &expense) const
{
    const auto &user = m_data.currentUserProvider();
    // False when nobody is signed in.
    const bool mayVoid = user && user->canVoidExpense();
    CardContent card;
    const QString sub = expense.category + QStringLiteral(" · ") + formatDate(expense.date);
    if (expense.voided) {
        // The description is typed by the user and sits inside markup here, so it is escaped:
        // "Rice <5kg" must appear as written and not be read as a tag.
        card.lines = {{QStringLiteral("<s>") + expense.description.toHtmlEscaped() + QStringLiteral("</s>"), 14,
                       theme::hint, 100, true, true, false},
                      {sub + QStringLiteral(" · voided"), 12, theme::hint, 100, false, false, false}};
        card.side = {{QStringLiteral("<s>") + formatNaira(expense.amount) + QStringLiteral("</s>"), 15, theme::hint,
                      100, true, true, false}};
        card.fill = theme::ghost;
        // Returns before the pill and the action are set, so a voided expense offers no second
        // voiding.
        return card;
    }
    card.lines = {{expense.description, 14, theme::text, 100, true, false, false},
                  {sub, 12, theme::slate, 100, false, false, false}};
    // The amount as a pill keeps the void button beside it, on one row.
    card.pill = CardPill{formatNaira(expense.amount), accountsStyle::totalFill, theme::error};
    if (mayVoid)
        card.actions = {{QStringLiteral("void"), QStringLiteral("🗑"), CardAction::Place::corner, theme::slate, 0, 0,
                         QStringLiteral("Void expense")}};
    return card;
}

void ExpenseManagementScreen::openAdd()
{
    runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> {
        // Left empty, which tells the sheet to record a new expense and not correct one.
        const std::optional<ExpenseRecord> adding;
        co_await openExpenseSheet(this, m_data, adding);
    });
}

void ExpenseManagementScreen::openEdit(const ExpenseRecord &expense)
{
    const auto &user = m_data.currentUserProvider();
    // A tap on a voided expense, or by a user without the right to edit, does nothing.
    if (expense.voided || !user || !user->canEditExpense())
        return;
    // The expense is captured by value: the reference may point into the model, whose rows can be
    // replaced while the sheet is open.
    runAction(this, [this, expense](QPointer<QWidget>) -> QCoro::Task<> {
        const std::optional<ExpenseRecord> editing = expense;
        co_await openExpenseSheet(this, m_data, editing);
    });
}

void ExpenseManagementScreen::voidExpense(const ExpenseRecord &expense)
{
    runAction(this, [this, expense](QPointer<QWidget> self) -> QCoro::Task<> {
        const QString title = expenselist::voidTitle();
        const QString message = expenselist::voidMessage(expense);
        const QString confirm = QStringLiteral("Void");
        const bool yes = co_await confirmAction(this, title, message, confirm, true);
        // The dialog can outlast the screen, so `self` is tested before any member is used.
        if (!self || !yes)
            co_return;
        // Asked again after the dialog, since the user or their rights may have changed while it
        // was open. The void is recorded under the id and name of the user who is current now.
        const auto user = m_data.currentUserProvider();
        if (!user || !user->canVoidExpense())
            co_return;
        m_data.store().voidExpense(expense.id, user->id, user->name);
        // Comes after the store's change, so the refresh can find it. The rows are not edited
        // here; the handler in the constructor reloads them when it sees the expenses table among
        // the changed ones.
        m_data.refreshChanged();
        TovraToast::show(this, QStringLiteral("Expense removed"), ToastType::Info);
    });
}

void ExpenseManagementScreen::manageHeads()
{
    runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> {
        auto *sheet = new ManageHeadsSheet(this, m_data);
        co_await sheet->open();
        // A new sheet is made for each opening and given up only after open() has finished, so it
        // stays alive for as long as the user works in it.
        sheet->deleteLater();
    });
}
