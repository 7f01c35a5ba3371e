/*
 * Shows the signed-in user's profile as one scrolling page whose fixed widgets are built once and
 * then only refilled, shown or hidden. The constructor calls buildBody first, because refresh
 * writes straight into the labels, links and footer made there. SharedData's change signals then
 * lead to refresh, which asks the functions of the profile namespace which texts and rows apply to
 * the current user and business. The settings cards are the exception: they are made the first
 * time a refresh allows them, and kept from then on. Clicks either push a route on the router or
 * await a sheet in a coroutine started through runAction.
 */
#include "features/profile/profile_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/theme/theme.h"
#include "features/profile/profile_style.h"
#include "features/auth/sign_out.h"
#include "features/profile/business_settings_cards.h"
#include "features/profile/change_pin_sheet.h"
#include "features/profile/module_sheets.h"
#include "features/profile/printer_card.h"
#include "features/profile/profile_rules.h"
#include "features/profile/profile_widgets.h"
#include "features/profile/reset_business_sheet.h"
#include "features/profile/sync_card.h"
#include "features/start/logo_tile.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/location.h"
#include "shared/utils/helpers.h"
#include "core/widgets/action.h"
#include "core/widgets/app_footer_nav.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace {

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("profileSectionTitle"));
    return label;
}

// The object name tells one link from another, while the shared "kind" property selects the link
// style in profile_style.cpp. A link made without that property would look like a plain flat
// button.
QPushButton *linkButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("kind", QStringLiteral("profileLink"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    return button;
}

} // namespace

// args.data and args.sync must be set, since both are dereferenced while the screen is built.
// args.router may be null: each use checks it, and the QPointer also turns null if the router is
// destroyed first.
ProfileScreen::ProfileScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_sync(args.sync), m_router(args.router)
{
    setObjectName(QStringLiteral("page"));
    // A plain QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    // While the user or the business is missing: only a progress ring.
    auto *waiting = new QWidget(m_pages);
    waiting->setObjectName(QStringLiteral("profileWaiting"));
    auto *waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addStretch(1);
    waitingLayout->addWidget(new ProgressRing(28, waiting), 0, Qt::AlignCenter);
    waitingLayout->addStretch(1);
    // The order of these two calls fixes the page numbers that refresh uses: 0 is the progress
    // ring, 1 the body.
    m_pages->addWidget(waiting);
    m_pages->addWidget(buildBody());

    SharedData &data = m_data;
    connect(&data, &SharedData::businessChanged, this, &ProfileScreen::refresh);
    connect(&data, &SharedData::currentUserChanged, this, &ProfileScreen::refresh);
    // The signals report only later changes, so data that is already there needs this first call.
    // The two cards load once here and not on each refresh.
    refresh();
    m_syncCard->load();
    m_printerCard->load();
}

// The depth is read at every show, not at construction: a depth of 1 hides the arrow, a depth of 2
// shows it. The timer restarts here too, and the sign-out icon measures its clicks against it.
void ProfileScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only now is the screen on the router's stack: a back arrow when there
    // is a screen beneath it.
    m_page->setBackVisible(m_router && m_router->depth() > 1);
    m_shownFor.start();
}

