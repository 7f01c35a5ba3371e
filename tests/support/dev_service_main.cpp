// A local stand-in for the Tovra service, for trying the application without
// the real one. It listens on the loopback interface only. With --data it
// keeps everything (the business, its accounts and PINs, what the
// application pushed, the tokens it issued) in that file, written after
// every change, and takes it up again at its next start; without it the
// data lives until the program stops.

#include "support/demo_records.h"
#include "support/fake_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTextStream>

namespace {

// Writes the complete state each time. QSaveFile writes to a temporary file and puts it in place
// on commit, so a failed or interrupted write leaves the earlier file as it was.
bool writeDevState(const FakeService &service, const QString &path)
{
    // The result is not looked at, since a folder that could not be made shows up as a failed open
    // just below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(service.saveState()).toJson(QJsonDocument::Indented));
    // Also returns false when the write before it failed, so that call needs no check of its own.
    return file.commit();
}

} // namespace

// Returns 2 for an unusable port or PIN and 1 when the data file or the listening fails. The order
// matters: the data is loaded or seeded and saved before the service starts to listen, so no
// request meets a half-filled service.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tovra-dev-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local development service for Tovra (loopback only)."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0 picks a free one)."),
                                        QStringLiteral("port"), QStringLiteral("8765"));
    const QCommandLineOption phoneOption(QStringLiteral("phone"), QStringLiteral("Phone number of the demo owner."),
                                         QStringLiteral("phone"), QStringLiteral("08012345678"));
    const QCommandLineOption pinOption(QStringLiteral("pin"), QStringLiteral("Four-digit PIN of the demo owner."),
                                       QStringLiteral("pin"), QStringLiteral("1234"));
    const QCommandLineOption nameOption(QStringLiteral("business"), QStringLiteral("Name of the demo business."),
                                        QStringLiteral("name"), QStringLiteral("Demo Shop"));
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("File that keeps the service's data across restarts."),
                                        QStringLiteral("file"));
    const QCommandLineOption demoOption(QStringLiteral("demo"),
                                        QStringLiteral("Which demo business: \"shop\" or \"restaurant\" (owner "
                                                       "08045678901, PIN 1357, unless --phone and --pin say otherwise)."),
                                        QStringLiteral("kind"), QStringLiteral("shop"));
    parser.addOptions({portOption, phoneOption, pinOption, nameOption, dataOption, demoOption});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    bool portOk = false;
    // Text and negative numbers fail in toUInt. The upper bound is needed because the later cast
    // to quint16 would wrap: 70000 would become 4464.
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        err << "Invalid port: " << parser.value(portOption) << Qt::endl;
        return 2;
    }
    const bool restaurantDemo = parser.value(demoOption) == QStringLiteral("restaurant");
    // value() gives the shop's default when the option was not passed, so isSet has to tell a
    // chosen PIN from the default one.
    const QString pin = restaurantDemo && !parser.isSet(pinOption) ? QStringLiteral("1357") : parser.value(pinOption);
    if (pin.size() != 4 || !std::all_of(pin.begin(), pin.end(), [](QChar c) { return c.isDigit(); })) {
        err << "The PIN must be four digits." << Qt::endl;
        return 2;
    }

    FakeService service;
    const QString dataPath = parser.value(dataOption);
    bool resumed = false;
    // An existing file wins over the demo options: phone, PIN, business name and demo kind are
    // then not used to make anything, though the PIN's form has been checked above.
    if (!dataPath.isEmpty() && QFile::exists(dataPath)) {
        QFile file(dataPath);
        QJsonParseError error{};
        // A file that cannot be opened gives an empty document, which is no object and so ends in
        // the same error as broken JSON.
        const QJsonDocument doc =
            file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &error) : QJsonDocument();
        if (!doc.isObject() || !service.loadState(doc.object())) {
            err << "Could not read the service's data from " << dataPath
                << " (remove the file to start again with a new demo business)." << Qt::endl;
            return 1;
        }
        resumed = true;
    } else {
        if (restaurantDemo) {
            const QString phone = parser.isSet(phoneOption) ? parser.value(phoneOption) : QStringLiteral("08045678901");
            const QString name = parser.isSet(nameOption) ? parser.value(nameOption) : QStringLiteral("Mama Put Kitchen");
            // The inner call runs first and makes the business; the owner id it returns is what
            // the records are attached to.
            seedDemoRestaurantBusiness(service, service.seedDemoBusiness(phone, pin, name));
        } else {
            const QString ownerId = service.seedDemoBusiness(parser.value(phoneOption), pin, parser.value(nameOption));
            seedDemoRecords(service, ownerId);
        }
    }
    // Saving at once keeps the freshly made ids and PINs, and shows an unwritable path at the
    // start and not at the first change.
    if (!dataPath.isEmpty()) {
        if (!writeDevState(service, dataPath)) {
            err << "Could not write the service's data to " << dataPath << Qt::endl;
            return 1;
        }
        // Every change is on disk before the next request: the service may
        // be stopped at any moment.
        QObject::connect(&service, &FakeService::requestReceived, &service, [&service, dataPath, &err] {
            // handleRequest emits the signal itself after it has recorded and answered the
            // request, so the last entry of the log is the request meant. Reads are skipped
            // because they would rewrite the file for nothing.
            const QByteArray method = service.requests().constLast().method;
            if (method == "GET" || method == "HEAD")
                return;
            if (!writeDevState(service, dataPath))
                err << "Could not write the service's data to " << dataPath << Qt::endl;
        });
    }
    if (!service.start(quint16(port), QHostAddress::LocalHost)) {
        err << "Could not listen on 127.0.0.1:" << port << Qt::endl;
        return 1;
    }

    out << "Tovra development service listening on " << service.baseUrl().toString() << Qt::endl;
    out << "Demo business: " << service.business().value(QLatin1String("name")).toString() << Qt::endl;
    if (!resumed) {
        // Must pick the phone by the same rule as the seeding above: it is printed as the owner's
        // and also keeps the owner out of the list that follows.
        const QString phone = restaurantDemo && !parser.isSet(phoneOption) ? QStringLiteral("08045678901")
                                                                           : parser.value(phoneOption);
        out << "Sign in (Restore Account) with phone " << phone << " and PIN " << pin << Qt::endl;
        // The demo's other accounts, as its records made them.
        for (const FakeService::Account &account : service.accounts()) {
            if (account.phone == phone)
                continue;
            out << "  " << account.name << " (" << account.role << ") signs in with phone " << account.phone
                << " and PIN " << account.pin << Qt::endl;
        }
    }
    if (dataPath.isEmpty())
        out << "Data is kept in memory until this program stops." << Qt::endl;
    else
        out << (resumed ? "Data taken up again from " : "Data is kept in ") << dataPath << Qt::endl;
    return app.exec();
}
