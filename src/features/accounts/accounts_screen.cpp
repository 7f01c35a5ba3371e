/*
 * Shows a period's profit and loss, its ledger and the suppliers, and lets permitted users void
 * records and edit or delete suppliers. rebuildPage chooses between a locked and an open page; for
 * the open one, reload starts a read that queries the store and works out figures and ledger on a
 * worker. takeRead keeps the result and redraws, unless a newer read has begun. Filter and search
 * only pick again from the result held, while suppliers come straight from the shared data. A
 * refreshed signal starts a new read only when a table the books depend on has changed.
 */
#include "features/accounts/accounts_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/on_worker.h"
#include "core/widgets/period_tab_bar.h"
#include "core/widgets/product_grid.h"
#include "core/widgets/pull_refresh.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/accounts/accounts_fields.h"
#include "features/accounts/accounts_rules.h"
#include "features/accounts/accounts_style.h"
#include "features/accounts/ledger_line.h"
#include "features/accounts/supplier_sheet.h"
#include "features/checkout/checkout_fields.h"
#include "features/sales/sales_list_rules.h"
#include "shared/models/app_user.h"
#include "core/storage/money_books.h"
#include "shared/models/business.h"
#include "shared/models/sale.h"
#include "shared/models/server_records.h"
#include "shared/utils/helpers.h"

#include <QAction>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The tables whose writes change what the screen read for its period.
const QStringList &booksTables()
{
    // The refreshed handler reloads only when one of these names is among the changed tables. If
    // the read comes to use another table, its name has to be added, or the page would keep old
    // figures after a write to it.
    static const QStringList tables{QStringLiteral("sales"),          QStringLiteral("income"),
                                    QStringLiteral("expenses"),       QStringLiteral("pos_transactions"),
                                    QStringLiteral("device_returns"), QStringLiteral("product_returns")};
    return tables;
}

// The key of each entry's line: its record (an income and an expense may
// share an id; lines without a record, the refunds taken off debts, are
// told apart by their order), so a line in view stays across a keystroke
// and a change of the period alike.
QStringList lineKeys(const QList<accounts::LedgerEntry> &entries)
{
    QStringList keys;
    keys.reserve(entries.size());
    QHash<QString, int> seen;
    seen.reserve(entries.size());
    for (const accounts::LedgerEntry &entry : entries) {
        // The prefix keeps an income and an expense with one id apart, and a repeat gets the
        // number of those before it. Three expense lines without an id become "e", "e#1" and
        // "e#2".
        QString key = (entry.income ? QLatin1Char('i') : QLatin1Char('e')) + entry.id;
        int &before = seen[key];
        if (before > 0)
            key += QLatin1Char('#') + QString::number(before);
        ++before;
        keys << std::move(key);
    }
    return keys;
}

QPushButton *smallButton(const QString &text, const QString &objectName, const QString &kind, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    ui::setKind(button, kind);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// What a read of the period gives: its figures and its whole ledger, at the
// location in scope when it was read.
struct AccountsScreen::Read
{
    // Filled on the worker, then held through a pointer to const, so the screen reads it without a
    // lock. A new read replaces the whole object and does not alter the old one.
    accounts::Figures figures;
    accounts::LedgerIndex ledger;
    // Each entry's line key, by its place in the ledger.
    QStringList keys;
};

// args.data is dereferenced here, so it must not be null and must outlive the screen. The router
// may be null and is tested before a route is pushed.
AccountsScreen::AccountsScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_router(args.router)
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The page lives in a holder of its own, so rebuildPage can take one page out and put another
    // in while the screen's outer layout stays as it is.
    m_holder = new QWidget(this);
    auto *holder = new QVBoxLayout(m_holder);
    holder->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_holder);

    connect(&m_data, &SharedData::currentUserChanged, this, &AccountsScreen::rebuildPage);
    // The card is redrawn at once because the new business may have other modules, which decides
    // whether the POS line is there. The figures themselves need the read that follows.
    connect(&m_data, &SharedData::businessChanged, this, [this] {
        if (!m_locked) {
            showFigures();
            reload();
        }
    });
    // The figures and the ledger are worked out for a location with the read.
    connect(&m_data, &SharedData::effectiveLocationChanged, this, &AccountsScreen::reload);
    connect(&m_data, &SharedData::refreshed, this, [this] {
        if (m_locked)
            return;
        // m_loadedAt is the store's counter from the start of the last reload, so this names what
        // was written since then. One matching table is enough, as a reload reads everything
        // again.
        const QStringList changed = m_data.store().tablesChangedSince(m_loadedAt);
        for (const QString &table : booksTables()) {
            if (changed.contains(table)) {
                reload();
                return;
            }
        }
    });
    connect(&m_data.suppliersProvider(), &SharedValue::changed, this, [this] {
        if (!m_locked)
            showSuppliers();
    });
    // Batches enter the figures for a restaurant only, the same test read() makes, so for other
    // businesses a change here would start a read with nothing new in it.
    connect(&m_data.allMenuBatchesProvider(), &SharedValue::changed, this, [this] {
        const auto &business = m_data.businessProvider();
        if (!m_locked && business && business->type == QLatin1String("restaurant"))
            reload();
    });
    rebuildPage();
}

