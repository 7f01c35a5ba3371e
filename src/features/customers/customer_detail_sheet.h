#pragma once

// One customer: the balance with the way into the invoices, what they
// bought and paid, a text message through the service or a WhatsApp chat,
// and the ways to edit or remove them. The sheet answers what the user
// chose to do next (view invoices) or that the customer was removed.
//
//     const CustomerDetailSheet::Next next = co_await showCustomerDetail(this, args, customer);

#include "core/widgets/bottom_sheet.h"
#include "shared/models/customer.h"

#include <QCoro/QCoroFwd>
#include <QJsonObject>

class ApiClient;
class AppButton;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;
class SharedData;

class CustomerDetailSheet : public BottomSheet
{
    Q_OBJECT
public:
    enum class Next { none, viewInvoices, removed };

    CustomerDetailSheet(QWidget *from, SharedData &data, ApiClient &api, const Customer &customer);
    ~CustomerDetailSheet() override;

    Next next() const { return m_next; }
    // The usage reply, once read (empty until then or when it failed).
    const QJsonObject &usage() const { return m_usage; }
    bool usageLoading() const { return m_usageLoading; }
    // A message typed and not yet sent asks before Escape or a click
    // outside throws it away.
    bool hasUnsavedChanges() const override;

private:
    void build();
    void loadHistory();
    void loadUsage();
    QCoro::Task<void> readUsage();
    void showUsage();
    void sendSms();
    void sendWhatsApp();
    void remove();
    // The customer's form over this sheet: Escape from it comes back here,
    // to "Edit"; saved, this sheet closes too.
    void edit(AppButton *button);
    void close(Next next);

    SharedData &m_data;
    ApiClient &m_api;
    Customer m_customer;
    Next m_next = Next::none;
    QJsonObject m_usage;
    bool m_usageLoading = true;
    QVBoxLayout *m_historyLayout = nullptr;
    QLabel *m_usageLine = nullptr;
    QLabel *m_stubWarning = nullptr;
    QPlainTextEdit *m_message = nullptr;
    QString m_lastSent; // the greeting, then the last message sent
    AppButton *m_sms = nullptr;
};

// Opens the sheet over `from` and answers the user's next step.
QCoro::Task<CustomerDetailSheet::Next> showCustomerDetail(QWidget *from, SharedData &data, ApiClient &api,
                                                          Customer customer);
