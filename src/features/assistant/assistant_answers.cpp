/*
 * Turns the shop's records into the chat's words. chatFigures boils sales, stock, customers and
 * menu batches down to one ChatFigures value, topicOf picks a topic from a message by its
 * keywords, and answerFor hands the figures to that topic's text function; respond joins the last
 * two. The welcome is built from the same figures without a topic. Nothing here keeps state
 * between calls, as the only statics are constant texts.
 */
#include "features/assistant/assistant_answers.h"
#include "shared/utils/number_text.h"

#include "shared/models/business_health.h"
#include "shared/models/dashboard_records.h"
#include "shared/models/sale_figures.h"
#include "shared/models/server_records.h"
#include "shared/utils/helpers.h"

#include <cmath>

namespace assistant {
namespace {

// A debt of exactly 60 days already counts as long in chatFigures. The texts in debtorsAnswer and
// welcome spell out "60+ days" themselves, so a new limit here needs new words there.
constexpr qint64 kLongDebtDays = 60;
// Caps the names shown, not the count or the total in the heading: six debtors are announced as
// six and four are named.
constexpr int kDebtorsListed = 4;
constexpr int kItemsListed = 5;
constexpr int kBusiestListed = 3;

// "+₦5,000" for a profit of zero or more, "−₦5,000" (the minus sign) for a loss.
QString signedNaira(double amount)
{
    return (amount >= 0 ? QStringLiteral("+") : QStringLiteral("−")) + formatNaira(std::abs(amount));
}

// Plain substring search that minds case, so the text must be lower-cased first, and "owe" also
// finds "owes". The words pass through QLatin1String, so they must stay within Latin-1.
bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words)
        if (text.contains(QLatin1String(word)))
            return true;
    return false;
}

bool startsWithAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words)
        if (text.startsWith(QLatin1String(word)))
            return true;
    return false;
}

QString profitAnswer(const ChatFigures &f)
{
    // The share of income kept as profit, in whole per cent: 30,000 out of 120,000 gives 25, and a
    // loss of 5,000 on 40,000 gives −12.5, rounded away from zero to −13. Without income the
    // margin is 0, which avoids a division by zero.
    const double margin = f.monthIncome > 0 ? std::round(f.profit / f.monthIncome * 100) : 0.0;
    return QStringList{QStringLiteral("📊 Your profit breakdown:"), QString(),
                       QStringLiteral("Income this month: ") + formatNaira(f.monthIncome),
                       QStringLiteral("Expenses: ") + formatNaira(f.monthExpenses),
                       QStringLiteral("Net profit: ") + signedNaira(f.profit),
                       QStringLiteral("Margin: ") + QString::number(qint64(margin)) + QStringLiteral("%")}
        .join(QLatin1Char('\n'));
}

QString todayAnswer(const ChatFigures &f)
{
    return QStringLiteral("💰 Today's sales: ") + formatNaira(f.todayTotal) + QStringLiteral(" across ") +
           countedNoun(f.todayCount, QStringLiteral("transaction")) + QStringLiteral(".");
}

QString debtorsAnswer(const ChatFigures &f)
{
    QStringList lines{QStringLiteral("📋 ") + countedNoun(f.debtors.size(), QStringLiteral("customer")) +
                      (f.debtors.size() == 1 ? QStringLiteral(" owes you ") : QStringLiteral(" owe you ")) + formatNaira(f.totalOwed) + QStringLiteral(".")};
    if (f.longDebtors > 0)
        lines << QString() << QStringLiteral("⚠️ ") + QString::number(f.longDebtors) +
                                  (f.longDebtors == 1 ? QStringLiteral(" of them has owed 60+ days!")
                                                      : QStringLiteral(" of them have owed 60+ days!"));
    lines << QString();
    // Takes the first four in the order the customers came in, not by the size of the debt.
    for (qsizetype i = 0; i < f.debtors.size() && i < kDebtorsListed; ++i)
        lines << QStringLiteral("• ") + f.debtors[i].name + QStringLiteral(" — ") + formatNaira(f.debtors[i].totalOwed);
    return lines.join(QLatin1Char('\n'));
}

