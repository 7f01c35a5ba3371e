/*
 * Reads a sentence into a command that carries what is needed to store it, then stores it on a
 * later call. The ids, agent settings and unit price are fixed at reading time and carried along,
 * so what was shown is what gets written. Every recording passes checkAllowed() first, and the
 * later steps lean on it: they dereference the user, the business and a credit sale's customer
 * name without testing them again. Sales, restocks, expenses and agent transactions run inside one
 * store transaction in record(), while take() splits a debtor's payment over invoices and awaits
 * each part.
 */
#include "features/assistant/command_recorder.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/storage/transaction.h"
#include "features/accounts/expense_recorder.h"
#include "features/agent_desk/agent_desk_rules.h"
#include "features/checkout/checkout_math.h"
#include "features/customers/customer_payments.h"
#include "features/sales/sale_recorder.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/sale.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QLoggingCategory>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcCommandRecorder, "tovra.assistant.commands")

const QString kPosModule = QStringLiteral("pos");

bool commandUserAtWarehouse(SharedData &data)
{
    return data.pinnedWarehouseProvider().has_value();
}

} // namespace

namespace voicecmd {

QString creditWithoutCustomerText()
{
    return QStringLiteral("Say who this credit sale is for — couldn't catch a customer name.");
}

QString failedText()
{
    return QStringLiteral("Failed to record. Try again.");
}

QString shortStockText(const QString &itemName, int available, qint64 wanted)
{
    return QStringLiteral("Only %1 %2 here — not enough to sell %3.").arg(available).arg(itemName).arg(wanted);
}

QString inStockText(int available)
{
    return QStringLiteral("In stock here: %1").arg(available);
}

// Role is tested before place, so a cashier at a warehouse who asks for an agent transaction is
// told about the permission, not the warehouse. Restocks, expenses and payments never look at the
// warehouse binding, and a query is refused to nobody.
std::optional<QString> refusalFor(VoiceIntentType type, const AppUser &user, bool boundToWarehouse)
{
    const bool cashier = user.role == UserRole::cashier;
    switch (type) {
    case VoiceIntentType::sale:
        if (boundToWarehouse)
            return QStringLiteral("Sales are not recorded at a warehouse.");
        return std::nullopt;
    case VoiceIntentType::restock:
        if (cashier && !user.hasStockPermission())
            return QStringLiteral("You don't have permission to add stock.");
        return std::nullopt;
    case VoiceIntentType::posTransaction:
        if (cashier)
            return QStringLiteral("You don't have permission to record POS transactions.");
        if (boundToWarehouse)
            return QStringLiteral("POS transactions are not recorded at a warehouse.");
        return std::nullopt;
    case VoiceIntentType::expense:
        if (cashier)
            return QStringLiteral("You don't have permission to record expenses.");
        return std::nullopt;
    case VoiceIntentType::debtPayment:
        if (cashier)
            return QStringLiteral("You don't have permission to record payments.");
        return std::nullopt;
    case VoiceIntentType::query:
        break;
    }
    return std::nullopt;
}

} // namespace voicecmd

CommandRecorder::CommandRecorder(SharedData &data) : m_data(data) {}

std::optional<ParsedCommand> CommandRecorder::parse(const QString &text)
{
    const std::optional<Business> &business = m_data.businessProvider();
    const QList<InventoryItem> items = m_data.finishedProductsProvider().value();
    const QList<Customer> customers = m_data.customersProvider().value();
    // With no business loaded this is false, so the parser is told the agent module is off.
    const bool pos = business && business->modules.contains(kPosModule);
    // The commission shown is the one recorded: with no settings stored, both
    // use the desk's defaults.
    const std::optional<POSSettings> &stored = m_data.posSettingsProvider().value();
    const POSSettings settings = stored ? *stored : agentdesk::fallbackSettings(business ? business->id : QString());

    std::optional<VoiceIntent> intent = VoiceParser::parse(text, customers, pos, items, settings);
    if (!intent)
        return std::nullopt;
    ParsedCommand command;
    command.intent = std::move(*intent);
    command.settings = settings;
    // The id and reference are made once per reading, not per confirmation. A sale, a restock
    // batch and an agent transaction are stored under this id, so confirming the same command
    // again after a failure presents the same id to the store.
    command.attemptId = generateId();
    command.attemptRef = generateRef();
    if (command.intent.type == VoiceIntentType::sale) {
        // What the branch the sale will be booked at holds, as the checkouts count it.
        const std::optional<QString> where = CheckoutMath::resolveSaleLocation(m_data).id;
        command.inStock = m_data.store().availableQtyAtLocation(command.intent.itemId, where);
    }
    return command;
}

