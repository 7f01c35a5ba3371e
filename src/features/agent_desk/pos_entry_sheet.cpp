/*
 * Runs the form for one agent transaction and the small dialog that names a new network or biller.
 * Tiles, chips, keypad and commission field change m_rules and then call refresh, which redraws
 * the widgets from m_rules and the settings; only the chosen account is kept apart, in m_account.
 * rebuildOptions recreates the option chips and has to come before refresh, which marks the
 * selected one. confirm has record build the transaction and hand it to the store, then closes the
 * sheet and reports on the screen beneath.
 */
#include "features/agent_desk/pos_entry_sheet.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/chip_flow.h"
#include "core/widgets/num_pad.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/agent_desk/agent_desk_pages.h"
#include "features/agent_desk/agent_desk_style.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcAgentEntry, "tovra.agentdesk.entry")

const QString kRecordFailed = QStringLiteral("Failed to record POS transaction.");
// Serves as the whole account list while there are no settings, and as the account name when none
// is set.
const QString kCashFloat = QStringLiteral("Cash Float");

QLabel *entryCaption(const QString &text)
{
    return ui::label(text, QStringLiteral("deskCaption"));
}

// The raw text is kept in the "choice" property because the caption passes through
// ui::literalCaption and may differ from it; refresh compares the property with the chosen option.
// The object name matters too, since keyPressEvent decides by it whether Enter records.
QPushButton *choiceButton(const QString &text, const QString &objectName)
{
    auto *button = new QPushButton(ui::literalCaption(text));
    button->setObjectName(objectName);
    button->setProperty("choice", text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

void markSelected(QWidget *widget, bool on)
{
    ui::setStyleProperty(widget, "selected", on);
}

// The account names of the settings; "Cash Float" stands in while there are none.
QStringList accountNames(const std::optional<POSSettings> &settings)
{
    return settings ? settings->accounts : QStringList{kCashFloat};
}

} // namespace

// Builds the fixed widgets once and leaves their visibility, selection and changing texts to
// refresh. The option chips are the exception: rebuildOptions makes them anew. The attempt's id
// and reference are generated here and not on confirming, so a retry in the same sheet sends the
// same pair.
POSEntrySheet::POSEntrySheet(QWidget *from, SharedData &data)
    : BottomSheet(from, agentDeskStyle::entrySheetShare), m_data(data), m_from(from), m_attemptId(generateId()),
      m_attemptRef(generateRef())
{
    setObjectName(QStringLiteral("posEntrySheet"));
    body()->setProperty("styleScope", QStringLiteral("agent_desk"));

    auto *title = ui::label(QStringLiteral("💳 Record POS Transaction"), QStringLiteral("sheetTitle"));
    contentLayout()->addWidget(title);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("entryScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *page = new QWidget;
    // Kept because rebuildOptions needs the page to put new chips into the Tab order.
    m_page = page;
    page->setObjectName(QStringLiteral("entryPage"));
    scroll->setWidget(page);
    contentLayout()->addWidget(scroll, 1);

    // Two columns: what the transaction is on the left, the keypad on the right.
    auto *columns = new QHBoxLayout(page);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(16);
    auto *left = new QVBoxLayout;
    left->setSpacing(8);
    auto *right = new QVBoxLayout;
    right->setSpacing(8);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    auto *tiles = new QGridLayout;
    tiles->setSpacing(8);
    const auto &types = POSTransaction::types();
    // Fills the grid two to a row: the fifth type, i = 4, lands in row 2, column 0.
    for (qsizetype i = 0; i < types.size(); ++i) {
        const POSTransaction::TypeInfo &info = types[i];
        auto *tile = choiceButton(info.emoji + QStringLiteral("  ") + info.label, QStringLiteral("posTypeTile"));
        // refresh finds the selected tile by comparing this name with m_rules.type(), so it has to
        // stay the type's key and not its label.
        tile->setAccessibleName(info.key);
        tiles->addWidget(tile, int(i / 2), int(i % 2));
        m_typeTiles << tile;
        // Changing the type can change which options apply, so the chips are rebuilt before
        // refresh marks them. The key is captured by value, so the handler does not lean on the
        // loop's reference.
        connect(tile, &QPushButton::clicked, this, [this, key = info.key] {
            m_rules.selectType(key);
            rebuildOptions();
            refresh();
        });
    }
    left->addLayout(tiles);

    m_feeBox = new QWidget;
    auto *fee = new QVBoxLayout(m_feeBox);
    fee->setContentsMargins(0, 4, 0, 0);
    fee->setSpacing(6);
    fee->addWidget(entryCaption(QStringLiteral("CUSTOMER PAID THE COMMISSION VIA")));
    auto *feeRow = new QHBoxLayout;
    m_feeBank = choiceButton(QStringLiteral("Bank transfer"), QStringLiteral("feeBank"));
    m_feeCash = choiceButton(QStringLiteral("Cash"), QStringLiteral("feeCash"));
    m_feeBank->setProperty("chip", true);
    m_feeCash->setProperty("chip", true);
    feeRow->addWidget(m_feeBank, 1);
    feeRow->addWidget(m_feeCash, 1);
    fee->addLayout(feeRow);
    auto *feeNote = ui::label(QStringLiteral("Bank transfer = customer sent principal + commission together, doesn't "
                                             "touch your cash.\nCash = customer sent just the principal, paid your "
                                             "commission in cash on top."),
                              QStringLiteral("deskNote"));
    feeNote->setWordWrap(true);
    fee->addWidget(feeNote);
    left->addWidget(m_feeBox);
    connect(m_feeBank, &QPushButton::clicked, this, [this] {
        m_rules.setFeeWay(POSTransaction::viaBank);
        refresh();
    });
    connect(m_feeCash, &QPushButton::clicked, this, [this] {
        m_rules.setFeeWay(POSTransaction::viaCash);
        refresh();
    });

    m_optionBox = new QWidget;
    auto *option = new QVBoxLayout(m_optionBox);
    option->setContentsMargins(0, 4, 0, 0);
    option->setSpacing(6);
    m_optionCaption = entryCaption(QString());
    option->addWidget(m_optionCaption);
    m_optionChips = new QWidget;
    m_optionChips->setObjectName(QStringLiteral("optionChips"));
    // Not stored in a member: as the layout of m_optionChips it is reached through layout() when
    // the chips are cleared and added.
    new ChipFlow(m_optionChips, 6);
    option->addWidget(m_optionChips);
    m_optionHint = ui::label(QString(), QStringLiteral("deskHint"));
    option->addWidget(m_optionHint);
    left->addWidget(m_optionBox);

    left->addWidget(entryCaption(QStringLiteral("AMOUNT (₦)")));
    m_amount = ui::label(QStringLiteral("0"), QStringLiteral("entryAmount"));
    left->addWidget(m_amount);

    auto *commissionRow = new QHBoxLayout;
    commissionRow->setSpacing(6);
    commissionRow->addWidget(entryCaption(QStringLiteral("YOUR COMMISSION")));
    m_commissionReset = new QToolButton;
    m_commissionReset->setObjectName(QStringLiteral("commissionReset"));
    m_commissionReset->setText(QStringLiteral("↻"));
    m_commissionReset->setToolTip(QStringLiteral("Use the computed commission"));
    commissionRow->addWidget(m_commissionReset);
    commissionRow->addStretch(1);
    commissionRow->addWidget(ui::label(QStringLiteral("₦"), QStringLiteral("entryNaira")));
    m_commission = new QLineEdit;
    m_commission->setObjectName(QStringLiteral("posCommission"));
    m_commission->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Accepts up to nine digits, so 999999999 is the largest commission that can be typed; an
    // empty field is accepted as well.
    m_commission->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), m_commission));
    m_commission->setInputMethodHints(Qt::ImhDigitsOnly);
    m_commission->setMaximumWidth(140);
    commissionRow->addWidget(m_commission);
    left->addLayout(commissionRow);
    // textEdited fires for the user's edits only. With textChanged, the setText in refresh would
    // come back here and count the computed commission as one typed by hand.
    connect(m_commission, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_rules.typeCommission(text);
        refresh();
    });
    connect(m_commissionReset, &QToolButton::clicked, this, [this] {
        m_rules.resetCommission();
        refresh();
    });

    m_accountBox = new QWidget;
    auto *account = new QVBoxLayout(m_accountBox);
    account->setContentsMargins(0, 0, 0, 0);
    account->setSpacing(6);
    account->addWidget(entryCaption(QStringLiteral("FLOAT ACCOUNT USED")));
    m_accounts = new QComboBox;
    m_accounts->setObjectName(QStringLiteral("floatAccount"));
    account->addWidget(m_accounts);
    left->addWidget(m_accountBox);
    left->addStretch(1);
    // activated fires only when the user picks an entry, so refilling the list in refresh does not
    // overwrite m_account.
    connect(m_accounts, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_account = m_accounts->itemText(index);
    });

    auto *pad = new NumPad(true);
    pad->setObjectName(QStringLiteral("posKeypad"));
    right->addWidget(pad);
    // Keypad and keyboard share handleKey, so an amount grows by the same rules whichever way it
    // is entered.
    connect(pad, &NumPad::key, this, [this](const QString &key) {
        m_rules.handleKey(key);
        refresh();
    });
    m_confirm = new AppButton(QStringLiteral("Record Transaction"), AppButtonVariant::primary);
    m_confirm->setObjectName(QStringLiteral("recordTransaction"));
    right->addWidget(m_confirm);
    auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost);
    cancel->setObjectName(QStringLiteral("entryCancel"));
    right->addWidget(cancel);
    right->addStretch(1);
    setPrimaryButton(m_confirm);
    // first() requires at least one entry in POSTransaction::types().
    setInitialFocus(m_typeTiles.first());
    connect(m_confirm, &QPushButton::clicked, this, &POSEntrySheet::confirm);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });

    auto &settings = m_data.posSettingsProvider();
    // Connected before value() is called, so a change signalled during or after that read still
    // reaches refresh, which itself only looks at current().
    connect(&settings, &SharedValue::changed, this, &POSEntrySheet::refresh);
    settings.value();
    rebuildOptions();
    refresh();
}

