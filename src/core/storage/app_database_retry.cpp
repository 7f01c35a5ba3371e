#include "core/storage/app_database.h"

#include "core/api/api_client.h"
#include "core/api/api_error.h"
#include "core/api/push_payloads.h"
#include "core/storage/background.h"
#include "core/storage/payment_push.h"
#include "core/storage/json_columns.h"
#include "core/storage/pending_pin.h"
#include "core/storage/remote_rows.h"
#include "core/storage/store_sql.h"
#include "core/storage/student_push.h"
#include "core/storage/sync_result.h"
#include "core/storage/sync_runs.h"
#include "core/storage/sync_state.h"
#include "shared/models/app_user.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/customer.h"
#include "shared/models/device_unit.h"
#include "shared/models/employee.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/menu.h"
#include "shared/models/payslip.h"
#include "shared/models/pos_transaction.h"
#include "shared/models/production_batch.h"
#include "shared/models/sale.h"
#include "shared/models/student.h"
#include "shared/models/waybill.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QDebug>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

// The retry queue: every row of the business that still waits for its push
// goes to the service again, one at a time, kind after kind, with the map
// and the server operation of its first push (core/api/push_payloads), and
// through the push rule of background.h, so a row written again while its
// push is on the way stays pending for its newer content. A row that only
// forms' saves changed since the service had it sends the fields they
// changed (background::waitingFormKeys), as their own pushes did. The outbox is
// sent before the rows and again after them.

