/*
 * Lets the user find a customer by name or phone, add a new one or skip, and hands the choice back
 * to a waiting coroutine. pickCustomer() opens the sheet and waits; a tapped row, Enter on a
 * single match and a newly added customer all end in choose(), which stores the customer and
 * finishes the sheet. The rows are rebuilt from the shared customer list whenever the search text
 * or that list changes. CustomerFilter holds the matching and the wording apart from any widget.
 */
#include "features/checkout/customer_picker_sheet.h"

#include "core/providers/shared_data.h"
#include "core/theme/theme.h"
#include "features/checkout/checkout_style.h"
#include "features/checkout/checkout_fields.h"
#include "features/customers/add_edit_customer_sheet.h"
#include "shared/models/customer.h"
#include "shared/utils/helpers.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"

#include <QCoro/QCoroTask>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// Names match in any letter case, while phones match as stored: "080 1" does not find "0801". A
// customer without a phone counts as having an empty one, which no query matches.
QList<Customer> CustomerFilter::apply(const QList<Customer> &customers, const QString &search)
{
    const QString query = search.trimmed().toLower();
    // A search of nothing but spaces shows everybody.
    if (query.isEmpty())
        return customers;
    QList<Customer> kept;
    for (const Customer &customer : customers) {
        if (customer.name.toLower().contains(query) || customer.phone.value_or(QString()).contains(query))
            kept.append(customer);
    }
    return kept;
}

QString CustomerFilter::emptyText(bool anyCustomers)
{
    return anyCustomers ? QStringLiteral("No match.") : QStringLiteral("No customers yet.");
}

QString CustomerFilter::title(bool requireSelection)
{
    return requireSelection ? QStringLiteral("Who is this sale for?") : QStringLiteral("Select customer (optional)");
}

QString CustomerFilter::owesText(const Customer &customer)
{
    // A balance of 0 or below gives an empty text, which hides the side label of the row.
    return customer.totalOwed > 0 ? QStringLiteral("Owes ") + formatNaira(customer.totalOwed) : QString();
}

CustomerPickerSheet::CustomerPickerSheet(QWidget *from, SharedData &data, bool requireSelection)
    : BottomSheet(from, sheetShare::customerPicker), m_data(data)
{
    checkoutui::styleSheetBody(body());
    auto *layout = contentLayout();
    layout->addWidget(checkoutui::label(CustomerFilter::title(requireSelection), QStringLiteral("sheetTitle"), body()));

    m_search = checkoutui::searchField(QStringLiteral("customerSearch"), QStringLiteral("Search name or phone…"), body());
    layout->addWidget(m_search);

    auto *add = new AppButton(QStringLiteral("+ Add New Customer"), AppButtonVariant::ghost, body());
    add->setObjectName(QStringLiteral("addNewCustomer"));
    add->setButtonHeight(checkoutStyle::checkoutAddButtonHeight);
    layout->addWidget(add);
    connect(add, &QPushButton::clicked, this, &CustomerPickerSheet::addNew);

    // When a customer is required there is no skip button. Skipping finishes with false, so the
    // caller cannot tell it from closing the sheet.
    if (!requireSelection) {
        auto *skip = new QPushButton(QStringLiteral("Walk-in customer (skip)"), body());
        skip->setObjectName(QStringLiteral("skipButton"));
        skip->setCursor(Qt::PointingHandCursor);
        layout->addWidget(skip, 0, Qt::AlignLeft);
        connect(skip, &QPushButton::clicked, this, [this] { finish(false); });
    }

    // Sets m_list, which rebuild() and shownRows() use, so this has to come before either can run.
    auto *scroll = checkoutui::scrollList(QStringLiteral("customerList"), checkoutStyle::checkoutRowGap, body(), &m_list);
    m_listHost = scroll->widget();
    layout->addWidget(scroll, 1);

    // The keys are in the search on opening.
    setInitialFocus(m_search);
    // From the keyboard: Enter in the search picks the one match, or goes
    // to the first of several like Down does; a row is picked with Enter.
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        const QList<RowTile *> rows = shownRows();
        // Goes through the row's own signal, so Enter takes the same path to choose() as a tap.
        // Without rows, Enter does nothing.
        if (rows.size() == 1)
            emit rows.first()->clicked();
        else if (!rows.isEmpty())
            rows.first()->setFocus(Qt::TabFocusReason);
    });
    connect(m_search, &QLineEdit::textChanged, this, &CustomerPickerSheet::rebuild);
    // Customers may load or change while the sheet is open; the rows then follow, with the current
    // search still applied.
    connect(&m_data.customersProvider(), &SharedValue::changed, this, &CustomerPickerSheet::rebuild);
    rebuild();
}

