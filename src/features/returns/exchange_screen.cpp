/*
 * Builds the page that turns a trade-in into a recorded exchange: the user sets the trade-in
 * value, finds a replacement, picks its unit or quantity and a way to pay, and sees the balance.
 * The choice lives in m_replacement, m_unit, m_qty and m_mode, and showChoice() redraws the page
 * from them, leaving the unit rows to showUnits() and the figures to showSummary(). A change to
 * any of these drops m_attempt, the prepared sale, and confirm() prepares a new one when none is
 * kept. confirm() runs sellUnitsFirst() before it records through ExchangeRecorder, then answers
 * the router with true, which openExchange() hands to its caller.
 */
#include "features/returns/exchange_screen.h"

#include "shared/utils/number_text.h"
#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/checkout/checkout_math.h"
#include "features/checkout/customer_picker_sheet.h"
#include "features/returns/return_widgets.h"
#include "features/returns/returns_rules.h"
#include "features/returns/returns_style.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *exchangeSection(const QString &text, QWidget *parent)
{
    return ui::label(text, QStringLiteral("returnsSection"), parent);
}

// Hands back both labels because the balance row changes its caption as well as its value; the
// other rows keep only the second. The caption takes the stretch, which pushes the value to the
// right edge.
std::pair<QLabel *, QLabel *> summaryRow(QVBoxLayout *column, const QString &label, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    auto *left = ui::label(label, QStringLiteral("summaryLabel"), parent);
    auto *right = ui::label(QString(), QStringLiteral("summaryValue"), parent);
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(left, 1);
    row->addWidget(right);
    column->addLayout(row);
    return {left, right};
}

} // namespace

