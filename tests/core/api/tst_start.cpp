// The client made at start: its network access and the trusted roots exist
// before the first request.

#include "core/api/api_client.h"
#include "core/api/http_adapter.h"
#include "support/api_test_fixture.h"
#include "support/wait_task.h"

#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>

class ApiClientTestAccess
{
public:
    static QNetworkAccessManager *networkAccess(ApiClient &client) { return client.m_http.data(); }
};

class TestStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs in a process that has sent nothing yet.
    void preparedClientHasItsNetworkAccessAndRoots()
    {
        ApiTestFixture f;
        QVERIFY(!ApiClientTestAccess::networkAccess(*f.client));

        f.client->prepare();

        QNetworkAccessManager *made = ApiClientTestAccess::networkAccess(*f.client);
        QVERIFY(made);
        const QList<QSslCertificate> trusted = QSslConfiguration::defaultConfiguration().caCertificates();
        for (const QSslCertificate &root : trustedRootCertificates())
            QVERIFY(trusted.contains(root));
        QVERIFY(f.service.requests().isEmpty());

        // The first request uses what was made; preparing again changes nothing.
        f.client->prepare();
        waitTask(f.client->isOnline());
        QCOMPARE(ApiClientTestAccess::networkAccess(*f.client), made);
        QCOMPARE(f.service.requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestStart)
#include "tst_start.moc"