AccountsScreen::~AccountsScreen() = default;

void AccountsScreen::rebuildPage()
{
    const bool locked = !accounts::mayOpen(m_data.currentUserProvider());
    // The page is made again only when the user's access turns from locked to open or back.
    // Otherwise the widgets stay, with the scroll place and typed searches, and only the parts
    // that depend on the user's rights are drawn again.
    if (m_built && locked == m_locked) {
        if (!m_locked) {
            showLedger(); // who may void changed
            showSuppliers();
        }
        return;
    }
    m_built = true;
    m_locked = locked;
    // deleteLater leaves the old widgets alive until the event loop runs, so each member pointing
    // into the page is cleared now. The show functions take a null member to mean that there is no
    // open page and return, which matters when a signal arrives while the page is locked.
    if (m_page) {
        m_page->hide();
        m_holder->layout()->removeWidget(m_page);
        m_page->deleteLater();
        m_page = nullptr;
        m_tabs = nullptr;
        m_pnlRows = nullptr;
        m_pnlValues.clear();
        m_pnlNames.clear();
        m_net = nullptr;
        m_filterChips.clear();
        m_ledgerSearch = nullptr;
        m_ledger = nullptr;
        m_ledgerRows = nullptr;
        m_ledgerEmpty = nullptr;
        m_supplierField = nullptr;
        m_suppliers = nullptr;
    }
    if (m_locked) {
        buildLocked();
        return;
    }
    // buildOpen draws from whatever read is held, so the page has content before the new read
    // arrives.
    buildOpen();
    reload();
}

void AccountsScreen::buildLocked()
{
    m_page = new ScreenPage(QStringLiteral("Accounts"), m_holder);
    m_page->setBackVisible(true);
    connect(m_page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });
    auto *lock = new EmptyState(QStringLiteral("🔒"), QStringLiteral("Access Restricted"),
                                QStringLiteral("Ask the business owner to grant you access."));
    lock->setObjectName(QStringLiteral("accountsLocked"));
    m_page->setBody(ScreenPage::centred(lock));
    m_holder->layout()->addWidget(m_page);
}

