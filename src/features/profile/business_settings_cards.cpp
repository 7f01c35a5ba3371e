/*
 * Builds the settings cards of a business and writes their changes to the store. Each card works
 * on its own copy of the business, which is what a save starts from and which is replaced once the
 * save succeeds. The VAT and stock field cards collect changes until Save is pressed, while the
 * switch cards save on the tap and roll back on failure. Saves run as actions, and those that wait
 * check that their widget still exists before touching it. After a save the shared data is
 * refreshed; for the changes that also go to the service, the toast then depends on whether calls
 * of that kind are still waiting.
 */
#include "features/profile/business_settings_cards.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "features/profile/profile_style.h"
#include "features/profile/profile_rules.h"
#include "features/profile/profile_widgets.h"
#include "features/start/logo_tile.h"
#include "shared/models/stock_field_config.h"
#include "shared/utils/app_error.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/tovra_toast.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace {
Q_LOGGING_CATEGORY(lcSettings, "tovra.profile.settings")

// The outbox kinds of the calls that tell the service.
const QString businessInfoCall = QStringLiteral("business_info");
const QString businessSettingsCall = QStringLiteral("business_settings");

QString failedToSave()
{
    return QStringLiteral("Failed to save.");
}

// Whether every call of `kind` has reached the service.
bool reachedService(AppDatabase &store, const QString &kind)
{
    try {
        // The count covers the whole kind, not one call. If an earlier settings change is still
        // waiting when a new one gets through, the count is 1 and the answer is false.
        return store.waitingCalls(kind) == 0;
    } catch (const std::exception &e) {
        qCWarning(lcSettings) << "Could not read the outbox:" << e.what();
        // When the outbox can't be read, the change counts as not yet sent, so the toast doesn't
        // claim a delivery nobody could confirm. The local save has already succeeded by then, so
        // this is no reason to fail the action.
        return false;
    }
}

// The toast after a change that also goes to the service.
void reportSaved(QWidget *card, AppDatabase &store, const QString &saved, const QString &callKind)
{
    const bool reached = reachedService(store, callKind);
    TovraToast::show(card, profile::savedOrWaiting(saved, reached), reached ? ToastType::Success : ToastType::Info);
}

// Asks for the address in a centred sheet. Both buttons end it through finish, whose true or false
// is what the caller gets from awaiting open; the typed text is not part of that answer and has to
// be read with text() before the dialog is deleted.
class AddressDialog : public BottomSheet
{
public:
    AddressDialog(QWidget *from, const QString &address)
        : BottomSheet(from, Placement::Centre, 0)
    {
        setObjectName(QStringLiteral("addressDialog"));
        watchFields(true);
        auto *title = new QLabel(QStringLiteral("Business Address"));
        title->setObjectName(QStringLiteral("dialogTitle"));
        m_field = new QPlainTextEdit(address);
        m_field->setObjectName(QStringLiteral("addressField"));
        m_field->setPlaceholderText(QStringLiteral("e.g. 12 Allen Avenue, Ikeja, Lagos"));
        // Without this, Tab would type a tab character into the address instead of moving on to
        // the buttons.
        m_field->setTabChangesFocus(true);
        const int lineHeight = m_field->fontMetrics().lineSpacing();
        // Room for three lines of text plus the padding above and below: with a line spacing of 20
        // the text takes 60, and the padding and the 6 come on top. It follows the font, so a
        // larger one still shows three lines.
        m_field->setFixedHeight(lineHeight * 3 + 2 * theme::fieldPadding + 6);
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost);
        cancel->setObjectName(QStringLiteral("addressCancel"));
        auto *save = new AppButton(QStringLiteral("Save"), AppButtonVariant::primary);
        save->setObjectName(QStringLiteral("addressSave"));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        for (AppButton *button : {cancel, save}) {
            button->setFullWidth(false);
            button->setButtonHeight(44);
            buttons->addWidget(button);
        }
        contentLayout()->addWidget(title);
        contentLayout()->addWidget(m_field);
        contentLayout()->addLayout(buttons);
        setPrimaryButton(save);
        setInitialFocus(m_field);
        connect(save, &QPushButton::clicked, this, [this] { finish(true); });
        connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    }
    QString text() const { return m_field->toPlainText(); }

