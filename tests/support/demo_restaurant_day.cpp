#include "support/demo_records.h"

#include "support/fake_service.h"

#include <QString>

// Stand-in until the restaurant day has demo records of its own.
void seedDemoRestaurantDay(FakeService &service, const QString &ownerId)
{
    (void)service;
    (void)ownerId;
}
