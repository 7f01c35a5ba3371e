/*
 * Lists the invoices of credit sales, shows one invoice with its payments, and takes a customer's
 * payment against an invoice. Both screens go through recordCustomerPayment(), which opens the
 * payment sheet, waits for its answer and then shows the toasts. The sheet settles an earlier try,
 * reads the invoice again from the service and only then has the payment taken. The screens listen
 * to SharedData's refreshed signal and go back to the local store for their invoices. The work
 * runs in coroutines that can outlive their widget, so the guarded self pointer is checked after a
 * wait before members are touched again.
 */
#include "features/customers/invoices_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/storage/list_reads.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/card_list.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/customers/customer_payments.h"
#include "features/customers/customers_rules.h"
#include "features/customers/customers_style.h"
#include "features/customers/customers_widgets.h"
#include "features/reports/business_document_pages.h"
#include "shared/models/business.h"
#include "shared/models/sale.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QApplication>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The wait, in milliseconds, between the toast for the payment and the one saying the customer has
// cleared the debt.
constexpr int kClearedToastDelayMs = 800;

// Looks through the customers held in SharedData and returns a copy, so callers can keep it over a
// wait while the provider's list changes. It is empty when the invoice's customer is not among
// them, and the callers then stop without opening anything.
std::optional<Customer> customerOf(SharedData &data, const Invoice &invoice)
{
    for (const Customer &c : data.customersProvider().value()) {
        if (c.id == invoice.customerId)
            return c;
    }
    return std::nullopt;
}

// "Total ₦5,000   Paid ₦2,000   Balance ₦3,000", the paid part green and
// the balance red while anything is owed.
QString amountsLine(const Invoice &invoice)
{
    // Gives HTML, so it has to be shown as rich text. The four values go in with a single arg()
    // call, so a percent sign in one of them is not taken for a place to fill.
    const auto part = [](const QString &label, double amount, QRgb colour) {
        return QStringLiteral("<span style=\"color:%1\">%2</span> <b style=\"color:%3\">%4</b>")
            .arg(QColor::fromRgba(theme::slate).name(), label, QColor::fromRgba(colour).name(), formatNaira(amount));
    };
    const double balance = invoice.balance();
    // Rich text folds a run of plain spaces into one, hence the non-breaking ones between the
    // parts. A balance of exactly 0 or below takes the success colour; 0.01 still owed is already
    // red.
    return part(QStringLiteral("Total"), invoice.total, theme::text) + QStringLiteral("&nbsp;&nbsp;&nbsp;")
           + part(QStringLiteral("Paid"), invoice.amountPaid, theme::success) + QStringLiteral("&nbsp;&nbsp;&nbsp;")
           + part(QStringLiteral("Balance"), balance, balance > 0 ? theme::error : theme::success);
}

QLabel *badgeLabel(const Invoice &invoice)
{
    const invoicerules::Badge badge = invoicerules::badge(invoice.status);
    auto *label = ui::label(badge.label, QStringLiteral("statusBadge"));
    // The kind is what the style rules tell badges apart by. A status that is neither paid nor
    // partial falls through to the unpaid look, so a new status would show as unpaid until it gets
    // its own case here.
    ui::setKind(label, invoice.status == Invoice::statusPaid      ? QStringLiteral("paid")
                       : invoice.status == Invoice::statusPartial ? QStringLiteral("partial")
                                                                   : QStringLiteral("unpaid"));
    return label;
}

} // namespace

// --- the payment sheet ---

