/*
 * Turns one typed sentence into a VoiceIntent, or into nothing when no reader understands it.
 * VoiceParser::parse lower-cases and trims the text and passes it down a chain of readers, which
 * search it with regular expressions and fill an intent with its fields and its display and
 * success texts. Stock items are resolved through fuzzyFindItem and debtors through
 * fuzzyFindDebtor. A reader whose pattern matches but whose number or name cannot be used gives
 * nothing, so the next reader gets the sentence. One sentence can fit several readers, which makes
 * the order of the chain part of the grammar.
 */
#include "features/assistant/command_parser.h"

#include "shared/models/customer.h"
#include "shared/models/inventory_item.h"
#include "shared/models/pos_transaction.h"
#include "shared/utils/helpers.h"
#include "shared/utils/number_text.h"

#include <QLatin1String>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Every pattern is searched anywhere in the sentence unless anchored, and
// only its first match counts.
QRegularExpression commandPattern(const QString &pattern)
{
    // Callers keep the result in function-local statics, so a pattern is built once, on first use,
    // and not again per sentence.
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

// A run of digits as a whole number; 0 when it does not fit 64 bits.
qint64 commandQuantity(const QString &digits)
{
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    // Callers skip any quantity that is not above 0, so a typed "0" and a number too long for 64
    // bits are turned away by the same test.
    return ok ? value : 0;
}

// An optional group that took no part in the match comes back as an empty string, so callers test
// for empty text or ask hasCaptured first.
QString commandGroup(const QRegularExpressionMatch &match, int group)
{
    return match.captured(group).trimmed();
}

// Reads a sale and prices it from the matched stock item; the sentence itself never supplies a
// price. A phrase that names no stock item gives no intent, even when the verb and the count are
// clear.
std::optional<VoiceIntent> commandSale(const QString &text, const QList<InventoryItem> &items)
{
    // The item phrase is lazy and the pattern ends at "$", so the phrase grows only until the
    // optional payment word and customer can take up the rest. "sell 2 rice credit to mama tasuk"
    // gives 2, "rice", "credit" and "mama tasuk"; "sell 2 rice" leaves the last two groups unset.
    static const QRegularExpression first = commandPattern(QStringLiteral(
        R"re((?:sell|sold|i\s+sell|i\s+sold|record\s+sale|customer\s+buy)\s+(\d+)\s+(.+?)(?:\s+(cash|credit))?(?:\s+(?:to|for)\s+(.+))?$)re"));
    // Without a verb the payment word is required and the count must open the sentence: "2 rice
    // cash" is a sale, a bare "2 rice" is not.
    static const QRegularExpression second =
        commandPattern(QStringLiteral(R"re(^(\d+)\s+(.+?)\s+(cash|credit)(?:\s+(?:to|for)\s+(.+))?$)re"));

    // A match with an unusable count or an unknown item moves on to the other pattern and does not
    // end the search.
    for (const QRegularExpression *pattern : {&first, &second}) {
        const QRegularExpressionMatch m = pattern->match(text);
        if (!m.hasMatch())
            continue;
        const qint64 quantity = commandQuantity(m.captured(1));
        if (quantity <= 0)
            continue;
        const std::optional<InventoryItem> item = VoiceParser::fuzzyFindItem(m.captured(2), items);
        if (!item)
            continue;

        VoiceIntent intent;
        intent.type = VoiceIntentType::sale;
        intent.itemId = item->id;
        intent.itemName = item->name;
        // The group is empty when no payment word was said, so such a sale counts as cash.
        intent.paymentMode = m.captured(3).contains(QLatin1String("credit")) ? QStringLiteral("credit")
                                                                             : QStringLiteral("cash");
        // The name is set only when the group took part in the match, so a sale without a customer
        // keeps an empty optional and not an empty string.
        if (m.hasCaptured(4))
            intent.customerName = commandGroup(m, 4);
        intent.quantity = quantity;
        intent.unitPrice = item->sellingPrice;
        // The count becomes a double before the multiplication, so a very large count cannot
        // overflow integer arithmetic. At a price of 350, 2 pieces give 700.
        intent.total = double(quantity) * item->sellingPrice;
        intent.fromInventory = true;

        // The bracket stays open until the optional customer is added, ending as "(cash)" or
        // "(credit to mama tasuk)".
        QString display = QString::number(quantity) + QStringLiteral(" × ") + item->name + QStringLiteral(" = ")
                          + formatNaira(intent.total) + QStringLiteral(" (") + intent.paymentMode;
        if (intent.customerName)
            display += QStringLiteral(" to ") + *intent.customerName;
        intent.displayText = display + QLatin1Char(')');
        intent.successMessage = formatNaira(intent.total) + QLatin1Char(' ') + intent.paymentMode
                                + QStringLiteral(" sale recorded! ✓");
        return intent;
    }
    return std::nullopt;
}

// Reads goods coming in, with the verb before the count or after the item. The item phrase may
// carry extra words: "5 bags of rice arrived" passes "bags of rice" to fuzzyFindItem, which can
// still find the item by a single word.
std::optional<VoiceIntent> commandRestock(const QString &text, const QList<InventoryItem> &items)
{
    static const QRegularExpression first =
        commandPattern(QStringLiteral(R"re((?:add|restock|received?|new\s+stock)\s+(\d+)\s+(.+))re"));
    // The lazy phrase stops at the first arrival word, which keeps "arrived" out of the item
    // lookup.
    static const QRegularExpression second =
        commandPattern(QStringLiteral(R"re((\d+)\s+(.+?)\s+(?:arrived|received|came\s+in))re"));

    for (const QRegularExpression *pattern : {&first, &second}) {
        const QRegularExpressionMatch m = pattern->match(text);
        if (!m.hasMatch())
            continue;
        const qint64 quantity = commandQuantity(m.captured(1));
        if (quantity <= 0)
            continue;
        const std::optional<InventoryItem> item = VoiceParser::fuzzyFindItem(m.captured(2), items);
        if (!item)
            continue;

        VoiceIntent intent;
        intent.type = VoiceIntentType::restock;
        intent.itemId = item->id;
        intent.itemName = item->name;
        intent.quantity = quantity;
        // "1 Unit", "5 Bags": the unit follows the count in both sentences.
        const QString counted = countedUnits(quantity, item->unit);
        intent.displayText = QStringLiteral("Add ") + counted + QStringLiteral(" of ") + item->name
                             + QStringLiteral(" to stock");
        // The new level is worked out from the list passed in, before anything is recorded: adding
        // 5 to an item with 7 says "Now 12 in stock."
        intent.successMessage = counted + QStringLiteral(" of ") + item->name
                                + QStringLiteral(" added. Now ") + QString::number(quantity + item->qty)
                                + QStringLiteral(" in stock.");
        return intent;
    }
    return std::nullopt;
}

// Reads money spent. Amounts start with a digit and may go on with digits, commas or "k";
// parseAmount turns that text into a number. In "spent 5k on fuel" the amount text is "5k", the
// "on" is dropped, and "fuel" becomes the description, which also decides the category.
std::optional<VoiceIntent> commandExpense(const QString &text)
{
    static const QRegularExpression first = commandPattern(QStringLiteral(
        R"re((?:expense|expenses?|spent|spend|i\s+spent|paid?\s+for)\s+(\d[\d,k]*)\s*(?:naira|₦)?\s*(?:on|for|-)?\s*(.+))re"));
    // Here the amount comes first, and the closing word "expense" is what marks the sentence:
    // "2000 for transport expense" gives 2000 and "transport".
    static const QRegularExpression second =
        commandPattern(QStringLiteral(R"re((\d[\d,k]*)\s*(?:naira|₦)?\s+(?:for|on)\s+(.+?)\s+expense)re"));

    for (const QRegularExpression *pattern : {&first, &second}) {
        const QRegularExpressionMatch m = pattern->match(text);
        if (!m.hasMatch())
            continue;
        const double amount = parseAmount(m.captured(1));
        const QString description = commandGroup(m, 2);
        // Both parts are needed; a zero amount or a blank description passes the sentence on.
        if (amount <= 0 || description.isEmpty())
            continue;

        VoiceIntent intent;
        intent.type = VoiceIntentType::expense;
        intent.amount = amount;
        intent.description = description;
        intent.category = VoiceParser::detectExpenseCategory(description);
        intent.displayText = QStringLiteral("Expense: ") + formatNaira(amount) + QStringLiteral(" for ") + description
                             + QStringLiteral(" (") + intent.category + QLatin1Char(')');
        intent.successMessage = QStringLiteral("Expense of ") + formatNaira(amount) + QStringLiteral(" for ")
                                + description + QStringLiteral(" recorded.");
        return intent;
    }
    return std::nullopt;
}

// Reads an agent transaction from a type word next to an amount, in either order. The type tests
// below are case-sensitive, so the text must already be lower-case, as parse makes it.
std::optional<VoiceIntent> commandAgentTransaction(const QString &text, const std::optional<POSSettings> &settings)
{
    static const QRegularExpression first = commandPattern(
        QStringLiteral(R"re((?:pos\s+)?(?:(transfer|withdrawal|withdraw|atm|airtime|data|bills?|nepa|cable))\s+(\d[\d,k]*))re"));
    // With the amount first the list of type words is shorter: "nepa", "cable" and the short form
    // "withdraw" are read only in front of the amount.
    static const QRegularExpression second =
        commandPattern(QStringLiteral(R"re((\d[\d,k]*)\s+(?:pos\s+)?(transfer|withdrawal|atm|airtime|data|bills?))re"));
    // Which group holds the type word and which the amount, per pattern.
    const std::array<std::pair<const QRegularExpression *, std::pair<int, int>>, 2> patterns{{
        {&first, {1, 2}},
        {&second, {2, 1}},
    }};

    for (const auto &[pattern, groups] : patterns) {
        const QRegularExpressionMatch m = pattern->match(text);
        if (!m.hasMatch())
            continue;
        // The pair picks the right group for the word order: "withdraw 5000" has its amount in
        // group 2, "5000 withdrawal" in group 1.
        const double amount = parseAmount(m.captured(groups.second));
        if (amount <= 0)
            continue;

        // The ATM rule looks at the whole sentence, so any word holding
        // "atm" ("treatment") makes an ATM withdrawal.
        const QString word = m.captured(groups.first);
        // The spoken words fold into five types: "data" counts as airtime, and "nepa" and "cable"
        // count as bills. Once the other tests fail, "transfer" is the only word left from either
        // pattern, so a type word added to a pattern needs its own test here or it becomes a
        // transfer.
        QString type;
        if (text.contains(QLatin1String("atm")))
            type = POSTransaction::typeAtm;
        else if (word.contains(QLatin1String("withdraw")))
            type = POSTransaction::typeWithdrawal;
        else if (word.contains(QLatin1String("airtime")) || word.contains(QLatin1String("data")))
            type = POSTransaction::typeAirtime;
        else if (word.contains(QLatin1String("bill")) || word.contains(QLatin1String("nepa"))
                 || word.contains(QLatin1String("cable")))
            type = POSTransaction::typeBills;
        else
            type = POSTransaction::typeTransfer;

        // Only shown: the screen works the commission out again when it records.
        const double commission = settings ? settings->calcCommission(type, amount) : 0;
        const QString label = POSTransaction::typeLabel(type);

        VoiceIntent intent;
        intent.type = VoiceIntentType::posTransaction;
        intent.amount = amount;
        intent.posType = type;
        intent.displayText = QStringLiteral("POS ") + label + QStringLiteral(": ") + formatNaira(amount)
                             + QStringLiteral(" → commission ") + formatNaira(commission);
        intent.successMessage = QStringLiteral("POS ") + label + QStringLiteral(" of ") + formatNaira(amount)
                                + QStringLiteral(" recorded. Commission: ") + formatNaira(commission)
                                + QStringLiteral(" ✓");
        return intent;
    }
    return std::nullopt;
}

// Reads a customer paying off debt. The payer must match someone who owes money; otherwise there
// is no intent and the question reader gets its turn.
std::optional<VoiceIntent> commandDebtPayment(const QString &text, const QList<Customer> &customers)
{
    // The name runs from the start of the sentence to the first paying word: "mama tasuk paid
    // 2000" gives "mama tasuk" and "2000".
    static const QRegularExpression first =
        commandPattern(QStringLiteral(R"re(^(.+?)\s+(?:paid|pay|pays)\s+(\d[\d,k]*))re"));
    // The groups are the other way round here: "collect 2000 from mama tasuk" has the amount in
    // group 1 and the name in group 2.
    static const QRegularExpression second = commandPattern(QStringLiteral(R"re(collect\s+(\d[\d,k]*)\s+from\s+(.+))re"));

    // The sentence, not the pattern that matched, says which group is the
    // amount: a sentence that starts with "collect" has the amount first.
    const bool amountFirst = text.startsWith(QLatin1String("collect"));
    for (const QRegularExpression *pattern : {&first, &second}) {
        const QRegularExpressionMatch m = pattern->match(text);
        if (!m.hasMatch())
            continue;
        const double amount = parseAmount(m.captured(amountFirst ? 1 : 2));
        const QString name = commandGroup(m, amountFirst ? 2 : 1);
        if (amount <= 0 || name.isEmpty())
            continue;
        const std::optional<Customer> debtor = VoiceParser::fuzzyFindDebtor(name, customers);
        if (!debtor)
            continue;

        // The balance shown stops at 0 while the intent keeps the full amount. Owing 5000 and
        // paying 2000 leaves 3000; owing 1500 and paying 2000 leaves 0, not -500.
        const double remaining = std::max(debtor->totalOwed - amount, 0.0);
        VoiceIntent intent;
        intent.type = VoiceIntentType::debtPayment;
        intent.amount = amount;
        intent.customerId = debtor->id;
        intent.displayText = debtor->name + QStringLiteral(" paid ") + formatNaira(amount)
                             + QStringLiteral(". Remaining: ") + formatNaira(remaining);
        // Comparing with exactly 0 works because std::max returns the literal 0.0 when the debt is
        // overpaid, and an exact payment subtracts to 0.
        intent.successMessage = formatNaira(amount) + QStringLiteral(" payment from ") + debtor->name
                                + QStringLiteral(" recorded. ")
                                + (remaining != 0 ? QStringLiteral("Outstanding: ") + formatNaira(remaining)
                                                  : QStringLiteral("Balance cleared! 🎉"));
        return intent;
    }
    return std::nullopt;
}

// Recognises a question about the business but not which one: the intent carries no figures and no
// trace of the words that matched.
std::optional<VoiceIntent> commandQuery(const QString &text)
{
    // The dot in "today.s" stands for exactly one character, so a straight and a curly apostrophe
    // both match.
    static const QRegularExpression question =
        commandPattern(QStringLiteral(R"re(balance|how\s+much|profit|sales\s+today|today.s\s+sales)re"));
    if (!question.match(text).hasMatch())
        return std::nullopt;
    VoiceIntent intent;
    intent.type = VoiceIntentType::query;
    intent.displayText = QStringLiteral("Checking your business summary…");
    intent.successMessage = QStringLiteral("Query complete.");
    return intent;
}

// Keyword → expense category, tested in this order as plain substrings.
const std::array<std::pair<QLatin1String, QLatin1String>, 25> expenseKeywords{{
    {QLatin1String("rent"), QLatin1String("Rent")},
    {QLatin1String("fuel"), QLatin1String("Fuel")},
    {QLatin1String("petrol"), QLatin1String("Fuel")},
    {QLatin1String("generator"), QLatin1String("Fuel")},
    {QLatin1String("gen"), QLatin1String("Fuel")},
    {QLatin1String("electric"), QLatin1String("Electricity")},
    {QLatin1String("nepa"), QLatin1String("Electricity")},
    {QLatin1String("light"), QLatin1String("Electricity")},
    {QLatin1String("transport"), QLatin1String("Transport")},
    {QLatin1String("taxi"), QLatin1String("Transport")},
    {QLatin1String("bus"), QLatin1String("Transport")},
    {QLatin1String("keke"), QLatin1String("Transport")},
    {QLatin1String("salary"), QLatin1String("Salary")},
    {QLatin1String("wage"), QLatin1String("Salary")},
    {QLatin1String("worker"), QLatin1String("Salary")},
    {QLatin1String("staff"), QLatin1String("Salary")},
    {QLatin1String("restock"), QLatin1String("Restocking")},
    {QLatin1String("marketing"), QLatin1String("Marketing")},
    {QLatin1String("market"), QLatin1String("Restocking")},
    {QLatin1String("buy"), QLatin1String("Restocking")},
    {QLatin1String("purchase"), QLatin1String("Restocking")},
    {QLatin1String("repair"), QLatin1String("Repairs")},
    {QLatin1String("fix"), QLatin1String("Repairs")},
    {QLatin1String("advert"), QLatin1String("Marketing")},
    {QLatin1String("promo"), QLatin1String("Marketing")},
}};

// Spoken word → a word of the stock item's name, walked in this order.
const std::array<std::pair<QLatin1String, QLatin1String>, 15> productSynonyms{{
    {QLatin1String("noodle"), QLatin1String("indomie")},
    {QLatin1String("maggi"), QLatin1String("indomie")},
    {QLatin1String("peak"), QLatin1String("peak")},
    {QLatin1String("milk"), QLatin1String("peak")},
    {QLatin1String("oil"), QLatin1String("oil")},
    {QLatin1String("groundnut"), QLatin1String("oil")},
    {QLatin1String("flour"), QLatin1String("flour")},
    {QLatin1String("rice"), QLatin1String("rice")},
    {QLatin1String("coke"), QLatin1String("coca")},
    {QLatin1String("cola"), QLatin1String("coca")},
    {QLatin1String("biscuit"), QLatin1String("biscuit")},
    {QLatin1String("sugar"), QLatin1String("sugar")},
    {QLatin1String("detergent"), QLatin1String("omo")},
    {QLatin1String("soap"), QLatin1String("omo")},
    {QLatin1String("semo"), QLatin1String("semovita")},
}};

} // namespace