bool POSEntrySheet::hasUnsavedChanges() const
{
    return m_rules.amountInt() > 0 || m_rules.commissionEdited();
}

// Can be called at any time and as often as needed: it derives what is shown from m_rules and the
// settings and creates no chips. Whoever changes m_rules has to call it, as nothing here watches
// the rules.
void POSEntrySheet::refresh()
{
    const std::optional<POSSettings> &settings = m_data.posSettingsProvider().current();
    const QString type = m_rules.type();
    for (QPushButton *tile : std::as_const(m_typeTiles))
        markSelected(tile, tile->accessibleName() == type);

    // Only a transfer asks how the commission was paid; record stores the answer under the same
    // condition.
    m_feeBox->setVisible(type == POSTransaction::typeTransfer);
    markSelected(m_feeBank, m_rules.feeWay() == POSTransaction::viaBank);
    markSelected(m_feeCash, m_rules.feeWay() == POSTransaction::viaCash);

    const QString kind = m_rules.optionKind();
    m_optionBox->setVisible(!kind.isEmpty());
    if (!kind.isEmpty()) {
        const bool network = kind == PosOption::kindNetwork;
        m_optionCaption->setText(network ? QStringLiteral("SELECT NETWORK") : QStringLiteral("SELECT BILL TYPE"));
        m_optionHint->setText(network ? QStringLiteral("Select a network to continue")
                                      : QStringLiteral("Select a biller to continue"));
        m_optionHint->setVisible(!m_rules.option());
        // The "+ New" chip has another object name and so is not marked. While no option is chosen
        // the empty optional equals no chip's text, and all of them stay unselected.
        for (auto *chip : m_optionChips->findChildren<QPushButton *>(QStringLiteral("posOption")))
            markSelected(chip, m_rules.option() == chip->property("choice").toString());
    }

    m_amount->setText(agentdesk::groupedAmount(m_rules.amountInt()));

    // Has to run before commissionText is read below, so that the field shows the commission for
    // the amount and type just entered.
    m_rules.followComputed(settings);
    // Setting the text moves the cursor to the end, so it is left alone when equal; otherwise
    // correcting a digit in the middle would throw the cursor out of place on each key.
    if (m_commission->text() != m_rules.commissionText())
        m_commission->setText(m_rules.commissionText());
    m_commissionReset->setVisible(m_rules.commissionEdited());

    // The float account: the first of the list until one is chosen.
    const QStringList accounts = accountNames(settings);
    if (!m_account)
        m_account = accounts.isEmpty() ? kCashFloat : accounts.first();
    QStringList shown;
    for (int i = 0; i < m_accounts->count(); ++i)
        shown << m_accounts->itemText(i);
    // The list is refilled only when the names differ, so the refresh after each key press leaves
    // the entries untouched.
    if (shown != accounts) {
        m_accounts->clear();
        m_accounts->addItems(accounts);
    }
    m_accounts->setCurrentIndex(int(accounts.indexOf(*m_account)));
    m_accountBox->setVisible(!accounts.isEmpty());

    m_confirm->setText(m_rules.confirmLabel());
    // The button stays enabled while saving, whatever canConfirm says then; a further press still
    // has to pass the check at the top of confirm.
    m_confirm->setEnabled(m_rules.canConfirm() || m_rules.saving());
    m_confirm->setLoading(m_rules.saving());
    // Comes last because the boxes shown or hidden above change how much room the form needs.
    refit();
}