// Depends on the current user and business rather than on those at reading time, so a command read
// before a sign-out is refused here.
void CommandRecorder::checkAllowed(const VoiceIntent &intent)
{
    const std::optional<AppUser> &user = m_data.currentUserProvider();
    if (!m_data.businessProvider() || !user)
        throw AppError(voicecmd::failedText());
    if (const auto refusal = voicecmd::refusalFor(intent.type, *user, commandUserAtWarehouse(m_data)))
        throw AppError(*refusal);
    // A credit sale needs someone to owe the money. A name of blanks counts as none, which lets
    // recordSale() dereference and trim the name without a test.
    if (intent.type == VoiceIntentType::sale && intent.paymentMode == PaymentMode::credit &&
        (!intent.customerName || intent.customerName->trimmed().isEmpty()))
        throw AppError(voicecmd::creditWithoutCustomerText());
}

// The permission check stands outside the try block: its refusal goes straight to the caller,
// before a transaction is opened and without a refresh.
void CommandRecorder::record(const ParsedCommand &command)
{
    const VoiceIntent &intent = command.intent;
    if (intent.type == VoiceIntentType::query)
        return;
    checkAllowed(intent);
    if (intent.type == VoiceIntentType::debtPayment) {
        qCWarning(lcCommandRecorder) << "a payment is recorded through take()";
        throw AppError(voicecmd::failedText());
    }

    try {
        // Declared inside the try block, so a throw from a step destroys it uncommitted before a
        // handler below asks for a refresh.
        Transaction tx(m_data.store());
        switch (intent.type) {
        case VoiceIntentType::sale: recordSale(command); break;
        case VoiceIntentType::restock: recordRestock(command); break;
        case VoiceIntentType::expense: recordExpense(command); break;
        case VoiceIntentType::posTransaction: recordAgentTransaction(command); break;
        // Both kinds have already left the method above; they are listed so that the switch names
        // every kind.
        case VoiceIntentType::debtPayment:
        case VoiceIntentType::query: break;
        }
        tx.commit();
    } catch (const AppError &) {
        // An AppError already holds a sentence meant for the user and passes through unchanged.
        // Other standard exceptions are logged with their detail and replaced by the general
        // sentence.
        m_data.refreshChanged();
        throw;
    } catch (const std::exception &error) {
        qCWarning(lcCommandRecorder) << "recording a command failed:" << error.what();
        m_data.refreshChanged();
        throw AppError(voicecmd::failedText());
    }
}

