#pragma once

// The addresses that reach a person outside the application: WhatsApp's
// click-to-chat link (with or without a message ready to send) and the
// telephone link. Pure functions; the screens open them through
// platform::launcher().
//
//     platform::launcher().open(whatsapp::chatLink(customer.phone, message));

#include <QString>
#include <QUrl>

namespace whatsapp {

// The number in international form as WhatsApp wants it: digits only, one
// leading 0 dropped and 234 in front ("0803 111 2222" -> "2348031112222");
// a number already written with 234 (or +234) gets no second 234.
QString internationalNumber(const QString &phone);

// https://wa.me/<international number>?text=<message, URI-encoded>; an empty
// message still gives "?text=".
QUrl chatLink(const QString &phone, const QString &message);

// https://wa.me/<international number>, without a message.
QUrl directLink(const QString &phone);

// tel:<phone as written>, spaces and other characters a path does not
// allow percent-encoded.
QUrl telephoneLink(const QString &phone);

} // namespace whatsapp