// The first reader to return an intent wins, so moving one changes how overlapping sentences are
// read. "spent 500 data bundle" fits the expense pattern and also holds "500 data", which the
// agent reader would accept; it is an expense because that reader runs earlier.
std::optional<VoiceIntent> VoiceParser::parse(const QString &text, const QList<Customer> &customers,
                                              bool hasPosModule, const QList<InventoryItem> &items,
                                              const std::optional<POSSettings> &settings)
{
    // The readers rely on both steps: their plain contains and startsWith tests are
    // case-sensitive, and a leading space would defeat the patterns anchored at the start. Names
    // and descriptions cut from the sentence are therefore lower-case too.
    const QString sentence = text.toLower().trimmed();
    if (auto intent = commandSale(sentence, items))
        return intent;
    if (auto intent = commandRestock(sentence, items))
        return intent;
    if (auto intent = commandExpense(sentence))
        return intent;
    // Without the module these sentences are not reported as refused; "transfer 5000" falls
    // through the remaining readers and gives no intent.
    if (hasPosModule) {
        if (auto intent = commandAgentTransaction(sentence, settings))
            return intent;
    }
    if (auto intent = commandDebtPayment(sentence, customers))
        return intent;
    // The question reader comes last because a single word such as "balance" or "profit" is enough
    // for it, and it would otherwise claim more specific commands.
    return commandQuery(sentence);
}