private:
    QPlainTextEdit *m_field;
};

// The header row of a card with a switch (or a spinner in its place).
QHBoxLayout *switchHeader(const QString &emoji, const QString &title, QWidget *card, ToggleSwitch **toggle,
                          QWidget **spinner)
{
    // Hands back the row and, through the pointers, the widgets the card needs later. A null
    // spinner means the card has no waiting state, as with VAT; otherwise the ring starts hidden,
    // next to the switch it will stand in for.
    QHBoxLayout *row = profileui::headerRow(emoji, title, card);
    *toggle = new ToggleSwitch(card);
    if (spinner) {
        *spinner = new ProgressRing(18, card);
        (*spinner)->hide();
        row->addWidget(*spinner);
    }
    row->addWidget(*toggle);
    return row;
}

// The column becomes the card's own layout, so layout() on the card returns it afterwards. The
// switch cards rely on that to add their notes, and it may be called only once per card.
QVBoxLayout *cardColumn(QFrame *card)
{
    card->setObjectName(QStringLiteral("profileCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    return column;
}

} // namespace

void editBusinessAddress(QWidget *screen, SharedData &data, const Business &business)
{
    // The business is captured by value because the dialog can stay open long after the caller's
    // object has changed. The shared data is held by reference and must outlive the action.
    runAction(screen, [screen, &data, business](QPointer<QWidget> self) -> QCoro::Task<> {
        auto *dialog = new AddressDialog(screen, business.address.value_or(QString()));
        const bool save = co_await dialog->open();
        // Read before deleteLater, while the dialog certainly still has its field. A cleared
        // field, or one with spaces only, becomes an empty string and is saved as such.
        const QString address = dialog->text().trimmed();
        dialog->deleteLater();
        if (!self || !save)
            co_return;
        try {
            co_await data.store().saveBusinessInfo(business, address);
        } catch (const std::exception &e) {
            qCWarning(lcSettings) << "Could not save the address:" << e.what();
            co_return;
        }
        // This needs only the shared data, so it runs even if the screen closed during the save;
        // the toast after it needs the screen and is tested separately.
        data.refreshChanged();
        if (self)
            reportSaved(screen, data.store(), QStringLiteral("Address saved"), businessInfoCall);
    });
}

SettingsCard::SettingsCard(SharedData &data, const Business &business, QWidget *parent)
    : QFrame(parent), m_data(data), m_business(business)
{
}

// --- VAT -----------------------------------------------------------------------

VatSettingsCard::VatSettingsCard(SharedData &data, const Business &business, QWidget *parent)
    : SettingsCard(data, business, parent), m_enabled(business.vatEnabled)
{
    // The settings cards share the object name set by cardColumn, so this property is what tells
    // them apart.
    setProperty("card", QStringLiteral("vat"));
    QVBoxLayout *column = cardColumn(this);
    column->addLayout(switchHeader(QStringLiteral("🧾"), QStringLiteral("VAT"), this, &m_switch, nullptr));
    m_switch->setObjectName(QStringLiteral("vatSwitch"));
    m_switch->setChecked(m_enabled);
    column->addWidget(
        profileui::note(QStringLiteral("Charge VAT on sales — off by default since not every business needs it."), this));

    m_rateRow = new QWidget(this);
    auto *rateColumn = new QVBoxLayout(m_rateRow);
    rateColumn->setContentsMargins(0, 0, 0, 0);
    rateColumn->setSpacing(4);
    auto *rateLabel = new QLabel(QStringLiteral("VAT rate"), m_rateRow);
    rateLabel->setObjectName(QStringLiteral("fieldLabel"));
    auto *rateLine = new QHBoxLayout;
    m_rate = new QLineEdit(profile::formatVatRate(business.vatRate), m_rateRow);
    m_rate->setObjectName(QStringLiteral("vatRateField"));
    // The hint only suggests a keyboard layout and does not filter what is typed, so the text can
    // still be anything when save reads it.
    m_rate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *suffix = new QLabel(QStringLiteral("%"), m_rateRow);
    suffix->setObjectName(QStringLiteral("profileStrong"));
    rateLine->addWidget(m_rate, 1);
    rateLine->addWidget(suffix);
    rateColumn->addWidget(rateLabel);
    rateColumn->addLayout(rateLine);
    m_rateRow->setVisible(m_enabled);
    column->addWidget(m_rateRow);

    m_save = profileui::outlineButton(QStringLiteral("Save"), profileStyle::profileCardButtonHeight, this);
    m_save->setObjectName(QStringLiteral("vatSave"));
    column->addWidget(m_save);

    // Turning the switch only changes the card; nothing is stored until Save. Hiding the row
    // leaves the rate in its field, so it is there again when VAT is switched back on, and save
    // reads it in either case.
    connect(m_switch, &ToggleSwitch::toggled, this, [this](bool on) {
        m_enabled = on;
        m_rateRow->setVisible(on);
    });
    connect(m_save, &QPushButton::clicked, this, &VatSettingsCard::save);
}

void VatSettingsCard::save()
{
    // The rate is worked out before the try block, so a refusal reaches runAction with its own
    // wording. Inside the block, it would be caught and turned into the general "Failed to save."
    runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> {
        // A rate outside 0 to 100 is refused with its own sentence.
        const double rate = profile::vatRateToSave(m_rate->text(), m_business.vatRate);
        try {
            // What the card shows over the business it opened with: only a
            // changed switch or rate is written over the stored settings.
            const std::optional<bool> enabled =
                m_enabled != m_business.vatEnabled ? std::optional<bool>(m_enabled) : std::nullopt;
            // qFuzzyCompare compares relative to the size of its arguments and is of no use
            // against zero, hence the 1.0 on both sides. A stored rate of 0 and a typed 5 compare
            // as 1 and 6, so 5 is passed on; a stored 7.5 left alone compares as 8.5 twice and
            // gives an empty optional.
            const std::optional<double> changedRate =
                !qFuzzyCompare(1.0 + rate, 1.0 + m_business.vatRate) ? std::optional<double>(rate) : std::nullopt;
            // The card takes over the business the store returns, so the next save compares the
            // switch and rate with what was stored last, not with what the card opened with.
            m_business = m_data.store().saveVatSettings(m_business, enabled, changedRate);
        } catch (const std::exception &e) {
            qCWarning(lcSettings) << "Could not save VAT:" << e.what();
            throw AppError(failedToSave());
        }
        m_data.refreshChanged();
        TovraToast::show(this, QStringLiteral("VAT settings saved"), ToastType::Success);
        // Nothing here waits, and without a co_return the lambda would not be a coroutine. As it
        // never pauses, the card can't vanish halfway and self needs no test.
        co_return;
    }, m_save);
}

