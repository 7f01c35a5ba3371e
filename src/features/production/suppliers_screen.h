#pragma once

// The producer's suppliers: a searchable list with what each supplies, the
// phone and the last order, added and edited in the one supplier sheet and
// removed by those allowed.

#include <QWidget>

class CardList;
class ListStateView;
class QLineEdit;
class SharedData;
struct Supplier;
template<typename T>
class KeyedListModel;

class SuppliersScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SuppliersScreen(SharedData &data, QWidget *parent = nullptr);
    ~SuppliersScreen() override;

    const QList<Supplier> &shown() const;
    void edit(const Supplier *supplier);
    void remove(const Supplier &supplier);

private:
    void showList();

    SharedData &m_data;
    QString m_search;
    QLineEdit *m_searchField = nullptr;
    KeyedListModel<Supplier> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
};
