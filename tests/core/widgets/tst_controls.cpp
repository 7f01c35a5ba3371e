/*
 * Drives the app's shared widgets as a user would, with simulated clicks, keys and wheel turns,
 * and checks what they report, where they lie and which colours they draw. The helpers ahead of
 * the class build long grids, card rows and expected colours, and read pixels back from grabbed
 * images. Many tests come in pairs, a table of cases and a body run once for each case. Widgets
 * are built afresh inside a test, so what tests share is mainly the application-wide theme,
 * applied before the first of them. Layout, animation and deferred deletion finish in the event
 * loop, so checks on them poll, while a plain compare demands the result at once.
 */
#include "core/theme/theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_footer_nav.h"
#include "core/widgets/card_list.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/period_tab_bar.h"
#include "core/widgets/product_grid.h"
#include "core/widgets/pull_refresh.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/stat_card.h"
#include "core/widgets/ui_helpers.h"
#include "shared/utils/object_wait.h"
#include "support/wheel.h"

#include "support/screen_shots.h"

#include <QAction>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// A grid of 5,000 tiles (fields named "tile_<index>") over a page in the
// scroll area, shown at `size`; `made` counts the tiles made.
ProductGrid *longGridIn(QScrollArea &area, const ProductGridDelegate &delegate, QSize size, int *made, bool releaseFar)
{
    // The scroll area keeps the page as wide as its viewport, so the grid's column count follows
    // the window. Without this the page would stay at its own size hint and a resize of the area
    // would not reach the grid.
    area.setWidgetResizable(true);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto *grid = new ProductGrid(delegate, page);
    // Set before the tiles are given, so the choice is already in force when the first tile is
    // made.
    grid->setReleaseFarTiles(releaseFar);
    column->addWidget(grid);
    column->addStretch(1);
    area.setWidget(page);
    area.resize(size);
    // The lambda holds the caller's pointer and runs again whenever scrolling needs more tiles,
    // long after this function has returned. The counter must therefore outlive the scrolling, and
    // a test may set it back to 0 to count from a later moment.
    grid->setTiles(5000, [made](int index) {
        ++*made;
        auto *tile = new QLineEdit(QString::number(index));
        // The name carries the index, so findChild() for "tile_4999" tells whether that tile
        // exists at all at the moment: a null result means it has not been made, or has been let
        // go.
        tile->setObjectName(QStringLiteral("tile_%1").arg(index));
        return tile;
    });
    area.show();
    return grid;
}

// The fill in the button's middle row, left of the caption, as drawn over
// the page.
QColor fillOf(QWidget *page, QWidget *button)
{
    // Grabs the page and not the button alone: a faded fill is translucent, and only over the
    // white page does its pixel come out as the blend that faded() works out. The button's
    // coordinates are its parent's, so they index this image directly.
    const QImage image = page->grab().toImage();
    return image.pixelColor(button->geometry().left() + 6, button->geometry().center().y());
}

// Blends one colour over white channel by channel, c * a + 255 * (1 - a). With a at 0.45 a channel
// of 0 comes out at about 140, while one of 255 stays 255, so a white part looks the same faded or
// not.
QColor faded(QRgb colour)
{
    // 45 % of the fill over the white page behind it.
    const QColor c = QColor::fromRgba(colour);
    // Divided by 255.0 and not 255, so that the share stays a fraction instead of being cut to 0
    // by integer division.
    const double a = theme::fadedAlpha / 255.0;
    return QColor(int(std::lround(c.red() * a + 255 * (1 - a))), int(std::lround(c.green() * a + 255 * (1 - a))),
                  int(std::lround(c.blue() * a + 255 * (1 - a))));
}

// Allows a difference of 2 in each of red, green and blue, since blending and rounding may land a
// step or so away: 140 matches 138 to 142. Alpha is not compared.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

// The row type the card list tests put in their models. The models take the id as the key, the
// title becomes the card's first line, and the flag decides whether cardOf() adds the second
// action.
struct CardRow
{
    QString id;
    QString title;
    // True by default, so a row written with only an id and a title, such as the "new" one put in
    // by a refresh, has the void action too.
    bool voidable = true;
    // Compares id, title and flag together, so an edit to any one of them makes two rows with the
    // same key unequal.
    friend bool operator==(const CardRow &, const CardRow &) = default;
};

// Makes rows with the ids c0, c1, c2 and so on. Even rows are voidable and odd ones are not, and
// the tests lean on this: row 2 serves as a card with two actions, rows 1 and 3 as cards with one.
QList<CardRow> cardRows(int count)
{
    QList<CardRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append({QStringLiteral("c%1").arg(i), QStringLiteral("Card %1").arg(i), i % 2 == 0});
    return rows;
}

// Turns a row into what its card paints. The order of the actions matters, because the keyboard
// walks them in this order: "receipt" first, then "void" on the rows that have it.
CardContent cardOf(const CardRow &row)
{
    CardContent card;
    card.lines = {{row.title, 16, theme::text, 100, true}, {QStringLiteral("under the title"), 12, theme::slate}};
    card.pill = CardPill{QStringLiteral("Cash"), theme::cashFill, theme::cashText};
    card.below = {{QStringLiteral("Rice ×2 = ₦1,000 · Beans ×1 = ₦300"), 13, theme::ghostText}};
    card.actions = {{QStringLiteral("receipt"), QStringLiteral("Receipt")}};
    if (row.voidable)
        card.actions.append({QStringLiteral("void"), QStringLiteral("Request Void"), CardAction::Place::end,
                             theme::error});
    return card;
}

// Joins icon and caption into one string such as "🏠 Home". The icon has to be in it, because two
// different tabs are both captioned "Stock" and only 📦 or 📋 tells them apart.
QStringList captions(const QList<FooterTab> &tabs)
{
    QStringList out;
    for (const FooterTab &tab : tabs)
        out.append(tab.icon + QLatin1Char(' ') + tab.caption);
    return out;
}

} // namespace