RecordPaymentSheet::RecordPaymentSheet(QWidget *from, SharedData &data, const Customer &customer,
                                       const Invoice &invoice)
    : BottomSheet(from, sheetShare::content), m_data(data), m_customer(customer), m_invoice(invoice),
      m_paymentId(generateId())
{
    setObjectName(QStringLiteral("recordPaymentSheet"));
    watchFields(true);
    checkoutui::styleSheetBody(body());
    auto *layout = contentLayout();
    // An invoice without a reference is named by its customer instead.
    layout->addWidget(checkoutui::label(QStringLiteral("Record Payment — ")
                                            + (invoice.ref.isEmpty() ? customer.name : invoice.ref),
                                        QStringLiteral("sheetTitle"), body()));
    auto *box = new QFrame(body());
    box->setObjectName(QStringLiteral("balanceBox"));
    customersui::scope(box);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(14, 10, 14, 10);
    boxLayout->addWidget(ui::label(QStringLiteral("Invoice balance"), QStringLiteral("balanceLabel")));
    // submit() finds this label by its object name to rewrite the figure after a fresh read, so
    // the name must stay the same in both places.
    boxLayout->addWidget(ui::label(formatNaira(invoice.balance()), QStringLiteral("balanceValue")));
    layout->addWidget(box);

    m_amountField = new AffixField(body());
    m_amountField->setObjectName(QStringLiteral("paymentAmount"));
    m_amountField->setPrefix(QStringLiteral("₦ "));
    m_amountField->setPlaceholderText(QStringLiteral("Amount received"));
    m_amountField->setAmountDigits(2); // "1,300" as it is typed
    layout->addWidget(m_amountField);
    m_mode = new SegmentToggle({PaymentMode::cash, PaymentMode::pos, PaymentMode::transfer}, PaymentMode::cash, body());
    m_mode->setObjectName(QStringLiteral("paymentMode"));
    // The options remain the PaymentMode values, which are what customerpay::take receives; only
    // the words on the segments change.
    for (const QString &mode : m_mode->options())
        m_mode->segment(mode)->setText(paymentTypeLabel(mode)); // "Cash", "POS", "Transfer"
    // A change the toggle reports is set on it as its selection, which submit() reads when the
    // payment is taken.
    connect(m_mode, &SegmentToggle::changed, m_mode, &SegmentToggle::setSelected);
    layout->addWidget(m_mode);
    m_save = checkoutui::addPrimaryButton(this, QStringLiteral("Record Payment"), QStringLiteral("savePayment"));
    connect(m_save, &QPushButton::clicked, this, &RecordPaymentSheet::submit);
    setInitialFocus(m_amountField);
}

// Handles Enter only while the focus is on a segment of this sheet's own toggle; other keys, and
// Enter anywhere else, go to the base sheet.
void RecordPaymentSheet::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    auto *segment = qobject_cast<SegmentButton *>(QApplication::focusWidget());
    if (enter && segment && m_mode->isAncestorOf(segment)) {
        event->accept();
        // The event is accepted before this check, so a held Enter neither sends the payment again
        // nor reaches the base sheet.
        if (event->isAutoRepeat())
            return;
        // The focused segment need not be the selected one, and submit() reads the selection, so
        // it is set before the click. With Cash selected and the focus on POS, Enter records a POS
        // payment.
        m_mode->setSelected(segment->key());
        if (m_save->isEnabled())
            m_save->click();
        return;
    }
    BottomSheet::keyPressEvent(event);
}

