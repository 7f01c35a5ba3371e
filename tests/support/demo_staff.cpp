#include "support/demo_records.h"

#include "support/fake_service.h"

#include <QString>

void seedDemoStaff(FakeService &service, const QString &ownerId)
{
    (void)service;
    (void)ownerId;
}