// --- cards that save at once ------------------------------------------------------

ToggleSettingsCard::ToggleSettingsCard(SharedData &data, const Business &business, QWidget *parent)
    : SettingsCard(data, business, parent)
{
}

// Has to run first in a derived constructor: it creates the card's layout, the switch and the
// spinner, which the lines after it use. The switch gets its state here before anything is
// connected to it, so showing the stored value starts no save.
void ToggleSettingsCard::addSwitchHeader(const QString &emoji, const QString &title, const QString &switchName,
                                         bool on)
{
    m_enabled = on;
    QVBoxLayout *column = cardColumn(this);
    column->addLayout(switchHeader(emoji, title, this, &m_switch, &m_spinner));
    m_switch->setObjectName(switchName);
    m_switch->setChecked(on);
}

void ToggleSettingsCard::toggleAndSave(bool value, std::function<QCoro::Task<void>(Business)> save, Business changed,
                                       QString savedText)
{
    runAction(this, [this, value, save, changed, savedText](QPointer<QWidget> self) -> QCoro::Task<> {
        // Set before the first wait, because the setChecked after runAction puts the switch to
        // whatever m_enabled says. While a save is running, that value is the one being saved, so
        // another tap is undone.
        m_enabled = value;
        m_switch->hide();
        m_spinner->show();
        bool failed = false;
        try {
            // The save gets the business as it was before the change, together with the new value
            // held in the callable. The card's own copy moves on only after this has succeeded.
            co_await save(m_business);
        } catch (const std::exception &e) {
            qCWarning(lcSettings) << "Could not save the setting:" << e.what();
            // The failure is only noted here, so that both outcomes pass the self test first and
            // then bring the switch back in one place. Showing the toast from the catch block
            // would use the card before knowing it still exists.
            failed = true;
        }
        if (!self)
            co_return;
        m_spinner->hide();
        m_switch->show();
        if (failed) {
            // Back to the opposite of the tapped value: a failed switch to on leaves m_enabled
            // false and the switch off. m_business was not changed, so it still agrees with the
            // switch.
            m_enabled = !value;
            m_switch->setChecked(m_enabled);
            TovraToast::show(this, failedToSave(), ToastType::Error);
            co_return;
        }
        m_business = changed;
        m_data.refreshChanged();
        // Comes after the store call has finished, since the outbox count decides whether the
        // toast reports success or a change still to be sent.
        reportSaved(this, m_data.store(), savedText, businessSettingsCall);
    });
    // A tap while a save runs changes nothing.
    m_switch->setChecked(m_enabled);
}