// Takes the payment in a fixed order: read the amount, look for an earlier try of the same
// payment, bring the invoice up to date, then take the money. The checks come first because they
// can still stop the payment with nothing recorded. A refusal leaves as an exception through
// runAction, which also gets the save button.
void RecordPaymentSheet::submit()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        double amount = 0;
        try {
            amount = customerpay::parseAmount(m_amountField->text());
        } catch (...) {
            // The amount is parsed before the button changes its text, so a refused amount only
            // needs the focus moved before the error goes on.
            keysToAmount();
            throw;
        }
        m_save->setText(QStringLiteral("Saving…"));
        // Online, the payment is held against what the service still has
        // owing on the invoice: another computer may have taken one since
        // this one last pulled. Out of reach, this computer's copy holds it.
        const QString bizId = m_data.businessProvider() ? m_data.businessProvider()->id : QString();
        // The ids are copied into the coroutine, and SharedData gets a pointer of its own below,
        // because the refusal branch goes on using them when the sheet no longer exists.
        const QString invoiceId = m_invoice.id;
        // The invoice as the owner saw it: paid meanwhile elsewhere, the
        // refusal says so.
        const Invoice seen = m_invoice;
        // The same payment asked as Tovra closed and taken then is settled
        // first: it is this one, and the invoice is read as it then stands.
        SharedData *data = &m_data;
        // Ends the sheet with success. It uses the sheet's members, so it may be called only after
        // self was found alive. The amount and the remaining debt are stored before finish(true),
        // because recordCustomerPayment() reads them once open() returns. A sheet closed in the
        // meantime has given its answer already and is left as it is.
        const auto recorded = [this, amount](double stillOwed) {
            m_save->setText(QStringLiteral("Record Payment"));
            if (!isOpen())
                return;
            m_amount = amount;
            m_stillOwed = stillOwed;
            finish(true);
        };
        std::optional<customerpay::PaymentRecorded> earlier =
            co_await customerpay::earlierTry(*data, m_customer, m_invoice, amount);
        if (!self)
            co_return;
        // An earlier try that went through counts as this payment: the sheet closes with what that
        // one left owing, and customerpay::take is not reached, so the customer is not charged
        // twice.
        if (earlier) {
            recorded(earlier->stillOwed);
            co_return;
        }
        // Without a business or an invoice id there is nothing to ask the service for, and the
        // payment goes on against the invoice as the sheet holds it. The same happens when the
        // read answers false.
        if (!bizId.isEmpty() && !invoiceId.isEmpty()) {
            const bool read = co_await m_data.store().readInvoiceFromServiceNow(bizId, invoiceId);
            // Nothing has been taken at this point, so closing the sheet during the read calls the
            // payment off.
            if (!self || !isOpen())
                co_return;
            // The balance shown is the one the payment is held against.
            if (const std::optional<Invoice> stored = read ? listreads::invoiceById(m_data.store(), invoiceId)
                                                           : std::nullopt) {
                // From here on the fresh invoice is the one handed to customerpay::take; the copy
                // in seen keeps the earlier state to compare with.
                m_invoice = *stored;
                if (auto *balance = findChild<QLabel *>(QStringLiteral("balanceValue")))
                    balance->setText(formatNaira(m_invoice.balance()));
                m_data.invoicesProvider().invalidate();
                m_data.refreshChanged();
                // Paid meanwhile on another computer beyond this payment:
                // said as such, nothing recorded here.
                const std::optional<QString> paidElsewhere =
                    co_await customerpay::paidMeanwhile(m_data, seen, m_invoice, amount);
                if (!self)
                    co_return;
                // A sentence here means the payment must not go on; an empty answer lets it
                // through to customerpay::take. The button and the focus are put back before the
                // throw, as the sheet stays open for another try.
                if (paidElsewhere) {
                    m_save->setText(QStringLiteral("Record Payment"));
                    keysToAmount();
                    throw AppError(*paidElsewhere);
                }
            }
        }
        // Online, the service takes the payment before it is recorded here:
        // one paid meanwhile on another computer is refused with its
        // sentence, and the invoice read again shows what it still owes.
        customerpay::PaymentRecorded done;
        // C++ does not allow co_await inside a catch handler, and a refusal needs more waits:
        // reading the invoice again and asking whether it was paid elsewhere. The error is
        // therefore kept here and thrown at the end.
        std::optional<AppError> refused;
        try {
            done = co_await customerpay::take(*data, m_customer, m_invoice, amount, m_mode->selected(), m_paymentId);
        } catch (const AppError &error) {
            refused = error;
        } catch (...) {
            // An error that is not an AppError is no refusal, so the invoice is not read again:
            // the sheet is made ready for another try, if it is still there, and the error goes on
            // unchanged.
            if (self) {
                m_save->setText(QStringLiteral("Record Payment"));
                keysToAmount();
            }
            throw;
        }
        if (refused) {
            // This runs even when the sheet is gone, so that the local copy and the screens
            // beneath get the invoice's new state. It therefore works with the data pointer and
            // the copied ids, and touches members only behind a check of self.
            bool read = false;
            if (!bizId.isEmpty())
                read = co_await data->store().readInvoiceFromServiceNow(bizId, invoiceId);
            if (read) {
                data->invoicesProvider().invalidate();
                data->refreshChanged();
                const std::optional<Invoice> stored = listreads::invoiceById(data->store(), invoiceId);
                // A sheet still alive shows the new balance, and its next try is made against this
                // invoice.
                if (self && stored) {
                    m_invoice = *stored;
                    if (auto *balance = findChild<QLabel *>(QStringLiteral("balanceValue")))
                        balance->setText(formatNaira(m_invoice.balance()));
                }
                // Paid meanwhile on another computer: said as such.
                if (stored) {
                    // Compares with the local stored copy and not with m_invoice, which may have
                    // gone with the sheet. When there is a sentence about a payment made elsewhere
                    // it replaces the refusal's own; otherwise the first refusal stands.
                    const std::optional<QString> paidElsewhere =
                        co_await customerpay::paidMeanwhile(*data, seen, *stored, amount);
                    if (paidElsewhere)
                        refused = AppError(*paidElsewhere);
                }
            }
            if (self) {
                m_save->setText(QStringLiteral("Record Payment"));
                keysToAmount();
            }
            // Thrown last, once the sheet has its button text and focus back.
            throw *refused;
        }
        // The payment has been taken by now, whether or not the sheet still exists; without it
        // there is only nothing left to close.
        if (self)
            recorded(done.stillOwed);
    }, m_save);
}

