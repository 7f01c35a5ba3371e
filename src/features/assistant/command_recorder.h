#pragma once

// What the command screen does with a typed sentence: reads it with the
// lists it needs (VoiceParser) and, once confirmed, records it through the
// road the other screens record the same thing by: a sale through
// SaleRecorder, a restock through the store's batch, an expense through
// ExpenseRecorder, an agent transaction through the desk's store step and
// a debtor's payment through the customers' payment road, applied to their
// open invoices oldest first. Each command but a payment is one
// transaction: a refusal or a failure leaves nothing recorded. A payment is
// taken part by part as Record Payment takes it, each invoice's part asked
// of the service first when online; a part refused leaves the parts before
// it recorded and none after it.
//
//     CommandRecorder recorder(shared);
//     std::optional<ParsedCommand> command = recorder.parse(QStringLiteral("sell 2 indomie cash"));
//     co_await CommandRecorder::take(shared, *command);   // throws AppError with the sentence to show
//     shared.refreshChanged();

#include "features/assistant/command_parser.h"
#include "shared/models/pos_transaction.h"

#include <QCoro/QCoroFwd>

#include <QString>

#include <optional>

struct AppUser;
class SharedData;

// One understood command with what it was read against: the agent settings
// its commission was worked out from (recorded with the same), what the
// location holds of a sold item, and the ids of this attempt, so the same
// shown command is never stored twice.
struct ParsedCommand
{
    VoiceIntent intent;
    POSSettings settings;
    // Sale: the item's stock where the sale is booked.
    int inStock = 0;
    QString attemptId;
    QString attemptRef;
};

namespace voicecmd {

// The sentences the screen shows.
QString creditWithoutCustomerText();
QString failedText();
// "Only 3 Rice here — not enough to sell 5."
QString shortStockText(const QString &itemName, int available, qint64 wanted);
// The line under a sale's reading: "In stock here: 3".
QString inStockText(int available);

// Whether `user` may record a command of `type` (the same doors the screens
// have): a cashier records sales only, and a restock with a stock
// permission; nobody bound to a warehouse records sales or agent
// transactions. The refusal's sentence, or none.
std::optional<QString> refusalFor(VoiceIntentType type, const AppUser &user, bool boundToWarehouse);

} // namespace voicecmd

class CommandRecorder
{
public:
    explicit CommandRecorder(SharedData &data);

    // Reads `text` against the products in scope, the customers, the
    // business's modules and the agent settings (their defaults while none
    // are stored). None: not understood.
    std::optional<ParsedCommand> parse(const QString &text);

    // Records the command in one transaction; throws AppError. A query
    // records nothing. A debtor's payment is not recorded at once: take()
    // records it.
    void record(const ParsedCommand &command);

    // Records the command as the screen confirms it: a debtor's payment
    // asked of the service part by part (awaited), any other kind as
    // record() does. Throws AppError when nothing was recorded; a payment
    // refused after some of its parts were recorded returns the sentence
    // that says what was recorded and what was refused.
    static QCoro::Task<std::optional<QString>> take(SharedData &data, ParsedCommand command);

private:
    // Throws AppError when the signed-in user may not record `intent`.
    void checkAllowed(const VoiceIntent &intent);
    void recordSale(const ParsedCommand &command);
    void recordRestock(const ParsedCommand &command);
    void recordExpense(const ParsedCommand &command);
    void recordAgentTransaction(const ParsedCommand &command);

    SharedData &m_data;
};
