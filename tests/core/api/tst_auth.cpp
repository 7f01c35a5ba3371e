// Sign-in, the bearer token, the renewal of an expired access token and the
// probes, against the fake service.

#include "core/api/api_client.h"
#include "support/api_test_fixture.h"
#include "support/wait_task.h"

#include <QTcpServer>
#include <QTest>

#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The paths serve twice: to script the answer of an endpoint and to pick out the requests that
// reached it. A wrong path would leave the script unused and the count at zero.
const QString kRefreshPath = QStringLiteral("/api/auth/token/refresh/");
const QString kSettingsPath = QStringLiteral("/api/business/settings/");
const QString kMePath = QStringLiteral("/api/staff/me/");
const QString kLoginPath = QStringLiteral("/api/staff/login/pin/");
// The store entry that names the active user. The client derives from this id which pair of token
// entries it uses.
const QString kActiveUserKey = QStringLiteral("tovra_active_user_id");

// Runs the task to its end and returns the ApiError it threw, or nothing if it succeeded, so that
// a test can examine the error as a value. Exceptions that are not an ApiError pass through and
// fail the test. The task is moved in and cannot be used again by the caller.
template<typename T>
std::optional<ApiError> apiErrorOf(QCoro::Task<T> &&task)
{
    try {
        waitTask(std::move(task));
    } catch (const ApiError &e) {
        return e;
    }
    return std::nullopt;
}

// Without a body argument the value is undefined, which suits the tests where only the status
// decides what the client does.
FakeService::Reply reply(int status, const QJsonValue &body = QJsonValue(QJsonValue::Undefined))
{
    FakeService::Reply r;
    r.status = status;
    r.body = body;
    return r;
}

// A reply that closes the connection instead of answering, so the client gets no HTTP status at
// all.
FakeService::Reply dropped()
{
    FakeService::Reply r;
    r.dropConnection = true;
    return r;
}

// Returns the token after the "Bearer " prefix, which is 7 characters long: "Bearer abc" gives
// "abc". A missing header or another scheme gives a null string, which then fails a comparison
// with a real token.
QString bearerOf(const FakeService::Request &request)
{
    const QByteArray value = request.header("Authorization");
    return value.startsWith("Bearer ") ? QString::fromUtf8(value.mid(7)) : QString();
}

// A device that holds the owner's tokens from an earlier run; the client has
// read nothing yet. Returns the owner's id and tokens.
std::pair<QString, FakeService::Tokens> seedStoredSession(ApiTestFixture &f)
{
    // The entries are written straight into the store and not through a sign-in, since a sign-in
    // would leave the client already holding the values and the read counts would prove nothing.
    const QString ownerId = f.service.seedDemoBusiness(QStringLiteral("08030000001"), QStringLiteral("1234"));
    const FakeService::Tokens tokens = f.service.issueTokens(ownerId);
    f.store->setValue(kActiveUserKey, ownerId);
    f.store->setValue(ApiClient::tokenKeyFor(ownerId), tokens.access);
    f.store->setValue(ApiClient::refreshKeyFor(ownerId), tokens.refresh);
    return {ownerId, tokens};
}

} // namespace

