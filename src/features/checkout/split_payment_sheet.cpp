/*
 * Splits a sale total over the payment modes and hands back the resulting payments. The typed
 * texts are the one state: each edit goes through setText() into SplitRules, and refresh() then
 * works the sums out again from those texts and repaints the balance. Pressing Apply runs
 * confirm(), which gives either a list of payments or an error text; only a list is stored and
 * closes the sheet. splitPayment() opens the sheet, waits for it, and reads the stored list before
 * letting the sheet go.
 */
#include "features/checkout/split_payment_sheet.h"

#include "core/theme/theme.h"
#include "features/checkout/checkout_style.h"
#include "features/checkout/checkout_fields.h"
#include "shared/models/sale.h"
#include "shared/utils/helpers.h"
#include "core/widgets/app_button.h"
#include "core/widgets/tovra_toast.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

// The order here fixes three things: the slot of each mode in m_texts, the order of the fields on
// the sheet and the order of the payments in the answer. The array has four slots, so another mode
// needs a larger array too.
QStringList SplitRules::modes()
{
    return {PaymentMode::cash, PaymentMode::pos, PaymentMode::transfer, PaymentMode::credit};
}

QString SplitRules::caption(const QString &mode)
{
    if (mode == PaymentMode::cash)
        return QStringLiteral("Cash");
    if (mode == PaymentMode::pos)
        return QStringLiteral("POS");
    if (mode == PaymentMode::transfer)
        return QStringLiteral("Transfer");
    // Credit is also the answer for a string that matches none of the modes.
    return QStringLiteral("Credit");
}

SplitRules::SplitRules(double total) : m_total(total) {}

void SplitRules::setText(const QString &mode, const QString &text)
{
    const auto at = modes().indexOf(mode);
    // indexOf() gives -1 for an unknown mode, which must not become an array index; such a text is
    // dropped, and amount() reads 0 for the same mode.
    if (at >= 0)
        m_texts[size_t(at)] = text;
}

double SplitRules::amount(const QString &mode) const
{
    const auto at = modes().indexOf(mode);
    return at >= 0 ? checkoutui::digitsValue(m_texts[size_t(at)]) : 0;
}

double SplitRules::allocated() const
{
    double sum = 0;
    for (const QString &mode : modes())
        sum += amount(mode);
    return sum;
}

double SplitRules::difference() const
{
    return m_total - allocated();
}

QString SplitRules::balanceLabel() const
{
    return isOver() ? QStringLiteral("Over by") : QStringLiteral("Remaining to allocate");
}

QString SplitRules::balanceKind() const
{
    if (isOver())
        return QStringLiteral("over");
    return difference() == 0 ? QStringLiteral("done") : QStringLiteral("pending");
}

// Refuses until something is allocated, then allows a gap of up to and including 0.5 either way.
// With a total of 5000, cash 3000 and credit 1500 leave 500, so the answer is an error; with
// 1000.40 and cash 1000 the gap is 0.40 and the split passes, though balanceKind() still says
// "pending" because only an exact 0 is "done".
SplitRules::Answer SplitRules::confirm() const
{
    if (!(allocated() > 0))
        return {std::nullopt, QStringLiteral("Enter at least one amount")};
    const double diff = difference();
    if (diff != 0 && std::abs(diff) > 0.5) {
        if (diff > 0)
            return {std::nullopt, formatNaira(diff) + QStringLiteral(" still unallocated")};
        return {std::nullopt, formatNaira(std::abs(diff)) + QStringLiteral(" over the sale total")};
    }
    QList<SalePayment> parts;
    for (const QString &mode : modes()) {
        if (amount(mode) > 0) {
            SalePayment part;
            part.mode = mode;
            part.amount = amount(mode);
            parts.append(part);
        }
    }
    return {parts, QString()};
}

