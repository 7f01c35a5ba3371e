#pragma once

// The rules of the content generator without its widgets: the template
// categories, filling a template's placeholders, the discount badge, the
// post recorded for each use of a result and the words of a refused video.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace contentrules {

struct TemplateCategory
{
    QString key;
    QString label;
    QString emoji;
};

// new_product, discount, restock, festival, weekend, appreciation.
const QList<TemplateCategory> &categories();

// The template's body with {business_name}, {product_name},
// {discount_percent} and {festival_name} replaced everywhere by the texts
// as given (an empty text leaves nothing in their place).
QString fillTemplate(const QString &body, const QString &businessName, const QString &product,
                     const QString &discount, const QString &festival);

// "-20%" for 20, 20% or -20: every % and - removed, trimmed, then "-" and "%".
QString discountBadge(const QString &discount);

// The post recorded on the service when a result is used through `channel`
// (copy_text, native_share, saved, native_share_video, saved_video).
QJsonObject postBody(const std::optional<QString> &templateId, const QString &caption, bool aiGenerated,
                     const QString &flyerUrl, const QString &channel);

// The toast of a video the service refused with `status` and `body`.
QString videoRefusedText(int status, const QJsonValue &body);

// The extension a downloaded flyer is saved with, from what its bytes hold:
// "png", "jpg", "webp" or "gif"; "png" for anything else.
QString imageExtension(const QByteArray &bytes);

// The toast of a saved result, with where it went:
// "Flyer saved in /home/ada/Documents as tovra_flyer_1.png".
QString savedText(bool video, const QString &path);

} // namespace contentrules
