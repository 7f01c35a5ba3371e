#pragma once

// "/customers": the customer directory with its search and, once any
// customer is wholesale, the retail/wholesale filter. A tap opens the
// customer's sheet; "+ Add" opens the customer form.

#include <QList>
#include <QWidget>

template<typename T>
class KeyedListModel;
class ApiClient;
class CardList;
class ListStateView;
class QLineEdit;
class Router;
class SegmentToggle;
class SharedData;
struct Customer;
struct ScreenArgs;

class CustomersScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CustomersScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~CustomersScreen() override;

    // The customers shown, in their order.
    QList<Customer> shown() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showList();
    void openDetail(const Customer &customer);
    void openAdd();

    SharedData &m_data;
    ApiClient &m_api;
    Router *m_router;
    QString m_filter;
    KeyedListModel<Customer> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
    QLineEdit *m_search = nullptr;
    // The search took the keys as the screen first showed; shown again
    // (back from a page over it) the keys go where the router gives them.
    bool m_searchTookKeys = false;
    SegmentToggle *m_type = nullptr;
};