SplitPaymentSheet::SplitPaymentSheet(QWidget *from, double total) : BottomSheet(from, sheetShare::content), m_rules(total)
{
    watchFields(true);
    checkoutui::styleSheetBody(body());
    auto *layout = contentLayout();
    layout->addWidget(checkoutui::label(QStringLiteral("Split Payment"), QStringLiteral("sheetTitle"), body()));
    layout->addWidget(checkoutui::label(QStringLiteral("Sale total: ") + formatNaira(total),
                                        QStringLiteral("sheetSubtitle"), body()));

    QWidget *firstField = nullptr;
    for (const QString &mode : SplitRules::modes()) {
        auto *row = new QHBoxLayout;
        auto *caption = checkoutui::label(SplitRules::caption(mode), QStringLiteral("figureLabel"), body());
        caption->setFixedWidth(checkoutStyle::checkoutCaptionWidth);
        row->addWidget(caption);
        auto *field = new AffixField(body());
        field->setObjectName(QStringLiteral("split_") + mode);
        field->setAmountDigits();
        field->setPrefix(QStringLiteral("₦ "));
        field->setPlaceholderText(QStringLiteral("0"));
        if (!firstField)
            firstField = field;
        row->addWidget(field, 1);
        layout->addLayout(row);
        // Connected after the field is set up, because refresh() uses the note, the box and the
        // labels, which are created only further down. The mode is captured by value, since the
        // loop variable is gone by the time somebody types.
        connect(field, &QLineEdit::textChanged, this, [this, mode](const QString &text) {
            m_rules.setText(mode, text);
            refresh();
        });
    }

    m_creditNote = checkoutui::label(
        QStringLiteral("A customer must be selected next to record who owes the credit portion."),
        QStringLiteral("sheetNote"), body());
    QSizePolicy keepPlace = m_creditNote->sizePolicy();
    // The hidden note keeps its room in the layout, so the rows below don't jump when a credit
    // amount appears or is cleared.
    keepPlace.setRetainSizeWhenHidden(true);
    m_creditNote->setSizePolicy(keepPlace);
    layout->addWidget(m_creditNote);

    m_box = new QFrame(body());
    m_box->setObjectName(QStringLiteral("figureBox"));
    auto *boxRow = new QHBoxLayout(m_box);
    boxRow->setContentsMargins(14, 12, 14, 12);
    m_balanceLabel = checkoutui::label(QString(), QStringLiteral("figureLabel"), m_box);
    boxRow->addWidget(m_balanceLabel);
    boxRow->addStretch(1);
    m_balance = checkoutui::label(QString(), QStringLiteral("figureValue"), m_box);
    boxRow->addWidget(m_balance);
    layout->addWidget(m_box);

    auto *apply = checkoutui::addPrimaryButton(this, QStringLiteral("Apply Split"), QStringLiteral("applySplit"));
    connect(apply, &QPushButton::clicked, this, &SplitPaymentSheet::onApply);
    checkoutui::addCloseButton(this, QStringLiteral("Cancel"), QStringLiteral("sheetCancel"));

    // The keys are in the first amount on opening; Enter applies.
    setInitialFocus(firstField);
    // Fills the empty balance texts and hides the credit note for the untouched form; it has to
    // come after the widgets it writes to exist.
    refresh();
}

void SplitPaymentSheet::refresh()
{
    m_creditNote->setVisible(m_rules.showsCreditNote());
    const QString kind = m_rules.balanceKind();
    // The box is marked only when over, while the figure inside it takes all three kinds.
    checkoutui::setKind(m_box, kind == QStringLiteral("over") ? kind : QString());
    m_balanceLabel->setText(m_rules.balanceLabel());
    // Shown without a sign because the label beside it already tells the direction: a difference
    // of -200 reads "Over by" with 200.
    m_balance->setText(formatNaira(std::abs(m_rules.difference())));
    checkoutui::setKind(m_balance, kind);
}

QList<SalePayment> SplitPaymentSheet::parts() const
{
    return m_parts.value_or(QList<SalePayment>());
}

void SplitPaymentSheet::onApply()
{
    const SplitRules::Answer answer = m_rules.confirm();
    if (!answer.parts) {
        TovraToast::show(this, answer.error, ToastType::Error);
        return;
    }
    // Stored before finish(), since splitPayment() reads parts() once the sheet has closed as
    // accepted.
    m_parts = answer.parts;
    finish(true);
}

QCoro::Task<std::optional<QList<SalePayment>>> splitPayment(QWidget *from, double total)
{
    auto *sheet = new SplitPaymentSheet(from, total);
    const bool accepted = co_await sheet->open();
    std::optional<QList<SalePayment>> answer;
    if (accepted)
        answer = sheet->parts();
    // The list has been copied out by now. Deletion waits for the event loop, so the sheet's own
    // code can still return if closing it resumed this coroutine directly.
    sheet->deleteLater();
    co_return answer;
}