void AccountsScreen::buildOpen()
{
    m_page = new ScreenPage(QStringLiteral("Accounts"), m_holder);
    m_page->setBackVisible(true);
    connect(m_page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });
    QAction *manage = m_page->addBarAction(QStringLiteral("manageExpensesAction"), QStringLiteral("Manage Expenses"));
    if (QToolButton *button = m_page->barButton(manage)) {
        // A text action rather than an emoji: the area's rule gives it its size and amber.
        button->setProperty("styleScope", QStringLiteral("accounts"));
        button->setProperty("barText", true);
    }
    connect(manage, &QAction::triggered, this, [this] {
        if (m_router)
            m_router->push(QStringLiteral("/expenses"));
    });

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("accountsColumn"));
    column->setProperty("styleScope", QStringLiteral("accounts"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 24);
    layout->setSpacing(12);

    // The tabs start from m_period, as the chips below start from m_filter, so a page made again
    // opens on the period and filter chosen before.
    m_tabs = new PeriodTabBar(m_period, column);
    m_tabs->setObjectName(QStringLiteral("periodTabs"));
    connect(m_tabs, &PeriodTabBar::changed, this, &AccountsScreen::setPeriod);
    layout->addWidget(m_tabs);

    // The profit-and-loss card.
    auto *card = new QFrame(column);
    card->setObjectName(QStringLiteral("pnlCard"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(18, 16, 18, 16);
    cardLayout->setSpacing(8);
    // Left empty for showFigures to fill. It has to be in the card's layout before that, because
    // the labels are given its parentWidget() as their parent.
    m_pnlRows = new QVBoxLayout;
    m_pnlRows->setSpacing(8);
    cardLayout->addLayout(m_pnlRows);
    auto *divider = new QFrame(card);
    divider->setObjectName(QStringLiteral("pnlDivider"));
    divider->setFixedHeight(1);
    cardLayout->addWidget(divider);
    auto *netRow = new QHBoxLayout;
    netRow->addWidget(ui::label(QStringLiteral("NET PROFIT"), QStringLiteral("pnlNetLabel"), card));
    netRow->addStretch(1);
    m_net = ui::label(QString(), QStringLiteral("pnlNetProfit"), card);
    netRow->addWidget(m_net);
    cardLayout->addLayout(netRow);
    layout->addWidget(card);

    // The ledger's filter and search.
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    // The object name, "filter_" and the key, is more than a style hook: setFilter finds the
    // chosen chip by it.
    for (const QString &key : accounts::filterKeys()) {
        auto *chip = smallButton(accounts::filterLabel(key), QStringLiteral("filter_") + key,
                                 QStringLiteral("filterChip"), column);
        chip->setCheckable(true);
        chip->setChecked(key == m_filter);
        connect(chip, &QPushButton::clicked, this, [this, key] { setFilter(key); });
        chips->addWidget(chip);
        m_filterChips << chip;
    }
    chips->addStretch(1);
    layout->addLayout(chips);
    m_ledgerSearch = checkoutui::searchField(QStringLiteral("ledgerSearch"),
                                             QStringLiteral("Search description or category…"), column);
    connect(m_ledgerSearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_search = text;
        showLedger();
    });
    layout->addWidget(m_ledgerSearch);
    m_ledger = new QFrame(column);
    m_ledger->setObjectName(QStringLiteral("ledgerPanel"));
    auto *ledgerLayout = new QVBoxLayout(m_ledger);
    ledgerLayout->setContentsMargins(0, 4, 0, 4);
    ledgerLayout->setSpacing(0);
    // One line per entry, made as it comes into view of the page.
    m_ledgerRows = new ProductGrid(rowListDelegate(accountsStyle::ledgerLineHeight, 0), m_ledger);
    m_ledgerRows->setObjectName(QStringLiteral("ledgerRows"));
    ledgerLayout->addWidget(m_ledgerRows);
    m_ledgerEmpty = new EmptyState(QStringLiteral("📊"), QStringLiteral("No records"),
                                   QStringLiteral("No financial records for this period."), std::nullopt, {}, m_ledger);
    m_ledgerEmpty->setObjectName(QStringLiteral("ledgerEmpty"));
    m_ledgerEmpty->hide();
    ledgerLayout->addWidget(m_ledgerEmpty);
    layout->addWidget(m_ledger);

    // The way to the reports.
    auto *reports = new QPushButton(column);
    reports->setObjectName(QStringLiteral("reportsCard"));
    reports->setCursor(Qt::PointingHandCursor);
    auto *reportsRow = new QHBoxLayout(reports);
    reportsRow->setContentsMargins(16, 14, 16, 14);
    reportsRow->addWidget(ui::label(QStringLiteral("📄"), QStringLiteral("reportsIcon"), reports));
    auto *reportsText = new QVBoxLayout;
    reportsText->setSpacing(2);
    reportsText->addWidget(ui::label(QStringLiteral("Financial Reports"), QStringLiteral("reportsTitle"), reports));
    reportsText->addWidget(ui::label(QStringLiteral("Sales, P&L, Cash Flow — generate & share PDFs"),
                                     QStringLiteral("reportsLine"), reports));
    reportsRow->addLayout(reportsText, 1);
    reportsRow->addWidget(ui::label(QStringLiteral("Open →"), QStringLiteral("reportsTag"), reports));
    // The labels lie over the button and would otherwise be what the mouse hits. Letting the
    // events through makes the whole card press and hover as one button.
    for (QLabel *l : reports->findChildren<QLabel *>())
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A QPushButton takes its size hint from its own text and icon, not from a layout put on it,
    // so without a set height the card would be too low for its two lines.
    reports->setMinimumHeight(72);
    connect(reports, &QPushButton::clicked, this, [this] {
        if (m_router)
            m_router->push(QStringLiteral("/reports"));
    });
    layout->addWidget(reports);

    // The suppliers.
    auto *supplierHead = new QHBoxLayout;
    supplierHead->addWidget(ui::label(QStringLiteral("Suppliers"), QStringLiteral("sectionTitle"), column));
    supplierHead->addStretch(1);
    auto *add = smallButton(QStringLiteral("+ Add"), QStringLiteral("addSupplierButton"), QStringLiteral("textAction"),
                            column);
    connect(add, &QPushButton::clicked, this, [this] { editSupplier(std::nullopt); });
    supplierHead->addWidget(add);
    layout->addLayout(supplierHead);
    m_supplierField = checkoutui::searchField(QStringLiteral("supplierSearch"), QStringLiteral("Search suppliers…"),
                                              column);
    connect(m_supplierField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_supplierSearch = text;
        showSuppliers();
    });
    layout->addWidget(m_supplierField);
    m_suppliers = new QWidget(column);
    m_suppliers->setObjectName(QStringLiteral("supplierCards"));
    auto *supplierLayout = new QVBoxLayout(m_suppliers);
    supplierLayout->setContentsMargins(0, 0, 0, 0);
    supplierLayout->setSpacing(10);
    layout->addWidget(m_suppliers);
    layout->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("accountsScroll"));
    scroll->setProperty("styleScope", QStringLiteral("accounts"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(new DesktopMaxWidth(column, accountsStyle::columnMaxWidth));
    // The page is made again for another user: its keys go with it.
    addPullToRefresh(m_page, scroll, [this] { m_data.refreshAll(); });
    m_page->setBody(scroll);
    m_page->showFooter(m_data, m_router);
    m_holder->layout()->addWidget(m_page);

    // All three are drawn before any read of this page has finished. Without a read held they show
    // zeros and the empty ledger.
    showFigures();
    showLedger();
    showSuppliers();
}

void AccountsScreen::setPeriod(const QString &period)
{
    if (m_tabs)
        m_tabs->setSelected(period);
    // Choosing the period already shown sets the tab but starts no read.
    if (period == m_period)
        return;
    // m_read is left in place, so the former period's figures stay in view until the new read is
    // taken.
    m_period = period;
    reload();
}

void AccountsScreen::setFilter(const QString &filter)
{
    m_filter = filter;
    // A click toggles a checkable button by itself, so every chip is set again: pressing the
    // chosen one would otherwise leave it unchecked while its filter still applies.
    for (QPushButton *chip : m_filterChips)
        chip->setChecked(chip->objectName() == QStringLiteral("filter_") + filter);
    showLedger();
}

void AccountsScreen::reload()
{
    if (m_locked)
        return;
    // Taken before the read starts. A write that lands while the read runs is then later than this
    // mark, so the next refreshed signal reads again; a mark taken at the end would hide that
    // write.
    m_loadedAt = m_data.store().changeCounter();
    // Each reload takes the next number and hands it to its read. If read 7 is still running when
    // the user changes the period, read 8 begins and the result of 7 is dropped when it comes.
    const quint64 generation = ++m_generation;
    const auto &business = m_data.businessProvider();
    // Without a business there is nothing to query. The empty result goes through takeRead all the
    // same, so an earlier business's figures and an earlier failure are cleared.
    if (!business) {
        takeRead(generation, nullptr, QString());
        return;
    }
    // A QCoro task starts at once and goes on after its Task object is dropped, so nothing waits
    // here; the result comes back through takeRead.
    read(QPointer<AccountsScreen>(this), generation, business->id, m_period);
}

// The parameters are taken by value so the coroutine keeps its own copies across each wait. self
// becomes null when the screen is deleted, which can happen during any co_await, so it is tested
// after each one before the screen is used again.
QCoro::Task<void> AccountsScreen::read(QPointer<AccountsScreen> self, quint64 generation, QString bizId,
                                       QString period)
{
    // The window limits what the two queries fetch; the rules still get the period itself and test
    // the records against it.
    const saleslist::ReadWindow window = saleslist::periodWindow(period);
    std::shared_ptr<const Read> done;
    QString failure;
    try {
        AppDatabase &store = self->m_data.store();
        QList<Sale> sales = co_await store.getSalesOffThread(bizId, window.from, window.to);
        if (!self)
            co_return;
        MoneyBooks books = co_await store.getMoneyBooksOffThread(bizId, window.from, window.to);
        if (!self)
            co_return;
        // The figures and the ledger are worked out on the worker too, for
        // the location in scope now; the records are freed there.
        QList<MenuBatchValue> batches;
        const auto &business = self->m_data.businessProvider();
        if (business && business->type == QLatin1String("restaurant"))
            batches = self->m_data.allMenuBatchesProvider().current();
        // The location is copied after both queries have finished, so one chosen while they ran is
        // the one used. A change after this point starts its own reload.
        const std::optional<QString> location = self->m_data.effectiveLocationIdProvider();
        // The lists are moved in and the location and period copied, so the worker touches neither
        // the screen nor the shared data. The lambda is mutable because it moves its captures out
        // again below.
        auto work = [sales = std::move(sales), books = std::move(books), batches = std::move(batches), location,
                     period]() mutable {
            auto out = std::make_shared<Read>();
            // The figures must come before the ledger: they read the whole of books, and the
            // ledger's first argument moves books.income out of it.
            out->figures = accounts::figures(sales, books, batches, location, period);
            // The ledger is built without filter or search, so pick can answer each later choice
            // from this one list. Refunds taken off debts join the expenses here as they do in the
            // figures, which keeps the two in agreement.
            out->ledger = accounts::ledgerIndex(accounts::ledger(
                accounts::atLocationOf(std::move(books.income), location),
                accounts::atLocationOf(books.expenses + books.refundsOffDebts, location), period,
                QStringLiteral("all"), QString()));
            out->keys = lineKeys(out->ledger.all);
            // Locals are destroyed when the lambda returns, still on the worker. Left as captures,
            // the lists would live as long as the work object does.
            const QList<Sale> used = std::move(sales);
            const MoneyBooks read = std::move(books);
            return std::shared_ptr<const Read>(std::move(out));
        };
        done = co_await onWorker(std::move(work));
    } catch (const std::exception &error) {
        // An exception leaves done null, so takeRead gets a message and no read: the card shows
        // the failure and the ledger is empty.
        failure = QString::fromUtf8(error.what());
    }
    if (self)
        self->takeRead(generation, std::move(done), failure);
}

void AccountsScreen::takeRead(quint64 generation, std::shared_ptr<const Read> read, const QString &failure)
{
    // A newer reload has begun, so neither this result nor its failure may be shown: it can belong
    // to another period, location or business.
    if (generation != m_generation)
        return;
    m_taken = generation;
    m_failure = failure;
    m_read = std::move(read);
    // The user may have lost access while the read ran. The result is kept, but there is no open
    // page to draw it on.
    if (m_locked)
        return;
    showFigures();
    showLedger();
}

const accounts::LedgerEntry &AccountsScreen::shownEntry(int line) const
{
    return m_read->ledger.all.at(m_shown.at(line));
}

void AccountsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A read begun by the constructor may still be running when the screen is first shown; this
    // one then takes its place by the generation number.
    reload(); // "today" moves on at midnight
}