// Builds page 1 from top to bottom and stores in members only those widgets that a later refresh
// or accessor needs. Rows that depend on the user are created here as well; refresh decides
// whether they are visible, so a change of permissions needs no rebuilding.
QWidget *ProfileScreen::buildBody()
{
    // The frame: back arrow (when there is a screen below), title,
    // sign-out icon.
    m_page = new ScreenPage(QStringLiteral("Profile & Settings"), m_pages);
    m_page->setObjectName(QStringLiteral("profileBody"));
    connect(m_page, &ScreenPage::backRequested, this, [this] {
        if (m_router)
            m_router->pop();
    });
    QAction *signOutIcon = m_page->addBarAction(QStringLiteral("signOutAction"), QStringLiteral("🚪"),
                                                QStringLiteral("Sign out"));
    connect(signOutIcon, &QAction::triggered, this, [this] {
        // With a double-click interval of 400 ms, a click 150 ms after the page showed is dropped,
        // and one after 450 ms goes on to signOut. The large button at the bottom calls signOut
        // without this delay.
        if (m_shownFor.isValid() && m_shownFor.elapsed() < QApplication::doubleClickInterval())
            return;
        signOut();
    });

    // Made without a parent, because it is wrapped in the width-limiting widget and the scroll
    // area further down.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("profileContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);

    // 1. Header card.
    QVBoxLayout *headerColumn = nullptr;
    QFrame *header = profileui::card(content, &headerColumn);
    header->setProperty("card", QStringLiteral("header"));
    // The avatar is centred on its own; the name and the role line take the
    // card's width (their text centred), so a wrapped line is measured at
    // that width and nothing is laid over another.
    headerColumn->setContentsMargins(16, 20, 16, 20);
    m_avatar = new QLabel(header);
    m_avatar->setObjectName(QStringLiteral("profileAvatar"));
    m_avatar->setFixedSize(profileStyle::profileAvatarSize, profileStyle::profileAvatarSize);
    m_avatar->setAlignment(Qt::AlignCenter);
    m_name = new QLabel(header);
    m_name->setObjectName(QStringLiteral("profileName"));
    m_name->setAlignment(Qt::AlignCenter);
    m_subline = new QLabel(header);
    m_subline->setObjectName(QStringLiteral("profileSubline"));
    m_subline->setAlignment(Qt::AlignCenter);
    m_subline->setWordWrap(true);
    headerColumn->addWidget(m_avatar, 0, Qt::AlignHCenter);
    headerColumn->addWidget(m_name);
    headerColumn->addWidget(m_subline);
    column->addWidget(header);

    // 2-3. Cloud Sync and Receipt Printer.
    m_syncCard = new SyncCard(m_data, *m_sync, content);
    m_printerCard = new PrinterCard(m_data.store(), content);
    column->addWidget(m_syncCard);
    column->addWidget(m_printerCard);

    // 4. Section "Business".
    column->addWidget(sectionTitle(QStringLiteral("Business"), content));
    auto *panel = new QFrame(content);
    panel->setObjectName(QStringLiteral("profileCard"));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(16, 4, 16, 4);
    panelLayout->setSpacing(0);
    // These labels must stay in the order of profile::businessItems: refresh copies only the
    // values, by position, and ignores the labels that come with them. Swapping two entries here
    // would put, say, the phone number beside "Address".
    const QStringList labels{QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Address"),
                             QStringLiteral("Phone"), QStringLiteral("Modules")};
    for (int i = 0; i < labels.size(); ++i) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 10, 0, 10);
        auto *label = new QLabel(labels.at(i), panel);
        label->setObjectName(QStringLiteral("profileItemLabel"));
        auto *value = new QLabel(panel);
        value->setObjectName(QStringLiteral("profileItemValue"));
        // The value labels share one object name for their style, so this property is what tells
        // them apart.
        value->setProperty("item", labels.at(i));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setWordWrap(true);
        // Aligned to the top, so the label stays level with the first line when a long value, such
        // as an address, wraps. The value takes the remaining width through its stretch of 1.
        row->addWidget(label, 0, Qt::AlignTop);
        row->addSpacing(16);
        row->addWidget(value, 1);
        panelLayout->addLayout(row);
        m_itemValues.append(value);
        if (i + 1 < labels.size()) {
            auto *line = new QFrame(panel);
            line->setObjectName(QStringLiteral("profileDivider"));
            line->setFixedHeight(1);
            panelLayout->addWidget(line);
        }
    }
    column->addWidget(panel);

    // 5. Address link.
    m_addressLink = linkButton(QStringLiteral("addressLink"), QStringLiteral("✏️ Edit business address"), content);
    // The business is looked up at the click, not captured when the page is built, so the sheet
    // starts from the current details. Without a business the click does nothing.
    connect(m_addressLink, &QPushButton::clicked, this, [this] {
        if (const auto &business = m_data.businessProvider())
            editBusinessAddress(this, m_data, *business);
    });
    column->addWidget(m_addressLink, 0, Qt::AlignLeft);

    // 6. Module links.
    m_moduleLinks = new QWidget(content);
    auto *linksRow = new QHBoxLayout(m_moduleLinks);
    linksRow->setContentsMargins(0, 0, 0, 0);
    m_addModule = linkButton(QStringLiteral("addModuleLink"), QStringLiteral("+ Add a module"), m_moduleLinks);
    m_moduleDot = new QLabel(QStringLiteral("·"), m_moduleLinks);
    m_moduleDot->setObjectName(QStringLiteral("moduleDot"));
    m_removeModule = linkButton(QStringLiteral("removeModuleLink"), QStringLiteral("− Remove a module"), m_moduleLinks);
    linksRow->addWidget(m_addModule);
    linksRow->addWidget(m_moduleDot);
    linksRow->addWidget(m_removeModule);
    linksRow->addStretch(1);
    connect(m_addModule, &QPushButton::clicked, this, [this] { showModuleSheet(true); });
    connect(m_removeModule, &QPushButton::clicked, this, [this] { showModuleSheet(false); });
    column->addWidget(m_moduleLinks);

    // 7. Settings cards (made when first shown).
    m_cardsColumn = new QVBoxLayout;
    m_cardsColumn->setSpacing(12);
    column->addLayout(m_cardsColumn);

    // 8-14. Entries.
    QPushButton *changePin = addEntry(column, QStringLiteral("changePin"), QStringLiteral("🔑"), QStringLiteral("Change PIN"));
    connect(changePin, &QPushButton::clicked, this, &ProfileScreen::changePin);
    m_analytics = addEntry(column, QStringLiteral("analytics"), QStringLiteral("📈"), QStringLiteral("Analytics & Forecast"));
    connect(m_analytics, &QPushButton::clicked, this, [this] { openRoute(QStringLiteral("/analytics")); });
    m_staff = addEntry(column, QStringLiteral("staff"), QStringLiteral("👥"), QStringLiteral("Staff & Payroll"));
    connect(m_staff, &QPushButton::clicked, this, [this] { openRoute(QStringLiteral("/staff")); });
    m_locations = addEntry(column, QStringLiteral("locations"), QStringLiteral("🏭"), QStringLiteral("Locations"));
    connect(m_locations, &QPushButton::clicked, this, [this] { openRoute(QStringLiteral("/locations")); });
    m_stockMovement = addEntry(column, QStringLiteral("stockMovement"), QStringLiteral("🔁"), QStringLiteral("Stock Movement"));
    connect(m_stockMovement, &QPushButton::clicked, this, [this] { openRoute(QStringLiteral("/stock-movement")); });
    m_auditTrail = addEntry(column, QStringLiteral("auditTrail"), QStringLiteral("📋"), QStringLiteral("Audit Trail"));
    connect(m_auditTrail, &QPushButton::clicked, this, [this] { openRoute(QStringLiteral("/audit-log")); });
    QPushButton *assistant = addEntry(column, QStringLiteral("assistant"), QStringLiteral("🤖"), QStringLiteral("AI Assistant"));
    connect(assistant, &QPushButton::clicked, this, [this] { openRoute(QStringLiteral("/chat")); });

    // 15-16. Reset and sign-out.
    m_reset = new QPushButton(QStringLiteral("🧹 Reset to Clean System"), content);
    m_reset->setObjectName(QStringLiteral("resetButton"));
    m_reset->setFixedHeight(profileStyle::profileEntryHeight);
    m_reset->setCursor(Qt::PointingHandCursor);
    connect(m_reset, &QPushButton::clicked, this, &ProfileScreen::resetBusiness);
    auto *signOutButton = new QPushButton(QStringLiteral("🚪 Sign Out"), content);
    signOutButton->setObjectName(QStringLiteral("signOutButton"));
    signOutButton->setFixedHeight(profileStyle::profileEntryHeight);
    signOutButton->setCursor(Qt::PointingHandCursor);
    connect(signOutButton, &QPushButton::clicked, this, &ProfileScreen::signOut);
    column->addSpacing(4);
    column->addWidget(m_reset);
    column->addWidget(signOutButton);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("profileScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Carries the same object name as the screen itself, so the same style rules apply to the area
    // around the content. As above, the background needs the attribute to be painted.
    auto *capped = new DesktopMaxWidth(content, profileStyle::profileMaxWidth);
    capped->setObjectName(QStringLiteral("page"));
    capped->setAttribute(Qt::WA_StyledBackground);
    scroll->setWidget(capped);
    m_page->setBody(scroll);

    // refresh uses m_footer without a null check, so it has to be set before the first refresh
    // that finds both a user and a business.
    m_page->showFooter(m_data, m_router);
    m_footer = m_page->footer();
    return m_page;
}

