/*
 * Shows the customers who owe money, with counts by age of debt, the total owed, and ways to call,
 * remind or look up invoices. The shared customer list is the source: its changes, and changes of
 * the business, lead to showList(), which filters the debtors, fills the counters and the model,
 * and picks the rows, loading or failed view. Cards are built from the model's rows, and their
 * buttons come back as a row number and an action name. Adding a customer doesn't touch the list
 * directly; the sheet invalidates the shared list instead.
 */
#include "features/customers/credit_screen.h"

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
#include "core/widgets/tappable_frame.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/customers/add_edit_customer_sheet.h"
#include "features/customers/contact_links.h"
#include "features/customers/customers_rules.h"
#include "features/customers/customers_style.h"
#include "features/customers/customers_widgets.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/utils/helpers.h"

#include <QAction>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>

namespace {

// The invoices card: a tap anywhere, or Enter with the keys on it, opens
// the list.
class InvoicesLinkCard : public TappableFrame
{
public:
    // The accessible name is set by hand because the card is a frame made of separate labels, with
    // no caption of its own for a screen reader to announce.
    explicit InvoicesLinkCard(std::function<void()> onTap) : TappableFrame(std::move(onTap))
    {
        setObjectName(QStringLiteral("invoicesCard"));
        setAccessibleName(QStringLiteral("Invoices"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->setSpacing(12);
        layout->addWidget(ui::label(QStringLiteral("🧾"), QStringLiteral("invoicesCardIcon")));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(ui::label(QStringLiteral("Invoices"), QStringLiteral("cardTitle")));
        texts->addWidget(ui::label(QStringLiteral("See the payment status of each credit sale"),
                                   QStringLiteral("cardNote")));
        layout->addLayout(texts, 1);
        layout->addWidget(ui::label(QStringLiteral("›"), QStringLiteral("chevron")));
    }
};

// Returns the column and hands its number label back through count, which must not be null. The
// label belongs to the column's widget tree; the screen only keeps the pointer, so that showList()
// can replace the "0". The kind is set on the box and on the number, so both can be styled by it.
QWidget *agingColumn(const QString &label, const QString &kind, QLabel **count)
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("agingColumn"));
    ui::setKind(box, kind);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(2);
    *count = ui::label(QStringLiteral("0"), QStringLiteral("agingCount"));
    ui::setKind(*count, kind);
    (*count)->setAlignment(Qt::AlignCenter);
    auto *caption = ui::label(label, QStringLiteral("agingLabel"));
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(*count);
    layout->addWidget(caption);
    return box;
}

QRgb gradeColour(debtorrules::Grade grade)
{
    switch (grade) {
    case debtorrules::Grade::critical:
        return theme::error;
    case debtorrules::Grade::warning:
        return theme::accent;
    case debtorrules::Grade::fresh:
        break;
    }
    // Reached by the fresh grade, which breaks out of the switch, and by a value outside the enum.
    return theme::slate;
}

} // namespace