CustomerPickerSheet::~CustomerPickerSheet() = default;

// Only a Down that really moved to a row is swallowed; other keys, and Down on an empty list, go
// on to BottomSheet.
bool CustomerPickerSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
        if (const QList<RowTile *> rows = shownRows(); !rows.isEmpty()) {
            rows.first()->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return BottomSheet::eventFilter(watched, event);
}

// Gives a blank customer when nothing was picked. The reference to a picked one lasts only as long
// as the sheet.
const Customer &CustomerPickerSheet::chosen() const
{
    static const Customer none;
    return m_chosen ? *m_chosen : none;
}

void CustomerPickerSheet::rebuild()
{
    // Reading the list may load it, which announces a change: one rebuild at a time.
    if (m_rebuilding)
        return;
    // Without the flag, a change announced while the rows are being built would start a second
    // build inside the first, and both would add rows to the same layout.
    m_rebuilding = true;
    rebuildRows();
    m_rebuilding = false;
}

void CustomerPickerSheet::rebuildRows()
{
    checkoutui::clearList(m_list);
    // While loading or failed the picker works on what it holds (empty at first).
    auto &source = m_data.customersProvider();
    const QList<Customer> all = source.value();
    const QList<Customer> shown = CustomerFilter::apply(all, m_search->text());
    if (shown.isEmpty()) {
        // Looks at the unfiltered list, to tell a search without matches from a business without
        // customers.
        checkoutui::showEmptyLine(m_list, CustomerFilter::emptyText(!all.isEmpty()));
        return;
    }
    for (const Customer &customer : shown) {
        auto *row = new RowTile(m_listHost);
        row->setTitle(customer.name);
        if (customer.customerType == Customer::typeWholesale)
            row->setPill(QStringLiteral("Wholesale"));
        row->setSub(customer.phone.value_or(QString()));
        row->setSide(CustomerFilter::owesText(customer));
        // The row holds its own copy of the customer, since `shown` is gone by the time of a tap.
        connect(row, &RowTile::clicked, this, [this, customer] { choose(customer); });
        m_list->addWidget(row);
    }
    // Takes up the spare height, so a few rows stay together at the top.
    m_list->addStretch(1);
}

QList<RowTile *> CustomerPickerSheet::shownRows() const
{
    // The rows of the last search (those of earlier ones are on their way out).
    QList<RowTile *> rows;
    for (int i = 0; i < m_list->count(); ++i) {
        // The stretch has no widget and the empty line is a label, so neither passes the cast.
        if (auto *row = qobject_cast<RowTile *>(m_list->itemAt(i)->widget()))
            rows << row;
    }
    return rows;
}

// The customer must be stored before finish(), because that ends the wait in pickCustomer(), which
// then reads chosen().
void CustomerPickerSheet::choose(const Customer &customer)
{
    m_chosen = std::make_unique<Customer>(customer);
    finish(true);
}

void CustomerPickerSheet::addNew()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const std::optional<Customer> added = co_await addEditCustomer(this, m_data.store(), m_data);
        // The picker may have been destroyed or closed while the add sheet was up. `self` is
        // tested before isOpen(), which needs the object alive.
        if (!self || !added || !isOpen())
            co_return;
        // A customer just added is picked straight away, without a further tap in the list.
        choose(*added);
    });
}

QCoro::Task<std::optional<Customer>> pickCustomer(QWidget *from, SharedData &data, bool requireSelection)
{
    auto *sheet = new CustomerPickerSheet(from, data, requireSelection);
    const bool picked = co_await sheet->open();
    // Copied out before the sheet is told to delete itself, as chosen() refers to data the sheet
    // owns. No value means skipped or closed.
    std::optional<Customer> chosen = picked ? std::optional<Customer>(sheet->chosen()) : std::nullopt;
    sheet->deleteLater();
    co_return chosen;
}