// Appends one full-width row button to the column. The column must already be installed on a
// widget, because the button takes its parent from there. The name gets a suffix: "staff" becomes
// the object name "staffEntry".
QPushButton *ProfileScreen::addEntry(QVBoxLayout *column, const QString &name, const QString &emoji,
                                     const QString &label)
{
    auto *entry = new QPushButton(column->parentWidget());
    entry->setObjectName(name + QStringLiteral("Entry"));
    entry->setProperty("kind", QStringLiteral("profileEntry"));
    // The button has no text of its own, only labels laid inside it, so a screen reader needs the
    // name set here. Plain text labels ignore mouse presses, which lets clicks on them reach the
    // button.
    entry->setAccessibleName(label);
    entry->setFixedHeight(profileStyle::profileEntryHeight);
    entry->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    auto *icon = new QLabel(emoji, entry);
    icon->setObjectName(QStringLiteral("profileStrong"));
    auto *text = new QLabel(label, entry);
    text->setObjectName(QStringLiteral("profileStrong"));
    auto *arrow = new QLabel(QStringLiteral("›"), entry);
    arrow->setObjectName(QStringLiteral("profileNote"));
    QFont arrowFont = arrow->font();
    arrowFont.setPixelSize(20);
    arrow->setFont(arrowFont);
    row->addWidget(icon);
    row->addWidget(text, 1);
    row->addWidget(arrow);
    column->addWidget(entry);
    return entry;
}