// Receives the keys that the focused child did not take. Pressing 5 on a type tile arrives here
// and goes to the amount, while the commission field consumes its own digits.
void POSEntrySheet::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    if (text.size() == 1 && text.front().isDigit()) {
        m_rules.handleKey(text);
        refresh();
        return;
    }
    // handleKey is given a key name here, because the event's own text for Backspace is no
    // printable character.
    if (event->key() == Qt::Key_Backspace) {
        m_rules.handleKey(QStringLiteral("backspace"));
        refresh();
        return;
    }
    // Enter records, also while a choice (a type, the fee way, an option) has the focus.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QWidget *focused = focusWidget();
    // The "+ New" chip is left out on purpose of this list: Enter on it goes on to BottomSheet and
    // does not record the transaction.
    static const QStringList choices{QStringLiteral("posTypeTile"), QStringLiteral("feeBank"),
                                     QStringLiteral("feeCash"), QStringLiteral("posOption")};
    if (enter && focused && choices.contains(focused->objectName())) {
        confirm();
        return;
    }
    BottomSheet::keyPressEvent(event);
}

// Replaces the chips with those of the current type's kind, or just removes them when the type has
// none. The new chips start unmarked, so callers follow up with refresh.
void POSEntrySheet::rebuildOptions()
{
    const QString kind = m_rules.optionKind();
    if (kind.isEmpty()) {
        ui::clearLayout(m_optionChips->layout());
        return;
    }
    auto &options = m_data.posOptionsProvider(kind);
    // Each kind is connected once. Going from networks to billers and back makes two connections,
    // not three; without the set, one change would rebuild the chips several times. The handler
    // ignores changes to a kind that is no longer on show.
    if (!m_watchedKinds.contains(kind)) {
        m_watchedKinds.insert(kind);
        connect(&options, &SharedValue::changed, this, [this, kind] {
            if (m_rules.optionKind() == kind) {
                rebuildOptions();
                refresh();
            }
        });
    }
    // Read before clearing: the first read may fill an empty kind and call
    // this again while it runs.
    const QList<PosOption> names = options.value();
    // If the read above did call this function again, that inner run has already added its chips;
    // clearing now keeps them from appearing twice.
    ui::clearLayout(m_optionChips->layout());
    // While the first load is still running no names are listed, but the "+ New" chip below is
    // added regardless.
    if (options.status() != LoadStatus::loading || options.hasValue()) {
        for (const PosOption &o : names) {
            auto *chip = choiceButton(o.name, QStringLiteral("posOption"));
            chip->setProperty("chip", true);
            m_optionChips->layout()->addWidget(chip);
            connect(chip, &QPushButton::clicked, this, [this, name = o.name] {
                m_rules.chooseOption(name);
                refresh();
            });
        }
    }
    auto *add = choiceButton(QStringLiteral("+ New ") + kind, QStringLiteral("posOptionNew"));
    add->setProperty("chip", true);
    m_optionChips->layout()->addWidget(add);
    connect(add, &QPushButton::clicked, this, &POSEntrySheet::addOption);
    // The chips made now take their places in the Tab order, after the
    // type tiles and before the amount.
    ui::tabInLayoutOrder(m_page);
}

