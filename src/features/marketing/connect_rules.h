#pragma once

// The marketplace's rules without widgets: the category styles, what a
// listing's card shows, and the conversation sent to the marketplace chat.

#include <QJsonObject>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <optional>

namespace connectrules {

struct CategoryStyle
{
    QString icon; // an emoji
    QRgb colour;
};

struct Category
{
    QString name; // as the service names it
    CategoryStyle style;
};

// The eleven categories in the order of the category row.
const QList<Category> &categories();
// The style of a category named exactly so, else the storefront in indigo.
CategoryStyle styleForCategory(const QString &category);

// What a listing's card shows. Values of another kind than expected count
// as absent.
struct ListingView
{
    QString name;
    QString categoryLine; // the category, and " · " and the trade tag
    QString city;
    std::optional<QString> distance; // "2.4 km"
    bool claimed = false;             // only for the value true
    bool verified = false;
    QString phone;
    QString whatsapp;
    QString website;
    QString photoUrl;
    CategoryStyle style;
    // The buttons in order: "call", "whatsapp", "website", each only with its value.
    QStringList actions() const;
    // The WhatsApp message: "Hi <name>, I found you on Tovra Connect."
    QString whatsappMessage() const;
};
ListingView listingView(const QJsonObject &listing);

// "<n> found nearby".
QString foundLine(int count);

struct ChatMessage
{
    QString role; // "user" or "assistant"
    QString content;
    QList<QJsonObject> listings;
};

inline const QString chatOpening =
    QStringLiteral("Hi! I can help you find real businesses and services nearby. What are you looking for?");
inline const QString chatNotUnderstood = QStringLiteral("Sorry, I didn't quite catch that — could you try again?");
inline const QString chatUnreachable =
    QStringLiteral("Sorry, I couldn't reach the server. Check your connection and try again.");

// The conversation as the chat sends it: each message's role and content.
QList<QJsonObject> chatRequestMessages(const QList<ChatMessage> &conversation);
// The four starter questions with their icons.
const QList<std::pair<QString, QString>> &starterQuestions();

} // namespace connectrules