void AccountsScreen::showFigures()
{
    if (!m_pnlRows)
        return;
    if (!m_failure.isEmpty()) {
        ui::clearLayout(m_pnlRows);
        m_pnlValues.clear();
        // The names go too, not just the labels. If they stayed, the next good read could find the
        // same names and write its figures by index into an empty m_pnlValues.
        m_pnlNames.clear();
        auto *failed = ui::label(QStringLiteral("The figures could not be read: ") + m_failure,
                                 QStringLiteral("pnlFailed"), m_pnlRows->parentWidget());
        failed->setWordWrap(true);
        m_pnlRows->addWidget(failed);
        m_net->setText(QStringLiteral("—"));
        return;
    }
    const auto &business = m_data.businessProvider();
    // Zeros stand in until the first read is taken, which shows a net profit of "+₦0".
    const accounts::Figures figures = m_read ? m_read->figures : accounts::Figures{};
    const bool posModule = business && business->modules.contains(QStringLiteral("pos"));
    const QList<accounts::PnlLine> lines = accounts::pnlLines(figures, posModule);
    QStringList names;
    names.reserve(lines.size());
    for (const accounts::PnlLine &line : lines)
        names << line.name;
    // Equal names in equal order mean the same rows, so labels are reused and the card does not
    // flicker or lay itself out again. When Other Income goes from 0 to 500 its name joins the
    // list and the rows are made anew.
    if (names == m_pnlNames) {
        // The same lines: only their figures change.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            m_pnlValues.at(i)->setText(lines.at(i).value);
            ui::setKind(m_pnlValues.at(i), lines.at(i).income ? QStringLiteral("income") : QStringLiteral("cost"));
        }
    } else {
        showPnlLines(lines);
        m_pnlNames = std::move(names);
    }
    m_net->setText(accounts::signedNaira(figures.netProfit));
    // The colour follows the sign alone: a net of exactly 0 is shown as income, like its plus.
    ui::setKind(m_net, figures.netProfit < 0 ? QStringLiteral("cost") : QStringLiteral("income"));
}

