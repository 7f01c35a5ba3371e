#pragma once

// "/credit": the customers who owe, the oldest debt first, graded by how
// long it has been open, with the total owed, the way into the invoices
// and a one-tap WhatsApp reminder. It writes nothing. Pulling it down (F5,
// Ctrl+R, the wheel at the top) runs the refresh step.

#include <QList>
#include <QWidget>

template<typename T>
class KeyedListModel;
class CardList;
class ListStateView;
class QLabel;
class Router;
class SharedData;
struct Customer;
struct ScreenArgs;

class CreditScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CreditScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~CreditScreen() override;

    QList<Customer> shown() const;

private:
    void showList();
    void remind(const Customer &customer);
    // The invoices of one customer, or of all with an empty id.
    void openInvoices(const QString &customerId = QString());
    void openAdd();

    SharedData &m_data;
    Router *m_router;
    KeyedListModel<Customer> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
    QLabel *m_fresh = nullptr;
    QLabel *m_warning = nullptr;
    QLabel *m_critical = nullptr;
    QLabel *m_total = nullptr;
};