// A refused amount: the busy button handed the keys on to the sheet
// itself, where Escape went nowhere. The amount to mend takes them, ringed
// when the keyboard sent it.
void RecordPaymentSheet::keysToAmount()
{
    // A closed sheet must not pull the focus back from the window beneath.
    if (isOpen())
        m_amountField->setFocus(Qt::TabFocusReason);
}

// The customer and the invoice come by value: a coroutine keeps its own copies of such parameters,
// so the caller's may change or go while the sheet is open. SharedData is only referred to and has
// to outlive the wait.
QCoro::Task<bool> recordCustomerPayment(QWidget *from, SharedData &data, Customer customer, Invoice invoice)
{
    if (!from)
        co_return false;
    // The toasts belong to the window beneath: the sheet is gone by the
    // second one.
    QPointer<QWidget> beneath(from->window());
    auto *sheet = new RecordPaymentSheet(from, data, customer, invoice);
    const bool recorded = co_await sheet->open();
    // Both figures are read before the sheet is given up for deletion. A cancelled sheet leaves
    // them at 0, so a remaining debt of 0 means something only together with recorded, which is
    // why that is checked before any toast.
    const double amount = sheet->amount();
    const double stillOwed = sheet->stillOwed();
    sheet->deleteLater();
    if (!recorded || !beneath)
        co_return recorded;
    TovraToast::show(beneath, customerpay::receivedText(amount, customer.name), ToastType::Success);
    // Only exactly 0 counts as cleared. With 500 still owed the customer gets the first toast
    // alone.
    if (stillOwed == 0) {
        const QString cleared = customerpay::clearedText(customer.name);
        // The window is also the timer's context, so a window destroyed within the delay cancels
        // the second toast.
        QTimer::singleShot(kClearedToastDelayMs, beneath, [beneath, cleared] {
            if (beneath)
                TovraToast::show(beneath, cleared, ToastType::Success);
        });
    }
    co_return true;
}

// --- the invoice list ---

