#pragma once

// A client of the service wired to a fresh fake service and an in-memory key
// store. Include it only from tests that link the client (tovra_api).

#include "core/api/api_client.h"
#include "core/api/secure_store.h"
#include "support/fake_service.h"
#include "support/wait_task.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>

struct ApiTestFixture
{
    explicit ApiTestFixture(ApiTimeouts timeouts = {})
    {
        if (!service.start())
            throw std::runtime_error("the fake service could not listen");
        client = std::make_unique<ApiClient>(service.baseUrl(), store, timeouts);
    }
    ~ApiTestFixture()
    {
        if (m_installed)
            ApiClient::setInstanceForTesting(nullptr);
    }

    // Makes ApiClient::instance() this fixture's client until the fixture ends.
    void installAsInstance()
    {
        ApiClient::setInstanceForTesting(client.get());
        m_installed = true;
    }

    // Seeds the demo business and signs its owner in; returns the owner's id.
    QString signInOwner(const QString &phone = QStringLiteral("08030000001"), const QString &pin = QStringLiteral("1234"))
    {
        const QString id = service.seedDemoBusiness(phone, pin);
        waitTask(client->loginPin(phone, pin));
        return id;
    }

    FakeService service;
    std::shared_ptr<MemorySecureStore> store = std::make_shared<MemorySecureStore>();
    std::unique_ptr<ApiClient> client;

private:
    bool m_installed = false;
};
