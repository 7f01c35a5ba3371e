#include "support/demo_records.h"

#include "support/fake_service.h"

#include "shared/utils/date_time.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace {

// The staff list's logins: the shop's cashier and the warehouse's
// storekeeper are there already; a position built from the Sales group and
// the reports waits to be given to one of them.
void seedDemoStaffLogins(FakeService &service)
{
    const QString created = nowLocal().addDays(-30).toIso();
    service.addToCollection(QStringLiteral("/api/staff/positions/"),
                            QJsonObject{{QStringLiteral("id"), QStringLiteral("demo-position-1")},
                                        {QStringLiteral("name"), QStringLiteral("Shift Supervisor")},
                                        {QStringLiteral("permissions"),
                                         QJsonArray{QStringLiteral("void_sale"),
                                                    QStringLiteral("override_checkout_price"),
                                                    QStringLiteral("process_returns"),
                                                    QStringLiteral("view_reports")}},
                                        {QStringLiteral("created_at"), created},
                                        {QStringLiteral("updated_at"), created}});
}

} // namespace

void seedDemoStaff(FakeService &service, const QString &ownerId)
{
    (void)ownerId;
    seedDemoStaffLogins(service);
}
