/*
 * Pins how a typed command becomes an intent, together with the confirmation shown before it and
 * the report shown after it. The main table runs each command through `VoiceParser::parse` against
 * one small shop, and `describeIntent` flattens the result to a line of text so that a row can
 * check all those fields at once. Readers are tried in a fixed order (sale, expense, agent desk
 * and debt among them), and many rows exist to hold that order. The later tables check the helpers
 * for expense categories, items and debtors by themselves, with lists made for each row.
 */
#include "features/assistant/command_parser.h"

#include "shared/models/customer.h"
#include "shared/models/inventory_item.h"
#include "shared/models/pos_transaction.h"

#include <QTest>

namespace {

// Fills the fields that the parser's answers are checked against. The unit is given in the
// singular, because the expected texts add the "s" themselves when the count is not 1.
InventoryItem shelfItem(const QString &id, const QString &name, double price, const QString &unit, int qty)
{
    InventoryItem item;
    item.id = id;
    item.name = name;
    item.sellingPrice = price;
    item.unit = unit;
    item.qty = qty;
    return item;
}

// The shop every command of the main table is typed in, in the order the
// screen hands the lists over.
QList<InventoryItem> shopShelf()
{
    // The order matters, since the first item that fits a phrase wins. The quantities are the
    // starting point for each "Now … in stock", and Power Oil stands at 0 to show what happens
    // with an item that has run out.
    return {
        shelfItem("i-indomie", "Indomie Chicken", 200, "Pack", 40),
        shelfItem("i-rice", "Royal Stallion Rice 50kg", 65000, "Bag", 12),
        shelfItem("i-coke", "Coca-Cola 50cl", 300, "Bottle", 24),
        shelfItem("i-sugar", "Dangote Sugar 1kg", 1500, "Unit", 7),
        shelfItem("i-oil", "Power Oil 1L", 2500, "Bottle", 0),
        shelfItem("i-peak", "Peak Milk Tin", 450, "Tin", 30),
    };
}

// The amount owed decides whether this customer can be found as a debtor at all; 0 leaves them
// out.
Customer shopCustomer(const QString &id, const QString &name, double owed)
{
    Customer customer;
    customer.id = id;
    customer.name = name;
    customer.totalOwed = owed;
    return customer;
}

QList<Customer> shopCustomers()
{
    // Mama Kelu comes before Tasuk Obren and both owe money, which settles the rows where a first
    // name leads to somebody else. Nkechi Stores owes nothing and must not be found for a payment.
    return {
        shopCustomer("c-kelu", "Mama Kelu", 5000),
        shopCustomer("c-nkechi", "Nkechi Stores", 0),
        shopCustomer("c-tasuk", "Tasuk Obren", 12000),
    };
}

QString numberText(double value)
{
    // Fifteen digits keep whole amounts readable. With the default of six, 1,200,000 would come
    // out as 1.2e+06, and the rows would have to be written that way.
    return QString::number(value, 'g', 15);
}

// Every field an intent has set, in a fixed order, so that a row also shows
// when a field is filled that its type must leave empty.
QString describeIntent(const std::optional<VoiceIntent> &intent)
{
    // No intent gives "none", a word that no type name uses, so a refused command cannot be
    // confused with an intent whose fields are empty.
    if (!intent)
        return QStringLiteral("none");
    // The names are looked up by the numeric value of the type, so they must stand in the same
    // order as the enum. A type added there needs a name here, or the lookup runs past the end.
    static const char *const typeNames[] = {"sale", "restock", "expense", "pos", "debt", "query"};
    QStringList parts{QString::fromLatin1(typeNames[int(intent->type)])};
    // Either half is enough to print the pair, so an id without a name, or a name without an id,
    // still shows up in the row.
    if (!intent->itemId.isEmpty() || !intent->itemName.isEmpty())
        parts << "item=" + intent->itemId + "/" + intent->itemName;
    if (!intent->paymentMode.isEmpty())
        parts << "mode=" + intent->paymentMode;
    // Tests whether the optional holds a value, not whether the text is empty. A name that was set
    // to nothing would print as "customer=", which differs from no name at all.
    if (intent->customerName)
        parts << "customer=" + *intent->customerName;
    // For the numbers, 0 counts as not filled in. A reader that wrongly returned an intent with a
    // quantity of 0 would still show, as the row would expect "none".
    if (intent->quantity != 0)
        parts << "qty=" + QString::number(intent->quantity);
    if (intent->unitPrice != 0)
        parts << "price=" + numberText(intent->unitPrice);
    if (intent->total != 0)
        parts << "total=" + numberText(intent->total);
    if (intent->fromInventory)
        parts << "stock";
    // `amount` and `total` are printed under different labels: a sale carries a total, while
    // expenses, agent transactions and debt payments carry an amount.
    if (intent->amount != 0)
        parts << "amount=" + numberText(intent->amount);
    if (!intent->description.isEmpty())
        parts << "description=" + intent->description;
    if (!intent->category.isEmpty())
        parts << "category=" + intent->category;
    if (!intent->posType.isEmpty())
        parts << "posType=" + intent->posType;
    // This is the id of a customer found in the list, whereas "customer=" above is the name as
    // typed in a sale. The different labels keep a looked-up person apart from plain text.
    if (!intent->customerId.isEmpty())
        parts << "debtor=" + intent->customerId;
    return parts.join(QStringLiteral("; "));
}

QList<InventoryItem> itemsNamed(const QStringList &names)
{
    QList<InventoryItem> items;
    // The size is read before the item is added, so the ids run "0", "1", "2" in list order and
    // stay unique within the list.
    for (const QString &name : names)
        items.append(shelfItem(QString::number(items.size()), name, 100, "Unit", 1));
    return items;
}

// "Name:owed" entries.
QList<Customer> customersOwing(const QStringList &entries)
{
    QList<Customer> customers;
    for (const QString &entry : entries) {
        // Each entry needs its colon, since the second part is read without checking that it is
        // there. A name must not contain one. A minus sign is understood, which the row with
        // "Ada:-50" uses.
        const QStringList parts = entry.split(QLatin1Char(':'));
        customers.append(shopCustomer(QString::number(customers.size()), parts.at(0), parts.at(1).toDouble()));
    }
    return customers;
}

} // namespace

