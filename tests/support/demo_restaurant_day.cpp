#include "support/demo_records.h"

#include "support/fake_service.h"

#include "shared/utils/date_time.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace {

// Open tables for the Orders tab: table 3 with two accepted rounds (the
// second orders the first dish again, at the menu's price like the first)
// and one round awaiting an answer, and
// table 7 with a round awaiting an answer only. They order the first two
// menu entries the service holds (items that are not raw materials), or
// two dishes of their own when it holds none.
void seedDemoTableTabs(FakeService &service)
{
    struct Dish
    {
        QString id;
        QString name;
        double price;
    };
    QList<Dish> dishes;
    for (const QJsonObject &item : service.collection(QStringLiteral("/api/inventory/"))) {
        if (item.value(QLatin1String("is_raw_material")).toBool() || item.value(QLatin1String("is_serialized")).toBool()
            || dishes.size() == 2)
            continue;
        dishes.append({item.value(QLatin1String("id")).toString(), item.value(QLatin1String("name")).toString(),
                       item.value(QLatin1String("selling_price")).toDouble(1500)});
    }
    if (dishes.size() < 2)
        dishes = {{QStringLiteral("demo-dish-jollof"), QStringLiteral("Jollof Rice"), 2500},
                  {QStringLiteral("demo-dish-chapman"), QStringLiteral("Chapman"), 1500}};
    const DateTime now = nowLocal();
    const auto item = [](const Dish &dish, qint64 qty, double price) {
        return QJsonObject{{QStringLiteral("id"), dish.id}, {QStringLiteral("name"), dish.name},
                           {QStringLiteral("qty"), qty},    {QStringLiteral("price"), price},
                           {QStringLiteral("is_service"), false}};
    };
    const auto round = [&now](const QString &id, const QJsonArray &items, const QString &customer,
                              const QString &status, int minutesAgo) {
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("items"), items},
                           {QStringLiteral("customer_name"), customer},
                           {QStringLiteral("note"), QString()},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("rejection_reason"), QString()},
                           {QStringLiteral("created_at"), now.addSecs(-60 * minutesAgo).toIso()}};
    };
    const auto tab = [&now](const QString &id, const QString &table, const QJsonArray &rounds) {
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("table_number"), table},
                           {QStringLiteral("status"), QStringLiteral("open")},
                           {QStringLiteral("rounds"), rounds},
                           {QStringLiteral("opened_at"), now.addSecs(-3600).toIso()}};
    };
    const Dish &first = dishes.at(0);
    const Dish &second = dishes.at(1);
    service.setCollection(
        QStringLiteral("/api/restaurant/tabs/"),
        {tab(QStringLiteral("demo-tab-3"), QStringLiteral("3"),
             QJsonArray{round(QStringLiteral("demo-round-1"), QJsonArray{item(first, 2, first.price)},
                              QStringLiteral("Tunde"), QStringLiteral("accepted"), 50),
                        round(QStringLiteral("demo-round-2"),
                              QJsonArray{item(first, 2, first.price), item(second, 1, second.price)},
                              QStringLiteral("Tunde"), QStringLiteral("accepted"), 30),
                        round(QStringLiteral("demo-round-3"), QJsonArray{item(second, 2, second.price)},
                              QString(), QStringLiteral("pending"), 5)}),
         tab(QStringLiteral("demo-tab-7"), QStringLiteral("7"),
             QJsonArray{round(QStringLiteral("demo-round-4"), QJsonArray{item(first, 1, first.price)},
                              QStringLiteral("Amaka"), QStringLiteral("pending"), 2)})});
}

// Today's day, opened this morning: the kitchen's portioned dishes were
// counted in with what they hold, so the close of the day counts what sold
// since (the pot dishes' open batches are the service's menu batches).
void seedDemoDayLines(FakeService &service)
{
    const QStringList prepped{QStringLiteral("Jollof Rice"), QStringLiteral("Fried Chicken"),
                              QStringLiteral("Dodo (Fried Plantain)")};
    const DateTime now = nowLocal();
    const DateTime morning = DateTime::fromLocal(now.date().year(), now.date().month(), now.date().day(), 8, 0);
    const DateTime opened = morning < now ? morning : now;
    QList<QJsonObject> lines;
    for (const QJsonObject &item : service.collection(QStringLiteral("/api/inventory/"))) {
        const QString name = item.value(QLatin1String("name")).toString();
        if (!prepped.contains(name))
            continue;
        const QString id = item.value(QLatin1String("id")).toString();
        lines.append({{QStringLiteral("id"), QStringLiteral("demo-day-line-") + id},
                      {QStringLiteral("item"), id},
                      {QStringLiteral("item_name"), name},
                      {QStringLiteral("business_date"), now.toIsoDate()},
                      {QStringLiteral("opened_qty"), item.value(QLatin1String("qty")).toInt()},
                      {QStringLiteral("status"), QStringLiteral("open")},
                      {QStringLiteral("carried_over"), false},
                      {QStringLiteral("opened_at"), opened.toIso()}});
    }
    service.setCollection(QStringLiteral("/api/restaurant/day-lines/"), lines);
}

} // namespace

// The restaurant's day: the morning's count of the portioned dishes, and
// open table tabs with rounds for the Orders tab.
void seedDemoRestaurantDay(FakeService &service, const QString &ownerId)
{
    (void)ownerId;
    seedDemoDayLines(service);
    seedDemoTableTabs(service);
}
