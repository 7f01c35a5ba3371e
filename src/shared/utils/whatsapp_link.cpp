#include "shared/utils/whatsapp_link.h"

#include <QByteArray>

namespace {

const QString kChatHost = QStringLiteral("https://wa.me/");
const QString kCountryCode = QStringLiteral("234");
// A Nigerian number is ten digits after its trunk 0; with the country code
// in front it is thirteen.
constexpr int kNationalDigits = 10;

} // namespace

namespace whatsapp {

QString internationalNumber(const QString &phone)
{
    QString digits;
    digits.reserve(phone.size());
    for (const QChar c : phone) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    if (digits.startsWith(kCountryCode) && digits.size() > kNationalDigits) {
        // "+234 0803 ...": the trunk 0 has no place after the country code.
        if (digits.at(kCountryCode.size()) == QLatin1Char('0'))
            digits.remove(kCountryCode.size(), 1);
        return digits;
    }
    if (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    return kCountryCode + digits;
}

QUrl chatLink(const QString &phone, const QString &message)
{
    // encodeURIComponent: everything but letters, digits and - _ . ! ~ * ' ( )
    const QByteArray text = QUrl::toPercentEncoding(message, QByteArrayLiteral("!~*'()"));
    return QUrl(kChatHost + internationalNumber(phone) + QStringLiteral("?text=") + QString::fromLatin1(text),
                QUrl::StrictMode);
}

QUrl directLink(const QString &phone)
{
    return QUrl(kChatHost + internationalNumber(phone), QUrl::StrictMode);
}

QUrl telephoneLink(const QString &phone)
{
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    url.setPath(phone);
    return url;
}

} // namespace whatsapp
