#pragma once

class FakeService;
class QString;

// Fills the demo business of a development service with what a new user
// needs to try the application: a shop with stock in batches (and a few
// phones sold unit by unit), categories and units, customers (one of them
// owing), a cashier, and a few days of sales with their income and some
// expenses. `ownerId` is the owner account made by seedDemoBusiness.
void seedDemoRecords(FakeService &service, const QString &ownerId);
