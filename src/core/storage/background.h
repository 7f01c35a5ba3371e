#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class AppDatabase;
class ApiClient;
struct ApiCall;

// Server work that a store operation starts after its local write and never
// waits for. Nothing of it runs inside the store call: it is registered
// there, held until the outermost transaction (if any) commits, dropped when
// it rolls back, and started from the event loop afterwards.
namespace background {

using TaskFactory = std::function<QCoro::Task<>()>;
// Sends a push's map with the given client (e.g. &ApiClient::pushCustomer).
using Send = std::function<QCoro::Task<>(ApiClient &, QJsonObject)>;

struct PushOptions
{
    // Further rows (table, id) that the same call brings up to date on the
    // service (a customer's balance moved by a credit); each is marked synced
    // on success under the same rule as the pushed row.
    QList<std::pair<QString, QString>> alsoMark;
    // Told once how the push ended: true when the service took it and the
    // marking went through, false otherwise.
    std::function<void(bool)> onOutcome;
    // The call sends only the fields this change made (a PATCH of one field)
    // rather than the whole row. Such a push is never merged with another
    // push of the row, and its success marks the row only when the row held
    // nothing else unsent before this change: `rowWasSynced`, which the
    // caller read with the row.
    bool changesOnly = false;
    bool rowWasSynced = false;
    // Rows (table, id) the service must hold before this push is sent (a
    // payment names the invoice its credit opens there). A push of one of
    // them on its way goes first and this one waits for it to end; then,
    // when one of them is still not synced, this push is not sent at all
    // and its row stays pending for the retry queue.
    QList<std::pair<QString, QString>> after;
    // A form's save of a row the service holds (formPushKeys): the keys of
    // the map, besides "id", that the push sends; a key the map lacks goes
    // as null (the field was cleared). The row keeps them with the whole
    // map (the table pending_form_keys) until it is marked synced, so that
    // the retry queue sends the same fields. Unset, the whole map goes and
    // the row forgets the keys it kept.
    std::optional<QStringList> formKeys;
};

// The most pushes whose requests are on their way at once; the next one
// starts as one of them has its answer. The client keeps a few connections
// to the service (six over HTTP/1.1), and a request beyond them only waits
// in the client's queue while its time limit runs: a burst of thousands
// (an import's rows) would run out of time there. Twice the connections
// keeps each connection's next request ready.
inline constexpr int kMostPushesSending = 12;

// Pushes row `id` of `table` with `payload` (built from the record by
// core/api/push_payloads). The row's push waits behind an earlier push of
// the same row still on its way, so the service receives them in order,
// and its turn behind the pushes of other rows waiting to be sent
// (kMostPushesSending).
// On success the row (and each alsoMark row) is marked synced only when it
// was not written since this push was registered; otherwise the newer
// content still waits for its own push. Several pushes of one row
// registered in one outer transaction become one push: the last one's.
void push(AppDatabase &database, const QString &table, const QString &id, QJsonObject payload, Send send,
          PushOptions options = {});

// For a form's save, called before it writes the row: the keys of the
// row's push map that the save's push sends (PushOptions::formKeys): those
// whose value differs between the map of the row as stored and that of the
// row as saved, with those that earlier saves changed and whose push has
// not reached the service yet. None when the row goes whole: it is not
// stored, or it waits for a whole push (made here and never pushed, or
// written since by something other than a form: its map is no longer the
// one the last save left).
std::optional<QStringList> formPushKeys(AppDatabase &database, const QString &table, const QString &id,
                                        const QJsonObject &storedMap, const QJsonObject &savedMap);

// For a form's save that leaves its push to the retry queue: the row
// keeps `keys` (formPushKeys) with `savedMap`, its whole push map as
// saved, for that push; with none, it goes whole.
void keepFormKeys(AppDatabase &database, const QString &table, const QString &id,
                  const std::optional<QStringList> &keys, const QJsonObject &savedMap);

// The keys that row `id` of `table` keeps for its push (above), when
// `currentMap` (its whole push map now) is still the one the last form's
// save left; none when it goes whole.
std::optional<QStringList> waitingFormKeys(AppDatabase &database, const QString &table, const QString &id,
                                           const QJsonObject &currentMap);

// The same push with its map built from the record when it is sent rather
// than inside the store call (`payload` holds a copy of the record and calls
// its builder of core/api/push_payloads).
void pushRecord(AppDatabase &database, const QString &table, const QString &id,
                std::function<QJsonObject()> payload, Send send, PushOptions options = {});

// The same push, awaited (the retry queue pushes one row at a time): it
// waits behind a push of the row on its way, follows the same marking rule,
// and ends when the row is marked, or throws what the send or the marking
// threw. Outside a transaction it starts from the event loop at once.
QCoro::Task<> pushAndWait(AppDatabase &database, QString table, QString id, QJsonObject payload, Send send,
                          PushOptions options = {});

// A call the service must receive (a void, a delete, a setting) that marks
// no row. It is kept in the store's outbox (the table pending_calls) by a
// statement inside the caller's transaction, so a rolled-back change leaves
// no call behind, and sent after the commit in the order of keeping. A
// failed call stays with its attempt count and last error; nothing is lost
// when the program stops first. Every attempt carries the outbox row's own
// id as its "Idempotency-Key", so a call the service carried out but whose
// answer was lost (or whose row outlived the process) is applied once. `bizId` names the business it belongs to;
// without it the stored business is taken.
// `touches`: rows (table, id) that the call changes on the service besides
// the one its path names; while it waits, none of them is pushed or
// overwritten by a pull (remote_rows::waitsForCall).
void call(AppDatabase &database, const ApiCall &description, const std::optional<QString> &bizId = std::nullopt,
          const QList<std::pair<QString, QString>> &touches = {});

// The same, sent with `requestKey` as its Idempotency-Key (empty: a new
// one): the key an attempt made at once was sent with, so that the service,
// if it carried that attempt out while its answer was lost, applies the
// call once. `touches` as for call().
void callKeyed(AppDatabase &database, const ApiCall &description, const QString &requestKey,
               const std::optional<QString> &bizId = std::nullopt,
               const QList<std::pair<QString, QString>> &touches = {});

// The text a kept call holds in its `touches` for row `id` of `table`.
QString touchedRowText(const QString &table, const QString &id);

// Whether row `id` of `table` was made here and the service does not hold
// it yet. A call that touches or names such a row (a "take 4" from a stock
// batch, a payslip's payment, the sale that paid a tab) is not sent before
// the row's first push has been taken: its run passes it over, with the
// later calls about any row it is about, and the end of that push starts
// the outbox again. A call naming a record whose push is on its way waits
// for it too, and the service's "not found" for such a record is no
// refusal: the call waits on. The service holds a row marked synced, one
// whose form's fields wait (it held the rest), or one whose push it took
// since this store opened (written here since); a stock batch also when
// it has reported it (its events, which only the service writes, came
// with a pull: its first push was taken although the answer was lost). A
// stock item is never told apart: the stock calls leave it unsent.
bool awaitsFirstPush(AppDatabase &database, const QString &table, const QString &id);

// A call that carries a new PIN of `description.pinAccount`. The outbox row
// names the account only: after the commit the digits go into the secure
// key store, the send reads them from there and forgets them once the
// service has them.
void callWithPin(AppDatabase &database, const ApiCall &description, const QString &pin,
                 const std::optional<QString> &bizId = std::nullopt);

// Local work that must wait for the commit (a key store write, pushes
// registered a slice at a time); never a service call itself.
void afterCommit(AppDatabase &database, TaskFactory work);

// What one run of the outbox did.
struct OutboxRun
{
    // Calls the service took (and that left the outbox).
    int sent = 0;
    // One line per call that failed on the run's last pass: the calls the
    // service refused, in their order (refusedCallLine), then the one that
    // stopped the run, its label, ": " and the error ("income void: 503 ...").
    QStringList failures;
    // The calls the service refused in this run: outbox row (seq) -> line.
    QMap<qint64, QString> refused;
};

// Sends the outbox in order until it is empty or a call fails (which stops
// the run, keeping the order). A call the service refuses as it stands is
// settled: it stays, marked refused with the service's reason, until the
// user dismisses it (AppDatabase::dismissRefusedCalls), is not sent again
// and holds back nothing. One run
// at a time: a request while a run is going asks it to go round once more
// and waits for it, and hears that run's outcome.
// `skip`: calls (seq) not to send in this run, such as those refused by an
// earlier pass of the same retry run.
QCoro::Task<OutboxRun> drainPendingCalls(AppDatabase &database, QSet<qint64> skip = {});
// The same run; returns the number of calls sent.
QCoro::Task<int> sendPendingCalls(AppDatabase &database);

// A refused call's label and a reason that is a sentence already ("Payment
// of ₦5,000 from Ada — refused by the service: ...").
QString refusedCallLine(const QString &label, const QString &reason);

// The service's reason for a refusal kept as "<status> <body>"
// (describeSyncError) in words: the body's "detail" or "message" ("400
// {detail: Not enough stock.}" -> "Not enough stock"), else a plain phrase
// for the status; never the status or the body themselves.
QString serviceReasonInWords(const QString &error);

// How a refused call of the outbox (its pending_calls row, with kind,
// path, label, body and last_error) is named to the user: a sentence that
// names the record and says what to do, never a raw status or body. A kind
// with a sentence of its own has its branch; any other reads "The service
// refused the <label>: <reason in words>. ...". The close of a table tab
// that a sale paid and the sale of a unit the service held sold name that
// sale (its reference, the table or the phone) as a possible double sale,
// `doubleSale` then set; so does a proforma's conversion, naming the sale
// made here and the proforma.
QString refusedRowLine(AppDatabase &database, const QJsonObject &row, bool *doubleSale = nullptr);

// For a take of stock the service refused (a deduction or a loss): a
// sentence naming what it was for (the sale), the item and the quantity,
// and asking for the stock to be counted; none for any other call.
std::optional<QString> refusedStockLine(AppDatabase &database, const QJsonObject &row);

// Whether a failed request's answer says the service holds it already (a
// 409 to a row or call it has): it counts as delivered.
bool alreadyDelivered(const std::exception &error);

// Whether a push of row `id` of `table` is on its way to the service (or
// waits to follow one of the rows it goes after); it then marks the row
// itself, or leaves it pending.
bool pushOnItsWay(const AppDatabase &database, const QString &table, const QString &id);

// Background work registered and not yet finished (tests wait for 0).
int inFlight();

} // namespace background
