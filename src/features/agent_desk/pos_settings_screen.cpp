/*
 * Edits the agent desk's fees, its float accounts and its lists of networks and billers. rebuild()
 * makes the form for a user who may manage these settings, or a short note for anyone else, and
 * runs again when the user changes. Fees and accounts go through save() as a pair, the settings as
 * they were and as edited; networks and billers are written to the store one at a time, after
 * which their provider is invalidated. The row lists are refilled by provider signals, while the
 * fee fields are filled by rebuild() alone, so typed text survives other changes.
 */
#include "features/agent_desk/pos_settings_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/agent_desk/agent_desk_rules.h"
#include "features/agent_desk/agent_desk_style.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/pos_transaction.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <tuple>
#include <utility>

namespace {

// This account can't be removed: fillAccounts() gives its row no remove button and removeAccount()
// refuses the name. Both compare the exact text.
const QString kCashFloatAccount = QStringLiteral("Cash Float");

// Hands back two things: the card to place on the page and, through layout, the column inside it
// for the caller to fill. The layout belongs to the card and goes with it. The title is already
// its first row.
QFrame *settingsCard(const QString &title, QVBoxLayout **layout)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("settingsCard"));
    *layout = new QVBoxLayout(card);
    (*layout)->setContentsMargins(16, 14, 16, 16);
    (*layout)->setSpacing(8);
    (*layout)->addWidget(ui::label(title, QStringLiteral("settingsCardTitle")));
    return card;
}

// The pattern keeps out signs, letters and exponents while typing, so a negative fee cannot be
// entered. It still lets through text that is no number, such as an empty field or "1.2.3";
// feeValue() deals with those.
QLineEdit *feeField(const QString &objectName)
{
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), field));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

QToolButton *roundButton(const QString &text, const QString &objectName, const QString &toolTip)
{
    auto *button = new QToolButton;
    button->setObjectName(objectName);
    button->setText(text);
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A name field with the round tick that adds what it holds.
QHBoxLayout *addRow(QLineEdit *field, QToolButton *tick)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(field, 1);
    row->addWidget(tick);
    return row;
}

} // namespace

namespace {

// What the fee fields show for the stored settings.
QString rateText(double rate)
{
    // One decimal, so the text can differ from the stored rate: 0.57 shows as "0.6". saveFees()
    // therefore compares texts before it trusts what the field holds.
    return QString::number(rate, 'f', 1);
}

// Whole units, rounded to the nearest with halves away from zero: 99.5 shows as "100". As with the
// rate, the shown text may not equal the stored fee.
QString flatFeeText(double fee)
{
    return QString::number(std::llround(fee));
}

} // namespace

// Text that does not parse falls back to the stored value, so clearing a field does not set its
// fee to zero. With 100 stored, "150" gives 150, "0" gives 0, and both "" and "1.2.3" give 100.
double PosSettingsScreen::feeValue(const QString &text, double stored)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : stored;
}

PosSettingsScreen::PosSettingsScreen(const ScreenArgs &args, QWidget *parent) : QWidget(parent), m_data(*args.data)
{
    setObjectName(QStringLiteral("posSettingsScreen"));
    setAttribute(Qt::WA_StyledBackground);
    auto *page = new ScreenPage(QStringLiteral("POS Settings"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });
    page->showFooter(*args.data, args.router);

    auto *holder = new QWidget;
    // Holds either the form or the note. rebuild() empties and refills it, while the page and its
    // bar around it stay.
    m_content = new QVBoxLayout(holder);
    m_content->setContentsMargins(0, 0, 0, 0);
    page->setBody(holder);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);

    // A new user may have other rights, so the whole form is made again. A change in the stored
    // settings refills just the account rows, which leaves a half-typed fee as it is.
    connect(&m_data, &SharedData::currentUserChanged, this, &PosSettingsScreen::rebuild);
    connect(&m_data.posSettingsProvider(), &SharedValue::changed, this, &PosSettingsScreen::fillAccounts);
    rebuild();
}

