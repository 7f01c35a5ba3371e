#pragma once

// A custom unit price for one cart line, with a warning below cost:
//
//     const std::optional<double> price = co_await showPriceOverrideSheet(this, line.name, line.costPrice, line.price);
//     if (!self || !price) co_return;   // nothing: the line stays as it was
//
// The sheet writes nothing; the caller applies the answer.

#include "core/widgets/bottom_sheet.h"

#include <QCoro/QCoroFwd>
#include <QString>

#include <optional>

class AffixField;
class QLabel;

class PriceOverrideRules
{
public:
    PriceOverrideRules(QString name, double cost, double price);

    // "<name> · normally <price>".
    QString subtitle() const;
    // The current price in whole naira.
    QString initialText() const;
    void setText(const QString &text) { m_text = text; }
    double typed() const;
    // The cost is above 0 and the typed price above 0 but below it.
    bool belowCost() const;
    QString belowCostText() const;

    struct Answer
    {
        std::optional<double> price;
        QString error;
    };
    Answer apply() const;

private:
    QString m_name;
    double m_cost;
    double m_price;
    QString m_text;
};

class PriceOverrideSheet : public BottomSheet
{
    Q_OBJECT
public:
    PriceOverrideSheet(QWidget *from, const QString &name, double cost, double price);
    double price() const { return m_answer; }

private:
    void refresh();
    void onApply();

    PriceOverrideRules m_rules;
    AffixField *m_field;
    QWidget *m_warning;
    double m_answer = 0;
};

QCoro::Task<std::optional<double>> showPriceOverrideSheet(QWidget *from, const QString &name, double cost,
                                                          double price);