// args.data is dereferenced at once and must be set, whereas the router may be null, in which case
// openInvoices() looks for one itself. The model is created before the list that draws from it,
// and showList() runs last, when the labels and views it writes to exist.
CreditScreen::CreditScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_router(args.router)
{
    setObjectName(QStringLiteral("creditScreen"));
    auto *page = new ScreenPage(QStringLiteral("Credit Customers"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });
    QAction *invoices = page->addBarAction(QStringLiteral("invoicesAction"), QStringLiteral("Invoices"),
                                           QStringLiteral("Open the invoices"));
    connect(invoices, &QAction::triggered, this, [this] { openInvoices(); });
    QAction *add = page->addBarAction(QStringLiteral("addCustomerAction"), QStringLiteral("+ Add"),
                                      QStringLiteral("Add a customer"));
    connect(add, &QAction::triggered, this, &CreditScreen::openAdd);

    m_model = customersui::customerModel(this);
    // Turns one model row into a card. The grade is worked out here from the customer, so a
    // repaint can move a card to another colour though its row is unchanged; a fresh debt keeps
    // the default fill and outline.
    m_list = new CardList(QStringLiteral("debtorList"), m_model, [this](const QModelIndex &index) {
        const Customer &c = m_model->at(index.row());
        const debtorrules::Grade grade = debtorrules::grade(c);
        CardContent card;
        if (grade == debtorrules::Grade::critical) {
            card.fill = customersStyle::criticalFill;
            card.outline = customersStyle::criticalBorder;
        } else if (grade == debtorrules::Grade::warning) {
            card.fill = customersStyle::warningFill;
            card.outline = customersStyle::warningCardEdge;
        }
        card.outlineWidth = 1.5;
        card.glyph = getInitials(c.name);
        card.glyphFill = theme::brand;
        card.lines.append({c.name, 15, theme::text, 100, true, false, false});
        card.lines.append({debtorrules::daysText(c), 12, gradeColour(grade), 100, true});
        card.side.append({formatNaira(c.totalOwed), 20, theme::text, 100, true});
        // The note is set inside markup, so its own characters are escaped first: "a < b" becomes
        // "a &lt; b" and is shown as typed instead of being read as a tag.
        if (c.note && !c.note->isEmpty())
            card.below.append({QStringLiteral("<i>\"%1\"</i>").arg(c.note->toHtmlEscaped()), 13, theme::slate, 120,
                               false, true});
        // Calling needs a number, so the button is left out without one. The reminder button
        // stays, because remind() has another way to show its message.
        if (c.phone && !c.phone->isEmpty())
            card.actions.append({QStringLiteral("call"), QStringLiteral("📞"), CardAction::Place::corner});
        card.actions.append({QStringLiteral("invoices"), QStringLiteral("🧾 View Invoices"), CardAction::Place::fill,
                             theme::ghostText, theme::ghost});
        card.actions.append({QStringLiteral("remind"), QStringLiteral("📲 Remind"), CardAction::Place::fill,
                             0xFFFFFFFF, theme::success});
        return card;
    });
    connect(m_list, &CardList::actionTriggered, this, [this](int row, const QString &action) {
        // The row number comes from the view, so it is checked against the model before at() uses
        // it.
        if (row < 0 || row >= m_model->rowCount())
            return;
        // A copy rather than a reference, so the customer stays the same for the whole action even
        // if the model is refilled meanwhile. The action names compared below must match the ones
        // given to the card above.
        const Customer customer = m_model->at(row);
        if (action == QLatin1String("call") && customer.phone)
            launchCall(*customer.phone);
        else if (action == QLatin1String("invoices"))
            openInvoices(customer.id);
        else if (action == QLatin1String("remind"))
            remind(customer);
    });
    auto *empty = new EmptyState(QStringLiteral("📋"), QStringLiteral("No credit customers"),
                                 QStringLiteral("When you sell on credit, customers appear here."),
                                 QStringLiteral("Add Customer"), [this] { openAdd(); });
    m_state = new ListStateView(m_list, empty);
    // Retrying reloads only the customers, whereas pulling down refreshes all the shared data.
    connect(m_state, &ListStateView::retryRequested, this, [this] { m_data.customersProvider().invalidate(); });

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("customersColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(12);
    layout->addWidget(new InvoicesLinkCard([this] { openInvoices(); }));
    auto *aging = new QHBoxLayout;
    aging->setSpacing(10);
    aging->addWidget(agingColumn(QStringLiteral("0–30 days"), QStringLiteral("fresh"), &m_fresh), 1);
    aging->addWidget(agingColumn(QStringLiteral("30–60 days"), QStringLiteral("warning"), &m_warning), 1);
    aging->addWidget(agingColumn(QStringLiteral("60+ days"), QStringLiteral("critical"), &m_critical), 1);
    layout->addLayout(aging);
    auto *headingRow = new QHBoxLayout;
    headingRow->addWidget(ui::label(QStringLiteral("Credit Customers"), QStringLiteral("cardTitle")));
    headingRow->addStretch(1);
    m_total = ui::label(QString(), QStringLiteral("owedTotal"));
    headingRow->addWidget(m_total);
    layout->addLayout(headingRow);
    layout->addWidget(m_state, 1);
    auto *frame = new DesktopMaxWidth(column, customersStyle::listMaxWidth);
    customersui::scope(frame);
    page->setBody(frame);
    addPullToRefresh(this, frame, [this] { m_data.refreshAll(); });
    page->showFooter(m_data, m_router);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);

    connect(&m_data.customersProvider(), &SharedValue::changed, this, &CreditScreen::showList);
    connect(&m_data, &SharedData::businessChanged, this, &CreditScreen::showList);
    showList();
}

CreditScreen::~CreditScreen() = default;

// Copies the customers out in row order, so the result is what the list holds and not the full
// shared list.
QList<Customer> CreditScreen::shown() const
{
    QList<Customer> out;
    for (int i = 0; i < m_model->rowCount(); ++i)
        out.append(m_model->at(i));
    return out;
}

// Safe to repeat, as it recomputes everything from the shared data. The model must be filled
// before the view is chosen, because the choice depends on its row count.
void CreditScreen::showList()
{
    auto &customers = m_data.customersProvider();
    const QList<Customer> debtors =
        debtorrules::debtors(m_data.businessProvider() ? customers.value() : QList<Customer>());
    const debtorrules::Aging aging = debtorrules::aging(debtors);
    m_fresh->setText(QString::number(aging.fresh));
    m_warning->setText(QString::number(aging.warning));
    m_critical->setText(QString::number(aging.critical));
    m_total->setText(formatNaira(aging.total) + QStringLiteral(" owed"));
    m_model->apply(debtors);
    // Days open move with the clock, not only with the rows.
    m_list->refreshCards();
    // Rows win over the load status: if a reload fails or is still running while there are debtors
    // to show, they stay on screen. The failed and loading views appear only for an empty list,
    // and loading also needs a business; otherwise showRows(0) is called.
    if (!m_model->rowCount() && customers.status() == LoadStatus::failed)
        m_state->showFailed(QStringLiteral("The customers could not be read: ") + customers.error());
    else if (!m_model->rowCount() && customers.status() == LoadStatus::loading && m_data.businessProvider())
        m_state->showLoading();
    else
        m_state->showRows(m_model->rowCount());
}

// With a phone number the message goes to WhatsApp. With none, or an empty one, the same text is
// shown in a toast, so it can at least be read.
void CreditScreen::remind(const Customer &customer)
{
    const QString message = debtorrules::reminder(customer, m_data.businessProvider());
    if (customer.phone && !customer.phone->isEmpty())
        launchWhatsApp(*customer.phone, message);
    else
        TovraToast::show(this, QStringLiteral("Reminder: ") + message, ToastType::Info);
}

void CreditScreen::openInvoices(const QString &customerId)
{
    // Prefers the router given at construction and otherwise searches from this widget; if neither
    // exists, nothing happens. The customer id travels as the route's argument, and the invoices
    // card and the bar action pass none.
    if (Router *router = m_router ? m_router : Router::of(this))
        router->push(QStringLiteral("/invoices"), customerId);
}

void CreditScreen::openAdd()
{
    runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> {
        // The returned customer isn't needed: a successful save invalidates customersProvider(),
        // and its changed signal is already tied to showList(). Awaiting the sheet keeps the
        // action running until it closes.
        co_await addEditCustomer(this, m_data.store(), m_data);
    });
}