void AccountsScreen::showPnlLines(const QList<accounts::PnlLine> &lines)
{
    ui::clearLayout(m_pnlRows);
    // The pointers go together with the labels they point to. They are added again in the order of
    // lines, which showFigures relies on when it writes by index.
    m_pnlValues.clear();
    for (const accounts::PnlLine &line : lines) {
        auto *row = new QHBoxLayout;
        row->addWidget(ui::label(line.label, QStringLiteral("pnlLabel"), m_pnlRows->parentWidget()));
        row->addStretch(1);
        auto *value = ui::label(line.value, line.name, m_pnlRows->parentWidget());
        ui::setKind(value, line.income ? QStringLiteral("income") : QStringLiteral("cost"));
        value->setProperty("pnlValue", true);
        row->addWidget(value);
        m_pnlRows->addLayout(row);
        m_pnlValues << value;
    }
}

void AccountsScreen::showLedger()
{
    if (!m_ledger)
        return;
    // Only places are picked, no entry is copied. Without a read the list is empty, so the empty
    // state is also what shows while the first read runs.
    m_shown = m_read ? accounts::pick(m_read->ledger, m_filter, m_search) : QList<int>();
    // The lines in view are kept across a keystroke: an entry still shown
    // keeps its line (moved to its place), the others are made as they
    // come into view.
    // Shown first: a hidden grid's new height would not reach the page.
    m_ledgerRows->setVisible(!m_shown.isEmpty());
    m_ledgerEmpty->setVisible(m_shown.isEmpty());
    QStringList keys;
    keys.reserve(m_shown.size());
    // The keys are taken in the order of m_shown, so key i, line i and shownEntry(i) all mean the
    // same entry.
    for (int at : std::as_const(m_shown))
        keys << m_read->keys.at(at);
    // The first callback makes a line and the second fills one that is kept, which is why its cast
    // to LedgerLine holds. Both are given a place and look the entry up when called, since a line
    // may come into view long after this function has returned.
    m_ledgerRows->setKeyedTiles(
        std::move(keys),
        [this](int i) {
            LedgerLine *line = newLedgerLine();
            showLedgerLine(line, shownEntry(i));
            return line;
        },
        [this](int i, QWidget *line) { showLedgerLine(static_cast<LedgerLine *>(line), shownEntry(i)); });
    // One column: as tall as its lines, whatever its width.
    m_ledgerRows->setFixedHeight(m_ledgerRows->delegate().heightFor(int(m_shown.size()), 1));
}

