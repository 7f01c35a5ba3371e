/*
 * Picks the marketing screen to build by comparing the tile's title exactly, case included, so a
 * tile's wording and the string tested here have to change together. The same args go to whichever
 * screen is made. No parent is passed, so the widget is the caller's to place or delete.
 */
#include "features/marketing/marketing_pages.h"

#include "core/router/router.h"
#include "features/marketing/business_page_screen.h"
#include "features/marketing/content_generator_screen.h"
#include "features/marketing/leads_screen.h"
#include "features/marketing/marketing_calendar_screen.h"
#include "features/marketing/marketing_onboarding_screen.h"

namespace marketing {

QWidget *makePage(const QString &title, const ScreenArgs &args)
{
    if (title == QLatin1String("My Tovra Business"))
        return new MyBusinessPageScreen(args);
    if (title == QLatin1String("Leads"))
        return new LeadsScreen(args);
    if (title == QLatin1String("Create a Post"))
        return new ContentGeneratorScreen(args);
    if (title == QLatin1String("Marketing Calendar"))
        return new MarketingCalendarScreen(args);
    if (title == QLatin1String("Business Profile & Socials"))
        return new MarketingOnboardingScreen(args);
    if (title == QLatin1String("Get Help Setting Up"))
        return new MarketingServiceRequestScreen(args);
    return nullptr;
}

} // namespace marketing
