#pragma once

// "/invoices": the invoices of credit sales with their payment state, one
// invoice's payments with a receipt for each (a page without a route), and
// the payment sheet every part of the system records a customer's payment
// through.
//
//     if (co_await recordCustomerPayment(this, m_data, customer, invoice)) ...

#include "core/widgets/bottom_sheet.h"
#include "shared/models/customer.h"
#include "shared/utils/record_ref.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QWidget>

#include <optional>

template<typename T>
class KeyedListModel;
class AffixField;
class AppButton;
class CardList;
class ListStateView;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Router;
class SegmentToggle;
class SharedData;
struct ScreenArgs;

// Opens the payment sheet for `invoice` of `customer` over the window of
// `from`; true when a payment was recorded. The toasts after it belong to
// the window beneath the sheet.
QCoro::Task<bool> recordCustomerPayment(QWidget *from, SharedData &data, Customer customer, Invoice invoice);

class RecordPaymentSheet : public BottomSheet
{
    Q_OBJECT
public:
    RecordPaymentSheet(QWidget *from, SharedData &data, const Customer &customer, const Invoice &invoice);

    // After an accepted answer: the amount taken and what the customer
    // still owes.
    double amount() const { return m_amount; }
    double stillOwed() const { return m_stillOwed; }

protected:
    // Enter on a method records the payment by that method, as Enter in
    // the amount does: the method is the form's last choice.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void submit();
    void keysToAmount();

    SharedData &m_data;
    Customer m_customer;
    Invoice m_invoice;
    QString m_paymentId; // one id per sheet: a second tap never pays twice
    AffixField *m_amountField = nullptr;
    SegmentToggle *m_mode = nullptr;
    AppButton *m_save = nullptr;
    double m_amount = 0;
    double m_stillOwed = 0;
};

// The route's text, when given, is a customer's id: only that customer's
// invoices are listed and summed.
class InvoiceListScreen : public QWidget
{
    Q_OBJECT
public:
    explicit InvoiceListScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~InvoiceListScreen() override;

    QList<Invoice> shown() const;
    QString filter() const { return m_filter; }
    // Whether a read of the invoices is on its way.
    bool reading() const { return m_readDone != m_readAsked; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void read();
    void showList();
    void setFilter(const QString &key);
    void catchUp();
    void openInvoice(const Invoice &invoice);
    void pay(const Invoice &invoice);

    SharedData &m_data;
    QString m_customerId; // empty: every customer's
    QString m_filter;
    // The business's invoices (or the customer's) as last read (on a
    // worker), newest first.
    QList<Invoice> m_invoices;
    QString m_readError;
    quint64 m_readAsked = 0;
    quint64 m_readDone = 0;
    // The store's change counter when the last read was asked for.
    std::optional<quint64> m_readAt;
    KeyedListModel<RecordRef<Invoice>> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
    QLabel *m_outstanding = nullptr;
    QLabel *m_openCount = nullptr;
    QList<QPushButton *> m_chips;
};

class InvoiceDetailScreen : public QWidget
{
    Q_OBJECT
public:
    InvoiceDetailScreen(SharedData &data, const Invoice &invoice, QWidget *parent = nullptr);
    ~InvoiceDetailScreen() override;

    const Invoice &invoice() const { return m_invoice; }
    int paymentsShown() const { return int(m_payments.size()); }

private:
    void load();
    void showInvoice();
    void pay();
    void viewReceipt(const CustomerPayment &payment);

    SharedData &m_data;
    Invoice m_invoice;
    QList<CustomerPayment> m_payments;
    bool m_cardShown = false;
    bool m_building = false;
    QVBoxLayout *m_cardLayout = nullptr;
    QVBoxLayout *m_paymentsLayout = nullptr;
};