// Makes the form from nothing, so text typed but not saved is lost when it runs. The old widgets
// go first, then the fields are made and the row lists filled.
void PosSettingsScreen::rebuild()
{
    ui::clearLayout(m_content);
    // These layouts went with the old form. fillAccounts() and fillOptions() take null as "no form
    // on screen" and return, which keeps a provider signal from writing to them while the note is
    // shown.
    m_accountRows = m_networkRows = m_billerRows = nullptr;
    const auto &user = m_data.currentUserProvider();
    if (!user || !user->canManagePosSettings()) {
        auto *note = ui::label(QStringLiteral("Only the owner or a manager can change POS settings."),
                               QStringLiteral("settingsDenied"));
        note->setAlignment(Qt::AlignCenter);
        note->setWordWrap(true);
        m_content->addWidget(ScreenPage::centred(note));
        return;
    }

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("settingsColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 24);
    layout->setSpacing(14);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(new DesktopMaxWidth(column, agentDeskStyle::settingsMaxWidth));
    m_content->addWidget(scroll);

    // Commission and fees, filled once while the screen lives.
    QVBoxLayout *fees = nullptr;
    layout->addWidget(settingsCard(QStringLiteral("Commission & Fees"), &fees));
    const POSSettings settings = held();
    // Remembers the settings the fields are about to be filled from. saveFees() measures the edits
    // against this copy and not against whatever the store holds by then.
    m_feesOpened = settings;
    m_rate = feeField(QStringLiteral("rateField"));
    m_withdrawal = feeField(QStringLiteral("withdrawalFeeField"));
    m_atm = feeField(QStringLiteral("atmFeeField"));
    m_airtime = feeField(QStringLiteral("airtimeFeeField"));
    m_bills = feeField(QStringLiteral("billsFeeField"));
    m_rate->setText(rateText(settings.commissionRate));
    // The flat fees share one text form, while the rate above has its own with a decimal.
    // saveFees() must use the same two functions, or an untouched field would look edited.
    const std::pair<QLineEdit *, double> flat[] = {
        {m_withdrawal, settings.flatWithdrawal}, {m_atm, settings.flatAtm},
        {m_airtime, settings.flatAirtime},       {m_bills, settings.flatBills}};
    for (const auto &[field, value] : flat)
        field->setText(flatFeeText(value));
    const std::pair<QString, QLineEdit *> labelled[] = {
        {QStringLiteral("Transfer commission (%)"), m_rate},
        {QStringLiteral("Withdrawal flat fee (₦)"), m_withdrawal},
        {QStringLiteral("ATM Withdrawal flat fee (₦)"), m_atm},
        {QStringLiteral("Airtime/Data flat fee (₦)"), m_airtime},
        {QStringLiteral("Bill Payment flat fee (₦)"), m_bills}};
    for (const auto &[text, field] : labelled) {
        fees->addWidget(ui::label(text, QStringLiteral("settingsLabel")));
        fees->addWidget(field);
    }
    auto *saveFeesButton = new AppButton(QStringLiteral("Save Fees"), AppButtonVariant::primary);
    saveFeesButton->setObjectName(QStringLiteral("saveFees"));
    fees->addSpacing(4);
    fees->addWidget(saveFeesButton);
    connect(saveFeesButton, &QPushButton::clicked, this, &PosSettingsScreen::saveFees);

    // Float accounts.
    QVBoxLayout *accounts = nullptr;
    layout->addWidget(settingsCard(QStringLiteral("Float Accounts"), &accounts));
    auto *accountsText = ui::label(QStringLiteral("Bank accounts and cash float names used when recording transactions."),
                                   QStringLiteral("settingsText"));
    accountsText->setWordWrap(true);
    accounts->addWidget(accountsText);
    // An empty column for fillAccounts(), kept apart from the explanation above it and the name
    // field below it so that refilling the rows leaves both alone.
    m_accountRows = new QVBoxLayout;
    m_accountRows->setSpacing(4);
    accounts->addLayout(m_accountRows);
    m_accountName = new QLineEdit;
    m_accountName->setObjectName(QStringLiteral("accountNameField"));
    m_accountName->setPlaceholderText(QStringLiteral("e.g. GTBank - 0123456789"));
    auto *addAccountButton = roundButton(QStringLiteral("✓"), QStringLiteral("addAccount"), QStringLiteral("Add"));
    accounts->addLayout(addRow(m_accountName, addAccountButton));
    connect(addAccountButton, &QToolButton::clicked, this, &PosSettingsScreen::addAccount);
    connect(m_accountName, &QLineEdit::returnPressed, this, &PosSettingsScreen::addAccount);

    // Networks and billers.
    const std::tuple<QString, QString, QString> managed[] = {
        {PosOption::kindNetwork, QStringLiteral("Networks (Airtime/Data)"), QStringLiteral("e.g. Smile")},
        {PosOption::kindBiller, QStringLiteral("Billers (Bill Payment)"), QStringLiteral("e.g. Ikeja Electric")}};
    for (const auto &[kind, title, hint] : managed) {
        QVBoxLayout *section = nullptr;
        layout->addWidget(settingsCard(title, &section));
        auto *rows = new QVBoxLayout;
        rows->setSpacing(4);
        section->addLayout(rows);
        auto *name = new QLineEdit;
        name->setObjectName(kind + QStringLiteral("NameField"));
        name->setPlaceholderText(hint);
        auto *tick = roundButton(QStringLiteral("✓"), kind + QStringLiteral("Add"), QStringLiteral("Add"));
        section->addLayout(addRow(name, tick));
        // One pass of the loop serves either kind, and this flag picks the members that take its
        // column and name field. A third kind would land in the biller members, so it would need
        // members of its own.
        const bool network = kind == PosOption::kindNetwork;
        (network ? m_networkRows : m_billerRows) = rows;
        (network ? m_networkName : m_billerName) = name;
        // The kind is copied into the handler, since the array it comes from ends with this method
        // while the button can be clicked long afterwards.
        connect(tick, &QToolButton::clicked, this, [this, kind = kind] { addOption(kind); });
        connect(name, &QLineEdit::returnPressed, this, [this, kind = kind] { addOption(kind); });
        // These connections belong to the screen and not to the form, so a second rebuild would
        // add them again and refill the rows twice per change. The flag is set after the loop,
        // which lets both kinds connect on the first pass.
        if (!m_optionsWatched) {
            connect(&m_data.posOptionsProvider(kind), &SharedValue::changed, this,
                    [this, kind = kind] { fillOptions(kind); });
        }
        fillOptions(kind);
    }
    m_optionsWatched = true;
    layout->addStretch(1);
    // Needed here because the settings signal fires on a change and not when a new form appears.
    fillAccounts();
}

// Returns a copy of the stored settings, or the desk's fallback when none are stored. Callers
// therefore always have something to show and edit, and can change their copy freely.
POSSettings PosSettingsScreen::held() const
{
    const std::optional<POSSettings> &stored = m_data.posSettingsProvider().value();
    if (stored)
        return *stored;
    const auto &business = m_data.businessProvider();
    return agentdesk::fallbackSettings(business ? business->id : QString());
}

// Makes the account rows again from held(). It does nothing while the form is not on screen.
void PosSettingsScreen::fillAccounts()
{
    if (!m_accountRows)
        return;
    ui::clearLayout(m_accountRows);
    for (const QString &name : held().accounts) {
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("settingsRow"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 6, 6, 6);
        layout->addWidget(ui::label(QStringLiteral("🏦  ") + name, QStringLiteral("settingsRowText")), 1);
        if (name != kCashFloatAccount) {
            auto *remove = roundButton(QStringLiteral("×"), QStringLiteral("removeAccount"), QStringLiteral("Remove"));
            // The buttons all show the same mark, so the accessible name tells a screen reader
            // which account each one removes.
            remove->setAccessibleName(name);
            // The name is copied into the handler, as the loop's reference does not outlive this
            // method.
            connect(remove, &QToolButton::clicked, this, [this, name] { removeAccount(name); });
            layout->addWidget(remove);
        }
        m_accountRows->addWidget(row);
    }
}

// Makes the rows of one kind again. An option is removed by its id and not by its name, so two
// entries with the same name can still be told apart.
void PosSettingsScreen::fillOptions(const QString &kind)
{
    QVBoxLayout *rows = kind == PosOption::kindNetwork ? m_networkRows : m_billerRows;
    if (!rows)
        return;
    // Read before clearing: the first read may fill an empty kind and tell
    // this screen again while it runs.
    const QList<PosOption> options = m_data.posOptionsProvider(kind).value();
    ui::clearLayout(rows);
    for (const PosOption &option : options) {
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("settingsRow"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 6, 6, 6);
        layout->addWidget(ui::label(option.name, QStringLiteral("settingsRowText")), 1);
        auto *remove = roundButton(QStringLiteral("×"), QStringLiteral("removeOption"), QStringLiteral("Remove"));
        remove->setAccessibleName(option.name);
        connect(remove, &QToolButton::clicked, this, [this, kind, id = option.id] { removeOption(kind, id); });
        layout->addWidget(remove);
        rows->addWidget(row);
    }
}

// Takes the settings as the edit found them and as it left them, so the store can tell what the
// user changed: accounts A in opened and A, B in edited mean that B was added. Both must start
// from the same copy, or a difference would appear that nobody typed.
void PosSettingsScreen::save(const POSSettings &opened, const POSSettings &edited)
{
    // The float as stored stays (a transaction recorded or pulled since the
    // settings list was read has moved it), and so does every value left
    // alone here that another computer changed meanwhile.
    m_data.store().savePOSSettingsDetails(opened, edited);
    m_data.refreshChanged();
}

// Works out each fee from its field and saves the result against m_feesOpened. The accounts in
// that copy may be old by now, but they are the same on both sides of the comparison, so they do
// not count as an edit.
void PosSettingsScreen::saveFees()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<void> {
        // A field whose text is as it opened keeps the value it was filled
        // from (a rate shown rounded keeps its decimals).
        const POSSettings &opened = m_feesOpened;
        // With 0.57 stored and "0.6" shown, leaving the field alone gives 0.57 back, typing "0.7"
        // gives 0.7, and clearing it gives 0.57 again through feeValue().
        const auto typed = [](const QLineEdit *field, const QString &shown, double was) {
            return field->text() == shown ? was : feeValue(field->text(), was);
        };
        POSSettings settings = opened;
        settings.commissionRate = typed(m_rate, rateText(opened.commissionRate), opened.commissionRate);
        settings.flatWithdrawal = typed(m_withdrawal, flatFeeText(opened.flatWithdrawal), opened.flatWithdrawal);
        settings.flatAtm = typed(m_atm, flatFeeText(opened.flatAtm), opened.flatAtm);
        settings.flatAirtime = typed(m_airtime, flatFeeText(opened.flatAirtime), opened.flatAirtime);
        settings.flatBills = typed(m_bills, flatFeeText(opened.flatBills), opened.flatBills);
        save(opened, settings);
        // The saved values become the new starting point, so a second press compares against them.
        // If the save throws, this step is not reached and the earlier starting point stays.
        m_feesOpened = settings;
        if (self)
            TovraToast::show(this, QStringLiteral("Commission rates saved ✓"), ToastType::Success);
        co_return;
    });
}

