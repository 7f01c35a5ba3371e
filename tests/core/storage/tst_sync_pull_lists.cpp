#include "core/storage/app_database.h"
#include "core/storage/sync_result.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/employee.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/menu.h"
#include "shared/models/payslip.h"
#include "shared/models/production_batch.h"
#include "shared/models/sale.h"
#include "shared/models/student.h"
#include "shared/utils/helpers.h"
#include "support/demo_records.h"
#include "support/store_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>
#include <memory>

// Two computers of one business on one service, each restored in the
// morning: what one records in the lists a pull once left to the restore
// (services, combos, recipes, suppliers, employees, students, debtors, day
// lines, payslips, production runs, proformas, returns) reaches the
// other with its pulls.

namespace {

// The pulls within which a list reaches the other computer: the lists read
// every pull, and those read every third.
constexpr int kEveryPull = 1;
constexpr int kEveryThirdPull = 3;

// Records one thing on a computer through its store; the id of the row it
// wrote in the list's table.
using Record = std::function<QString(AppDatabase &, const QString &bizId, const QString &ownerId)>;

struct TwoComputers
{
    StoreFixture f;
    QTemporaryDir otherDir;
    std::unique_ptr<AppDatabase> second;

    TwoComputers()
    {
        seedDemoRecords(f.fake, f.ownerId);
        second = std::make_unique<AppDatabase>(otherDir.filePath(QStringLiteral("tovra.db")));
        second->setApiClient(f.api.get());
    }

    AppDatabase &first() { return *f.db; }

    bool restoreBoth()
    {
        const Business business = Business::fromJson(f.fake.business());
        const AppUser user = f.restoringOwner();
        return waitTask(first().restoreFromCloud(business, user)).isEmpty()
            && waitTask(second->restoreFromCloud(business, user)).isEmpty();
    }

    AppDatabase::PullResult pullSecond() { return waitTask(second->pullRecentChanges(f.bizId)); }

    // Pulls on the second computer until `arrived` holds, at most `pulls`
    // times; the pulls it took, or 0 when it never held.
    int pullUntil(const std::function<bool()> &arrived, int pulls)
    {
        for (int pull = 1; pull <= pulls; ++pull) {
            if (!pullSecond().complete)
                return 0;
            if (arrived())
                return pull;
        }
        return 0;
    }

    // Everything the first computer recorded has reached the service.
    bool firstSent()
    {
        return f.waitForBackground() && waitTask(first().retryPendingSync(f.bizId)).errors.isEmpty()
            && first().getPendingSyncCount(f.bizId) == 0;
    }
};

// The row as JSON text, without the columns named.
QString rowText(AppDatabase &db, const QString &table, const QString &column, const QString &value,
                const QStringList &ignored)
{
    AppDatabaseTestAccess sql(db);
    const std::optional<QJsonObject> found =
        sql.selectOne(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, column), {value});
    if (!found)
        return QString();
    QJsonObject row = *found;
    for (const QString &name : ignored)
        row.remove(name);
    return QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact));
}

QVariant valueOf(AppDatabase &db, const QString &table, const QString &id, const QString &column)
{
    return AppDatabaseTestAccess(db).scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(column, table), {id});
}

bool holds(AppDatabase &db, const QString &table, const QString &id)
{
    return valueOf(db, table, id, QStringLiteral("id")).isValid();
}

Service newService(const QString &bizId)
{
    Service service;
    service.id = generateId();
    service.bizId = bizId;
    service.name = QStringLiteral("Pepper Soup");
    service.category = QStringLiteral("Soups");
    service.price = 2500;
    service.createdAt = nowLocal();
    return service;
}

Combo newCombo(const QString &bizId)
{
    Combo combo;
    combo.id = generateId();
    combo.bizId = bizId;
    combo.name = QStringLiteral("Rice & Water");
    combo.price = 2100;
    ComboComponent part;
    part.itemId = QStringLiteral("demo-item-1");
    part.name = QStringLiteral("Indomie Chicken 70g");
    part.qty = 2;
    combo.components = {part};
    combo.createdAt = nowLocal();
    return combo;
}

Supplier newSupplier(const QString &bizId)
{
    Supplier supplier;
    supplier.id = generateId();
    supplier.bizId = bizId;
    supplier.name = QStringLiteral("Kola Foods");
    supplier.phone = QStringLiteral("08031112222");
    supplier.items = QStringLiteral("Rice, beans");
    supplier.createdAt = nowLocal();
    return supplier;
}

