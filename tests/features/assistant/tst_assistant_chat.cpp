/*
 * Pins the chat's replies at three levels: the choice of topic for a message, the exact text built
 * from a set of figures, and the real screen running over a store. The table tests pair a `_data`
 * slot with its test slot and feed hand-filled `ChatFigures` to plain functions, so their numbers
 * need not agree with each other. `figuresFromRecords` checks the step before that, from sales,
 * items and customers to figures. The screen tests save a business, sign in and write records
 * before they start the fixture, then wait for messages to arrive. All of them depend on a clock
 * pinned around each run, because greetings, "today" and debt ages are counted from it.
 */
#include "core/theme/theme.h"
#include "features/screens.h"
#include "features/assistant/assistant_answers.h"
#include "features/assistant/assistant_style.h"
#include "features/assistant/chat_screen.h"
#include "shared/models/dashboard_records.h"
#include "shared/models/sale.h"
#include "shared/utils/helpers.h"
#include "support/sale_rows.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"
#include "support/stock_rows.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTest>

using namespace assistant;

namespace {

// A Wednesday morning. The expected texts lean on both facts: the greeting reads "Good morning",
// and a sale made on this date is reported under Wednesday.
const char *const kChatNow = "2025-03-05T10:00:00.000";

// The lower-cased name serves as the id, so two items in one list need names that differ by more
// than case. With the default alert of 5, a quantity of 1 to 5 counts as low and 6 does not.
InventoryItem chatItem(const QString &name, int qty, int lowAlert = 5)
{
    InventoryItem item = stockrows::item(QStringLiteral("biz"), name.toLower(), name, 100);
    item.qty = qty;
    item.lowAlert = lowAlert;
    return item;
}

// The start of the debt is set only when money is owed, so a customer with 0 owed keeps whatever
// the row helper gave. The default date is four days before the pinned clock, well short of the 60
// days that make a long debt.
Customer chatDebtor(const QString &name, double owed, const char *since = "2025-03-01T08:00:00.000")
{
    Customer c = salerows::customer(QStringLiteral("biz"), name.toLower(), owed);
    c.name = name;
    if (owed > 0)
        c.debtSince = at(since);
    return c;
}

// A month that made 20,000 and spent 25,000: a loss of 5,000.
ChatFigures lossMonth()
{
    // The profit is filled in by hand and not worked out from the other two, so a caller that
    // changes income or expenses must change it as well.
    ChatFigures f;
    f.monthIncome = 20000;
    f.monthExpenses = 25000;
    f.profit = -5000;
    return f;
}

// Finds a chip by its accessible name, since the object name is shared by all the chips. The
// result is null when no chip carries that exact text, so the wording must match the screen's
// letter for letter.
QPushButton *chip(ChatScreen &screen, const QString &text)
{
    for (auto *button : screen.findChildren<QPushButton *>(QStringLiteral("suggestionChip")))
        if (button->accessibleName() == text)
            return button;
    return nullptr;
}

} // namespace

