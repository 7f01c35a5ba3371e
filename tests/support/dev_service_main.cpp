// A local stand-in for the Tovra service, for trying the application without
// the real one. It listens on the loopback interface only and keeps its data
// in memory until it stops.

#include "support/demo_records.h"
#include "support/fake_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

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
    parser.addOptions({portOption, phoneOption, pinOption, nameOption});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        err << "Invalid port: " << parser.value(portOption) << Qt::endl;
        return 2;
    }
    const QString pin = parser.value(pinOption);
    if (pin.size() != 4 || !std::all_of(pin.begin(), pin.end(), [](QChar c) { return c.isDigit(); })) {
        err << "The PIN must be four digits." << Qt::endl;
        return 2;
    }

    FakeService service;
    const QString ownerId = service.seedDemoBusiness(parser.value(phoneOption), pin, parser.value(nameOption));
    seedDemoRecords(service, ownerId);
    if (!service.start(quint16(port), QHostAddress::LocalHost)) {
        err << "Could not listen on 127.0.0.1:" << port << Qt::endl;
        return 1;
    }

    out << "Tovra development service listening on " << service.baseUrl().toString() << Qt::endl;
    out << "Demo business: " << parser.value(nameOption) << Qt::endl;
    out << "Sign in (Restore Account) with phone " << parser.value(phoneOption) << " and PIN " << pin << Qt::endl;
    out << "A cashier signs in with phone 08023456789 and PIN 5678." << Qt::endl;
    out << "Data is kept in memory until this program stops." << Qt::endl;
    return app.exec();
}