// The kind is fixed before the dialog opens. The new option is stored under that kind even if the
// type has changed meanwhile, but it is selected only if the current type still uses the kind.
void POSEntrySheet::addOption()
{
    const QString kind = m_rules.optionKind();
    runAction(this, [this, kind](QPointer<QWidget> self) -> QCoro::Task<void> {
        // The sheet may be destroyed while the dialog is open, so self is checked before any
        // member is touched.
        const std::optional<QString> name = co_await agentdesk::promptOptionName(this, kind);
        if (!self || !name)
            co_return;
        const auto &business = m_data.businessProvider();
        if (!business)
            co_return;
        m_data.store().addPosOption(
            PosOption{.id = generateId(), .bizId = business->id, .kind = kind, .name = *name});
        // Invalidated after the store write and before rebuildOptions reads the list again, so
        // that the read does not settle for the names held before the addition.
        m_data.posOptionsProvider(kind).invalidate();
        if (m_rules.optionKind() == kind)
            m_rules.chooseOption(*name);
        rebuildOptions();
        refresh();
    });
}

// Also throws when the business or the user is missing, so confirm handles that like a failed
// write. It does not check that the entry is complete; confirm does so first. The returned
// transaction carries the float before and after, which are not filled in here.
POSTransaction POSEntrySheet::record()
{
    const auto &business = m_data.businessProvider();
    const auto &user = m_data.currentUserProvider();
    if (!business || !user)
        throw AppError(kRecordFailed);
    const std::optional<POSSettings> &stored = m_data.posSettingsProvider().value();
    // Works on a copy, with fallback settings standing in while none are stored, so the commission
    // can be worked out either way.
    const POSSettings settings = stored ? *stored : agentdesk::fallbackSettings(business->id);

    POSTransaction t;
    t.id = m_attemptId;
    t.bizId = business->id;
    t.locationId = m_data.effectiveLocationIdProvider();
    t.ref = m_attemptRef;
    t.type = m_rules.type();
    t.amount = double(m_rules.amountInt());
    t.commission = m_rules.commissionToRecord(settings);
    t.staffId = user->id;
    t.staffName = user->name;
    t.subType = m_rules.option();
    t.accountName = m_account.value_or(kCashFloat);
    if (t.type == POSTransaction::typeTransfer)
        t.commissionVia = m_rules.feeWay();
    t.createdAt = nowLocal();
    // The store moves the float from the one it holds, in the same step.
    return m_data.store().recordPOSTransaction(t, m_rules.description());
}

