/*
 * Works out a cart discount from typed digits and wraps that arithmetic in a bottom sheet. Every
 * edit of the field or switch of the mode goes into DiscountRules first, and refresh() then
 * redraws the affixes and the new total from those rules. Applying asks the rules for either a
 * discount in naira or an error text, and only a discount closes the sheet. showDiscountSheet()
 * awaits the sheet and turns its result into an optional, where 0 means removal and nothing means
 * dismissal.
 */
#include "features/checkout/discount_sheet.h"

#include "shared/utils/number_text.h"
#include "core/theme/theme.h"
#include "features/checkout/checkout_fields.h"
#include "shared/utils/helpers.h"
#include "core/widgets/app_button.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/tovra_toast.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

QString DiscountRules::amountOption()
{
    return QStringLiteral("₦ Amount");
}

QString DiscountRules::percentOption()
{
    return QStringLiteral("% Percent");
}

DiscountRules::DiscountRules(double currentDiscount, double subtotal) : m_current(currentDiscount), m_subtotal(subtotal)
{
}

QString DiscountRules::initialText() const
{
    return m_current > 0 && m_subtotal > 0 ? amountFieldText(m_current) : QString();
}

double DiscountRules::entered() const
{
    return checkoutui::digitsValue(m_text);
}

double DiscountRules::discountNaira() const
{
    // In percent mode the entry is a share of the subtotal: 10 on a subtotal of 5000 gives 500.
    const double raw = m_mode == Mode::amount ? entered() : m_subtotal * entered() / 100.0;
    // An entry of 6000 on a subtotal of 5000 is cut to 5000. The inner max keeps the upper bound
    // at 0 or more, because std::clamp is undefined when its bounds are reversed.
    return std::clamp(raw, 0.0, std::max(0.0, m_subtotal));
}

double DiscountRules::newTotal() const
{
    // The discount is already bounded, so this clamp matters for a negative subtotal: with -100
    // the discount is 0 and the total shown is 0, not -100.
    return std::clamp(m_subtotal - discountNaira(), 0.0, std::max(0.0, m_subtotal));
}

DiscountRules::Answer DiscountRules::apply() const
{
    // Written as a negation so that a NaN would be refused along with 0. A typed 0 therefore does
    // not remove a discount; the separate remove button does that.
    if (!(entered() > 0))
        return {std::nullopt, QStringLiteral("Enter a discount amount")};
    // The limit holds for percentages alone: 150 is refused as a percentage but is a plain ₦150 in
    // amount mode.
    if (m_mode == Mode::percent && entered() > 100)
        return {std::nullopt, QStringLiteral("Percent can't be more than 100")};
    // An amount above the subtotal is no error; the answer is the clamped figure, the same one the
    // new total was computed from.
    return {discountNaira(), QString()};
}

DiscountSheet::DiscountSheet(QWidget *from, double currentDiscount, double subtotal)
    : BottomSheet(from, sheetShare::content), m_rules(currentDiscount, subtotal)
{
    checkoutui::styleSheetBody(body());
    auto *layout = contentLayout();
    layout->addWidget(checkoutui::label(QStringLiteral("Discount"), QStringLiteral("sheetTitle"), body()));
    layout->addWidget(checkoutui::label(QStringLiteral("Subtotal: ") + formatNaira(subtotal),
                                        QStringLiteral("sheetSubtitle"), body()));

    m_mode = new SegmentToggle({DiscountRules::amountOption(), DiscountRules::percentOption()},
                               DiscountRules::amountOption(), body());
    m_mode->setObjectName(QStringLiteral("discountMode"));
    layout->addWidget(m_mode);

    m_field = new AffixField(body());
    m_field->setObjectName(QStringLiteral("discountField"));
    m_field->setAmountDigits();
    m_field->setText(m_rules.initialText());
    layout->addWidget(m_field);

    auto *box = new QFrame(body());
    box->setObjectName(QStringLiteral("figureBox"));
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(14, 12, 14, 12);
    boxRow->addWidget(checkoutui::label(QStringLiteral("New total"), QStringLiteral("figureLabel"), box));
    boxRow->addStretch(1);
    m_newTotal = checkoutui::label(QString(), QStringLiteral("figureValue"), box);
    m_newTotal->setObjectName(QStringLiteral("figureValue"));
    m_newTotal->setAccessibleName(QStringLiteral("discountNewTotal"));
    boxRow->addWidget(m_newTotal);
    layout->addWidget(box);

    auto *apply = checkoutui::addPrimaryButton(this, QStringLiteral("Apply Discount"), QStringLiteral("applyDiscount"));
    connect(apply, &QPushButton::clicked, this, &DiscountSheet::onApply);

    // The remove button takes the place of Cancel, so this constructor adds one or the other,
    // never both.
    if (m_rules.offersRemove()) {
        auto *remove = new AppButton(QStringLiteral("Remove Discount"), AppButtonVariant::ghost, body());
        remove->setObjectName(QStringLiteral("removeDiscount"));
        layout->addWidget(remove);
        connect(remove, &QPushButton::clicked, this, [this] {
            // Finishing with true and 0 is what lets the caller tell a removal from a dismissal,
            // which gives no value.
            m_discount = 0;
            finish(true);
        });
    } else {
        checkoutui::addCloseButton(this, QStringLiteral("Cancel"), QStringLiteral("sheetCancel"));
    }

    connect(m_mode, &SegmentToggle::changed, this, [this](const QString &option) {
        m_mode->setSelected(option);
        // The typed digits are kept when the mode changes and simply read anew: on a subtotal of
        // 5000, 50 gives a new total of 4950 as naira and 2500 as a percentage.
        m_rules.setMode(option == DiscountRules::percentOption() ? DiscountRules::Mode::percent
                                                                  : DiscountRules::Mode::amount);
        refresh();
        m_field->setFocus(Qt::OtherFocusReason); // typing goes on in the field; Enter applies
    });
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_rules.setText(text);
        refresh();
    });
    // The initial text was set before textChanged was connected, so it is handed to the rules
    // here. Without this the first new total would ignore the current discount until an edit.
    m_rules.setText(m_field->text());
    setInitialFocus(m_field);
    refresh();
}

// Reads the mode and the total from the rules, so callers must update the rules before calling it.
void DiscountSheet::refresh()
{
    const bool percent = m_rules.mode() == DiscountRules::Mode::percent;
    m_field->setPrefix(percent ? QString() : QStringLiteral("₦ "));
    m_field->setSuffix(percent ? QStringLiteral("%") : QString());
    m_field->setPlaceholderText(percent ? QStringLiteral("e.g. 10") : QStringLiteral("e.g. 500"));
    m_newTotal->setText(formatNaira(m_rules.newTotal()));
}

void DiscountSheet::onApply()
{
    const DiscountRules::Answer answer = m_rules.apply();
    if (!answer.discount) {
        TovraToast::show(this, answer.error, ToastType::Error);
        return;
    }
    m_discount = *answer.discount;
    finish(true);
}

QCoro::Task<std::optional<double>> showDiscountSheet(QWidget *from, double currentDiscount, double subtotal)
{
    auto *sheet = new DiscountSheet(from, currentDiscount, subtotal);
    const bool accepted = co_await sheet->open();
    std::optional<double> answer = accepted ? std::optional<double>(sheet->discount()) : std::nullopt;
    // The discount is copied out above while the sheet still exists. Deletion waits for the event
    // loop, so sheet code still on the call stack can return first.
    sheet->deleteLater();
    co_return answer;
}