// --- custom price ------------------------------------------------------------------

PriceOverrideSettingsCard::PriceOverrideSettingsCard(SharedData &data, const Business &business, QWidget *parent)
    : ToggleSettingsCard(data, business, parent)
{
    addSwitchHeader(QStringLiteral("🏷️"), QStringLiteral("Custom Price at Checkout"),
                    QStringLiteral("priceOverrideSwitch"), business.allowPriceOverride);
    // layout() is the column that addSwitchHeader has just created; before that call it would be
    // null.
    layout()->addWidget(profileui::note(
        QStringLiteral("Lets an owner/manager charge a different price than the catalog one for one sale. Off by "
                       "default. Never shown on the customer's receipt — only in your own records."),
        this));
    // Listens to clicked, where the VAT card uses toggled. toggleAndSave itself calls setChecked,
    // to undo a tap or a failed save, and that must not count as a new choice and start another
    // save.
    connect(m_switch, &ToggleSwitch::clicked, this, &PriceOverrideSettingsCard::toggle);
}

// The same value goes into the store call and into the copy the card keeps afterwards. The two
// must stay in step, or the card's business would differ from what was saved.
void PriceOverrideSettingsCard::toggle(bool value)
{
    toggleAndSave(
        value,
        [this, value](Business business) { return m_data.store().saveAllowPriceOverride(business, value); },
        m_business.copyWith({.allowPriceOverride = value}),
        value ? QStringLiteral("Custom pricing enabled") : QStringLiteral("Custom pricing disabled"));
}

// --- stock form fields ---------------------------------------------------------------

