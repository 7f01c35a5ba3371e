#pragma once

#include <QtGlobal>

class DateTime;
class FakeService;
class QString;

// A demo record's time: `secsIntoDay` after the start of the day
// `daysAgo` days before `now`. Today's times are put at the same share of
// the part of today gone by, so today's records have all happened and keep
// their order, whenever the demo is made.
DateTime demoTime(const DateTime &now, int daysAgo, qint64 secsIntoDay);

// Fills the demo business of a development service with what a new user
// needs to try the application: a shop with stock in batches (and a few
// phones sold unit by unit), categories and units, customers (one of them
// owing), a cashier, and a few days of sales with their income and some
// expenses. `ownerId` is the owner account made by seedDemoBusiness.
void seedDemoRecords(FakeService &service, const QString &ownerId);

// Each area's own demo records, added after the shop's (support/demo_<area>.cpp),
// reading the shop's records from `service` where they need them.
void seedDemoReturns(FakeService &service, const QString &ownerId);   // returned goods and an exchange to look back on
void seedDemoWarehouse(FakeService &service, const QString &ownerId);   // a warehouse with stock, a shipment on its way to the shop and stock events
void seedDemoCustomers(FakeService &service, const QString &ownerId);   // promotions, invoices and payments
void seedDemoAccounts(FakeService &service, const QString &ownerId);   // expense heads, more expenses and suppliers
void seedDemoAgentDesk(FakeService &service, const QString &ownerId);   // the agent desk: its settings, options, a closed day and transactions
void seedDemoStaff(FakeService &service, const QString &ownerId);   // staff with logins and positions, employees, a paid payroll and students
void seedDemoProduction(FakeService &service, const QString &ownerId);   // raw materials, a recipe and production runs
void seedDemoRestaurant(FakeService &service, const QString &ownerId);   // nothing: the shop is not a restaurant

// The restaurant demo (the development service's "--demo restaurant"), over
// the business seedDemoBusiness made: a restaurant in the advanced menu mode
// with its kitchen, raw materials, dishes with recipes, drinks, combos and a
// dish served from the pot with its menu batches; it ends with
// seedDemoRestaurantDay.
void seedDemoRestaurantBusiness(FakeService &service, const QString &ownerId);
// The restaurant's day: its lines and open table tabs (support/demo_restaurant_day.cpp).
void seedDemoRestaurantDay(FakeService &service, const QString &ownerId);
void seedDemoMarketing(FakeService &service, const QString &ownerId);   // the marketing profile, leads, templates, a posting plan and marketplace listings
