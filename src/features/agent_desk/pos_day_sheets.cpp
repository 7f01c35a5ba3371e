/*
 * Turns an amount typed by the agent into a store call that starts or closes a day, with the float
 * of the settings as the suggested figure in both sheets. openStartDay and openCloseDay create a
 * sheet, suspend until it is finished and delete it afterwards. The button's work runs through
 * runAction, which hands it a guarded pointer to the sheet; that pointer is checked after the
 * store write, before the sheet is used again. The closing sheet also shows a live variance
 * against the float it read when it was built, while its toast reports the session the store
 * returns.
 */
#include "features/agent_desk/pos_day_sheets.h"

#include "shared/utils/number_text.h"
#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/agent_desk/agent_desk_rules.h"
#include "features/checkout/checkout_fields.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/pos_transaction.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The float of the settings, 0 while they are absent.
double currentFloatOf(SharedData &data)
{
    const std::optional<POSSettings> &settings = data.posSettingsProvider().value();
    return settings ? settings->floatNow : 0;
}

// objectName goes to the value label only; the row and its caption share fixed names. That keeps
// each figure findable and styleable by itself. The row has no parent until the caller adds it to
// a layout.
QWidget *figureRow(const QString &label, const QString &value, const QString &objectName)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("dayFigureRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(ui::label(label, QStringLiteral("dayFigureLabel")));
    layout->addStretch(1);
    layout->addWidget(ui::label(value, objectName));
    return row;
}

// Created without a parent because the constructors call it in their initializer lists, before the
// sheet's layout is in reach; adding the field to that layout gives it its parent.
AffixField *nairaField(const QString &objectName)
{
    auto *field = new AffixField;
    field->setObjectName(objectName);
    field->setPrefix(QStringLiteral("₦ "));
    field->setAmountDigits();
    return field;
}

} // namespace

StartDaySheet::StartDaySheet(QWidget *from, SharedData &data)
    : BottomSheet(from, 0), m_data(data), m_from(from), m_amount(nairaField(QStringLiteral("openingFloat")))
{
    setObjectName(QStringLiteral("startDaySheet"));
    watchFields(true);
    checkoutui::styleSheetBody(body());
    auto *layout = contentLayout();
    layout->addWidget(ui::label(QStringLiteral("Start Your Day"), QStringLiteral("sheetTitle")));
    auto *text = ui::label(QStringLiteral("Enter the total cash/float you're starting with right now — this becomes "
                                          "today's opening balance."),
                           QStringLiteral("sheetSubtitle"));
    text->setWordWrap(true);
    layout->addWidget(text);
    m_amount->setPlaceholderText(QStringLiteral("e.g. 20000"));
    // A float of 20000 is offered as the opening balance, while 0 leaves the field empty so that
    // the placeholder shows.
    const double current = currentFloatOf(data);
    if (current > 0)
        m_amount->setText(amountFieldText(current));
    m_amount->selectAll(); // typing replaces the suggested amount
    layout->addWidget(m_amount);
    m_button = checkoutui::addPrimaryButton(this, QStringLiteral("Start Day"), QStringLiteral("startDayButton"));
    setInitialFocus(m_amount);
    connect(m_button, &QPushButton::clicked, this, &StartDaySheet::start);
}

// Without a business or a signed-in user the action ends before anything is written and the sheet
// stays open. The amount is read once, so the toast names the same figure that went to the store.
void StartDaySheet::start()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<void> {
        const auto &business = m_data.businessProvider();
        const auto &user = m_data.currentUserProvider();
        if (!business || !user)
            co_return;
        const double opening = checkoutui::digitsValue(m_amount->text());
        m_data.store().startPosDay(business->id, user->id, user->name, opening);
        m_data.refreshChanged();
        if (!self)
            co_return;
        // Copied out of the sheet before finish, which lets openStartDay go on and schedule the
        // sheet's deletion; nothing after finish reads a member.
        const QPointer<QWidget> beneath = m_from;
        finish(true);
        if (beneath)
            TovraToast::show(beneath, QStringLiteral("Day started with ") + formatNaira(opening) + QStringLiteral(" ✓"),
                             ToastType::Success);
    }, m_button);
}