// Brings the whole page in line with SharedData, and may run any number of times. If the user or
// the business is missing, it switches to the ring and leaves the body's old contents untouched
// behind it.
void ProfileScreen::refresh()
{
    SharedData &data = m_data;
    const std::optional<AppUser> &user = data.currentUserProvider();
    const std::optional<Business> &business = data.businessProvider();
    if (!user || !business) {
        m_pages->setCurrentIndex(0);
        return;
    }
    m_pages->setCurrentIndex(1);

    m_avatar->setText(getInitials(user->name));
    m_name->setText(user->name);
    m_subline->setText(profile::headerLine(*user, *business));
    const auto items = profile::businessItems(*user, *business);
    // Bounded by both lists, so a difference in length leaves rows unchanged instead of reading
    // past the end.
    for (int i = 0; i < items.size() && i < m_itemValues.size(); ++i)
        m_itemValues.at(i)->setText(items.at(i).second);

    const profile::ProfileRows rows = profile::profileRows(*user, *business);
    m_addressLink->setVisible(rows.addressLink);
    const profile::ModuleLinks links = profile::moduleLinks(business->modules);
    // The row disappears as a whole when neither link applies, otherwise an empty line with its
    // spacing would remain in the column.
    m_moduleLinks->setVisible(rows.moduleLinks && (links.add || links.remove));
    m_addModule->setVisible(links.add);
    m_moduleDot->setVisible(links.dot);
    m_removeModule->setVisible(links.remove);
    m_analytics->setVisible(rows.analytics);
    m_staff->setVisible(rows.staff);
    m_locations->setVisible(rows.locations);
    m_stockMovement->setVisible(rows.stockMovement);
    m_auditTrail->setVisible(rows.auditTrail);
    m_reset->setVisible(rows.reset);
    updateSettingsCards();

    FooterNavInputs inputs = footerNavInputs(data);
    inputs.signedIn = true; // the screen shows a signed-in user's profile
    m_footer->setInputs(inputs);
}