// Covers the life of a session: sign-in, tokens kept per user, renewal after a 401, the values
// held in memory and the two probes. Each test creates its own fixture with service, store and
// client, brings the service or the store into the wanted state, and then calls the client. The
// checks read both ends, the requests the service recorded and the entries left in the store.
// Tests that count requests often clear the record after signing in, so that the sign-in is not
// counted.
class TestAuth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- the renewal of an expired access token ---

    void expiredToken_data()
    {
        // The first three columns set up a case and the others state its outcome. The call counts
        // tell a renewal without replay (1 and 1) from one with a replay (2 and 1), and dead is
        // the verdict of isSessionGenuinelyDead afterwards.
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("refreshScript"); // "" own answer, "500", "401", "403", "drop", "no-access", "revoked"
        QTest::addColumn<QString>("targetScript");  // "" own answer, "401-401", "401-500"
        QTest::addColumn<int>("callerStatus");      // 0: the call succeeds
        QTest::addColumn<int>("targetCalls");
        QTest::addColumn<int>("refreshCalls");
        QTest::addColumn<bool>("dead");

        // With no refresh token there is nothing to renew with, so the refusal goes straight to
        // the caller and the session counts as dead.
        QTest::newRow("no token stored") << false << "" << "" << 401 << 1 << 0 << true;
        QTest::newRow("refresh succeeds, replay answers") << true << "" << "" << 0 << 2 << 1 << false;
        // This and the next two rows are failures that say nothing about the refresh token itself:
        // a server error, no answer, an answer without a token. The session must survive them, or
        // a short outage would sign the user out.
        QTest::newRow("refresh answers 500") << true << "500" << "" << 401 << 1 << 1 << false;
        QTest::newRow("refresh not answered") << true << "drop" << "" << 401 << 1 << 1 << false;
        QTest::newRow("refresh without access") << true << "no-access" << "" << 401 << 1 << 1 << false;
        // Here the service refuses the refresh token itself, with 401 or, in the next row, 403. No
        // later attempt can succeed with it, so the session is dead.
        QTest::newRow("refresh token refused 401") << true << "revoked" << "" << 401 << 1 << 1 << true;
        QTest::newRow("refresh token refused 403") << true << "403" << "" << 401 << 1 << 1 << true;
        // The renewal works in both replay rows. A second 401 with a fresh token ends the session,
        // while a 500 on the replay only means that the service is in trouble. The caller gets
        // status 401 either way.
        QTest::newRow("replay refused again") << true << "" << "401-401" << 401 << 2 << 1 << true;
        QTest::newRow("replay fails otherwise") << true << "" << "401-500" << 401 << 2 << 1 << false;
    }
    void expiredToken()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, refreshScript);
        QFETCH(QString, targetScript);
        QFETCH(int, callerStatus);
        QFETCH(int, targetCalls);
        QFETCH(int, refreshCalls);
        QFETCH(bool, dead);

        ApiTestFixture f;
        QString userId;
        if (signedIn) {
            userId = f.signInOwner();
        } else {
            f.service.seedDemoBusiness(QStringLiteral("08030000001"), QStringLiteral("1234"));
        }
        // Taken after the sign-in and before the call, so that any entry added, changed or removed
        // by a failed renewal shows up in the comparison further down.
        const QHash<QString, QString> storedBefore = f.store->values();

        const QJsonObject firstBody{{QStringLiteral("detail"), QStringLiteral("first refusal")}};
        // Without a target script the access token really expires and the service decides.
        // Otherwise two replies are queued for one use each: the first meets the original request,
        // the second the replay. The token itself stays valid then, which is why the 401-401 case
        // has to script the probe's path too.
        if (targetScript.isEmpty()) {
            f.service.expireAccessTokens();
        } else {
            f.service.scriptReply(kSettingsPath, reply(401, firstBody), 1);
            f.service.scriptReply(kSettingsPath, targetScript == QLatin1String("401-401") ? reply(401) : reply(500), 1);
            // The probe's own request is refused too, whatever the token.
            if (targetScript == QLatin1String("401-401"))
                f.service.scriptReply(kMePath, reply(401), -1);
        }
        if (refreshScript == QLatin1String("500"))
            f.service.scriptReply(kRefreshPath, reply(500, QJsonObject{{QStringLiteral("detail"), QStringLiteral("down")}}), -1);
        else if (refreshScript == QLatin1String("403"))
            f.service.scriptReply(kRefreshPath, reply(403), -1);
        else if (refreshScript == QLatin1String("drop"))
            f.service.scriptReply(kRefreshPath, dropped(), -1);
        else if (refreshScript == QLatin1String("no-access"))
            f.service.scriptReply(kRefreshPath, reply(200, QJsonObject{{QStringLiteral("detail"), QStringLiteral("ok")}}), -1);
        else if (refreshScript == QLatin1String("revoked"))
            f.service.revokeRefreshTokens();
        // Forgets the sign-in request, so the counts below start with the call under test. The
        // scripted replies set above stay in place.
        f.service.clearRequests();

        const auto error = apiErrorOf(f.client->fetchBusinessSettings());
        if (callerStatus == 0) {
            // The message is read only if there is an error, since error is empty when the check
            // holds.
            QVERIFY2(!error, error ? qPrintable(error->message()) : "");
        } else {
            QVERIFY(error);
            QCOMPARE(error->status(), std::optional<int>(callerStatus));
            QCOMPARE(error->kind(), ApiError::Kind::BadResponse);
            // The caller sees the first refusal, never the replay's outcome.
            if (!targetScript.isEmpty())
                QCOMPARE(error->body().toObject(), firstBody);
        }

        // The requests are counted before the session probe at the end of the test, which sends
        // requests of its own.
        const auto targets = f.service.requestsTo(kSettingsPath);
        QCOMPARE(targets.size(), targetCalls);
        // A refresh token that the service rotates must not be spent twice,
        // not even when the connection closes before the answer.
        QCOMPARE(f.service.requestsTo(kRefreshPath).size(), refreshCalls);
        // Runs zero times in the row without tokens, so the empty userId is never used to look up
        // a store entry there.
        for (const auto &r : f.service.requestsTo(kRefreshPath)) {
            // Sent bare: the JSON body with its type, no default headers.
            QVERIFY(!r.hasHeader("Authorization"));
            QVERIFY(!r.hasHeader("Accept"));
            QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(r.jsonObject().keys(), QStringList{QStringLiteral("refresh")});
            // The token sent can be compared with the one stored afterwards because no row of this
            // test turns on rotation, so a renewal leaves the refresh token as it was.
            QCOMPARE(r.jsonObject().value(QLatin1String("refresh")).toString(),
                     *f.store->value(ApiClient::refreshKeyFor(userId)));
        }

        if (!signedIn) {
            QVERIFY(!targets.first().hasHeader("Authorization"));
        } else if (callerStatus == 0) {
            // The replay carried the renewed token, which is now stored under
            // the user's own key and nowhere else.
            const QString renewed = *f.store->value(ApiClient::tokenKeyFor(userId));
            QVERIFY(renewed != storedBefore.value(ApiClient::tokenKeyFor(userId)));
            // Index 0 is the request refused with the old token, index 1 the replay.
            QCOMPARE(bearerOf(targets.at(1)), renewed);
            QCOMPARE(f.service.userOfAccessToken(renewed), std::optional<QString>(userId));
            QVERIFY(!f.store->value(QStringLiteral("tovra_access_token")));
        } else if (targetScript.isEmpty()) {
            // A failed renewal removes nothing.
            QCOMPARE(f.store->values(), storedBefore);
        }

        QCOMPARE(waitTask(f.client->isSessionGenuinelyDead()), dead);
    }

    // Requests that meet the expired token at once share one renewal: a
    // rotated refresh token is spent once, and a failed renewal is not
    // repeated by each of them.
    void requestsMeetingAnExpiredTokenShareOneRefresh_data()
    {
        QTest::addColumn<QString>("refresh"); // "kept", "rotated" or "500"
        QTest::addColumn<bool>("answered");
        QTest::newRow("refresh token kept") << "kept" << true;
        QTest::newRow("refresh token rotated") << "rotated" << true;
        QTest::newRow("refresh fails") << "500" << false;
    }
    void requestsMeetingAnExpiredTokenShareOneRefresh()
    {
        QFETCH(QString, refresh);
        QFETCH(bool, answered);
        ApiTestFixture f;
        const QString userId = f.signInOwner();
        // With rotation each renewal retires the refresh token it used, so a second renewal
        // started in parallel with the same token would be refused.
        f.service.setRotateRefreshTokens(refresh == QLatin1String("rotated"));
        if (refresh == QLatin1String("500"))
            f.service.scriptReply(kRefreshPath, reply(500), -1);
        f.service.expireAccessTokens();
        f.service.clearRequests();

        // A QCoro task starts running when it is created, so all four requests are under way
        // before the first one is waited for. Waiting inside the loop that creates them would run
        // them one by one and test nothing shared.
        std::vector<QCoro::Task<QJsonObject>> running;
        for (int i = 0; i < 4; ++i)
            running.push_back(f.client->getMe());
        for (auto &task : running) {
            if (answered) {
                QCOMPARE(waitTask(std::move(task)).value(QLatin1String("id")).toString(), userId);
            } else {
                const auto error = apiErrorOf(std::move(task));
                QVERIFY(error);
                QCOMPARE(error->status(), std::optional<int>(401));
            }
        }
        QCOMPARE(f.service.requestsTo(kRefreshPath).size(), 1);
        // Eight is four refused requests plus four replays. If the renewal fails nothing is
        // replayed, and only the first four remain.
        QCOMPARE(f.service.requestsTo(kMePath).size(), answered ? 8 : 4);

        // A later expiry gets a renewal of its own.
        if (answered) {
            // The record was not cleared, so the expected total is 2: the shared renewal from
            // above and a new one. A client that kept handing out the finished renewal would stay
            // at 1.
            f.service.expireAccessTokens();
            waitTask(f.client->getMe());
            QCOMPARE(f.service.requestsTo(kRefreshPath).size(), 2);
        }
    }

    // Two expiries are needed. The first makes the service hand out a new refresh token, and the
    // second shows that the client sends that one, not the token it signed in with.
    void rotatedRefreshTokenIsStoredForTheActiveUser()
    {
        ApiTestFixture f;
        const QString userId = f.signInOwner();
        const QString oldRefresh = *f.store->value(ApiClient::refreshKeyFor(userId));
        f.service.setRotateRefreshTokens(true);
        f.service.expireAccessTokens();

        waitTask(f.client->fetchBusinessSettings());

        const QString newRefresh = *f.store->value(ApiClient::refreshKeyFor(userId));
        QVERIFY(newRefresh != oldRefresh);
        // The service has retired the old one; the stored one works.
        f.service.expireAccessTokens();
        waitTask(f.client->fetchBusinessSettings());
        QCOMPARE(f.service.requestsTo(kRefreshPath).constLast().jsonObject().value(QLatin1String("refresh")).toString(),
                 newRefresh);
        QVERIFY(!f.store->value(QStringLiteral("tovra_refresh_token")));
    }

    // The service grants the new token, but the store rejects the write. The client treats this as
    // a passing failure of the renewal: the caller gets the original 401 and the session is not
    // declared dead.
    void refreshThatCannotStoreTheTokenIsTransient()
    {
        ApiTestFixture f;
        f.signInOwner();
        f.service.expireAccessTokens();
        // Switched on only after the sign-in, which has to write its tokens to the store.
        f.store->setFailWrites(true);

        const auto error = apiErrorOf(f.client->fetchBusinessSettings());
        QVERIFY(error);
        QCOMPARE(error->status(), std::optional<int>(401));
        QVERIFY(f.client->lastRefreshFailureTransient());
        QCOMPARE(waitTask(f.client->isSessionGenuinelyDead()), false);
    }

    // --- headers ---

    void everyRequestCarriesTheJsonHeadersAndTheBearerToken()
    {
        ApiTestFixture f;
        const QString userId = f.signInOwner();
        waitTask(f.client->fetchBusinessSettings());
        waitTask(f.client->pushSale(QJsonObject{{QStringLiteral("id"), QStringLiteral("s1")}}));

        const QString token = *f.store->value(ApiClient::tokenKeyFor(userId));
        // The record still includes the sign-in made by the fixture, so the loop sees both kinds
        // of request: the sign-in without a token and the two later calls with it.
        for (const auto &r : f.service.requests()) {
            QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(r.header("Accept"), QByteArray("application/json"));
            if (r.path == kLoginPath)
                QVERIFY(!r.hasHeader("Authorization"));
            else
                QCOMPARE(bearerOf(r), token);
        }
    }

    // The client already holds a valid session when the wrong PIN is refused. That 401 is about
    // the PIN and not about a token, so it must trigger neither a renewal nor a replay: exactly
    // one request goes out, without the stored token.
    void signInNeverCarriesATokenAndIsNotRenewed()
    {
        ApiTestFixture f;
        f.signInOwner(QStringLiteral("08030000001"), QStringLiteral("1234"));
        f.service.clearRequests();

        const auto error = apiErrorOf(f.client->loginPin(QStringLiteral("08030000001"), QStringLiteral("9999")));
        QVERIFY(error);
        QCOMPARE(error->status(), std::optional<int>(401));
        QCOMPARE(f.service.requests().size(), 1);
        QVERIFY(!f.service.lastRequest().hasHeader("Authorization"));
        QCOMPARE(f.service.lastRequest().jsonObject(),
                 (QJsonObject{{QStringLiteral("phone"), QStringLiteral("08030000001")},
                              {QStringLiteral("pin"), QStringLiteral("9999")}}));
    }

    void authenticationCallsAreRecognised_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        QTest::newRow("pin sign-in") << "/api/staff/login/pin/" << true;
        QTest::newRow("token refresh") << "/api/auth/token/refresh/" << true;
        QTest::newRow("registration") << "/api/staff/register/owner/" << true;
        // A full address has to be recognised like a bare path, whatever host comes before it.
        QTest::newRow("absolute address") << "https://svc.example/api/auth/token/verify/" << true;
        // Sharing the /api/staff/ prefix with the sign-in is not enough. If these calls were taken
        // for authentication they would go out without a token.
        QTest::newRow("staff member") << "/api/staff/members/" << false;
        QTest::newRow("me") << "/api/staff/me/" << false;
    }
    void authenticationCallsAreRecognised()
    {
        QFETCH(QString, path);
        QFETCH(bool, expected);
        QCOMPARE(ApiClient::isAuthEstablishingCall(path), expected);
    }

    // --- tokens per user ---

    void signInStoresTheUsersOwnTokens()
    {
        ApiTestFixture f;
        const QString userId = f.signInOwner();

        QCOMPARE(f.store->value(QStringLiteral("tovra_active_user_id")), std::optional<QString>(userId));
        const auto access = f.store->value(ApiClient::tokenKeyFor(userId));
        QVERIFY(access);
        QCOMPARE(f.service.userOfAccessToken(*access), std::optional<QString>(userId));
        QVERIFY(f.store->value(ApiClient::refreshKeyFor(userId)));
        QVERIFY(!f.store->value(QStringLiteral("tovra_access_token")));
        QVERIFY(!f.store->value(QStringLiteral("tovra_refresh_token")));
        // The key format is written out here on purpose. The other tests ask tokenKeyFor and
        // refreshKeyFor for the names and would follow a change without noticing, while tokens
        // already stored on a device would no longer be found.
        QCOMPARE(ApiClient::tokenKeyFor(QStringLiteral("u1")), QStringLiteral("tovra_access_token_u1"));
        QCOMPARE(ApiClient::refreshKeyFor(QStringLiteral("u1")), QStringLiteral("tovra_refresh_token_u1"));
    }

    void signInReturnsTheReply()
    {
        ApiTestFixture f;
        // Only creates the account, since the test makes the sign-in call itself in order to see
        // what it returns.
        const QString ownerId = f.service.seedDemoBusiness(QStringLiteral("08030000001"), QStringLiteral("1234"));
        const QJsonObject reply = waitTask(f.client->loginPin(QStringLiteral("08030000001"), QStringLiteral("1234")));
        QCOMPARE(reply.value(QLatin1String("user")).toObject().value(QLatin1String("id")).toString(), ownerId);
        QCOMPARE(reply.value(QLatin1String("business")).toObject(), f.service.business());
    }

    void signInReplyWithoutUserStoresNothing()
    {
        ApiTestFixture f;
        // An earlier user is active beforehand, to show that an incomplete reply does not replace
        // it.
        f.store->setValue(QStringLiteral("tovra_active_user_id"), QStringLiteral("u0"));
        const QJsonObject scripted{{QStringLiteral("access"), QStringLiteral("a")},
                                   {QStringLiteral("refresh"), QStringLiteral("r")}};
        f.service.scriptReply(kLoginPath, reply(200, scripted));

        const QJsonObject result = waitTask(f.client->loginPin(QStringLiteral("080"), QStringLiteral("1234")));
        QCOMPARE(result, scripted);
        // Only the entry set above is left. Without a user id there is no key of their own to
        // store the tokens under, and they are not put under the unscoped keys or under u0 either.
        QCOMPARE(f.store->values().size(), 1);
        QCOMPARE(f.store->value(QStringLiteral("tovra_active_user_id")), std::optional<QString>(QStringLiteral("u0")));
    }

    // The id arrives as the number 7. The client must reject it with ApiReplyError before it
    // writes anything; otherwise the access token from the same reply could be left behind without
    // an owner.
    void signInWithAnIdThatIsNotTextFails()
    {
        ApiTestFixture f;
        f.service.scriptReply(kLoginPath, reply(200, QJsonObject{{QStringLiteral("access"), QStringLiteral("a")},
                                                                 {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), 7}}}}));
        QVERIFY_THROWS_EXCEPTION(ApiReplyError, waitTask(f.client->loginPin(QStringLiteral("080"), QStringLiteral("1234"))));
        QVERIFY(f.store->values().isEmpty());
    }

    void eachUserUsesTheirOwnTokens()
    {
        ApiTestFixture f;
        const QString ownerId = f.signInOwner(QStringLiteral("08030000001"), QStringLiteral("1234"));
        // A second account on the same service and the same device. Signing it in through the same
        // client makes it the active user while the owner's tokens stay stored under the owner's
        // keys.
        FakeService::Account cashier;
        cashier.id = QStringLiteral("cashier-1");
        cashier.name = QStringLiteral("Ada");
        cashier.phone = QStringLiteral("08030000002");
        cashier.pin = QStringLiteral("5678");
        cashier.role = QStringLiteral("cashier");
        f.service.addAccount(cashier);
        waitTask(f.client->loginPin(cashier.phone, cashier.pin));

        const QString ownerToken = *f.store->value(ApiClient::tokenKeyFor(ownerId));
        const QString cashierToken = *f.store->value(ApiClient::tokenKeyFor(cashier.id));
        QVERIFY(ownerToken != cashierToken);

        waitTask(f.client->getMe());
        QCOMPARE(bearerOf(f.service.lastRequest()), cashierToken);

        // A local sign-in of the owner switches back to the owner's pair.
        waitTask(f.client->setActiveUserId(ownerId));
        // The owner's PIN is not sent again: changing the active id is enough to select the stored
        // pair, and the reply shows that the service sees the owner.
        const QJsonObject me = waitTask(f.client->getMe());
        QCOMPARE(bearerOf(f.service.lastRequest()), ownerToken);
        QCOMPARE(me.value(QLatin1String("id")).toString(), ownerId);
        QCOMPARE(me.value(QLatin1String("business")).toObject().value(QLatin1String("id")),
                 f.service.business().value(QLatin1String("id")));

        // The owner's renewal leaves the cashier's tokens alone.
        f.service.expireAccessTokens();
        waitTask(f.client->getMe());
        // Both access tokens have expired at this point, but only the active user's is replaced.
        // The cashier's stays as it was until that user makes a request.
        QVERIFY(*f.store->value(ApiClient::tokenKeyFor(ownerId)) != ownerToken);
        QCOMPARE(*f.store->value(ApiClient::tokenKeyFor(cashier.id)), cashierToken);
    }

    void tokensWithoutOwnerAreNotHandedToTheActiveUser()
    {
        ApiTestFixture f;
        const QString ownerId = f.service.seedDemoBusiness(QStringLiteral("08030000001"), QStringLiteral("1234"));
        // Tokens of the owner, written while no user was active...
        const auto tokens = f.service.issueTokens(ownerId);
        f.store->setValue(QStringLiteral("tovra_access_token"), tokens.access);
        f.store->setValue(QStringLiteral("tovra_refresh_token"), tokens.refresh);
        // ...and another user, without tokens of their own, is now active.
        waitTask(f.client->setActiveUserId(QStringLiteral("cashier-1")));

        const auto error = apiErrorOf(f.client->getMe());
        QVERIFY(error);
        QCOMPARE(error->status(), std::optional<int>(401));
        // The first request already goes out bare, so the ownerless token was not tried even once.
        // No renewal follows, since the active user has no refresh token.
        QVERIFY(!f.service.requestsTo(kMePath).first().hasHeader("Authorization"));
        QVERIFY(f.service.requestsTo(kRefreshPath).isEmpty());
        QVERIFY(!f.store->value(ApiClient::tokenKeyFor(QStringLiteral("cashier-1"))));
        QVERIFY(!f.store->value(ApiClient::refreshKeyFor(QStringLiteral("cashier-1"))));
        // The ownerless entry is neither moved to the active user's key nor deleted.
        QCOMPARE(f.store->value(QStringLiteral("tovra_access_token")), std::optional<QString>(tokens.access));
        QCOMPARE(waitTask(f.client->isSessionGenuinelyDead()), true);
    }

    // Counterpart of the test above: the same unscoped entries, but no active user set. Here they
    // are used, and the renewal writes its result back to the same key.
    void withoutActiveUserTheUnscopedTokensAreUsedAndRenewed()
    {
        ApiTestFixture f;
        const QString ownerId = f.service.seedDemoBusiness(QStringLiteral("08030000001"), QStringLiteral("1234"));
        const auto tokens = f.service.issueTokens(ownerId);
        f.store->setValue(QStringLiteral("tovra_access_token"), tokens.access);
        f.store->setValue(QStringLiteral("tovra_refresh_token"), tokens.refresh);

        waitTask(f.client->getMe());
        QCOMPARE(bearerOf(f.service.lastRequest()), tokens.access);

        f.service.expireAccessTokens();
        waitTask(f.client->getMe());
        const QString renewed = *f.store->value(QStringLiteral("tovra_access_token"));
        QVERIFY(renewed != tokens.access);
        QCOMPARE(bearerOf(f.service.lastRequest()), renewed);
        // Still two entries, the unscoped pair. The renewal created no active user and no keys for
        // the owner's id.
        QCOMPARE(f.store->values().size(), 2);
    }

    // --- the key store, read once ---

    void theKeyStoreIsReadOncePerEntry_data()
    {
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("one request") << 1 << false;
        QTest::newRow("ten, one after another") << 10 << false;
        QTest::newRow("ten at once") << 10 << true;
    }
    void theKeyStoreIsReadOncePerEntry()
    {
        QFETCH(int, requests);
        QFETCH(bool, atOnce);
        ApiTestFixture f;
        const auto [ownerId, tokens] = seedStoredSession(f);
        // Makes the store answer its reads later. In the row with ten at once, the other requests
        // therefore arrive while the first read is still pending and have to wait for its result
        // instead of starting a read of their own.
        f.store->setAnswerLater(true);

        if (atOnce) {
            std::vector<QCoro::Task<QJsonObject>> running;
            for (int i = 0; i < requests; ++i)
                running.push_back(f.client->getMe());
            for (auto &task : running)
                waitTask(std::move(task));
        } else {
            for (int i = 0; i < requests; ++i)
                waitTask(f.client->getMe());
        }

        QCOMPARE(f.service.requestsTo(kMePath).size(), requests);
        for (const auto &r : f.service.requestsTo(kMePath))
            QCOMPARE(bearerOf(r), tokens.access);
        QCOMPARE(f.store->readCount(kActiveUserKey), 1);
        QCOMPARE(f.store->readCount(ApiClient::tokenKeyFor(ownerId)), 1);
        // Two reads in total, the active user and the access token, whether there was one request
        // or ten. The refresh token is not read because nothing expired.
        QCOMPARE(f.store->readCount(), 2);
    }

    void aRenewedTokenIsWrittenThroughAndHeld()
    {
        ApiTestFixture f;
        const auto [ownerId, tokens] = seedStoredSession(f);
        waitTask(f.client->getMe());
        f.service.expireAccessTokens();
        // This call meets the expired token and renews it; the one after it must use the new token
        // from memory, without another read.
        waitTask(f.client->getMe());
        waitTask(f.client->getMe());

        const QString renewed = *f.store->value(ApiClient::tokenKeyFor(ownerId));
        QVERIFY(renewed != tokens.access);
        QCOMPARE(bearerOf(f.service.lastRequest()), renewed);
        // The active user, the access token and, for the renewal, the
        // refresh token: each once.
        QCOMPARE(f.store->readCount(), 3);
        QCOMPARE(f.store->readCount(ApiClient::refreshKeyFor(ownerId)), 1);
    }

    // A read that fails differs from an entry that does not exist. The call fails before anything
    // is sent, as a request without a token would draw a 401 that looks like a lost session.
    void aFailedKeyStoreReadIsNotHeld()
    {
        ApiTestFixture f;
        const auto [ownerId, tokens] = seedStoredSession(f);
        f.store->setFailReads(true);

        const auto error = apiErrorOf(f.client->fetchBusinessSettings());
        QVERIFY(error);
        // The error has no response because the service was not asked. A kind such as BadResponse
        // would suggest that it had answered.
        QCOMPARE(error->kind(), ApiError::Kind::Unknown);
        QVERIFY(!error->hasResponse());
        QVERIFY(f.service.requests().isEmpty());

        // The store can be read again (a locked store was opened): the
        // failure was not taken for "no token".
        f.store->setFailReads(false);
        waitTask(f.client->fetchBusinessSettings());
        QCOMPARE(bearerOf(f.service.lastRequest()), tokens.access);
    }

    void forgettingHeldKeysReadsTheStoreAgain()
    {
        ApiTestFixture f;
        const auto [ownerId, tokens] = seedStoredSession(f);
        waitTask(f.client->getMe());
        // A token that reaches the store without passing the client...
        const auto other = f.service.issueTokens(ownerId);
        f.store->setValue(ApiClient::tokenKeyFor(ownerId), other.access);
        waitTask(f.client->getMe());
        // The old token is still sent, which shows that the store was not read again. The service
        // accepts both, since issuing another token does not expire the first.
        QCOMPARE(bearerOf(f.service.lastRequest()), tokens.access);
        // ...is read once what the client holds has been dropped.
        f.client->forgetHeldKeys();
        waitTask(f.client->getMe());
        QCOMPARE(bearerOf(f.service.lastRequest()), other.access);
        // One read before the held values were dropped and one after it, so the active user is
        // forgotten together with the tokens.
        QCOMPARE(f.store->readCount(kActiveUserKey), 2);
    }

    // --- the probes ---

    void isOnline_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("expected");
        QTest::newRow("200") << "200" << true;
        // Only a 200 counts as online. Another success status such as 204 is not the answer the
        // service itself gives at its root.
        QTest::newRow("204") << "204" << false;
        QTest::newRow("500") << "500" << false;
        QTest::newRow("connection dropped") << "drop" << false;
        QTest::newRow("answer too late") << "late" << false;
        QTest::newRow("nothing listening") << "closed" << false;
    }
    void isOnline()
    {
        QFETCH(QString, root);
        QFETCH(bool, expected);
        // Room for a loaded machine's answer; the late one is held, so it
        // comes after the limit however long the limit is.
        ApiTimeouts timeouts;
        timeouts.onlineProbe = 2000ms;
        ApiTestFixture f(timeouts);
        const QString userId = f.signInOwner();
        f.service.clearRequests();

        std::unique_ptr<ApiClient> closedClient;
        ApiClient *client = f.client.get();
        if (root == QLatin1String("closed")) {
            // Listening for a moment lets the system pick a free port; closing the server leaves
            // an address where nothing answers. The second client shares the store and the limits,
            // so only the address differs.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            const quint16 port = probe.serverPort();
            probe.close();
            closedClient = std::make_unique<ApiClient>(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), f.store, timeouts);
            client = closedClient.get();
        } else if (root == QLatin1String("drop")) {
            f.service.scriptReply(QStringLiteral("/"), dropped(), -1);
        } else if (root == QLatin1String("late")) {
            // A good answer is scripted and then held back, so the probe can fail only because of
            // the time that passes and not because of the status.
            f.service.scriptReply(QStringLiteral("/"), reply(200));
            f.service.holdAnswers(QStringLiteral("/"));
        } else if (root != QLatin1String("200")) {
            // The row names 204 and 500 double as the status to send. The 200 row scripts nothing
            // and gets the service's own answer.
            f.service.scriptReply(QStringLiteral("/"), reply(root.toInt()));
        }

        // The probe's own limit ends it, well before the client's limit for
        // an answer (30 s).
        QCOMPARE(waitTask(client->isOnline(), 20s), expected);

        if (root == QLatin1String("late")) {
            // The probe gave up while the answer was still held, but did not
            // cancel the request, which still reaches its end; its late
            // answer changes nothing, and the next probe is answered.
            QCOMPARE(f.service.requestsTo(QStringLiteral("/")).size(), 1);
            // Checked before the release: the answer is still waiting, so the probe ended by its
            // own limit and not because the answer arrived.
            QCOMPARE(f.service.heldAnswers(), 1);
            f.service.releaseAnswers();
            QVERIFY(waitTask(client->isOnline(), 20s));
        }
        // The probe carries the active user's token like an ordinary request. Reading the last
        // request works here because nothing was sent after the probe.
        if (root == QLatin1String("200"))
            QCOMPARE(bearerOf(f.service.lastRequest()), *f.store->value(ApiClient::tokenKeyFor(userId)));
    }

    // Only a 401 may end a session. Any other refusal, or no answer at all, leaves the question
    // open, and the probe must then report that the session is not dead.
    void sessionProbeIgnoresFailuresOtherThan401_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("403") << 403;
        QTest::newRow("404") << 404;
        QTest::newRow("500") << 500;
        // Status 0 stands for a dropped connection and is turned into one in the test below.
        QTest::newRow("no answer") << 0;
    }
    void sessionProbeIgnoresFailuresOtherThan401()
    {
        QFETCH(int, status);
        ApiTestFixture f;
        // No token and no refresh token: a 401 would read as a dead session.
        f.service.scriptReply(kMePath, status == 0 ? dropped() : reply(status), -1);
        QCOMPARE(waitTask(f.client->isSessionGenuinelyDead()), false);
    }
};

// Network access and coroutines need an event loop, which a core application provides without a
// display, so the tests also run on a machine that has none.
QTEST_GUILESS_MAIN(TestAuth)
#include "tst_auth.moc"