// Adds the trimmed name at the end of the accounts; a blank one is ignored. The tick and the Enter
// key both lead here.
void PosSettingsScreen::addAccount()
{
    const QString name = m_accountName->text().trimmed();
    if (name.isEmpty())
        return;
    runAction(this, [this, name](QPointer<QWidget> self) -> QCoro::Task<void> {
        // Read when the action runs instead of taken from m_feesOpened, so the two copies differ
        // in the accounts alone and unsaved fee text plays no part.
        const POSSettings opened = held();
        POSSettings settings = opened;
        settings.accounts << name;
        save(opened, settings);
        // Reached only when the save did not throw, so after a failure the name is still there to
        // try again.
        if (self)
            m_accountName->clear();
        co_return;
    });
}

// The name is copied into the action because the argument lives in the click handler of a row's
// button, and that row is cleared when the list is refilled. removeAll() takes out every entry
// with this exact text.
void PosSettingsScreen::removeAccount(const QString &name)
{
    if (name == kCashFloatAccount)
        return;
    runAction(this, [this, name](QPointer<QWidget>) -> QCoro::Task<void> {
        const POSSettings opened = held();
        POSSettings settings = opened;
        settings.accounts.removeAll(name);
        save(opened, settings);
        // Nothing is awaited here, but the lambda has to contain a coroutine keyword to be one and
        // return a Task.
        co_return;
    });
}

