/*
 * Turns the JSON of one listing into a finished card, all within the constructor.
 * connectrules::listingView reads the JSON once, and the values on the card come from that view; a
 * part whose value is empty or absent is left out. The buttons follow the names in v.actions().
 * Each click handler holds its own copy of the text it needs, because the view is a local that
 * ends with the constructor.
 */
#include "features/marketing/listing_card.h"

#include "core/widgets/platform_services.h"
#include "core/widgets/ui_helpers.h"
#include "features/customers/contact_links.h"
#include "features/marketing/connect_rules.h"
#include "features/marketing/marketing_style.h"
#include "features/marketing/marketing_widgets.h"
#include "features/marketing/web_image.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace marketingStyle;

ListingCard::ListingCard(const QJsonObject &listing, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("listingCard"));
    setProperty("marketingCard", true);
    const connectrules::ListingView v = connectrules::listingView(listing);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);

    auto *thumb = new marketingui::TintLabel(v.style.icon, v.style.colour, tint10);
    thumb->setObjectName(QStringLiteral("listingThumb"));
    thumb->setSquare(56, 12, 24);
    if (!v.photoUrl.isEmpty()) {
        // The photo is a child of the thumbnail, outside any layout, and covers its icon. Its 56
        // by 56 geometry repeats the size given to setSquare, so the two have to change together.
        // Without a photo address the icon stays in view.
        auto *photo = new WebImageLabel(QString(), thumb);
        photo->setObjectName(QStringLiteral("listingPhoto"));
        photo->setGeometry(0, 0, 56, 56);
        photo->setAddress(v.photoUrl);
    }
    top->addWidget(thumb, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *nameRow = new QHBoxLayout;
    auto *name = ui::label(v.name, QStringLiteral("listingName"));
    // An explicit small minimum lets the row squeeze the label below the width of its text, so a
    // long name does not widen the card.
    name->setMinimumWidth(20);
    // The cut is made once, at 360 pixels in the label's font, and does not follow the card's real
    // width. A longer name ends in "…".
    name->setText(name->fontMetrics().elidedText(v.name, Qt::ElideRight, 360));
    nameRow->addWidget(name, 1);
    if (v.distance) {
        auto *distance = new marketingui::TintLabel(*v.distance, slate, tint12);
        distance->setObjectName(QStringLiteral("listingDistance"));
        nameRow->addWidget(distance);
    }
    texts->addLayout(nameRow);
    if (!v.categoryLine.isEmpty()) {
        auto *category = new marketingui::TintLabel(v.categoryLine, v.style.colour, 0);
        category->setObjectName(QStringLiteral("listingCategory"));
        category->setBold(false);
        texts->addWidget(category, 0, Qt::AlignLeft);
    }
    if (!v.city.isEmpty())
        texts->addWidget(ui::label(QStringLiteral("📍 ") + v.city, QStringLiteral("listingCity")));
    // The row is made only when at least one badge goes into it, so a listing without badges gets
    // no empty row with its spacing.
    if (v.claimed || v.verified) {
        auto *badges = new QHBoxLayout;
        badges->setSpacing(8);
        if (v.claimed) {
            auto *claimed = new marketingui::TintLabel(QStringLiteral("🛡 Tovra Business"), indigo, tint12);
            claimed->setObjectName(QStringLiteral("claimedBadge"));
            badges->addWidget(claimed);
        }
        if (v.verified) {
            auto *verified = new marketingui::TintLabel(QStringLiteral("✓ Verified"), green, tint12);
            verified->setObjectName(QStringLiteral("verifiedBadge"));
            badges->addWidget(verified);
        }
        badges->addStretch(1);
        texts->addLayout(badges);
    }
    top->addLayout(texts, 1);
    layout->addLayout(top);

    // A listing with nothing to call, write to or open ends here without a button row. Anything
    // added further down would be missing from such cards.
    const QStringList actions = v.actions();
    if (actions.isEmpty())
        return;
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The last branch takes every name other than "call" and "whatsapp" for the website, so a new
    // action needs a branch of its own ahead of it.
    for (const QString &action : actions) {
        QPushButton *button = nullptr;
        if (action == QLatin1String("call")) {
            button = new QPushButton(QStringLiteral("📞 Call"));
            button->setProperty("listingAction", QStringLiteral("filled"));
            const QString phone = v.phone;
            connect(button, &QPushButton::clicked, this, [phone] { (void)launchCall(phone); });
        } else if (action == QLatin1String("whatsapp")) {
            button = new QPushButton(QStringLiteral("💬 WhatsApp"));
            button->setProperty("listingAction", QStringLiteral("outlined"));
            const QString number = v.whatsapp;
            // The message is put together now, with the card, and not at the click.
            const QString message = v.whatsappMessage();
            connect(button, &QPushButton::clicked, this, [number, message] { (void)launchWhatsApp(number, message); });
        } else {
            button = new QPushButton(QStringLiteral("🌐 Website"));
            button->setProperty("listingAction", QStringLiteral("outlined"));
            const QString site = v.website;
            // QUrl::fromUserInput also accepts a site written without a scheme and adds http in
            // front.
            connect(button, &QPushButton::clicked, this, [site] {
                (void)platform::launcher().open(QUrl::fromUserInput(site));
            });
        }
        // The object name is derived from the action: "call" gives "callListingButton".
        button->setObjectName(action + QStringLiteral("ListingButton"));
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button, 1);
    }
    layout->addLayout(buttons);
}
