#pragma once

// One sale's total divided between cash, POS, transfer and credit:
//
//     const auto parts = co_await splitPayment(this, figures.total);
//     if (!self || !parts) co_return;   // nothing: no payment
//     // parts: one SalePayment per mode above 0, in the order cash, POS,
//     // transfer, credit; never empty; within half a naira of the total
//
// The sheet writes nothing.

#include "core/widgets/bottom_sheet.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class AffixField;
class QLabel;
class QFrame;
struct SalePayment;

class SplitRules
{
public:
    // "cash", "pos", "transfer", "credit", in this order, and their captions.
    static QStringList modes();
    static QString caption(const QString &mode);

    explicit SplitRules(double total);

    void setText(const QString &mode, const QString &text);
    double amount(const QString &mode) const;
    double allocated() const;
    // total - allocated.
    double difference() const;
    // More than half a naira allocated above the total.
    bool isOver() const { return difference() < -0.5; }
    // The note that a customer is chosen next.
    bool showsCreditNote() const { return amount(QStringLiteral("credit")) > 0; }
    // "Over by" or "Remaining to allocate".
    QString balanceLabel() const;
    // "over" (red), "done" (exactly 0, green) or "pending" (amber).
    QString balanceKind() const;

    struct Answer
    {
        std::optional<QList<SalePayment>> parts;
        QString error;
    };
    Answer confirm() const;

private:
    double m_total;
    std::array<QString, 4> m_texts;
};

class SplitPaymentSheet : public BottomSheet
{
    Q_OBJECT
public:
    SplitPaymentSheet(QWidget *from, double total);
    QList<SalePayment> parts() const;

private:
    void refresh();
    void onApply();

    SplitRules m_rules;
    QLabel *m_creditNote;
    QFrame *m_box;
    QLabel *m_balanceLabel;
    QLabel *m_balance;
    std::optional<QList<SalePayment>> m_parts;
};

QCoro::Task<std::optional<QList<SalePayment>>> splitPayment(QWidget *from, double total);