InvoiceListScreen::InvoiceListScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_customerId(args.extra.toString()), m_filter(invoicerules::filterAll)
{
    setObjectName(QStringLiteral("invoiceListScreen"));
    QString title = QStringLiteral("Invoices");
    // The name is looked up once, as the screen is built. A customer not among the loaded ones
    // leaves the plain title, while the list is still limited to that id.
    if (!m_customerId.isEmpty()) {
        for (const Customer &c : m_data.customersProvider().value()) {
            if (c.id == m_customerId)
                title += QStringLiteral(" — ") + c.name;
        }
    }
    auto *page = new ScreenPage(title, this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });

    // The rows point at the screen's own read (invoicerules::visible): a
    // row is the same while its invoice is, whichever read it points into.
    m_model = new KeyedListModel<RecordRef<Invoice>>(
        [](const RecordRef<Invoice> &i) { return i->id; },
        [](const RecordRef<Invoice> &i, int role) -> QVariant {
            // The customer's name is the only text the model itself gives out; the rest of a card
            // is put together by the function handed to the list below.
            if (role == Qt::DisplayRole)
                return i->customerName;
            return {};
        },
        [](const RecordRef<Invoice> &a, const RecordRef<Invoice> &b) { return *a == *b; }, this);
    // Builds a card from the invoice in its row whenever the list asks for one. The model already
    // holds only what the filter lets through, so the row number is used as it comes.
    m_list = new CardList(QStringLiteral("invoiceList"), m_model, [this](const QModelIndex &index) {
        const Invoice &invoice = *m_model->at(index.row());
        const invoicerules::Badge badge = invoicerules::badge(invoice.status);
        CardContent card;
        card.lines.append({invoice.customerName, 15, theme::text, 100, true, false, false});
        card.lines.append({invoicerules::refLine(invoice), 12, theme::slate, 100, false});
        card.pill = CardPill{badge.label, badge.fill, badge.colour};
        card.below.append({amountsLine(invoice), 13, theme::text, 130, false, true});
        // A paid invoice gets no button. The key "pay" is the one the actionTriggered handler
        // below compares with, so the two have to change together.
        if (invoice.status != Invoice::statusPaid)
            card.actions.append({QStringLiteral("pay"), QStringLiteral("Record Payment"), CardAction::Place::fill,
                                 0xFFFFFFFF, theme::brand});
        return card;
    });
    connect(m_list, &CardList::tapped, this, [this](int row) {
        // The row is checked against the model as it is now, since at() needs a row that exists.
        if (row >= 0 && row < m_model->rowCount())
            openInvoice(*m_model->at(row));
    });
    connect(m_list, &CardList::actionTriggered, this, [this](int row, const QString &action) {
        if (row >= 0 && row < m_model->rowCount() && action == QLatin1String("pay"))
            pay(*m_model->at(row));
    });
    auto *empty = new EmptyState(QStringLiteral("🧾"), QStringLiteral("No invoices here"),
                                 QStringLiteral("An invoice is created automatically every time a sale is recorded "
                                                "as credit."));
    m_state = new ListStateView(m_list, empty);
    connect(m_state, &ListStateView::retryRequested, this, &InvoiceListScreen::read);

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("customersColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(12);
    auto *summary = new QFrame;
    summary->setObjectName(QStringLiteral("outstandingBox"));
    auto *summaryLayout = new QHBoxLayout(summary);
    summaryLayout->setContentsMargins(16, 12, 16, 12);
    auto *summaryTexts = new QVBoxLayout;
    summaryTexts->addWidget(ui::label(QStringLiteral("Outstanding"), QStringLiteral("outstandingLabel")));
    m_outstanding = ui::label(QString(), QStringLiteral("outstandingValue"));
    summaryTexts->addWidget(m_outstanding);
    summaryLayout->addLayout(summaryTexts, 1);
    m_openCount = ui::label(QString(), QStringLiteral("openCount"));
    summaryLayout->addWidget(m_openCount);
    layout->addWidget(summary);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const auto &[label, key] : invoicerules::filters()) {
        auto *chip = new QPushButton(label);
        // setFilter() recognises the chosen chip by this name, the prefix followed by the filter's
        // key.
        chip->setObjectName(QStringLiteral("filter_") + key);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setProperty("filterChip", true);
        // A plain copy for the lambda, because a structured binding cannot be captured before
        // C++20.
        const QString k = key;
        connect(chip, &QPushButton::clicked, this, [this, k] { setFilter(k); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    layout->addLayout(chips);
    layout->addWidget(m_state, 1);
    auto *frame = new DesktopMaxWidth(column, customersStyle::listMaxWidth);
    customersui::scope(frame);
    page->setBody(frame);
    page->showFooter(m_data, args.router);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);

    // A change of business reads at once instead of going through catchUp(): the other business's
    // invoices are needed even if the table has not changed.
    connect(&m_data, &SharedData::businessChanged, this, &InvoiceListScreen::read);
    // After any refresh (a sale on credit, a payment, a pull) the list reads
    // again when its table moved.
    connect(&m_data, &SharedData::refreshed, this, &InvoiceListScreen::catchUp);
    // Comes after the chips, the labels, the model and the state view are made, because it marks a
    // chip and then calls showList(), which writes to the others.
    setFilter(m_filter);
    read();
}

InvoiceListScreen::~InvoiceListScreen() = default;

// Gives the invoices left by the filter, in the order shown, as copies that stay valid when the
// model gets new rows.
QList<Invoice> InvoiceListScreen::shown() const
{
    QList<Invoice> out;
    for (const RecordRef<Invoice> &invoice : m_model->rows())
        out << *invoice;
    return out;
}

// Catches changes made while the screen was hidden. The first showing does not read twice unless
// the table has moved since the constructor's read, or there was no business to read for then.
void InvoiceListScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    catchUp();
}