// m_expected is read once here, and the expected row, the suggested count and the live variance
// all use that one value, so they agree with each other even if the float moves while the sheet is
// open. Of the session only the id is kept.
CloseDaySheet::CloseDaySheet(QWidget *from, SharedData &data, const PosDaySession &day)
    : BottomSheet(from, 0), m_data(data), m_from(from), m_dayId(day.id),
      m_expected(currentFloatOf(data)), m_counted(nairaField(QStringLiteral("countedFloat"))),
      m_variance(ui::label(QString(), QStringLiteral("dayVariance"))), m_note(new QLineEdit)
{
    setObjectName(QStringLiteral("closeDaySheet"));
    watchFields(true);
    checkoutui::styleSheetBody(body());
    auto *layout = contentLayout();
    layout->addWidget(ui::label(QStringLiteral("Close Day"), QStringLiteral("sheetTitle")));
    layout->addWidget(figureRow(QStringLiteral("Opened with"), formatNaira(day.openingBalance),
                                QStringLiteral("dayOpenedWith")));
    layout->addWidget(figureRow(QStringLiteral("Expected now (from transactions)"), formatNaira(m_expected),
                                QStringLiteral("dayExpected")));
    layout->addWidget(ui::label(QStringLiteral("CASH YOU ACTUALLY COUNTED"), QStringLiteral("deskCaption")));
    m_counted->setText(amountFieldText(m_expected));
    m_counted->selectAll(); // typing replaces the expected amount
    layout->addWidget(m_counted);

    auto *varianceRow = new QFrame;
    varianceRow->setObjectName(QStringLiteral("varianceRow"));
    auto *varianceLayout = new QHBoxLayout(varianceRow);
    varianceLayout->setContentsMargins(14, 10, 14, 10);
    varianceLayout->addWidget(ui::label(QStringLiteral("Variance"), QStringLiteral("dayFigureLabel")));
    varianceLayout->addStretch(1);
    varianceLayout->addWidget(m_variance);
    layout->addWidget(varianceRow);

    m_note->setObjectName(QStringLiteral("closeNote"));
    m_note->setPlaceholderText(QStringLiteral("Note (optional) — e.g. reason for shortage"));
    layout->addWidget(m_note);
    m_button = checkoutui::addPrimaryButton(this, QStringLiteral("Close Day"), QStringLiteral("closeDayButton"));
    setInitialFocus(m_counted);
    // Connected after the field was filled, so that first setText does not reach showVariance; the
    // direct call at the end of the constructor gives the label its first text.
    connect(m_counted, &QLineEdit::textChanged, this, &CloseDaySheet::showVariance);
    connect(m_button, &QPushButton::clicked, this, &CloseDaySheet::closeDay);
    showVariance();
}

// An emptied field counts as the expected amount. With 50000 expected, "48500" gives 48500 and an
// empty field gives 50000, both for the variance on show and for the count sent to the store.
double CloseDaySheet::counted() const
{
    const QString text = m_counted->text().trimmed();
    return text.isEmpty() ? m_expected : checkoutui::digitsValue(text);
}

// Counted minus expected, so a shortage is negative: 48500 counted against 50000 gives -1500. The
// kind is set on the label and on the row around it, so both can be styled by the outcome.
void CloseDaySheet::showVariance()
{
    const double variance = counted() - m_expected;
    m_variance->setText(agentdesk::signedVariance(variance));
    const QString kind = agentdesk::isBalanced(variance) ? QStringLiteral("balanced") : QStringLiteral("off");
    ui::setKind(m_variance, kind);
    if (auto *row = m_variance->parentWidget())
        ui::setKind(row, kind);
}

void CloseDaySheet::closeDay()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<void> {
        const auto &user = m_data.currentUserProvider();
        if (!user)
            co_return;
        const QString note = m_note->text().trimmed();
        // A note of nothing but spaces is passed on as no note, not as an empty string.
        const std::optional<QString> noted = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
        const std::optional<PosDaySession> closed =
            m_data.store().closePosDay(m_dayId, user->id, user->name, noted, counted());
        m_data.refreshChanged();
        if (!self)
            co_return;
        const QPointer<QWidget> beneath = m_from;
        finish(true);
        // With no screen left beneath or no session returned there is nothing to report, so the
        // action ends without a toast.
        if (!beneath || !closed)
            co_return;
        // What the store counted against, not what this sheet saw when it opened.
        const double variance = closed->variance.value_or(0);
        if (!agentdesk::isBalanced(variance))
            TovraToast::show(beneath, QStringLiteral("Day closed — variance ") + agentdesk::signedVariance(variance),
                             ToastType::Info);
        else
            TovraToast::show(beneath, QStringLiteral("Day closed — balanced ✓"), ToastType::Success);
    }, m_button);
}

namespace agentdesk {

QCoro::Task<void> openStartDay(QWidget *from, SharedData &data)
{
    if (!from)
        co_return;
    auto *sheet = new StartDaySheet(from, data);
    co_await sheet->open();
    // deleteLater waits for the event loop, so the button's action, which still has its toast to
    // show after finish, is not cut off by the sheet's deletion.
    sheet->deleteLater();
}

// The session is taken by value so that the coroutine owns its copy and does not depend on the
// caller's object staying alive while the sheet is open.
QCoro::Task<void> openCloseDay(QWidget *from, SharedData &data, PosDaySession day)
{
    if (!from)
        co_return;
    auto *sheet = new CloseDaySheet(from, data, day);
    co_await sheet->open();
    sheet->deleteLater();
}

} // namespace agentdesk