// Makes cards on first need, then hands each existing card the current business and its
// visibility. A card is never deleted when the permission goes away, only hidden, so it comes back
// as the same object.
void ProfileScreen::updateSettingsCards()
{
    const std::optional<AppUser> &user = m_data.currentUserProvider();
    const std::optional<Business> &business = m_data.businessProvider();
    if (!user || !business)
        return;
    const profile::ProfileRows rows = profile::profileRows(*user, *business);
    // m_vatCard stands for all three cards, as they are made together. They have no parent yet;
    // adding them to the layout gives them the content widget as parent and owner.
    if (rows.settingsCards && !m_vatCard) {
        m_vatCard = new VatSettingsCard(m_data, *business);
        m_priceCard = new PriceOverrideSettingsCard(m_data, *business);
        m_stockCard = new StockFieldSettingsCard(m_data, *business);
        m_cardsColumn->addWidget(m_vatCard);
        m_cardsColumn->addWidget(m_priceCard);
        m_cardsColumn->addWidget(m_stockCard);
    }
    if (rows.restaurantCard && !m_restaurantCard) {
        m_restaurantCard = new RestaurantAdvancedModeCard(m_data, *business);
        m_cardsColumn->addWidget(m_restaurantCard);
    }
    // Made after the entries below them: Tab still follows the page down.
    ui::tabInLayoutOrder(m_cardsColumn->parentWidget());
    // The pointers are null as long as no user of this screen was allowed to see the cards. The
    // restaurant card is handled apart because it follows its own flag.
    for (SettingsCard *card : std::initializer_list<SettingsCard *>{m_vatCard, m_priceCard, m_stockCard}) {
        if (card) {
            card->setBusiness(*business);
            card->setVisible(rows.settingsCards);
        }
    }
    if (m_restaurantCard) {
        m_restaurantCard->setBusiness(*business);
        m_restaurantCard->setVisible(rows.restaurantCard);
    }
}

void ProfileScreen::openRoute(const QString &route)
{
    if (m_router)
        m_router->push(route);
}

void ProfileScreen::changePin()
{
    runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> { co_await showChangePinSheet(this, m_data); });
}

// Works on a copy of the business, because the sheet stays open while the event loop runs and a
// refresh may replace the shared one meanwhile.
void ProfileScreen::showModuleSheet(bool adding)
{
    const std::optional<Business> business = m_data.businessProvider();
    if (!business)
        return;
    const ModuleSheet::Mode mode = adding ? ModuleSheet::Mode::Add : ModuleSheet::Mode::Remove;
    runAction(this, [this, mode, business](QPointer<QWidget>) -> QCoro::Task<> {
        // The leading :: picks the free function; without it the name would resolve to this
        // member, which takes a bool.
        co_await ::showModuleSheet(this, m_data, mode, *business);
    });
}

// Needs both the business and the user, and copies them for the time the sheet is open.
void ProfileScreen::resetBusiness()
{
    const std::optional<Business> business = m_data.businessProvider();
    const std::optional<AppUser> user = m_data.currentUserProvider();
    if (!business || !user)
        return;
    runAction(this, [this, business, user](QPointer<QWidget> self) -> QCoro::Task<> {
        // The window and the router are saved before the wait, since the screen may be gone when
        // the sheet is finished. After the co_await only these guarded locals are used, never a
        // member.
        QPointer<QWidget> window = this->window();
        QPointer<Router> router = m_router;
        const bool reset = co_await showResetBusinessSheet(this, m_data, *m_sync, *business, *user);
        if (!reset)
            co_return;
        // Going home can remove this screen, so the message is shown on the window, which does not
        // depend on it.
        if (router)
            router->go(QStringLiteral("/home"));
        if (window)
            TovraToast::show(window, QStringLiteral("Business reset — starting clean."), ToastType::Success);
        Q_UNUSED(self);
    });
}

// Shared by the icon in the bar and the button at the bottom of the page.
void ProfileScreen::signOut()
{
    runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> { co_await confirmSignOut(this, m_data.store()); });
}
