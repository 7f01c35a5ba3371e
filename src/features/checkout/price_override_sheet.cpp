/*
 * Takes a replacement unit price for one cart line and warns while the typed figure is under the
 * cost. The field's text flows into PriceOverrideRules, and refresh() shows or hides the warning
 * from what the rules say. Applying returns either the price or an error text, and the sheet stays
 * open on an error. showPriceOverrideSheet() opens the sheet, waits for it and passes the price
 * on, or nothing after a dismissal.
 */
#include "features/checkout/price_override_sheet.h"

#include "shared/utils/number_text.h"
#include "core/theme/theme.h"
#include "features/checkout/checkout_fields.h"
#include "shared/utils/helpers.h"
#include "core/widgets/app_button.h"
#include "core/widgets/tovra_toast.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PriceOverrideRules::PriceOverrideRules(QString name, double cost, double price)
    : m_name(std::move(name)), m_cost(cost), m_price(price)
{
}

QString PriceOverrideRules::subtitle() const
{
    return m_name + QStringLiteral(" · normally ") + formatNaira(m_price);
}

QString PriceOverrideRules::initialText() const
{
    return amountFieldText(m_price);
}

double PriceOverrideRules::typed() const
{
    return checkoutui::digitsValue(m_text);
}

bool PriceOverrideRules::belowCost() const
{
    // Both comparisons with the cost are strict: at a cost of 1000, 999 warns and 1000 does not. A
    // cost of 0 gives no warning, and neither does an entry of 0, which apply() refuses anyway.
    return m_cost > 0 && typed() > 0 && typed() < m_cost;
}

QString PriceOverrideRules::belowCostText() const
{
    return QStringLiteral("Below cost price (") + formatNaira(m_cost) + QStringLiteral(") — this line will show a loss.");
}

PriceOverrideRules::Answer PriceOverrideRules::apply() const
{
    // A price below cost is accepted here; the warning informs but does not block. There is no
    // upper limit either.
    if (typed() > 0)
        return {typed(), QString()};
    return {std::nullopt, QStringLiteral("Enter a price")};
}

PriceOverrideSheet::PriceOverrideSheet(QWidget *from, const QString &name, double cost, double price)
    : BottomSheet(from, sheetShare::content), m_rules(name, cost, price)
{
    checkoutui::styleSheetBody(body());
    auto *layout = contentLayout();
    layout->addWidget(checkoutui::label(QStringLiteral("Custom Price"), QStringLiteral("sheetTitle"), body()));
    layout->addWidget(checkoutui::label(m_rules.subtitle(), QStringLiteral("sheetSubtitle"), body()));

    m_field = new AffixField(body());
    m_field->setObjectName(QStringLiteral("priceField"));
    m_field->setAmountDigits();
    m_field->setPrefix(QStringLiteral("₦ "));
    m_field->setPlaceholderText(QStringLiteral("e.g. 1500"));
    m_field->setText(m_rules.initialText());
    layout->addWidget(m_field);

    m_warning = new QWidget(body());
    m_warning->setObjectName(QStringLiteral("belowCostWarning"));
    auto *warnRow = new QHBoxLayout(m_warning);
    warnRow->setContentsMargins(0, 0, 0, 0);
    warnRow->addWidget(checkoutui::label(QStringLiteral("ⓘ"), QStringLiteral("belowCost"), m_warning));
    // The text is built once, since the cost is fixed for the life of the sheet; later only the
    // visibility of the whole row changes.
    auto *warnText = checkoutui::label(m_rules.belowCostText(), QStringLiteral("belowCost"), m_warning);
    warnRow->addWidget(warnText, 1);
    QSizePolicy keepPlace = m_warning->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true); // the sheet keeps its height as the warning comes and goes
    m_warning->setSizePolicy(keepPlace);
    layout->addWidget(m_warning);

    auto *apply = checkoutui::addPrimaryButton(this, QStringLiteral("Apply Price"), QStringLiteral("applyPrice"));
    connect(apply, &QPushButton::clicked, this, &PriceOverrideSheet::onApply);
    checkoutui::addCloseButton(this, QStringLiteral("Cancel"), QStringLiteral("sheetCancel"));

    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_rules.setText(text);
        refresh();
    });
    // Setting the initial text came before the connection above, so the rules have not seen it.
    // Without this line, applying the untouched price would work on an empty text, and a current
    // price already below cost would open without its warning.
    m_rules.setText(m_field->text());
    setInitialFocus(m_field);
    refresh();
}

// Depends on the rules holding the latest text, so each caller passes the text on first.
void PriceOverrideSheet::refresh()
{
    m_warning->setVisible(m_rules.belowCost());
}

void PriceOverrideSheet::onApply()
{
    const PriceOverrideRules::Answer answer = m_rules.apply();
    if (!answer.price) {
        TovraToast::show(this, answer.error, ToastType::Error);
        return;
    }
    // Stored before finish(), because the awaiting function reads it through price() once the
    // sheet has closed.
    m_answer = *answer.price;
    finish(true);
}

QCoro::Task<std::optional<double>> showPriceOverrideSheet(QWidget *from, const QString &name, double cost,
                                                          double price)
{
    auto *sheet = new PriceOverrideSheet(from, name, cost, price);
    const bool accepted = co_await sheet->open();
    // A dismissal becomes an empty optional instead of the 0 that price() holds by default. The
    // value is taken before deleteLater(), which leaves the deletion to the event loop.
    std::optional<double> answer = accepted ? std::optional<double>(sheet->price()) : std::nullopt;
    sheet->deleteLater();
    co_return answer;
}
