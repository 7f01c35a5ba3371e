#pragma once

// The typed command grammar: one short sentence ("sell 2 indomie cash",
// "spent 5k on fuel", "mama tasuk paid 2000") read into what the command
// screen confirms and records. A pure function of its inputs: it reads no
// list of its own, writes nothing and never throws.

#include <QList>
#include <QString>

#include <optional>

struct Customer;
struct InventoryItem;
struct POSSettings;

enum class VoiceIntentType { sale, restock, expense, posTransaction, debtPayment, query };

// What a command was understood as. Every intent has a type, the line shown
// for confirmation and the message shown once recorded; the other fields are
// filled only for the types named beside them and stay empty otherwise.
struct VoiceIntent
{
    VoiceIntentType type = VoiceIntentType::query;
    QString displayText;
    QString successMessage;

    QString itemId;   // sale, restock: the matched stock item
    QString itemName; // sale, restock: its name as stored
    QString paymentMode;                 // sale: "cash" or "credit"
    std::optional<QString> customerName; // sale: the name after "to"/"for", lower-case
    qint64 quantity = 0;                 // sale, restock: greater than 0
    double unitPrice = 0;                // sale: the item's selling price
    double total = 0;                    // sale: quantity × unit price
    bool fromInventory = false;          // sale: always true (only stock items are sold)

    double amount = 0;   // expense, posTransaction, debtPayment: greater than 0
    QString description; // expense: what was paid for, lower-case
    QString category;    // expense: found by the category keywords
    QString posType;     // posTransaction: "transfer", "withdrawal", "atm", "airtime" or "bills"
    QString customerId;  // debtPayment: the matched debtor
};

class VoiceParser
{
public:
    // Reads one command. The text is lower-cased and trimmed, then the sale,
    // restock, expense, agent transaction (only with hasPosModule), debt
    // payment and question readers are tried in that order; the first that
    // understands it decides. Nothing understood gives no intent. The order
    // of items and customers decides ties: the first match wins. Without
    // settings an agent transaction's commission is shown as 0.
    static std::optional<VoiceIntent> parse(const QString &text, const QList<Customer> &customers,
                                            bool hasPosModule, const QList<InventoryItem> &items,
                                            const std::optional<POSSettings> &settings);

    // The expense category of a description by plain keywords ("rent",
    // "fuel", "nepa", "keke", ...), the first of the fixed list found as a
    // substring deciding; "Other" when none is.
    static QString detectExpenseCategory(const QString &description);

    // The stock item a spoken phrase names: the first whose name holds the
    // whole phrase, else one of its words of three letters or more, else a
    // product synonym ("coke" finds "coca"). Nothing for a blank phrase.
    static std::optional<InventoryItem> fuzzyFindItem(const QString &phrase, const QList<InventoryItem> &items);

    // The owing customer a spoken name means: among customers who owe more
    // than 0, the first whose name holds the name, else its first word.
    static std::optional<Customer> fuzzyFindDebtor(const QString &name, const QList<Customer> &customers);
};
