#include "core/router/router.h"
#include "core/theme/theme.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/pull_refresh.h"
#include "core/widgets/stat_card.h"
#include "core/widgets/tovra_toast.h"
#include "features/agent_desk/pos_entry_sheet.h"
#include "features/home/home_cards.h"
#include "features/home/home_screen.h"
#include "features/home/location_switcher.h"
#include "features/home/warehouse_hub.h"
#include "features/sales/quick_sale_sheet.h"
#include "features/screens.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/pos_transaction.h"
#include "support/sale_rows.h"
#include "support/screen_fixture.h"
#include "support/focus_frame.h"
#include "support/key_ring.h"
#include "support/screen_shots.h"
#include "support/stock_rows.h"
#include "support/wheel.h"
#include "support/worker_hold.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QTest>
#include <QToolButton>

namespace {

// All the texts a widget shows, in layout order.
QStringList homeTexts(const QWidget *root)
{
    QStringList out;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (!label->isHidden())
            out << label->text();
    return out;
}

// The top-level widgets other than `own` shown while it lives (a popup
// or tip aside): a part of a page shown before it was put in the page
// opens as a window of its own, and takes the keys from the app's.
class OtherWindowsShown : public QObject
{
public:
    explicit OtherWindowsShown(const QWidget *own) : m_own(own) { qApp->installEventFilter(this); }
    QStringList names;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            const auto *widget = static_cast<QWidget *>(watched);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && widget != m_own && type != Qt::Popup && type != Qt::ToolTip)
                names << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('/') +
                             widget->objectName();
        }
        return false;
    }

private:
    const QWidget *m_own;
};

// The home filling a window of 1280x800, not shown yet.
HomeScreen *homeIn(QWidget &window, const ScreenArgs &args)
{
    window.resize(1280, 800);
    auto *screen = new HomeScreen(args, &window);
    auto *box = new QVBoxLayout(&window);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(screen);
    return screen;
}

QStringList tileTexts(const QWidget *screen, const QString &name)
{
    for (const StatCard *tile : screen->findChildren<StatCard *>())
        if (tile->property("tile").toString() == name)
            return homeTexts(tile);
    return {QStringLiteral("(no tile)")};
}

// Today at the given time, in the store's text form.
QByteArray todayAt(int hour, int minute = 0)
{
    return DateTime::fromDate(QDate::currentDate()).addSecs(hour * 3600 + minute * 60).toIso().toUtf8();
}

struct HomeSetup : ScreenFixture
{
    HomeSetup(const QStringList &modules, UserRole role, const QString &type = QStringLiteral("pharmacy"))
    {
        Business b;
        b.id = f.bizId;
        b.name = QStringLiteral("Ada Stores Ikeja");
        b.type = type;
        b.modules = modules;
        b.ownerUserId = QStringLiteral("u-1");
        b.createdAt = at("2025-01-02T09:30:00");
        b.updatedAt = b.createdAt;
        f.db->saveBusiness(b);
        AppUser u;
        u.id = QStringLiteral("u-1");
        u.bizId = f.bizId;
        u.name = QStringLiteral("Bola Adeyemi");
        u.phone = QStringLiteral("08031110001");
        u.role = role;
        u.permissions = defaultRolePermissions().value(role);
        u.createdAt = b.createdAt;
        f.db->saveUser(u);
        f.db->setSession(u.id);
    }

    // Today: a cash sale of 5,000, a credit sale of 3,000 and a split sale of
    // 3,000 (2,000 cash, 1,000 credit); yesterday a cash sale of 9,000; one
    // agent transaction today with 150 commission; customers owing 3,000 and
    // 1,000; a debt repayment of 2,500 today and one yesterday.
    void seedDay()
    {
        using namespace salerows;
        const QByteArray nine = todayAt(9), ten = todayAt(10), eleven = todayAt(11);
        const QByteArray yesterday =
            DateTime::fromDate(QDate::currentDate().addDays(-1)).addSecs(15 * 3600).toIso().toUtf8();
        f.db->addSale(sale(f.bizId, "s-cash", {stockLine(kRice, 2, 2500, 1500)}, PaymentMode::cash, nine.constData()));
        f.db->addSale(sale(f.bizId, "s-credit", {stockLine(kRice, 1, 3000, 1500)}, PaymentMode::credit, ten.constData()));
        Sale split = sale(f.bizId, "s-split", {stockLine(kRice, 1, 3000, 1500)}, PaymentMode::split, eleven.constData());
        split.payments = {SalePayment{PaymentMode::cash, 2000}, SalePayment{PaymentMode::credit, 1000}};
        f.db->addSale(split);
        f.db->addSale(sale(f.bizId, "s-old", {stockLine(kRice, 3, 3000, 1500)}, PaymentMode::cash, yesterday.constData()));

        POSTransaction txn;
        txn.id = "pos-1";
        txn.bizId = f.bizId;
        txn.ref = "POS-1";
        txn.type = POSTransaction::typeTransfer;
        txn.amount = 10000;
        txn.commission = 150;
        txn.staffId = "u-1";
        txn.createdAt = at(todayAt(12).constData());
        f.db->addPOSTransaction(txn);

        Customer a = customer(f.bizId, "c-1", 3000);
        a.debtSince = at("2025-03-01T09:00:00");
        f.db->upsertCustomer(a);
        Customer b = customer(f.bizId, "c-2", 1000);
        b.name = "Tunde";
        b.debtSince = a.debtSince;
        f.db->upsertCustomer(b);
        f.db->upsertCustomer(customer(f.bizId, "c-3", 0));

        for (const auto &[id, when] : {std::pair{"inc-1", DateTime::fromDate(QDate::currentDate()).addSecs(13 * 3600)},
                                       std::pair{"inc-2", DateTime::fromDate(QDate::currentDate()).addSecs(-3600)}}) {
            IncomeRecord r;
            r.id = id;
            r.bizId = f.bizId;
            r.category = IncomeRecord::categoryCreditReceived;
            r.description = "Debt payment";
            r.amount = 2500;
            r.date = when;
            r.createdAt = when;
            f.db->addIncome(r);
        }
    }

    void seedStock(int count)
    {
        for (int i = 0; i < count; ++i) {
            InventoryItem item = stockrows::item(f.bizId, QStringLiteral("it-%1").arg(i, 2, 10, QLatin1Char('0')),
                                                 QStringLiteral("Product %1").arg(i), 500);
            f.db->upsertInventoryItem(item);
            const int qty = i % 4 == 0 ? 0 : (i % 4 == 1 ? 3 : 40);
            if (qty > 0)
                f.db->addBatch(stockrows::batch(QStringLiteral("b-%1").arg(i), item.id, qty, std::nullopt, nullptr, 500));
        }
    }
};

} // namespace

class TestHomeScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A sheet or page a test left open answers from the event loop once its
    // window goes: let it, so that no task waiting on it outlives the test.
    void cleanup()
    {
        for (int round = 0; round < 3; ++round)
            QCoreApplication::sendPostedEvents();
    }

    void initTestCase()
    {
        theme::apply(*qApp);
        registerAreaStyles();
    }

    void figuresOfTheDay()
    {
        HomeSetup s({"inventory", "pos"}, UserRole::owner);
        s.seedDay();
        s.seedStock(12);
        s.start();
        HomeScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QTRY_VERIFY(!screen.reading());
        QTRY_VERIFY(!screen.building());
        QTRY_COMPARE(tileTexts(&screen, "owedTile").value(1), QStringLiteral("₦4,000"));

        const QStringList all = homeTexts(&screen);
        // Cash taken: 5,000 + the split's 2,000 + 150 commission.
        QVERIFY2(all.contains(QStringLiteral("₦7,150")), qPrintable(all.join(" | ")));
        QVERIFY(all.contains(QStringLiteral("2 sales · 1 POS")));
        QVERIFY(all.contains(QStringLiteral("🛒 💳")));
        QVERIFY(all.contains(QStringLiteral("So far today: ₦11,000 across 3 sales.")));
        QVERIFY(all.contains(QStringLiteral("+4 more items — open the Stock tab to see all")));
        QCOMPARE(tileTexts(&screen, "firstTile"), (QStringList{"Stock Items", "12", "🔴 3 out of stock"}));
        QCOMPARE(tileTexts(&screen, "owedTile"), (QStringList{"Customers Owe", "₦4,000", "2 customers"}));
        QCOMPARE(tileTexts(&screen, "daySalesTile"), (QStringList{"Day Sales", "₦11,000", "goods sold today"}));
        // The owner's net: 11,000 sold at a cost of 6,000, plus 150
        // commission (the debt repayment is no income of the day's).
        QCOMPARE(tileTexts(&screen, "netProfitTile"), (QStringList{"Net Profit", "₦5,150", "sales + POS − expenses"}));
        QCOMPARE(tileTexts(&screen, "transactionsTile"), QStringList{"(no tile)"});
        QCOMPARE(tileTexts(&screen, "debtCollectedTile"),
                 (QStringList{"Debt Collected Today", "₦2,500", "from customer repayments, not new sales"}));
        // The owner sees the selling price column.
        QVERIFY(all.contains(QStringLiteral("SELL ₦")));
        shots::take(screen, QStringLiteral("home_owner"));

        // A sale recorded elsewhere shows after the refresh step.
        using namespace salerows;
        const QByteArray later = todayAt(14);
        s.f.db->addSale(sale(s.f.bizId, "s-more", {stockLine(kRice, 1, 1000, 500)}, PaymentMode::cash, later.constData()));
        s.data->refreshAll();
        QTRY_COMPARE(tileTexts(&screen, "daySalesTile").value(1), QStringLiteral("₦12,000"));
        QTRY_VERIFY(homeTexts(&screen).contains(QStringLiteral("₦8,150")));
        QCOMPARE(tileTexts(&screen, "netProfitTile").value(1), QStringLiteral("₦5,650"));
    }

    // A sale and a delivery after the page is shown: the refresh step sets
    // the new figures on the widgets shown (today's totals, the owner's
    // net, the delivered item's stock figure), which stay the same widgets.
    void aSaleSetsTheNewFiguresInPlace()
    {
        HomeSetup s({"inventory"}, UserRole::owner);
        s.seedDay();
        s.seedStock(12);
        s.start();
        HomeScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(!screen.reading());
        QTRY_VERIFY(!screen.building());
        QTRY_COMPARE(tileTexts(&screen, "daySalesTile").value(1), QStringLiteral("₦11,000"));
        const auto card = [&screen](const QString &name) -> StatCard * {
            for (StatCard *tile : screen.findChildren<StatCard *>())
                if (tile->property("tile").toString() == name)
                    return tile;
            return nullptr;
        };
        const auto stockQty = [&screen](const QString &name) -> QString {
            for (QWidget *row : screen.findChildren<QWidget *>(QStringLiteral("stockRow"))) {
                const auto *label = row->findChild<QLabel *>(QStringLiteral("stockName"));
                if (!row->isHidden() && label && label->text() == name)
                    return row->findChild<QLabel *>(QStringLiteral("stockQty"))->text();
            }
            return QStringLiteral("(no row)");
        };
        QCOMPARE(stockQty(QStringLiteral("Product 1")), QStringLiteral("3"));
        // The net's note keeps its colour through every refresh.
        const auto netNoteColour = [&card] {
            return card(QStringLiteral("netProfitTile"))->subLabel()->palette().color(QPalette::WindowText);
        };
        const QColor green = QColor::fromRgba(home::netProfitTile(1, false).sub.colour.rgba());
        QCOMPARE(netNoteColour(), green);
        const QList<QPointer<QWidget>> shown{card("firstTile"), card("owedTile"), card("daySalesTile"),
                                             card("netProfitTile"),
                                             screen.findChild<QFrame *>(QStringLiteral("homeStrip")),
                                             screen.findChild<QWidget *>(QStringLiteral("stockRow"))};
        QVERIFY(std::all_of(shown.begin(), shown.end(), [](const QPointer<QWidget> &w) { return !w.isNull(); }));

        using namespace salerows;
        // An id in the form the store derives the sale's income id from, so
        // the sale can be voided below.
        const char *const kMoreSale = "5a1e0000-0000-4000-8000-000000000014";
        const QByteArray later = todayAt(14);
        s.f.db->addSale(sale(s.f.bizId, kMoreSale, {stockLine(kRice, 1, 1000, 500)}, PaymentMode::cash, later.constData()));
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-more"), QStringLiteral("it-01"), 2, std::nullopt, nullptr, 500));
        s.data->refreshChanged();
        QTRY_COMPARE(tileTexts(&screen, "daySalesTile").value(1), QStringLiteral("₦12,000"));
        QTRY_COMPARE(stockQty(QStringLiteral("Product 1")), QStringLiteral("5"));
        QTRY_VERIFY(!screen.reading());
        QTRY_VERIFY(!screen.building());
        QCOMPARE(tileTexts(&screen, "netProfitTile").value(1), QStringLiteral("₦5,650"));
        QCOMPARE(netNoteColour(), green);
        // Cash taken: 5,000, the split's 2,000 and the new 1,000.
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("homeStripAmount"))->text(), QStringLiteral("₦8,000"));
        QVERIFY(homeTexts(&screen).contains(QStringLiteral("So far today: ₦12,000 across 4 sales.")));
        QCOMPARE(tileTexts(&screen, "firstTile"), (QStringList{"Stock Items", "12", "🔴 3 out of stock"}));
        for (const QPointer<QWidget> &widget : shown)
            QVERIFY2(widget && widget->isVisibleTo(&screen), "a widget of the page was made again");
        QCOMPARE(card("daySalesTile"), shown.at(2).data());
        shots::take(screen, QStringLiteral("home_after_sale"));

        // The sale voided: the figures of before, on the same widgets; the
        // wrapped sentence is as tall as a fresh label with its text.
        auto *soFar = screen.findChild<QLabel *>(QStringLiteral("homeSoFar"));
        QVERIFY(soFar);
        const QPointer<QLabel> soFarShown = soFar;
        s.f.db->voidSale(QString::fromLatin1(kMoreSale), QStringLiteral("u-1"), QStringLiteral("Bola"));
        s.data->refreshChanged();
        QTRY_COMPARE(tileTexts(&screen, "daySalesTile").value(1), QStringLiteral("₦11,000"));
        QTRY_VERIFY(!screen.reading());
        QTRY_VERIFY(!screen.building());
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("homeStripAmount"))->text(), QStringLiteral("₦7,000"));
        QCOMPARE(tileTexts(&screen, "netProfitTile").value(1), QStringLiteral("₦5,150"));
        QCOMPARE(soFarShown.data(), soFar);
        QCOMPARE(soFar->text(), QStringLiteral("So far today: ₦11,000 across 3 sales."));
        for (const QPointer<QWidget> &widget : shown)
            QVERIFY2(widget && widget->isVisibleTo(&screen), "a widget of the page was made again");
        QLabel fresh(soFar->text());
        fresh.setWordWrap(true);
        fresh.setFont(soFar->font());
        fresh.setContentsMargins(soFar->contentsMargins());
        QCOMPARE(soFar->heightForWidth(soFar->width()), fresh.heightForWidth(soFar->width()));
    }

    // A wrapped label keeps its heights only while its text, font and
    // margins stay: each change gives the height a fresh label has.
    void wrapLabelHeightFollowsItsText_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("longer text") << "text";
        QTest::newRow("larger font") << "font";
        QTest::newRow("wider margins") << "margins";
    }

    void wrapLabelHeightFollowsItsText()
    {
        QFETCH(QString, change);
        const QString shortText = QStringLiteral("Sales are up today.");
        home::WrapLabel label(shortText, QStringLiteral("homeSoFar"));
        const int width = 160;
        const int before = label.heightForWidth(width);
        QCOMPARE(label.heightForWidth(width), before);
        QLabel fresh(shortText);
        fresh.setWordWrap(true);
        if (change == u"text") {
            const QString longText = QStringLiteral("Sales are up today: more customers paid in cash than on any day "
                                                    "this month, and three of them came back twice.");
            label.setText(longText);
            fresh.setText(longText);
        } else if (change == u"font") {
            QFont font = label.font();
            font.setPixelSize(40);
            label.setFont(font);
            fresh.setFont(font);
        } else {
            label.setContentsMargins(0, 30, 0, 30);
            fresh.setContentsMargins(0, 30, 0, 30);
        }
        const int after = label.heightForWidth(width);
        QCOMPARE(after, fresh.heightForWidth(width));
        QVERIFY2(after > before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    }

    // The owner's insights, health card and month's profit; an expense of
    // the day larger than its profit turns the tile to a loss.
    void ownerCards()
    {
        HomeSetup s({"inventory"}, UserRole::owner);
        s.seedDay();
        s.seedStock(12);
        ExpenseRecord rent;
        rent.id = QStringLiteral("e-rent");
        rent.bizId = s.f.bizId;
        rent.category = QStringLiteral("Rent");
        rent.description = QStringLiteral("Shop rent");
        rent.amount = 9000;
        rent.date = DateTime::fromDate(QDate::currentDate()).addSecs(8 * 3600);
        rent.createdAt = rent.date;
        s.f.db->addExpense(rent);
        s.start();
        auto router = s.makeRouter();
        QWidget window;
        auto *screen = homeIn(window, s.args(router.get()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!screen->reading());
        QTRY_VERIFY(!screen->building());
        // 11,000 sold at a cost of 6,000, 150 commission, 9,000 rent.
        QTRY_COMPARE(tileTexts(screen, "netProfitTile"), (QStringList{"Net Profit", "−₦3,850", "loss today"}));

        const QStringList all = homeTexts(screen);
        QVERIFY2(all.contains(QStringLiteral("3 items out of stock")), qPrintable(all.join(" | ")));
        QVERIFY(all.contains(QStringLiteral("Low stock alert")));
        QVERIFY(all.contains(QStringLiteral("Business Health")));
        QVERIFY(all.contains(QStringLiteral("Save from your profits")));
        // The month so far (yesterday's sale too, unless today is the 1st):
        // 20,000 sold at a cost of 10,500 and 150 commission, less the rent.
        const QStringList month = QDate::currentDate().day() > 1 ? QStringList{">₦650</b>", ">₦130</b>"}
                                                                 : QStringList{">₦0</b>", ">₦0</b>"};
        QVERIFY2(std::any_of(all.begin(), all.end(),
                             [&month](const QString &t) {
                                 return t.startsWith("Month profit: ") && t.contains(month[0]) &&
                                        t.indexOf(month[1], t.indexOf(month[0]) + 1) > 0;
                             }),
                 qPrintable(all.join(" | ")));
        shots::take(window, QStringLiteral("home_owner_cards"));

        // At most four insights; one that names a screen opens it.
        QList<QFrame *> insights;
        for (QFrame *row : screen->findChildren<QFrame *>(QStringLiteral("homeInsight")))
            insights << row;
        QVERIFY(!insights.isEmpty() && insights.size() <= 4);
        QFrame *stockRow = nullptr;
        for (QFrame *row : insights)
            if (row->property("action").toString() == QStringLiteral("stock"))
                stockRow = row;
        QVERIFY(stockRow);
        QTest::mouseClick(stockRow, Qt::LeftButton);
        QTRY_COMPARE(router->location(), QStringLiteral("/stock"));
    }

    // The parts below the first view come a turn at a time after a page is
    // built: each once, in the page's order, with the Tab order following
    // the page from top to bottom, even when news arrive while they come.
    void lowerPartsComeOnceInOrder()
    {
        HomeSetup s({"inventory"}, UserRole::owner);
        s.seedDay();
        s.seedStock(12);
        s.start();
        QWidget window;
        auto *screen = homeIn(window, s.args());
        // In the turn the figures land the page is built: the lower parts
        // are still to come, and a list's news then goes on the parts shown.
        int pendingWhenRead = 0;
        connect(screen, &HomeScreen::figuresRead, this, [&] {
            if (screen->building()) {
                ++pendingWhenRead;
                s.data->servicesProvider().invalidate();
            }
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!screen->reading());
        QTRY_VERIFY(!screen->building());
        disconnect(screen, &HomeScreen::figuresRead, this, nullptr);
        QVERIFY(pendingWhenRead > 0);

        // Each part once, in order, under the tiles.
        const auto cards = [screen](const char *kind) {
            int count = 0;
            for (const QFrame *card : screen->findChildren<QFrame *>(QStringLiteral("homeCard")))
                count += card->property("card").toString() == QLatin1String(kind) && !card->isHidden() ? 1 : 0;
            return count;
        };
        QCOMPARE(cards("greeting"), 1);
        QCOMPARE(cards("stock"), 1);
        QCOMPARE(cards("health"), 1);
        QCOMPARE(screen->findChildren<QFrame *>(QStringLiteral("homeSavings")).size(), 1);
        QCOMPARE(screen->findChildren<QLabel *>(QStringLiteral("homeTip")).size(), 1);
        const auto topOf = [screen](const QWidget *w) { return w->mapTo(screen, QPoint(0, 0)).y(); };
        QList<int> tops;
        for (const char *name : {"homeSell", "homeBigButton", "homeQuickButton", "homeTip", "homeSavings"}) {
            const QWidget *w = screen->findChild<QWidget *>(QString::fromLatin1(name));
            QVERIFY2(w && w->isVisible(), name);
            tops << topOf(w);
        }
        QVERIFY2(std::is_sorted(tops.cbegin(), tops.cend()), qPrintable(QString::number(tops.size())));

        // Tab goes down the page: each stop lies no higher than the one
        // before it.
        QList<QWidget *> stops;
        for (QWidget *w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain()) {
            if (screen->isAncestorOf(w) && w->isVisible() && (w->focusPolicy() & Qt::TabFocus))
                stops << w;
        }
        QVERIFY(stops.size() > 8);
        for (qsizetype i = 1; i < stops.size(); ++i)
            QVERIFY2(topOf(stops.at(i)) + stops.at(i)->height() > topOf(stops.at(i - 1)),
                     qPrintable(stops.at(i)->objectName() + QStringLiteral(" before ") + stops.at(i - 1)->objectName()));
        QTRY_COMPARE(tileTexts(screen, "daySalesTile").value(1), QStringLiteral("₦11,000"));
    }

    // Each of the home's own buttons the keys reach shows one mark: its
    // rounded ring (the button drawn otherwise than without the keys), not
    // the style's square box. A click leaves none.
    void theHomesButtonsShowTheirRing()
    {
        HomeSetup s({"inventory", "pos"}, UserRole::owner);
        s.seedDay();
        s.start();
        QWidget window;
        auto *screen = homeIn(window, s.args());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!screen->reading());
        QTRY_VERIFY(!screen->building());
        QStringList faults;
        QList<QWidget *> buttons;
        for (const char *name : {"homeHeaderButton", "homeAvatar", "homeSell", "homeBigButton", "homeQuickButton"}) {
            const QList<QWidget *> named = screen->findChildren<QWidget *>(QString::fromLatin1(name));
            if (named.isEmpty())
                faults << QString::fromLatin1(name) + QStringLiteral(" missing");
            buttons += named;
        }
        for (QWidget *button : std::as_const(buttons)) {
            const QString name = button->objectName() + u'/' + button->accessibleName();
            const QImage plain = button->grab().toImage();
            const QSize size = button->size();
            // As the keys move it (the keyboard, not the mouse, was used last).
            QTest::keyClick(button, Qt::Key_Shift);
            button->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY2(button->property("keyboardFocus").toBool(), qPrintable(name));
            QCoreApplication::processEvents();
            if (button->grab().toImage() == plain)
                faults << name + QStringLiteral(": no ring");
            if (focusframe::drawnInside(button))
                faults << name + QStringLiteral(": the style's box inside the ring");
            if (button->size() != size)
                faults << name + QStringLiteral(": its size changed");
        }
        shots::take(window, QStringLiteral("home_ring"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // The health card opens the analytics; the savings card's button only
    // says it will tell.
    // A restaurant's profit takes its menu batches' costs off: while their
    // list's first answer is on its way the owner's net profit shows as
    // being worked out, never as the figure without them, and then as the
    // figure with them (a pot of soup that cost 5,000, used up today).
    // "told twice": the list's change is told again in the same turn (as a
    // restore's writes do); the waiting read resumes once and ends, and no
    // second resume reaches its finished frame.
    void restaurantProfitWaitsForTheMenuBatches_data()
    {
        QTest::addColumn<bool>("toldTwice");
        QTest::newRow("told once") << false;
        QTest::newRow("told twice") << true;
    }
    void restaurantProfitWaitsForTheMenuBatches()
    {
        QFETCH(bool, toldTwice);
        HomeSetup s({"inventory", "services"}, UserRole::owner, QStringLiteral("restaurant"));
        const QString path = QStringLiteral("/api/restaurant/menu-batches/");
        FakeService::Reply answer;
        answer.body = QJsonArray{QJsonObject{{"id", "mb-1"},
                                             {"item_id", "svc-soup"},
                                             {"item_name", "Egusi Soup"},
                                             {"batch_no", 1},
                                             {"starting_value", 0},
                                             {"cost_added", 5000},
                                             {"value_left", 0},
                                             {"total_cost", 5000},
                                             {"status", "closed"},
                                             {"opened_at", QString::fromUtf8(todayAt(8))},
                                             {"closed_at", QString::fromUtf8(todayAt(9))}}};
        // The answer waits until the test has seen the page without it.
        s.f.fake.scriptReply(path, answer, 1, "GET");
        s.f.fake.holdAnswers(path);
        s.start();
        auto &batches = s.data->allMenuBatchesProvider();
        bool toldAgain = false;
        if (toldTwice)
            connect(&batches, &SharedValue::changed, this, [&batches, &toldAgain] {
                if (!toldAgain && batches.status() == LoadStatus::loaded) {
                    toldAgain = true;
                    emit batches.changed();
                }
            });
        HomeScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QTRY_VERIFY(!s.f.fake.requestsTo(path, "GET").isEmpty());
        // A list's change builds the page while the answer is on its way:
        // the net profit is not worked out yet, and says so.
        s.data->servicesProvider().invalidate();
        QTRY_COMPARE(tileTexts(&screen, "netProfitTile"),
                     (QStringList{"Net Profit", QStringLiteral("…"), QStringLiteral("working it out…")}));
        QVERIFY(!s.data->allMenuBatchesProvider().hasValue());
        QVERIFY(screen.reading());
        QVERIFY(s.f.fake.heldAnswers() >= 1);
        s.f.fake.releaseAnswers();
        QTRY_COMPARE(tileTexts(&screen, "netProfitTile"), (QStringList{"Net Profit", "−₦5,000", "loss today"}));
        QVERIFY(!screen.reading());
        QCOMPARE(toldAgain, toldTwice);
        // Whatever was posted for the second telling runs now.
        QCoreApplication::processEvents();
        QCOMPARE(tileTexts(&screen, "netProfitTile"), (QStringList{"Net Profit", "−₦5,000", "loss today"}));
        disconnect(&batches, nullptr, this, nullptr);
    }

    void healthCardOpensTheAnalytics()
    {
        HomeSetup s({"inventory"}, UserRole::owner);
        s.start();
        auto router = s.makeRouter();
        QWidget window;
        window.resize(1280, 800);
        auto *screen = new HomeScreen(s.args(router.get()), &window);
        screen->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!screen->reading());
        QTRY_VERIFY(!screen->building());
        QPushButton *notify = nullptr;
        QTRY_VERIFY((notify = screen->findChild<QPushButton *>(QStringLiteral("savingsNotify"))));
        QTest::mouseClick(notify, Qt::LeftButton);
        QTRY_COMPARE(ToastHost::forWindow(&window)->currentMessage(),
                     QStringLiteral("You'll be notified when Brimwell integration is live!"));
        QFrame *health = nullptr;
        for (QFrame *card : screen->findChildren<QFrame *>(QStringLiteral("homeCard")))
            if (card->property("card").toString() == QStringLiteral("health"))
                health = card;
        QVERIFY(health);
        QTest::mouseClick(health, Qt::LeftButton);
        QTRY_COMPARE(router->location(), QStringLiteral("/analytics"));
    }

    // Signed in, the items and the customers are read on workers: until
    // they are here their tiles say the figures are being worked out (never
    // "0"), and the figures come when they do.
    void tilesWaitForTheListsReadAtSignIn()
    {
        HomeSetup s({"inventory", "pos"}, UserRole::owner);
        s.seedDay();
        s.seedStock(12);
        QVERIFY(s.f.waitForBackground());
        WorkerHold hold;
        QVERIFY(hold.holding());
        s.start();
        QVERIFY(s.data->scopedInventoryProvider().arriving());
        QVERIFY(s.data->customersProvider().arriving());
        HomeScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // A list the page shows changes meanwhile: the page is built with
        // what is here.
        s.data->locationsProvider().invalidate();
        s.data->locationsProvider().value();
        QTRY_COMPARE(tileTexts(&screen, "firstTile"), (QStringList{"Stock Items", "…", "working it out…"}));
        QCOMPARE(tileTexts(&screen, "owedTile"), (QStringList{"Customers Owe", "…", "working it out…"}));
        QVERIFY(screen.reading());
        QVERIFY(s.data->scopedInventoryProvider().arriving()); // the screen did not read them itself
        hold.release();
        QTRY_COMPARE(tileTexts(&screen, "firstTile"), (QStringList{"Stock Items", "12", "🔴 3 out of stock"}));
        QTRY_COMPARE(tileTexts(&screen, "owedTile"), (QStringList{"Customers Owe", "₦4,000", "2 customers"}));
        QTRY_VERIFY(!screen.reading());
        QTRY_VERIFY(!screen.building());
        QCOMPARE(tileTexts(&screen, "daySalesTile"), (QStringList{"Day Sales", "₦11,000", "goods sold today"}));
    }

    // F5 (the desktop's pull) runs the refresh step: a sale written
    // without one shows, and the pull's ring turns until the figures are
    // back, also when the page is shorter than the window.
    void refreshByKeyboardAndWheel()
    {
        HomeSetup s({"inventory"}, UserRole::manager);
        s.start();
        HomeScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(!screen.reading());
        QTRY_VERIFY(!screen.building());
        QTRY_COMPARE(tileTexts(&screen, "transactionsTile").value(1), QStringLiteral("0"));

        using namespace salerows;
        const QByteArray later = todayAt(7);
        s.f.db->addSale(sale(s.f.bizId, "s-key", {stockLine(kRice, 1, 1000, 500)}, PaymentMode::cash, later.constData()));
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        screen.setFocus();
        auto *ring = screen.findChild<QWidget *>(QStringLiteral("pullIndicator"));
        QVERIFY(ring && ring->isHidden());
        const auto shortest = setPullRingShortestShow(std::chrono::milliseconds(0));
        {
            // The figures' read waits on the held pool, so the refresh is
            // still going when it is looked at, after the lists it marked
            // have been read again (the queued calls alone are run: painting
            // may itself wait on the pool).
            WorkerHold hold;
            QVERIFY(hold.holding());
            QTest::keyClick(&screen, Qt::Key_F5);
            QVERIFY(screen.refreshing());
            for (int turn = 0; turn < 3; ++turn)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            QVERIFY(screen.refreshing());
            QVERIFY(ring->isVisible());
        }
        QTRY_VERIFY(!screen.refreshing());
        QTRY_VERIFY(ring->isHidden());
        setPullRingShortestShow(shortest);
        QCOMPARE(tileTexts(&screen, "transactionsTile").value(1), QStringLiteral("1"));

        const QByteArray evening = todayAt(8);
        s.f.db->addSale(sale(s.f.bizId, "s-wheel", {stockLine(kRice, 1, 1000, 500)}, PaymentMode::cash, evening.constData()));
        turnWheel(screen.findChild<QScrollArea *>(QStringLiteral("homeScroll"))->viewport(), 3);
        QVERIFY(ring->isVisible());
        QTRY_COMPARE(tileTexts(&screen, "transactionsTile").value(1), QStringLiteral("2"));
        QTRY_VERIFY(!screen.refreshing());
    }

    // A user bound to a warehouse gets its home: the card that opens the
    // hub and the warehouse's stock, raw materials left out.
    void warehouseHome()
    {
        HomeSetup s({"inventory", "warehouse"}, UserRole::manager);
        const QString depot = QStringLiteral("Central Depot");
        stockrows::addLocation(s.f, depot, false, Location::typeWarehouse);
        s.f.sql().exec(QStringLiteral("UPDATE users SET location_id = ? WHERE id = 'u-1'"), {depot});
        InventoryItem flour = stockrows::item(s.f.bizId, QStringLiteral("it-flour"), QStringLiteral("Flour"), 500);
        flour.isRawMaterial = true;
        s.f.db->upsertInventoryItem(flour);
        InventoryItem rice = stockrows::item(s.f.bizId, QStringLiteral("it-rice"), QStringLiteral("Rice"), 500);
        s.f.db->upsertInventoryItem(rice);
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-r"), rice.id, 3, depot, nullptr, 500));
        // A phone whose every unit is at the shop: none in the warehouse.
        stockrows::addLocation(s.f, QStringLiteral("Main Shop"), true);
        InventoryItem phone = stockrows::item(s.f.bizId, salerows::kPhone, QStringLiteral("Samsung"), 150000);
        phone.isSerialized = true;
        s.f.db->upsertInventoryItem(phone);
        for (const char *id : {"u-1", "u-2", "u-3"}) {
            DeviceUnit unit = salerows::phoneUnit(QString::fromLatin1(id));
            unit.locationId = QStringLiteral("Main Shop");
            s.f.db->addDeviceUnit(unit, std::nullopt, std::nullopt);
        }
        s.start();
        auto router = s.makeRouter();
        QWidget window;
        auto *screen = homeIn(window, s.args(router.get()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(screen->findChild<QFrame *>(QStringLiteral("homeWarehouseCard")));
        QTRY_COMPARE(tileTexts(screen, "warehouseStockTile"), (QStringList{"Stock Items", "2", "🔴 1 out of stock"}));
        const QStringList all = homeTexts(screen);
        QVERIFY(all.contains(QStringLiteral("Central Depot")));
        QVERIFY(all.contains(QStringLiteral("Receive goods, dispatch to a branch, stock on hand")));
        QVERIFY(!all.contains(QStringLiteral("TODAY'S CASH SALES")));
        QVERIFY(screen->findChildren<QPushButton *>(QStringLiteral("homeBigButton")).isEmpty());
        shots::take(window, QStringLiteral("home_warehouse"));

        // The lists settle (each change rebuilds the page), then the card.
        QTest::qWait(100);
        QTest::mouseClick(screen->findChild<QFrame *>(QStringLiteral("homeWarehouseCard")), Qt::LeftButton);
        WarehouseHubScreen *hub = nullptr;
        QTRY_VERIFY((hub = window.findChild<WarehouseHubScreen *>()) && hub->isVisible());
        QVERIFY(!hub->restricted());
    }

    void emptyDayForAManager()
    {
        HomeSetup s({"services", "warehouse"}, UserRole::manager);
        stockrows::addLocation(s.f, QStringLiteral("Ikeja Branch"), true);
        stockrows::addLocation(s.f, QStringLiteral("Central Depot"), false, Location::typeWarehouse);
        s.start();
        HomeScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QTRY_VERIFY(!screen.reading());
        QTRY_VERIFY(!screen.building());
        QTRY_VERIFY(homeTexts(&screen).contains(QStringLiteral("0 transactions")));
        const QStringList all = homeTexts(&screen);
        QVERIFY(all.contains(QStringLiteral("No sales recorded yet today.")));
        QCOMPARE(tileTexts(&screen, "debtCollectedTile"), QStringList{"(no tile)"});
        QCOMPARE(tileTexts(&screen, "firstTile"), (QStringList{"Menu Items", "0", "active services"}));
        QVERIFY(!all.contains(QStringLiteral("SELL ₦")));
        QVERIFY(all.contains(QStringLiteral("Operating as")));
        QVERIFY(all.contains(QStringLiteral("All Locations")));
        QVERIFY(all.contains(QStringLiteral("Good morning, Bola 👋")) || all.contains(QStringLiteral("Good afternoon, Bola 👋")) ||
                all.contains(QStringLiteral("Good evening, Bola 👋")));
        shots::take(screen, QStringLiteral("home_services_manager"));
    }

    // Once Tab was used, a click still leaves no mark: neither the ring nor
    // the style's box on "Sell" when the quick sale it opened was closed by
    // the mouse, nor on "All Locations", which the location picker opened
    // by a click gives the keys to.
    void clicksLeaveNoMark_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("sell, the sale closed by a click outside") << "outside";
        QTest::newRow("sell, the sale closed by its close button") << "close";
        QTest::newRow("all locations in the picker") << "picker";
    }
    // The page made (and made anew by a place chosen in its switcher)
    // while the keys are in the window: every part of it is made inside
    // the window, none shown for a moment as a window of its own, so the
    // window stays the active one and its keys stay where they are.
    void thePageOpensNoWindowOfItsOwn()
    {
        HomeSetup s({"inventory", "warehouse"}, UserRole::owner);
        stockrows::addLocation(s.f, QStringLiteral("Ikeja"), true);
        stockrows::addLocation(s.f, QStringLiteral("Yaba"));
        s.start();
        auto router = s.makeRouter();
        QWidget window;
        OtherWindowsShown others(&window);
        window.resize(1280, 800);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *screen = homeIn(window, s.args(router.get()));
        screen->show();
        QTRY_VERIFY(!screen->reading());
        QTRY_VERIFY(!screen->building());
        auto *bar = screen->findChild<LocationSwitcherBar *>();
        QTRY_VERIFY(bar && bar->isVisible());
        QVERIFY2(others.names.isEmpty(), qPrintable(others.names.join(QStringLiteral(", "))));
        QVERIFY(window.isActiveWindow());
        // A place chosen: the page is made anew around the switcher.
        bar->setFocus(Qt::TabFocusReason);
        QTest::keyClick(bar, Qt::Key_Return);
        BottomSheet *picker = nullptr;
        QTRY_VERIFY((picker = window.findChild<BottomSheet *>(QStringLiteral("switcherPicker"))) && picker->isVisible());
        while (QApplication::focusWidget() && QApplication::focusWidget()->accessibleName() != u"Yaba") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(picker->isAncestorOf(QApplication::focusWidget()));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!picker->isVisible());
        QTRY_VERIFY(!screen->reading());
        QTRY_VERIFY(!screen->building());
        QVERIFY2(others.names.isEmpty(), qPrintable(others.names.join(QStringLiteral(", "))));
        QVERIFY(window.isActiveWindow());
        QTRY_VERIFY(QApplication::focusWidget() && screen->isAncestorOf(QApplication::focusWidget()));
    }

    void clicksLeaveNoMark()
    {
        QFETCH(QString, road);
        HomeSetup s({"inventory", "services", "warehouse"}, UserRole::owner);
        stockrows::addLocation(s.f, QStringLiteral("Ikeja"), true);
        stockrows::addLocation(s.f, QStringLiteral("Yaba"));
        s.start();
        auto router = s.makeRouter();
        QWidget window;
        auto *screen = homeIn(window, s.args(router.get()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!screen->reading());
        QTRY_VERIFY(!screen->building());
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The keys were used first: Tab from "Sell" on.
        auto *sell = screen->findChild<QPushButton *>("homeSell");
        sell->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(sell, Qt::Key_Tab);
        QTRY_VERIFY(window.testAttribute(Qt::WA_KeyboardFocusChange));
        // What shows a mark: a ring, or the style's box on the focused widget.
        const auto marks = [&window] {
            QStringList out;
            for (QWidget *w : window.findChildren<QWidget *>())
                if (w->isVisible() && w->property("keyboardFocus").toBool())
                    out << w->objectName() + QStringLiteral(" ringed");
            if (QWidget *focused = QApplication::focusWidget(); focused && focusframe::drawnInside(focused))
                out << focused->objectName() + u'/' + focused->accessibleName() + QStringLiteral(" boxed");
            return out.join(QStringLiteral(", "));
        };
        if (road == QLatin1String("picker")) {
            auto *bar = screen->findChild<LocationSwitcherBar *>();
            QTRY_VERIFY(bar && bar->isVisible());
            QTest::mouseClick(bar, Qt::LeftButton);
            BottomSheet *picker = nullptr;
            QTRY_VERIFY((picker = window.findChild<BottomSheet *>(QStringLiteral("switcherPicker"))) &&
                        picker->isVisible());
            QTRY_COMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("All Locations"));
            shots::take(window, QStringLiteral("home_no_mark_picker"));
            QCOMPARE(marks(), QString());
            picker->finish(false);
            return;
        }
        QTest::mouseClick(sell, Qt::LeftButton);
        QuickSaleSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = window.findChild<QuickSaleSheet *>()) && sheet->isVisible());
        if (road == QLatin1String("outside"))
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(window.width() / 2, 10));
        else
            QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("quickSaleClose")), Qt::LeftButton);
        QTRY_VERIFY(!sheet->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), sell);
        shots::save(window, QStringLiteral("home_no_mark_") + road);
        QCOMPARE(marks(), QString());
    }

    // Tab reaches the "Operating as" bar, the tiles that open something
    // ("Customers Owe") and the insight rows ("Low stock alert"), down the
    // page, also after a sale made the greeting card anew; every stop on
    // the page shows the keyboard's ring and none the style's square box.
    // Enter on the bar opens its picker, on the tile the credit page.
    void tabReachesTheSwitcherTilesAndInsights()
    {
        HomeSetup s({"inventory", "warehouse"}, UserRole::owner);
        stockrows::addLocation(s.f, QStringLiteral("Ikeja"), true);
        stockrows::addLocation(s.f, QStringLiteral("Yaba"));
        s.seedDay();
        s.seedStock(12);
        s.start();
        auto router = s.makeRouter();
        QWidget window;
        auto *screen = homeIn(window, s.args(router.get()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!screen->reading());
        QTRY_VERIFY(!screen->building());
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *bar = screen->findChild<LocationSwitcherBar *>();
        QTRY_VERIFY(bar && bar->isVisible());
        // The insights come with the day's read; on a slow machine a pull may
        // start another: walk once they are on the page.
        const auto lowAlertShown = [&] {
            for (QWidget *row : screen->findChildren<QWidget *>(QStringLiteral("homeInsight")))
                if (row->isVisible() &&
                    row->findChild<QLabel *>(QStringLiteral("homeInsightTitle"))->text() == u"Low stock alert")
                    return !screen->reading() && !screen->building();
            return false;
        };

        const auto walk = [&]() -> QStringList {
            QWidget *first = screen->findChild<QWidget *>(QStringLiteral("homeHeaderButton"));
            first->setFocus(Qt::TabFocusReason);
            QStringList out;
            for (QWidget *stop : keyring::tabRound(120)) {
                if (!screen->isAncestorOf(stop))
                    continue;
                QString name = stop->objectName();
                if (qobject_cast<StatCard *>(stop))
                    name = QStringLiteral("tile:") + stop->accessibleName();
                else if (stop->objectName() == u"homeInsight")
                    name = QStringLiteral("insight:") + stop->findChild<QLabel *>(QStringLiteral("homeInsightTitle"))->text();
                out << name;
            }
            return out;
        };
        const auto checkOrder = [](const QStringList &names) {
            const QString order = names.join(QStringLiteral(", "));
            const qsizetype switcher = names.indexOf(QStringLiteral("locationSwitcher"));
            const qsizetype owed = names.indexOf(QStringLiteral("tile:Customers Owe"));
            const qsizetype low = names.indexOf(QStringLiteral("insight:Low stock alert"));
            const qsizetype sell = names.indexOf(QStringLiteral("homeSell"));
            const qsizetype big = names.indexOf(QStringLiteral("homeBigButton"));
            QVERIFY2(switcher >= 0 && owed >= 0 && low >= 0 && sell >= 0 && big >= 0, qPrintable(order));
            QVERIFY2(switcher < sell && sell < owed && owed < low && low < big, qPrintable(order));
        };
        // A read that a pull starts meanwhile makes the insights again: walk
        // once more then. On a loaded machine the pushes of the seeded rows
        // are answered one by one, each marking its rows and reading the
        // page again: keep walking for as long as that goes on.
        const auto settledWalk = [&]() -> QStringList {
            QStringList names;
            QDeadlineTimer settle(60000);
            for (int attempt = 0; attempt < 3 || !settle.hasExpired(); ++attempt) {
                if (!QTest::qWaitFor(lowAlertShown, 20000))
                    continue;
                names = walk();
                if (names.contains(QStringLiteral("insight:Low stock alert")))
                    break;
            }
            return names;
        };
        checkOrder(settledWalk());
        if (QTest::currentTestFailed())
            return;

        // Every stop of the page shows its ring, none the square box.
        QWidget *first = screen->findChild<QWidget *>(QStringLiteral("homeHeaderButton"));
        first->setFocus(Qt::TabFocusReason);
        QList<QWidget *> onPage;
        for (QWidget *stop : keyring::tabRound(120))
            if (screen->isAncestorOf(stop))
                onPage << stop;
        const QStringList faults = keyring::faults(onPage);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));

        // The rings, looked at.
        StatCard *owed = nullptr;
        for (StatCard *tile : screen->findChildren<StatCard *>())
            if (tile->property("tile").toString() == u"owedTile")
                owed = tile;
        QVERIFY(owed && owed->focusPolicy() & Qt::TabFocus);
        QWidget *lowRow = nullptr;
        for (QWidget *row : screen->findChildren<QWidget *>(QStringLiteral("homeInsight")))
            if (row->isVisible() && row->findChild<QLabel *>(QStringLiteral("homeInsightTitle"))->text() == u"Low stock alert")
                lowRow = row;
        QVERIFY(lowRow);
        for (const auto &[widget, name] : {std::pair<QWidget *, const char *>{bar, "home_ring_switcher"},
                                           {owed, "home_ring_owed"}}) {
            widget->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(widget->property("keyboardFocus").toBool());
            shots::take(window, QString::fromLatin1(name));
        }
        auto *scroll = screen->findChild<QScrollArea *>(QStringLiteral("homeScroll"));
        lowRow->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(lowRow->property("keyboardFocus").toBool());
        for (const QSize size : {QSize(1280, 800), QSize(1024, 700)}) {
            window.resize(size);
            QCoreApplication::processEvents();
            scroll->ensureWidgetVisible(lowRow);
            shots::save(window, QStringLiteral("home_ring_insight_%1x%2").arg(size.width()).arg(size.height()));
        }
        window.resize(1280, 800);

        // One more item out of stock makes the greeting card anew: its rows
        // keep their place.
        const QPointer<QWidget> oldGreeting = lowRow->parentWidget();
        s.f.db->upsertInventoryItem(stockrows::item(s.f.bizId, QStringLiteral("it-new"), QStringLiteral("Product New"), 500));
        s.data->refreshChanged();
        QTRY_VERIFY(!oldGreeting);
        checkOrder(settledWalk());
        if (QTest::currentTestFailed())
            return;

        // Enter on the tile opens what it shows; on the bar, its picker.
        owed->setFocus(Qt::TabFocusReason);
        QTest::keyClick(owed, Qt::Key_Return);
        QTRY_COMPARE(router->location(), QStringLiteral("/credit"));
        router->pop();
        QTRY_VERIFY(bar->isVisible());
        bar->setFocus(Qt::TabFocusReason);
        QTest::keyClick(bar, Qt::Key_Return);
        BottomSheet *picker = nullptr;
        QTRY_VERIFY((picker = window.findChild<BottomSheet *>(QStringLiteral("switcherPicker"))) && picker->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!picker->isVisible());
        // Closed, the picker gives the keys back to the bar.
        QTRY_COMPARE(QApplication::focusWidget(), bar);

        // It opens on the current choice; a place chosen from the keyboard
        // gives the keys back to the bar too, with its ring.
        QTRY_COMPARE(runningActions(), 0);
        QTest::keyClick(bar, Qt::Key_Return);
        const auto openPicker = [&window]() -> BottomSheet * {
            for (BottomSheet *sheet : window.findChildren<BottomSheet *>(QStringLiteral("switcherPicker")))
                if (sheet->isOpen())
                    return sheet;
            return nullptr;
        };
        QTRY_VERIFY((picker = openPicker()) && picker->isVisible());
        QTRY_VERIFY(QApplication::focusWidget() && picker->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("All Locations"));
        QVERIFY(QApplication::focusWidget()->property("selected").toBool());
        while (QApplication::focusWidget()->accessibleName() != u"Yaba") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(picker->isAncestorOf(QApplication::focusWidget()));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!picker->isVisible());
        QTRY_COMPARE(s.data->activeLocationProvider().value(), std::optional<QString>(QStringLiteral("Yaba")));
        QTRY_VERIFY_WITH_TIMEOUT(!screen->reading(), 60000);
        QTRY_VERIFY(!screen->building());
        // The bar may be made anew with the page.
        const auto shownBar = [screen]() -> QWidget * {
            for (LocationSwitcherBar *b : screen->findChildren<LocationSwitcherBar *>())
                if (b->isVisible())
                    return b;
            return nullptr;
        };
        QTRY_VERIFY2(shownBar() && QApplication::focusWidget() == shownBar(),
                     qPrintable(keyring::nameOf(QApplication::focusWidget())));
        QTRY_VERIFY(QApplication::focusWidget()->property("keyboardFocus").toBool());
    }

    // "💰 Sell" and "Record Sale" reach the till by the modules; the bell
    // shows "9+" from 10 unread.
    void sellOpensTheTill_data()
    {
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<QString>("opens"); // a route, "sheet" or "toast"
        QTest::addColumn<bool>("recordSale");
        QTest::addColumn<bool>("agentButton");
        QTest::newRow("inventory: the counter") << QStringList{"inventory"} << "/counter" << true << false;
        QTest::newRow("inventory and services: the quick sale")
            << QStringList{"inventory", "services", "pos"} << "sheet" << true << true;
        QTest::newRow("services: the quick sale") << QStringList{"services"} << "sheet" << true << false;
        QTest::newRow("agent desk only") << QStringList{"pos"} << "agent" << false << true;
        QTest::newRow("nothing set up") << QStringList{} << "toast" << false << false;
    }
    void sellOpensTheTill()
    {
        QFETCH(QStringList, modules);
        QFETCH(QString, opens);
        HomeSetup s(modules, UserRole::owner);
        s.start();
        auto router = s.makeRouter();
        QWidget window;
        window.resize(1280, 800);
        auto *screen = new HomeScreen(s.args(router.get()), &window);
        screen->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!screen->reading());
        QTRY_VERIFY(!screen->building());

        QList<QPushButton *> big;
        for (QPushButton *b : screen->findChildren<QPushButton *>("homeBigButton"))
            big << b;
        const auto hasBig = [&big](const QString &label) {
            return std::any_of(big.begin(), big.end(), [&](QPushButton *b) { return b->accessibleName() == label; });
        };
        QTEST(hasBig("Record Sale"), "recordSale");
        QTEST(hasBig("POS Transaction"), "agentButton");

        auto *sell = screen->findChild<QPushButton *>("homeSell");
        QVERIFY(sell);
        QTest::mouseClick(sell, Qt::LeftButton);
        if (opens == QStringLiteral("sheet")) {
            QuickSaleSheet *sheet = nullptr;
            QTRY_VERIFY((sheet = window.findChild<QuickSaleSheet *>()) && sheet->isVisible());
            shots::save(window, QStringLiteral("home_quick_sale_open"));
            sheet->finish(false);
        } else if (opens == QStringLiteral("agent")) {
            POSEntrySheet *sheet = nullptr;
            QTRY_VERIFY((sheet = window.findChild<POSEntrySheet *>()) && sheet->isVisible());
            sheet->finish(false);
            QVERIFY(router->location() != QStringLiteral("/pos"));
        } else if (opens == QStringLiteral("toast")) {
            QTRY_COMPARE(ToastHost::forWindow(&window)->currentMessage(),
                         QStringLiteral("Set up your inventory or service menu first."));
        } else {
            QTRY_COMPARE(router->location(), opens);
        }
    }
};

QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
