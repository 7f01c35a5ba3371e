#pragma once

// "Exchange": the customer gives back what they bought and takes a
// different item. A page without a route, opened by the unit and goods
// forms; it answers true once the exchange is recorded and nothing when
// the user goes back.
//
//     const bool done = co_await openExchange(this, args, order);   // the trade-in part of the order filled in
//     if (!self || !done) co_return;
//
// Named controls: "tradeInField", "replacementSearch", rows
// "replacementRow" (property itemId), "changeReplacement", unit rows
// "unitChoice" (property unitId), "qtyMinus", "qtyPlus", "qtyValue",
// "balanceLabel", "balanceValue", chips "payChip" (property mode) and
// "confirmExchange".

#include "core/router/router.h"
#include "features/returns/exchange_recorder.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QWidget>

#include <optional>

class AffixField;
class AppButton;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SharedData;

class ExchangeScreen : public QWidget
{
    Q_OBJECT
public:
    // `tradeIn`: the order with its trade-in part filled in.
    ExchangeScreen(const ScreenArgs &args, const ExchangeOrder &tradeIn, QWidget *parent = nullptr);
    ~ExchangeScreen() override;

    // The replacement chosen (as a tap on its row does).
    void pickReplacement(const InventoryItem &item);
    int replacementQty() const { return m_qty; }
    // The most the quantity can rise to: the replacement's stock where it
    // will be sold.
    int quantityCap() const { return m_cap; }
    void confirm();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showResults();
    void showChoice();
    void showUnits();
    void showSummary();
    void changeQty(int by);
    void forgetAttempt() { m_attempt.reset(); }
    double typedTradeIn() const; // 0 while the field does not read as a number
    int stockInScope(const InventoryItem &item) const;

    ScreenArgs m_args;
    SharedData &m_data;
    ExchangeOrder m_order;
    AffixField *m_tradeIn = nullptr;
    QWidget *m_searchHost = nullptr;
    AffixField *m_search = nullptr;
    QVBoxLayout *m_results = nullptr;
    QWidget *m_choiceHost = nullptr;
    QLabel *m_choiceName = nullptr;
    QLabel *m_choicePrice = nullptr;
    QVBoxLayout *m_units = nullptr;
    QWidget *m_qtyRow = nullptr;
    QPushButton *m_minus = nullptr;
    QPushButton *m_plus = nullptr;
    QLabel *m_qtyValue = nullptr;
    QWidget *m_summary = nullptr;
    QLabel *m_replacementValue = nullptr;
    QLabel *m_creditValue = nullptr;
    QLabel *m_balanceLabel = nullptr;
    QLabel *m_balanceValue = nullptr;
    QWidget *m_payHost = nullptr;
    QList<QPushButton *> m_payChips;
    AppButton *m_confirm = nullptr;

    std::optional<InventoryItem> m_replacement;
    std::optional<DeviceUnit> m_unit;
    QList<DeviceUnit> m_candidates;
    int m_qty = 1;
    int m_cap = 0;
    QString m_mode = PaymentMode::cash;
    // Kept while nothing of the order changes, so that a repeated confirm
    // records nothing twice.
    std::optional<SaleSnapshot> m_attempt;
};

QCoro::Task<bool> openExchange(QWidget *from, const ScreenArgs &args, const ExchangeOrder &tradeIn);
