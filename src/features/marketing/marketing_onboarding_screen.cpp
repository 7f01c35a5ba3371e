/*
 * Shows the business profile as a form, filled once from the shared profile list, and sends the
 * changes back. A stack switches between loading, failed and form pages as the list's status
 * changes; once filled, the form stays up and later list changes do not touch it. Filling also
 * takes a snapshot of the form, which the save compares with the edited values to find what the
 * user changed. Picture uploads put a new address into the form, and it reaches the profile only
 * through the save. Both uploads and saves are coroutines that may outlive the screen, so they
 * check that it still exists before touching it again.
 */
#include "features/marketing/marketing_onboarding_screen.h"

#include "core/api/api_client.h"
#include "core/providers/shared_data.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/marketing/marketing_lists.h"
#include "features/marketing/marketing_photo.h"
#include "features/marketing/marketing_style.h"
#include "features/marketing/marketing_widgets.h"
#include "features/marketing/web_image.h"
#include "shared/models/marketing.h"
#include "shared/utils/app_error.h"

#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Adds the caption and the field to the column in that order and returns the field, so the caller
// can keep it for filling and reading.
QLineEdit *onboardingField(QVBoxLayout *column, const QString &name, const QString &label, const QString &hint = {})
{
    column->addWidget(ui::label(label, QStringLiteral("fieldLabel")));
    auto *field = new QLineEdit;
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    column->addWidget(field);
    return field;
}

} // namespace

// The first of each pair is the value saved in the profile and searched for when the form is
// filled; the second is only shown.
const QList<std::pair<QString, QString>> &MarketingOnboardingScreen::categories()
{
    static const QList<std::pair<QString, QString>> list{
        {"pharmacy", "Pharmacy"},       {"grocery", "Grocery"},         {"supermarket", "Supermarket"},
        {"restaurant", "Restaurant"},   {"fashion", "Fashion"},         {"electronics", "Electronics"},
        {"salon_spa", "Salon & Spa"},   {"hardware", "Hardware"},       {"services", "Services"},
        {"other", "Other"},
    };
    return list;
}

// Each entry holds key, label and hint. The key is sent as the account's platform, matched against
// the accounts read back, and used as the end of the field's object name, so it must match the
// service's spelling.
const QList<std::array<QString, 3>> &MarketingOnboardingScreen::platforms()
{
    static const QList<std::array<QString, 3>> list{
        {"facebook", "📘 Facebook", "Profile URL"},
        {"instagram", "📷 Instagram", "Profile URL"},
        {"tiktok", "🎵 TikTok", "Profile URL"},
        {"whatsapp", "💬 WhatsApp Business", "Phone number"},
    };
    return list;
}

