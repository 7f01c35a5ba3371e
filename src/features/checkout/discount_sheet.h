#pragma once

// The discount on a whole cart, typed as naira or as a percentage of the
// subtotal:
//
//     const std::optional<double> discount = co_await showDiscountSheet(this, current, subtotal);
//     if (!self || !discount) co_return;   // nothing: the discount stays as it was
//     // 0 asks to remove the discount; above 0 is the new one, in naira
//
// The sheet writes nothing; the caller applies the answer.

#include "core/widgets/bottom_sheet.h"

#include <QCoro/QCoroFwd>
#include <QString>

#include <optional>

class AffixField;
class AppButton;
class QLabel;
class SegmentToggle;

// What the discount sheet does with what is typed.
class DiscountRules
{
public:
    enum class Mode { amount, percent };
    static QString amountOption(); // "₦ Amount"
    static QString percentOption(); // "% Percent"

    DiscountRules(double currentDiscount, double subtotal);

    // The field on opening: the current discount in whole naira when it and
    // the subtotal are above 0, else empty.
    QString initialText() const;
    // "Remove Discount" instead of "Cancel".
    bool offersRemove() const { return m_current > 0; }

    void setMode(Mode mode) { m_mode = mode; }
    Mode mode() const { return m_mode; }
    void setText(const QString &text) { m_text = text; }

    double entered() const;
    // Clamped to 0 .. subtotal.
    double discountNaira() const;
    double newTotal() const;

    struct Answer
    {
        std::optional<double> discount; // set: close with it
        QString error;                  // set: toast it and stay open
    };
    Answer apply() const;

private:
    double m_current;
    double m_subtotal;
    Mode m_mode = Mode::amount;
    QString m_text;
};

class DiscountSheet : public BottomSheet
{
    Q_OBJECT
public:
    DiscountSheet(QWidget *from, double currentDiscount, double subtotal);
    // The answer after open() gave true.
    double discount() const { return m_discount; }

private:
    void refresh();
    void onApply();

    DiscountRules m_rules;
    SegmentToggle *m_mode;
    AffixField *m_field;
    QLabel *m_newTotal;
    double m_discount = 0;
};

// Nothing when closed without an answer.
QCoro::Task<std::optional<double>> showDiscountSheet(QWidget *from, double currentDiscount, double subtotal);