QString VoiceParser::detectExpenseCategory(const QString &description)
{
    // Lower-cased again because this method is public and can be called with text that has not
    // been through parse.
    const QString lower = description.toLower();
    // Table order decides when several keywords occur: "rent for staff house" is Rent, not Salary.
    // A keyword that contains a shorter one with another category has to stand before it, as
    // "marketing" does before "market".
    for (const auto &[keyword, category] : expenseKeywords) {
        if (lower.contains(keyword))
            return category;
    }
    return QStringLiteral("Other");
}

// Searches in three passes from strict to loose. Each pass goes through the whole stock list
// before the next begins, so a full-phrase match late in the list beats a one-word match early in
// it.
std::optional<InventoryItem> VoiceParser::fuzzyFindItem(const QString &phrase, const QList<InventoryItem> &items)
{
    const QString key = phrase.toLower().trimmed();
    // Every string contains the empty string, so without this test a blank phrase would match the
    // first item.
    if (key.isEmpty())
        return std::nullopt;

    // Lower-cased once for all the passes; index i here is the same item as index i in items, so
    // the two lists must stay in step.
    QStringList names;
    names.reserve(items.size());
    for (const InventoryItem &item : items)
        names.append(item.name.toLower());

    for (qsizetype i = 0; i < items.size(); ++i) {
        if (names.at(i).contains(key))
            return items.at(i);
    }

    static const QRegularExpression spaces(QStringLiteral(R"(\s+)"));
    QStringList words = key.split(spaces, Qt::SkipEmptyParts);
    // Words such as "of" are dropped because they turn up inside unrelated names, for example in
    // "coffee".
    words.removeIf([](const QString &word) { return word.size() < 3; });
    // Items are the outer loop, so stock order outranks word order: "rice flour" against a list of
    // Flour, then Rice finds Flour.
    for (qsizetype i = 0; i < items.size(); ++i) {
        for (const QString &word : std::as_const(words)) {
            if (names.at(i).contains(word))
                return items.at(i);
        }
    }

    // Reached only when neither the phrase nor its words are in any name. "groundnut" finds
    // "Vegetable Oil" through the stock word "oil". An entry whose stock word is in no name does
    // not end the search; later entries are still tried.
    for (const auto &[spoken, stockWord] : productSynonyms) {
        if (!key.contains(spoken))
            continue;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (names.at(i).contains(stockWord))
                return items.at(i);
        }
    }
    return std::nullopt;
}

// Expects a name that is not blank, since an empty one is contained in every customer's name;
// commandDebtPayment checks this before it calls.
std::optional<Customer> VoiceParser::fuzzyFindDebtor(const QString &name, const QList<Customer> &customers)
{
    const QString key = name.toLower().trimmed();
    // The text before the first single space (all of it without one).
    const qsizetype space = key.indexOf(QLatin1Char(' '));
    const QString firstWord = space < 0 ? key : key.left(space);

    // The full name is tried on every customer before the first word is tried on any. "mama tasuk
    // shop" falls back to "mama" and then takes the first debtor whose name holds that. For a
    // one-word name both rounds look for the same text.
    for (const QString &needle : {key, firstWord}) {
        for (const Customer &customer : customers) {
            // Customers with nothing owing are passed over even on an exact name, so a namesake
            // further down who does owe can still be found.
            if (customer.totalOwed > 0 && customer.name.toLower().contains(needle))
                return customer;
        }
    }
    return std::nullopt;
}