void CommandRecorder::recordSale(const ParsedCommand &command)
{
    const VoiceIntent &intent = command.intent;
    AppDatabase &store = m_data.store();
    const SaleSetting setting = SaleSetting::fromShared(m_data);
    // Counted again inside the transaction, because stock may have moved since the command was
    // read; command.inStock serves the display alone. Selling the last piece is allowed: 5 held
    // and 5 wanted passes, 4 held and 5 wanted throws.
    const int available = store.availableQtyAtLocation(intent.itemId, CheckoutMath::resolveSaleLocation(m_data).id);
    if (available < intent.quantity)
        throw AppError(voicecmd::shortStockText(intent.itemName, available, intent.quantity));

    std::optional<Customer> customer;
    // A customer is attached to credit sales alone. The name is matched whole but without regard
    // to case, so "mama tasuk" finds "Mama Tasuk", and the first match wins. An unknown name
    // becomes a new customer within the same transaction as the sale.
    if (intent.paymentMode == PaymentMode::credit) {
        const QString name = intent.customerName->trimmed();
        const QList<Customer> customers = m_data.customersProvider().value();
        const auto found = std::find_if(customers.begin(), customers.end(), [&](const Customer &c) {
            return c.name.toLower() == name.toLower();
        });
        if (found != customers.end()) {
            customer = *found;
        } else {
            Customer added;
            added.id = generateId();
            added.bizId = setting.business->id;
            added.name = name;
            added.createdAt = nowLocal();
            added.updatedAt = added.createdAt;
            store.upsertCustomer(added);
            customer = added;
        }
    }

    CartItem line;
    line.productId = intent.itemId;
    line.name = intent.itemName;
    line.price = intent.unitPrice;
    line.qty = intent.quantity;
    line.fromInv = true;
    // The cost comes from the inventory in the setting, since the intent supplies just the selling
    // price. An item not found there keeps the cost a new CartItem starts with.
    for (const InventoryItem &item : setting.inventory)
        if (item.id == intent.itemId)
            line.costPrice = item.costPrice;

    SaleSnapshot snapshot = SaleSnapshot::begin({line}, 0, customer, intent.paymentMode);
    // The attempt's own id and reference replace whatever begin() put there, which ties the stored
    // sale to the command that was shown.
    snapshot.saleId = command.attemptId;
    snapshot.ref = command.attemptRef;

    SaleRoad road;
    road.failureMessage = voicecmd::failedText();
    road.vatFree = true;
    // The name is captured by value, so the callback does not depend on the command staying alive.
    // Its two arguments are ignored: the description is built from the item alone.
    road.incomeDescription = [name = intent.itemName](const QString &, const std::optional<Customer> &) {
        return QStringLiteral("Cash sale — ") + name;
    };
    SaleRecorder(store, road).record(snapshot, setting);
}

void CommandRecorder::recordRestock(const ParsedCommand &command)
{
    // The batch goes where the computer works, the stock the message counts.
    InventoryBatch batch;
    batch.id = command.attemptId;
    batch.itemId = command.intent.itemId;
    batch.locationId = m_data.effectiveLocationIdProvider();
    // A batch holds at least one piece: a quantity of 0 or less is stored as 1, while 10 stays 10.
    batch.qty = int(std::max<qint64>(command.intent.quantity, 1));
    batch.createdAt = nowLocal();
    batch.updatedAt = batch.createdAt;
    m_data.store().addBatch(batch);
}

void CommandRecorder::recordExpense(const ParsedCommand &command)
{
    const VoiceIntent &intent = command.intent;
    ExpenseEntry entry;
    entry.description = intent.description.isEmpty() ? QStringLiteral("Voice expense") : intent.description;
    entry.category = intent.category.isEmpty() ? QStringLiteral("Other") : intent.category;
    entry.amount = intent.amount;
    ExpenseRecorder(m_data.store()).record(entry, ExpenseSetting::fromShared(m_data));
}

void CommandRecorder::recordAgentTransaction(const ParsedCommand &command)
{
    const VoiceIntent &intent = command.intent;
    // Neither this user nor the business below is tested here; record() has run checkAllowed()
    // just before, which throws when one is absent.
    const AppUser &user = *m_data.currentUserProvider();
    POSTransaction t;
    t.id = command.attemptId;
    t.bizId = m_data.businessProvider()->id;
    t.locationId = m_data.effectiveLocationIdProvider();
    t.ref = command.attemptRef;
    t.type = intent.posType;
    t.amount = intent.amount;
    // Worked out from the settings kept in the command, not the current ones, so a change of rates
    // between reading and confirming does not alter the commission the user agreed to.
    t.commission = command.settings.calcCommission(intent.posType, intent.amount);
    t.staffId = user.id;
    t.staffName = user.name;
    t.createdAt = nowLocal();
    m_data.store().recordPOSTransaction(t, QStringLiteral("POS commission"));
}