// Adds a network or a biller, depending on the kind, from the name field of that section. A blank
// name is ignored, and without a business the action ends before the field is cleared, so the text
// stays.
void PosSettingsScreen::addOption(const QString &kind)
{
    QLineEdit *field = kind == PosOption::kindNetwork ? m_networkName : m_billerName;
    const QString name = field ? field->text().trimmed() : QString();
    if (name.isEmpty())
        return;
    runAction(this, [this, kind, name, field](QPointer<QWidget> self) -> QCoro::Task<void> {
        const auto &business = m_data.businessProvider();
        if (!business)
            co_return;
        m_data.store().addPosOption(PosOption{.id = generateId(), .bizId = business->id, .kind = kind, .name = name});
        // The store is written directly here and not through save(), so the provider has to be
        // told that its list is out of date. Its changed signal then brings fillOptions() for this
        // kind.
        m_data.posOptionsProvider(kind).invalidate();
        if (self)
            field->clear();
        co_return;
    });
}

// Both strings are copied into the action, since they belong to the handler of a button that the
// refill removes. The store needs just the id; the kind says which provider to invalidate
// afterwards, so the other section is left alone.
void PosSettingsScreen::removeOption(const QString &kind, const QString &id)
{
    runAction(this, [this, kind, id](QPointer<QWidget>) -> QCoro::Task<void> {
        m_data.store().deletePosOption(id);
        m_data.posOptionsProvider(kind).invalidate();
        co_return;
    });
}