// Reads only when the invoices table has moved past the counter noted at the last read. With 41
// noted, a generation of 42 reads again, while 41 or 40 does nothing. No note at all means that no
// read has been started yet.
void InvoiceListScreen::catchUp()
{
    if (!m_readAt || m_data.store().tableGeneration(QStringLiteral("invoices")) > *m_readAt)
        read();
}

// Starts a read and returns at once; the list changes when the answer arrives. Reads may overlap,
// and the number each one gets decides which answer counts.
void InvoiceListScreen::read()
{
    const std::optional<Business> &business = m_data.businessProvider();
    const quint64 asked = ++m_readAsked;
    if (!business) {
        // Without a business the read is finished on the spot. The raised number also makes any
        // read still under way drop its answer, so it cannot refill the emptied list.
        m_readDone = asked;
        m_invoices.clear();
        showList();
        return;
    }
    // Noted before the read starts: a write during the read then gets a higher number and the next
    // catchUp() reads again. Noted afterwards, such a write could be missed.
    m_readAt = m_data.store().changeCounter();
    // The lambda captures nothing and gets what it needs as parameters. Those are copied into the
    // coroutine, whereas captures would live in the local task object, which is gone once read()
    // returns.
    auto task = [](QPointer<InvoiceListScreen> self, QString bizId, quint64 asked) -> QCoro::Task<> {
        QList<Invoice> invoices;
        QString failure;
        try {
            invoices = co_await listreads::invoices(self->m_data.store(), bizId);
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        // With reads 3 and 4 both under way, the answer to 3 is dropped whether it comes before or
        // after that of 4, because m_readAsked is 4.
        if (!self || asked != self->m_readAsked)
            co_return; // a newer read is on its way
        if (!self->m_customerId.isEmpty())
            invoices.removeIf([&self](const Invoice &i) { return i.customerId != self->m_customerId; });
        self->m_readDone = asked;
        // A good read clears the last error. A failed one leaves the earlier invoices in place, so
        // the screen keeps what it had.
        self->m_readError = failure;
        if (failure.isEmpty())
            self->m_invoices = std::move(invoices);
        self->showList();
    };
    QCoro::connect(task(QPointer<InvoiceListScreen>(this), business->id, asked), this, [] {});
}

// Filters the invoices already in memory, with no new read. The chosen property is what the style
// rules mark the active chip by.
void InvoiceListScreen::setFilter(const QString &key)
{
    m_filter = key;
    for (QPushButton *chip : m_chips)
        ui::setStyleProperty(chip, "chosen", chip->objectName() == QStringLiteral("filter_") + key);
    showList();
}

void InvoiceListScreen::showList()
{
    // The sums come from all the invoices held, not from the filtered ones, so the box stays the
    // same whichever chip is chosen.
    const invoicerules::Summary summary = invoicerules::summary(m_invoices);
    m_outstanding->setText(formatNaira(summary.outstanding));
    m_openCount->setText(QString::number(summary.open) + QStringLiteral(" unpaid"));
    // A card changes only with its invoice, which the model tells the list.
    m_model->apply(invoicerules::visible(m_invoices, m_filter));
    // Rows come before messages: a failure or a loading notice appears only when there is nothing
    // to show. The failure is tested ahead of the loading state, so an error stays in view while a
    // retry runs.
    if (!m_model->rowCount() && !m_readError.isEmpty())
        m_state->showFailed(QStringLiteral("The invoices could not be read: ") + m_readError);
    else if (!m_model->rowCount() && reading())
        m_state->showLoading();
    else
        m_state->showRows(m_model->rowCount());
}

// The reference points into the model, whose rows may be replaced while the page is open, so the
// lambda takes a copy of the invoice.
void InvoiceListScreen::openInvoice(const Invoice &invoice)
{
    runAction(this, [this, invoice](QPointer<QWidget>) -> QCoro::Task<> {
        co_await Router::openPage(this, new InvoiceDetailScreen(m_data, invoice));
    });
}

// Needs the customer's record for the sheet, and copies the invoice for the same reason as
// openInvoice(). The answer is not used, as the list follows the store through catchUp().
void InvoiceListScreen::pay(const Invoice &invoice)
{
    const std::optional<Customer> customer = customerOf(m_data, invoice);
    if (!customer)
        return;
    runAction(this, [this, customer, invoice](QPointer<QWidget>) -> QCoro::Task<> {
        co_await recordCustomerPayment(this, m_data, *customer, invoice);
    });
}

// --- one invoice ---

InvoiceDetailScreen::InvoiceDetailScreen(SharedData &data, const Invoice &invoice, QWidget *parent)
    : QWidget(parent), m_data(data), m_invoice(invoice)
{
    setObjectName(QStringLiteral("invoiceDetailScreen"));
    auto *page = new ScreenPage(QStringLiteral("Invoice"), this);
    page->setBackVisible(true);
    // The list opens this page through Router::openPage and waits for it, so Back answers that
    // wait instead of popping a route as the list does.
    connect(page, &ScreenPage::backRequested, this, [this] { Router::answer(this); });

    QVBoxLayout *column = nullptr;
    QWidget *body = customersui::scrollingColumn(customersStyle::detailMaxWidth, &column);
    column->addWidget(customersui::card(QStringLiteral("invoiceCard"), &m_cardLayout));
    column->addWidget(customersui::heading(QStringLiteral("PAYMENT HISTORY")));
    auto *payments = new QWidget;
    payments->setObjectName(QStringLiteral("paymentHistory"));
    m_paymentsLayout = new QVBoxLayout(payments);
    m_paymentsLayout->setContentsMargins(0, 0, 0, 0);
    m_paymentsLayout->setSpacing(8);
    column->addWidget(payments);
    column->addStretch(1);
    page->setBody(body);
    page->showFooter(m_data);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);

    // A payment or a pull may have changed the invoice: its row is read again.
    connect(&m_data, &SharedData::refreshed, this, &InvoiceDetailScreen::showInvoice);
    showInvoice();
    load();
}