MarketingOnboardingScreen::MarketingOnboardingScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_args(args), m_data(*args.data)
{
    setObjectName(QStringLiteral("marketingOnboardingScreen"));
    marketingui::scope(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new ScreenPage(QStringLiteral("Business Profile & Socials"), this);
    page->setBackVisible(true);
    // Leaving this way answers without a value; a finished save answers true, so the opener can
    // tell the two apart.
    connect(page, &ScreenPage::backRequested, this, [this] { Router::answer(this); });
    // showProfile() picks the pages by number: 0 loading, 1 failed, 2 the form. They must be added
    // in that order.
    m_stack = new QStackedWidget;

    // Loading.
    auto *loading = ui::label(QStringLiteral("Loading…"), QStringLiteral("listFailure"));
    loading->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(loading);

    // Failed.
    m_failedPage = new QWidget;
    auto *failed = new QVBoxLayout(m_failedPage);
    failed->addStretch(1);
    auto *reason = ui::label(QString(), QStringLiteral("listFailure"));
    reason->setAlignment(Qt::AlignCenter);
    reason->setWordWrap(true);
    failed->addWidget(reason);
    auto *retry = new AppButton(QStringLiteral("Retry"), AppButtonVariant::ghost);
    retry->setObjectName(QStringLiteral("profileRetry"));
    failed->addWidget(retry, 0, Qt::AlignHCenter);
    failed->addStretch(2);
    m_stack->addWidget(m_failedPage);
    SharedData &data = m_data;
    // Retry does not touch the pages itself. It invalidates the list, and the change signal leads
    // back to showProfile().
    connect(retry, &QPushButton::clicked, this, [&data] { marketing::profileList(data).invalidate(); });

    // The form.
    QVBoxLayout *column = nullptr;
    QScrollArea *scroll = marketingui::scrollingColumn(this, marketingStyle::maxWidth, &column);
    column->addWidget(marketingui::section(QStringLiteral("BUSINESS INFO")));
    auto *pictures = new QHBoxLayout;
    pictures->setSpacing(10);
    // One pass makes the logo box, a 90-pixel square, and the other the cover box, which takes the
    // remaining width.
    for (bool logo : {true, false}) {
        auto *box = new QPushButton;
        box->setObjectName(logo ? QStringLiteral("logoBox") : QStringLiteral("coverBox"));
        box->setFixedHeight(90);
        if (logo)
            box->setFixedWidth(90);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(2, 2, 2, 2);
        auto *image = new WebImageLabel(logo ? QStringLiteral("📷\nLogo") : QStringLiteral("📷\nCover Image"));
        image->setObjectName(QStringLiteral("pictureImage"));
        // The image covers the button, so it has to let clicks through to it.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        boxLayout->addWidget(image);
        pictures->addWidget(box, logo ? 0 : 1);
        connect(box, &QPushButton::clicked, this, [this, logo] { pickAndUpload(logo); });
        (logo ? m_logoBox : m_coverBox) = box;
        (logo ? m_logoImage : m_coverImage) = image;
    }
    column->addLayout(pictures);
    m_name = onboardingField(column, QStringLiteral("nameField"), QStringLiteral("Business Name (as customers see it)"));
    column->addWidget(ui::label(QStringLiteral("Category"), QStringLiteral("fieldLabel")));
    m_categoryBox = new QComboBox;
    m_categoryBox->setObjectName(QStringLiteral("categoryBox"));
    for (const auto &[value, label] : categories())
        m_categoryBox->addItem(label, value);
    // `activated` fires for the user's choice and not for setCurrentIndex(), so filling the form
    // cannot overwrite m_category through this handler.
    connect(m_categoryBox, &QComboBox::activated, this,
            [this](int index) { m_category = m_categoryBox->itemData(index).toString(); });
    column->addWidget(m_categoryBox);
    column->addWidget(ui::label(QStringLiteral("Description"), QStringLiteral("fieldLabel")));
    m_description = new QPlainTextEdit;
    m_description->setObjectName(QStringLiteral("descriptionField"));
    m_description->setTabChangesFocus(true);
    // Room for three lines of text, plus 20 pixels for the frame and margins.
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 3 + 20);
    column->addWidget(m_description);
    m_address = onboardingField(column, QStringLiteral("addressField"), QStringLiteral("Address"));
    m_phone = onboardingField(column, QStringLiteral("phoneField"), QStringLiteral("Phone"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_whatsapp = onboardingField(column, QStringLiteral("whatsappField"), QStringLiteral("WhatsApp Number"));
    m_whatsapp->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_hours = onboardingField(column, QStringLiteral("hoursField"), QStringLiteral("Business Hours"),
                              QStringLiteral("e.g. Mon–Sat 8am–8pm"));
    column->addWidget(marketingui::section(QStringLiteral("SOCIAL PRESENCE")));
    for (const auto &[key, label, hint] : platforms())
        m_socials.insert(key, onboardingField(column, QStringLiteral("social_") + key, label, hint));
    auto *note = ui::label(QStringLiteral("Emptying a field here does not remove that account: the one already saved "
                                          "stays on your profile."),
                           QStringLiteral("cardHint"));
    note->setObjectName(QStringLiteral("socialClearNote"));
    note->setWordWrap(true);
    column->addWidget(note);
    m_save = new AppButton(QStringLiteral("Save"));
    m_save->setObjectName(QStringLiteral("saveProfileButton"));
    connect(m_save, &QPushButton::clicked, this, &MarketingOnboardingScreen::save);
    column->addWidget(m_save);
    column->addStretch(1);
    m_stack->addWidget(scroll);

    page->setBody(m_stack);
    layout->addWidget(page);

    auto &profile = marketing::profileList(data);
    // Connected before ensure(), so a change that follows is not missed. The direct call to
    // showProfile() below covers a profile that is already loaded.
    connect(&profile, &SharedValue::changed, this, &MarketingOnboardingScreen::showProfile);
    marketing::socialAccountsList(data).ensure();
    profile.ensure();
    showProfile();
}

void MarketingOnboardingScreen::showProfile()
{
    auto &list = marketing::profileList(m_data);
    // Filled once only: a later refresh of the list would otherwise replace what the user is
    // typing.
    if (!m_filled && list.status() == LoadStatus::loaded) {
        fillFrom(list.current());
        m_filled = true;
    }
    // Checked before the failure, so a refresh that fails or is still loading does not take a
    // filled form away.
    if (m_filled) {
        m_stack->setCurrentIndex(2);
        return;
    }
    if (list.status() == LoadStatus::failed) {
        // The loading label has the same object name, so the search starts from the failed page
        // and not from the whole screen.
        m_failedPage->findChild<QLabel *>(QStringLiteral("listFailure"))->setText(list.error());
        m_stack->setCurrentIndex(1);
        return;
    }
    m_stack->setCurrentIndex(0);
}

void MarketingOnboardingScreen::fillFrom(const MarketingProfile &profile)
{
    m_name->setText(profile.displayName);
    m_description->setPlainText(profile.description);
    m_address->setText(profile.address);
    m_phone->setText(profile.phone);
    m_whatsapp->setText(profile.whatsappNumber);
    m_hours->setText(profile.businessHours);
    // Kept apart from the box: a category that is not in the list leaves the box blank, yet its
    // value stays here and is saved unchanged.
    m_category = profile.category;
    m_categoryBox->setCurrentIndex(m_categoryBox->findData(profile.category)); // -1: none of the ten
    setPicture(true, profile.logoUrl);
    setPicture(false, profile.coverImageUrl);
    auto &accounts = marketing::socialAccountsList(m_data);
    if (accounts.status() == LoadStatus::loaded && accounts.hasValue()) {
        for (const SocialAccount &account : accounts.current()) {
            // An account on a platform that has no field here gives a null pointer and is passed
            // over.
            if (QLineEdit *field = m_socials.value(account.platform))
                field->setText(account.handleOrUrl);
        }
    }
    // Must come last, after every field is set. Taking it from the form and not from `profile`
    // means both sides of the later comparison are trimmed alike: a stored name " Shop " opens and
    // reads back as "Shop", which is no change.
    m_opened = formBody();
}

// Used for both the opened snapshot and the edited values, so the two have the same keys and all
// values are strings. The social fields are not part of it; save() sends them as separate
// accounts.
QJsonObject MarketingOnboardingScreen::formBody() const
{
    return {
        {QStringLiteral("display_name"), m_name->text().trimmed()},
        {QStringLiteral("category"), m_category},
        {QStringLiteral("description"), m_description->toPlainText().trimmed()},
        {QStringLiteral("address"), m_address->text().trimmed()},
        {QStringLiteral("phone"), m_phone->text().trimmed()},
        {QStringLiteral("whatsapp_number"), m_whatsapp->text().trimmed()},
        {QStringLiteral("business_hours"), m_hours->text().trimmed()},
        {QStringLiteral("logo_url"), m_logoUrl},
        {QStringLiteral("cover_image_url"), m_coverUrl},
    };
}

// Sets the address that will be saved and the picture on show together, so they cannot drift
// apart.
void MarketingOnboardingScreen::setPicture(bool logo, const QString &address)
{
    (logo ? m_logoUrl : m_coverUrl) = address;
    (logo ? m_logoImage : m_coverImage)->setAddress(address);
}

// Runs in two waits, first for the user's choice and then for the upload. The screen may close
// during either, so `self` is tested after each.
void MarketingOnboardingScreen::pickAndUpload(bool logo)
{
    QPushButton *box = logo ? m_logoBox : m_coverBox;
    ApiClient &api = *m_args.api;
    runAction(box, [this, logo, box, &api](QPointer<QWidget> self) -> QCoro::Task<> {
        std::optional<marketingphoto::Picked> picked = co_await marketingphoto::pick(box);
        // A cancelled choice ends here without a message, and the old picture stays.
        if (!self || !picked)
            co_return;
        // Blocks a second upload for the same picture while this one runs; the other box can still
        // be used.
        box->setEnabled(false);
        QString address;
        try {
            address = co_await api.uploadMarketingImage(picked->bytes, picked->fileName);
        } catch (...) {
            // The sentence is made first, while the exception is still the current one, because
            // the call without arguments reads it from there.
            const QString sentence = marketing::friendlyNetworkError();
            if (self)
                box->setEnabled(true);
            // Thrown even when the screen is gone; only the work on the button depends on `self`.
            throw AppError(sentence);
        }
        if (!self)
            co_return;
        // From here the screen is known to exist, and nothing below waits again.
        box->setEnabled(true);
        setPicture(logo, address);
    });
}

// Reads all it needs from the widgets before the first wait, then works on those copies and on
// references to the API client and the shared data. The sending can thus finish after the screen
// has closed.
void MarketingOnboardingScreen::save()
{
    ApiClient &api = *m_args.api;
    SharedData &data = m_data;
    runAction(
        this,
        [this, &api, &data](QPointer<QWidget> self) -> QCoro::Task<> {
            m_save->setText(QStringLiteral("Saving…"));
            // What the user types after this point is not part of this save.
            const QJsonObject edited = formBody();
            const QJsonObject opened = m_opened; // the screen may be gone after the reads below
            QList<QJsonObject> accounts;
            for (const auto &platform : platforms()) {
                // The lookup finds a field for each platform, since the constructor made one for
                // every entry of the same list.
                const QString text = m_socials.value(platform[0])->text().trimmed();
                if (!text.isEmpty()) // an empty field leaves the saved account as it is
                    accounts.append({{QStringLiteral("platform"), platform[0]},
                                     {QStringLiteral("handle_or_url"), text}});
            }
            try {
                // Over the profile as the service holds it now: a field this
                // form left alone keeps what another computer saved meanwhile.
                const QJsonObject stored = co_await api.fetchMarketingProfile();
                // Merges three states: the form as opened, the form as it is now, and the profile
                // just read from the service.
                const QJsonObject body = marketing::profileToSave(opened, edited, stored);
                co_await api.updateMarketingProfile(body);
                // Accounts go one at a time, after the profile. A failure ends the loop, what was
                // sent before it stays saved, and the next save sends the whole form again.
                for (const QJsonObject &account : accounts)
                    co_await api.upsertSocialAccount(account);
            } catch (...) {
                const QString sentence = marketing::friendlyNetworkError();
                // The button belongs to the screen, so its text is put back only if the screen
                // still exists.
                if (self)
                    m_save->setText(QStringLiteral("Save"));
                throw AppError(sentence);
            }
            // Comes before the test of `self` because the lists belong to the shared data: other
            // screens need the new values even if this one has closed.
            marketing::refreshMarketing(data);
            if (!self)
                co_return;
            m_save->setText(QStringLiteral("Save"));
            TovraToast::show(this, QStringLiteral("Marketing profile saved."), ToastType::Success);
            // Comes last because answering hands control back to the opener and ends this screen's
            // part; true means the profile was saved.
            Router::answer(this, true);
        },
        m_save);
}