StockFieldSettingsCard::StockFieldSettingsCard(SharedData &data, const Business &business, QWidget *parent)
    : SettingsCard(data, business, parent), m_values(resolveStockFieldConfig(business))
{
    setProperty("card", QStringLiteral("stockFields"));
    QVBoxLayout *column = cardColumn(this);
    column->addLayout(profileui::headerRow(QStringLiteral("📦"), QStringLiteral("Stock Form Fields"), this));
    column->addWidget(profileui::note(QStringLiteral("Which fields show up front on New Product / Edit Item, instead "
                                                     "of under \"More options\"."),
                                      this));
    for (const auto &[key, label] : profile::stockFieldLabels()) {
        auto *row = new QHBoxLayout;
        auto *text = new QLabel(label, this);
        text->setObjectName(QStringLiteral("profileItemValue"));
        auto *toggle = new ToggleSwitch(this);
        toggle->setObjectName(QStringLiteral("stockField_") + key);
        // A field with no entry in the resolved settings shows as off. It gets an entry in
        // m_values only when its switch is turned.
        toggle->setChecked(m_values.value(key, false));
        row->addWidget(text, 1);
        row->addWidget(toggle);
        column->addLayout(row);
        // Each row needs its own copy of the key, as the connected lambda runs long after the loop
        // and its list of labels are gone.
        const QString fieldKey = key;
        // Only the card's map changes here; the store sees the choices when Save is pressed.
        connect(toggle, &ToggleSwitch::toggled, this, [this, fieldKey](bool on) { m_values.insert(fieldKey, on); });
    }
    m_save = profileui::outlineButton(QStringLiteral("Save"), profileStyle::profileCardButtonHeight, this);
    m_save->setObjectName(QStringLiteral("stockFieldsSave"));
    column->addWidget(m_save);
    connect(m_save, &QPushButton::clicked, this, &StockFieldSettingsCard::save);
}

void StockFieldSettingsCard::save()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        // Worked out once, before the wait. A switch turned while the save runs changes m_values
        // but not this map, so what is stored and what m_business later holds are the same.
        const QMap<QString, bool> config = profile::stockConfigToSave(m_business.stockFieldConfig, m_values);
        try {
            co_await m_data.store().saveStockFieldConfig(m_business, config);
        } catch (const std::exception &e) {
            qCWarning(lcSettings) << "Could not save the stock fields:" << e.what();
            // Thrown before the self test, which is fine because it uses nothing of the card. It
            // also leaves m_business and m_values alone, so the choices stay on the card for
            // another try.
            throw AppError(failedToSave());
        }
        if (!self)
            co_return;
        // This save returns no business, unlike the VAT one, so the card puts the saved map into
        // its own copy. The next save then starts from it.
        m_business = m_business.copyWith({.stockFieldConfig = config});
        m_data.refreshChanged();
        reportSaved(this, m_data.store(), QStringLiteral("Stock field settings saved"), businessSettingsCall);
    }, m_save);
}

// --- advanced menu mode ----------------------------------------------------------------

RestaurantAdvancedModeCard::RestaurantAdvancedModeCard(SharedData &data, const Business &business, QWidget *parent)
    : ToggleSettingsCard(data, business, parent)
{
    // The mode is not a field of its own but an entry in the stock field settings, so the switch
    // starts from what isRestaurantAdvanced reads out of the business.
    addSwitchHeader(QStringLiteral("👨‍🍳"), QStringLiteral("Advanced Menu Mode"),
                    QStringLiteral("restaurantAdvancedSwitch"), isRestaurantAdvanced(business));
    layout()->addWidget(profileui::note(
        QStringLiteral("Menu items are made from raw materials via saved recipes, instead of entered directly. Off "
                       "by default — switch on if your kitchen tracks ingredients."),
        this));
    connect(m_switch, &ToggleSwitch::clicked, this, &RestaurantAdvancedModeCard::toggle);
}

void RestaurantAdvancedModeCard::toggle(bool value)
{
    // Starts from the whole map and sets one key, so the choices for the product forms go along
    // unchanged. Saving a map with this key alone would hand the store settings without them.
    QMap<QString, bool> config = m_business.stockFieldConfig;
    config.insert(StockFieldKey::restaurantAdvanced, value);
    toggleAndSave(
        value,
        [this, config](Business business) { return m_data.store().saveStockFieldConfig(business, config); },
        m_business.copyWith({.stockFieldConfig = config}),
        value ? QStringLiteral("Advanced Menu Mode enabled") : QStringLiteral("Advanced Menu Mode disabled"));
}
