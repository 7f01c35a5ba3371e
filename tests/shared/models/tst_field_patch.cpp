#include "shared/models/field_patch.h"
#include "shared/models/location.h"
#include "shared/models/menu.h"

#include "support/record_rows.h"

#include <QTest>

namespace {

Location yaba()
{
    Location l;
    l.id = QStringLiteral("l-yaba");
    l.bizId = QStringLiteral("biz-1");
    l.name = QStringLiteral("Yaba");
    l.address = QStringLiteral("4 Herbert Macaulay Way");
    l.phone = QStringLiteral("08030000001");
    l.createdAt = at("2025-02-03T08:30:00.000");
    l.updatedAt = l.createdAt;
    return l;
}

} // namespace

class TestFieldPatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The patch holds what the form changed, a cleared field as null, and
    // nothing the form left alone.
    void holdsOnlyTheChangedFields()
    {
        const Location opened = yaba();
        Location edited = opened;
        edited.phone = QStringLiteral("08091112222");
        edited.address = std::nullopt;
        const FieldPatch patch = FieldPatch::between(opened, edited);
        QCOMPARE(patch.fields(), QJsonObject({{"phone", "08091112222"}, {"address", QJsonValue()}}));
        QVERIFY(patch.changes("address"));
        QVERIFY(!patch.changes("name"));
        QVERIFY(FieldPatch::between(opened, opened).isEmpty());
        QCOMPARE(patch.only({"phone", "name"}).fields(), QJsonObject({{"phone", "08091112222"}}));
        QCOMPARE(patch.without({"phone"}).fields(), QJsonObject({{"address", QJsonValue()}}));
    }

    // Written over a newer stored record, the changed fields win and every
    // other field keeps the stored value; a field the edited copy no longer
    // holds counts as cleared.
    void writesTheChangesOverTheStoredRecord()
    {
        const Location opened = yaba();
        Location stored = opened;
        stored.address = QStringLiteral("12 Ojuelegba Road");
        stored.isActive = false;
        Location edited = opened;
        edited.phone = QStringLiteral("08091112222");
        const Location saved = FieldPatch::between(opened, edited).over(stored);
        QCOMPARE(saved.address, stored.address);
        QVERIFY(!saved.isActive);
        QCOMPARE(saved.phone, edited.phone);

        QJsonObject lacking = opened.toJson();
        lacking.remove(QStringLiteral("phone"));
        QVERIFY(!FieldPatch::between(opened.toJson(), lacking).over(stored).phone);
    }

    // formSave: a form with the copy it opened with writes only its changed
    // fields of its own keys; without one, all of its keys; with nothing
    // stored, the edited record as it is.
    void formSaveWritesTheFormsChangedKeys()
    {
        Service opened;
        opened.id = QStringLiteral("svc-1");
        opened.name = QStringLiteral("Pepper Soup");
        opened.price = 2800;
        opened.createdAt = at("2025-03-05T09:07:00.000");
        Service stored = opened;
        stored.active = false;
        stored.costPrice = 900;
        Service edited = opened;
        edited.price = 3200;
        edited.costPrice = 100; // a field some forms do not save

        const Service changed = formSave<Service>(stored, opened, edited, {"name", "price", "active", "cost_price"});
        QCOMPARE(changed.price, 3200.0);
        QVERIFY(!changed.active);
        QCOMPARE(changed.costPrice, 100.0);
        const Service kept = formSave<Service>(stored, opened, edited, {"name", "price", "active"});
        QCOMPARE(kept.costPrice, 900.0);

        const Service whole = formSave<Service>(stored, std::nullopt, edited, {"name", "price", "active"});
        QVERIFY(whole.active);
        QCOMPARE(whole.costPrice, 900.0);
        QCOMPARE(formSave<Service>(std::nullopt, opened, edited, {"price"}).costPrice, 100.0);
    }
};

QTEST_MAIN(TestFieldPatch)
#include "tst_field_patch.moc"