// Reached from the button and from Enter, so the check stands here and not only in the button's
// enabled state. Unlike the day sheets, no button is passed to runAction: the saving flag in
// m_rules drives the loading look through refresh.
void POSEntrySheet::confirm()
{
    if (!m_rules.canConfirm())
        return;
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<void> {
        m_rules.setSaving(true);
        refresh();
        POSTransaction recorded;
        try {
            recorded = record();
        } catch (const std::exception &error) {
            // The real cause goes to the log only, since the error thrown below replaces it with a
            // general message for the user.
            qCWarning(lcAgentEntry) << "recording an agent transaction failed:" << error.what();
            // Reset before throwing, or the button would go on showing its loading state after the
            // failure. The entry itself is kept, so the user can try again.
            m_rules.setSaving(false);
            refresh();
            throw AppError(kRecordFailed);
        }
        m_data.refreshChanged();
        m_rules.setSaving(false);
        if (!self)
            co_return;
        // The toasts belong to the screen beneath: the sheet is gone by the
        // time the second one shows.
        QPointer<QWidget> beneath = m_from;
        finish(true);
        if (!beneath)
            co_return;
        TovraToast::show(beneath, QStringLiteral("POS recorded! Commission: ") + formatNaira(recorded.commission)
                                      + QStringLiteral(" ✓"),
                         ToastType::Success);
        // A float going from 50000 to 45000 brings a second toast; equal values, a transaction
        // that left the float alone, bring none.
        if (recorded.floatAfter != recorded.floatBefore) {
            const QString moved = QStringLiteral("Float updated: ") + formatNaira(recorded.floatAfter);
            // The screen beneath is the timer's context object, so the call is dropped if that
            // screen is destroyed during the delay.
            QTimer::singleShot(agentDeskStyle::floatToastDelayMs, beneath.data(), [beneath, moved] {
                if (beneath)
                    TovraToast::show(beneath, moved, ToastType::Info);
            });
        }
        co_return;
    });
}