// Qt Test finds the private slots by name. A slot X_data() fills a table first, then X() runs once
// for each row of it and reads the row with QFETCH, whose names and types must match the columns.
class TestControls : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot once, ahead of the others. The colours, sizes and drop-down rules
    // checked below come from the style set here on the whole application.
    void initTestCase() { theme::apply(*qApp); }

    // The fill column holds the full colour also for rows that end up faded, and the test does the
    // fading. The caption column is the colour expected as it stands in either state.
    void buttonStates_data()
    {
        QTest::addColumn<AppButtonVariant>("variant");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QRgb>("fill");
        QTest::addColumn<QRgb>("caption");
        QTest::newRow("primary active") << AppButtonVariant::primary << true << false << theme::brand << theme::white;
        QTest::newRow("accent active") << AppButtonVariant::accent << true << false << theme::accent << theme::white;
        QTest::newRow("danger active") << AppButtonVariant::danger << true << false << theme::error << theme::white;
        QTest::newRow("ghost active") << AppButtonVariant::ghost << true << false << theme::ghost << theme::ghostText;
        QTest::newRow("primary loading") << AppButtonVariant::primary << true << true << theme::brand << theme::white;
        QTest::newRow("danger disabled") << AppButtonVariant::danger << false << false << theme::error << theme::white;
        QTest::newRow("ghost disabled") << AppButtonVariant::ghost << false << false << theme::ghost << theme::ghostText;
        // Both reasons for being inactive at once: the button must still fade just one time, to
        // the same colour as with a single reason.
        QTest::newRow("accent disabled and loading") << AppButtonVariant::accent << false << true << theme::accent
                                                     << theme::white;
    }

    // Presses the button in four ways, then compares its reported state and its drawn pixels with
    // the table row. A button counts as active only when it is enabled and not loading, and the
    // rest of the expectations follow from that one value.
    void buttonStates()
    {
        QFETCH(AppButtonVariant, variant);
        QFETCH(bool, enabled);
        QFETCH(bool, loading);
        QFETCH(QRgb, fill);
        QFETCH(QRgb, caption);
        QWidget page;
        page.setObjectName(QStringLiteral("whitePage"));
        page.setAttribute(Qt::WA_StyledBackground);
        // The rule names the page by its object name. A bare "background: white" on the page would
        // reach its children as well and paint over the fill that is being measured.
        page.setStyleSheet(QStringLiteral("#whitePage { background: white; }"));
        auto *button = new AppButton(QStringLiteral("Record Sale"), variant, &page);
        button->setEnabled(enabled);
        button->setLoading(loading);
        (new QVBoxLayout(&page))->addWidget(button);
        page.resize(400, 100);
        page.show();
        // The window must be on screen and laid out before the click, or the mouse position and
        // the grabbed image would come from a button that has no final geometry yet.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QSignalSpy clicked(button, &QPushButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        QTest::keyClick(button, Qt::Key_Return);
        // Qt gives the keypad's Enter a key code of its own, apart from Return, so both are sent.
        // With the mouse and the Space key that makes four presses.
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        const bool active = enabled && !loading;
        // One signal for each of the four presses when active. An inactive button must swallow the
        // lot, so a single stray signal fails the row.
        QCOMPARE(clicked.size(), active ? 4 : 0);
        // While loading, isEnabled() answers false even though the caller asked for true: the
        // "primary loading" row has enabled set and still expects false here.
        QCOMPARE(button->isEnabled(), active);
        QCOMPARE(button->captionColour(), QColor::fromRgba(caption));
        const QColor expected = active ? QColor::fromRgba(fill) : faded(fill);
        const QColor drawn = fillOf(&page, button);
        QVERIFY2(near(drawn, expected), qPrintable(drawn.name() + QStringLiteral(" != ") + expected.name()));
        // Loading draws the ring where the caption was, in the caption colour.
        const QImage image = button->grab().toImage();
        // One matching pixel is enough. The ring is thin and its edges are softened, so the test
        // does not rely on the exact place of its line.
        bool ringPixel = false;
        // Scans a square of 24 by 24 round the middle of the button. At a width of 300 that is x
        // from 138 to 161.
        for (int x = button->width() / 2 - 12; x < button->width() / 2 + 12; ++x)
            for (int y = button->height() / 2 - 12; y < button->height() / 2 + 12; ++y)
                ringPixel = ringPixel || near(image.pixelColor(x, y), QColor::fromRgba(caption));
        // Checked for loading rows only. Otherwise the caption itself sits in the middle in the
        // same colour, and finding a pixel of it would say nothing about a ring.
        if (loading)
            QVERIFY(ringPixel);
    }

    // A click leaves the focus in the field being typed in; Tab brings it
    // to the button, marked by a ring along its rounded edge, and Enter
    // presses it.
    void keyboardFocusRing()
    {
        QWidget page;
        page.setObjectName(QStringLiteral("whitePage"));
        page.setAttribute(Qt::WA_StyledBackground);
        page.setStyleSheet(QStringLiteral("#whitePage { background: white; }"));
        auto *field = new QLineEdit(&page);
        auto *button = new AppButton(QStringLiteral("Continue"), AppButtonVariant::primary, &page);
        auto *column = new QVBoxLayout(&page);
        column->addWidget(field);
        column->addWidget(button);
        page.resize(400, 140);
        page.show();
        // Keyboard focus belongs to the active window. Until the page is active, focusWidget()
        // would not report the field or the button.
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        field->setFocus();
        QSignalSpy clicked(button, &QPushButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        // The press was counted and yet the focus has not moved, so someone typing in the field
        // can go on typing after the click.
        QCOMPARE(QApplication::focusWidget(), field);
        // Reads the middle of the button's top edge, where no rounded corner cuts into the line.
        // It grabs the page anew on each call, so the same lambda gives the state before and after
        // a key.
        const auto edge = [&] {
            const QImage image = page.grab().toImage();
            return image.pixelColor(button->geometry().left() + button->width() / 2, button->geometry().top());
        };
        // Taken before the Tab press, as the counterpart of the check after it: without this a
        // button with a permanent edge in the accent colour would pass.
        QVERIFY(!near(edge(), QColor::fromRgba(theme::accent)));

        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        QVERIFY2(near(edge(), QColor::fromRgba(theme::accent)), qPrintable(edge().name()));
        // Sent to whichever widget holds the focus, not to the button by name, as a real key press
        // would go.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Two in all: the mouse click at the start and this Return.
        QCOMPARE(clicked.size(), 2);
        // Focus given any other way (the window's first focus) shows no ring.
        field->setFocus();
        button->setFocus(Qt::ActiveWindowFocusReason);
        QCOMPARE(QApplication::focusWidget(), button);
        QVERIFY(!near(edge(), QColor::fromRgba(theme::accent)));
    }

    // On an amber fill (the accent variant, or an amber fill a screen's rule
    // gives a button) or a red one (the danger variant) the ring is amber
    // too, parted from the fill by a white band so that it shows; on other
    // fills it is the amber edge alone.
    void theRingShowsOnAnAmberFill_data()
    {
        // The name column picks the style rule. "amberButton" and "screensButton" have rules in
        // the page's style sheet, while "plainButton" matches none and keeps the fill of its
        // variant.
        QTest::addColumn<AppButtonVariant>("variant");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRgb>("fill");
        QTest::addColumn<bool>("screensOwn"); // a plain button a screen's rules fill
        QTest::newRow("accent") << AppButtonVariant::accent << "plainButton" << theme::accent << false;
        // The variant alone would give another fill here. The parting band has to follow the fill
        // really drawn, not the variant the button was made with.
        QTest::newRow("amber by a rule") << AppButtonVariant::primary << "amberButton" << theme::accent << false;
        QTest::newRow("indigo") << AppButtonVariant::primary << "plainButton" << theme::brand << false;
        QTest::newRow("danger") << AppButtonVariant::danger << "plainButton" << theme::error << false;
        QTest::newRow("a screen's amber button") << AppButtonVariant::primary << "screensButton" << theme::accent
                                                 << true;
    }
    void theRingShowsOnAnAmberFill()
    {
        // Reads three depths below the button's top edge before and after Tab. With the amber fill
        // they come out as amber, white, amber at 1, 3 and 6 pixels; with the indigo fill as
        // amber, indigo, indigo.
        QFETCH(AppButtonVariant, variant);
        QFETCH(QString, name);
        QFETCH(QRgb, fill);
        QFETCH(bool, screensOwn);
        QWidget page;
        page.setObjectName(QStringLiteral("whitePage"));
        page.setAttribute(Qt::WA_StyledBackground);
        // The screen's own button keeps a transparent border of 2px, so gaining the focus only
        // recolours it and the button does not change size. Its focus rule colours that border in
        // theme::brand, yet the test expects the accent there, so the ring drawn over it has to
        // cover it.
        page.setStyleSheet(QStringLiteral("#whitePage { background: white; } AppButton#amberButton { background: %1; }"
                                          "QPushButton#screensButton { background: %1; color: white; min-height: 48px;"
                                          " border: 2px solid transparent; border-radius: 14px; outline: none; }"
                                          "QPushButton#screensButton[keyboardFocus=\"true\"] { border-color: %2; }")
                               .arg(theme::css(theme::accent), theme::css(theme::brand)));
        auto *field = new QLineEdit(&page);
        QPushButton *button = nullptr;
        if (screensOwn) {
            button = new QPushButton(QStringLiteral("💰 Record Sale"), &page);
            // Set outright so that Tab can land on this button, whatever the platform's default is
            // for push buttons.
            button->setFocusPolicy(Qt::StrongFocus);
            // The 14 is the same radius as in this button's style rule, so the ring and the
            // button's edge bend alike at the corners.
            ui::ringOverAmberFill(button, 14);
        } else {
            button = new AppButton(QStringLiteral("+ Receive Goods"), variant, &page);
        }
        // Named before the page is shown, since Qt matches the #name rules when it polishes a
        // widget. A rename afterwards would leave the old look until the next polish.
        button->setObjectName(name);
        auto *column = new QVBoxLayout(&page);
        column->addWidget(field);
        column->addWidget(button);
        page.resize(400, 140);
        page.show();
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        field->setFocus();
        // Down the middle of the button from its top edge: the ring's line,
        // then what lies just inside it.
        const auto at = [&](int depth) {
            const QImage image = page.grab().toImage();
            return image.pixelColor(button->geometry().center().x(), button->geometry().top() + depth);
        };
        // Asked of the theme and used for the expected colour further down. The last line of the
        // test checks this answer itself against the two fills that need a band.
        const bool parted = theme::keyRingParted(fill);
        // The plain fill at this depth before the focus comes. It shows that the white found here
        // later belongs to the ring and was not there all along.
        QVERIFY(near(at(3), QColor::fromRgba(fill)));

        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        // The mark may follow the focus change by a turn of the event loop, so the pixels are read
        // only once the property is set.
        QTRY_VERIFY(button->property("keyboardFocus").toBool());
        QVERIFY2(near(at(1), QColor::fromRgba(theme::accent)), qPrintable(at(1).name()));
        const QColor inside = parted ? QColor(Qt::white) : QColor::fromRgba(fill);
        QVERIFY2(near(at(3), inside), qPrintable(at(3).name()));
        // Six pixels down the fill is back, so the ring and its band together stay narrower than
        // that.
        QVERIFY2(near(at(6), QColor::fromRgba(fill)), qPrintable(at(6).name()));
        // Only the accent and error fills call for the band. Without this line a wrong answer from
        // the theme would merely shift the expected colours along with it.
        QCOMPARE(parted, fill == theme::accent || fill == theme::error);
    }

    // A window over it (a file dialog) takes the keys away and gives them
    // back: the button the keyboard had reached keeps its ring; one the
    // mouse had clicked comes back without one.
    void theRingStaysAcrossAnotherWindow_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("reached by Tab") << true;
        QTest::newRow("clicked") << false;
    }
    // Gives the button the focus by key or by mouse, lets a second window take the activation and
    // hand it back, and expects the mark to be the same as before in both cases.
    void theRingStaysAcrossAnotherWindow()
    {
        QFETCH(bool, byKeyboard);
        QWidget page;
        auto *field = new QLineEdit(&page);
        auto *button = new AppButton(QStringLiteral("Choose file"), AppButtonVariant::primary, &page);
        auto *column = new QVBoxLayout(&page);
        column->addWidget(field);
        column->addWidget(button);
        page.resize(400, 140);
        page.show();
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        field->setFocus();
        if (byKeyboard) {
            QTest::keyClick(field, Qt::Key_Tab);
        } else {
            // A click on an AppButton normally leaves the focus where it was, as
            // keyboardFocusRing() shows, so the clicked case has to widen the focus policy first.
            button->setFocusPolicy(Qt::StrongFocus);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(QApplication::focusWidget(), button);
        QCOMPARE(button->property("keyboardFocus").toBool(), byKeyboard);
        {
            // Lives only inside this block. Its destructor closes the window at the closing brace,
            // before the page is made active again.
            QWidget dialog;
            dialog.resize(200, 100);
            dialog.show();
            dialog.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            // The focus has really gone, so what is checked afterwards is a return of the focus
            // and not a button that simply kept it.
            QVERIFY(!button->hasFocus());
        }
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        // Qt gives the focus back to the widget that had it when the window was last active. It
        // may arrive after the activation itself, hence the polling.
        QTRY_COMPARE(QApplication::focusWidget(), button);
        QCOMPARE(button->property("keyboardFocus").toBool(), byKeyboard);
    }

    // The caller's wish and the loading state are two separate things, and isEnabled() is their
    // combination. Ending the load must bring back the caller's last wish: disabled in the first
    // round, enabled in the second. QWidget::setEnabled() is not virtual, so the call through the
    // base class reaches the widget's flag without AppButton hearing of it.
    void loadingKeepsTheCallersEnabled()
    {
        AppButton button(QStringLiteral("Save"));
        button.setEnabled(false);
        button.setLoading(true);
        button.setLoading(false);
        QVERIFY(!button.isEnabled());
        button.setEnabled(true);
        button.setLoading(true);
        QVERIFY(!button.isEnabled());
        // Even with the widget re-enabled behind its back, a loading button
        // takes no press.
        static_cast<QWidget &>(button).setEnabled(true);
        QSignalSpy clicked(&button, &QPushButton::clicked);
        button.resize(200, 50);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.size(), 0);
        button.setLoading(false);
        // The end of loading gives back the enabled state that the caller had asked for before the
        // load began.
        QVERIFY(button.isEnabled());
    }

    // Puts a default button and a customised one in the same column. The first takes the whole
    // row, the second only what its caption needs, and each has its own height.
    void buttonWidthAndHeight()
    {
        QWidget row;
        auto *wide = new AppButton(QStringLiteral("Pay"), AppButtonVariant::primary);
        auto *narrow = new AppButton(QStringLiteral("Pay"), AppButtonVariant::primary);
        narrow->setFullWidth(false);
        narrow->setButtonHeight(36);
        auto *column = new QVBoxLayout(&row);
        column->addWidget(wide);
        column->addWidget(narrow);
        row.resize(600, 200);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        // The layout's side margins come from the style, so they are read and not assumed. With 9
        // on either side the button would be 582 wide in the 600 row.
        QCOMPARE(wide->width(), 600 - column->contentsMargins().left() - column->contentsMargins().right());
        // A loose bound, since the exact width depends on the font. It only has to rule out a
        // button stretched over the row.
        QVERIFY(narrow->width() < 200);
        QCOMPARE(wide->height(), 50);
        QCOMPARE(narrow->height(), 36);
    }

    // An empty optional stands for no caption given. The last column says whether a button is
    // expected, and that takes both a caption and an action.
    void emptyStateButton_data()
    {
        QTest::addColumn<std::optional<QString>>("label");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<bool>("button");
        QTest::newRow("both") << std::optional<QString>(QStringLiteral("Add Product")) << true << true;
        QTest::newRow("caption only") << std::optional<QString>(QStringLiteral("Add Product")) << false << false;
        QTest::newRow("action only") << std::optional<QString>() << true << false;
        QTest::newRow("neither") << std::optional<QString>() << false << false;
    }

    void emptyStateButton()
    {
        QFETCH(std::optional<QString>, label);
        QFETCH(bool, withAction);
        QFETCH(bool, button);
        int taps = 0;
        // Left empty when the row has no action. An empty std::function is how EmptyState learns
        // that there is nothing to call.
        std::function<void()> action;
        if (withAction)
            action = [&taps] { ++taps; };
        EmptyState state(QStringLiteral("📦"), QStringLiteral("No products yet"),
                         QStringLiteral("Add your first product to start selling"), label, action);
        QCOMPARE(state.findChild<QLabel *>(QStringLiteral("emptyTitle"))->text(), QStringLiteral("No products yet"));
        QCOMPARE(bool(state.actionButton()), button);
        // Counts the push buttons under the widget as well, so a button that was made but not
        // reported by actionButton() would be noticed.
        QCOMPARE(state.findChildren<QPushButton *>().size(), button ? 1 : 0);
        if (button) {
            state.show();
            QCOMPARE(state.actionButton()->text(), *label);
            QCOMPARE(state.actionButton()->variant(), AppButtonVariant::primary);
            QVERIFY(!state.actionButton()->fullWidth());
            QCOMPARE(state.actionButton()->height(), 50);
            QTest::mouseClick(state.actionButton(), Qt::LeftButton);
            QCOMPARE(taps, 1);
        }
    }

    // The row without a note still expects the default grey, because subColour() has an answer
    // even when there is no note to draw.
    void statCardNote_data()
    {
        QTest::addColumn<std::optional<QString>>("sub");
        QTest::addColumn<std::optional<QColor>>("colour");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("no note") << std::optional<QString>() << std::optional<QColor>() << false
                                 << QColor::fromRgba(0xFF94A3B8);
        QTest::newRow("note, default colour") << std::optional<QString>(QStringLiteral("+12% on last week"))
                                              << std::optional<QColor>() << true << QColor::fromRgba(0xFF94A3B8);
        QTest::newRow("note, own colour") << std::optional<QString>(QStringLiteral("3 overdue"))
                                          << std::optional<QColor>(QColor::fromRgba(0xFFEF4444)) << true
                                          << QColor::fromRgba(0xFFEF4444);
    }

    void statCardNote()
    {
        QFETCH(std::optional<QString>, sub);
        QFETCH(std::optional<QColor>, colour);
        QFETCH(bool, shown);
        QFETCH(QColor, expected);
        QWidget row;
        auto *card = new StatCard(QStringLiteral("Sales today"), QStringLiteral("₦12,500"), sub, colour);
        (new QHBoxLayout(&row))->addWidget(card);
        row.show();
        // A label is visible only when its parents are too, so the row is shown first. For the row
        // without a note the label exists but stays hidden.
        QCOMPARE(card->subLabel()->isVisible(), shown);
        QCOMPARE(card->subColour(), expected);
        if (shown) {
            QCOMPARE(card->subLabel()->text(), *sub);
            // Looks at the palette the label paints its text with, not only at the colour the card
            // reports, as the two could drift apart.
            QCOMPARE(card->subLabel()->palette().color(QPalette::WindowText), expected);
        }
    }

    // The note's colour is the card's own, without a style sheet of the
    // label's own (parsed and matched apart for each card): it holds after a
    // change of colour once shown and after the card moves to another parent,
    // which repolishes it and puts back the palette it had before.
    void statCardNoteKeepsItsColourThroughARepolish()
    {
        // Two shown windows for the card to move between. Both must be visible, so that the card
        // is polished in its old place and then again in the new one.
        QWidget first;
        QWidget second;
        auto *card = new StatCard(QStringLiteral("Sales today"), QStringLiteral("₦12,500"), QStringLiteral("3 overdue"),
                                  QColor::fromRgba(0xFFEF4444));
        auto *firstRow = new QHBoxLayout(&first);
        firstRow->addWidget(card);
        auto *secondRow = new QHBoxLayout(&second);
        first.show();
        second.show();
        QLabel *note = card->subLabel();
        // Reads the palette afresh on each call, so one lambda serves before and after the moves.
        const auto colour = [note] { return note->palette().color(QPalette::WindowText); };
        QCOMPARE(colour(), QColor::fromRgba(0xFFEF4444));

        // Adding the card to a layout of another window makes that window its parent, and this is
        // what triggers the repolish. The colour set in the constructor must come through it.
        secondRow->addWidget(card);
        QCOMPARE(colour(), QColor::fromRgba(0xFFEF4444));

        // A colour changed while shown must survive the next move as well, and not fall back to
        // the red of the constructor.
        card->setSub(QStringLiteral("all paid"), QColor::fromRgba(0xFF059669));
        QCOMPARE(colour(), QColor::fromRgba(0xFF059669));
        firstRow->addWidget(card);
        QCOMPARE(colour(), QColor::fromRgba(0xFF059669));
        // No colour given means the default grey again, not the green that was set last.
        card->setSub(QStringLiteral("none"), std::nullopt);
        QCOMPARE(colour(), QColor::fromRgba(0xFF94A3B8));

        QVERIFY(note->styleSheet().isEmpty());
    }

    // Lays out one very long amount beside two short values and expects equal widths all the same,
    // then clicks a card with a callback and one without.
    void statCardsShareTheRowAndTap()
    {
        QWidget row;
        int taps = 0;
        auto *a = new StatCard(QStringLiteral("Sales"), QStringLiteral("₦1,250,000,000"), std::nullopt, std::nullopt,
                               [&taps] { ++taps; });
        auto *b = new StatCard(QStringLiteral("Items"), QStringLiteral("3"));
        auto *c = new StatCard(QStringLiteral("Low stock"), QStringLiteral("12"), QStringLiteral("reorder"));
        auto *layout = new QHBoxLayout(&row);
        layout->setSpacing(10);
        for (StatCard *card : {a, b, c})
            layout->addWidget(card);
        // The room seldom divides evenly. With side margins of 9 there are 910 - 18 - 20 = 872
        // pixels for three cards, or 290.67 each, so the widths may differ by one.
        row.resize(910, 200);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QVERIFY(std::abs(a->width() - b->width()) <= 1);
        QVERIFY(std::abs(b->width() - c->width()) <= 1);
        QVERIFY(a->tappable());
        QVERIFY(!b->tappable());
        QTest::mouseClick(a, Qt::LeftButton);
        QTest::mouseClick(b, Qt::LeftButton);
        // Both cards were clicked, but only the first was given a callback, so the count stays at
        // one.
        QCOMPARE(taps, 1);
    }

    // Covers equal widths for unequal captions, the reports of clicks, and the rule that the
    // caller decides the selection: a click only reports, and setSelected() is what moves the
    // mark.
    void segmentToggle()
    {
        SegmentToggle toggle({QStringLiteral("Cash"), QStringLiteral("Transfer"), QStringLiteral("POS"),
                              QStringLiteral("Split between several ways")},
                             QStringLiteral("Transfer"));
        toggle.resize(360, 40);
        toggle.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toggle));
        QVERIFY(toggle.segment(QStringLiteral("Transfer"))->isSelected());
        QCOMPARE(toggle.segment(QStringLiteral("Cash"))->text(), QStringLiteral("Cash"));
        // The last caption is far longer than this one, so taking one segment's width as the
        // measure for the rest shows that captions do not decide the widths.
        const int w = toggle.segment(QStringLiteral("Cash"))->width();
        for (const QString &option : toggle.options())
            QVERIFY(std::abs(toggle.segment(option)->width() - w) <= 1);
        QSignalSpy changed(&toggle, &SegmentToggle::changed);
        // The selected one reports again; the control does not select by itself.
        QTest::mouseClick(toggle.segment(QStringLiteral("Transfer")), Qt::LeftButton);
        QTest::mouseClick(toggle.segment(QStringLiteral("POS")), Qt::LeftButton);
        // Two reports for two clicks, although the first was on the segment already selected. A
        // caller must be ready to hear of a choice it has made before.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("Transfer"));
        QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("POS"));
        QVERIFY(!toggle.segment(QStringLiteral("POS"))->isSelected());
        toggle.setSelected(QStringLiteral("POS"));
        QVERIFY(toggle.segment(QStringLiteral("POS"))->isSelected());
        QVERIFY(!toggle.segment(QStringLiteral("Transfer"))->isSelected());
        // The level slides between 0 and 1 after a change, whereas isSelected() switches at once.
        // That is why these two lines poll and the two above them do not.
        QTRY_COMPARE(toggle.segment(QStringLiteral("POS"))->level(), 1.0);
        QTRY_COMPARE(toggle.segment(QStringLiteral("Transfer"))->level(), 0.0);
        // A value that is not among the options is accepted and leaves no segment marked, instead
        // of keeping the old mark.
        toggle.setSelected(QStringLiteral("Card"));
        for (const QString &option : toggle.options())
            QVERIFY(!toggle.segment(option)->isSelected());
    }

    // The marked column is empty where no tab should be marked. Keys are lower case and the match
    // is exact, so the caption "Week" is as unknown as "year".
    void periodTabBar_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("marked");
        QTest::newRow("today") << QStringLiteral("today") << QStringLiteral("today");
        QTest::newRow("week") << QStringLiteral("week") << QStringLiteral("week");
        QTest::newRow("month") << QStringLiteral("month") << QStringLiteral("month");
        QTest::newRow("a caption is not a key") << QStringLiteral("Week") << QString();
        QTest::newRow("unknown") << QStringLiteral("year") << QString();
    }

    // The bar deals in keys and shows captions, so segments are looked up by "today" and read
    // "Today". A click reports the key, never the caption.
    void periodTabBar()
    {
        QFETCH(QString, selected);
        QFETCH(QString, marked);
        PeriodTabBar bar(selected);
        bar.resize(500, bar.height());
        bar.show();
        QCOMPARE(bar.options(), PeriodTabBar::keys());
        QCOMPARE(bar.segment(QStringLiteral("today"))->text(), QStringLiteral("Today"));
        QCOMPARE(bar.segment(QStringLiteral("week"))->text(), QStringLiteral("Week"));
        QCOMPARE(bar.segment(QStringLiteral("month"))->text(), QStringLiteral("Month"));
        // The bar is 16 taller than its segments, which leaves room around them.
        QCOMPARE(bar.height(), theme::segmentHeight + 16);
        // With an empty marked value no key equals it, so this loop then demands that none of the
        // tabs is selected.
        for (const QString &key : PeriodTabBar::keys())
            QCOMPARE(bar.segment(key)->isSelected(), key == marked);
        QSignalSpy changed(&bar, &SegmentToggle::changed);
        QTest::mouseClick(bar.segment(QStringLiteral("month")), Qt::LeftButton);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("month"));
    }

    // The limit itself counts as desktop: 799 is not, 800 is.
    void desktopWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("desktop");
        QTest::newRow("799") << 799 << false;
        QTest::newRow("800") << 800 << true;
        QTest::newRow("1280") << 1280 << true;
    }

    void desktopWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, desktop);
        QWidget window;
        // Has no layout and is not resized, so its own width stays small. The answer for 800 can
        // only come from the width of the window it stands in.
        auto *inner = new QWidget(&window);
        window.resize(width, 600);
        QCOMPARE(isDesktopWidth(inner), desktop);
        QCOMPARE(isDesktopWidth(width), desktop);
    }

    // The child is centred in what is left over: (1280 - 900) / 2 = 190. When the window is
    // narrower than the cap, or just as wide, the child fills it from 0.
    void maxWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<QRect>("child");
        QTest::newRow("wide window") << 1280 << 900 << QRect(190, 0, 900, 700);
        QTest::newRow("narrow window") << 700 << 900 << QRect(0, 0, 700, 700);
        QTest::newRow("exactly the cap") << 480 << 480 << QRect(0, 0, 480, 700);
    }

    // Uses wrapping text as the child, because its height depends on its width and a mistake in
    // the capped width would show in the height too.
    void maxWidth()
    {
        QFETCH(int, width);
        QFETCH(int, maxWidth);
        QFETCH(QRect, child);
        auto *content = new QLabel(QStringLiteral("A long explanation that wraps. ").repeated(40));
        content->setWordWrap(true);
        DesktopMaxWidth cap(content, maxWidth);
        cap.resize(width, 700);
        cap.show();
        QCOMPARE(content->geometry(), child);
        // A wrapping child is measured at its capped width.
        QVERIFY(cap.hasHeightForWidth());
        // For the wide window this asks for the height at 1280 and expects the child's height at
        // 900. Measuring at the full 1280 would give fewer lines and cut the text off.
        QCOMPARE(cap.heightForWidth(width), content->heightForWidth(child.width()));
    }

    // A row shown inside the capped column (the VAT rate under its switch)
    // makes the column taller at once, both on its own and as the page of
    // a scroll area, with no resize of the window.
    void maxWidthFollowsItsChildsNewSize_data()
    {
        QTest::addColumn<bool>("scrolled");
        QTest::newRow("on its own") << false;
        QTest::newRow("in a scroll area") << true;
    }

    // Hides a tall row, lets the window settle, then shows the row and expects the column to grow
    // with no outside help.
    void maxWidthFollowsItsChildsNewSize()
    {
        QFETCH(bool, scrolled);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->addWidget(new QLabel(QStringLiteral("VAT")));
        // Wrapped text: the column's height follows its width.
        auto *note = new QLabel(QStringLiteral("Charge VAT on sales, off by default. ").repeated(6));
        note->setWordWrap(true);
        column->addWidget(note);
        auto *extra = new QLabel(QStringLiteral("VAT rate"));
        extra->setFixedHeight(300);
        // A hidden widget takes no room in a layout, so the column starts without these 300
        // pixels.
        extra->hide();
        column->addWidget(extra);
        column->addWidget(new QPushButton(QStringLiteral("Save")));
        auto *cap = new DesktopMaxWidth(content, 600);

        QWidget window;
        auto *outer = new QVBoxLayout(&window);
        if (scrolled) {
            auto *scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setWidget(cap);
            outer->addWidget(scroll);
        } else {
            outer->addWidget(cap);
            // The stretch takes the spare height, so the column is not simply drawn out to fill
            // the window. Its growth later comes from its own content.
            outer->addStretch(1);
        }
        window.resize(1000, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(cap->hasHeightForWidth());
        // Still lower than the hidden row alone, so the content cannot have had room for that row
        // before it is shown.
        QVERIFY(content->height() < 300);

        extra->show();
        // Showing the row only asks for a new layout, which is carried out in the event loop. The
        // wait ends once the content has all the height it needs.
        QTRY_VERIFY(content->height() >= content->minimumSizeHint().height());
        QVERIFY(cap->height() >= content->height());
        // The window is 1000 wide and the cap 600, so the new row must change the height and leave
        // the width alone.
        QCOMPARE(content->width(), 600);
        QVERIFY(extra->height() == 300);
    }

    // The column count is the width divided by the tile plus its gap of 10, rounded up: 700 / 170
    // = 4.1 gives 5, 680 / 170 = 4 stays 4, and 681 tips over to 5. It does not fall below 1, even
    // with no width at all.
    void gridColumns_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("maxTile");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("700 wide, tiles of 160") << 0.9 << 160 << 700 << 5;
        QTest::newRow("680 wide, tiles of 160") << 0.9 << 160 << 680 << 4;
        QTest::newRow("681 wide, tiles of 160") << 0.9 << 160 << 681 << 5;
        QTest::newRow("stock items at 1280") << 0.9 << 130 << 1280 << 10;
        QTest::newRow("narrower than a tile") << 0.85 << 160 << 90 << 1;
        QTest::newRow("no width") << 0.85 << 160 << 0 << 1;
    }

    void gridColumns()
    {
        QFETCH(double, ratio);
        QFETCH(int, maxTile);
        QFETCH(int, width);
        QFETCH(int, columns);
        const ProductGridDelegate grid = productGridDelegate(ratio, maxTile);
        QCOMPARE(grid.columns(width), columns);
        // There is no tile to measure at zero width, and qFuzzyCompare() is no use against zero,
        // so that row ends after the column count.
        if (width <= 0)
            return;
        // The tiles and their gaps must fill the width exactly. At 700 there are 5 tiles of (700 -
        // 40) / 5 = 132. At 680 there are 4 of (680 - 30) / 4 = 162.5, which is more than the 160
        // asked for but less than 170.
        const QSizeF tile = grid.tileSize(width);
        QVERIFY(qFuzzyCompare(tile.width() * columns + 10 * (columns - 1), double(width)));
        QVERIFY(qFuzzyCompare(tile.width() / tile.height(), ratio));
        // Never wider than a tile and its gap (the column count rounds up).
        QVERIFY(tile.width() < maxTile + 10 || columns == 1);
        // Tiles of one row sit 10 apart and the last ends at the edge.
        if (columns > 1) {
            // QRect::right() is the last pixel inside the rectangle, hence the corrections by 1.
            // At 700 the first tile covers 0 to 131 and the second starts at 142, so 142 - 131 - 1
            // = 10.
            const QRect first = grid.tileRect(0, width);
            const QRect second = grid.tileRect(1, width);
            QCOMPARE(second.left() - first.right() - 1, 10);
            QCOMPARE(grid.tileRect(columns - 1, width).right() + 1, width);
            // The index equal to the column count is the first tile of the second row, so it
            // starts at the left edge again.
            const QRect below = grid.tileRect(columns, width);
            QCOMPARE(below.left(), 0);
            QCOMPARE(below.top() - first.bottom() - 1, 10);
        }
    }

    // At 700 wide there are five columns, so seven tiles make a full row and a row of two. Tile 5
    // opens the second row, and tile 6 is the last one and sets the grid's height.
    void gridPlacesItsTiles()
    {
        ProductGrid grid(productGridDelegate(0.9, 160));
        for (int i = 0; i < 7; ++i)
            grid.addTile(new QLabel(QString::number(i)));
        grid.resize(700, grid.heightForWidth(700));
        grid.show();
        QCOMPARE(grid.tiles().at(5)->geometry(), grid.delegate().tileRect(5, 700));
        QCOMPARE(grid.tiles().at(5)->geometry().left(), 0);
        QCOMPARE(grid.heightForWidth(700), grid.delegate().tileRect(6, 700).bottom() + 1);
        grid.clear();
        // With its tiles cleared the grid asks for no height at all, not for an empty row.
        QCOMPARE(grid.heightForWidth(700), 0);
    }

    // A long grid in a scroll area makes the tiles of the rows on screen
    // (and a little beyond) only, makes more as it scrolls, and places each
    // where the delegate says.
    void gridMakesTilesAsTheyComeIntoView()
    {
        QScrollArea area;
        int made = 0;
        ProductGrid *grid = longGridIn(area, productGridDelegate(0.9, 130), QSize(900, 600), &made, false);
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QTRY_VERIFY(area.verticalScrollBar()->maximum() > 0);
        QCOMPARE(grid->count(), 5000);
        // The height counts all 5,000 tiles although few exist, so the scroll bar has its full
        // range from the start.
        QCOMPARE(grid->heightForWidth(grid->width()), grid->delegate().heightFor(5000, grid->width()));
        // About a screenful: the rows in view and the next screen.
        const int columns = grid->delegate().columns(grid->width());
        // The top of the second row, which is one tile's height and the gap below it: the distance
        // from row to row.
        const int rowHeight = grid->delegate().tileRect(columns, grid->width()).top();
        // Tiles in one view, with a row added for the part that is cut off. For a grid 880 wide
        // there are 7 columns and rows 140 apart, so 7 * (600 / 140 + 1) = 35 tiles, and between
        // 35 and 140 of them may be made.
        const int screenful = columns * (600 / rowHeight + 1);
        QVERIFY2(made >= screenful && made <= 4 * screenful, qPrintable(QString::number(made)));
        // This grid was told not to release far tiles, so the tiles it holds and the tiles it has
        // made are the same number.
        QCOMPARE(grid->madeCount(), made);
        QVERIFY(grid->findChild<QLineEdit *>(QStringLiteral("tile_0"))->isVisible());
        QVERIFY(!grid->findChild<QLineEdit *>(QStringLiteral("tile_4999")));

        // Scrolled to the end: the last rows are made and placed.
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        // Looked up straight after the scroll bar moves, with no wait: the tiles for the new
        // position must be made during the move itself.
        auto *last = grid->findChild<QLineEdit *>(QStringLiteral("tile_4999"));
        QVERIFY(last);
        QCOMPARE(last->geometry(), grid->delegate().tileRect(4999, grid->width()));
        // The jump went from top to bottom in one step, and the thousands of tiles in between must
        // not have been made on the way.
        QVERIFY(grid->madeCount() <= 8 * screenful);
        // Any tile can be made on demand; a narrower grid places what it made again.
        QCOMPARE(grid->ensureTile(2500)->objectName(), QStringLiteral("tile_2500"));
        // Valid indexes run from 0 to 4999. One past the end gives null instead of a tile.
        QCOMPARE(grid->ensureTile(5000), nullptr);
        area.resize(500, 600);
        // Tile 2500 is far outside the view, yet it must move when the column count changes. Tiles
        // left in their old places would be wrong as soon as they scroll in.
        QTRY_COMPARE(grid->tiles().at(2500)->geometry(), grid->delegate().tileRect(2500, grid->width()));
        QVERIFY(grid->delegate().columns(grid->width()) < columns);

        // New tiles replace the old ones; the count follows.
        made = 0;
        // The second factory gives its labels no names, so a "tile_0" found afterwards could only
        // be a field left from the first set.
        grid->setTiles(3, [&made](int index) {
            ++made;
            return new QLabel(QString::number(index));
        });
        QTRY_COMPARE(grid->madeCount(), 3);
        QVERIFY(!grid->findChild<QLineEdit *>(QStringLiteral("tile_0")));
        QCOMPARE(grid->heightForWidth(500), grid->delegate().heightFor(3, 500));
    }

    // Tiles given again by key keep the widgets of the keys that stay (each
    // brought up to date and moved to its new place), delete those of keys
    // that went and make those of new keys.
    void gridKeepsTheTilesOfKeysThatStay_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("the same keys") << QStringList{"a", "b", "c", "d"} << QStringList{"a", "b", "c", "d"};
        QTest::newRow("the first went") << QStringList{"a", "b", "c", "d"} << QStringList{"b", "c", "d"};
        QTest::newRow("one came in the middle") << QStringList{"a", "b", "c"} << QStringList{"a", "x", "b", "c"};
        QTest::newRow("reversed") << QStringList{"a", "b", "c"} << QStringList{"c", "b", "a"};
        QTest::newRow("all new") << QStringList{"a", "b"} << QStringList{"x", "y"};
        QTest::newRow("none left") << QStringList{"a", "b"} << QStringList{};
    }

    // Text tells which way a tile came: the factory writes "old" and the update callback writes
    // "new". A kept tile must read "new" and be the same widget as before, while one made in the
    // second round still reads "old".
    void gridKeepsTheTilesOfKeysThatStay()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        ProductGrid grid(productGridDelegate(0.9, 160));
        grid.resize(700, 600);
        grid.show();
        // Returns a factory that holds its own copy of the keys, so it remains usable after the
        // list passed in has gone.
        const auto factory = [](const QStringList &keys, int *made) {
            return [keys, made](int index) -> QWidget * {
                ++*made;
                auto *tile = new QLabel(keys.at(index) + QStringLiteral(" old"));
                tile->setObjectName(QStringLiteral("tile_") + keys.at(index));
                return tile;
            };
        };
        int made = 0;
        // The grid is empty at this point, so there is nothing to bring up to date and the update
        // callback may be null.
        grid.setKeyedTiles(before, factory(before, &made), nullptr);
        QCOMPARE(made, before.size());
        // QPointer turns null when its widget is deleted, which is how the end of the test tells
        // deleted tiles from kept ones without touching freed memory.
        QHash<QString, QPointer<QWidget>> first;
        for (QWidget *tile : grid.tiles())
            first.insert(tile->objectName(), tile);

        made = 0;
        QStringList updated;
        grid.setKeyedTiles(after, factory(after, &made), [&](int index, QWidget *tile) {
            updated << after.at(index);
            static_cast<QLabel *>(tile)->setText(after.at(index) + QStringLiteral(" new"));
        });
        QCOMPARE(grid.count(), after.size());
        QCOMPARE(grid.madeCount(), after.size());
        int kept = 0;
        for (int i = 0; i < after.size(); ++i) {
            auto *tile = qobject_cast<QLabel *>(grid.tiles().at(i));
            QVERIFY(tile);
            QCOMPARE(tile->objectName(), QStringLiteral("tile_") + after.at(i));
            // Checked for kept tiles too: a widget that stays under its key must still move to the
            // place of its new index.
            QCOMPARE(tile->geometry(), grid.delegate().tileRect(i, 700));
            if (before.contains(after.at(i))) {
                QCOMPARE(tile, first.value(tile->objectName()).data());
                QCOMPARE(tile->text(), after.at(i) + QStringLiteral(" new"));
                ++kept;
            } else {
                QCOMPARE(tile->text(), after.at(i) + QStringLiteral(" old"));
            }
        }
        // One update for each kept tile and one new widget for each new key. With "x" put into a,
        // b, c that is 3 updates and 1 made; reversed, it is 3 updates and none made.
        QCOMPARE(updated.size(), kept);
        QCOMPARE(made, after.size() - kept);
        // No waiting here, so the widgets of keys that went must be gone by the time
        // setKeyedTiles() has returned and the checks above have run.
        for (const QString &key : before) {
            if (!after.contains(key))
                QVERIFY2(!first.value(QStringLiteral("tile_") + key), qPrintable(key));
        }
        QCOMPARE(grid.heightForWidth(700), grid.delegate().heightFor(int(after.size()), 700));
    }

    // A list of rows that lets go of the rows far from the view holds a few
    // screens of them however far it is scrolled: a row scrolled away is
    // deleted and made again when it comes back, except the one holding the
    // keyboard, which stays.
    void rowListHoldsOnlyTheRowsNearTheView()
    {
        QScrollArea area;
        int made = 0;
        ProductGrid *grid = longGridIn(area, rowListDelegate(40, 8), QSize(600, 480), &made, true);
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QTRY_VERIFY(area.verticalScrollBar()->maximum() > 0);
        // One column of rows 40 high, 8 apart, as wide as the list.
        QCOMPARE(grid->delegate().columns(grid->width()), 1);
        QCOMPARE(grid->delegate().tileRect(3, grid->width()), QRect(0, 3 * 48, grid->width(), 40));
        // Rows are 48 apart but the last has no gap under it: 5000 * 48 - 8 = 239,992.
        QCOMPARE(grid->heightForWidth(grid->width()), 5000 * 48 - 8);
        auto *first = grid->findChild<QLineEdit *>(QStringLiteral("tile_0"));
        QVERIFY(first);
        // Held by QPointer because this row is expected to be deleted. The first row takes the
        // focus just below and is expected to live, so a plain pointer does for it.
        QPointer<QWidget> second = grid->findChild<QLineEdit *>(QStringLiteral("tile_1"));
        QVERIFY(second);
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());

        // Page by page to the end: never more than a few screens of rows.
        const int screenful = 480 / 48 + 1;
        int most = 0;
        QScrollBar *bar = area.verticalScrollBar();
        // Setting a value past the maximum is cut back to the maximum, so the last step lands
        // exactly on it and the loop ends.
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            // Measured at each stop, since a count taken only at the end would miss a pile of rows
            // that built up on the way and was dropped later.
            most = std::max(most, grid->madeCount());
        }
        QVERIFY2(most <= 8 * screenful, qPrintable(QString::number(most)));
        // Counts rows over the whole journey, while the limit above is on rows held at one time. A
        // large total beside a small peak shows that rows are let go and not just skipped.
        QVERIFY(made > 1000);
        auto *last = grid->findChild<QLineEdit *>(QStringLiteral("tile_4999"));
        QVERIFY(last && last->isVisible());
        QCOMPARE(last->geometry(), grid->delegate().tileRect(4999, grid->width()));
        QCOMPARE(grid->tiles().at(0), first); // holds the focus
        QVERIFY(first->hasFocus());
        // The list of tiles keeps its indexes: a released row leaves a null entry, and the rows
        // after it do not move up. Code that walks tiles() has to allow for nulls.
        QCOMPARE(grid->tiles().at(1), nullptr);
        // The entry is already null, but the widget itself may be deleted a little later from the
        // event loop, so this check polls.
        QTRY_VERIFY(!second);

        // Back at the top the rows are there again, new ones where they went.
        made = 0;
        bar->setValue(0);
        QVERIFY(grid->tiles().at(1));
        QCOMPARE(grid->tiles().at(1)->objectName(), QStringLiteral("tile_1"));
        QVERIFY(made > 0);
        // The same rule at the other end: the last row has no focus to hold it, so it is let go
        // once the view is back at the top.
        QCOMPARE(grid->tiles().at(4999), nullptr);
        QVERIFY(grid->madeCount() <= 8 * screenful);
    }

    // The inputs are a role, the business's modules and whether the user is pinned to a place. The
    // expected tabs are written as captions() gives them, and their order counts.
    void footerTabs_data()
    {
        QTest::addColumn<std::optional<UserRole>>("role");
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<QStringList>("tabs");
        const QString home = QStringLiteral("🏠 Home"), sales = QStringLiteral("💰 Sales"), menu = QStringLiteral("☰ Menu");
        const QString stock = QStringLiteral("📦 Stock");
        QTest::newRow("cashier") << std::optional<UserRole>(UserRole::cashier) << QStringList{"inventory"} << false
                                 << QStringList{sales, menu};
        QTest::newRow("cashier pinned to a warehouse") << std::optional<UserRole>(UserRole::cashier)
                                                       << QStringList{"inventory"} << true << QStringList{sales, menu};
        QTest::newRow("stock controller in a warehouse") << std::optional<UserRole>(UserRole::stockController)
                                                         << QStringList{"inventory", "warehouse"} << true
                                                         << QStringList{home, stock, menu};
        QTest::newRow("owner, services only") << std::optional<UserRole>(UserRole::owner) << QStringList{"services"}
                                              << false
                                              << QStringList{home, QStringLiteral("🍽️ Services"), sales, menu};
        // With both modules on there is a Stock tab and no Services tab. Services gets its place
        // only in the row where it is the sole module.
        QTest::newRow("owner, inventory and services") << std::optional<UserRole>(UserRole::owner)
                                                       << QStringList{"services", "inventory"} << false
                                                       << QStringList{home, stock, sales, menu};
        QTest::newRow("manager, agent desk only") << std::optional<UserRole>(UserRole::manager) << QStringList{"pos"}
                                                  << false << QStringList{home, QStringLiteral("📋 Stock"), sales, menu};
        // An empty module list gives the same tabs as one that has the inventory module, so a
        // missing list does not hide the stock.
        QTest::newRow("no module list") << std::optional<UserRole>(UserRole::owner) << QStringList{} << false
                                        << QStringList{home, stock, sales, menu};
        QTest::newRow("no user") << std::optional<UserRole>() << QStringList{"inventory"} << false
                                 << QStringList{home, stock, sales, menu};
    }

    // A click on a painted action is that action of that row, a click
    // elsewhere on the card its tap; the arrows move the current card and
    // Enter taps it; a refresh in another order keeps the current card.
    void cardListActionsAndTaps()
    {
        KeyedListModel<CardRow> model([](const CardRow &r) { return r.id; },
                                      [](const CardRow &r, int role) -> QVariant {
                                          return role == Qt::DisplayRole ? QVariant(r.title) : QVariant();
                                      });
        // Listens to the model for as long as it lives and reports a wrong row count, index or
        // signal as a test failure, which covers the refresh at the end as well.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.apply(cardRows(40));
        // The content is asked for by index and read from the model at that moment, so a card
        // paints the row as it now stands. The model must outlive the list.
        CardList list(QStringLiteral("cards"), &model, [&model](const QModelIndex &index) {
            return cardOf(model.at(index.row()));
        });
        list.resize(600, 500);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QSignalSpy taps(&list, &CardList::tapped);
        QSignalSpy actions(&list, &CardList::actionTriggered);

        // Actions where each card paints them; a card without one has none.
        QVERIFY(!list.actionRect(0, QStringLiteral("void")).isEmpty());
        QVERIFY(list.actionRect(1, QStringLiteral("void")).isEmpty());
        QVERIFY(list.visualRect(model.index(1)).contains(list.actionRect(1, QStringLiteral("receipt"))));
        // Mouse events go to the viewport, as item views receive them there, and the rectangles of
        // cards and actions are in its coordinates too.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.actionRect(2, QStringLiteral("void")).center());
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.first().at(0).toInt(), 2);
        QCOMPARE(actions.first().at(1).toString(), QStringLiteral("void"));
        QCOMPARE(taps.size(), 0);
        const QRect second = list.visualRect(model.index(1));
        // A point 40 right and 20 down from the card's corner lies on the card but on none of its
        // painted actions.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second.topLeft() + QPoint(40, 20));
        QCOMPARE(taps.size(), 1);
        QCOMPARE(taps.first().at(0).toInt(), 1);
        QCOMPARE(actions.size(), 1);
        // Pressed on one action and released on another: nothing.
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, list.actionRect(0, QStringLiteral("receipt")).center());
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, list.actionRect(0, QStringLiteral("void")).center());
        // Still the one action and the one tap from before. An action needs the press and the
        // release on the same spot, and a failed one does not fall back to a tap.
        QCOMPARE(actions.size() + taps.size(), 2);

        list.setFocus();
        list.setCurrentIndex(model.index(0));
        QTest::keyClick(&list, Qt::Key_Down);
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(list.currentIndex().row(), 2);
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(taps.size(), 2);
        QCOMPARE(taps.last().at(0).toInt(), 2);

        // A refresh in reverse order with a new row and an edit: the current
        // card follows its key and its height follows its new text.
        const int before = list.visualRect(model.index(2)).height();
        // The row edited at index 2 comes to 39 - 2 = 37 when the 40 rows are reversed, and to 38
        // once the new card is put in front. That is the 38 in the checks below.
        QList<CardRow> next = cardRows(40);
        next[2].title = QStringLiteral("A much longer title that wraps over more than one line of this card, "
                                       "and then over another line again, at this width");
        std::reverse(next.begin(), next.end());
        next.prepend({QStringLiteral("new"), QStringLiteral("New card")});
        model.apply(next);
        QCOMPARE(list.currentIndex().data().toString(), next[38].title);
        // The row's height is measured again after the model's change, possibly a moment later. A
        // height remembered for the old, short title would leave the text cut off.
        QTRY_VERIFY(list.visualRect(list.currentIndex()).height() > before);
        QTest::keyClick(&list, Qt::Key_Enter);
        QCOMPARE(taps.last().at(0).toInt(), 38);
    }

    // A card's actions are reached from the keyboard: Tab (or Right) from
    // the current card goes to its actions in turn, each drawn with the
    // ring, and Enter triggers the one it is on; Tab past the last leaves
    // the list. Delete triggers the card's void. The card itself shows the
    // ring only after the keyboard, not after a click.
    // A segment reached by the keys rings in the colour every other control
    // rings in, the selected one and the others alike (the serial tracking,
    // Retail/Wholesale, the payment ways and the period tabs are such).
    void segmentRingsInTheRingsColour_data()
    {
        QTest::addColumn<QString>("segment");
        QTest::newRow("selected") << QStringLiteral("Retail");
        QTest::newRow("not selected") << QStringLiteral("Wholesale");
    }
    void segmentRingsInTheRingsColour()
    {
        QFETCH(QString, segment);
        SegmentToggle toggle({QStringLiteral("Retail"), QStringLiteral("Wholesale")}, QStringLiteral("Retail"));
        toggle.resize(300, theme::segmentHeight);
        toggle.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toggle));
        SegmentButton *button = toggle.segment(segment);
        // Waits until the slide between the two looks has ended. Were it still running, the two
        // images below would differ by more than the ring.
        QTRY_COMPARE(button->level(), segment == QLatin1String("Retail") ? 1.0 : 0.0);
        const QImage plain = button->grab().toImage();
        // Sets the mark by hand instead of pressing Tab, so that the ring is the one thing that
        // changes between the two images.
        button->setProperty("keyboardFocus", true);
        const QImage ringed = button->grab().toImage();
        int ring = 0;
        int other = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                // Pixels alike in both images are not part of the ring, which leaves the segment's
                // own fill and caption out of the count.
                if (plain.pixel(x, y) == ringed.pixel(x, y))
                    continue;
                // The ring's own colour where it is drawn whole (not its
                // softened edge).
                const QColor drawn = ringed.pixelColor(x, y);
                if (near(drawn, QColor::fromRgba(theme::accent)))
                    ++ring;
                else if (near(drawn, QColor::fromRgba(theme::brand)))
                    ++other;
            }
        // A closed line one pixel wide round the segment has about twice width plus height pixels,
        // so this asks for more than half of such a line in the exact colour.
        QVERIFY2(ring > button->width() + button->height(), qPrintable(QString::number(ring)));
        QCOMPARE(other, 0);
    }

    // Each row is a run of keys pressed from the current card, followed by the action it should
    // trigger. The card used is row 2, which has "receipt" and then "void".
    void cardListActionsByKeyboard_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("action"); // empty: the card's tap
        QTest::newRow("Enter on the card") << QList<int>{Qt::Key_Return} << "";
        QTest::newRow("Tab, Enter") << QList<int>{Qt::Key_Tab, Qt::Key_Return} << "receipt";
        QTest::newRow("Tab, Tab, Space") << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space} << "void";
        // Right steps from the card to "receipt", the second Right to "void", and Left goes back
        // to "receipt", where Enter triggers it.
        QTest::newRow("Right, Right, Left, Enter")
            << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Return} << "receipt";
        QTest::newRow("Tab, Shift+Tab, Enter") << QList<int>{Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Return} << "";
        QTest::newRow("Delete") << QList<int>{Qt::Key_Delete} << "void";
    }
    // Runs one key sequence on a card that a click made current, then checks that Tab can leave
    // the list past the last action and come back in from the other side.
    void cardListActionsByKeyboard()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, action);
        KeyedListModel<CardRow> model([](const CardRow &r) { return r.id; },
                                      [](const CardRow &r, int role) -> QVariant {
                                          return role == Qt::DisplayRole ? QVariant(r.title) : QVariant();
                                      });
        model.apply(cardRows(6));
        QWidget window;
        // The buttons before and after the list give Tab somewhere to come from and somewhere to
        // go. With the list alone the focus could only come round to it again.
        auto *before = new QPushButton(QStringLiteral("Before"), &window);
        auto *list = new CardList(QStringLiteral("cards"), &model, [&model](const QModelIndex &index) {
            return cardOf(model.at(index.row()));
        }, &window);
        auto *after = new QPushButton(QStringLiteral("After"), &window);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(list);
        column->addWidget(after);
        window.resize(600, 500);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy taps(list, &CardList::tapped);
        QSignalSpy actions(list, &CardList::actionTriggered);

        // A click makes a card current without the ring.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model.index(2)).topLeft() + QPoint(40, 20));
        QCOMPARE(taps.size(), 1);
        QVERIFY(!list->property("keyboardFocus").toBool());
        // The viewport with the card current but without a ring, kept for comparison with the same
        // card once the keyboard has reached it.
        const QImage clicked = list->viewport()->grab().toImage();
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        QVERIFY(list->property("keyboardFocus").toBool());
        QVERIFY2(list->viewport()->grab().toImage() != clicked, "the current card shows the ring");
        QCOMPARE(list->currentIndex().row(), 2);

        // The click that made the card current was a tap too. It is dropped here so that only taps
        // from the keys are counted.
        taps.clear();
        for (int key : keys) {
            const QImage shown = list->viewport()->grab().toImage();
            if (key == Qt::Key_Backtab)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            // None of the sequences in the table walks off the card's actions, so the list must
            // keep the focus through all of them.
            QCOMPARE(QApplication::focusWidget(), list);
            if (key == Qt::Key_Tab || key == Qt::Key_Right || key == Qt::Key_Left || key == Qt::Key_Backtab)
                QVERIFY2(list->viewport()->grab().toImage() != shown, "the ring moved");
        }
        if (action.isEmpty()) {
            QCOMPARE(taps.size(), 1);
            QCOMPARE(actions.size(), 0);
        } else {
            QCOMPARE(actions.size(), 1);
            QCOMPARE(actions.first().at(0).toInt(), 2);
            QCOMPARE(actions.first().at(1).toString(), action);
            QCOMPARE(taps.size(), 0);
        }
        // Past the last action Tab leaves the list; Shift+Tab back on it
        // comes to the card's last action, then goes back through them to
        // the card.
        for (int press = 0; press < 3 && QApplication::focusWidget() == list; ++press)
            QTest::keyClick(list, Qt::Key_Tab);
        // Three presses are enough from any starting point: from the card itself the first Tab
        // reaches "receipt", the second "void", and the third leaves. The limit keeps a list that
        // holds on to the focus from looping for ever.
        QCOMPARE(QApplication::focusWidget(), after);
        QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), list);
        // Taken from the delegate, so the walk back follows the card's real actions and not a list
        // written out again in the test.
        const QList<CardAction> cardActions = list->cardDelegate()->contentOf(list->currentIndex()).actions;
        QVERIFY(!cardActions.isEmpty());
        QCOMPARE(list->keyAction(), cardActions.last().name);
        // Starts from the last action, where the focus came in, and expects the one before it
        // after each press. With two actions the loop runs once and ends on the first.
        for (qsizetype back = cardActions.size() - 1; back > 0; --back) {
            QTest::keyClick(list, Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(list->keyAction(), cardActions.at(back - 1).name);
        }
        QTest::keyClick(list, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), list);
        // An empty name means that the keys are on the card itself and not on one of its actions.
        QCOMPARE(list->keyAction(), QString());
        // A card without a void: Delete does nothing.
        QTest::keyClick(list, Qt::Key_Down);
        // The current card was row 2, so Down leads to row 3, which is odd and has no void. The
        // signals are cleared first, so a count of 0 speaks for this Delete alone.
        actions.clear();
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(actions.size(), 0);
    }

    // Rich lines are measured by their words: a size inside a tag, a
    // character reference and the width still give each card its own
    // height, while texts that differ only in their amounts share one.
    void richCardHeights()
    {
        KeyedListModel<CardRow> model([](const CardRow &r) { return r.id; },
                                      [](const CardRow &, int) { return QVariant(); });
        // The rows differ in one respect at a time: the size in the tag for the first two, the
        // digits of the amount for the next two, and the length of the text for the last.
        model.apply({{QStringLiteral("small"), QStringLiteral("<span style=\"font-size:12px\">Paid 100</span>")},
                     {QStringLiteral("large"), QStringLiteral("<span style=\"font-size:48px\">Paid 100</span>")},
                     {QStringLiteral("amount"), QStringLiteral("Paid <b>&#8358;1,000</b>")},
                     {QStringLiteral("other"), QStringLiteral("Paid <b>&#8358;7,342</b>")},
                     {QStringLiteral("long"), QStringLiteral("Paid <b>&#8358;1,000</b> ") + QString(40, QLatin1Char('9'))
                                                  + QStringLiteral(" 1111 2222 3333 4444 5555 6666 7777")}});
        CardDelegate delegate([&model](const QModelIndex &index) {
            CardContent card;
            card.below = {{model.at(index.row()).title, 13, theme::text, 130, false, true}};
            return card;
        });
        // Asks the delegate for one row's height at a given width. The remembered heights are
        // dropped before each question, so an answer cannot be left over from an earlier row or
        // width.
        const auto height = [&](int row, int width) {
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, width, 10);
            option.font = QApplication::font();
            delegate.forgetHeights();
            return delegate.sizeHint(option, model.index(row)).height();
        };
        // The markup asks for 48px against 12px, so the second line must be clearly taller.
        // Measured at the line's nominal size of 13 the two would come out the same.
        QVERIFY(height(1, 400) > height(0, 400) + 20);
        QCOMPARE(height(3, 400), height(2, 400));
        // The long text wraps over more lines at 160 than at 600. The line below it compares with
        // a short text at the same width, so that the length is shown to count as well.
        QVERIFY(height(4, 160) > height(4, 600));
        QVERIFY(height(4, 160) > height(2, 160));
    }

    // Loading before the first read, the reason and "Try again" after a
    // failed one (never the empty state), the empty state or the list after
    // a good one.
    void listStateView()
    {
        KeyedListModel<CardRow> model([](const CardRow &r) { return r.id; },
                                      [](const CardRow &, int) { return QVariant(); });
        auto *list = new CardList(QStringLiteral("cards"), &model, [&model](const QModelIndex &index) {
            return cardOf(model.at(index.row()));
        });
        auto *empty = new EmptyState(QStringLiteral("💰"), QStringLiteral("No sales yet"), QStringLiteral("None today."));
        ListStateView view(list, empty);
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // A new view starts in the loading state without being told, so an unread list is not
        // taken for an empty one.
        QCOMPARE(view.state(), ListStateView::State::loading);
        QVERIFY(view.findChild<QLabel *>(QStringLiteral("listLoading"))->isVisible());

        QSignalSpy retries(&view, &ListStateView::retryRequested);
        view.showFailed(QStringLiteral("disk I/O error"));
        QCOMPARE(view.state(), ListStateView::State::failed);
        QVERIFY(!empty->isVisible());
        auto *retry = view.findChild<QPushButton *>(QStringLiteral("listRetry"));
        QVERIFY(retry && retry->isVisible());
        QCOMPARE(retry->text(), QStringLiteral("Try again"));
        // More than one label can bear this name, because the hidden empty state has its own
        // message. The test therefore looks for one that is visible and holds the reason.
        QList<QLabel *> texts = view.findChildren<QLabel *>(QStringLiteral("emptyMessage"));
        QVERIFY(std::any_of(texts.cbegin(), texts.cend(), [](QLabel *l) {
            return l->isVisible() && l->text() == QStringLiteral("disk I/O error");
        }));
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(retries.size(), 1);
        // A second failure replaces the first reason.
        view.showFailed(QStringLiteral("database is locked"));
        // The button of the first failure may be deleted later from the event loop. In the end
        // just one must be left, not one for each failure.
        QTRY_COMPARE(view.findChildren<QPushButton *>(QStringLiteral("listRetry")).size(), 1);
        QCOMPARE(view.failure(), QStringLiteral("database is locked"));

        view.showRows(0);
        QCOMPARE(view.state(), ListStateView::State::empty);
        QVERIFY(empty->isVisible());
        model.apply(cardRows(3));
        // The number of rows decides what is shown: 0 gives the empty state, 3 gives the list. A
        // good read also clears the reason of the failure before it.
        view.showRows(model.rowCount());
        QCOMPARE(view.state(), ListStateView::State::list);
        QVERIFY(list->isVisible());
        QVERIFY(view.failure().isEmpty());
        auto *other = new EmptyState(QStringLiteral("💰"), QStringLiteral("No sales yet"), QStringLiteral("None this week."));
        // The empty state can be exchanged while the list is shown. The next read without rows
        // must then bring up the new one.
        view.setEmptyState(other);
        view.showRows(0);
        QVERIFY(other->isVisible());
        QCOMPARE(view.emptyState(), other);
    }

    // Pulling down: the wheel turned on up over the page pulls when nothing
    // under the pointer can scroll up any further, in every state of the
    // list; a list scrolled down scrolls to its top first. The ring shows
    // while the refresh runs and ends with it (an awaited refresh ends
    // when its task does).
    void pullInEveryState()
    {
        // Cuts the ring's shortest time on screen to nothing, so that it can hide as soon as a
        // refresh ends. The setting is not tied to this page, so the old value is kept and put
        // back at the end.
        const auto shortest = setPullRingShortestShow(std::chrono::milliseconds(0));
        KeyedListModel<CardRow> model([](const CardRow &r) { return r.id; },
                                      [](const CardRow &, int) { return QVariant(); });
        auto *list = new CardList(QStringLiteral("cards"), &model, [&model](const QModelIndex &index) {
            return cardOf(model.at(index.row()));
        });
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *search = new QLineEdit;
        column->addWidget(search);
        auto *view = new ListStateView(list, new EmptyState(QStringLiteral("💰"), QStringLiteral("No sales yet"),
                                                            QStringLiteral("None today.")));
        column->addWidget(view, 1);
        int pulls = 0;
        // Each refresh runs until the test opens the gate.
        QObject gate;
        // The refresh is a coroutine that counts itself and then waits for a signal of the gate,
        // so the test decides how long it runs and can look at the ring meanwhile.
        addAwaitedPullToRefresh(&page, &page, [&pulls, &gate]() -> QCoro::Task<> {
            ++pulls;
            co_await nextSignal(&gate, &QObject::objectNameChanged);
        });
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *ring = page.findChild<QWidget *>(QStringLiteral("pullIndicator"));
        QVERIFY(ring && ring->isHidden());
        // Ends the running refresh: checks that the ring is still up, opens the gate and waits for
        // the ring to go. It has to be called after each pull, before the next one is counted.
        const auto finish = [&gate, ring] {
            QCoreApplication::processEvents();
            QVERIFY(ring->isVisible()); // the refresh still runs
            // Qt sends objectNameChanged only for a name that differs from the old one, so a
            // letter is added each time to make sure the signal comes.
            gate.setObjectName(gate.objectName() + QLatin1Char('x'));
            QTRY_VERIFY(ring->isHidden());
        };

        // Loading, failed, empty: the view standing for the list pulls.
        turnWheel(view, 3);
        QCOMPARE(pulls, 1);
        finish();
        view->showFailed(QStringLiteral("disk I/O error"));
        // One notch and then two add up to the three that a pull takes, so a pull need not be made
        // in a single movement.
        turnWheel(view, 1);
        turnWheel(view, 2);
        QCOMPARE(pulls, 2);
        finish();
        view->showRows(0);
        turnWheel(view, 3);
        QCOMPARE(pulls, 3);
        finish();
        // Down, or a pull broken by a turn down, never pulls.
        turnWheel(view, 2);
        // The turn down has to wipe out the two notches before it. Merely subtracting it would
        // give 2 - 1 + 2 = 3, and the next line would then pull.
        turnWheel(view, -1);
        turnWheel(view, 2);
        turnWheel(view, -3);
        QCOMPARE(pulls, 3);
        // Over the field above the list too.
        turnWheel(search, 3);
        QCOMPARE(pulls, 4);
        finish();

        // A short list at its top, then a long one scrolled down: it
        // scrolls to the top before it pulls.
        model.apply(cardRows(2));
        view->showRows(model.rowCount());
        turnWheel(list->viewport(), 3);
        QCOMPARE(pulls, 5);
        finish();
        model.apply(cardRows(60));
        view->showRows(model.rowCount());
        QScrollBar *bar = list->verticalScrollBar();
        // The scroll range is worked out with the layout of the sixty cards. Until then the
        // maximum is 0 and the bar could not be moved down.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->singleStep() * 2);
        // These three notches are used up by scrolling, even though they bring the list to its
        // top. Only the next three, begun at the top, count as a pull.
        turnWheel(list->viewport(), 3);
        QCOMPARE(bar->value(), bar->minimum());
        QCOMPARE(pulls, 5);
        turnWheel(list->viewport(), 3);
        QCOMPARE(pulls, 6);
        finish();
        setPullRingShortestShow(shortest);
    }

    // Checks the list of tabs on its own first, then a real bar given the same inputs: as many
    // buttons as tabs, equal widths, and a click that reports the tab's route.
    void footerTabs()
    {
        QFETCH(std::optional<UserRole>, role);
        QFETCH(QStringList, modules);
        QFETCH(bool, pinned);
        QFETCH(QStringList, tabs);
        const FooterNavInputs inputs{true, role, modules, pinned};
        // The leading :: names the free function. Without it the call would find this test slot,
        // which bears the same name.
        QCOMPARE(captions(::footerTabs(inputs)), tabs);

        QWidget screen;
        auto *footer = new AppFooterNav;
        (new QVBoxLayout(&screen))->addWidget(footer);
        footer->setInputs(inputs);
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(footer->isVisible());
        QCOMPARE(footer->height(), 60);
        const QList<QPushButton *> buttons = footer->findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), tabs.size());
        // The pixels left over from the division are shared out, so widths may differ by one.
        for (QPushButton *button : buttons)
            QVERIFY(std::abs(button->width() - buttons.first()->width()) <= 1);
        QSignalSpy navigate(footer, &AppFooterNav::navigate);
        // The buttons bear the names of their tabs, which is how the right one is found for the
        // click.
        const FooterTab last = footer->tabs().last();
        QTest::mouseClick(footer->findChild<QPushButton *>(last.name), Qt::LeftButton);
        QCOMPARE(navigate.size(), 1);
        QCOMPARE(navigate.at(0).at(0).toString(), last.route);
    }

    void footerRoutes()
    {
        const QList<FooterTab> tabs = ::footerTabs({true, UserRole::owner, {QStringLiteral("inventory")}, false});
        QStringList routes;
        for (const FooterTab &tab : tabs)
            routes.append(tab.route);
        // The extra parentheses keep the commas between the braces from being read as further
        // arguments of the QCOMPARE macro.
        QCOMPARE(routes, (QStringList{"/home", "/stock", "/sales", "/menu"}));
    }

    void footerAbsentWhileNobodyIsSignedIn()
    {
        QWidget screen;
        auto *column = new QVBoxLayout(&screen);
        auto *content = new QLabel(QStringLiteral("content"));
        auto *footer = new AppFooterNav;
        column->addWidget(content, 1);
        column->addWidget(footer);
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(!footer->isVisible());
        QCOMPARE(footer->findChildren<QPushButton *>().size(), 0);
        // The content's height with no bar below it, the measure for both later checks: less while
        // the bar shows, and exactly this again once it has gone.
        const int full = content->height();

        footer->setInputs({true, UserRole::owner, {QStringLiteral("inventory")}, false});
        QVERIFY(footer->isVisible());
        QTRY_VERIFY(content->height() < full);
        // Only the first value changes and the role stays as it was, so that value alone must be
        // enough to take the bar away.
        footer->setInputs({false, UserRole::owner, {QStringLiteral("inventory")}, false});
        QVERIFY(!footer->isVisible());
        QTRY_COMPARE(content->height(), full);
        // A bar without a parent never becomes a window of its own, and
        // shows once it is placed.
        auto *orphan = new AppFooterNav;
        orphan->setInputs({true, UserRole::owner, {}, false});
        // Its inputs alone would show the bar. Showing a widget that has no parent opens it as a
        // window, so it has to wait until a layout takes it in.
        QVERIFY(!orphan->isVisible());
        column->addWidget(orphan);
        QTRY_VERIFY(orphan->isVisible());
    }

    void pageBar_data()
    {
        QTest::addColumn<bool>("back");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("title only") << false << QStringList();
        QTest::newRow("back, no action") << true << QStringList();
        QTest::newRow("one emoji action") << false << QStringList{QStringLiteral("📄")};
        QTest::newRow("back and a text action") << true << QStringList{QStringLiteral("+ Add")};
        QTest::newRow("back and three actions")
            << true << QStringList{QStringLiteral("Invoices"), QStringLiteral("🚪"), QStringLiteral("🛒")};
    }
    // Every action is found by its name, shows as a bar button that
    // triggers it, and answers its shortcut; the title stays centred
    // whatever sits at either end, also when an action is hidden.
    void pageBar()
    {
        QFETCH(bool, back);
        QFETCH(QStringList, captions);
        ScreenPage page(QStringLiteral("Proforma Invoices"));
        page.setBackVisible(back);
        QList<QAction *> actions;
        for (int i = 0; i < captions.size(); ++i) {
            QAction *action = page.addBarAction(QStringLiteral("barAction%1").arg(i), captions.at(i));
            // Gives the actions Ctrl+1, Ctrl+2 and so on in turn, which the loop below presses
            // again by the same sum.
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
            actions << action;
        }
        page.resize(1024, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Shortcuts work only in the active window, so the page is activated before the keys are
        // sent.
        page.activateWindow();
        page.setFocus();

        auto *bar = page.findChild<QWidget *>(QStringLiteral("titleBar"));
        auto *title = page.findChild<QLabel *>(QStringLiteral("titleBarText"));
        // Compares the middle of the title with the middle of the bar, both in the bar's
        // coordinates. One pixel of slack covers an odd width. Unequal buttons at the two ends
        // would push the title aside if it were only centred between them.
        const auto centred = [&] {
            const int middle = title->mapTo(bar, title->rect().center()).x();
            return std::abs(middle - bar->rect().center().x()) <= 1;
        };
        QCOMPARE(title->text(), QStringLiteral("Proforma Invoices"));
        QCOMPARE(page.backButton()->isVisible(), back);
        QVERIFY(centred());
        QCOMPARE(page.findChildren<QToolButton *>(QStringLiteral("titleBarAction")).size(), captions.size());
        for (int i = 0; i < actions.size(); ++i) {
            QAction *action = page.findChild<QAction *>(QStringLiteral("barAction%1").arg(i));
            QCOMPARE(action, actions.at(i));
            QToolButton *button = page.barButton(action);
            QVERIFY(button && button->isVisible());
            QCOMPARE(button->text(), captions.at(i));
            // A caption in words is drawn at the bar's text size, an icon at the icon size.
            const bool words = std::any_of(captions.at(i).cbegin(), captions.at(i).cend(),
                                           [](QChar c) { return c.isLetter(); });
            // An emoji such as 📄 is stored as two surrogate halves, and neither counts as a
            // letter, so it is taken for an icon. In "+ Add" the letters make it words, whatever
            // the plus sign is.
            QCOMPARE(button->property("barText").toBool(), words);
            QVERIFY2(words == (button->font().pixelSize() == 14), qPrintable(button->font().toString()));
            // A new spy for each action, so a shortcut that set off the wrong action would be
            // missing from this count.
            QSignalSpy triggered(action, &QAction::triggered);
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::keyClick(&page, Qt::Key(Qt::Key_1 + i), Qt::ControlModifier);
            // One from the click on the button and one from the shortcut.
            QCOMPARE(triggered.size(), 2);
        }
        if (!actions.isEmpty()) {
            actions.last()->setVisible(false);
            QVERIFY(!page.barButton(actions.last())->isVisible());
            // Hiding a button frees room at one end, and the bar is laid out again in the event
            // loop, so the title may be off the middle for a moment.
            QTRY_VERIFY(centred());
            actions.last()->setVisible(true);
            QVERIFY(page.barButton(actions.last())->isVisible());
            QTRY_VERIFY(centred());
        }
        QSignalSpy backs(&page, &ScreenPage::backRequested);
        if (back) {
            QTest::mouseClick(page.backButton(), Qt::LeftButton);
            QCOMPARE(backs.size(), 1);
        }
    }

    // A drop-down draws the theme's chevron, no frame of the platform's
    // own: the picture is there and reads as an image.
    void dropDownChevronLoads()
    {
        QVERIFY(qApp->styleSheet().contains(QStringLiteral(":/theme/chevron_down.svg")));
        const QImage chevron(QStringLiteral(":/theme/chevron_down.svg"));
        // The image is null when the resource is not built in, and also when Qt has no reader for
        // SVG pictures, so this line catches either.
        QVERIFY(!chevron.isNull());
        QCOMPARE(chevron.size(), QSize(12, 8));
    }

    // Every drop-down of the app opens as a list of all its choices beside
    // the box, below it where there is room and above it at the window's
    // foot, never one row with scroll arrows laid over the box.
    void aDropDownShowsEveryChoiceBesideTheBox_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("atTheFoot");
        QTest::newRow("1280x800 top") << QSize(1280, 800) << false;
        QTest::newRow("1280x800 foot") << QSize(1280, 800) << true;
        QTest::newRow("1024x700 top") << QSize(1024, 700) << false;
        QTest::newRow("1024x700 foot") << QSize(1024, 700) << true;
    }
    void aDropDownShowsEveryChoiceBesideTheBox()
    {
        // Opens the popup with the box at the top or at the foot of the window and compares the
        // two rectangles on the screen.
        QFETCH(QSize, size);
        QFETCH(bool, atTheFoot);
        QWidget window;
        window.resize(size);
        auto *column = new QVBoxLayout(&window);
        auto *combo = new QComboBox;
        combo->addItems({QStringLiteral("All Locations"), QStringLiteral("Ikeja"), QStringLiteral("Yaba"),
                         QStringLiteral("Lekki Phase 1")});
        // A choice in the middle is the telling case: a popup laid so that its current row covers
        // the box would reach over it both above and below.
        combo->setCurrentIndex(2);
        if (atTheFoot)
            column->addStretch(1);
        column->addWidget(combo);
        if (!atTheFoot)
            column->addStretch(1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        combo->showPopup();
        // The view sits inside a container that is the real popup window, and that container is
        // what gets placed on the screen.
        QWidget *popup = combo->view()->window();
        QTRY_VERIFY(popup->isVisible());
        QAbstractItemView *list = combo->view();
        // A maximum of 0 means that there is nothing to scroll, so all the choices fit. The loop
        // below checks the same for each row's rectangle.
        QCOMPARE(list->verticalScrollBar()->maximum(), 0);
        for (int row = 0; row < combo->count(); ++row)
            QVERIFY(list->viewport()->rect().contains(list->visualRect(combo->model()->index(row, 0))));
        // Put into screen coordinates, because the popup is a window of its own and its frame is
        // given in those.
        const QRect box(combo->mapToGlobal(QPoint(0, 0)), combo->size());
        const QRect listArea = popup->frameGeometry();
        // Beside the box: at most its edge under the list's edge.
        QVERIFY2(listArea.intersected(box).height() <= 2,
                 qPrintable(QStringLiteral("list %1..%2, box %3..%4").arg(listArea.top()).arg(listArea.bottom())
                                .arg(box.top()).arg(box.bottom())));
        // The list must not run off the screen either, which is what placing it below a box at the
        // foot would risk.
        QVERIFY(window.screen()->availableGeometry().contains(listArea));
        QCOMPARE(listArea.top() > box.top(), !atTheFoot);
        // Keeps a picture for each row of the table under a name such as
        // drop_down_open_foot_1280x800. It is taken while the popup is still open.
        shots::saveWithPopup(window, *popup, QStringLiteral("drop_down_open_%1_%2x%3")
                                                  .arg(atTheFoot ? QStringLiteral("foot") : QStringLiteral("top"))
                                                  .arg(size.width()).arg(size.height()));
        combo->hidePopup();
    }

    // A new body takes the old one's place and the old one goes.
    // Scrolling a sheet over a drop-down never changes it unseen: without
    // the focus the wheel leaves it (and the focus) alone and goes on to the
    // page; with the focus, the value changes.
    void aDropDownTakesTheWheelOnlyWithTheFocus()
    {
        QScrollArea scroll;
        scroll.resize(400, 300);
        auto *inner = new QWidget;
        auto *column = new QVBoxLayout(inner);
        auto *field = new QLineEdit(inner);
        column->addWidget(field);
        auto *combo = new QComboBox(inner);
        combo->addItems({QStringLiteral("Cashier"), QStringLiteral("Shift Supervisor"), QStringLiteral("Manager")});
        column->addWidget(combo);
        // Makes the page much taller than the 300 high area, so that a wheel turn passed on by the
        // box has something to scroll.
        column->addSpacing(1200);
        scroll.setWidget(inner);
        scroll.show();
        QApplication::setActiveWindow(&scroll);
        QVERIFY(QTest::qWaitForWindowActive(&scroll));
        field->setFocus();
        // Strong focus covers Tab and click but not the wheel. Under the wheel focus policy a turn
        // of the wheel would itself bring the focus to the box.
        QCOMPARE(combo->focusPolicy(), Qt::StrongFocus);

        turnWheel(combo, -1);
        // Lets anything queued by the turn take effect first, since a check that nothing happened
        // would otherwise pass too early.
        QCoreApplication::processEvents();
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(field->hasFocus());

        combo->setFocus();
        turnWheel(combo, -1);
        // One notch down moves from the first choice to the second, now that the box holds the
        // focus.
        QTRY_COMPARE(combo->currentIndex(), 1);
    }

    void pageBodyIsReplaced()
    {
        ScreenPage page(QStringLiteral("Sales"));
        // A page has a body of its own before one is set. Holding it by QPointer shows later
        // whether it was deleted.
        QPointer<QWidget> first = page.body();
        auto *list = new QLabel(QStringLiteral("list"));
        page.setBody(list);
        // Checked with no wait, so the old body must be gone when setBody() returns. A caller may
        // not go on using a pointer to it.
        QVERIFY(!first);
        QCOMPARE(page.body(), list);
        // The page becomes the parent and so the owner: the label was made without a parent and is
        // not deleted by the test.
        QCOMPARE(list->parentWidget(), &page);
        auto *other = new QLabel(QStringLiteral("other"));
        page.setBody(other);
        page.resize(1024, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The bar and one body. A replaced body that stayed in the layout would be a third item
        // and take part of the height.
        QCOMPARE(page.layout()->count(), 2);
        QCOMPARE(page.layout()->itemAt(1)->widget(), other);
        // The body gets the height that the bar leaves of the 700. A one-line label at its own
        // size would be far lower.
        QVERIFY(other->height() > 600);
    }
};

// Makes the application object that widgets need and runs the slots. The include after it brings
// in the meta-object code, which is needed here because the class with Q_OBJECT is declared in a
// source file and not in a header.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
