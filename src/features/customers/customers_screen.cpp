/*
 * Shows the customers as cards that can be searched and filtered, with sheets for one customer and
 * for adding one. The constructor builds the page and wires it so that a change of the shared
 * customers, the business, the search text or the type filter ends in showList(). That method
 * reads the shared data afresh, filters it and applies the result to the keyed model, from which
 * the cards are drawn and a tapped row is looked up. The sheets run as coroutines through
 * runAction().
 */
#include "features/customers/customers_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/card_list.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/pull_refresh.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/segment_toggle.h"
#include "features/checkout/checkout_fields.h"
#include "features/customers/add_edit_customer_sheet.h"
#include "features/customers/customer_detail_sheet.h"
#include "features/customers/customers_rules.h"
#include "features/customers/customers_style.h"
#include "features/customers/customers_widgets.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"

#include <QAction>
#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QTimer>

#include <utility>
#include <QVBoxLayout>

// Both `args.data` and `args.api` are dereferenced, so they must be set and outlive the screen;
// the router may be null. The filter starts as "All" before the toggle is built from it.
CustomersScreen::CustomersScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_api(*args.api), m_router(args.router), m_filter(customerlist::filterAll)
{
    setObjectName(QStringLiteral("customersScreen"));
    auto *page = new ScreenPage(QStringLiteral("Customers"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });
    QAction *add = page->addBarAction(QStringLiteral("addCustomerAction"), QStringLiteral("+ Add"),
                                      QStringLiteral("Add a customer"));
    connect(add, &QAction::triggered, this, &CustomersScreen::openAdd);

    m_model = customersui::customerModel(this);
    m_list = new CardList(QStringLiteral("customerList"), m_model, [this](const QModelIndex &index) {
        const Customer &c = m_model->at(index.row());
        CardContent card;
        card.glyph = customerlist::badgeLetter(c.name);
        card.glyphFill = theme::brand;
        card.lines.append({c.name, 15, theme::text, 100, true, false, false});
        // A missing phone and an empty one are treated alike: the card then has only its name
        // line.
        if (c.phone && !c.phone->isEmpty())
            card.lines.append({*c.phone, 13, theme::slate, 100, false, false, false});
        if (c.customerType == Customer::typeWholesale)
            card.pill = CardPill{QStringLiteral("Wholesale"), customersStyle::partialFill, customersStyle::partialText};
        card.side.append({QStringLiteral("›"), 20, theme::hint, 100, false});
        return card;
    });
    connect(m_list, &CardList::tapped, this, [this](int row) {
        if (row >= 0 && row < m_model->rowCount())
            openDetail(m_model->at(row));
    });
    auto *empty = new EmptyState(
        QStringLiteral("👥"), QStringLiteral("No customers yet"),
        QStringLiteral("Add your customers to keep their contact details in one place and send them reminders or "
                       "updates."),
        QStringLiteral("Add First Customer"), [this] { openAdd(); });
    m_state = new ListStateView(m_list, empty);
    // Retry only drops the customers value; the redraw comes through the `changed` connection made
    // below.
    connect(m_state, &ListStateView::retryRequested, this, [this] { m_data.customersProvider().invalidate(); });

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("customersColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(10);
    m_search = checkoutui::searchField(QStringLiteral("customerSearch"), QStringLiteral("Search name or phone…"), column);
    // textChanged also fires when code sets the text, not only on typing, so the list cannot fall
    // behind the field.
    connect(m_search, &QLineEdit::textChanged, this, &CustomersScreen::showList);
    layout->addWidget(m_search);
    m_type = new SegmentToggle({customerlist::filterAll, customerlist::filterRetail, customerlist::filterWholesale},
                               m_filter, column);
    m_type->setObjectName(QStringLiteral("customerTypeFilter"));
    connect(m_type, &SegmentToggle::changed, this, [this](const QString &option) {
        // The choice is stored first because showList() filters by `m_filter`, not by what the
        // toggle displays.
        m_filter = option;
        m_type->setSelected(option);
        showList();
    });
    layout->addWidget(m_type);
    layout->addWidget(m_state, 1);
    auto *frame = new DesktopMaxWidth(column, customersStyle::listMaxWidth);
    addPullToRefresh(this, frame, [this] { m_data.refreshAll(); });
    customersui::scope(frame);
    page->setBody(frame);
    page->showFooter(m_data, m_router);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);

    connect(&m_data.customersProvider(), &SharedValue::changed, this, &CustomersScreen::showList);
    connect(&m_data, &SharedData::businessChanged, this, &CustomersScreen::showList);
    // The signals report only later changes, so the first fill is made by hand, once the model,
    // search, toggle and state view that showList() uses all exist.
    showList();
}

void CustomersScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The search takes the keyboard once the screen is first up (a push
    // shows it after it was made); back from a page over it, the control
    // that opened that page has the keys again.
    if (std::exchange(m_searchTookKeys, true))
        return;
    // The zero timer puts the focus off until the show event has been handled. With the field as
    // its context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, m_search, [search = m_search] { search->setFocus(); });
}

CustomersScreen::~CustomersScreen() = default;

QList<Customer> CustomersScreen::shown() const
{
    QList<Customer> out;
    for (int i = 0; i < m_model->rowCount(); ++i)
        out.append(m_model->at(i));
    return out;
}

void CustomersScreen::showList()
{
    auto &customers = m_data.customersProvider();
    const QList<Customer> all = m_data.businessProvider() ? customers.value() : QList<Customer>();
    // Judged on all customers, not the filtered ones: otherwise choosing "Retail" would leave no
    // wholesale customer in view and the toggle would vanish.
    const bool offerFilter = customerlist::showsTypeFilter(all);
    m_type->setVisible(offerFilter);
    // If the last wholesale customer goes while "Wholesale" is chosen, the hidden toggle would
    // leave an empty list that the user could not widen.
    if (!offerFilter && m_filter != customerlist::filterAll) {
        m_filter = customerlist::filterAll;
        m_type->setSelected(m_filter);
    }
    m_model->apply(customerlist::visible(all, m_search->text(), m_filter));
    // Failure and loading take over only when no row is left, so rows already held stay in view
    // during a reload or after a failed one. Without a business, loading is not shown and the view
    // gets zero rows.
    if (!m_model->rowCount() && customers.status() == LoadStatus::failed)
        m_state->showFailed(QStringLiteral("The customers could not be read: ") + customers.error());
    else if (!m_model->rowCount() && customers.status() == LoadStatus::loading && m_data.businessProvider())
        m_state->showLoading();
    else
        m_state->showRows(m_model->rowCount());
}

void CustomersScreen::openDetail(const Customer &customer)
{
    // The customer is captured by copy, since the reference points into the model, which
    // showList() may change while the sheet is open.
    runAction(this, [this, customer](QPointer<QWidget> self) -> QCoro::Task<> {
        const CustomerDetailSheet::Next next = co_await showCustomerDetail(this, m_data, m_api, customer);
        // The screen may be gone once the sheet closes, so `self` is checked before any member is
        // touched.
        if (!self)
            co_return;
        if (next == CustomerDetailSheet::Next::viewInvoices) {
            if (Router *router = m_router ? m_router : Router::of(this))
                router->push(QStringLiteral("/invoices"), customer.id);
        }
    });
}

void CustomersScreen::openAdd()
{
    // Nothing is read from the screen after the wait, so the guard pointer stays unnamed.
    runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> {
        co_await addEditCustomer(this, m_data.store(), m_data);
    });
}
