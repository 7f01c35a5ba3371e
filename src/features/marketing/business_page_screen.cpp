/*
 * Shows a business its public page: whether it is public, its link, and the products listed on it,
 * with the sheet for adding or editing a product. The screen draws from two shared lists, the
 * profile and the storefront products; showProfile and showProducts redraw when those lists signal
 * a change. Changes go the other way: an action calls the service, then refreshes the marketing
 * lists, and the redraw follows from that. Actions may outlive the widgets they started from, so
 * they hold the service client and the shared data by reference and check a guard pointer before
 * touching a widget again.
 */
#include "features/marketing/business_page_screen.h"

#include "core/api/api_client.h"
#include "core/api/api_error.h"
#include "core/providers/shared_data.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/platform_services.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/marketing/marketing_lists.h"
#include "features/marketing/marketing_onboarding_screen.h"
#include "features/marketing/marketing_photo.h"
#include "features/marketing/marketing_style.h"
#include "features/marketing/marketing_widgets.h"
#include "features/marketing/page_qr.h"
#include "features/marketing/storefront_rules.h"
#include "features/marketing/web_image.h"
#include "shared/models/field_patch.h"
#include "shared/utils/app_error.h"

#include <QClipboard>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace marketingStyle;

namespace {

// Makes a small icon button without a parent; the layout it is added to gives it one. The callers
// replace the object name afterwards, so the "action" property is what still carries `name`. The
// tip doubles as the accessible name, since the text is just a symbol.
QToolButton *pageIcon(const QString &name, const QString &text, const QString &tip)
{
    auto *button = new QToolButton;
    button->setObjectName(QStringLiteral("pageIcon"));
    button->setProperty("action", name);
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The service's own words for a refused slug, else the usual sentence.
QString slugRefusal(std::exception_ptr error)
{
    // Throwing the stored exception again is the way to learn its type. Anything that is not an
    // ApiError, or an ApiError without a usable text, falls through to the general sentence below.
    try {
        std::rethrow_exception(error);
    } catch (const ApiError &e) {
        // On a body that is no object, toObject gives an empty object, so this lookup is harmless
        // before the isObject test. A missing, non-text or empty "error" is not used.
        const QJsonValue text = e.body().toObject().value(QLatin1String("error"));
        if (e.body().isObject() && text.isString() && !text.toString().isEmpty())
            return text.toString();
    } catch (...) {
    }
    return marketing::friendlyNetworkError(error);
}

} // namespace

// Builds the three pages of the stack once, then connects the shared lists and draws them. The
// widgets kept as members are refilled later by showProfile, whereas the product rows are made
// anew by showProducts. The shared data is held by reference and must outlive the screen.
MyBusinessPageScreen::MyBusinessPageScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_args(args), m_data(*args.data)
{
    setObjectName(QStringLiteral("businessPageScreen"));
    marketingui::scope(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new ScreenPage(QStringLiteral("My Tovra Business"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { Router::answer(this); });
    // The handlers below capture this by reference. They then refer to the shared data itself and
    // not to the local name, so they stay valid after the constructor returns.
    SharedData &data = m_data;
    m_stack = new QStackedWidget;

    auto *loading = ui::label(QStringLiteral("Loading…"), QStringLiteral("listFailure"));
    loading->setAlignment(Qt::AlignCenter);
    // showProfile picks the pages by number, so the order in which they are added matters: 0
    // loading, 1 failed, 2 the content.
    m_stack->addWidget(loading);

    auto *failed = new QWidget;
    auto *failedLayout = new QVBoxLayout(failed);
    failedLayout->addStretch(1);
    m_failure = ui::label(QString(), QStringLiteral("listFailure"));
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    failedLayout->addWidget(m_failure);
    auto *retry = new AppButton(QStringLiteral("Retry"), AppButtonVariant::ghost);
    retry->setObjectName(QStringLiteral("profileRetry"));
    connect(retry, &QPushButton::clicked, this, [&data] { marketing::profileList(data).invalidate(); });
    failedLayout->addWidget(retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch(2);
    m_stack->addWidget(failed);

    QVBoxLayout *column = nullptr;
    QScrollArea *scroll =
        marketingui::scrollingColumn(this, maxWidth, &column, [&data] { marketing::refreshMarketing(data); });

    // The page card.
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("pageCard"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 14, 16, 14);
    cardLayout->setSpacing(10);
    auto *top = new QHBoxLayout;
    m_heading = ui::label(QString(), QStringLiteral("pageHeading"));
    m_heading->setWordWrap(true);
    top->addWidget(m_heading, 1);
    m_public = new ToggleSwitch;
    m_public->setObjectName(QStringLiteral("publicSwitch"));
    // Connected to clicked, not toggled: showProfile and togglePublic set the switch in code,
    // which does not emit clicked and so starts no request.
    connect(m_public, &QAbstractButton::clicked, this, [this](bool on) { togglePublic(on); });
    top->addWidget(m_public);
    cardLayout->addLayout(top);

    m_linkView = new QWidget;
    auto *view = new QVBoxLayout(m_linkView);
    view->setContentsMargins(0, 0, 0, 0);
    auto *linkRow = new QHBoxLayout;
    m_link = ui::label(QString(), QStringLiteral("pageLink"));
    m_link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_link->setMinimumWidth(10);
    linkRow->addWidget(m_link, 1);
    auto *qr = pageIcon(QStringLiteral("qr"), QStringLiteral("▦"), QStringLiteral("Show QR code"));
    qr->setObjectName(QStringLiteral("showQrButton"));
    connect(qr, &QToolButton::clicked, this, &MyBusinessPageScreen::showQr);
    linkRow->addWidget(qr);
    auto *copy = pageIcon(QStringLiteral("copy"), QStringLiteral("⧉"), QStringLiteral("Copy link"));
    copy->setObjectName(QStringLiteral("copyLinkButton"));
    connect(copy, &QToolButton::clicked, this, [this] {
        // The label may show a shortened link, so the full one is taken from the property that
        // showProfile sets.
        QGuiApplication::clipboard()->setText(m_link->property("link").toString());
        TovraToast::show(this, QStringLiteral("Link copied."), ToastType::Success);
    });
    linkRow->addWidget(copy);
    view->addLayout(linkRow);
    auto *linkButtons = new QHBoxLayout;
    auto *share = new AppButton(QStringLiteral("Share My Page"), AppButtonVariant::accent);
    share->setObjectName(QStringLiteral("sharePageButton"));
    connect(share, &QPushButton::clicked, this, &MyBusinessPageScreen::shareBusinessPage);
    auto *edit = new AppButton(QStringLiteral("Edit Link"), AppButtonVariant::ghost);
    edit->setObjectName(QStringLiteral("editLinkButton"));
    // Opens the link editor with the present slug, or blank if there is none. The field is filled
    // here and not in showProfile, so a refresh of the profile while the user is typing does not
    // overwrite the text.
    connect(edit, &QPushButton::clicked, this, [this] {
        const auto &profile = marketing::profileList(m_data).current();
        m_slug->setText(profile.publicSlug.value_or(QString()));
        m_editing = true;
        showProfile();
        m_slug->setFocus();
    });
    linkButtons->addWidget(share, 1);
    linkButtons->addWidget(edit, 1);
    view->addLayout(linkButtons);
    cardLayout->addWidget(m_linkView);

    m_linkEditor = new QWidget;
    auto *editor = new QHBoxLayout(m_linkEditor);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->addWidget(ui::label(storefront::linkPrefix(), QStringLiteral("pagePrefix")));
    m_slug = new QLineEdit;
    m_slug->setObjectName(QStringLiteral("slugField"));
    connect(m_slug, &QLineEdit::returnPressed, this, &MyBusinessPageScreen::saveSlug);
    editor->addWidget(m_slug, 1);
    m_saveSlug = new AppButton(QStringLiteral("✓"), AppButtonVariant::accent);
    m_saveSlug->setObjectName(QStringLiteral("saveSlugButton"));
    m_saveSlug->setToolTip(QStringLiteral("Save link"));
    connect(m_saveSlug, &QPushButton::clicked, this, &MyBusinessPageScreen::saveSlug);
    editor->addWidget(m_saveSlug);
    auto *close = pageIcon(QStringLiteral("close"), QStringLiteral("✕"), QStringLiteral("Cancel"));
    close->setObjectName(QStringLiteral("closeSlugButton"));
    // Leaves the editor without saving; the typed text stays in the hidden field until Edit Link
    // fills it again.
    connect(close, &QToolButton::clicked, this, [this] {
        m_editing = false;
        showProfile();
    });
    editor->addWidget(close);
    cardLayout->addWidget(m_linkEditor);
    column->addWidget(card);

    auto *profileTile = marketingui::actionTile(QStringLiteral("profileTile"), QStringLiteral("🏬"), indigo,
                                                QStringLiteral("Business Profile & Socials"),
                                                QStringLiteral("Logo, description, WhatsApp, address, category"));
    connect(profileTile, &marketingui::TapCard::tapped, this, [this] {
        // The page's answer is not used, hence the empty handler; edits made there reach this
        // screen through the shared profile list.
        QCoro::connect(Router::openPage(this, new MarketingOnboardingScreen(m_args)), this, [](const QVariant &) {});
    });
    column->addWidget(profileTile);

    auto *heading = new QHBoxLayout;
    heading->addWidget(marketingui::section(QStringLiteral("STOREFRONT PRODUCTS")), 1);
    auto *add = new AppButton(QStringLiteral("+ Add"), AppButtonVariant::ghost);
    add->setObjectName(QStringLiteral("addProductButton"));
    connect(add, &QPushButton::clicked, this, [this] { openProductSheet(std::nullopt); });
    heading->addWidget(add);
    column->addLayout(heading);
    m_products = new QVBoxLayout;
    m_products->setSpacing(8);
    column->addLayout(m_products);
    column->addStretch(1);
    m_stack->addWidget(scroll);
    page->setBody(m_stack);
    layout->addWidget(page);

    // The signals are connected before ensure asks for the data, so a change it causes is not
    // missed. The two direct calls at the end draw the state as it is now, which matters when the
    // lists were already loaded and nothing signals a change.
    auto &profile = marketing::profileList(data);
    auto &products = marketing::storefrontProductsList(data);
    connect(&profile, &SharedValue::changed, this, &MyBusinessPageScreen::showProfile);
    connect(&products, &SharedValue::changed, this, &MyBusinessPageScreen::showProducts);
    profile.ensure();
    products.ensure();
    showProfile();
    showProducts();
}

// Draws the page card from the profile list and picks the page of the stack. The value is tested
// before the status: once a profile has been read, a later failed refresh leaves the card in
// place, and the failure page appears just when there is nothing to show.
void MyBusinessPageScreen::showProfile()
{
    auto &list = marketing::profileList(m_data);
    if (!list.hasValue()) {
        if (list.status() == LoadStatus::failed) {
            m_failure->setText(list.error());
            m_stack->setCurrentIndex(1);
        } else {
            m_stack->setCurrentIndex(0);
        }
        return;
    }
    m_stack->setCurrentIndex(2);
    const MarketingProfile &profile = list.current();
    m_heading->setText(profile.isPublic ? QStringLiteral("Your business is public on Tovra")
                                        : QStringLiteral("Your business page is private"));
    m_public->setChecked(profile.isPublic);
    const QString link = storefront::pageLink(profile.publicSlug);
    m_link->setProperty("link", link);
    // Cut to the label's width at this moment, but to no less than 80 pixels, so a label that has
    // not been laid out yet still shows some of the link. The tooltip has it in full.
    m_link->setText(m_link->fontMetrics().elidedText(link, Qt::ElideRight, std::max(80, m_link->width())));
    m_link->setToolTip(link);
    // A private page, or one whose link is empty, hides both the link and its editor. Otherwise
    // m_editing decides which of the two is visible, so they do not appear together.
    const bool hasLink = profile.isPublic && !link.isEmpty();
    m_linkView->setVisible(hasLink && !m_editing);
    m_linkEditor->setVisible(hasLink && m_editing);
}

// Empties the product column and fills it again from the list. Loading is shown just for the first
// read; during a later one the known rows stay. A failed read is handled differently from the
// profile: it replaces the rows with a retry link, even if an earlier value exists.
void MyBusinessPageScreen::showProducts()
{
    auto &list = marketing::storefrontProductsList(m_data);
    // Comes first because each way out below adds its own widgets; without it they would pile up
    // under the old ones.
    ui::clearLayout(m_products);
    if (list.status() == LoadStatus::loading && !list.hasValue()) {
        m_products->addWidget(ui::label(QStringLiteral("Loading…"), QStringLiteral("cardHint")));
        return;
    }
    if (list.status() == LoadStatus::failed) {
        auto *retry = new QPushButton(marketing::withTapToRetry(list.error()));
        retry->setObjectName(QStringLiteral("listFailureLink"));
        retry->setCursor(Qt::PointingHandCursor);
        // Captures the shared list by reference, not the button: the button goes when the column
        // is redrawn, but the list belongs to the shared data.
        connect(retry, &QPushButton::clicked, this, [&list] { list.invalidate(); });
        m_products->addWidget(retry);
        return;
    }
    if (list.current().isEmpty()) {
        auto *empty = new EmptyState(QStringLiteral("🛍️"), QStringLiteral("No products yet"),
                                     QStringLiteral("Add products to show on your public business page — independent "
                                                    "of your stock records."));
        empty->setObjectName(QStringLiteral("productsEmpty"));
        m_products->addWidget(empty);
        return;
    }
    for (const StorefrontProductModel &product : list.current()) {
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("productRow"));
        row->setProperty("marketingCard", true);
        row->setProperty("productId", product.id);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(10, 8, 10, 8);
        rowLayout->setSpacing(10);
        auto *thumb = new WebImageLabel(QStringLiteral("🖼️"));
        thumb->setObjectName(QStringLiteral("productThumb"));
        thumb->setFixedSize(48, 48);
        thumb->setAddress(product.photoUrl);
        rowLayout->addWidget(thumb);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(ui::label(product.name, QStringLiteral("productName")));
        auto *line = new QHBoxLayout;
        line->addWidget(ui::label(storefront::priceLabel(product.price), QStringLiteral("productPrice")));
        // Turns the stored key into the label and colour of the chip.
        const storefront::Availability availability = storefront::availabilityOf(product.availability);
        auto *chip = new marketingui::TintLabel(availability.label, availability.colour, tint12);
        chip->setObjectName(QStringLiteral("availabilityChip"));
        line->addWidget(chip);
        line->addStretch(1);
        texts->addLayout(line);
        rowLayout->addLayout(texts, 1);
        auto *visible = new ToggleSwitch;
        visible->setObjectName(QStringLiteral("productPublicSwitch"));
        visible->setChecked(product.isPublic);
        visible->setToolTip(QStringLiteral("Show on my page"));
        // The handlers of the row capture a copy of the product, since `product` refers into a
        // list that a refresh may replace while the row still exists. They act on the product as
        // it was when the row was drawn.
        connect(visible, &QAbstractButton::clicked, this, [this, product] { toggleProductPublic(product); });
        rowLayout->addWidget(visible);
        auto *more = new QToolButton;
        more->setObjectName(QStringLiteral("productMenuButton"));
        more->setText(QStringLiteral("⋮"));
        more->setPopupMode(QToolButton::InstantPopup);
        // The button is the menu's parent because setMenu does not take ownership; this way the
        // menu is deleted with its row.
        auto *menu = new QMenu(more);
        QAction *editAction = menu->addAction(QStringLiteral("Edit"));
        editAction->setObjectName(QStringLiteral("editProductAction"));
        QAction *deleteAction = menu->addAction(QStringLiteral("Delete"));
        deleteAction->setObjectName(QStringLiteral("deleteProductAction"));
        connect(editAction, &QAction::triggered, this, [this, product] { openProductSheet(product); });
        connect(deleteAction, &QAction::triggered, this, [this, product] { deleteProduct(product); });
        more->setMenu(menu);
        rowLayout->addWidget(more);
        m_products->addWidget(row);
    }
}

// Publishes the page or makes it private. By the time clicked arrives the switch has already
// flipped, so on a private page `on` is true and the switch is set back to false. It turns to true
// when the refreshed profile reaches showProfile, and after a refusal it is already right.
void MyBusinessPageScreen::togglePublic(bool on)
{
    ApiClient &api = *m_args.api;
    SharedData &data = m_data;
    m_public->setChecked(!on); // the switch shows the service's value until it answers
    runAction(m_public, [this, on, &api, &data](QPointer<QWidget> self) -> QCoro::Task<> {
        // Blocks a second click while the first request is on its way; both the failure and the
        // success path must enable the switch again.
        m_public->setEnabled(false);
        try {
            co_await api.publishBusinessPage(on);
        } catch (...) {
            // The sentence is made first, while the exception is still being handled, and is then
            // thrown for the user to see.
            const QString sentence = marketing::friendlyNetworkError();
            if (self)
                m_public->setEnabled(true);
            throw AppError(sentence);
        }
        // Before the guard is checked, so the shared lists are brought up to date even if the
        // screen was closed during the request.
        marketing::refreshMarketing(data);
        if (!self)
            co_return;
        m_public->setEnabled(true);
        TovraToast::show(this,
                         on ? QStringLiteral("Your business page is now live.")
                            : QStringLiteral("Your business page is now private."),
                         ToastType::Success);
    });
}

// Saves the typed slug, from the tick button or the Enter key. Blank text, or text of spaces
// alone, does nothing and leaves the editor open. A refusal also leaves it open with the text in
// place, so the user can correct it.
void MyBusinessPageScreen::saveSlug()
{
    const QString slug = m_slug->text().trimmed();
    if (slug.isEmpty())
        return;
    ApiClient &api = *m_args.api;
    SharedData &data = m_data;
    runAction(
        m_linkEditor,
        [this, slug, &api, &data](QPointer<QWidget> self) -> QCoro::Task<> {
            try {
                co_await api.setBusinessSlug(slug);
            } catch (...) {
                // Goes through slugRefusal, unlike the other actions, so that the service's own
                // reason for turning a slug down reaches the user.
                throw AppError(slugRefusal(std::current_exception()));
            }
            marketing::refreshMarketing(data);
            if (!self)
                co_return;
            // Must be cleared before showProfile, which reads it to choose between the link and
            // the editor.
            m_editing = false;
            showProfile();
            TovraToast::show(this, QStringLiteral("Your link has been updated."), ToastType::Success);
        },
        m_saveSlug);
}

// Builds the message from the profile's name, description and link. It reads the profile without
// testing that one is there; its button sits in the link view, which is visible just when a
// profile with a link has been read.
void MyBusinessPageScreen::shareBusinessPage()
{
    const MarketingProfile &profile = marketing::profileList(m_data).current();
    const QString text =
        storefront::shareText(profile.displayName, profile.description, storefront::pageLink(profile.publicSlug));
    // The desktop's share: the text goes to the clipboard, ready to paste
    // into a chat or a post.
    QGuiApplication::clipboard()->setText(text);
    TovraToast::show(this, QStringLiteral("Your page's message is copied — paste it anywhere to share."),
                     ToastType::Success);
}

void MyBusinessPageScreen::showQr()
{
    // The link and the title are copied out of the profile here, so the action does not depend on
    // the shared list while the sheet is open.
    const MarketingProfile &profile = marketing::profileList(m_data).current();
    const QString link = storefront::pageLink(profile.publicSlug);
    const QString title = profile.displayName.isEmpty() ? QStringLiteral("Your Business Page") : profile.displayName;
    runAction(this, [this, link, title](QPointer<QWidget> self) -> QCoro::Task<> {
        auto *sheet = new BottomSheet(this);
        sheet->setObjectName(QStringLiteral("pageQrSheet"));
        marketingui::scope(sheet);
        QVBoxLayout *content = sheet->contentLayout();
        auto *heading = ui::label(title, QStringLiteral("sheetTitle"));
        heading->setAlignment(Qt::AlignCenter);
        content->addWidget(heading);
        auto *caption = ui::label(QStringLiteral("Print this or share it — a scan takes a customer straight to your "
                                                 "page."),
                                  QStringLiteral("qrCaption"));
        caption->setAlignment(Qt::AlignCenter);
        caption->setWordWrap(true);
        content->addWidget(caption);
        auto *image = new QLabel;
        image->setObjectName(QStringLiteral("qrImage"));
        // Draws the code at the screen's real resolution so that it stays sharp. At a ratio of 1.5
        // render is asked for 300 and 15 in place of 200 and 10, and setting the same ratio on the
        // pixmap makes 300 pixels cover the 200 units of the label.
        const qreal ratio = devicePixelRatioF();
        QPixmap pixmap = QPixmap::fromImage(pageqr::render(link, int(200 * ratio), int(10 * ratio)));
        pixmap.setDevicePixelRatio(ratio);
        image->setPixmap(pixmap);
        image->setFixedSize(200, 200);
        content->addWidget(image, 0, Qt::AlignHCenter);
        auto *linkText = ui::label(link, QStringLiteral("qrLink"));
        linkText->setAlignment(Qt::AlignCenter);
        content->addWidget(linkText);
        auto *done = new AppButton(QStringLiteral("Done"));
        done->setObjectName(QStringLiteral("qrDoneButton"));
        connect(done, &QPushButton::clicked, sheet, [sheet] { sheet->finish(true); });
        content->addWidget(done);
        sheet->setPrimaryButton(done);
        co_await sheet->open();
        sheet->deleteLater();
        (void)self;
    });
}

// Flips whether one product is shown on the page. The new value is the opposite of the copy held
// by the row, so a hidden product sends is_public as true. The lists are refreshed after a failure
// too, because the click has already flipped the switch and a redraw is needed to undo that.
void MyBusinessPageScreen::toggleProductPublic(const StorefrontProductModel &product)
{
    ApiClient &api = *m_args.api;
    SharedData &data = m_data;
    // The action hangs on a hidden widget of its own, because the refresh deletes the product rows
    // while it is still running. As a child of the screen the anchor also goes when the screen
    // does.
    auto *anchor = new QWidget(this);
    anchor->hide();
    runAction(anchor, [product, &api, &data](QPointer<QWidget> self) -> QCoro::Task<> {
        const QJsonObject change{{QStringLiteral("is_public"), !product.isPublic}};
        // Keeps the failure so that the refresh and the removal of the anchor happen on both paths
        // before it is reported.
        std::exception_ptr failure;
        try {
            co_await api.updateStorefrontProduct(product.id, change);
        } catch (...) {
            failure = std::current_exception();
        }
        marketing::refreshMarketing(data); // the switch shows the service's value again
        // deleteLater waits for the event loop, so the anchor still exists when the error below is
        // thrown.
        if (self)
            self->deleteLater();
        if (failure)
            throw AppError(marketing::friendlyNetworkError(failure));
    });
}

// Removes one product from the page, on an anchor of its own for the same reason as
// toggleProductPublic: the refresh deletes the row that was clicked. Here the lists are refreshed
// after success alone, as a refused delete has changed nothing in the row.
void MyBusinessPageScreen::deleteProduct(const StorefrontProductModel &product)
{
    ApiClient &api = *m_args.api;
    SharedData &data = m_data;
    auto *anchor = new QWidget(this);
    anchor->hide();
    runAction(anchor, [product, &api, &data](QPointer<QWidget> self) -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            co_await api.deleteStorefrontProduct(product.id);
            marketing::refreshMarketing(data);
        } catch (...) {
            failure = std::current_exception();
        }
        if (self)
            self->deleteLater();
        if (failure)
            throw AppError(marketing::friendlyNetworkError(failure));
    });
}

// Opens the sheet for a new product (nullopt) or an existing one. The answer is dropped because
// the sheet refreshes the shared lists itself. The product is captured by value, so the caller's
// reference need not last.
void MyBusinessPageScreen::openProductSheet(const std::optional<StorefrontProductModel> &product)
{
    runAction(this, [this, product](QPointer<QWidget>) -> QCoro::Task<> {
        co_await openStorefrontProductSheet(this, m_args, product);
    });
}

// ---------------------------------------------------------------------------

QCoro::Task<bool> openStorefrontProductSheet(QWidget *from, const ScreenArgs &args,
                                             std::optional<StorefrontProductModel> product)
{
    // Taken out of args before the first wait; args is a reference and is not read after this
    // point.
    ApiClient &api = *args.api;
    SharedData &data = *args.data;
    auto *sheet = new BottomSheet(from);
    sheet->setObjectName(QStringLiteral("storefrontProductSheet"));
    sheet->watchFields(true);
    marketingui::scope(sheet);
    // The sheet is a child of `from` and may be deleted with it while open() is awaited, so the
    // clean-up at the end goes through this pointer.
    QPointer<BottomSheet> guard(sheet);
    QVBoxLayout *content = sheet->contentLayout();
    content->addWidget(ui::label(product ? QStringLiteral("Edit Product") : QStringLiteral("Add Product"),
                                 QStringLiteral("sheetTitle")));
    auto *photo = new QPushButton;
    photo->setObjectName(QStringLiteral("productPhotoBox"));
    photo->setFixedSize(100, 100);
    auto *photoLayout = new QVBoxLayout(photo);
    photoLayout->setContentsMargins(2, 2, 2, 2);
    auto *photoImage = new WebImageLabel(QStringLiteral("📷\nAdd photo"));
    // The picture covers the button, so it lets mouse clicks through; otherwise a click on it
    // would not reach the button.
    photoImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    photoLayout->addWidget(photoImage);
    // This property holds the address that will be saved, and the picture merely displays it. The
    // upload below changes both, and Save reads the property.
    photo->setProperty("address", product ? product->photoUrl : QString());
    photoImage->setAddress(photo->property("address").toString());
    content->addWidget(photo);
    // Adds a caption and a line field to the sheet and returns the field. The order of the calls
    // is therefore the order on the screen.
    const auto field = [content](const QString &name, const QString &label, const QString &hint) {
        content->addWidget(ui::label(label, QStringLiteral("fieldLabel")));
        auto *edit = new QLineEdit;
        edit->setObjectName(name);
        edit->setPlaceholderText(hint);
        content->addWidget(edit);
        return edit;
    };
    QLineEdit *name = field(QStringLiteral("productNameField"), QStringLiteral("Product name"), {});
    QLineEdit *category =
        field(QStringLiteral("productCategoryField"), QStringLiteral("Category (optional)"), QStringLiteral("e.g. Phones, Accessories"));
    QLineEdit *price = field(QStringLiteral("productPriceField"), QStringLiteral("Price (₦)"), {});
    price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    content->addWidget(ui::label(QStringLiteral("Short description"), QStringLiteral("fieldLabel")));
    auto *description = new QPlainTextEdit;
    description->setObjectName(QStringLiteral("productDescriptionField"));
    // Tab moves on to the next field, as in the line fields, and is not inserted into the text.
    description->setTabChangesFocus(true);
    // Room for two lines plus 20 pixels for the frame and margins: a line spacing of 18 gives a
    // height of 56.
    description->setFixedHeight(description->fontMetrics().lineSpacing() * 2 + 20);
    content->addWidget(description);
    content->addWidget(ui::label(QStringLiteral("Availability"), QStringLiteral("fieldLabel")));
    auto *availability = new QComboBox;
    availability->setObjectName(QStringLiteral("productAvailabilityBox"));
    // The label is what the user reads, the key is what is stored; the key is kept as item data
    // for the lookup below and for saving.
    for (const storefront::Availability &a : storefront::availabilities())
        availability->addItem(a.label, a.key);
    content->addWidget(availability);
    auto *save = new AppButton(QStringLiteral("Save Product"));
    save->setObjectName(QStringLiteral("saveProductButton"));
    content->addWidget(save);
    sheet->setPrimaryButton(save);
    sheet->setInitialFocus(name);

    // The price text as the field first shows it. It is kept so that priceToSend can compare it
    // with the text at the time of saving, and it must be the same string that is put in the
    // field.
    const QString openedPrice = product ? storefront::priceFieldText(product->price) : QString();
    if (product) {
        name->setText(product->name);
        category->setText(product->category);
        price->setText(openedPrice);
        description->setPlainText(product->description);
        // findData answers -1 for a key that is not in the box; max turns this into 0, so the
        // first entry is selected and the box is not left blank.
        availability->setCurrentIndex(std::max(0, availability->findData(product->availability)));
    }

    // Picks a picture, uploads it and shows it. The upload alone does not change the product: the
    // new address is sent when Save is pressed, and closing the sheet before that leaves the
    // product with its old photo.
    QObject::connect(photo, &QPushButton::clicked, sheet, [sheet, photo, photoImage, &api] {
        runAction(photo, [sheet, photo, photoImage, &api](QPointer<QWidget> self) -> QCoro::Task<> {
            std::optional<marketingphoto::Picked> picked = co_await marketingphoto::pick(sheet);
            // Nothing picked ends the action quietly, with the present photo kept. The guard comes
            // first because the sheet may have gone while the picker was open.
            if (!self || !picked)
                co_return;
            QString address;
            try {
                address = co_await api.uploadMarketingImage(picked->bytes, picked->fileName);
            } catch (...) {
                throw AppError(marketing::friendlyNetworkError());
            }
            if (!self)
                co_return;
            photo->setProperty("address", address);
            photoImage->setAddress(address);
        });
    });
    // The widgets are captured as pointers and the product as a copy. The client and the shared
    // data are named with & because the plain = would copy the objects themselves.
    QObject::connect(save, &QPushButton::clicked, sheet, [=, &api, &data] {
        runAction(
            save,
            [=, &api, &data](QPointer<QWidget> self) -> QCoro::Task<> {
                const QString trimmedName = name->text().trimmed();
                if (trimmedName.isEmpty())
                    throw AppError(QStringLiteral("Product name is required."));
                // priceToSend weighs the typed text against the text the field opened with and the
                // stored price, 0.0 for a new product. No value means that the text cannot be used
                // as a price, and nothing is sent.
                const std::optional<double> amount =
                    storefront::priceToSend(price->text(), openedPrice, product ? product->price : 0.0);
                if (!amount)
                    throw AppError(QStringLiteral("Enter the price as a number, like 1500."));
                // The complete set of fields, sent as it is for a new product, which starts out
                // public. For an edit is_public repeats the value the product was opened with, so
                // it does not count as a change.
                QJsonObject body{
                    {QStringLiteral("name"), trimmedName},
                    {QStringLiteral("category"), category->text().trimmed()},
                    {QStringLiteral("description"), description->toPlainText().trimmed()},
                    {QStringLiteral("price"), *amount},
                    {QStringLiteral("photo_url"), photo->property("address").toString()},
                    {QStringLiteral("availability"), availability->currentData().toString()},
                    {QStringLiteral("is_public"), product ? product->isPublic : true},
                };
                // An edit sends only what was changed here: a field left
                // alone keeps what the page holds now (a product hidden or
                // repriced elsewhere while the sheet was open stays so).
                if (product)
                    body = FieldPatch::between(product->toJson(), body).without({"display_order"}).fields();
                save->setText(QStringLiteral("Saving…"));
                try {
                    // An edit without changes leaves the body empty: no request is made, and the
                    // sheet still reports success and closes.
                    if (!product)
                        co_await api.createStorefrontProduct(body);
                    else if (!body.isEmpty())
                        co_await api.updateStorefrontProduct(product->id, body);
                } catch (...) {
                    const QString sentence = marketing::friendlyNetworkError();
                    // The button gets its caption back so that the sheet, still open with the
                    // user's input, is ready for another try.
                    if (self)
                        save->setText(QStringLiteral("Save Product"));
                    throw AppError(sentence);
                }
                // The shared lists are refreshed even if the sheet has gone by now, because the
                // product has been saved; what follows needs the sheet.
                marketing::refreshMarketing(data);
                if (!self)
                    co_return;
                save->setText(QStringLiteral("Save Product"));
                TovraToast::show(sheet, QStringLiteral("Product saved."), ToastType::Success);
                // Ends the wait below, so openStorefrontProductSheet answers true to its caller.
                sheet->finish(true);
            },
            save);
    });
    const bool saved = co_await sheet->open();
    if (guard)
        guard->deleteLater();
    co_return saved;
}