Student newStudent(const QString &bizId)
{
    Student student;
    student.id = generateId();
    student.bizId = bizId;
    student.name = QStringLiteral("Ada Obi");
    student.program = QStringLiteral("Baking");
    student.totalFee = 50000;
    student.startDate = nowLocal();
    student.createdAt = nowLocal();
    student.updatedAt = student.createdAt;
    return student;
}

Employee newEmployee(const QString &bizId)
{
    Employee employee;
    employee.id = generateId();
    employee.bizId = bizId;
    employee.name = QStringLiteral("Emeka Nwosu");
    employee.position = QStringLiteral("Cook");
    employee.dateJoined = nowLocal();
    employee.basicSalary = 47000;
    employee.createdAt = nowLocal();
    employee.updatedAt = employee.createdAt;
    return employee;
}

ProductionBatch pendingRun(AppDatabase &db, const QString &ownerId)
{
    // Garri from two kilos of cassava flour, its output still to come.
    const std::optional<InventoryItem> finished = db.getInventoryItemById(QStringLiteral("demo-production-item-4"));
    const std::optional<InventoryItem> flour = db.getInventoryItemById(QStringLiteral("demo-production-item-1"));
    if (!finished || !flour)
        throw std::runtime_error("no demo production items");
    return db.produceBatch(*finished, QStringLiteral("demo-location-1"), {{*flour, 2.0}}, QStringLiteral("Morning batch"),
                           ownerId, 0, QStringLiteral("Demo Owner"));
}

} // namespace

class TestSyncPullLists : public QObject
{
    Q_OBJECT

private slots:
    // What the first computer records in each list is on the second after
    // its pulls, as the first holds it (only the push mark and the time of
    // the service's last change to it may differ): within one pull for the
    // lists read every pull, within three for those read every third. None
    // of those lists is asked for with a "since" the service does not take.
    void recordedListReachesOtherComputer_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Record>("record");
        QTest::addColumn<int>("pulls");
        // The row is found by this column (a device return gets the
        // service's own id and time).
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("apart");