LedgerLine *AccountsScreen::newLedgerLine()
{
    auto *line = new LedgerLine;
    // The entry the line shows when its "Void" is pressed.
    connect(line, &LedgerLine::voidRequested, this, [this, line] {
        const QString id = line->entryId();
        if (!m_read)
            return;
        // The id alone is not enough, as an income and an expense may share one, so the kind is
        // compared as well. If a newer read no longer has the entry, the loop ends and nothing is
        // voided.
        for (const accounts::LedgerEntry &entry : m_read->ledger.all) {
            if (entry.id == id && entry.income == line->income()) {
                voidEntry(entry);
                return;
            }
        }
    });
    return line;
}

void AccountsScreen::showLedgerLine(LedgerLine *line, const accounts::LedgerEntry &entry)
{
    // The right to void is worked out each time a line is filled, so a change of user shows only
    // once the ledger is drawn again; rebuildPage does that.
    line->setEntry(entry, accounts::mayVoid(m_data.currentUserProvider(), entry));
}

void AccountsScreen::showSuppliers()
{
    if (!m_suppliers)
        return;
    // The read may load the list, whose change signal comes back here: that
    // inner call is left to this one.
    if (m_readingSuppliers)
        return;
    m_readingSuppliers = true;
    QList<Supplier> all;
    // A load that throws leaves the list empty and is treated as no suppliers. It must not leave
    // the function either: the flag below would stay set and each later call would return at the
    // guard.
    try {
        all = m_data.suppliersProvider().value();
    } catch (...) {
    }
    m_readingSuppliers = false;
    ui::clearLayout(m_suppliers->layout());
    // This goes by the whole list, not the matches: a search that finds nothing must keep its
    // field, or the user could not clear it.
    m_supplierField->setVisible(!all.isEmpty());
    if (all.isEmpty()) {
        auto *empty = new EmptyState(QStringLiteral("🚚"), QStringLiteral("No suppliers yet"),
                                     QStringLiteral("Add suppliers to keep track of who you buy stock from."),
                                     std::nullopt, {}, m_suppliers);
        empty->setObjectName(QStringLiteral("suppliersEmpty"));
        m_suppliers->layout()->addWidget(empty);
        return;
    }
    const auto &user = m_data.currentUserProvider();
    // This decides only whether the button is there; deleteSupplier asks for the right again when
    // it acts.
    const bool mayDelete = user && user->canDeleteSupplier();
    for (const Supplier &supplier : accounts::matchingSuppliers(all, m_supplierSearch)) {
        auto *card = new QFrame(m_suppliers);
        card->setObjectName(QStringLiteral("supplierCard"));
        card->setProperty("supplierId", supplier.id);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(4);
        auto *top = new QHBoxLayout;
        top->addWidget(ui::label(supplier.name, QStringLiteral("supplierName"), card), 1);
        if (supplier.phone && !supplier.phone->isEmpty())
            top->addWidget(ui::label(*supplier.phone, QStringLiteral("supplierPhone"), card));
        column->addLayout(top);
        if (const auto contact = accounts::contactLine(supplier))
            column->addWidget(ui::label(*contact, QStringLiteral("supplierContact"), card));
        if (supplier.items && !supplier.items->isEmpty()) {
            auto *items = ui::label(*supplier.items, QStringLiteral("supplierItems"), card);
            items->setWordWrap(true);
            column->addWidget(items);
        }
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        auto *edit = smallButton(QStringLiteral("Edit"), QStringLiteral("supplierEdit"), QStringLiteral("smallGrey"),
                                 card);
        // The supplier is captured by copy, because the list it comes from is gone when this
        // function returns and the click comes later.
        connect(edit, &QPushButton::clicked, this, [this, supplier] { editSupplier(supplier); });
        buttons->addWidget(edit);
        if (mayDelete) {
            auto *remove = smallButton(QStringLiteral("Delete"), QStringLiteral("supplierDelete"),
                                       QStringLiteral("smallRed"), card);
            connect(remove, &QPushButton::clicked, this, [this, supplier] { deleteSupplier(supplier); });
            buttons->addWidget(remove);
        }
        buttons->addStretch(1);
        column->addLayout(buttons);
        m_suppliers->layout()->addWidget(card);
    }
}

