/*
 * Builds a WhatsApp or telephone link for a number and passes it to the platform launcher, with an
 * exception on the way reported as false.
 */
#include "features/customers/contact_links.h"

#include "core/widgets/platform_services.h"
#include "shared/utils/whatsapp_link.h"

#include <QUrl>

bool launchWhatsApp(const QString &phone, const QString &message)
{
    try {
        return platform::launcher().open(whatsapp::chatLink(phone, message));
    } catch (...) {
        return false;
    }
}

bool launchCall(const QString &phone)
{
    try {
        return platform::launcher().open(whatsapp::telephoneLink(phone));
    } catch (...) {
        return false;
    }
}