// Builds every fixed widget once and later only shows or hides it; just the result rows and the
// unit rows are made anew. m_data is bound to what args.data points to, so that pointer must not
// be null and the object must outlive the screen. The trade-in is copied into m_order and stays as
// it was given; confirm() fills in a copy.
ExchangeScreen::ExchangeScreen(const ScreenArgs &args, const ExchangeOrder &tradeIn, QWidget *parent)
    : QWidget(parent), m_args(args), m_data(*args.data), m_order(tradeIn)
{
    setObjectName(QStringLiteral("exchangeScreen"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto *page = new ScreenPage(QStringLiteral("Exchange"), this);
    page->setBackVisible(true);
    // Going back answers false, and the form that opened the page then stays as it is, without
    // calling its done callback.
    connect(page, &ScreenPage::backRequested, this, [this] { Router::answer(this, false); });

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("exchangeColumn"));
    column->setProperty("styleScope", QStringLiteral("returns"));
    auto *inner = new QWidget(column);
    checkoutui::styleSheetBody(inner);
    auto *outer = new QVBoxLayout(column);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(inner);
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(10);

    // What the customer gives back.
    auto *giving = new QFrame(inner);
    giving->setObjectName(QStringLiteral("itemCard"));
    auto *givingCol = new QVBoxLayout(giving);
    givingCol->setContentsMargins(14, 12, 14, 12);
    givingCol->addWidget(exchangeSection(QStringLiteral("GIVING UP"), giving));
    givingCol->addWidget(ui::label(returns::givingUpText(m_order.tradeIn, m_order.tradeInUnit, m_order.tradeInQty),
                                   QStringLiteral("cardTitle"), giving));
    col->addWidget(giving);

    col->addWidget(ui::label(QStringLiteral("Trade-in value"), QStringLiteral("returnsSection"), inner));
    m_tradeIn = new AffixField(inner);
    m_tradeIn->setObjectName(QStringLiteral("tradeInField"));
    m_tradeIn->setPrefix(QStringLiteral("₦ "));
    m_tradeIn->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The prefill comes before the signal is connected. The other way round it would call
    // showSummary() while the summary labels are still null.
    if (m_order.tradeInValue > 0)
        m_tradeIn->setText(amountFieldText(m_order.tradeInValue));
    // The credit is part of the prepared sale, so a new value makes the kept attempt wrong as well
    // as the figures on show.
    connect(m_tradeIn, &QLineEdit::textChanged, this, [this] {
        forgetAttempt();
        showSummary();
    });
    col->addWidget(m_tradeIn);

    col->addWidget(exchangeSection(QStringLiteral("TAKING INSTEAD"), inner));
    // The search, while nothing is chosen.
    m_searchHost = new QWidget(inner);
    auto *searchCol = new QVBoxLayout(m_searchHost);
    searchCol->setContentsMargins(0, 0, 0, 0);
    searchCol->setSpacing(8);
    m_search = checkoutui::searchField(QStringLiteral("replacementSearch"), QStringLiteral("Search the replacement item…"),
                                       m_searchHost);
    searchCol->addWidget(m_search);
    // The rows get a widget of their own, so that showResults() can clear their layout without
    // touching the search field. It finds their parent again through m_results->parentWidget().
    auto *results = new QWidget(m_searchHost);
    m_results = new QVBoxLayout(results);
    m_results->setContentsMargins(0, 0, 0, 0);
    m_results->setSpacing(8);
    searchCol->addWidget(results);
    connect(m_search, &QLineEdit::textChanged, this, &ExchangeScreen::showResults);
    col->addWidget(m_searchHost);

    // The replacement, once chosen.
    m_choiceHost = new QWidget(inner);
    auto *choiceCol = new QVBoxLayout(m_choiceHost);
    choiceCol->setContentsMargins(0, 0, 0, 0);
    choiceCol->setSpacing(8);
    auto *chosen = new QFrame(m_choiceHost);
    chosen->setObjectName(QStringLiteral("chosenCard"));
    auto *chosenRow = new QHBoxLayout(chosen);
    chosenRow->setContentsMargins(14, 12, 10, 12);
    auto *chosenText = new QVBoxLayout;
    m_choiceName = ui::label(QString(), QStringLiteral("cardTitle"), chosen);
    m_choicePrice = ui::label(QString(), QStringLiteral("cardPrice"), chosen);
    chosenText->addWidget(m_choiceName);
    chosenText->addWidget(m_choicePrice);
    chosenRow->addLayout(chosenText, 1);
    auto *change = new QPushButton(QStringLiteral("Change"), chosen);
    change->setObjectName(QStringLiteral("changeReplacement"));
    change->setCursor(Qt::PointingHandCursor);
    // Clears the unit and the candidates along with the item, since they belong to it. The
    // quantity can wait, because pickReplacement() sets it back to 1. The search text is kept, so
    // showChoice() lists the matches for it again.
    connect(change, &QPushButton::clicked, this, [this] {
        m_replacement.reset();
        m_unit.reset();
        m_candidates.clear();
        forgetAttempt();
        showChoice();
        m_search->setFocus();
    });
    chosenRow->addWidget(change);
    choiceCol->addWidget(chosen);
    auto *units = new QWidget(m_choiceHost);
    m_units = new QVBoxLayout(units);
    m_units->setContentsMargins(0, 0, 0, 0);
    m_units->setSpacing(8);
    choiceCol->addWidget(units);
    m_qtyRow = new QWidget(m_choiceHost);
    auto *qtyLine = new QHBoxLayout(m_qtyRow);
    qtyLine->setContentsMargins(0, 0, 0, 0);
    qtyLine->addWidget(ui::label(QStringLiteral("Quantity"), QStringLiteral("restockTitle"), m_qtyRow), 1);
    m_minus = new QPushButton(QStringLiteral("−"), m_qtyRow);
    m_minus->setObjectName(QStringLiteral("qtyMinus"));
    m_qtyValue = ui::label(QStringLiteral("1"), QStringLiteral("qtyValue"), m_qtyRow);
    m_qtyValue->setAlignment(Qt::AlignCenter);
    m_plus = new QPushButton(QStringLiteral("+"), m_qtyRow);
    m_plus->setObjectName(QStringLiteral("qtyPlus"));
    connect(m_minus, &QPushButton::clicked, this, [this] { changeQty(-1); });
    connect(m_plus, &QPushButton::clicked, this, [this] { changeQty(1); });
    qtyLine->addWidget(m_minus);
    qtyLine->addWidget(m_qtyValue);
    qtyLine->addWidget(m_plus);
    choiceCol->addWidget(m_qtyRow);
    col->addWidget(m_choiceHost);

    // The balance.
    m_summary = new QFrame(inner);
    m_summary->setObjectName(QStringLiteral("summaryBox"));
    auto *sumCol = new QVBoxLayout(m_summary);
    sumCol->setContentsMargins(14, 12, 14, 12);
    sumCol->setSpacing(6);
    m_replacementValue = summaryRow(sumCol, QStringLiteral("Replacement value"), m_summary).second;
    m_creditValue = summaryRow(sumCol, QStringLiteral("Trade-in credit"), m_summary).second;
    sumCol->addWidget(returnsui::rule(m_summary));
    // The caption starts empty because it depends on the figures; showSummary() sets it together
    // with the value.
    const auto balance = summaryRow(sumCol, QString(), m_summary);
    m_balanceLabel = balance.first;
    m_balanceLabel->setObjectName(QStringLiteral("balanceLabel"));
    m_balanceValue = balance.second;
    m_balanceValue->setObjectName(QStringLiteral("balanceValue"));
    col->addWidget(m_summary);

    // How the rest is paid.
    m_payHost = new QWidget(inner);
    auto *payCol = new QVBoxLayout(m_payHost);
    payCol->setContentsMargins(0, 0, 0, 0);
    payCol->addWidget(exchangeSection(QStringLiteral("HOW ARE THEY PAYING?"), m_payHost));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const QString &mode : {PaymentMode::cash, PaymentMode::pos, PaymentMode::transfer, PaymentMode::credit}) {
        auto *chip = new QPushButton(paymentTypeLabel(mode), m_payHost);
        chip->setObjectName(QStringLiteral("payChip"));
        chip->setProperty("mode", mode);
        chip->setCheckable(true);
        chip->setChecked(mode == m_mode);
        chip->setCursor(Qt::PointingHandCursor);
        // A click on a checkable button flips its own check first, so tapping the chosen chip
        // would leave it unchecked. Setting every chip again from m_mode keeps exactly one of them
        // checked.
        connect(chip, &QPushButton::clicked, this, [this, mode] {
            m_mode = mode;
            forgetAttempt();
            for (QPushButton *c : std::as_const(m_payChips))
                c->setChecked(c->property("mode").toString() == m_mode);
        });
        chips->addWidget(chip);
        m_payChips << chip;
    }
    chips->addStretch(1);
    payCol->addLayout(chips);
    col->addWidget(m_payHost);

    m_confirm = new AppButton(QStringLiteral("Confirm Exchange"), AppButtonVariant::accent, inner);
    m_confirm->setObjectName(QStringLiteral("confirmExchange"));
    m_confirm->setButtonHeight(returnsStyle::confirmHeight);
    connect(m_confirm, &QPushButton::clicked, this, &ExchangeScreen::confirm);
    col->addWidget(m_confirm);
    col->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("exchangeScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area itself stays out of the focus chain, so Tab moves between the controls
    // inside it.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(new DesktopMaxWidth(column, returnsStyle::maxWidth));
    page->setBody(scroll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    setTabOrder(m_tradeIn, m_search);
    // Must follow the building of all the widgets above, as it reaches into the choice card, the
    // summary, the payment chips' host and the confirm button. With nothing chosen yet it hides
    // these and lists the first results.
    showChoice();
    m_search->setFocus();
}

ExchangeScreen::~ExchangeScreen() = default;

// Puts the cursor in the search field each time the page is shown, unless a replacement is already
// chosen and the search is hidden. The timer is tied to m_search, so it does not fire once that
// field is gone.
void ExchangeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // After the opener has placed the page (and given it the focus).
    QTimer::singleShot(0, m_search, [this] {
        if (!m_replacement)
            m_search->setFocus();
    });
}

// Serves the running summary only, where half-typed text must not raise an error: unreadable text
// and negative amounts count as 0. confirm() reads the field through returns::tradeInValue()
// instead.
double ExchangeScreen::typedTradeIn() const
{
    return std::max(returns::readAmount(m_tradeIn->text()).value_or(0.0), 0.0);
}

// Gives the cap for the quantity buttons. An item missing from the shown scope counts as 0, which
// leaves the plus button disabled. The store read in the warehouse case can throw, and
// pickReplacement() handles that.
int ExchangeScreen::stockInScope(const InventoryItem &item) const
{
    // With warehouses, what the branch the sale is booked at holds (as at
    // the till); otherwise the stock in the shown scope.
    const auto &business = m_data.businessProvider();
    // The location is resolved the same way as for a sale, so the cap speaks of the stock the
    // replacement will leave from and not of a total over several locations.
    if (business && business->modules.contains(QStringLiteral("warehouse")))
        return m_data.store().availableQtyAtLocation(item.id, CheckoutMath::resolveSaleLocation(m_data).id);
    for (const InventoryItem &scoped : m_data.scopedInventoryProvider().value()) {
        if (scoped.id == item.id)
            return scoped.qty;
    }
    return 0;
}

// Rebuilds the list from the current search text and the scoped inventory, handing the matcher the
// trade-in's id as well. It runs on each change of the text and whenever showChoice() finds
// nothing chosen.
void ExchangeScreen::showResults()
{
    ui::clearLayout(m_results);
    const QList<InventoryItem> found =
        returns::replacementMatches(m_data.scopedInventoryProvider().value(), m_search->text(), m_order.tradeIn.id);
    QWidget *host = m_results->parentWidget();
    for (const InventoryItem &item : found) {
        auto *row = new TapRow(QStringLiteral("resultRow"), host);
        row->setProperty("itemId", item.id);
        row->setObjectName(QStringLiteral("replacementRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(14, 10, 14, 10);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(ui::label(item.name, QStringLiteral("resultTitle"), row));
        text->addWidget(ui::label(returns::stockLine(item), QStringLiteral("resultSub"), row));
        line->addLayout(text, 1);
        line->addWidget(ui::label(formatNaira(item.sellingPrice), QStringLiteral("resultSide"), row));
        // The row keeps its own copy of the item, so a later refresh of the inventory cannot leave
        // it with a dangling reference. Picking hides the search without rebuilding the rows, so
        // the tapped row and its copy outlive the call.
        connect(row, &TapRow::tapped, this, [this, item] { pickReplacement(item); });
        m_results->addWidget(row);
    }
}

// Starts a new choice from scratch: the unit, the candidates, the quantity and the attempt of an
// earlier replacement are dropped before anything is read for the new one.
void ExchangeScreen::pickReplacement(const InventoryItem &item)
{
    m_replacement = item;
    m_unit.reset();
    m_candidates.clear();
    m_qty = 1;
    forgetAttempt();
    if (item.isSerialized) {
        // A failed read shows a toast and leaves the candidates empty. The item stays chosen, but
        // with no unit to pick confirm() refuses it.
        try {
            m_candidates = m_data.store().getUnitsForItem(item.id, DeviceUnitStatus::inStock);
        } catch (const std::exception &error) {
            TovraToast::show(this, failureText(std::current_exception()), ToastType::Error);
        }
    } else {
        // When the stock cannot be read, the quantity the item itself carries serves as the cap.
        // The buttons only guide the user here, since record() checks the quantity against the
        // sale's location again.
        try {
            m_cap = stockInScope(item);
        } catch (const std::exception &) {
            m_cap = item.qty;
        }
    }
    showChoice();
}

// Redraws the page from the members and changes none of them, so it can be called after any
// change. Either the search or the chosen card with its summary and confirm button is visible, not
// both.
void ExchangeScreen::showChoice()
{
    const bool chosen = m_replacement.has_value();
    m_searchHost->setVisible(!chosen);
    m_choiceHost->setVisible(chosen);
    m_summary->setVisible(chosen);
    m_confirm->setVisible(chosen);
    if (chosen) {
        m_choiceName->setText(m_replacement->name);
        m_choicePrice->setText(formatNaira(m_replacement->sellingPrice));
        m_qtyRow->setVisible(!m_replacement->isSerialized);
        m_qtyValue->setText(QString::number(m_qty));
        // With a cap of 3, a quantity of 1 enables only plus, 2 enables both and 3 enables only
        // minus. With a cap of 0 the quantity stays at 1 and both buttons are disabled.
        m_minus->setEnabled(m_qty >= 2);
        m_plus->setEnabled(m_qty < m_cap);
    } else {
        showResults();
    }
    showUnits();
    showSummary();
}

// Builds one radio-like row for each candidate and marks the one whose id matches m_unit. The
// clearing comes before the early return, so that rows of an earlier serialized item go away when
// the choice changes to goods or to nothing.
void ExchangeScreen::showUnits()
{
    ui::clearLayout(m_units);
    if (!m_replacement || !m_replacement->isSerialized)
        return;
    QWidget *host = m_units->parentWidget();
    if (m_candidates.isEmpty()) {
        m_units->addWidget(
            ui::label(QStringLiteral("No units of this product are in stock right now."), QStringLiteral("returnsEmptyLine"), host));
        return;
    }
    for (const DeviceUnit &unit : std::as_const(m_candidates)) {
        const bool chosen = m_unit && m_unit->id == unit.id;
        auto *row = new TapRow(QStringLiteral("unitChoice"), host);
        row->setProperty("unitId", unit.id);
        ui::setStyleProperty(row, "chosen", chosen);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 10, 12, 10);
        auto *mark = ui::label(chosen ? QStringLiteral("◉") : QStringLiteral("○"), QStringLiteral("radioMark"), row);
        ui::setStyleProperty(mark, "chosen", chosen);
        line->addWidget(mark);
        line->addWidget(ui::label(unit.serialNo, QStringLiteral("resultTitle"), row), 1);
        connect(row, &TapRow::tapped, this, [this, unit] {
            m_unit = unit;
            forgetAttempt();
            // showUnits() deletes the rows, among them the one whose tap is being handled here.
            // Queuing the rebuild lets that tap finish first, and as the call is bound to the
            // screen it is dropped if the screen goes.
            QMetaObject::invokeMethod(this, [this] {
                showUnits();
                showSummary();
            }, Qt::QueuedConnection);
        });
        m_units->addWidget(row);
    }
}

// Works out the figures anew from the replacement, the unit, the quantity and the typed credit,
// with a worth of 0 while nothing is chosen. Whatever changes one of these has to end in a call to
// it.
void ExchangeScreen::showSummary()
{
    const double worth = m_replacement ? returns::replacementTotal(*m_replacement, m_unit, m_qty) : 0.0;
    const returns::ExchangeFigures figures = returns::exchangeFigures(worth, typedTradeIn());
    m_replacementValue->setText(formatNaira(figures.replacement));
    m_creditValue->setText(QStringLiteral("\u2212") + formatNaira(figures.credit));
    const auto [label, value] = returns::balanceRow(figures);
    m_balanceLabel->setText(label);
    m_balanceValue->setText(value);
    // The chips are offered only while the customer still owes something. The mode they set stays
    // in m_mode when they are hidden, and confirm() therefore looks at the figures before it acts
    // on credit.
    m_payHost->setVisible(m_replacement.has_value() && figures.owed > 0);
}

// The quantity is part of the prepared sale, so a step that is accepted drops the attempt. A
// refused step changes nothing.
void ExchangeScreen::changeQty(int by)
{
    if (!m_replacement)
        return;
    const int next = m_qty + by;
    // The cap binds upward steps only, so a quantity above it can still be lowered. At quantity 2
    // with a cap of 2, plus gives 3 and is refused, while minus gives 1 and is taken.
    if (next < 1 || (by > 0 && next > m_cap))
        return;
    m_qty = next;
    forgetAttempt();
    showChoice();
}

// Runs as a coroutine under runAction(), with m_confirm as its button. The screen can be destroyed
// during either await, so self is checked before members are used again, and what the recording
// needs is held in locals.
void ExchangeScreen::confirm()
{
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            // The button is hidden until something is chosen, but confirm() is public and can be
            // called without it.
            if (!m_replacement)
                throw AppError(QStringLiteral("Pick the replacement item"));
            if (m_replacement->isSerialized && !m_unit)
                throw AppError(QStringLiteral("Pick which unit"));
            // Works on a copy, so a confirm that fails or is cancelled leaves m_order as the
            // opener gave it, and a customer picked for one try does not carry over to the next.
            ExchangeOrder order = m_order;
            order.tradeInValue = returns::tradeInValue(m_tradeIn->text());
            order.replacement = *m_replacement;
            order.replacementUnit = m_unit;
            order.replacementQty = m_replacement->isSerialized ? 1 : m_qty;
            order.mode = m_mode;
            const returns::ExchangeFigures figures =
                returns::exchangeFigures(returns::replacementTotal(order.replacement, order.replacementUnit,
                                                                   order.replacementQty),
                                         order.tradeInValue);
            // A customer is asked for only when part of the price goes on credit. A trade-in that
            // covers the replacement needs none, even if the credit chip was chosen earlier.
            if (figures.owed > 0 && m_mode == PaymentMode::credit) {
                const std::optional<Customer> customer = co_await pickCustomer(this, m_data, true);
                // Closing the picker without a choice ends the confirm with nothing recorded.
                if (!self || !customer)
                    co_return;
                order.customer = customer;
            }
            // The same attempt while the order is the same: a confirm
            // repeated after its answer was lost records nothing twice.
            const std::optional<QString> customerId = order.customer ? std::optional<QString>(order.customer->id)
                                                                     : std::nullopt;
            // The customer is picked inside confirm(), so forgetAttempt() never hears of a change
            // and the ids are compared instead. Picking the same customer again keeps the attempt;
            // picking another starts a new one. Without credit both sides are empty and count as
            // equal.
            const std::optional<QString> attemptCustomer =
                m_attempt && m_attempt->customer ? std::optional<QString>(m_attempt->customer->id) : std::nullopt;
            if (!m_attempt || attemptCustomer != customerId)
                m_attempt = ExchangeRecorder::begin(order);
            // A replacement phone is sold at the service first, as at the
            // counter; the exchange it knows of is recorded even should the
            // screen go while it answers.
            SaleSnapshot attempt = *m_attempt;
            const SaleSetting setting = SaleSetting::fromShared(m_data);
            // A plain pointer taken before the await, because the lines after it must reach the
            // shared data even when the screen, and m_data with it, is gone.
            SharedData *data = &m_data;
            const ExchangeRecorder exchange(data->store());
            // The callback refers to locals of this coroutine, which stay alive while it is
            // suspended. An exception from this await skips the recording, and m_attempt is kept
            // for the next confirm.
            co_await sellUnitsFirst(data->store(), attempt, [&exchange, &order, &setting](const SaleSnapshot &asked) {
                exchange.keepIntent(order, asked, setting);
            });
            try {
                ExchangeRecorder(data->store()).record(order, attempt, setting);
            } catch (const std::exception &error) {
                // By now the units have been through sellUnitsFirst(), so a failed recording has
                // to hand them back before the error goes any further.
                putUnitsBack(data->store(), attempt);
                // With the screen still open the error goes on to runAction(); without it there is
                // nobody to show it to, and it is logged instead.
                if (self)
                    throw;
                qWarning() << "an exchange the service already knows of was not recorded:" << error.what();
                co_return;
            }
            // Comes before the check of self, since the exchange is stored and other pages need
            // the new data whether or not this one is still open.
            data->refreshChanged();
            if (!self)
                co_return;
            TovraToast::show(this, QStringLiteral("Exchange complete"), ToastType::Success);
            Router::answer(this, true);
        },
        m_confirm);
}

// Opens the page and waits for its answer. An empty answer converts to false, so callers only see
// true for a recorded exchange. The screen copies args and the trade-in before the first
// suspension, so the references need not outlast it.
QCoro::Task<bool> openExchange(QWidget *from, const ScreenArgs &args, const ExchangeOrder &tradeIn)
{
    const QVariant answer = co_await Router::openPage(from, new ExchangeScreen(args, tradeIn));
    co_return answer.toBool();
}