InvoiceDetailScreen::~InvoiceDetailScreen() = default;

// Brings the card up to date from the local store. An invoice that is not found, or a read that
// fails, leaves the copy already held.
void InvoiceDetailScreen::showInvoice()
{
    const Invoice shown = m_invoice;
    try {
        if (const std::optional<Invoice> stored = listreads::invoiceById(m_data.store(), m_invoice.id))
            m_invoice = *stored;
    } catch (const std::exception &) {
        // The invoice as it was shown stays.
    }
    // Compares all that the JSON form holds and leaves an unchanged card alone, so a refresh does
    // not replace the payment button while it is in use. m_cardShown lets the first drawing
    // through, when the stored invoice usually equals the one passed in.
    if (m_cardShown && m_invoice.toJson() == shown.toJson())
        return;
    m_cardShown = true;
    ui::clearLayout(m_cardLayout);
    auto *top = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->addWidget(ui::label(m_invoice.customerName, QStringLiteral("cardTitle")));
    texts->addWidget(ui::label(invoicerules::refLine(m_invoice), QStringLiteral("cardNote")));
    top->addLayout(texts, 1);
    top->addWidget(badgeLabel(m_invoice), 0, Qt::AlignTop);
    m_cardLayout->addLayout(top);
    auto *amounts = ui::label(amountsLine(m_invoice), QStringLiteral("invoiceAmounts"));
    // The amounts are HTML, so the format is set outright instead of being left to the label's
    // guess.
    amounts->setTextFormat(Qt::RichText);
    m_cardLayout->addWidget(amounts);
    if (m_invoice.status != Invoice::statusPaid) {
        auto *pay = new AppButton(QStringLiteral("Record Payment"), AppButtonVariant::primary);
        pay->setObjectName(QStringLiteral("recordPaymentButton"));
        connect(pay, &QPushButton::clicked, this, &InvoiceDetailScreen::pay);
        m_cardLayout->addWidget(pay);
    }
}