// --- the network or biller dialog ---

namespace {

// Only collects a name and stores nothing. The text remains readable after finish, because
// promptOptionName deletes the dialog once it has read it.
class OptionNameDialog : public BottomSheet
{
public:
    OptionNameDialog(QWidget *from, const QString &kind) : BottomSheet(from, Placement::Centre, 0)
    {
        setObjectName(QStringLiteral("optionNameDialog"));
        const bool network = kind == PosOption::kindNetwork;
        contentLayout()->addWidget(ui::label(network ? QStringLiteral("New Network") : QStringLiteral("New Biller"),
                                             QStringLiteral("dialogTitle")));
        m_field = new QLineEdit;
        m_field->setObjectName(QStringLiteral("optionNameField"));
        m_field->setPlaceholderText(network ? QStringLiteral("e.g. Smile") : QStringLiteral("e.g. Ikeja Electric"));
        contentLayout()->addWidget(m_field);
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost);
        cancel->setObjectName(QStringLiteral("optionNameCancel"));
        auto *add = new AppButton(QStringLiteral("Add"), AppButtonVariant::primary);
        add->setObjectName(QStringLiteral("optionNameAdd"));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        for (AppButton *button : {cancel, add}) {
            button->setFullWidth(false);
            button->setButtonHeight(44);
            buttons->addWidget(button);
        }
        contentLayout()->addSpacing(8);
        contentLayout()->addLayout(buttons);
        setPrimaryButton(add);
        setInitialFocus(m_field);
        // Finishes with true even for an empty field; promptOptionName turns that case into no
        // answer.
        connect(add, &QPushButton::clicked, this, [this] { finish(true); });
        connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    }

    QString name() const { return m_field->text().trimmed(); }

private:
    QLineEdit *m_field;
};

} // namespace

namespace agentdesk {

// kind is a reference and is used only before the co_await. Code added after that point would need
// a copy, since the caller's string may be gone by then.
QCoro::Task<std::optional<QString>> promptOptionName(QWidget *from, const QString &kind)
{
    if (!from)
        co_return std::nullopt;
    auto *dialog = new OptionNameDialog(from, kind);
    const bool added = co_await dialog->open();
    // Read before the dialog is given up for deletion. A name made only of spaces is trimmed to
    // nothing and gives the same result as Cancel.
    const QString name = dialog->name();
    dialog->deleteLater();
    co_return added && !name.isEmpty() ? std::optional<QString>(name) : std::nullopt;
}

// Completes when the sheet closes, whether the transaction was recorded or cancelled; the caller
// is not told which. Without a widget to open from it ends at once.
QCoro::Task<void> openTransactionEntry(QWidget *from, SharedData &data)
{
    if (!from)
        co_return;
    auto *sheet = new POSEntrySheet(from, data);
    co_await sheet->open();
    sheet->deleteLater();
}

} // namespace agentdesk