void AccountsScreen::voidEntry(const accounts::LedgerEntry &entry)
{
    // The entry is held by value: the caller's reference points into m_read, which a reload can
    // replace while the question is still open.
    runAction(this, [this, entry](QPointer<QWidget> self) -> QCoro::Task<> {
        const QString title = accounts::voidTitle();
        const QString message = accounts::voidMessage(entry);
        const QString confirm = QStringLiteral("Void");
        const bool yes = co_await confirmAction(this, title, message, confirm, true);
        // self is tested first, before any member is used, because the screen can be deleted while
        // the dialog waits for its answer.
        if (!self || !yes)
            co_return;
        // The user is read after the answer, not before the question: someone else may be signed
        // in by then, or the right withdrawn. The record is voided under this user's id and name.
        const auto user = m_data.currentUserProvider();
        if (!user || !accounts::mayVoid(user, entry))
            co_return;
        if (entry.income)
            m_data.store().voidIncome(entry.id, user->id, user->name);
        else
            m_data.store().voidExpense(entry.id, user->id, user->name);
        // The ledger line is not removed by hand. The void writes to a table listed in
        // booksTables, so the refreshed handler can see the change and read the period again.
        m_data.refreshChanged();
        TovraToast::show(this, QStringLiteral("Record voided"), ToastType::Success);
    });
}