namespace {

const QString kUsers = QStringLiteral("users");

// How a failure line names its row.
enum class Naming {
    Field,  // the label and a column of the row in quotation marks
    Item,   // the label and the row's item id
    Amount, // the label and the row's amount
    None,   // audit entries: no name
};

// What goes to the service for one row.
struct RetryPush
{
    QJsonObject payload;
    background::Send send;
    background::PushOptions options;
};

// Reads the row into its record and builds its push; throws when the row
// cannot be read. `pin`: staff accounts only, the digits that wait for the
// service, if any.
using Prepare = std::function<RetryPush(StoreSql &sql, const QJsonObject &row, const std::optional<QString> &pin)>;

struct RetryKind
{
    QString table;
    // The business's pending rows of the table, under the alias x, with the
    // business as the one bound value: "FROM ... WHERE ... AND x.synced = 0".
    QString pending;
    QString label;
    Naming naming = Naming::Field;
    const char *nameColumn = "name";
    Prepare prepare;
};

QString ownRows(const char *table)
{
    return QStringLiteral("FROM %1 x WHERE x.biz_id = ? AND x.synced = 0").arg(QLatin1String(table));
}

// Batches and units reach the business through their item, payments and
// credits through their customer; a row whose parent is gone is not sent.
QString rowsOfItems(const char *table)
{
    return QStringLiteral("FROM %1 x CROSS JOIN inventory i ON i.id = x.item_id WHERE i.biz_id = ? AND x.synced = 0")
        .arg(QLatin1String(table));
}

QString rowsOfCustomers(const char *table)
{
    return QStringLiteral("FROM %1 x CROSS JOIN customers c2 ON c2.id = x.customer_id WHERE c2.biz_id = ? AND x.synced = 0")
        .arg(QLatin1String(table));
}

template <typename Record>
RetryKind plainKind(const char *table, const char *label, const char *nameColumn,
                    QJsonObject (*payload)(const Record &), background::Send send)
{
    return RetryKind{QLatin1String(table), ownRows(table), QLatin1String(label), Naming::Field, nameColumn,
                     [payload, send](StoreSql &, const QJsonObject &row, const std::optional<QString> &) {
                         return RetryPush{payload(Record::fromJson(row)), send, {}};
                     }};
}

// Reads a text column that a failure line shows; absent or null is none.
std::optional<QString> nameOf(const QJsonObject &row, const char *column)
{
    const QJsonValue value = row.value(QLatin1String(column));
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    return std::nullopt;
}

QString failureLine(const RetryKind &kind, const QJsonObject &row, const QString &error)
{
    switch (kind.naming) {
    case Naming::Item:
        return syncItemFailureLine(kind.label, row.value(QStringLiteral("item_id")).toString(), error);
    case Naming::Amount:
        return syncAmountFailureLine(kind.label, row.value(QStringLiteral("amount")).toDouble(), error);
    case Naming::None:
        return syncAuditFailureLine(error);
    case Naming::Field:
        break;
    }
    return syncFailureLine(kind.label, nameOf(row, kind.nameColumn), error);
}

QString unreadableKindLine(const RetryKind &kind, const QString &error)
{
    return QString(kind.table).replace(u'_', u' ') + QStringLiteral(" could not be read: ") + error;
}

QJsonObject decoded(QJsonObject row, std::initializer_list<const char *> lists)
{
    for (const char *column : lists)
        decodeJsonColumn(row, QLatin1String(column), QJsonValue(QJsonValue::Array));
    return row;
}

std::optional<QString> optText(const QJsonValue &value)
{
    return value.isString() && !value.toString().isEmpty() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// An expense's push that the service refuses because it holds the expense
// voided (another computer voided it while this one edited it): `voidedThere`
// takes the service's copy, and the push ends as taken (nothing more of
// the edit is ever sent) so that its outcome settles it here.
QCoro::Task<> sendExpense(ApiClient &client, QJsonObject payload,
                          std::shared_ptr<std::optional<QJsonObject>> voidedThere)
{
    std::exception_ptr refusal;
    try {
        co_await client.pushExpense(payload);
        co_return;
    } catch (const ApiError &error) {
        if (!error.refusedAsItStands() || error.status() == 404)
            throw;
        refusal = std::current_exception();
    }
    // Unread, the refusal stands as it came.
    const QString id = payload.value(QLatin1String("id")).toString();
    QJsonObject held;
    try {
        held = co_await client.fetchExpense(id);
    } catch (const std::exception &) {
    }
    if (!held.value(QLatin1String("voided")).toBool())
        std::rethrow_exception(refusal);
    *voidedThere = held;
}

RetryKind expenseKind()
{
    return RetryKind{QStringLiteral("expenses"), ownRows("expenses"), QStringLiteral("expense"), Naming::Field,
                     "description", [](StoreSql &sql, const QJsonObject &row, const std::optional<QString> &) {
                         const ExpenseRecord expense = ExpenseRecord::fromJson(row);
                         auto voidedThere = std::make_shared<std::optional<QJsonObject>>();
                         RetryPush push{expensePushPayload(expense),
                                        [voidedThere](ApiClient &client, QJsonObject payload) {
                                            return sendExpense(client, std::move(payload), voidedThere);
                                        },
                                        {}};
                         push.options.onOutcome = [store = &sql.database(), id = expense.id,
                                                   voidedThere](bool answered) {
                             if (!answered || !*voidedThere)
                                 return;
                             try {
                                 store->settleRefusedExpenseEdit(id, **voidedThere);
                             } catch (const std::exception &error) {
                                 qWarning() << "a refused expense edit was not undone here:" << error.what();
                             }
                         };
                         return push;
                     }};
}

// The kinds in the order they are pushed.
const QList<RetryKind> &retryKinds()
{
    static const QList<RetryKind> kinds = [] {
        QList<RetryKind> list;
        list << expenseKind();
        list << RetryKind{QStringLiteral("income"), ownRows("income"), QStringLiteral("income"), Naming::Field,
                          "description", [](StoreSql &, const QJsonObject &row, const std::optional<QString> &) {
                              const IncomeRecord income = IncomeRecord::fromJson(row);
                              RetryPush push{incomePushPayload(income), &ApiClient::pushIncome, {}};
                              // A payment's income (under the payment's
                              // linked id) goes once the payment is taken:
                              // never as money collected before it.
                              if (income.category == IncomeRecord::categoryCreditReceived) {
                                  try {
                                      push.options.after << std::pair{QStringLiteral("customer_payments"),
                                                                      deriveRelatedId(income.id)};
                                  } catch (const std::out_of_range &) {
                                      // booked under an id of its own: no payment to follow
                                  }
                              }
                              return push;
                          }};
        list << plainKind<Customer>("customers", "customer", "name", &customerPushPayload, &ApiClient::pushCustomer);
        list << RetryKind{QStringLiteral("sales"), ownRows("sales"), QStringLiteral("sale"), Naming::Field, "ref",
                          [](StoreSql &, const QJsonObject &row, const std::optional<QString> &) {
                              const Sale sale = Sale::fromJson(decoded(row, {"items", "payments"}));
                              return RetryPush{saleRetryPushPayload(sale), &ApiClient::pushSale, {}};
                          }};
        list << plainKind<InventoryItem>("inventory", "stock", "name", &inventoryItemPushPayload,
                                         &ApiClient::pushInventoryItem);
        list << RetryKind{QStringLiteral("inventory_batches"), rowsOfItems("inventory_batches"), QStringLiteral("batch"),
                          Naming::Item, nullptr,
                          [](StoreSql &, const QJsonObject &row, const std::optional<QString> &) {
                              InventoryBatch batch = InventoryBatch::fromJson(row);
                              // What it received, as its first push sent it:
                              // what was taken since goes as calls after it.
                              const QJsonValue received = row.value(QStringLiteral("received_qty"));
                              if (received.isDouble())
                                  batch.qty = received.toInt();
                              const auto supplier = optText(row.value(QStringLiteral("supplier_name")));
                              return RetryPush{batchPushPayload(batch, supplier),
                                               [itemId = batch.itemId](ApiClient &client, QJsonObject payload) {
                                                   return client.pushInventoryBatch(itemId, std::move(payload));
                                               },
                                               {}};
                          }};
        list << RetryKind{
            QStringLiteral("device_units"), rowsOfItems("device_units"), QStringLiteral("unit"), Naming::Item, nullptr,
            [](StoreSql &sql, const QJsonObject &row, const std::optional<QString> &) {
                const DeviceUnit unit = DeviceUnit::fromJson(withJsonMap(row, QStringLiteral("specs")));
                const QString itemId = unit.itemId;
                // A serial captured at the till never entered stock here; it
                // goes as sold with its sale, as its first push did.
                const bool capturedAtTill = unit.status == DeviceUnitStatus::sold && unit.saleId
                    && sql.scalar(QStringLiteral("SELECT COUNT(*) FROM device_unit_events WHERE unit_id = ? AND kind = ?"),
                                  {unit.id, QStringLiteral("received")})
                               .toInt()
                        == 0;
                if (capturedAtTill) {
                    return RetryPush{soldDeviceUnitPushPayload(unit, *unit.saleId),
                                     [itemId](ApiClient &client, QJsonObject payload) {
                                         return client.createSoldDeviceUnitRemote(itemId, std::move(payload));
                                     },
                                     {}};
                }
                return RetryPush{deviceUnitPushPayload(unit),
                                 [itemId](ApiClient &client, QJsonObject payload) {
                                     return client.pushDeviceUnit(itemId, std::move(payload));
                                 },
                                 {}};
            }};
        list << plainKind<POSTransaction>("pos_transactions", "POS", "ref", &posTransactionPushPayload,
                                          &ApiClient::pushPOSTransaction);
        list << RetryKind{QStringLiteral("debtors"), ownRows("debtors"), QStringLiteral("debtor"), Naming::Field, "name",
                          [](StoreSql &, const QJsonObject &row, const std::optional<QString> &) {
                              return RetryPush{debtorPushPayload(Debtor::fromJson(decoded(row, {"payments"}))),
                                               &ApiClient::pushDebtor, {}};
                          }};
        list << RetryKind{QStringLiteral("students"), ownRows("students"), QStringLiteral("student"), Naming::Field,
                          "name", [](StoreSql &sql, const QJsonObject &row, const std::optional<QString> &) {
                              const Student student = Student::fromJson(decoded(row, {"payments", "attendance_dates"}));
                              StudentPush send = studentPush(sql.database(), student.id);
                              RetryPush push{studentPushPayload(student), std::move(send.send), {}};
                              push.options.onOutcome = std::move(send.onOutcome);
                              return push;
                          }};
        list << plainKind<Service>("services", "service", "name", &servicePushPayload, &ApiClient::pushService);
        list << RetryKind{QStringLiteral("employees"), ownRows("employees"), QStringLiteral("employee"), Naming::Field,
                          "name", [](StoreSql &, const QJsonObject &row, const std::optional<QString> &) {
                              const Employee employee = Employee::fromJson(decoded(row, {"allowances", "deductions"}));
                              return RetryPush{employeePushPayload(employee), &ApiClient::pushEmployee, {}};
                          }};
        list << RetryKind{QStringLiteral("payslips"), ownRows("payslips"), QStringLiteral("payslip"), Naming::Field,
                          "employee_name", [](StoreSql &, const QJsonObject &row, const std::optional<QString> &) {
                              const Payslip payslip = Payslip::fromJson(decoded(row, {"allowances", "deductions"}));
                              return RetryPush{payslipPushPayload(payslip), &ApiClient::pushPayslip, {}};
                          }};
        list << RetryKind{kUsers, ownRows("users"), QStringLiteral("staff"), Naming::Field, "name",
                          [](StoreSql &, const QJsonObject &row, const std::optional<QString> &pin) {
                              const AppUser user = AppUser::fromJson(row);
                              if (pin)
                                  return RetryPush{staffPushPayload(user, pin), &ApiClient::pushStaff, {}};
                              // No digits wait: the service has this account
                              // (it came from there, or its first push went
                              // through). Adding it again would clear its PIN
                              // there, so its fields go as a change.
                              QJsonObject fields = staffPushPayload(user, std::nullopt);
                              fields.remove(QStringLiteral("id"));
                              return RetryPush{std::move(fields),
                                               [id = user.id](ApiClient &client, QJsonObject changes) {
                                                   return client.updateStaffMember(id, std::move(changes));
                                               },
                                               {}};
                          }};
        list << RetryKind{QStringLiteral("audit_log"), ownRows("audit_log"), QString(), Naming::None, nullptr,
                          [](StoreSql &, const QJsonObject &row, const std::optional<QString> &) {
                              return RetryPush{auditLogPushPayload(AuditLogEntry::fromJson(row)),
                                               &ApiClient::pushAuditLog, {}};
                          }};
        list << RetryKind{QStringLiteral("waybills"), ownRows("waybills"), QStringLiteral("waybill"), Naming::Field, "ref",
                          [](StoreSql &, const QJsonObject &row, const std::optional<QString> &) {
                              return RetryPush{waybillPushPayload(Waybill::fromJson(decoded(row, {"items"}))),
                                               &ApiClient::pushWaybill, {}};
                          }};
        list << RetryKind{QStringLiteral("proforma_invoices"), ownRows("proforma_invoices"), QStringLiteral("proforma"),
                          Naming::Field, "ref", [](StoreSql &, const QJsonObject &row, const std::optional<QString> &) {
                              const ProformaInvoice proforma = ProformaInvoice::fromJson(decoded(row, {"items"}));
                              return RetryPush{proformaPushPayload(proforma), &ApiClient::pushProforma, {}};
                          }};
        list << plainKind<Location>("locations", "location", "name", &locationPushPayload, &ApiClient::pushLocation);
        list << plainKind<InventoryCategory>("inventory_categories", "category", "name", &inventoryCategoryPushPayload,
                                             &ApiClient::pushInventoryCategory);
        list << plainKind<InventoryUnit>("inventory_units", "unit", "name", &inventoryUnitPushPayload,
                                         &ApiClient::pushInventoryUnit);
        // A credit goes before the payments: the invoice a credit opens on
        // the service must be there when a payment of it comes.
        list << RetryKind{
            QStringLiteral("customer_credits"), rowsOfCustomers("customer_credits"), QStringLiteral("credit of"),
            Naming::Amount, nullptr, [](StoreSql &sql, const QJsonObject &row, const std::optional<QString> &) {
                const QString id = row.value(QStringLiteral("id")).toString();
                const QString customerId = row.value(QStringLiteral("customer_id")).toString();
                const QJsonValue amount = row.value(QStringLiteral("amount"));
                if (!amount.isDouble())
                    throw std::runtime_error("amount: not a number");
                // The credit keeps the sale it moved, as its first push sent
                // it; one kept before credits did finds it on the invoice it
                // opened (which shares its id).
                std::optional<QString> saleId = optText(row.value(QStringLiteral("sale_id")));
                std::optional<QString> saleRef = optText(row.value(QStringLiteral("sale_ref")));
                bool invoiceAsOpened = false;
                if (const auto invoice = sql.selectOne(
                        QStringLiteral("SELECT i.sale_id, i.ref, (%1) AS as_opened FROM invoices i "
                                       "LEFT JOIN customer_credits c ON c.id = i.id WHERE i.id = ? LIMIT 1")
                            .arg(remote_rows::invoiceAsOpenedCondition()),
                        {id})) {
                    if (!saleId) {
                        saleId = optText(invoice->value(QStringLiteral("sale_id")));
                        if (saleId)
                            saleRef = optText(invoice->value(QStringLiteral("ref")));
                    }
                    // The service opens the invoice as the credit opened it
                    // here; one changed since (paid, or lowered) keeps
                    // waiting, for what changed it may not reach the
                    // service's copy.
                    invoiceAsOpened = invoice->value(QStringLiteral("as_opened")).toInt() == 1;
                }
                RetryPush push{customerCreditPushPayload(id, amount.toDouble(), saleId, saleRef),
                               [customerId](ApiClient &client, QJsonObject payload) {
                                   return client.pushCustomerCredit(customerId, std::move(payload));
                               },
                               {}};
                if (invoiceAsOpened)
                    push.options.alsoMark << std::pair{QStringLiteral("invoices"), id};
                // Credit taken back on a sale goes after what opened and
                // paid the sale's invoice, as its first push would.
                if (amount.toDouble() < 0 && saleId)
                    push.options.after = remote_rows::invoiceRowsBefore(sql, *saleId);
                return push;
            }};
        list << RetryKind{
            QStringLiteral("customer_payments"), rowsOfCustomers("customer_payments"), QStringLiteral("payment of"),
            Naming::Amount, nullptr, [](StoreSql &sql, const QJsonObject &row, const std::optional<QString> &) {
                const CustomerPayment payment = CustomerPayment::fromJson(row);
                PaymentPush send = paymentPush(sql.database(), payment.customerId, payment.id);
                RetryPush push{customerPaymentPushPayload(payment, payment.invoiceId), std::move(send.send), {}};
                push.options.onOutcome = std::move(send.onOutcome);
                // The customer is not marked with it: its own push (earlier
                // in the run) brings what else of it waits. The invoice is,
                // once the service has it to pay: the payment goes only after
                // the credit that opens it there.
                if (payment.invoiceId) {
                    push.options.after << std::pair{QStringLiteral("customer_credits"), *payment.invoiceId};
                    push.options.alsoMark << std::pair{QStringLiteral("invoices"), *payment.invoiceId};
                }
                return push;
            }};
        list << RetryKind{QStringLiteral("production_batches"), ownRows("production_batches"),
                          QStringLiteral("production batch"), Naming::Field, "finished_item_name",
                          [](StoreSql &, const QJsonObject &row, const std::optional<QString> &) {
                              const ProductionBatch run = ProductionBatch::fromJson(decoded(row, {"materials"}));
                              return RetryPush{productionBatchPushPayload(run), &ApiClient::pushProductionBatch, {}};
                          }};
        list << plainKind<Supplier>("suppliers", "supplier", "name", &supplierPushPayload, &ApiClient::pushSupplier);
        list << RetryKind{QStringLiteral("combos"), ownRows("combos"), QStringLiteral("combo"), Naming::Field, "name",
                          [](StoreSql &, const QJsonObject &row, const std::optional<QString> &) {
                              return RetryPush{comboPushPayload(Combo::fromJson(decoded(row, {"components"}))),
                                               &ApiClient::pushCombo, {}};
                          }};
        list << RetryKind{QStringLiteral("dish_recipes"), ownRows("dish_recipes"), QStringLiteral("recipe"),
                          Naming::Field, "finished_item_name",
                          [](StoreSql &, const QJsonObject &row, const std::optional<QString> &) {
                              return RetryPush{dishRecipePushPayload(DishRecipe::fromJson(decoded(row, {"lines"}))),
                                               &ApiClient::pushDishRecipe, {}};
                          }};
        list << plainKind<DayLine>("restaurant_day_lines", "day line", "item_name", &dayLinePushPayload,
                                   &ApiClient::pushDayLine);
        return list;
    }();
    return kinds;
}

// One pending row of a kind, as the run meets it.
struct RetryHeldRow
{
    const RetryKind *kind;
    QString id;
};

QString retryHeldLine(const RetryKind &kind, const QJsonObject &row)
{
    return failureLine(kind, row, QStringLiteral("waits until the service has taken an earlier change to it"));
}

} // namespace

QCoro::Task<SyncResult> AppDatabase::retryPendingSync(QString bizId)
{
    SyncResult result;
    const SyncRunSlot slot(*this, SyncRun::Retry);
    if (!slot) {
        result.skipped = true;
        co_return result;
    }
    // The run waits on the service and the key store: when it resumes after
    // the store went (Tovra closing), it ends there as skipped, with what it
    // did before.
    const auto gone = [state = m_sync] { return state->storeGone(); };
    const bool sessionDead = co_await api().isSessionGenuinelyDead();
    if (gone()) {
        result.skipped = true;
        co_return result;
    }
    if (sessionDead) {
        result.sessionExpired = true;
        co_return result;
    }

    // Acts a program left asked of the service before it stored them (a
    // payment among them) are settled before anything else is sent.
    co_await settleIntents();
    if (gone()) {
        result.skipped = true;
        co_return result;
    }

    // Calls first: a row that a call still waiting changes is held back
    // until that call has gone (below). A call the service refused is not
    // sent again in this run.
    const background::OutboxRun first = co_await background::drainPendingCalls(*this);
    if (gone()) {
        result.skipped = true;
        co_return result;
    }

    StoreSql sql(*this);
    QList<RetryHeldRow> held;
    // Pushes one row; false when it was held back behind a waiting call.
    auto pushRow = [&](const RetryKind &kind, const QString &id, bool holdBehindCalls) -> QCoro::Task<bool> {
        // A push of this row is on its way already: it marks the row
        // itself, or leaves it pending for the next run.
        if (background::pushOnItsWay(*this, kind.table, id))
            co_return true;
        const QString rowStatement = QStringLiteral("SELECT x.* ") + kind.pending + QStringLiteral(" AND x.id = ?");
        QJsonObject row{{QStringLiteral("id"), id}};
        try {
            // A row the service does not hold yet goes first: the calls
            // touching it wait for its first push.
            if (!background::awaitsFirstPush(*this, kind.table, id)
                && remote_rows::touchedByWaitingCall(sql, kind.table, id)) {
                if (holdBehindCalls)
                    co_return false;
                if (const auto current = selectOne(rowStatement, {bizId, id}))
                    result.errors << retryHeldLine(kind, *current);
                co_return true;
            }
        } catch (const std::exception &error) {
            result.errors << failureLine(kind, row, describeSyncError(error));
            co_return true;
        }
        std::optional<QString> pin;
        if (kind.table == kUsers)
            pin = co_await pendingPin(api().secureStore(), id);
        if (gone())
            co_return true;

        // Read now, right before the push is registered: a write after
        // this point keeps the row pending for its own push.
        RetryPush push;
        try {
            const auto current = selectOne(rowStatement, {bizId, id});
            if (!current)
                co_return true; // pushed meanwhile
            row = *current;
            push = kind.prepare(sql, row, pin);
            // A row the service holds, changed only by forms' saves, sends
            // again the fields those saves changed, as their pushes did.
            push.options.formKeys = background::waitingFormKeys(*this, kind.table, id, push.payload);
            // A row that must reach the service after others that still
            // wait (a payment after its invoice's credit) waits for the end
            // of the run, when they have had their turn.
            if (holdBehindCalls && std::any_of(push.options.after.cbegin(), push.options.after.cend(),
                                               [&sql](const std::pair<QString, QString> &before) {
                                                   return remote_rows::waitsForPush(sql, before.first, before.second);
                                               }))
                co_return false;
        } catch (const std::exception &error) {
            result.errors << failureLine(kind, row, describeSyncError(error));
            co_return true;
        }

        try {
            co_await background::pushAndWait(*this, kind.table, id, std::move(push.payload), std::move(push.send),
                                             std::move(push.options));
        } catch (const std::exception &error) {
            result.errors << failureLine(kind, row, describeSyncError(error));
            co_return true;
        }
        if (gone())
            co_return true;
        if (pin)
            co_await forgetPendingPin(api().secureStore(), id, *pin);
        if (gone())
            co_return true;
        // A row written while its push was on the way stays pending.
        if (scalar(QStringLiteral("SELECT synced FROM %1 WHERE id = ?").arg(kind.table), {id}).toInt() == 1)
            ++result.pushed;
        co_return true;
    };

    for (const RetryKind &kind : retryKinds()) {
        QStringList ids;
        try {
            for (const QJsonObject &row : select(QStringLiteral("SELECT x.id ") + kind.pending, {bizId}))
                ids << row.value(QStringLiteral("id")).toString();
        } catch (const std::exception &error) {
            result.errors << unreadableKindLine(kind, describeSyncError(error));
            continue;
        }
        for (const QString &id : ids) {
            if (!co_await pushRow(kind, id, true))
                held << RetryHeldRow{&kind, id};
            if (gone()) {
                result.skipped = true;
                co_return result;
            }
        }
    }

    // What the first pass refused is not sent twice; its reason still shows.
    const QList<qint64> refusedFirst = first.refused.keys();
    QSet<qint64> skip(refusedFirst.begin(), refusedFirst.end());
    const background::OutboxRun calls = co_await background::drainPendingCalls(*this, std::move(skip));
    result.errors << first.refused.values() << calls.failures;

    // Rows held behind a call or a row: sent now when what they wait for
    // has gone, else each says what it waits for.
    for (const RetryHeldRow &row : std::as_const(held)) {
        if (gone()) {
            result.skipped = true;
            co_return result;
        }
        co_await pushRow(*row.kind, row.id, false);
    }
    co_return result;
}
