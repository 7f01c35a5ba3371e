#pragma once

// "/waybills": the business's waybills (of one location when the route's
// extra names it), newest first; a shipment in transit is confirmed at its
// destination, and any waybill reopens as its document.

#include "core/router/router.h"

#include <QSet>
#include <QWidget>

#include <optional>

class CardList;
class ListStateView;
class SharedData;
struct Waybill;
template<typename T>
class KeyedListModel;

class WaybillsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit WaybillsScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~WaybillsScreen() override;

    const QList<Waybill> &shown() const;
    void confirmReceipt(const Waybill &waybill);
    void reopen(const Waybill &waybill);

private:
    void showList();

    SharedData &m_data;
    std::optional<QString> m_locationId;
    QSet<QString> m_confirming;
    KeyedListModel<Waybill> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
};