QString stockAnswer(const ChatFigures &f)
{
    QStringList lines;
    // One state is reported, the worst first: with anything out of stock the low items go
    // unmentioned, and the all-clear needs both lists empty.
    if (!f.outOfStock.isEmpty()) {
        lines << QStringLiteral("🔴 ") + countedNoun(f.outOfStock.size(), QStringLiteral("item")) +
                     QStringLiteral(" out of stock:");
        for (qsizetype i = 0; i < f.outOfStock.size() && i < kItemsListed; ++i)
            lines << QStringLiteral("• ") + f.outOfStock[i].name;
    } else if (f.runningLow.isEmpty()) {
        lines << QStringLiteral("✓ All ") + QString::number(f.itemCount) +
                     QStringLiteral(" items are in stock. Stock levels look good!");
    } else {
        lines << QStringLiteral("⚠️ ") + countedNoun(f.runningLow.size(), QStringLiteral("item")) +
                     QStringLiteral(" running low:");
        for (qsizetype i = 0; i < f.runningLow.size() && i < kItemsListed; ++i)
            lines << QStringLiteral("• ") + f.runningLow[i].name + QStringLiteral(" (") +
                         QString::number(f.runningLow[i].qty) + QStringLiteral(" left)");
    }
    return lines.join(QLatin1Char('\n'));
}

const QString &noSalesYet()
{
    static const QString text = QStringLiteral("No sales data yet. Record your first sale!");
    return text;
}

QString bestSellersAnswer(const ChatFigures &f)
{
    if (f.bestSellers.isEmpty())
        return noSalesYet();
    // The medals double as the length limit: five entries mean at most five items, so adding one
    // lengthens the answer.
    static const QStringList medals{QStringLiteral("🥇"), QStringLiteral("🥈"), QStringLiteral("🥉"),
                                    QStringLiteral("4️⃣"), QStringLiteral("5️⃣")};
    QStringList lines{QStringLiteral("🏆 Top items by revenue:")};
    for (qsizetype i = 0; i < f.bestSellers.size() && i < medals.size(); ++i)
        lines << medals[i] + QLatin1Char(' ') + f.bestSellers[i].name + QStringLiteral(" — ") +
                     formatNaira(f.bestSellers[i].revenue);
    return lines.join(QLatin1Char('\n'));
}

// The weekdays that take the most money on an average trading day.
QString busiestDaysAnswer(const ChatFigures &f)
{
    QStringList lines{QStringLiteral("📅 Your best sales days:")};
    for (const PeakDay &day : f.busiestDays) {
        // The heading is already in lines, so its size is one more than the days listed: after
        // three days it is 4, which exceeds kBusiestListed and ends the loop. The first day
        // without takings ends it too, so the days must come in with the highest average first.
        if (day.average <= 0 || lines.size() > kBusiestListed)
            break;
        lines << QStringLiteral("• ") + day.day + QStringLiteral(" — ") + formatNaira(day.average) +
                     QStringLiteral(" a day on average");
    }
    return lines.size() == 1 ? noSalesYet() : lines.join(QLatin1Char('\n'));
}

QString summaryAnswer(const ChatFigures &f)
{
    return QStringList{QStringLiteral("📊 Business summary:"), QString(),
                       QStringLiteral("Today's sales: ") + formatNaira(f.todayTotal),
                       QStringLiteral("Month income: ") + formatNaira(f.monthIncome),
                       QStringLiteral("Month expenses: ") + formatNaira(f.monthExpenses),
                       QStringLiteral("Net profit: ") + signedNaira(f.profit),
                       QStringLiteral("Customers owe: ") + formatNaira(f.totalOwed)}
        .join(QLatin1Char('\n'));
}

QString greetingAnswer(const ChatFigures &f)
{
    return greetingText() + QStringLiteral("! 👋\n\nToday's sales: ") + formatNaira(f.todayTotal) +
           QStringLiteral(". How can I help you?");
}

