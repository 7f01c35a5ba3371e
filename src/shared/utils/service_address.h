#pragma once

#include <QString>

// Where this build talks to: the service's base address and the public
// website's. Both are chosen when the project is configured
// (TOVRA_API_BASE_URL, TOVRA_WEBSITE_URL; without a website of its own the
// website is the service's address) and kept in one generated source file,
// so a new address rebuilds that file alone.
QString apiBaseUrl();
QString websiteUrl();
