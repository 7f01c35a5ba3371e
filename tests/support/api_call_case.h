#pragma once

#include "core/api/api_client.h"
#include "core/api/secure_store.h"
#include "support/api_test_fixture.h"
#include "support/fake_service.h"
#include "support/wait_task.h"

#include <QCoro/QCoroTask>

#include <QJsonDocument>
#include <QMetaType>
#include <QTest>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// One server operation as a table row sees it: how to call it, and the one
// request it must send.
struct ApiCallCase
{
    std::function<void(ApiClient &)> run;
    QByteArray method;
    QString path;
    // Undefined: the request carries no body at all.
    QJsonValue body = QJsonValue(QJsonValue::Undefined);
    QString query; // as sent, percent-encoded; empty: no query
    // What the service answers; by default an empty object, so that the
    // case needs no kept data (a PATCH or DELETE of an unknown id would
    // otherwise be refused).
    FakeService::Reply reply = FakeService::Reply{200, QJsonObject{}};
};
Q_DECLARE_METATYPE(ApiCallCase)

// A fake service that answers without sign-in, and a client aimed at it.
struct ApiFixture : ApiTestFixture
{
    explicit ApiFixture(ApiTimeouts timeouts = {}) : ApiTestFixture(timeouts) { service.setAuthRequired(false); }
};

// Runs the case against the fixture and checks that exactly one request
// went out with the case's method, path, query and body. Returns false (with
// the failure already reported) when a check failed.
inline bool verifyCall(ApiFixture &f, const ApiCallCase &c)
{
    f.service.clearRequests();
    f.service.clearScripts();
    f.service.scriptReply(c.path, c.reply);
    try {
        c.run(*f.client);
    } catch (const std::exception &e) {
        QTest::qFail(qPrintable(QStringLiteral("the call failed: ") + QString::fromUtf8(e.what())), __FILE__,
                     __LINE__);
        return false;
    }
    const auto &requests = f.service.requests();
    if (!QTest::qCompare(requests.size(), qsizetype(1), "requests.size()", "1", __FILE__, __LINE__))
        return false;
    const FakeService::Request &r = requests.constFirst();
    if (!QTest::qCompare(r.method, c.method, "method", "expected method", __FILE__, __LINE__))
        return false;
    if (!QTest::qCompare(r.path, c.path, "path", "expected path", __FILE__, __LINE__))
        return false;
    if (!QTest::qCompare(r.query, c.query, "query", "expected query", __FILE__, __LINE__))
        return false;
    if (c.body.isUndefined()) {
        if (!QTest::qVerify(r.body.isEmpty(), "no body", "", __FILE__, __LINE__))
            return false;
        return true;
    }
    const QJsonValue sent = r.json();
    const auto text = [](const QJsonValue &v) {
        return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
    };
    return QTest::qCompare(text(sent), text(c.body), "sent body", "expected body", __FILE__, __LINE__);
}
