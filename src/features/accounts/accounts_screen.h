#pragma once

// "/accounts": the money overview of the business for today, this week or
// this month: the profit-and-loss card, the ledger of income and expenses
// with their voids, the way to the financial reports, and the suppliers.
// The owner and users who may void income or expenses or delete suppliers
// see it; anyone else sees a locked page.

#include "core/storage/money_books.h"
#include "features/accounts/accounts_rules.h"
#include "shared/models/sale.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QPointer>
#include <QWidget>

class PeriodTabBar;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class Router;
class ScreenPage;
class SharedData;
struct ScreenArgs;

class AccountsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AccountsScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~AccountsScreen() override;

    QString period() const { return m_period; }
    void setPeriod(const QString &period);
    void setFilter(const QString &filter);
    bool locked() const { return m_locked; }
    // Reads the period's records again, off the interface thread.
    void reload();
    bool reading() const { return m_taken != m_generation; }

    // Ledger lines shown at first and added by each "Show more".
    static constexpr int ledgerPage = 50;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildPage();
    void buildLocked();
    void buildOpen();
    void showFigures();
    void showLedger();
    void showSuppliers();
    QWidget *newLedgerLine(QWidget *parent);
    void showLedgerLine(QWidget *line, const accounts::LedgerEntry &entry);
    void voidEntry(const accounts::LedgerEntry &entry);
    void deleteSupplier(const Supplier &supplier);
    void editSupplier(const std::optional<Supplier> &supplier);
    static QCoro::Task<void> read(QPointer<AccountsScreen> self, quint64 generation, QString bizId, QString period);
    void takeRead(quint64 generation, QList<Sale> sales, MoneyBooks books, const QString &failure);

    SharedData &m_data;
    QPointer<Router> m_router;
    QString m_period = QStringLiteral("today");
    QString m_filter = QStringLiteral("all");
    QString m_search;
    QString m_supplierSearch;
    int m_ledgerShown = ledgerPage;
    bool m_locked = true;
    bool m_built = false;
    bool m_readingSuppliers = false;
    QList<Sale> m_sales;
    MoneyBooks m_books;
    quint64 m_loadedAt = 0;
    quint64 m_generation = 0;
    quint64 m_taken = 0;
    QString m_failure;

    QWidget *m_holder = nullptr;
    ScreenPage *m_page = nullptr;
    PeriodTabBar *m_tabs = nullptr;
    QVBoxLayout *m_pnlRows = nullptr;
    QLabel *m_net = nullptr;
    QList<QPushButton *> m_filterChips;
    QLineEdit *m_ledgerSearch = nullptr;
    QWidget *m_ledger = nullptr;
    // The ledger's entries (all pages) and the lines showing the first ones.
    QList<accounts::LedgerEntry> m_entries;
    QList<QWidget *> m_lines;
    QWidget *m_ledgerEmpty = nullptr;
    QPushButton *m_ledgerMore = nullptr;
    QLineEdit *m_supplierField = nullptr;
    QWidget *m_suppliers = nullptr;
};