QString monthLineAnswer(const ChatFigures &f)
{
    return QStringLiteral("Your business this month: income ") + formatNaira(f.monthIncome) +
           QStringLiteral(", expenses ") + formatNaira(f.monthExpenses) + QStringLiteral(", profit ") +
           signedNaira(f.profit) + QStringLiteral(". ") +
           (f.profit > 0 ? QStringLiteral("You are doing well! 💪")
                         : QStringLiteral("Expenses are high — review your spending."));
}

QString helpAnswer()
{
    return QStringList{QStringLiteral("I can help you with:"), QString(),
                       QStringLiteral("💰 Sales — check today's, weekly, monthly"),
                       QStringLiteral("📦 Stock — what is running low"),
                       QStringLiteral("📋 Credit — who owes you"),
                       QStringLiteral("📊 Profit — income, expenses, margin"),
                       QStringLiteral("🏆 Top items — best sellers"), QString(),
                       QStringLiteral("Ask me anything in English or Pidgin! 😊")}
        .join(QLatin1Char('\n'));
}

} // namespace

ChatFigures chatFigures(const DashboardRecords &records, const QList<InventoryItem> &items,
                        const QList<Customer> &customers, const QList<MenuBatchValue> &menuBatches)
{
    ChatFigures f;
    QList<Sale> paid = salesForPeriod(records.sales, QStringLiteral("today"));
    // Credit sales are dropped before both the sum and the count, so the two speak of the same
    // sales.
    paid.removeIf([](const Sale &sale) { return sale.type == PaymentMode::credit; });
    f.todayTotal = cashTotal(paid);
    f.todayCount = int(paid.size());

    for (const Customer &customer : customers) {
        if (customer.totalOwed <= 0)
            continue;
        f.debtors << customer;
        f.totalOwed += customer.totalOwed;
        // A customer without a day count is taken as 0 days, and so is a debtor but not a long
        // one; 59 days stays out and 60 is in.
        if (customer.daysSince().value_or(0) >= kLongDebtDays)
            ++f.longDebtors;
    }

    f.itemCount = int(items.size());
    // The two lists never share an item: with an alert level of 5, a quantity of 0 is out, 1 to 5
    // is low, and 6 is in neither.
    for (const InventoryItem &item : items) {
        if (item.qty == 0)
            f.outOfStock << item;
        else if (item.qty >= 1 && item.qty <= item.lowAlert)
            f.runningLow << item;
    }

    const MonthSummary month = monthSummary(records.sales, records.income, records.expenses, records.deviceReturns,
                                            records.productReturns, records.posTransactions);
    f.monthIncome = month.revenue;
    f.monthExpenses = month.costs;
    // The month's net profit less the menu batch adjustment. The answers print this value as it
    // stands, so it need not equal the income less the expenses shown beside it.
    f.profit = month.netProfit - batchCostAdjustment(menuBatches, records.sales, QStringLiteral("month"));
    f.bestSellers = records.bestSellers;
    f.busiestDays = peakDaysFrom(records.weekTakings);
    return f;
}

ChatTopic topicOf(const QString &message)
{
    const QString text = message.toLower();
    if (containsAny(text, {"profit", "how much i make", "wetin i make"}))
        return ChatTopic::profit;
    if (text.contains(QLatin1String("today")) && containsAny(text, {"sale", "earn", "make"}))
        return ChatTopic::todaySales;
    if (containsAny(text, {"owe", "debt", "credit"}))
        return ChatTopic::debtors;
    if (containsAny(text, {"stock", "inventory", "wetin remain"}))
        return ChatTopic::stock;
    // "Best sales day" asks which days sell most, not which items.
    if (containsAny(text, {"sales day", "best day", "busiest"}))
        return ChatTopic::busiestDays;
    if (containsAny(text, {"top", "best", "popular"}))
        return ChatTopic::bestSellers;
    if (containsAny(text, {"summary", "overview", "report"}))
        return ChatTopic::summary;
    // Only the opening of the message counts here, since "hi" also sits inside words such as
    // "which" and "this".
    if (startsWithAny(text, {"hello", "hi", "good", "oga"}))
        return ChatTopic::greeting;
    if (containsAny(text, {"wetin i get", "how much i have"}))
        return ChatTopic::monthLine;
    return ChatTopic::help;
}