// The command is taken by value because the coroutine can be suspended while its caller moves on;
// intent then refers to the coroutine's own copy. The shared data is held by reference and must
// outlive the wait.
QCoro::Task<std::optional<QString>> CommandRecorder::take(SharedData &data, ParsedCommand command)
{
    const VoiceIntent &intent = command.intent;
    if (intent.type != VoiceIntentType::debtPayment) {
        CommandRecorder(data).record(command);
        co_return std::nullopt;
    }
    CommandRecorder(data).checkAllowed(intent);

    AppDatabase &store = data.store();
    const QString bizId = data.businessProvider()->id;
    QList<Customer> found;
    QList<Invoice> open;
    try {
        // The customer and invoices are read from the store rather than from the provider's list,
        // so the split starts from the stored balances.
        found = store.getCustomerRows(bizId, {intent.customerId});
        open = store.getInvoices(bizId);
    } catch (const std::exception &error) {
        qCWarning(lcCommandRecorder) << "reading a payment's invoices failed:" << error.what();
        throw AppError(voicecmd::failedText());
    }
    if (found.isEmpty())
        throw AppError(voicecmd::failedText());
    const Customer customer = found.first();
    // More than the customer owes in all is refused before any part is
    // taken.
    CustomerPayment whole;
    whole.customerId = customer.id;
    whole.amount = intent.amount;
    store.checkCustomerPayment(whole, std::nullopt);

    // As on the invoices screen, each open invoice takes its part, oldest
    // first; what is left is taken off the customer's balance. Each part
    // is a payment of its own, taken as Record Payment takes one.
    open.removeIf([&](const Invoice &invoice) {
        return invoice.customerId != customer.id || invoice.status == Invoice::statusVoided || invoice.balance() <= 0;
    });
    // Invoices with the same creation time keep the order the store returned them in.
    std::stable_sort(open.begin(), open.end(),
                     [](const Invoice &a, const Invoice &b) { return a.createdAt < b.createdAt; });
    struct Part
    {
        std::optional<Invoice> invoice;
        double amount = 0;
    };
    // Half of the smallest coin, 0.01 naira. Sums of doubles can leave a tiny remainder, and
    // anything this small counts as nothing, so it never becomes a payment.
    constexpr double halfKobo = 0.005;
    double left = intent.amount;
    // No invoice takes more than the customer still owes in all.
    double owed = customer.totalOwed;
    QList<Part> parts;
    // Paying 5,000 with 6,000 owed and open invoices of 3,000 and 4,000: the first part is
    // min(5,000, 3,000, 6,000) = 3,000, leaving 2,000 to place and 3,000 owed; the second is
    // min(2,000, 4,000, 3,000) = 2,000, and no balance part follows. With the 3,000 invoice alone,
    // 2,000 would go to the balance.
    for (const Invoice &invoice : open) {
        const double part = std::min({left, invoice.balance(), owed});
        if (part <= halfKobo)
            break;
        parts.append({invoice, part});
        owed -= part;
        left -= part;
    }
    if (left > halfKobo)
        parts.append({std::nullopt, left});

    // What was recorded before a part failed: "₦3,000 was recorded against
    // invoice S-1. "
    QString taken;
    const QString newId;
    // Each part is awaited before the next begins, so a refusal stops the rest and keeps the
    // oldest-first order.
    for (const Part &part : parts) {
        std::optional<AppError> refused;
        try {
            co_await customerpay::take(data, customer, part.invoice, part.amount, PaymentMode::cash, newId);
        } catch (const AppError &error) {
            refused = error;
        } catch (const std::exception &error) {
            qCWarning(lcCommandRecorder) << "recording a payment failed:" << error.what();
            refused = AppError(voicecmd::failedText());
        }
        if (refused) {
            // Refreshed here because a caller that refreshes after take() returns does not get
            // that far when this throws. Earlier parts stay recorded, so with any of them the
            // sentence is returned instead of thrown.
            data.refreshChanged();
            if (taken.isEmpty())
                throw *refused;
            co_return taken + refused->message();
        }
        const QString where = part.invoice ? QStringLiteral("invoice ") + part.invoice->ref
                                           : QStringLiteral("%1's balance").arg(customer.name);
        // Both values go into one arg() call, which fills the places in a single pass: a percent
        // sign in a customer's name is not taken for a placeholder.
        taken += QStringLiteral("%1 was recorded against %2. ").arg(formatNaira(part.amount), where);
    }
    co_return std::nullopt;
}