void AccountsScreen::deleteSupplier(const Supplier &supplier)
{
    // Follows the order of voidEntry: ask, test self, look up the right again, and only then
    // write. The supplier is a copy, so its name is still there for the closing message even
    // though its row has been deleted.
    runAction(this, [this, supplier](QPointer<QWidget> self) -> QCoro::Task<> {
        const QString title = QStringLiteral("Delete supplier?");
        const QString message = QStringLiteral("This permanently removes \"") + supplier.name
                                + QStringLiteral("\" from your suppliers list.");
        const QString confirm = QStringLiteral("Delete");
        const bool yes = co_await confirmAction(this, title, message, confirm, true);
        if (!self || !yes)
            co_return;
        const auto &user = m_data.currentUserProvider();
        if (!user || !user->canDeleteSupplier())
            co_return;
        m_data.store().deleteSupplier(supplier.id);
        m_data.refreshChanged();
        TovraToast::show(this, QStringLiteral("\"") + supplier.name + QStringLiteral("\" deleted"),
                         ToastType::Success);
    });
}

void AccountsScreen::editSupplier(const std::optional<Supplier> &supplier)
{
    // Without a supplier the sheet is opened for a new one, as "+ Add" does; with one it edits
    // that one. The local copy lives in the coroutine's own frame while the sheet is open. Nothing
    // of the screen is used after the wait, so the guard pointer is left unnamed.
    runAction(this, [this, supplier](QPointer<QWidget>) -> QCoro::Task<> {
        const std::optional<Supplier> editing = supplier;
        co_await openSupplierSheet(this, m_data, editing);
    });
}
