#pragma once

// "/accounts": the money overview of the business for today, this week or
// this month: the profit-and-loss card, the ledger of income and expenses
// with their voids, the way to the financial reports, and the suppliers.
// The owner and users who may void income or expenses or delete suppliers
// see it; anyone else sees a locked page.

#include "features/accounts/accounts_rules.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QStringList>
#include <QPointer>
#include <QWidget>

#include <memory>

class LedgerLine;
class PeriodTabBar;
class ProductGrid;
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
    // Reads the period's records again and works out its figures and
    // ledger, off the interface thread.
    void reload();
    bool reading() const { return m_taken != m_generation; }
    // The entries the ledger shows (its lines are made as they come into
    // view).
    int ledgerCount() const { return int(m_shown.size()); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildPage();
    void buildLocked();
    void buildOpen();
    void showFigures();
    void showPnlLines(const QList<accounts::PnlLine> &lines);
    void showLedger();
    void showSuppliers();
    LedgerLine *newLedgerLine();
    void showLedgerLine(LedgerLine *line, const accounts::LedgerEntry &entry);
    void voidEntry(const accounts::LedgerEntry &entry);
    void deleteSupplier(const Supplier &supplier);
    void editSupplier(const std::optional<Supplier> &supplier);
    struct Read;
    static QCoro::Task<void> read(QPointer<AccountsScreen> self, quint64 generation, QString bizId, QString period);
    void takeRead(quint64 generation, std::shared_ptr<const Read> read, const QString &failure);
    const accounts::LedgerEntry &shownEntry(int line) const;

    SharedData &m_data;
    QPointer<Router> m_router;
    QString m_period = QStringLiteral("today");
    QString m_filter = QStringLiteral("all");
    QString m_search;
    QString m_supplierSearch;
    bool m_locked = true;
    bool m_built = false;
    bool m_readingSuppliers = false;
    // The period's figures and whole ledger, worked out with its read.
    std::shared_ptr<const Read> m_read;
    quint64 m_loadedAt = 0;
    quint64 m_generation = 0;
    quint64 m_taken = 0;
    QString m_failure;

    QWidget *m_holder = nullptr;
    ScreenPage *m_page = nullptr;
    PeriodTabBar *m_tabs = nullptr;
    QVBoxLayout *m_pnlRows = nullptr;
    // The card's lines shown, by their values' names, and their values.
    QStringList m_pnlNames;
    QList<QLabel *> m_pnlValues;
    QLabel *m_net = nullptr;
    QList<QPushButton *> m_filterChips;
    QLineEdit *m_ledgerSearch = nullptr;
    QWidget *m_ledger = nullptr;
    // The places in the period's ledger of the entries the filter and the
    // search leave, and the lines showing those in view.
    QList<int> m_shown;
    ProductGrid *m_ledgerRows = nullptr;
    QWidget *m_ledgerEmpty = nullptr;
    QLineEdit *m_supplierField = nullptr;
    QWidget *m_suppliers = nullptr;
};
