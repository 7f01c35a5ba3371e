// The child of the crash test (tst_crash_safety.cpp): opens the store file it
// is given and records counter sales in a loop until it is killed. After
// each recorded sale it prints the sale's id on a line of its own, so the
// test knows which sales the store said were recorded. Pushes go to a fake
// service of its own on 127.0.0.1 and run between sales, as in the
// application.
//
//     crash_sale_writer <file> <business id> <customer id> <item id>...

#include "core/api/api_client.h"
#include "core/api/secure_store.h"
#include "core/storage/app_database.h"
#include "core/storage/sale_recording.h"
#include "shared/utils/helpers.h"
#include "support/fake_service.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <random>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: crash_sale_writer <file> <business id> <customer id> <item id>...\n");
        return 2;
    }
    const QString bizId = args.at(2);
    const QString customerId = args.at(3);
    const QStringList itemIds = args.mid(4);

    FakeService fake;
    if (!fake.start())
        return 3;
    const QString ownerId = fake.seedDemoBusiness(QStringLiteral("08030000001"), QStringLiteral("1234"));
    const FakeService::Tokens tokens = fake.issueTokens(ownerId);
    auto keys = std::make_shared<MemorySecureStore>();
    keys->setValue(QStringLiteral("tovra_active_user_id"), ownerId);
    keys->setValue(ApiClient::tokenKeyFor(ownerId), tokens.access);
    keys->setValue(ApiClient::refreshKeyFor(ownerId), tokens.refresh);
    ApiClient client(fake.baseUrl(), keys);

    AppDatabase store(args.at(1));
    store.setApiClient(&client);
    store.getMeta(QStringLiteral("last_sync_at")); // opens the file
    std::printf("ready\n");
    std::fflush(stdout);

    std::mt19937 random(std::random_device{}());
    for (int n = 0;; ++n) {
        Sale sale;
        sale.id = generateId();
        sale.bizId = bizId;
        sale.ref = generateRef();
        sale.staffId = ownerId;
        sale.staffName = QStringLiteral("Nkechi Obi");
        sale.createdAt = nowLocal();
        SaleRecording recording;
        for (const QString &itemId : itemIds) {
            SaleItem line;
            line.id = itemId;
            line.name = itemId;
            line.qty = 1 + qint64(random() % 3);
            line.price = 500;
            line.total = double(line.qty) * line.price;
            line.costPrice = 300;
            sale.items << line;
            sale.total += line.total;
            recording.stock.append({itemId, int(line.qty)});
        }
        // Every other sale puts part of the money on the customer's credit.
        if (n % 2 == 1) {
            sale.type = PaymentMode::split;
            const double owed = double(100 * (1 + random() % 5));
            sale.payments = {{PaymentMode::cash, sale.total - owed}, {PaymentMode::credit, owed}};
            sale.customerId = customerId;
            sale.customerName = QStringLiteral("Mama Chidi");
            recording.owed = owed;
            recording.received = sale.total - owed;
        } else {
            recording.received = sale.total;
        }
        recording.sale = sale;
        recording.incomeDescription = QStringLiteral("Cash sale");
        store.recordSale(recording);
        std::printf("%s\n", qPrintable(sale.id));
        std::fflush(stdout);
        // The pushes of the sales before run in between, as they would.
        QCoreApplication::processEvents();
    }
}