class TestCommandParser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("command");
        // Turns the agent desk on or off. Rows that expect "none" mostly switch it on, so that the
        // refusal holds with more readers taking part and not just because one was absent.
        QTest::addColumn<bool>("posModule");
        QTest::addColumn<bool>("withSettings"); // the agent's default rates, else none
        QTest::addColumn<QString>("intent");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("success");

        // Sales: quantity, item phrase, payment word, then "to"/"for" a name.
        QTest::newRow("sale for cash, typed in capitals")
            << "  Sell 2 Indomie cash " << false << false
            << "sale; item=i-indomie/Indomie Chicken; mode=cash; qty=2; price=200; total=400; stock"
            << "2 × Indomie Chicken = ₦400 (cash)" << "₦400 cash sale recorded! ✓";
        // The payment word stands before "to", so it is read as one: 3 × 65,000 = 195,000 on
        // credit. The name is kept as typed, although the shop has no customer called "mama
        // tasuk"; a sale does not look people up.
        QTest::newRow("credit sale to a named customer")
            << "sell 3 rice credit to mama tasuk" << false << false
            << "sale; item=i-rice/Royal Stallion Rice 50kg; mode=credit; customer=mama tasuk; qty=3; price=65000; "
               "total=195000; stock"
            << "3 × Royal Stallion Rice 50kg = ₦195,000 (credit to mama tasuk)" << "₦195,000 credit sale recorded! ✓";
        // Everything after "to" belongs to the name, including "on credit". No payment word is
        // left for the parser, and the sale falls back to cash.
        QTest::newRow("payment word after the name is part of the name")
            << "sell 3 rice to mama tasuk on credit" << false << false
            << "sale; item=i-rice/Royal Stallion Rice 50kg; mode=cash; customer=mama tasuk on credit; qty=3; "
               "price=65000; total=195000; stock"
            << "3 × Royal Stallion Rice 50kg = ₦195,000 (cash to mama tasuk on credit)"
            << "₦195,000 cash sale recorded! ✓";
        QTest::newRow("credit sale without a name")
            << "record sale 2 indomie credit" << false << false
            << "sale; item=i-indomie/Indomie Chicken; mode=credit; qty=2; price=200; total=400; stock"
            << "2 × Indomie Chicken = ₦400 (credit)" << "₦400 credit sale recorded! ✓";
        // The capitals are gone from the name in both the intent and the confirmation, because the
        // command is lower-cased before it is read. The item's name comes from the shelf and keeps
        // its own spelling.
        QTest::newRow("cash sale for someone keeps the name")
            << "I sold 1 PEAK MILK for Mama Kelu" << false << false
            << "sale; item=i-peak/Peak Milk Tin; mode=cash; customer=mama kelu; qty=1; price=450; total=450; stock"
            << "1 × Peak Milk Tin = ₦450 (cash to mama kelu)" << "₦450 cash sale recorded! ✓";
        // "sugar please" matches no item as a whole, so its words are tried one by one and "sugar"
        // finds Dangote Sugar. The price also comes from the shelf: 10 × 1,500 = 15,000.
        QTest::newRow("customer buy, one word of the phrase names the item")
            << "customer buy 10 sugar please" << false << false
            << "sale; item=i-sugar/Dangote Sugar 1kg; mode=cash; qty=10; price=1500; total=15000; stock"
            << "10 × Dangote Sugar 1kg = ₦15,000 (cash)" << "₦15,000 cash sale recorded! ✓";
        QTest::newRow("sale word found inside a sentence")
            << "we sold 2 indomie today" << false << false
            << "sale; item=i-indomie/Indomie Chicken; mode=cash; qty=2; price=200; total=400; stock"
            << "2 × Indomie Chicken = ₦400 (cash)" << "₦400 cash sale recorded! ✓";
        // Without a selling word, the payment word is what makes this a sale. "2 indomie" further
        // down lacks both and gives nothing, even with the agent desk on.
        QTest::newRow("sale by number first needs the payment word")
            << "2 indomie cash" << false << false
            << "sale; item=i-indomie/Indomie Chicken; mode=cash; qty=2; price=200; total=400; stock"
            << "2 × Indomie Chicken = ₦400 (cash)" << "₦400 cash sale recorded! ✓";
        QTest::newRow("number first on credit for a name")
            << "4 coke credit for tasuk" << false << false
            << "sale; item=i-coke/Coca-Cola 50cl; mode=credit; customer=tasuk; qty=4; price=300; total=1200; stock"
            << "4 × Coca-Cola 50cl = ₦1,200 (credit to tasuk)" << "₦1,200 credit sale recorded! ✓";
        QTest::newRow("number and item alone is nothing") << "2 indomie" << true << true << "none" << "" << "";
        // "coke" is not part of "Coca-Cola 50cl", so neither the phrase nor a word of it can
        // match. The list of synonyms supplies "coca", which does.
        QTest::newRow("synonym coke finds coca") << "sold 4 coke" << false << false
            << "sale; item=i-coke/Coca-Cola 50cl; mode=cash; qty=4; price=300; total=1200; stock"
            << "4 × Coca-Cola 50cl = ₦1,200 (cash)" << "₦1,200 cash sale recorded! ✓";
        // No item holds "toilet" or "roll", but the synonym "oil" is found inside "toilet". The
        // shelf has 0 of this item and the sale is still read, so the parser leaves the question
        // of enough stock to its caller.
        QTest::newRow("synonym oil found inside toilet") << "sell 2 toilet roll" << false << false
            << "sale; item=i-oil/Power Oil 1L; mode=cash; qty=2; price=2500; total=5000; stock"
            << "2 × Power Oil 1L = ₦5,000 (cash)" << "₦5,000 cash sale recorded! ✓";
        QTest::newRow("sale of 0 is nothing") << "sell 0 rice" << true << true << "none" << "" << "";
        QTest::newRow("sale of an unknown item is nothing") << "sell 5 gold" << true << true << "none" << "" << "";
        QTest::newRow("number words are not read") << "sell two indomie cash" << true << true << "none" << "" << "";
        // Twenty digits do not fit a 64-bit number. The command is refused as a whole; the
        // quantity is not cut down or wrapped round to something smaller.
        QTest::newRow("quantity beyond 64 bits is unreadable")
            << "sell 99999999999999999999 indomie" << true << true << "none" << "" << "";
        // "transfer 500" would be an agent transaction by itself, and the desk is switched on. The
        // sale reader comes first and takes the command.
        QTest::newRow("sale is tried before an agent transaction")
            << "sold 2 indomie after transfer 500" << true << true
            << "sale; item=i-indomie/Indomie Chicken; mode=cash; qty=2; price=200; total=400; stock"
            << "2 × Indomie Chicken = ₦400 (cash)" << "₦400 cash sale recorded! ✓";
        // A sale reader that recognises the sentence but finds no such item does not end the
        // search. "how much" is then picked up by the reader of questions.
        QTest::newRow("an unknown item lets the later readers try")
            << "sell 5 gold, how much?" << false << false << "query" << "Checking your business summary…"
            << "Query complete.";

        // Restocks: the unit follows the count, one without an "s", in the confirmation and the report.
        QTest::newRow("restock example") << "Add 10 sugar to stock" << false << false
            << "restock; item=i-sugar/Dangote Sugar 1kg; qty=10" << "Add 10 Units of Dangote Sugar 1kg to stock"
            << "10 Units of Dangote Sugar 1kg added. Now 17 in stock.";
        // One is written "1 Unit", without the "s", in both texts. The new level is worked out
        // from the shelf: 7 + 1 = 8.
        QTest::newRow("restock of one") << "add 1 sugar" << false << false
            << "restock; item=i-sugar/Dangote Sugar 1kg; qty=1" << "Add 1 Unit of Dangote Sugar 1kg to stock"
            << "1 Unit of Dangote Sugar 1kg added. Now 8 in stock.";
        QTest::newRow("restock word") << "restock 5 rice" << false << false
            << "restock; item=i-rice/Royal Stallion Rice 50kg; qty=5" << "Add 5 Bags of Royal Stallion Rice 50kg to stock"
            << "5 Bags of Royal Stallion Rice 50kg added. Now 17 in stock.";
        QTest::newRow("receive") << "receive 24 coke" << false << false << "restock; item=i-coke/Coca-Cola 50cl; qty=24"
            << "Add 24 Bottles of Coca-Cola 50cl to stock" << "24 Bottles of Coca-Cola 50cl added. Now 48 in stock.";
        QTest::newRow("new stock") << "new stock 6 peak milk" << false << false
            << "restock; item=i-peak/Peak Milk Tin; qty=6" << "Add 6 Tins of Peak Milk Tin to stock"
            << "6 Tins of Peak Milk Tin added. Now 36 in stock.";
        // The count comes first and "arrived" last, so the restock is recognised by its ending.
        // Starting from 0, the reported level equals the count of 12.
        QTest::newRow("arrived, item out of stock") << "12 power oil arrived" << false << false
            << "restock; item=i-oil/Power Oil 1L; qty=12" << "Add 12 Bottles of Power Oil 1L to stock"
            << "12 Bottles of Power Oil 1L added. Now 12 in stock.";
        // "noodles" appears in no item name and reaches Indomie Chicken as a synonym, so restocks
        // search the shelf just as sales do. The level becomes 40 + 20 = 60.
        QTest::newRow("came in") << "20 noodles came in" << false << false
            << "restock; item=i-indomie/Indomie Chicken; qty=20" << "Add 20 Packs of Indomie Chicken to stock"
            << "20 Packs of Indomie Chicken added. Now 60 in stock.";
        QTest::newRow("restock of 0 is nothing") << "add 0 sugar" << true << true << "none" << "" << "";
        // Also refused with the agent desk and settings on: an item has to be on the shelf
        // already, and a restock does not create one.
        QTest::newRow("restock of an unknown item is nothing") << "add 5 gold" << true << true << "none" << "" << "";

        // Expenses: amounts with commas and "k"; "naira" or "₦" only after the amount.
        QTest::newRow("5k on fuel") << "spent 5k on fuel" << false << false
            << "expense; amount=5000; description=fuel; category=Fuel" << "Expense: ₦5,000 for fuel (Fuel)"
            << "Expense of ₦5,000 for fuel recorded.";
        // The amount must begin with a digit, so a sign in front of it stops the reading. The sign
        // is accepted behind the number, as two rows below show.
        QTest::newRow("naira sign before the amount is nothing") << "spent ₦5000 on fuel" << true << true << "none"
                                                                  << "" << "";
        QTest::newRow("naira after the amount") << "spent 5000 naira on fuel" << false << false
            << "expense; amount=5000; description=fuel; category=Fuel" << "Expense: ₦5,000 for fuel (Fuel)"
            << "Expense of ₦5,000 for fuel recorded.";
        QTest::newRow("naira sign after the amount") << "spent 5000₦ on fuel" << false << false
            << "expense; amount=5000; description=fuel; category=Fuel" << "Expense: ₦5,000 for fuel (Fuel)"
            << "Expense of ₦5,000 for fuel recorded.";
        // The number ends at the point: 2 is the amount, and ".5k on fuel" is what remains as the
        // description. The "on" stays because it no longer stands in front, and "fuel" inside the
        // rest still decides the category.
        QTest::newRow("decimal k stops at the point") << "spent 2.5k on fuel" << false << false
            << "expense; amount=2; description=.5k on fuel; category=Fuel" << "Expense: ₦2 for .5k on fuel (Fuel)"
            << "Expense of ₦2 for .5k on fuel recorded.";
        QTest::newRow("screen example") << "Expense 8000 fuel" << false << false
            << "expense; amount=8000; description=fuel; category=Fuel" << "Expense: ₦8,000 for fuel (Fuel)"
            << "Expense of ₦8,000 for fuel recorded.";
        // Commas are dropped from the amount, and the leading "for" is not part of the
        // description. The category is found in what is left, "shop rent".
        QTest::newRow("commas and for") << "i spent 20,000 for shop rent" << false << false
            << "expense; amount=20000; description=shop rent; category=Rent" << "Expense: ₦20,000 for shop rent (Rent)"
            << "Expense of ₦20,000 for shop rent recorded.";
        QTest::newRow("paid for") << "paid for 1,500 keke" << false << false
            << "expense; amount=1500; description=keke; category=Transport" << "Expense: ₦1,500 for keke (Transport)"
            << "Expense of ₦1,500 for keke recorded.";
        QTest::newRow("dash before the description") << "spend 500 - light bill" << false << false
            << "expense; amount=500; description=light bill; category=Electricity"
            << "Expense: ₦500 for light bill (Electricity)" << "Expense of ₦500 for light bill recorded.";
        // "marketing" also contains "market", the word for restocking in the next row. The longer
        // word has to be tested first, or flyers would be booked as goods.
        QTest::newRow("marketing") << "expense 2000 marketing flyers" << false << false
            << "expense; amount=2000; description=marketing flyers; category=Marketing"
            << "Expense: ₦2,000 for marketing flyers (Marketing)" << "Expense of ₦2,000 for marketing flyers recorded.";
        QTest::newRow("market alone is restocking") << "expense 2000 market" << false << false
            << "expense; amount=2000; description=market; category=Restocking"
            << "Expense: ₦2,000 for market (Restocking)" << "Expense of ₦2,000 for market recorded.";
        // Categories are found by pieces of words, and "business" begins with "bus". The row fixes
        // this result; asking for whole words would change it.
        QTest::newRow("business cards hold bus") << "expense 3000 business cards" << false << false
            << "expense; amount=3000; description=business cards; category=Transport"
            << "Expense: ₦3,000 for business cards (Transport)" << "Expense of ₦3,000 for business cards recorded.";
        // The filler "on" is removed even without a space behind it, so "online ads" becomes "line
        // ads". No category word is in that, which leaves Other.
        QTest::newRow("on is taken from the front of a word") << "expense 2000 online ads" << false << false
            << "expense; amount=2000; description=line ads; category=Other" << "Expense: ₦2,000 for line ads (Other)"
            << "Expense of ₦2,000 for line ads recorded.";
        // Here the amount leads and the word "expense" closes the sentence. That closing word
        // marks the command and is not kept in the description.
        QTest::newRow("amount for something expense") << "5000 for generator expense" << false << false
            << "expense; amount=5000; description=generator; category=Fuel" << "Expense: ₦5,000 for generator (Fuel)"
            << "Expense of ₦5,000 for generator recorded.";
        QTest::newRow("amount naira on something expense") << "1k naira on water expense" << false << false
            << "expense; amount=1000; description=water; category=Other" << "Expense: ₦1,000 for water (Other)"
            << "Expense of ₦1,000 for water recorded.";
        // "nepa" is also a bill at the agent desk, which is on in this row. The expense reader is
        // asked earlier, so the money is recorded as spent under Electricity.
        QTest::newRow("expense comes before the agent desk") << "spend 1,200 naira on nepa" << true << true
            << "expense; amount=1200; description=nepa; category=Electricity" << "Expense: ₦1,200 for nepa (Electricity)"
            << "Expense of ₦1,200 for nepa recorded.";
        QTest::newRow("expense of 0 is nothing") << "spent 0 on fuel" << true << true << "none" << "" << "";

        // Agent transactions, only with the agent desk module.
        QTest::newRow("withdrawal") << "pos withdrawal 20,000" << true << true
            << "pos; amount=20000; posType=withdrawal" << "POS Withdrawal: ₦20,000 → commission ₦100"
            << "POS Withdrawal of ₦20,000 recorded. Commission: ₦100 ✓";
        // The default transfer rate can be read off the rows: 75 on 5,000 and 225 on 15,000 are
        // both 1.5%. Withdrawals show the same 100 for 10,000 and 20,000, so their fee is flat.
        QTest::newRow("amount first") << "5000 pos transfer" << true << true << "pos; amount=5000; posType=transfer"
            << "POS Transfer: ₦5,000 → commission ₦75" << "POS Transfer of ₦5,000 recorded. Commission: ₦75 ✓";
        // The letters "atm" stand inside "treatment", and that kind is tested before transfers.
        // The commission follows the kind chosen: 100 flat, where a transfer of 5,000 would give
        // 75.
        QTest::newRow("treatment holds atm") << "transfer 5000 for treatment" << true << true
            << "pos; amount=5000; posType=atm" << "POS ATM Withdrawal: ₦5,000 → commission ₦100"
            << "POS ATM Withdrawal of ₦5,000 recorded. Commission: ₦100 ✓";
        QTest::newRow("screen example") << "POS transfer 15000" << true << true << "pos; amount=15000; posType=transfer"
            << "POS Transfer: ₦15,000 → commission ₦225" << "POS Transfer of ₦15,000 recorded. Commission: ₦225 ✓";
        // As with expenses, reading stops at the point and 1.5k counts as 1. A rate of 1.5% on
        // that is next to nothing, so the lowest commission of 50 applies.
        QTest::newRow("transfer below the commission floor") << "transfer 1.5k" << true << true
            << "pos; amount=1; posType=transfer" << "POS Transfer: ₦1 → commission ₦50"
            << "POS Transfer of ₦1 recorded. Commission: ₦50 ✓";
        QTest::newRow("withdraw") << "withdraw 10k" << true << true << "pos; amount=10000; posType=withdrawal"
            << "POS Withdrawal: ₦10,000 → commission ₦100" << "POS Withdrawal of ₦10,000 recorded. Commission: ₦100 ✓";
        QTest::newRow("atm") << "atm 7,500" << true << true << "pos; amount=7500; posType=atm"
            << "POS ATM Withdrawal: ₦7,500 → commission ₦100" << "POS ATM Withdrawal of ₦7,500 recorded. Commission: ₦100 ✓";
        QTest::newRow("amount then atm") << "2000 atm" << true << true << "pos; amount=2000; posType=atm"
            << "POS ATM Withdrawal: ₦2,000 → commission ₦100" << "POS ATM Withdrawal of ₦2,000 recorded. Commission: ₦100 ✓";
        QTest::newRow("airtime") << "airtime 1k" << true << true << "pos; amount=1000; posType=airtime"
            << "POS Airtime/Data: ₦1,000 → commission ₦50" << "POS Airtime/Data of ₦1,000 recorded. Commission: ₦50 ✓";
        QTest::newRow("data is airtime") << "500 data" << true << true << "pos; amount=500; posType=airtime"
            << "POS Airtime/Data: ₦500 → commission ₦50" << "POS Airtime/Data of ₦500 recorded. Commission: ₦50 ✓";
        // The bill rows use 15,000, 8,000 and 3,000 and each gives 150, so the fee for a bill does
        // not grow with the amount.
        QTest::newRow("nepa is a bill") << "nepa 15,000" << true << true << "pos; amount=15000; posType=bills"
            << "POS Bill Payment: ₦15,000 → commission ₦150" << "POS Bill Payment of ₦15,000 recorded. Commission: ₦150 ✓";
        QTest::newRow("cable is a bill") << "pos cable 8k" << true << true << "pos; amount=8000; posType=bills"
            << "POS Bill Payment: ₦8,000 → commission ₦150" << "POS Bill Payment of ₦8,000 recorded. Commission: ₦150 ✓";
        QTest::newRow("bills") << "3000 bills" << true << true << "pos; amount=3000; posType=bills"
            << "POS Bill Payment: ₦3,000 → commission ₦150" << "POS Bill Payment of ₦3,000 recorded. Commission: ₦150 ✓";
        // Without settings the commission is 0, not the default 225 and not the minimum of 50. The
        // transaction itself is still read.
        QTest::newRow("no settings, no commission") << "pos transfer 15000" << true << false
            << "pos; amount=15000; posType=transfer" << "POS Transfer: ₦15,000 → commission ₦0"
            << "POS Transfer of ₦15,000 recorded. Commission: ₦0 ✓";
        QTest::newRow("transfer of 0 is nothing") << "transfer 0" << true << true << "none" << "" << "";
        // The rates are supplied but the desk is off, and that alone decides. The three commands
        // are ones that succeed with the desk on, so the switch is the only difference.
        QTest::newRow("no module: withdrawal") << "pos withdrawal 20,000" << false << true << "none" << "" << "";
        QTest::newRow("no module: amount first") << "5000 pos transfer" << false << true << "none" << "" << "";
        QTest::newRow("no module: treatment") << "transfer 5000 for treatment" << false << true << "none" << ""
                                              << "";
        // The sentence fits a payment by Tasuk as well, and the row below with the desk off reads
        // it so. With the desk on it is a transfer, where 1.5% of 2,000 is 30 and the minimum
        // raises it to 50.
        QTest::newRow("agent desk is tried before a debt payment") << "tasuk paid 2000 transfer" << true << true
            << "pos; amount=2000; posType=transfer" << "POS Transfer: ₦2,000 → commission ₦50"
            << "POS Transfer of ₦2,000 recorded. Commission: ₦50 ✓";

        // Debt payments: only customers who owe are found.
        QTest::newRow("paid, without the module") << "tasuk paid 2000 transfer" << false << true
            << "debt; amount=2000; debtor=c-tasuk" << "Tasuk Obren paid ₦2,000. Remaining: ₦10,000"
            << "₦2,000 payment from Tasuk Obren recorded. Outstanding: ₦10,000";
        // The remaining balance is worked out for the texts from what the customer owes in the
        // list: 12,000 − 2,000 = 10,000. The intent carries the payment and the id, not the new
        // balance.
        QTest::newRow("paid") << "tasuk paid 2000" << true << true << "debt; amount=2000; debtor=c-tasuk"
            << "Tasuk Obren paid ₦2,000. Remaining: ₦10,000"
            << "₦2,000 payment from Tasuk Obren recorded. Outstanding: ₦10,000";
        QTest::newRow("collect from") << "collect 2000 from tasuk" << true << true << "debt; amount=2000; debtor=c-tasuk"
            << "Tasuk Obren paid ₦2,000. Remaining: ₦10,000"
            << "₦2,000 payment from Tasuk Obren recorded. Outstanding: ₦10,000";
        QTest::newRow("collect with k") << "Collect 2k from Mama Kelu" << false << false
            << "debt; amount=2000; debtor=c-kelu" << "Mama Kelu paid ₦2,000. Remaining: ₦3,000"
            << "₦2,000 payment from Mama Kelu recorded. Outstanding: ₦3,000";
        // Nobody's name contains "mama tasuk", so the first word is tried by itself and finds Mama
        // Kelu. The balance shown is hers: 5,000 − 2,000 = 3,000.
        QTest::newRow("first word finds another debtor") << "mama tasuk paid 2000" << false << false
            << "debt; amount=2000; debtor=c-kelu" << "Mama Kelu paid ₦2,000. Remaining: ₦3,000"
            << "₦2,000 payment from Mama Kelu recorded. Outstanding: ₦3,000";
        // The payment equals the debt, and the report changes from the outstanding amount to the
        // message that the balance is cleared.
        QTest::newRow("paying all clears the balance") << "Mama Tasuk paid 5000" << false << false
            << "debt; amount=5000; debtor=c-kelu" << "Mama Kelu paid ₦5,000. Remaining: ₦0"
            << "₦5,000 payment from Mama Kelu recorded. Balance cleared! 🎉";
        // The debt is 12,000 and the payment 20,000. The remaining balance stops at 0 and does not
        // turn negative, while the intent keeps the full 20,000 for its caller to deal with. The
        // words after the amount are ignored.
        QTest::newRow("paying more than owed leaves nothing") << "tasuk pays 20k for rice" << false << false
            << "debt; amount=20000; debtor=c-tasuk" << "Tasuk Obren paid ₦20,000. Remaining: ₦0"
            << "₦20,000 payment from Tasuk Obren recorded. Balance cleared! 🎉";
        QTest::newRow("surname, pay and commas") << "obren pay 1,000 naira" << false << false
            << "debt; amount=1000; debtor=c-tasuk" << "Tasuk Obren paid ₦1,000. Remaining: ₦11,000"
            << "₦1,000 payment from Tasuk Obren recorded. Outstanding: ₦11,000";
        // Unlike "sold", which is found inside a sentence, "collect" has to open the command.
        QTest::newRow("collect inside a sentence is nothing") << "please collect 2000 from tasuk" << true << true
                                                              << "none" << "" << "";
        // A command that opens with "collect" must have its amount next. When a name stands there
        // the debt reader gives up, and does not go back to try "tasuk paid 2000".
        QTest::newRow("a sentence starting with collect reads the amount first")
            << "collect tasuk paid 2000" << true << true << "none" << "" << "";
        QTest::newRow("a customer who owes nothing is not found") << "nkechi paid 500" << true << true << "none"
                                                                  << "" << "";
        QTest::newRow("a name nobody has") << "bola paid 500" << true << true << "none" << "" << "";
        QTest::newRow("payment of 0 is nothing") << "tasuk paid 0" << true << true << "none" << "" << "";

        // Questions.
        QTest::newRow("how much") << "How much did I make" << false << false << "query"
                                  << "Checking your business summary…" << "Query complete.";
        // Questions are still reached with the agent desk and the settings on. The texts are the
        // same for each question and contain no figures; the intent says merely that something was
        // asked.
        QTest::newRow("balance") << "show my balance" << true << true << "query" << "Checking your business summary…"
                                 << "Query complete.";
        QTest::newRow("profit") << "profit this month" << false << false << "query"
                                << "Checking your business summary…" << "Query complete.";
        QTest::newRow("sales today") << "sales today?" << false << false << "query" << "Checking your business summary…"
                                     << "Query complete.";
        // Written with the curly apostrophe. The row below it has no apostrophe at all and is not
        // recognised, so the mark is part of what is looked for.
        QTest::newRow("today’s sales") << "today’s sales" << false << false << "query"
                                       << "Checking your business summary…" << "Query complete.";
        QTest::newRow("todays sales is not a question") << "todays sales" << true << true << "none" << "" << "";

        // Nothing understood.
        QTest::newRow("greeting") << "hello there" << true << true << "none" << "" << "";
        // Empty and blank input both end in no intent, which the comparison below expects to come
        // with empty texts.
        QTest::newRow("empty") << "" << true << true << "none" << "" << "";
        QTest::newRow("blank") << "   " << true << true << "none" << "" << "";
    }
    void parse()
    {
        QFETCH(QString, command);
        QFETCH(bool, posModule);
        QFETCH(bool, withSettings);
        QFETCH(QString, display);
        QFETCH(QString, success);

        // The table holds a plain yes or no because the settings are optional. A default-made
        // `POSSettings` supplies the rates that the commission rows were counted with.
        const std::optional<POSSettings> settings =
            withSettings ? std::optional<POSSettings>(POSSettings{}) : std::nullopt;
        // Customers go in before the desk switch and the shelf after it. The lists are built
        // afresh for each row, so no row can see changes made by another.
        const std::optional<VoiceIntent> intent =
            VoiceParser::parse(command, shopCustomers(), posModule, shopShelf(), settings);
        // Compares with the "intent" column by name, which is why that column is not fetched
        // above. On a mismatch the whole described line is printed, showing which field went
        // astray.
        QTEST(describeIntent(intent), "intent");
        // A refused command has no texts to compare, so empty strings stand in for them, matching
        // the two empty columns of the "none" rows.
        QCOMPARE(intent ? intent->displayText : QString(), display);
        QCOMPARE(intent ? intent->successMessage : QString(), success);
    }

    // The agent's own rates reach the shown commission.
    void agentRatesShowInTheCommission()
    {
        POSSettings rates;
        // Both values differ from the defaults so that a parser using its own would fail: 2% of
        // 10,000 is 200 instead of 150, and the flat fee is 250 instead of 100.
        rates.commissionRate = 2;
        rates.flatWithdrawal = 250;
        // The customer and item lists are empty, which suffices because an agent transaction names
        // neither.
        const auto transfer = VoiceParser::parse("transfer 10k", {}, true, {}, rates);
        QVERIFY(transfer);
        QCOMPARE(transfer->displayText, QStringLiteral("POS Transfer: ₦10,000 → commission ₦200"));
        const auto withdrawal = VoiceParser::parse("withdrawal 10k", {}, true, {}, rates);
        QVERIFY(withdrawal);
        QCOMPARE(withdrawal->successMessage, QStringLiteral("POS Withdrawal of ₦10,000 recorded. Commission: ₦250 ✓"));
    }

    void detectExpenseCategory_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("category");
        // The words are looked for inside the description in a fixed order of categories, and the
        // first hit decides. Most rows hold one known word; the last five hold several, or hide
        // one inside another word.
        QTest::newRow("rent") << "shop rent" << "Rent";
        QTest::newRow("fuel") << "FUEL" << "Fuel";
        QTest::newRow("petrol") << "petrol" << "Fuel";
        QTest::newRow("generator") << "generator service" << "Fuel";
        QTest::newRow("gen") << "gen oil" << "Fuel";
        QTest::newRow("electric") << "electricity" << "Electricity";
        QTest::newRow("nepa") << "nepa" << "Electricity";
        QTest::newRow("light") << "light bill" << "Electricity";
        QTest::newRow("transport") << "transport" << "Transport";
        QTest::newRow("taxi") << "taxi home" << "Transport";
        QTest::newRow("bus") << "bus fare" << "Transport";
        QTest::newRow("keke") << "keke" << "Transport";
        QTest::newRow("salary") << "salary" << "Salary";
        // The searched word is "wage", found inside "wages"; plurals need no entries of their own.
        QTest::newRow("wage") << "wages" << "Salary";
        QTest::newRow("worker") << "worker lunch" << "Salary";
        QTest::newRow("staff") << "staff" << "Salary";
        QTest::newRow("restock") << "restock" << "Restocking";
        QTest::newRow("marketing") << "marketing" << "Marketing";
        QTest::newRow("market") << "market" << "Restocking";
        QTest::newRow("buy") << "buy bags" << "Restocking";
        QTest::newRow("purchase") << "purchase" << "Restocking";
        QTest::newRow("repair") << "repairs" << "Repairs";
        QTest::newRow("fix") << "fix door" << "Repairs";
        QTest::newRow("advert") << "advert" << "Marketing";
        QTest::newRow("promo") << "promo" << "Marketing";
        QTest::newRow("nothing known") << "water" << "Other";
        QTest::newRow("empty") << "" << "Other";
        // Three tests depend on their order: "restock", then "marketing", then "market". This row
        // holds all three and must stop at the first.
        QTest::newRow("restock is tested before marketing") << "restock marketing banners" << "Restocking";
        // "current" ends in "rent". Since rent is looked for inside words, a bill for current is
        // filed under Rent and not under Electricity.
        QTest::newRow("current bill holds rent") << "current bill" << "Rent";
        QTest::newRow("agent fee holds gen") << "agent fee" << "Fuel";
        QTest::newRow("business cards hold bus") << "business cards" << "Transport";
        // "taxi", "buy" and "fuel" each belong to a different category. Fuel stands earliest in
        // the list of categories, although it comes last in the sentence.
        QTest::newRow("the first in the list wins, not the first in the text") << "taxi to buy fuel" << "Fuel";
    }
    void detectExpenseCategory()
    {
        QFETCH(QString, description);
        QTEST(VoiceParser::detectExpenseCategory(description), "category");
    }

    void fuzzyFindItem_data()
    {
        QTest::addColumn<QStringList>("names"); // the stock items, in list order
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("found"); // the item's name, empty for none

        // "Stockfish Head" stands first on purpose: it contains "stock" and also "to", which lets
        // the rows below show when a loose word match reaches it.
        const QStringList shop{"Stockfish Head", "Dangote Sugar", "Peak Milk", "Golden Penny Semovita"};
        QTest::newRow("whole phrase, any case") << shop << "  DANGOTE sugar " << "Dangote Sugar";
        // No name holds the whole phrase, so its words are tried. "sugar" would fit the second
        // item and "stock" the first, and the item that comes first in the list wins, not the word
        // that comes first in the phrase.
        QTest::newRow("any word of 3 letters, first item in list order wins")
            << shop << "sugar to stock" << "Stockfish Head";
        // "Milk Sugar" is first in the list and shares the word "milk". All the items are tested
        // for the whole phrase before any single word is used, so the exact one is found.
        QTest::newRow("whole phrase before words") << QStringList{"Milk Sugar", "Peak Milk"} << "peak milk"
                                                   << "Peak Milk";
        // Both words have two letters. "to" is found inside "Stockfish", so without the lower
        // limit of three letters this row would return that item.
        QTest::newRow("short words do not take part") << shop << "to of" << "";
        QTest::newRow("synonym") << QStringList{"Peak Milk", "Indomie Onion"} << "maggi" << "Indomie Onion";
        QTest::newRow("synonym inside a word") << QStringList{"Power Oil"} << "toilet roll" << "Power Oil";
        // "maggi" leads to the noodle synonyms, but no noodles are in the list. The search goes on
        // to the next set, where "soap" finds the detergent, instead of giving up at the first set
        // that fits the phrase.
        QTest::newRow("a synonym with no item passes to the next row")
            << QStringList{"Peak Milk", "Omo Detergent"} << "maggi soap" << "Omo Detergent";
        // Here the order of the synonym table beats the order of the items: noodles come before
        // soap in the table, so the second item is returned.
        QTest::newRow("synonym rows in table order")
            << QStringList{"Omo Detergent", "Indomie Onion"} << "noodle soap" << "Indomie Onion";
        QTest::newRow("coke") << QStringList{"Fanta", "Coca-Cola 50cl"} << "coke" << "Coca-Cola 50cl";
        QTest::newRow("groundnut") << QStringList{"King's Oil"} << "groundnut" << "King's Oil";
        // An empty text is contained in every string, so a blank phrase has to be turned away
        // before the search, or it would return the first item.
        QTest::newRow("blank phrase") << shop << "   " << "";
        QTest::newRow("nothing matches") << shop << "bread" << "";
        QTest::newRow("no items") << QStringList{} << "sugar" << "";
    }
    void fuzzyFindItem()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, phrase);
        const std::optional<InventoryItem> item = VoiceParser::fuzzyFindItem(phrase, itemsNamed(names));
        // A missing item is turned into an empty string, since a table column cannot say "none"
        // otherwise. The comparison treats a null and an empty `QString` as equal.
        QTEST(item ? item->name : QString(), "found");
    }

    void fuzzyFindDebtor_data()
    {
        QTest::addColumn<QStringList>("customers"); // "Name:owed", in list order
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("found"); // the customer's name, empty for none

        // "Tasuk Paid" owes nothing and stands before "Tasuk Obren", so a search that forgot to
        // look at the debt would return the wrong one for "tasuk".
        const QStringList book{"Mama Kelu:5000", "Tasuk Paid:0", "Tasuk Obren:12000"};
        QTest::newRow("whole name, any case") << book << " TASUK obren " << "Tasuk Obren";
        QTest::newRow("part of the name") << book << "tasuk" << "Tasuk Obren";
        QTest::newRow("first word when the whole name is nobody's") << book << "mama tasuk" << "Mama Kelu";
        // A tab does not divide words here. The first word is then the whole text, which is in
        // nobody's name, although "mama" and "obren" would each have matched.
        QTest::newRow("only one space splits") << book << "obren\tmama" << "";
        // The full name belongs to a customer with no debt, who is passed over. The first word is
        // tried next and leads to the other Tasuk, who does owe.
        QTest::newRow("customers owing nothing are skipped") << book << "tasuk paid" << "Tasuk Obren";
        // Only an amount above 0 counts as a debt, so testing for "not 0" would not be enough.
        QTest::newRow("owing a negative amount is owing nothing") << QStringList{"Ada:-50"} << "ada" << "";
        QTest::newRow("first in list order") << QStringList{"Ada Eze:10", "Ada Obi:20"} << "ada" << "Ada Eze";
        QTest::newRow("nobody") << book << "bola" << "";
    }
    void fuzzyFindDebtor()
    {
        QFETCH(QStringList, customers);
        QFETCH(QString, name);
        // The list is built from the row's text entries, and its order is kept, which the row with
        // two customers called Ada relies on.
        const std::optional<Customer> debtor = VoiceParser::fuzzyFindDebtor(name, customersOwing(customers));
        QTEST(debtor ? debtor->name : QString(), "found");
    }
};

// The parser needs no windows, so this test runs with a `QCoreApplication` and works without a
// display.
QTEST_GUILESS_MAIN(TestCommandParser)
#include "tst_command_parser.moc"