class TestAssistantChat : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, while `init` and `cleanup` run around each test function
    // and around each row of a table. The styles therefore stay for the whole run and the clock is
    // pinned afresh each time.
    void initTestCase()
    {
        theme::apply(*qApp);
        registerAreaStyles();
    }
    void init() { fixClock(at(kChatNow)); }
    // Hands time back to the real clock after each row, even one that failed, so that a pinned
    // time does not outlive the test that asked for it.
    void cleanup() { setClockForTesting(nullptr); }

    void topics_data()
    {
        // A message can hold the words of several topics, so many rows pin which one wins.
        // Changing the order in which topics are tried will show up here first.
        QTest::addColumn<QString>("message");
        QTest::addColumn<ChatTopic>("topic");
        // The six chips, each answering its own question.
        QTest::newRow("chip profit") << "Check my profit" << ChatTopic::profit;
        QTest::newRow("chip owes") << "Who owes me?" << ChatTopic::debtors;
        QTest::newRow("chip top") << "Top selling items" << ChatTopic::bestSellers;
        QTest::newRow("chip today") << "Sales today" << ChatTopic::todaySales;
        QTest::newRow("chip low") << "What is low in stock?" << ChatTopic::stock;
        QTest::newRow("chip best day") << "Best sales day" << ChatTopic::busiestDays;
        // Order and quirks.
        QTest::newRow("profit before today") << "How much i make today" << ChatTopic::profit;
        // Pairs with "wetin i get" further down: both open with "wetin i", but "make" leads to the
        // profit breakdown while "get" leads to the one-line month summary.
        QTest::newRow("pidgin profit") << "wetin i make this week" << ChatTopic::profit;
        QTest::newRow("today earn") << "what did I earn today" << ChatTopic::todaySales;
        // "today" does not pick a topic by itself. It gives today's sales next to a word such as
        // "sales" or "earn", while "today credit" goes to the debtors.
        QTest::newRow("today alone") << "what happened today" << ChatTopic::help;
        QTest::newRow("today with credit") << "today credit" << ChatTopic::debtors;
        // Words are found inside longer ones, so "debt" in "debtors" is enough and the message
        // needs no form of "owe".
        QTest::newRow("debt inside word") << "any debtors?" << ChatTopic::debtors;
        QTest::newRow("wetin remain") << "Wetin remain for shop" << ChatTopic::stock;
        QTest::newRow("busiest") << "which is my busiest day" << ChatTopic::busiestDays;
        QTest::newRow("best seller") << "best seller" << ChatTopic::bestSellers;
        QTest::newRow("popular") << "most popular" << ChatTopic::bestSellers;
        QTest::newRow("report") << "give me a report" << ChatTopic::summary;
        QTest::newRow("hello") << "Hello there" << ChatTopic::greeting;
        // Greetings are matched at the front of the message without asking for a whole word, so
        // "history" passes by its first two letters. The row "say hello" shows the other side: a
        // greeting further in is not seen.
        QTest::newRow("history starts with hi") << "history" << ChatTopic::greeting;
        QTest::newRow("oga") << "oga na me" << ChatTopic::greeting;
        QTest::newRow("hello later") << "say hello" << ChatTopic::help;
        QTest::newRow("month line") << "wetin i get" << ChatTopic::monthLine;
        QTest::newRow("how much i have") << "How much I have?" << ChatTopic::monthLine;
        QTest::newRow("anything else") << "tell me a joke" << ChatTopic::help;
    }
    void topics()
    {
        QFETCH(QString, message);
        QFETCH(ChatTopic, topic);
        QCOMPARE(topicOf(message), topic);
    }

    void answers_data()
    {
        // Each row goes through `respond`, which picks the topic from the message and then builds
        // the text. A wrong answer here can thus come from either step; the topic table tells
        // which.
        QTest::addColumn<QString>("message");
        QTest::addColumn<ChatFigures>("figures");
        QTest::addColumn<QString>("answer");

        QTest::newRow("profit with a loss")
            << "profit" << lossMonth()
            << QStringLiteral("📊 Your profit breakdown:\n\nIncome this month: ₦20,000\nExpenses: ₦25,000\n"
                              "Net profit: −₦5,000\nMargin: -25%");
        // With no income there is nothing to divide by, and the margin is given as 0%. A profit of
        // exactly 0 takes the plus sign. In the loss row above, −5,000 of 20,000 gives -25%; the
        // margin uses a plain hyphen while the money uses the longer minus sign, so the two must
        // not be swapped.
        ChatFigures noIncome;
        QTest::newRow("profit without income")
            << "profit" << noIncome
            << QStringLiteral("📊 Your profit breakdown:\n\nIncome this month: ₦0\nExpenses: ₦0\n"
                              "Net profit: +₦0\nMargin: 0%");
        // A count of 1 drops the plural "s" in "transaction".
        ChatFigures oneSale;
        oneSale.todayTotal = 1500;
        oneSale.todayCount = 1;
        QTest::newRow("one sale today")
            << "sales today" << oneSale << QStringLiteral("💰 Today's sales: ₦1,500 across 1 transaction.");
        ChatFigures debts;
        for (int i = 1; i <= 6; ++i)
            debts.debtors << chatDebtor(QStringLiteral("Customer %1").arg(i), 1000 * i);
        // The six debts run from 1,000 to 6,000 and add up to 21,000. The headline counts all six
        // customers, but the list below it stops after four.
        debts.totalOwed = 21000;
        // Each debtor built above has owed for four days, yet the answer reports two long debts.
        // It shows the count it is given and does not work it out again from the dates.
        debts.longDebtors = 2;
        QTest::newRow("six debtors list four")
            << "who owes me" << debts
            << QStringLiteral("📋 6 customers owe you ₦21,000.\n\n⚠️ 2 of them have owed 60+ days!\n\n"
                              "• Customer 1 — ₦1,000\n• Customer 2 — ₦2,000\n• Customer 3 — ₦3,000\n"
                              "• Customer 4 — ₦4,000");
        // With nobody in debt the sentence still ends in a line break, with no list after it. The
        // comparison is exact, so that trailing break is part of the expected text.
        QTest::newRow("no debtors") << "debt" << ChatFigures()
                                    << QStringLiteral("📋 0 customers owe you ₦0.\n");
        ChatFigures out;
        for (int i = 1; i <= 7; ++i)
            out.outOfStock << chatItem(QStringLiteral("Item %1").arg(i), 0);
        // An item that is also running low is added to show that it is left out: once something is
        // out of stock, the answer lists those items alone, and no more than five of the seven.
        out.runningLow << chatItem(QStringLiteral("Low"), 2);
        QTest::newRow("seven out list five")
            << "stock" << out
            << QStringLiteral("🔴 7 items out of stock:\n• Item 1\n• Item 2\n• Item 3\n• Item 4\n• Item 5");
        ChatFigures low;
        low.runningLow << chatItem(QStringLiteral("Rice"), 3);
        QTest::newRow("one running low")
            << "inventory" << low << QStringLiteral("⚠️ 1 item running low:\n• Rice (3 left)");
        ChatFigures fine;
        fine.itemCount = 12;
        QTest::newRow("all in stock")
            << "stock" << fine << QStringLiteral("✓ All 12 items are in stock. Stock levels look good!");
        QTest::newRow("no best sellers")
            << "top" << ChatFigures() << QStringLiteral("No sales data yet. Record your first sale!");
        ChatFigures sellers;
        // Each entry holds a name and two numbers, and the answer prints the second one: Rice
        // shows 8,000, not 4. The medals follow the order of the list.
        sellers.bestSellers = {{QStringLiteral("Rice"), 4, 8000}, {QStringLiteral("Beans"), 2, 3000}};
        QTest::newRow("best sellers")
            << "best" << sellers << QStringLiteral("🏆 Top items by revenue:\n🥇 Rice — ₦8,000\n🥈 Beans — ₦3,000");
        ChatFigures days;
        // Best sellers are filled in as well, so that an answer about items would be possible. The
        // row fails if "Best sales day" is taken for a question about top items instead of days.
        days.bestSellers = sellers.bestSellers;
        // Five days go in and three come out, in the order given.
        days.busiestDays = {{QStringLiteral("Friday"), 12000}, {QStringLiteral("Monday"), 5000},
                            {QStringLiteral("Tuesday"), 2500}, {QStringLiteral("Sunday"), 1000},
                            {QStringLiteral("Saturday"), 0}};
        QTest::newRow("best sales day names days")
            << "Best sales day" << days
            << QStringLiteral("📅 Your best sales days:\n• Friday — ₦12,000 a day on average\n"
                              "• Monday — ₦5,000 a day on average\n• Tuesday — ₦2,500 a day on average");
        ChatFigures quiet;
        // A day is present but its average is 0, which is answered like an empty list. A list that
        // is not empty is therefore no proof that there were sales.
        quiet.busiestDays = {{QStringLiteral("Sunday"), 0}};
        QTest::newRow("best sales day without sales")
            << "Best sales day" << quiet << QStringLiteral("No sales data yet. Record your first sale!");
        ChatFigures summary = lossMonth();
        summary.todayTotal = 700;
        summary.totalOwed = 3000;
        QTest::newRow("summary with a loss")
            << "summary" << summary
            << QStringLiteral("📊 Business summary:\n\nToday's sales: ₦700\nMonth income: ₦20,000\n"
                              "Month expenses: ₦25,000\nNet profit: −₦5,000\nCustomers owe: ₦3,000");
        QTest::newRow("greeting")
            << "hi" << oneSale << QStringLiteral("Good morning! 👋\n\nToday's sales: ₦1,500. How can I help you?");
        QTest::newRow("month line with a loss")
            << "wetin i get" << lossMonth()
            << QStringLiteral("Your business this month: income ₦20,000, expenses ₦25,000, profit −₦5,000. "
                              "Expenses are high — review your spending.");
        // The closing advice depends on the profit being above 0. At exactly 0 it is not, so even
        // a month without any expenses gets the sentence about high expenses.
        QTest::newRow("month line at zero")
            << "wetin i get" << ChatFigures()
            << QStringLiteral("Your business this month: income ₦0, expenses ₦0, profit +₦0. "
                              "Expenses are high — review your spending.");
        // Expenses stay at 0 although income less profit would be 5,000. The text repeats the
        // given profit of 4,000 and does not recompute it.
        ChatFigures gain;
        gain.monthIncome = 9000;
        gain.profit = 4000;
        QTest::newRow("month line with a profit")
            << "how much i have" << gain
            << QStringLiteral("Your business this month: income ₦9,000, expenses ₦0, profit +₦4,000. "
                              "You are doing well! 💪");
        QTest::newRow("help")
            << "xyz" << ChatFigures()
            << QStringLiteral("I can help you with:\n\n💰 Sales — check today's, weekly, monthly\n"
                              "📦 Stock — what is running low\n📋 Credit — who owes you\n"
                              "📊 Profit — income, expenses, margin\n🏆 Top items — best sellers\n\n"
                              "Ask me anything in English or Pidgin! 😊");
    }
    void answers()
    {
        QFETCH(QString, message);
        QFETCH(ChatFigures, figures);
        QFETCH(QString, answer);
        QCOMPARE(respond(message, figures), answer);
    }

    // Today's takings leave credit out (a split sale counts its paid part),
    // stock counts only 0 as out and 1..alert as low, and debtors are those
    // who owe, the long ones from 60 days.
    void figuresFromRecords()
    {
        const QString biz = QStringLiteral("biz");
        DashboardRecords records;
        records.sales << salerows::sale(biz, QStringLiteral("s-cash"), {salerows::stockLine(QStringLiteral("rice"), 2, 500, 300)},
                                        PaymentMode::cash, "2025-03-05T09:00:00.000");
        records.sales << salerows::sale(biz, QStringLiteral("s-credit"), {salerows::stockLine(QStringLiteral("rice"), 1, 800, 300)},
                                        PaymentMode::credit, "2025-03-05T09:10:00.000");
        // The sale is worth 2,000, and the payments set afterwards divide it into 1,200 in cash
        // and 800 on credit. Only the cash part should reach today's total.
        Sale split = salerows::sale(biz, QStringLiteral("s-split"), {salerows::stockLine(QStringLiteral("beans"), 1, 2000, 900)},
                                    PaymentMode::split, "2025-03-05T09:20:00.000");
        split.payments = {{PaymentMode::cash, 1200}, {PaymentMode::credit, 800}};
        records.sales << split;
        // Dated the evening before the pinned day. If it were counted, the total would be 500
        // higher and the count would be 3.
        records.sales << salerows::sale(biz, QStringLiteral("s-yesterday"), {salerows::stockLine(QStringLiteral("rice"), 1, 500, 300)},
                                        PaymentMode::cash, "2025-03-04T18:00:00.000");
        // The quantities sit on the edges of the rule with an alert level of 5: 0 is out, 1 and 5
        // are low, 6 is fine. The item at −2 is neither out nor low, but it still belongs to the
        // item count of 5.
        const QList<InventoryItem> items{chatItem(QStringLiteral("Out"), 0), chatItem(QStringLiteral("Low"), 1),
                                         chatItem(QStringLiteral("Edge"), 5), chatItem(QStringLiteral("Fine"), 6),
                                         chatItem(QStringLiteral("Negative"), -2)};
        // By the pinned clock Ada has owed for 94 days and Bisi for 4, so one of the two is a long
        // debtor. The customer with 0 owed must be missing from the list and not merely add
        // nothing to it.
        const QList<Customer> customers{chatDebtor(QStringLiteral("Ada"), 500, "2024-12-01T08:00:00.000"),
                                        chatDebtor(QStringLiteral("Paid Up"), 0),
                                        chatDebtor(QStringLiteral("Bisi"), 1500, "2025-03-01T08:00:00.000")};

        const ChatFigures f = chatFigures(records, items, customers, {});
        // The cash sale gives 2 × 500 = 1,000 and the split sale 1,200, which makes 2,200. The
        // full credit sale of 800 adds neither money nor a transaction, so the count is 2.
        QCOMPARE(f.todayTotal, 2200.0);
        QCOMPARE(f.todayCount, 2);
        QCOMPARE(f.outOfStock.size(), 1);
        QCOMPARE(f.outOfStock.first().name, QStringLiteral("Out"));
        QCOMPARE(f.runningLow.size(), 2);
        QCOMPARE(f.itemCount, 5);
        QCOMPARE(f.debtors.size(), 2);
        QCOMPARE(f.totalOwed, 2000.0);
        QCOMPARE(f.longDebtors, 1);
    }

    void welcome_data()
    {
        QTest::addColumn<ChatFigures>("figures");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        ChatFigures both;
        both.todayTotal = 3000;
        both.todayCount = 2;
        both.outOfStock << chatItem(QStringLiteral("A"), 0);
        // Two items are low, but the expected text speaks only of the one that is out. The low
        // count appears when nothing is out of stock, as in the next row. The stock sentence keeps
        // a space behind it in both.
        both.runningLow << chatItem(QStringLiteral("B"), 1) << chatItem(QStringLiteral("C"), 2);
        both.longDebtors = 1;
        QTest::newRow("out of stock before low")
            << both << "Ngozi Okafor"
            << QStringLiteral("Good morning, Ngozi! 👋 I'm your Tovra AI assistant.\n\nToday you've made ₦3,000 "
                              "across 2 sales. ⚠️ 1 item out of stock. \n💸 1 customer owes for 60+ days!\n\n"
                              "What do you need?");
        ChatFigures low;
        low.runningLow << chatItem(QStringLiteral("B"), 1) << chatItem(QStringLiteral("C"), 2);
        QTest::newRow("low only") << low << "Bola"
                                  << QStringLiteral("Good morning, Bola! 👋 I'm your Tovra AI assistant.\n\n"
                                                    "⚠️ 2 items running low. \n\nWhat do you need?");
        // A null string stands for no user. The name falls back to "there", and the empty middle
        // part leaves its line breaks in place, which is why four of them follow each other.
        QTest::newRow("nobody signed in")
            << ChatFigures() << QString()
            << QStringLiteral("Good morning, there! 👋 I'm your Tovra AI assistant.\n\n\n\nWhat do you need?");
    }
    void welcome()
    {
        QFETCH(ChatFigures, figures);
        QFETCH(QString, name);
        QFETCH(QString, text);
        // A null `QString` in the table becomes an empty optional here; an empty but non-null
        // string would be passed on as a name. The namespace is spelled out because this slot has
        // the same name and would hide the function.
        QCOMPARE(assistant::welcome(figures, name.isNull() ? std::nullopt : std::optional<QString>(name)), text);
    }

    void replyDelay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ms");
        // A two-letter text waits 710 ms, and the 400 letters of the next row run into the ceiling
        // of 1,500 ms. The screen tests allow 5,000 ms for a reply, so raising the ceiling towards
        // that would make them time out.
        QTest::newRow("short") << "hi" << 710;
        QTest::newRow("capped") << QString(400, QLatin1Char('a')) << 1500;
    }
    void replyDelay()
    {
        QFETCH(QString, text);
        QFETCH(int, ms);
        QCOMPARE(replyDelayMs(text), ms);
    }

    // The real screen over a store: the welcome sums the day up, a chip is
    // answered from the store's figures, and nothing is sent while a reply
    // is pending.
    void screenAnswersAChip()
    {
        ScreenFixture s;
        s.saveBusiness(QStringLiteral("retail"), {QStringLiteral("inventory")}, QStringLiteral("u-1"),
                       at("2025-01-02T09:30:00"));
        s.signIn(UserRole::owner, {}, QStringLiteral("08031110001"), at("2025-01-02T09:30:00"));
        // No quantity is set on this item, and the welcome below is expected to count it as out of
        // stock.
        s.f.db->upsertInventoryItem(stockrows::item(s.f.bizId, QStringLiteral("item-rice"), QStringLiteral("Rice"), 400));
        // Three at 1,000 give the ₦3,000 of the welcome and of the best-day answer. The sale is
        // made before the pinned 10:00 on the same day.
        s.f.db->addSale(salerows::sale(s.f.bizId, QStringLiteral("s-1"),
                                       {salerows::stockLine(QStringLiteral("item-rice"), 3, 1000, 400)},
                                       PaymentMode::cash, "2025-03-05T09:07:00.000"));
        Customer debtor = salerows::customer(s.f.bizId, QStringLiteral("c-1"), 2500);
        debtor.debtSince = at("2024-12-01T08:00:00.000");
        s.f.db->upsertCustomer(debtor);
        // The records are written before the fixture starts and before the screen is built, so the
        // very first welcome can already speak of them.
        s.start();

        ChatScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // The welcome does not have to be there as soon as the window is, so the test waits for
        // it. Reading `first()` before that could touch an empty list.
        QTRY_COMPARE(screen.messages().size(), 1);
        const QString welcome = screen.messages().first().text;
        QVERIFY2(welcome.startsWith(QStringLiteral("Good morning, Bola! 👋")), qPrintable(welcome));
        QVERIFY2(welcome.contains(QStringLiteral("Today you've made ₦3,000 across 1 sale.")), qPrintable(welcome));
        QVERIFY2(welcome.contains(QStringLiteral("⚠️ 1 item out of stock.")), qPrintable(welcome));
        QVERIFY2(welcome.contains(QStringLiteral("💸 1 customer owes for 60+ days!")), qPrintable(welcome));

        QTest::mouseClick(chip(screen, QStringLiteral("Best sales day")), Qt::LeftButton);
        // The user's message is expected straight after the click, without waiting; only the reply
        // is delayed. The checks up to the picture have to run inside that delay.
        QCOMPARE(screen.messages().size(), 2);
        QVERIFY(screen.messages().last().fromUser);
        QVERIFY(screen.typing());
        auto *input = screen.findChild<QLineEdit *>(QStringLiteral("chatInput"));
        QTest::keyClicks(input, QStringLiteral("who owes me"));
        QTest::keyClick(input, Qt::Key_Return);
        // Return during the pending reply adds no message and keeps the typed text in the field.
        // That same text is used again further down.
        QCOMPARE(screen.messages().size(), 2);
        QCOMPARE(input->text(), QStringLiteral("who owes me"));
        QVERIFY(screen.findChild<QWidget *>(QStringLiteral("typingDots")));
        shots::take(screen, QStringLiteral("assistant_chat_typing"));

        QTRY_COMPARE_WITH_TIMEOUT(screen.messages().size(), 3, 5000);
        QVERIFY(!screen.typing());
        // The store's one sale fell on a Wednesday, so that day is listed alone; days without
        // takings do not fill the other places.
        QCOMPARE(screen.messages().last().text,
                 QStringLiteral("📅 Your best sales days:\n• Wednesday — ₦3,000 a day on average"));

        // Sends the question typed during the first reply, without typing it again. This time it
        // goes through: the field empties, and the user's message and its answer bring the count
        // from 3 to 5.
        QTest::keyClick(input, Qt::Key_Return);
        QCOMPARE(input->text(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(screen.messages().size(), 5, 5000);
        QCOMPARE(screen.messages().last().text,
                 QStringLiteral("📋 1 customer owes you ₦2,500.\n\n⚠️ 1 of them has owed 60+ days!\n\n"
                                "• Mama Chidi — ₦2,500"));
        shots::take(screen, QStringLiteral("assistant_chat"));
    }

    // Each answer ends in view: the list follows its new bottom once the
    // answer's bubble has been laid out.
    void answerEndsInView()
    {
        ScreenFixture s;
        s.saveBusiness(QStringLiteral("retail"), {}, QStringLiteral("u-1"), at("2025-01-02T09:30:00"));
        s.signIn(UserRole::owner, {}, QStringLiteral("08031110001"), at("2025-01-02T09:30:00"));
        for (int i = 0; i < 6; ++i) {
            Customer debtor = salerows::customer(s.f.bizId, QStringLiteral("c-%1").arg(i), 2500 + i);
            debtor.name = QStringLiteral("Debtor %1").arg(i);
            s.f.db->upsertCustomer(debtor);
        }
        s.start();
        ChatScreen screen(s.args());
        // A low window, so that the welcome and the answers grow taller than the list and give the
        // scroll bar a range to work with.
        screen.resize(1024, 520);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_COMPARE(screen.messages().size(), 1);
        auto *input = screen.findChild<QLineEdit *>(QStringLiteral("chatInput"));
        auto *scroll = screen.findChild<QScrollArea *>(QStringLiteral("chatMessages"));
        QVERIFY(scroll);
        // The slide is an animation that belongs to this bar. A bar without such a child has
        // finished moving, which is how the loop tells a settled position from one that is passing
        // through.
        QScrollBar *bar = scroll->verticalScrollBar();
        for (int round = 1; round <= 2; ++round) {
            QTest::keyClicks(input, QStringLiteral("who owes me"));
            QTest::keyClick(input, Qt::Key_Return);
            // The welcome is one message and each round adds a question and an answer, so the
            // counts are 3 and then 5. The second round starts from a list that has already been
            // scrolled.
            QTRY_COMPARE_WITH_TIMEOUT(screen.messages().size(), 1 + 2 * round, 5000);
            // The slide ends at the end of the list, however late the answer's
            // row is laid out, and stays there.
            QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum()
                        && !bar->findChild<QPropertyAnimation *>());
        }
        // A row that grows long after the slide still ends in view.
        auto *column = screen.findChild<QWidget *>(QStringLiteral("chatColumn"));
        QVERIFY(column);
        auto *late = new QWidget;
        late->setFixedHeight(400);
        // The layout makes the column the parent of the new row, so it is deleted together with
        // the screen.
        column->layout()->addWidget(late);
        // The bar rests at its end before the new row is laid out, so equality alone could pass
        // too early. Asking for a range of at least 400 as well ties the check to the taller
        // content.
        QTRY_VERIFY(bar->value() == bar->maximum() && bar->maximum() >= 400);
        // Once the user scrolls, the view stays where they put it.
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        // `triggerAction` moves the bar the way a user's scrolling does and emits
        // `actionTriggered`, which a plain `setValue` does not. The row is made taller only after
        // that, so the growth meets a view the user has placed.
        late->setFixedHeight(800);
        // Waits until the growth has reached the bar. Comparing the position sooner would find 0
        // merely because nothing had happened yet.
        QTRY_VERIFY(bar->maximum() >= 800);
        QCOMPARE(bar->value(), 0);
    }

    // Blank text sends nothing and leaves the field as it was.
    void blankSendsNothing()
    {
        ScreenFixture s;
        s.saveBusiness(QStringLiteral("retail"), {}, QStringLiteral("u-1"), at("2025-01-02T09:30:00"));
        s.signIn(UserRole::owner, {}, QStringLiteral("08031110001"), at("2025-01-02T09:30:00"));
        s.start();
        ChatScreen screen(s.args());
        screen.show();
        QTRY_COMPARE(screen.messages().size(), 1);
        auto *input = screen.findChild<QLineEdit *>(QStringLiteral("chatInput"));
        QTest::keyClicks(input, QStringLiteral("   "));
        QTest::mouseClick(screen.findChild<QPushButton *>(QStringLiteral("chatSend")), Qt::LeftButton);
        // No wait is needed: a message that is sent joins the list at once, so a count still at 1
        // right after the click means that nothing went out.
        QCOMPARE(screen.messages().size(), 1);
        QCOMPARE(input->text(), QStringLiteral("   "));
        QVERIFY(!screen.typing());
    }
};

// Widgets need a full `QApplication`, which this macro creates. The generated include below
// belongs to a `Q_OBJECT` class declared in a source file; without it the class would not link.
QTEST_MAIN(TestAssistantChat)
#include "tst_assistant_chat.moc"
