/*
 * Builds the sheet for one customer and runs what can be started from it. The constructor lays out
 * the widgets, then fills the history from the local store at once and asks the service for the
 * SMS usage; build() has to come first, since both later steps write into widgets it creates.
 * Steps that wait on the service or a dialog hold a QPointer and look at it afterwards, because
 * the sheet may be destroyed in the meantime. What the user chose travels through close() into
 * m_next, which showCustomerDetail() reads once the sheet has closed.
 */
#include "features/customers/customer_detail_sheet.h"

#include "core/api/api_client.h"
#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/customers/add_edit_customer_sheet.h"
#include "features/customers/contact_links.h"
#include "features/customers/customers_rules.h"
#include "features/customers/customers_widgets.h"
#include "shared/models/business.h"
#include "shared/models/sale.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

constexpr double kDetailShare = 0.88;

// The value stands above its label. The cell is made without a parent and gets one when the caller
// adds it to a row's layout.
QWidget *insightCell(const QString &label, const QString &value, const QString &name)
{
    auto *cell = new QWidget;
    cell->setObjectName(name);
    auto *layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(ui::label(value, QStringLiteral("insightValue")));
    layout->addWidget(ui::label(label, QStringLiteral("insightLabel")));
    return cell;
}

QWidget *historyTile(const customerhistory::Row &row)
{
    auto *tile = new QFrame;
    tile->setObjectName(QStringLiteral("historyTile"));
    auto *layout = new QHBoxLayout(tile);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);
    layout->addWidget(ui::label(row.icon, QStringLiteral("historyIcon")));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *title = ui::label(row.title, QStringLiteral("historyTitle"));
    title->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(ui::label(row.sub, QStringLiteral("historySub")));
    // The texts take all spare width, which keeps the amounts lined up at the right edge however
    // short a title is.
    layout->addLayout(texts, 1);
    auto *amount = ui::label(row.amount, QStringLiteral("historyAmount"));
    // Payments and sales differ in kind so that the style can tell them apart; the sign is already
    // part of row.amount.
    ui::setKind(amount, row.payment ? QStringLiteral("payment") : QStringLiteral("sale"));
    layout->addWidget(amount);
    return tile;
}

AppButton *sheetButton(const QString &text, AppButtonVariant variant, const QString &name)
{
    auto *button = new AppButton(text, variant);
    button->setObjectName(name);
    button->setButtonHeight(44);
    return button;
}

} // namespace

// m_customer is a copy taken as the sheet opens and is not renewed while it stays open. That is
// why remove() and edit() look at the stored data again before they act.
CustomerDetailSheet::CustomerDetailSheet(QWidget *from, SharedData &data, ApiClient &api, const Customer &customer)
    : BottomSheet(from, kDetailShare), m_data(data), m_api(api), m_customer(customer)
{
    setObjectName(QStringLiteral("customerDetailSheet"));
    customersui::scope(body());
    build();
    loadHistory();
    loadUsage();
}

CustomerDetailSheet::~CustomerDetailSheet() = default;

