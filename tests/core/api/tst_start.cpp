// The client prepared at start: the trusted roots are installed before the
// first request goes out, and the first requests work.

#include "core/api/api_client.h"
#include "core/api/http_adapter.h"
#include "support/api_test_fixture.h"
#include "support/wait_task.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>

#include <vector>

class ApiClientTestAccess
{
public:
    static QNetworkAccessManager *networkAccess(ApiClient &client) { return client.m_http.data(); }
};

class TestStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs in a process that has sent nothing yet. Preparing only starts the
    // roots' installation on a worker; the requests made at once after it
    // still go out, each only once the roots are in the trust store, and
    // none of them waits forever (waitTask fails on its time limit).
    void preparedClientSendsOnlyWithTheRootsInstalled()
    {
        ApiTestFixture f;
        f.service.setAuthRequired(false);
        const QList<QSslCertificate> roots = trustedRootCertificates();
        int answered = 0;
        int answeredWithoutRoots = 0;
        f.service.setHandler("GET", QStringLiteral("/api/staff/me/"), [&](const FakeService::Request &) {
            ++answered;
            const QList<QSslCertificate> trusted = QSslConfiguration::defaultConfiguration().caCertificates();
            for (const QSslCertificate &root : roots) {
                if (!trusted.contains(root)) {
                    ++answeredWithoutRoots;
                    break;
                }
            }
            return FakeService::Reply{200, QJsonObject{{QStringLiteral("id"), QStringLiteral("u1")}}};
        });

        f.client->prepare();
        QVERIFY(f.service.requests().isEmpty());

        // Three requests started together, right after preparing.
        std::vector<QCoro::Task<QJsonObject>> first;
        for (int i = 0; i < 3; ++i)
            first.push_back(f.client->getMe());
        for (QCoro::Task<QJsonObject> &task : first)
            QCOMPARE(waitTask(std::move(task)).value(QStringLiteral("id")).toString(), QStringLiteral("u1"));
        QCOMPARE(answered, 3);
        QCOMPARE(answeredWithoutRoots, 0);

        // The system's roots stay trusted beside the two, each once.
        const QList<QSslCertificate> trusted = QSslConfiguration::defaultConfiguration().caCertificates();
        for (const QSslCertificate &root : QSslConfiguration::systemCaCertificates())
            QVERIFY2(trusted.contains(root), qPrintable(root.subjectDisplayName()));
        for (const QSslCertificate &root : roots)
            QCOMPARE(trusted.count(root), 1);

        // Preparing again sends nothing and changes nothing.
        // (Reads go out on the page reader's thread; the probe on this one.)
        f.client->prepare();
        QVERIFY(waitTask(f.client->isOnline()));
        QNetworkAccessManager *made = ApiClientTestAccess::networkAccess(*f.client);
        QVERIFY(made);
        f.client->prepare();
        QVERIFY(waitTask(f.client->isOnline()));
        QCOMPARE(ApiClientTestAccess::networkAccess(*f.client), made);
        QCOMPARE(f.service.requests().size(), 5);
        const QList<QSslCertificate> after = QSslConfiguration::defaultConfiguration().caCertificates();
        for (const QSslCertificate &root : roots)
            QCOMPARE(after.count(root), 1);
    }
};

QTEST_GUILESS_MAIN(TestStart)
#include "tst_start.moc"