QString answerFor(ChatTopic topic, const ChatFigures &figures)
{
    // There is no default label, so a compiler that checks enum switches can point out a topic
    // added without a case. The help topic leaves the switch and uses the return below.
    switch (topic) {
    case ChatTopic::profit: return profitAnswer(figures);
    case ChatTopic::todaySales: return todayAnswer(figures);
    case ChatTopic::debtors: return debtorsAnswer(figures);
    case ChatTopic::stock: return stockAnswer(figures);
    case ChatTopic::busiestDays: return busiestDaysAnswer(figures);
    case ChatTopic::bestSellers: return bestSellersAnswer(figures);
    case ChatTopic::summary: return summaryAnswer(figures);
    case ChatTopic::greeting: return greetingAnswer(figures);
    case ChatTopic::monthLine: return monthLineAnswer(figures);
    case ChatTopic::help: break;
    }
    return helpAnswer();
}

QString respond(const QString &message, const ChatFigures &figures)
{
    return answerFor(topicOf(message), figures);
}

QString welcome(const ChatFigures &figures, const std::optional<QString> &userName)
{
    // Only the text before the first space is used, so a name of two words shows the first. With
    // nobody signed in the greeting says "there".
    const QString first = userName ? userName->section(QLatin1Char(' '), 0, 0) : QStringLiteral("there");
    QString text = greetingText() + QStringLiteral(", ") + first +
                   QStringLiteral("! 👋 I'm your Tovra AI assistant.\n\n");
    // Each sentence below appears only if it has something to tell; with all figures at zero just
    // the greeting and the closing question remain.
    if (figures.todayTotal > 0)
        text += QStringLiteral("Today you've made ") + formatNaira(figures.todayTotal) + QStringLiteral(" across ") +
                countedNoun(figures.todayCount, QStringLiteral("sale")) + QStringLiteral(". ");
    if (!figures.outOfStock.isEmpty())
        text += QStringLiteral("⚠️ ") + countedNoun(figures.outOfStock.size(), QStringLiteral("item")) +
                QStringLiteral(" out of stock. ");
    else if (!figures.runningLow.isEmpty())
        text += QStringLiteral("⚠️ ") + countedNoun(figures.runningLow.size(), QStringLiteral("item")) +
                QStringLiteral(" running low. ");
    if (figures.longDebtors > 0)
        text += QStringLiteral("\n💸 ") + countedNoun(figures.longDebtors, QStringLiteral("customer")) +
                (figures.longDebtors == 1 ? QStringLiteral(" owes for 60+ days!") : QStringLiteral(" owe for 60+ days!"));
    return text + QStringLiteral("\n\nWhat do you need?");
}

const QStringList &suggestions()
{
    // A clicked chip is sent as an ordinary message, so each text must reach its topic in topicOf:
    // "Who owes me?" matches on "owe", "What is low in stock?" on "stock". Check a reworded chip
    // against the keywords and their order.
    static const QStringList chips{QStringLiteral("Check my profit"),   QStringLiteral("Who owes me?"),
                                   QStringLiteral("Top selling items"), QStringLiteral("Sales today"),
                                   QStringLiteral("What is low in stock?"), QStringLiteral("Best sales day")};
    return chips;
}

int replyDelayMs(const QString &text)
{
    constexpr int base = 700;
    constexpr int perChar = 5;
    constexpr int extraCap = 800;
    // A message of 12 characters waits 700 + 60 = 760 ms. From 160 characters on the extra stays
    // at 800, so the longest wait is 1,500 ms.
    return base + int(std::min<qsizetype>(text.size() * perChar, extraCap));
}

} // namespace assistant