void CustomerDetailSheet::build()
{
    auto *scroll = new QScrollArea(body());
    scroll->setObjectName(QStringLiteral("customerDetailScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("customerDetailColumn"));
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(10);
    // The layout must be on the inner widget before it is handed over, or the scroll area would
    // not show what is in it. From here the scroll area owns the widget.
    scroll->setWidget(inner);
    contentLayout()->addWidget(scroll, 1);

    column->addWidget(ui::label(m_customer.name, QStringLiteral("sheetTitle")));
    // A phone that is absent and one that is an empty text both count as no phone, so no link is
    // shown.
    if (m_customer.phone && !m_customer.phone->isEmpty()) {
        auto *phone = new QPushButton(QStringLiteral("📞 ") + *m_customer.phone);
        phone->setObjectName(QStringLiteral("customerPhoneLink"));
        phone->setCursor(Qt::PointingHandCursor);
        phone->setFlat(true);
        const QString number = *m_customer.phone;
        connect(phone, &QPushButton::clicked, this, [number] { launchCall(number); });
        column->addWidget(phone, 0, Qt::AlignLeft);
    }
    if (m_customer.note && !m_customer.note->isEmpty()) {
        auto *note = ui::label(*m_customer.note, QStringLiteral("customerNoteText"));
        note->setWordWrap(true);
        column->addWidget(note);
    }

    // A balance of zero or below shows no box, and with it no way into the invoices.
    if (m_customer.totalOwed > 0) {
        auto *box = new QFrame;
        box->setObjectName(QStringLiteral("balanceBox"));
        auto *boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(14, 12, 14, 12);
        auto *texts = new QVBoxLayout;
        texts->addWidget(ui::label(QStringLiteral("Outstanding balance"), QStringLiteral("balanceLabel")));
        texts->addWidget(ui::label(formatNaira(m_customer.totalOwed), QStringLiteral("balanceValue")));
        boxLayout->addLayout(texts, 1);
        auto *view = sheetButton(QStringLiteral("View Invoices"), AppButtonVariant::danger,
                                 QStringLiteral("viewInvoicesButton"));
        view->setFullWidth(false);
        // The sheet only answers that the invoices were asked for; opening them is left to whoever
        // awaited it.
        connect(view, &QPushButton::clicked, this, [this] { close(Next::viewInvoices); });
        boxLayout->addWidget(view);
        column->addWidget(box);
    }

    // An empty container holds the history's place between the balance and the message.
    // loadHistory() fills it after build(), and it stays empty when there is nothing to show.
    auto *history = new QWidget;
    history->setObjectName(QStringLiteral("customerHistory"));
    m_historyLayout = new QVBoxLayout(history);
    m_historyLayout->setContentsMargins(0, 0, 0, 0);
    m_historyLayout->setSpacing(6);
    column->addWidget(history);

    column->addWidget(customersui::heading(QStringLiteral("SEND A MESSAGE")));
    m_message = new QPlainTextEdit;
    m_message->setObjectName(QStringLiteral("customerMessage"));
    m_message->setPlaceholderText(QStringLiteral("Type a message…"));
    m_message->setPlainText(smsrules::greeting(m_customer.name));
    // Read back from the field rather than taken from greeting(), so hasUnsavedChanges() compares
    // two texts that came out of the same widget and an untouched greeting is not taken for a
    // draft.
    m_lastSent = m_message->toPlainText();
    m_message->moveCursor(QTextCursor::End); // typing goes on after the greeting
    // Tab moves on to the next control instead of typing a tab character into the message.
    m_message->setTabChangesFocus(true);
    // Room for three lines plus a fixed margin: with a line spacing of 17 the field is 17 * 3 + 24
    // = 75 high.
    m_message->setFixedHeight(m_message->fontMetrics().lineSpacing() * 3 + 24);
    column->addWidget(m_message);
    m_usageLine = ui::label(QString(), QStringLiteral("usageLine"));
    m_usageLine->setWordWrap(true);
    // Hidden until showUsage() has something to say, so a usage read that is slow or fails leaves
    // no empty line.
    m_usageLine->hide();
    column->addWidget(m_usageLine);
    m_stubWarning = ui::label(smsrules::stubWarning, QStringLiteral("stubWarning"));
    m_stubWarning->setWordWrap(true);
    m_stubWarning->hide();
    column->addWidget(m_stubWarning);

    auto *sendRow = new QHBoxLayout;
    m_sms = sheetButton(QStringLiteral("💬 SMS"), AppButtonVariant::primary, QStringLiteral("sendSmsButton"));
    connect(m_sms, &QPushButton::clicked, this, &CustomerDetailSheet::sendSms);
    auto *whatsApp = sheetButton(QStringLiteral("🟢 WhatsApp"), AppButtonVariant::ghost,
                                 QStringLiteral("sendWhatsAppButton"));
    connect(whatsApp, &QPushButton::clicked, this, &CustomerDetailSheet::sendWhatsApp);
    sendRow->addWidget(m_sms);
    sendRow->addWidget(whatsApp);
    column->addLayout(sendRow);

    auto *editRow = new QHBoxLayout;
    auto *edit = sheetButton(QStringLiteral("✎ Edit"), AppButtonVariant::ghost, QStringLiteral("editCustomerButton"));
    // The local button hides the method of the same name inside the lambda, hence this->edit.
    connect(edit, &QPushButton::clicked, this, [this, edit] { this->edit(edit); });
    auto *removeButton = sheetButton(QStringLiteral("🗑 Remove"), AppButtonVariant::ghost,
                                     QStringLiteral("removeCustomerButton"));
    ui::setKind(removeButton, QStringLiteral("danger"));
    connect(removeButton, &QPushButton::clicked, this, &CustomerDetailSheet::remove);
    editRow->addWidget(edit);
    editRow->addWidget(removeButton);
    column->addLayout(editRow);
    column->addStretch(1);
    setInitialFocus(m_message);
}

// Reads the local store without waiting, so the history is in place when the constructor returns.
// It only adds to m_historyLayout and never clears it: a second call would show everything twice.
void CustomerDetailSheet::loadHistory()
{
    // One customer's sales and payments, read by their customer.
    QList<Sale> sales;
    QList<CustomerPayment> payments;
    try {
        // The sales are read by business as well as customer, so without a business there is
        // nothing to ask for and the section stays empty.
        const std::optional<Business> &business = m_data.businessProvider();
        if (!business)
            return;
        sales = m_data.store().getCustomerSales(business->id, m_customer.id);
        payments = m_data.store().getCustomerPayments(m_customer.id);
    } catch (const std::exception &) {
        return; // no insights and no history; the rest works
    }
    // The insights come from sales alone. A customer with payments but no sales gets no insight
    // row, yet still gets the history below.
    if (const auto insights = customerhistory::insights(sales)) {
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("insightRow"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(14, 10, 14, 10);
        layout->addWidget(insightCell(QStringLiteral("Total spent"), insights->totalSpent, QStringLiteral("totalSpent")), 1);
        layout->addWidget(insightCell(QStringLiteral("Purchases"), insights->purchases, QStringLiteral("purchaseCount")), 1);
        layout->addWidget(insightCell(QStringLiteral("Last purchase"), insights->lastPurchase, QStringLiteral("lastPurchase")), 1);
        m_historyLayout->addWidget(row);
    }
    const QList<customerhistory::Row> rows = customerhistory::rows(sales, payments);
    if (rows.isEmpty())
        return;
    m_historyLayout->addWidget(customersui::heading(QStringLiteral("TRANSACTION HISTORY")));
    for (const customerhistory::Row &row : rows)
        m_historyLayout->addWidget(historyTile(row));
}

// A constructor cannot co_await, so the read is started here as an action of its own and the sheet
// opens without waiting for it.
void CustomerDetailSheet::loadUsage()
{
    runAction(m_usageLine, [this](QPointer<QWidget>) -> QCoro::Task<> { co_await readUsage(); });
}

// Runs once as the sheet opens and again after an SMS was answered. A failed read keeps the usage
// known before, so the line from an earlier read stays on show instead of vanishing.
QCoro::Task<void> CustomerDetailSheet::readUsage()
{
    // Taken before the wait: if the sheet is destroyed while the request is under way, this turns
    // null and no member may be touched.
    QPointer<CustomerDetailSheet> self(this);
    QJsonObject usage;
    bool read = false;
    try {
        usage = co_await m_api.getSmsUsage();
        read = true;
    } catch (...) {
        // No usage line and no warning; sending still works.
    }
    if (!self)
        co_return;
    // Cleared on failure too; the flag means that a read has ended, not that it succeeded.
    m_usageLoading = false;
    if (read)
        m_usage = usage;
    showUsage();
}

// Sets both labels anew from m_usage each time. With no usage the line is hidden, and the stub
// warning with it, as that warning is shown only beside a usage line.
void CustomerDetailSheet::showUsage()
{
    const std::optional<QString> line = smsrules::usageLine(m_usage);
    m_usageLine->setText(line.value_or(QString()));
    m_usageLine->setVisible(line.has_value());
    m_stubWarning->setVisible(line.has_value() && smsrules::isStubProvider(m_usage));
}

void CustomerDetailSheet::sendWhatsApp()
{
    try {
        // Throws when the phone is missing or empty, so the dereference on the next line has a
        // value to read.
        const QString message = smsrules::checkedMessage(m_customer.phone, m_message->toPlainText());
        launchWhatsApp(*m_customer.phone, message);
        // Handing the text to WhatsApp counts as sending it, so closing the sheet afterwards does
        // not ask about a draft.
        m_lastSent = m_message->toPlainText();
    } catch (const AppError &error) {
        TovraToast::show(this, error.message(), ToastType::Error);
    }
}

// The message is checked before the button changes to "Sending…", so a refusal leaves the label as
// it was. The exception is not caught here and goes on to runAction().
void CustomerDetailSheet::sendSms()
{
    runAction(m_sms, [this](QPointer<QWidget> button) -> QCoro::Task<> {
        QPointer<CustomerDetailSheet> self(this);
        const QString message = smsrules::checkedMessage(m_customer.phone, m_message->toPlainText());
        m_sms->setText(QStringLiteral("Sending…"));
        QJsonObject reply;
        bool answered = false;
        try {
            // The phone and the id are copied into the coroutine's own frame, where they last
            // through the wait whatever becomes of the sheet's members.
            const QString phone = *m_customer.phone;
            const QString customerId = m_customer.id;
            reply = co_await m_api.sendSms(phone, message, customerId);
            answered = true;
        } catch (...) {
        }
        if (!self || !button || !isOpen())
            co_return; // closed meanwhile: nothing shows
        // The label comes back before the outcome is looked at, so a failed request and an
        // answered one both leave the button ready for another try.
        m_sms->setText(QStringLiteral("💬 SMS"));
        if (!answered) {
            TovraToast::show(this, smsrules::connectionFailure, ToastType::Error);
            co_return;
        }
        // The text as it was before the wait, not as the field reads now: words typed while the
        // request ran still count as unsaved.
        m_lastSent = message;
        customersui::showNotice(this, smsrules::sendOutcome(reply, smsrules::isStubProvider(m_usage)));
        // The counts may have moved with this send, so the line is read again. The notice above
        // was worded from the usage known before.
        co_await readUsage();
    }, m_sms);
}

void CustomerDetailSheet::remove()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        AppDatabase &store = m_data.store();
        // One who still owes (as stored: the list shown may be older) is
        // refused with the reason before any question; nothing is removed
        // before the answer, and the removal itself refuses one who came to
        // owe meanwhile.
        store.checkCustomerRemovable(m_customer.id);
        const QString message = QStringLiteral("\"") + m_customer.name
                                + QStringLiteral("\" will be removed from your customer directory.");
        const bool confirmed = co_await confirmAction(this, QStringLiteral("Remove customer?"), message,
                                                      QStringLiteral("Remove"), true);
        if (!self || !confirmed)
            co_return;
        // If this refuses, the exception leaves the action here: the list is not marked stale and
        // the sheet stays open.
        store.deleteCustomer(m_customer.id);
        // Comes before the isOpen() check, because the customer is gone from the store even if the
        // sheet was closed meanwhile and the list must learn of it either way.
        m_data.customersProvider().invalidate();
        if (!isOpen())
            co_return;
        // The toast belongs on the widget below, since this sheet is closing; the sheet itself
        // serves only when it has no parent.
        QWidget *beneath = parentWidget();
        close(Next::removed);
        TovraToast::show(beneath ? beneath : this, QStringLiteral("Customer removed"), ToastType::Success);
    });
}