// Builds the payment history anew from the local store, so it can be called again after a payment
// without doubling the rows.
void InvoiceDetailScreen::load()
{
    ui::clearLayout(m_paymentsLayout);
    try {
        m_payments = m_data.store().getPaymentsForInvoice(m_invoice.id);
    } catch (const std::exception &) {
        m_payments.clear();
    }
    if (m_payments.isEmpty()) {
        auto *empty = new EmptyState(QStringLiteral("💳"), QStringLiteral("No payments yet"),
                                     QStringLiteral("Every payment recorded against this invoice will show here, "
                                                    "with its own receipt."));
        empty->setObjectName(QStringLiteral("paymentsEmpty"));
        m_paymentsLayout->addWidget(empty);
        return;
    }
    for (const CustomerPayment &payment : m_payments) {
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("paymentRow"));
        row->setProperty("customersCard", true);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(14, 10, 14, 10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *first = new QHBoxLayout;
        first->addWidget(ui::label(formatNaira(payment.amount), QStringLiteral("paymentAmountText")));
        first->addWidget(ui::label(paymentTypeLabel(payment.mode), QStringLiteral("modeChip")));
        first->addStretch(1);
        texts->addLayout(first);
        texts->addWidget(ui::label(formatDateTime(payment.createdAt), QStringLiteral("cardNote")));
        // The name may be missing or empty; either way the line is left out.
        if (payment.staffName && !payment.staffName->isEmpty())
            texts->addWidget(ui::label(QStringLiteral("Received by ") + *payment.staffName,
                                       QStringLiteral("receivedBy")));
        layout->addLayout(texts, 1);
        auto *receipt = new AppButton(QStringLiteral("Receipt"), AppButtonVariant::ghost);
        // viewReceipt() finds all the receipt buttons by this name.
        receipt->setObjectName(QStringLiteral("receiptButton"));
        receipt->setFullWidth(false);
        receipt->setButtonHeight(38);
        // The payment is captured by value, because the next load() replaces m_payments and a
        // reference into it would dangle.
        connect(receipt, &QPushButton::clicked, this, [this, payment] { viewReceipt(payment); });
        layout->addWidget(receipt);
        m_paymentsLayout->addWidget(row);
    }
}

void InvoiceDetailScreen::pay()
{
    const std::optional<Customer> customer = customerOf(m_data, m_invoice);
    if (!customer)
        return;
    runAction(this, [this, customer](QPointer<QWidget> self) -> QCoro::Task<> {
        const bool recorded = co_await recordCustomerPayment(this, m_data, *customer, m_invoice);
        // The page may have been closed while the sheet was open, so self is checked before the
        // members are used.
        if (!self || !recorded)
            co_return;
        // Both calls are needed: showInvoice() redraws only the card, and load() only the history
        // with the new payment's receipt.
        showInvoice();
        load();
    });
}

// Makes one receipt at a time, and only when both the business and the customer are at hand.
void InvoiceDetailScreen::viewReceipt(const CustomerPayment &payment)
{
    const std::optional<Business> &business = m_data.businessProvider();
    const std::optional<Customer> customer = customerOf(m_data, m_invoice);
    if (!business || !customer || m_building)
        return;
    // A copy, since the provider's value may change while the receipt is being made.
    const Business biz = *business;
    runAction(this, [this, biz, customer, payment](QPointer<QWidget> self) -> QCoro::Task<> {
        m_building = true;
        // All the receipt buttons are disabled, not just the one pressed. Should load() put new,
        // enabled rows in place meanwhile, m_building still turns their presses away.
        for (AppButton *button : findChildren<AppButton *>(QStringLiteral("receiptButton")))
            button->setEnabled(false);
        // The error is held back so that the flag and the buttons are restored first. If the page
        // is gone by then, it is dropped with it.
        std::exception_ptr failure;
        try {
            const QString ref = m_invoice.ref;
            co_await bizdocs::showPaymentReceipt(this, m_data.store(), biz, *customer, ref, payment);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        m_building = false;
        // The buttons are looked up afresh, as load() may have replaced the earlier ones during
        // the wait.
        for (AppButton *button : findChildren<AppButton *>(QStringLiteral("receiptButton")))
            button->setEnabled(true);
        // Whatever went wrong, the user reads this one sentence instead of the underlying error.
        if (failure)
            throw AppError(QStringLiteral("Could not generate receipt."));
    });
}