        const QStringList plain{QStringLiteral("synced"), QStringLiteral("updated_at")};
        QTest::newRow("services") << "services" << "/api/inventory/services/"
                                  << Record([](AppDatabase &db, const QString &biz, const QString &) {
                                         const Service service = newService(biz);
                                         db.upsertService(service);
                                         return service.id;
                                     })
                                  << kEveryPull << "id" << plain;
        QTest::newRow("combos") << "combos" << "/api/restaurant/combos/"
                                << Record([](AppDatabase &db, const QString &biz, const QString &) {
                                       const Combo combo = newCombo(biz);
                                       db.upsertCombo(combo);
                                       return combo.id;
                                   })
                                << kEveryPull << "id" << plain;
        QTest::newRow("dish recipes") << "dish_recipes" << "/api/restaurant/dish-recipes/"
                                      << Record([](AppDatabase &db, const QString &biz, const QString &) {
                                             DishRecipe recipe;
                                             recipe.id = generateId();
                                             recipe.bizId = biz;
                                             recipe.finishedItemId = QStringLiteral("demo-item-1");
                                             recipe.finishedItemName = QStringLiteral("Indomie Chicken 70g");
                                             recipe.createdAt = nowLocal();
                                             recipe.updatedAt = recipe.createdAt;
                                             db.upsertDishRecipe(recipe);
                                             return recipe.id;
                                         })
                                      << kEveryPull << "id" << plain;
        QTest::newRow("suppliers") << "suppliers" << "/api/finance/suppliers/"
                                   << Record([](AppDatabase &db, const QString &biz, const QString &) {
                                          const Supplier supplier = newSupplier(biz);
                                          db.upsertSupplier(supplier);
                                          return supplier.id;
                                      })
                                   << kEveryPull << "id" << plain;
        QTest::newRow("employees") << "employees" << "/api/payroll/employees/"
                                   << Record([](AppDatabase &db, const QString &biz, const QString &) {
                                          const Employee employee = newEmployee(biz);
                                          db.upsertEmployee(employee);
                                          return employee.id;
                                      })
                                   << kEveryPull << "id" << plain;
        QTest::newRow("students") << "students" << "/api/students/"
                                  << Record([](AppDatabase &db, const QString &biz, const QString &) {
                                         const Student student = newStudent(biz);
                                         db.upsertStudent(student);
                                         return student.id;
                                     })
                                  << kEveryPull << "id" << plain;
        QTest::newRow("debtors") << "debtors" << "/api/credit/"
                                 << Record([](AppDatabase &db, const QString &biz, const QString &) {
                                        // Only the retry queue pushes a debtor (a file from an older build).
                                        const QString id = generateId();
                                        const QString now = nowLocal().toIso();
                                        AppDatabaseTestAccess(db).exec(
                                            QStringLiteral("INSERT INTO debtors (id, biz_id, name, phone, total_owed, "
                                                           "note, payments, synced, created_at, updated_at) VALUES "
                                                           "(?, ?, 'Bola', '08035556666', 4500, 'Rice on credit', "
                                                           "'[]', 0, ?, ?)"),
                                            {id, biz, now, now});
                                        return id;
                                    })
                                 << kEveryPull << "id" << plain;
        QTest::newRow("day lines, opened and closed")
            << "restaurant_day_lines" << "/api/restaurant/day-lines/"
            << Record([](AppDatabase &db, const QString &biz, const QString &owner) {
                   DayLine line;
                   line.id = generateId();
                   line.bizId = biz;
                   line.itemId = QStringLiteral("demo-item-1");
                   line.itemName = QStringLiteral("Indomie Chicken 70g");
                   line.businessDate = nowLocal();
                   line.openedQty = 7;
                   line.carriedOver = true;
                   line.staffId = owner;
                   line.staffName = QStringLiteral("Demo Owner");
                   line.openedAt = nowLocal();
                   db.openDayLine(line);
                   db.closeDayLine(line, true, 3);
                   return line.id;
               })
            << kEveryThirdPull << "id" << plain;
        QTest::newRow("payslips, paid") << "payslips" << "/api/payroll/payslips/"
                                        << Record([](AppDatabase &db, const QString &biz, const QString &) {
                                               const Employee employee = newEmployee(biz);
                                               db.upsertEmployee(employee);
                                               const Payslip slip = db.generatePayslip(employee, biz);
                                               db.confirmPayslipPaid(slip, employee);
                                               return slip.id;
                                           })
                                        << kEveryThirdPull << "id" << plain;
        QTest::newRow("production runs") << "production_batches" << "/api/production/batches/"
                                         << Record([](AppDatabase &db, const QString &, const QString &owner) {
                                                return pendingRun(db, owner).id;
                                            })
                                         << kEveryThirdPull << "id" << plain;
        QTest::newRow("proformas") << "proforma_invoices" << "/api/proforma/"
                                   << Record([](AppDatabase &db, const QString &biz, const QString &) {
                                          ProformaInvoice proforma;
                                          proforma.id = generateId();
                                          proforma.bizId = biz;
                                          proforma.ref = QStringLiteral("PF-0042");
                                          proforma.customerName = QStringLiteral("Ada Obi");
                                          proforma.items = {ProformaItem{QStringLiteral("Rice 50kg"), 2, 68000}};
                                          proforma.validUntil = nowLocal().addDays(7);
                                          proforma.createdAt = nowLocal();
                                          db.addProforma(proforma);
                                          return proforma.id;
                                      })
                                   << kEveryThirdPull << "id" << plain;
        QTest::newRow("device returns")
            << "device_returns" << "/api/inventory/returns/"
            << Record([](AppDatabase &db, const QString &, const QString &owner) {
                   AppDatabase::DeviceReturnRequest refund;
                   refund.kind = QStringLiteral("refund");
                   refund.itemId = QStringLiteral("demo-item-9");
                   refund.saleId = QStringLiteral("demo-sale-r-1");
                   refund.unitId = QStringLiteral("demo-device-unit-r-1");
                   refund.reason = QStringLiteral("Screen flickers");
                   refund.staffId = owner;
                   refund.staffName = QStringLiteral("Demo Owner");
                   refund.refundAmount = 215000;
                   db.processReturn(refund);
                   return refund.unitId;
               })
            << kEveryThirdPull << "original_unit_id"
            // The service stamps its own time; the computer that took the
            // return keeps its own.
            << (plain + QStringList{QStringLiteral("created_at")});
        QTest::newRow("product returns")
            << "product_returns" << "/api/inventory/product-returns/"
            << Record([](AppDatabase &db, const QString &biz, const QString &owner) {
                   const std::optional<Sale> sale = db.findSale(QStringLiteral("demo-sale-1"));
                   if (!sale || sale->items.isEmpty())
                       throw std::runtime_error("no demo sale");
                   AppDatabase::ProductReturnRequest r;
                   r.bizId = biz;
                   r.itemId = sale->items.first().id;
                   r.itemName = sale->items.first().name;
                   r.saleId = sale->id;
                   r.lineIndex = 0;
                   r.qty = 1;
                   r.reason = QStringLiteral("Damaged pack");
                   r.staffId = owner;
                   r.staffName = QStringLiteral("Demo Owner");
                   r.refundAmount = sale->items.first().price;
                   db.recordProductReturn(r);
                   return AppDatabaseTestAccess(db)
                       .scalar(QStringLiteral("SELECT id FROM product_returns ORDER BY created_at DESC LIMIT 1"))
                       .toString();
               })
            << kEveryThirdPull << "id" << (plain + QStringList{QStringLiteral("created_at")});
    }

    void recordedListReachesOtherComputer()
    {
        QFETCH(QString, table);
        QFETCH(QString, path);
        QFETCH(Record, record);
        QFETCH(int, pulls);
        QFETCH(QString, key);
        QFETCH(QStringList, apart);

        TwoComputers two;
        QVERIFY(two.restoreBoth());
        QVERIFY(two.pullSecond().complete); // its first pull of the day reads every list
        const QString id = record(two.first(), two.f.bizId, two.f.ownerId);
        QVERIFY(two.firstSent());
        // The first computer's own pull gives it what the service stamps
        // itself (a creation time the push does not carry).
        QVERIFY(waitTask(two.first().pullRecentChanges(two.f.bizId)).complete);
        const QString recorded = rowText(two.first(), table, key, id, apart);
        QVERIFY(!recorded.isEmpty());

        two.f.fake.clearRequests();
        const int took = two.pullUntil(
            [&] { return rowText(*two.second, table, key, id, apart) == recorded; }, kEveryThirdPull);
        QVERIFY2(took > 0, qPrintable(QStringLiteral("here: %1\nthere: %2")
                                          .arg(recorded, rowText(*two.second, table, key, id, apart))));
        QVERIFY2(took <= pulls, qPrintable(QStringLiteral("arrived with pull %1").arg(took)));
        QVERIFY(!two.f.fake.requestsTo(path, "GET").isEmpty());
        for (const FakeService::Request &request : two.f.fake.requestsTo(path, "GET"))
            QVERIFY2(!request.queryValue(QStringLiteral("since")), qPrintable(request.query));
    }

    // A row the second computer changed whose push has not gone keeps its
    // change through the pulls, whatever the first computer did to it; it
    // goes out with the next retry.
    void rowWaitingForItsPushIsKept_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("path");
        QTest::newRow("students") << "students" << "/api/students/";
        QTest::newRow("employees") << "employees" << "/api/payroll/employees/";
        QTest::newRow("services") << "services" << "/api/inventory/services/";
    }

    void rowWaitingForItsPushIsKept()
    {
        QFETCH(QString, table);
        QFETCH(QString, path);

        TwoComputers two;
        QVERIFY(two.restoreBoth());
        const QString &biz = two.f.bizId;
        // Each computer saves the record under its own name; the second's
        // push fails.
        const auto save = [&](AppDatabase &db, const QString &name, const QString &id) {
            if (table == QLatin1String("students")) {
                Student student = newStudent(biz);
                student.id = id;
                student.name = name;
                db.upsertStudent(student);
            } else if (table == QLatin1String("employees")) {
                Employee employee = newEmployee(biz);
                employee.id = id;
                employee.name = name;
                db.upsertEmployee(employee);
            } else {
                Service service = newService(biz);
                service.id = id;
                service.name = name;
                db.upsertService(service);
            }
        };
        const QString id = generateId();
        save(two.first(), QStringLiteral("From the first"), id);
        QVERIFY(two.firstSent());
        for (int pull = 0; pull < kEveryThirdPull; ++pull)
            QVERIFY(two.pullSecond().complete);
        QCOMPARE(valueOf(*two.second, table, id, QStringLiteral("name")).toString(), QStringLiteral("From the first"));

        FakeService::Reply failure;
        failure.status = 503;
        two.f.fake.scriptReply(path, failure, -1, "POST");
        save(*two.second, QStringLiteral("From the second"), id);
        QVERIFY(two.f.waitForBackground());
        save(two.first(), QStringLiteral("From the first again"), id);
        QVERIFY(two.f.waitForBackground());
        two.f.fake.clearScripts();
        QVERIFY(waitTask(two.first().retryPendingSync(biz)).errors.isEmpty());

        for (int pull = 0; pull < kEveryThirdPull; ++pull)
            QVERIFY(two.pullSecond().complete);
        QCOMPARE(valueOf(*two.second, table, id, QStringLiteral("name")).toString(), QStringLiteral("From the second"));
        QCOMPARE(valueOf(*two.second, table, id, QStringLiteral("synced")).toInt(), 0);
        QVERIFY(waitTask(two.second->retryPendingSync(biz)).errors.isEmpty());
        QCOMPARE(valueOf(*two.second, table, id, QStringLiteral("synced")).toInt(), 1);
    }

    // A record removed on one computer goes from the other with its pulls,
    // once two whole reads of the service's list in a row leave it out; a
    // row the other computer has not sent yet stays, and a removal still on
    // its way does not bring the record back.
    void removedAtServiceGoes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("pulls");
        QTest::newRow("suppliers") << "suppliers" << "/api/finance/suppliers/" << 2 * kEveryPull;
        QTest::newRow("combos") << "combos" << "/api/restaurant/combos/" << 2 * kEveryPull;
        QTest::newRow("students") << "students" << "/api/students/" << 2 * kEveryPull;
        QTest::newRow("production runs") << "production_batches" << "/api/production/batches/"
                                         << 2 * kEveryThirdPull;
    }

    void removedAtServiceGoes()
    {
        QFETCH(QString, table);
        QFETCH(QString, path);
        QFETCH(int, pulls);

        TwoComputers two;
        QVERIFY(two.restoreBoth());
        const QString &biz = two.f.bizId;
        const QString &owner = two.f.ownerId;
        // Adds one record on `db`; its id.
        const auto add = [&](AppDatabase &db) -> QString {
            if (table == QLatin1String("suppliers")) {
                const Supplier supplier = newSupplier(biz);
                db.upsertSupplier(supplier);
                return supplier.id;
            }
            if (table == QLatin1String("combos")) {
                const Combo combo = newCombo(biz);
                db.upsertCombo(combo);
                return combo.id;
            }
            if (table == QLatin1String("students")) {
                const Student student = newStudent(biz);
                db.upsertStudent(student);
                return student.id;
            }
            return pendingRun(db, owner).id;
        };
        const auto remove = [&](AppDatabase &db, const QString &id) {
            if (table == QLatin1String("suppliers"))
                db.deleteSupplier(id);
            else if (table == QLatin1String("combos"))
                db.deleteCombo(id);
            else if (table == QLatin1String("students"))
                db.deleteStudent(id);
            else
                db.deletePendingProductionBatch(id);
        };

        const QString gone = add(two.first());
        const QString keptHere = add(two.first());
        QVERIFY(two.firstSent());
        for (int pull = 0; pull < kEveryThirdPull; ++pull)
            QVERIFY(two.pullSecond().complete);
        QVERIFY(holds(*two.second, table, gone));
        QVERIFY(holds(*two.second, table, keptHere));

        // The second computer records one of its own that has not reached
        // the service, and removes one whose removal does not go yet.
        FakeService::Reply failure;
        failure.status = 503;
        two.f.fake.scriptReply(path, failure, -1, "POST");
        const QString notSent = add(*two.second);
        QVERIFY(two.f.waitForBackground());
        two.f.fake.clearScripts();
        QCOMPARE(valueOf(*two.second, table, notSent, QStringLiteral("synced")).toInt(), 0);
        two.f.fake.scriptReply(path + keptHere + QLatin1Char('/'), failure, -1, "DELETE");
        remove(*two.second, keptHere);
        QVERIFY(two.f.waitForBackground());
        QVERIFY(!holds(*two.second, table, keptHere));

        remove(two.first(), gone);
        QVERIFY(two.f.waitForBackground());
        QVERIFY(waitTask(two.first().retryPendingSync(biz)).errors.isEmpty());
        const int took = two.pullUntil([&] { return !holds(*two.second, table, gone); }, 2 * kEveryThirdPull);
        QVERIFY(took > 0);
        QVERIFY2(took <= pulls, qPrintable(QStringLiteral("removed with pull %1").arg(took)));
        for (int pull = 0; pull < kEveryThirdPull; ++pull)
            QVERIFY(two.pullSecond().complete);
        QVERIFY(holds(*two.second, table, notSent));
        QVERIFY(!holds(*two.second, table, keptHere));
        QVERIFY(holds(two.first(), table, keptHere));

        // Once the removal goes, the first computer loses the record too.
        two.f.fake.clearScripts();
        QVERIFY(waitTask(two.second->retryPendingSync(biz)).errors.isEmpty());
        QVERIFY(!two.f.fake.requestsTo(path + keptHere + QLatin1Char('/'), "DELETE").isEmpty());
        for (int pull = 0; pull < 2 * kEveryThirdPull; ++pull)
            QVERIFY(waitTask(two.first().pullRecentChanges(biz)).complete);
        QVERIFY(!holds(two.first(), table, keptHere));
    }

    // A supplier list holding an object whose id cannot be read (none, or a
    // number) does not say which row that object stood for: nothing of the
    // list is removed, the pull says the list was not complete, and the
    // lists after it (a student recorded meanwhile) still arrive.
    void anUnreadableObjectRemovesNothing_data()
    {
        QTest::addColumn<QJsonValue>("id"); // undefined: no "id" at all
        QTest::newRow("no id") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("a number as its id") << QJsonValue(4711);
    }
    void anUnreadableObjectRemovesNothing()
    {
        QFETCH(QJsonValue, id);
        TwoComputers two;
        QVERIFY(two.restoreBoth());
        const QString path = QStringLiteral("/api/finance/suppliers/");
        const Supplier kept = newSupplier(two.f.bizId);
        two.first().upsertSupplier(kept);
        QVERIFY(two.firstSent());
        QVERIFY(two.pullUntil([&] { return holds(*two.second, QStringLiteral("suppliers"), kept.id); }, kEveryPull));

        QList<QJsonObject> listed = two.f.fake.collection(path);
        for (QJsonObject &object : listed) {
            if (object.value(QStringLiteral("id")).toString() != kept.id)
                continue;
            if (id.isUndefined())
                object.remove(QStringLiteral("id"));
            else
                object.insert(QStringLiteral("id"), id);
        }
        two.f.fake.setCollection(path, listed);
        const Student student = newStudent(two.f.bizId);
        two.first().upsertStudent(student);
        QVERIFY(two.firstSent());

        for (int pull = 1; pull <= 3; ++pull) {
            const AppDatabase::PullResult result = two.pullSecond();
            QVERIFY(result.ran);
            QVERIFY2(!result.complete, qPrintable(QStringLiteral("pull %1").arg(pull)));
            QCOMPARE(result.incompleteLists, QStringList{QStringLiteral("suppliers")});
            QCOMPARE(result.failures.size(), 1);
            QVERIFY2(result.failures.first().startsWith(QStringLiteral("suppliers ")),
                     qPrintable(result.failures.first()));
            QVERIFY2(holds(*two.second, QStringLiteral("suppliers"), kept.id),
                     qPrintable(QStringLiteral("removed with pull %1").arg(pull)));
            QVERIFY(holds(*two.second, QStringLiteral("students"), student.id));
        }
    }

    // A row that one whole read leaves out stays; the next whole read that
    // leaves it out too removes it. A read that lists it again in between
    // starts the count again.
    void aRowGoesOnlyWhenTwoReadsInARowLeaveItOut()
    {
        TwoComputers two;
        QVERIFY(two.restoreBoth());
        const QString path = QStringLiteral("/api/finance/suppliers/");
        const Supplier row = newSupplier(two.f.bizId);
        two.first().upsertSupplier(row);
        QVERIFY(two.firstSent());
        QVERIFY(two.pullUntil([&] { return holds(*two.second, QStringLiteral("suppliers"), row.id); }, kEveryPull));
        const QList<QJsonObject> withRow = two.f.fake.collection(path);
        QList<QJsonObject> withoutRow = withRow;
        withoutRow.removeIf([&row](const QJsonObject &object) {
            return object.value(QStringLiteral("id")).toString() == row.id;
        });
        QCOMPARE(withoutRow.size(), withRow.size() - 1);

        // Left out, listed again, left out: it stays throughout.
        two.f.fake.setCollection(path, withoutRow);
        QVERIFY(two.pullSecond().complete);
        QVERIFY(holds(*two.second, QStringLiteral("suppliers"), row.id));
        two.f.fake.setCollection(path, withRow);
        QVERIFY(two.pullSecond().complete);
        QVERIFY(holds(*two.second, QStringLiteral("suppliers"), row.id));
        two.f.fake.setCollection(path, withoutRow);
        QVERIFY(two.pullSecond().complete);
        QVERIFY(holds(*two.second, QStringLiteral("suppliers"), row.id));
        // The second read in a row that leaves it out removes it.
        QVERIFY(two.pullSecond().complete);
        QVERIFY(!holds(*two.second, QStringLiteral("suppliers"), row.id));
    }

    // The service's list read in pages while a record on the first page is
    // removed there: the row after the first page moves onto it and the
    // second page no longer holds it. That row, still listed, stays here.
    void aRowShiftedBetweenPagesStays()
    {
        TwoComputers two;
        QVERIFY(two.restoreBoth());
        const QString path = QStringLiteral("/api/finance/suppliers/");
        for (int n = 0; n < 3; ++n)
            two.first().upsertSupplier(newSupplier(two.f.bizId));
        QVERIFY(two.firstSent());
        const QList<QJsonObject> listed = two.f.fake.collection(path);
        QVERIFY(listed.size() >= 3);
        for (const QJsonObject &object : listed)
            QVERIFY(two.pullUntil([&] { return holds(*two.second, QStringLiteral("suppliers"),
                                                     object.value(QStringLiteral("id")).toString()); },
                                  kEveryPull));

        // Page 1 holds the first two; by the time page 2 is read the first
        // was removed at the service, so page 2 starts one further on.
        const qsizetype pageSize = 2;
        const QString shifted = listed.at(pageSize).value(QStringLiteral("id")).toString();
        QJsonArray first;
        for (qsizetype i = 0; i < pageSize; ++i)
            first.append(listed.at(i));
        QJsonArray second;
        for (qsizetype i = pageSize + 1; i < listed.size(); ++i)
            second.append(listed.at(i));
        const QString nextPage = two.f.fake.baseUrl().toString() + path + QStringLiteral("?page=2");
        FakeService::Reply page1;
        page1.body = QJsonObject{{QStringLiteral("count"), listed.size()},
                                 {QStringLiteral("next"), nextPage},
                                 {QStringLiteral("previous"), QJsonValue(QJsonValue::Null)},
                                 {QStringLiteral("results"), first}};
        FakeService::Reply page2;
        page2.body = QJsonObject{{QStringLiteral("count"), listed.size() - 1},
                                 {QStringLiteral("next"), QJsonValue(QJsonValue::Null)},
                                 {QStringLiteral("previous"), QJsonValue(QJsonValue::Null)},
                                 {QStringLiteral("results"), second}};
        two.f.fake.scriptReply(path, page1, 1, "GET");
        two.f.fake.scriptReply(path, page2, 1, "GET");
        QVERIFY(two.pullSecond().complete);
        QCOMPARE(two.f.fake.requestsTo(path, "GET").size() >= 2, true);
        QVERIFY(holds(*two.second, QStringLiteral("suppliers"), shifted));

        // The next reads list it again: it stays for good.
        for (int pull = 0; pull < 3; ++pull)
            QVERIFY(two.pullSecond().complete);
        QVERIFY(holds(*two.second, QStringLiteral("suppliers"), shifted));
    }

    // A list read whole that the service refuses to this account (403) is
    // passed over: the lists after it still arrive, the pull's time moves
    // on, nothing of the refused list is touched here, and the pull says it
    // was not complete. Any other failure still ends the pull there.
    void aListRefusedToTheAccountHoldsNothingBack()
    {
        TwoComputers two;
        QVERIFY(two.restoreBoth());
        const QString employees = QStringLiteral("/api/payroll/employees/");
        const int employeesHere = two.second->getEmployees(two.f.bizId).size();
        QVERIFY(employeesHere > 0);
        const Student student = newStudent(two.f.bizId);
        two.first().upsertStudent(student);
        QVERIFY(two.firstSent());

        FakeService::Reply failure;
        failure.status = 503;
        two.f.fake.scriptReply(employees, failure, -1, "GET");
        QVERIFY(!two.pullSecond().complete);
        QVERIFY(!holds(*two.second, QStringLiteral("students"), student.id));

        FakeService::Reply refusal;
        refusal.status = 403;
        refusal.body = QJsonObject{{"detail", "You do not have permission to perform this action."}};
        two.f.fake.clearScripts();
        two.f.fake.scriptReply(employees, refusal, -1, "GET");
        const auto pulledAt = [&] {
            return AppDatabaseTestAccess(*two.second)
                .scalar(QStringLiteral("SELECT value FROM app_meta WHERE key = 'last_pull_at'"))
                .toString();
        };
        const QString before = pulledAt();
        QVERIFY(!two.pullSecond().complete);
        QVERIFY(holds(*two.second, QStringLiteral("students"), student.id));
        QCOMPARE(two.second->getEmployees(two.f.bizId).size(), employeesHere);
        QVERIFY(pulledAt() != before);
    }

    // As the service, the development and test service filters by "since"
    // only the lists that change all day: a list it gives whole comes
    // whole, whatever the query says.
    void theServiceGivesWholeListsWhole()
    {
        StoreFixture f;
        const QString old = QStringLiteral("2025-01-02T09:00:00.000");
        for (const char *path : {"/api/students/", "/api/finance/income/"}) {
            f.fake.addToCollection(QLatin1String(path), {{"id", "old"}, {"created_at", old}, {"updated_at", old}});
            f.fake.addToCollection(QLatin1String(path), {{"id", "new"}, {"created_at", nowLocal().toIso()}});
        }
        const std::optional<DateTime> since = nowLocal().addDays(-1);
        QList<QList<QJsonObject>> lists;
        std::function<void(qsizetype, QList<QJsonObject>)> arrived = [&lists](qsizetype, QList<QJsonObject> objects) {
            lists << objects;
        };
        waitTask(f.api->readListsOffThread({{QStringLiteral("/api/students/"), since},
                                            {QStringLiteral("/api/finance/income/"), since}},
                                           std::move(arrived)));
        QCOMPARE(lists.size(), 2);
        QCOMPARE(lists.at(0).size(), 2); // whole
        QCOMPARE(lists.at(1).size(), 1); // since
    }

    // The lists read every third pull are not asked for at the pulls
    // between; a pull that could not read them reads them again at the next.
    void listsReadEveryThirdPull()
    {
        TwoComputers two;
        QVERIFY(two.restoreBoth());
        const QString payslips = QStringLiteral("/api/payroll/payslips/");
        const QString students = QStringLiteral("/api/students/");
        QList<int> read;
        for (int pull = 1; pull <= 6; ++pull) {
            two.f.fake.clearRequests();
            QVERIFY(two.pullSecond().complete);
            QCOMPARE(two.f.fake.requestsTo(students, "GET").size(), 1);
            if (!two.f.fake.requestsTo(payslips, "GET").isEmpty())
                read << pull;
        }
        QCOMPARE(read, (QList<int>{1, 4}));

        FakeService::Reply failure;
        failure.status = 503;
        two.f.fake.scriptReply(payslips, failure, -1, "GET");
        QVERIFY(!two.pullSecond().complete);
        // The changes of the lists read before it are in, and asked for
        // from this pull on.
        const QVariant pulledAt =
            AppDatabaseTestAccess(*two.second).scalar(QStringLiteral("SELECT value FROM app_meta WHERE key = 'last_pull_at'"));
        two.f.fake.clearScripts();
        two.f.fake.clearRequests();
        QVERIFY(two.pullSecond().complete);
        QCOMPARE(two.f.fake.requestsTo(payslips, "GET").size(), 1);
        QVERIFY(pulledAt.isValid());
        const QList<FakeService::Request> sales = two.f.fake.requestsTo(QStringLiteral("/api/sales/"), "GET");
        QVERIFY(!sales.isEmpty());
        QVERIFY(*DateTime::parse(*sales.first().queryValue(QStringLiteral("since")))
                == *DateTime::parse(pulledAt.toString()));
    }
};

QTEST_GUILESS_MAIN(TestSyncPullLists)
#include "tst_sync_pull_lists.moc"