void CustomerDetailSheet::edit(AppButton *button)
{
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            // As stored now: the list shown may be older.
            Customer latest = m_customer;
            for (const Customer &c : m_data.customersProvider().value())
                if (c.id == m_customer.id)
                    latest = c;
            const std::optional<Customer> saved = co_await addEditCustomer(this, m_data.store(), m_data, latest);
            // A save closes the sheet because its labels were built from the old copy and are not
            // redrawn. The answer is none: the caller has no further step to take.
            if (self && saved && isOpen())
                close(Next::none);
        },
        button);
}

// Compares trimmed texts. With m_lastSent "Hi Ada, " an untouched field gives "Hi Ada," on both
// sides and is no draft, "Hi Ada, come by" is one, and a field that was cleared is not, as nothing
// would be lost.
bool CustomerDetailSheet::hasUnsavedChanges() const
{
    const QString typed = m_message->toPlainText().trimmed();
    return !typed.isEmpty() && typed != m_lastSent.trimmed();
}

void CustomerDetailSheet::close(Next next)
{
    // Set before finish(), which ends the wait in showCustomerDetail(): the answer has to be in
    // place by the time it is read there.
    m_next = next;
    finish(next != Next::none);
}

// The customer is taken by value so that the coroutine keeps its own copy through the wait, while
// data and api are references and must outlive the sheet. A sheet dismissed without a choice
// answers none, the starting value of m_next.
QCoro::Task<CustomerDetailSheet::Next> showCustomerDetail(QWidget *from, SharedData &data, ApiClient &api,
                                                          Customer customer)
{
    auto *sheet = new CustomerDetailSheet(from, data, api, customer);
    co_await sheet->open();
    // Read before the sheet is given up for deletion.
    const CustomerDetailSheet::Next next = sheet->next();
    sheet->deleteLater();
    co_return next;
}
