#pragma once

// The one place where a checkout chooses the customer of a sale: the
// business's customers with a search, and "+ Add New Customer".
//
//     const std::optional<Customer> customer = co_await pickCustomer(this, /*requireSelection=*/true);
//     if (!self || !customer) co_return;   // nothing: skipped or closed
//
// Optional mode (the default) offers "Walk-in customer (skip)"; required
// mode does not. Closing the sheet answers nothing in both.

#include "core/widgets/bottom_sheet.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QLineEdit;
class RowTile;
class QVBoxLayout;
class SharedData;
struct Customer;

class CustomerFilter
{
public:
    // Empty or blank search: every customer in the given order; otherwise
    // those whose lower-cased name or whose phone contains the trimmed,
    // lower-cased search.
    static QList<Customer> apply(const QList<Customer> &customers, const QString &search);
    // "No customers yet." without customers at all, else "No match.".
    static QString emptyText(bool anyCustomers);
    // The sheet's title by mode.
    static QString title(bool requireSelection);
    // "Owes ₦12,500" when something is owed, else empty.
    static QString owesText(const Customer &customer);
};

class CustomerPickerSheet : public BottomSheet
{
    Q_OBJECT
public:
    CustomerPickerSheet(QWidget *from, SharedData &data, bool requireSelection);
    ~CustomerPickerSheet() override;
    // The answer after open() gave true.
    const Customer &chosen() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void rebuildRows();
    void choose(const Customer &customer);
    void addNew();
    QList<RowTile *> shownRows() const;

    SharedData &m_data;
    QLineEdit *m_search;
    QWidget *m_listHost;
    QVBoxLayout *m_list;
    bool m_rebuilding = false;
    std::unique_ptr<Customer> m_chosen;
};

// `requireSelection`: the sale cannot go on without a customer.
QCoro::Task<std::optional<Customer>> pickCustomer(QWidget *from, SharedData &data, bool requireSelection = false);
