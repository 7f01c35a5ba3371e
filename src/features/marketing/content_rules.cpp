/*
 * Holds the wording and data rules of the post screen as plain functions that keep no state and
 * touch no widget, so each result depends on the arguments alone. The screen calls them to fill
 * captions and badges, to build the post it records, and to word what it tells the user.
 */
#include "features/marketing/content_rules.h"
#include "shared/utils/money_file_text.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace contentrules {

// Made once, on the first call. The keys must equal the category of the templates, and the screen
// also relies on "new_product" as its starting choice and on "discount" for the badge.
const QList<TemplateCategory> &categories()
{
    static const QList<TemplateCategory> list{
        {"new_product", "New Product", "🆕"},   {"discount", "Discount", "🏷️"},
        {"restock", "Restock Alert", "📦"},      {"festival", "Festival Promo", "🎉"},
        {"weekend", "Weekend Special", "🌤️"},    {"appreciation", "Customer Appreciation", "🙏"},
    };
    return list;
}

// "{discount_percent}% off {product_name}" with 20 and Indomie gives "20% off Indomie". An empty
// value removes its placeholder; an unknown placeholder stays as written.
QString fillTemplate(const QString &body, const QString &businessName, const QString &product,
                     const QString &discount, const QString &festival)
{
    QString text = body;
    text.replace(QLatin1String("{business_name}"), businessName);
    text.replace(QLatin1String("{product_name}"), product);
    text.replace(QLatin1String("{discount_percent}"), discount);
    text.replace(QLatin1String("{festival_name}"), festival);
    return text;
}

// "20", "20%" and "-20%" all give "-20%". Empty input would give "-%", so callers check for it
// first.
QString discountBadge(const QString &discount)
{
    QString digits = discount;
    digits.remove(QLatin1Char('%'));
    digits.remove(QLatin1Char('-'));
    return QLatin1Char('-') + digits.trimmed() + QLatin1Char('%');
}

QJsonObject postBody(const std::optional<QString> &templateId, const QString &caption, bool aiGenerated,
                     const QString &flyerUrl, const QString &channel)
{
    // Without a template the key is still sent, with a JSON null.
    return QJsonObject{{QStringLiteral("template_id"), templateId ? QJsonValue(*templateId) : QJsonValue()},
                       {QStringLiteral("content"), caption.trimmed()},
                       {QStringLiteral("ai_generated"), aiGenerated},
                       {QStringLiteral("image_url"), flyerUrl},
                       {QStringLiteral("status"), QStringLiteral("shared")},
                       {QStringLiteral("shared_to"), QJsonArray{channel}}};
}

QString videoRefusedText(int status, const QJsonValue &body)
{
    QString text = QStringLiteral("Video failed (") + QString::number(status);
    if (body.isObject()) {
        const QJsonObject o = body.toObject();
        // "reason" wins over "error" whenever it is present. Status 500 with the reason "busy"
        // starts the text with "Video failed (500: busy)".
        const QJsonValue reason = o.contains(QLatin1String("reason")) ? o.value(QLatin1String("reason"))
                                                                      : o.value(QLatin1String("error"));
        if (reason.isString())
            text += QStringLiteral(": ") + reason.toString();
        else if (!reason.isUndefined() && !reason.isNull())
            text += QStringLiteral(": ") + reason.toVariant().toString();
    }
    return text + QStringLiteral("). You can still share the flyer image.");
}

QString imageExtension(const QByteArray &bytes)
{
    if (bytes.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n")))
        return QStringLiteral("png");
    if (bytes.startsWith(QByteArrayLiteral("\xff\xd8\xff")))
        return QStringLiteral("jpg");
    // A WebP file has its size in bytes 4 to 7, between the two marks, so the second is looked for
    // at byte 8.
    if (bytes.startsWith(QByteArrayLiteral("RIFF")) && bytes.mid(8, 4) == QByteArrayLiteral("WEBP"))
        return QStringLiteral("webp");
    if (bytes.startsWith(QByteArrayLiteral("GIF87a")) || bytes.startsWith(QByteArrayLiteral("GIF89a")))
        return QStringLiteral("gif");
    // Unknown or empty content is named "png", so the file always has an extension.
    return QStringLiteral("png");
}

QString savedText(bool video, const QString &path)
{
    return savedInText(video ? QStringLiteral("Video") : QStringLiteral("Flyer"), path);
}

} // namespace contentrules
