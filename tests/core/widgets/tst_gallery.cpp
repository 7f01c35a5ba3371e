// Pictures of the common controls, for a person to look at: each scene is
// saved at 1280x800 and 1024x700 through the screenshot helper.

#include "core/theme/theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_footer_nav.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/period_tab_bar.h"
#include "core/widgets/product_grid.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/stat_card.h"
#include "core/widgets/tovra_toast.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// Waits for a sheet's answer and leaves it aside; `answered` is set once it
// came, so that a test lets every waiting frame end before it goes on.
QCoro::Task<> ignoreAnswer(QCoro::Task<bool> task, bool *answered)
{
    // The task is moved into this frame, which keeps it alive until the answer comes. QCoro tasks
    // start at once, so a caller may drop the returned task, but `answered` has to outlive the
    // wait.
    co_await std::move(task);
    *answered = true;
}

// A screen that holds one of every control.
QWidget *controlsPage()
{
    // Made without a parent: Scene passes the page on into its scroll area.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(new PeriodTabBar(QStringLiteral("week")));
    auto *stats = new QHBoxLayout;
    stats->setSpacing(10);
    // The three cards differ in what they are given: the first has a subline, a colour and a
    // callback, the second just a label and a value, the third a subline alone.
    stats->addWidget(new StatCard(QStringLiteral("Sales today"), QStringLiteral("₦125,400"),
                                  QStringLiteral("+12% on yesterday"), QColor::fromRgba(theme::success), [] {}));
    stats->addWidget(new StatCard(QStringLiteral("Items"), QStringLiteral("348")));
    stats->addWidget(new StatCard(QStringLiteral("Low stock"), QStringLiteral("12"), QStringLiteral("reorder soon")));
    column->addLayout(stats);
    column->addWidget(new SegmentToggle({QStringLiteral("Cash"), QStringLiteral("Transfer"), QStringLiteral("POS")},
                                        QStringLiteral("Transfer")));
    auto *buttons = new QHBoxLayout;
    auto *faded = new QHBoxLayout;
    const QList<AppButtonVariant> variants{AppButtonVariant::primary, AppButtonVariant::accent, AppButtonVariant::ghost,
                                           AppButtonVariant::danger};
    const QStringList names{QStringLiteral("Primary"), QStringLiteral("Accent"), QStringLiteral("Ghost"),
                            QStringLiteral("Danger")};
    // `variants` and `names` are matched by position, so a new variant needs its name at the same
    // place. Each turn adds an enabled button to one row and its disabled twin to the other, so
    // that the two states line up by variant.
    for (int i = 0; i < variants.size(); ++i) {
        auto *b = new AppButton(names.at(i), variants.at(i));
        b->setFullWidth(false);
        b->setButtonHeight(44);
        buttons->addWidget(b);
        auto *off = new AppButton(names.at(i) + QStringLiteral(" off"), variants.at(i));
        off->setFullWidth(false);
        off->setButtonHeight(44);
        off->setEnabled(false);
        faded->addWidget(off);
    }
    // The stretch takes the width left over, so the buttons stay together at the left.
    buttons->addStretch(1);
    faded->addStretch(1);
    column->addLayout(buttons);
    column->addLayout(faded);
    // The same label is used for the loading button and the plain one below it, so the loading
    // state is the one difference between them.
    auto *loading = new AppButton(QStringLiteral("Record Sale"));
    loading->setLoading(true);
    column->addWidget(loading);
    column->addWidget(new AppButton(QStringLiteral("Record Sale")));
    // Seven tiles leave the last row partly filled for any column count from two to six: with five
    // columns the rows hold five and two.
    auto *grid = new ProductGrid(productGridDelegate(0.9, 160));
    const QStringList items{QStringLiteral("📦 Milo 400g"), QStringLiteral("🥤 Coke 50cl"), QStringLiteral("🍞 Bread"),
                            QStringLiteral("🧴 Lotion"), QStringLiteral("📱 Tecno Spark"), QStringLiteral("🍚 Rice 5kg"),
                            QStringLiteral("🧃 Juice")};
    for (const QString &item : items) {
        auto *tile = new QLabel(item);
        tile->setAlignment(Qt::AlignCenter);
        tile->setStyleSheet(QStringLiteral("background: white; border: 1px solid #E2E8F0; border-radius: 12px;"));
        grid->addTile(tile);
    }
    column->addWidget(grid);
    column->addWidget(new EmptyState(QStringLiteral("📦"), QStringLiteral("No products yet"),
                                     QStringLiteral("Add your first product to start selling"),
                                     QStringLiteral("Add Product"), [] {}));
    column->addStretch(1);
    return content;
}

// The window is a plain member and owns the layout and the widgets placed in it, so the whole
// screen goes when the Scene leaves its block. `window` must stay declared before `column`, whose
// initializer takes its address.
struct Scene
{
    QWidget window;
    QVBoxLayout *column = new QVBoxLayout(&window);

    Scene()
    {
        window.setObjectName(QStringLiteral("page"));
        // Lets a style sheet paint this widget's background; the object name above is what a style
        // sheet selector can match.
        window.setAttribute(Qt::WA_StyledBackground);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *scroll = new QScrollArea;
        // The page follows the size of the viewport. Without this it would keep its own size and
        // not adapt to the two window sizes.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(new DesktopMaxWidth(controlsPage(), 900));
        // The scroll area has the only stretch in this column, so it takes the height the footer
        // leaves. A page taller than the window scrolls, and the footer stays at the bottom of the
        // picture.
        column->addWidget(scroll, 1);
        auto *footer = new AppFooterNav;
        column->addWidget(footer);
        footer->setInputs({true, UserRole::owner, {QStringLiteral("services")}, false});
    }
};

} // namespace

// Each size gives six pictures: the controls, two toasts, two sheets and the confirm dialog, so a
// full run saves twelve.
class TestGallery : public QObject
{
    Q_OBJECT

private:
    // QVERIFY returns from this helper alone: a picture that can't be saved fails the test, but
    // scenes() goes on to the next one.
    void save(QWidget &window, const QString &name)
    {
        QVERIFY(shots::save(window, name));
    }

private slots:
    void initTestCase()
    {
        // Applied once, before the first widget is made.
        theme::apply(*qApp);
        // Long enough that a toast is still up when its picture is taken.
        ToastHost::setDisplayTime(60s);
    }

    void scenes_data()
    {
        // The column name has to match the variable that scenes() fetches.
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1024x700") << QSize(1024, 700);
    }

    void scenes()
    {
        QFETCH(QSize, size);
        // Becomes the end of the file name, such as "controls_1280x800", so that the two sizes do
        // not overwrite each other.
        const QString tag = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
        {
            // The block ends the scene before the next one opens, so no toast or sheet carries
            // over into a later picture.
            Scene scene;
            scene.window.resize(size);
            scene.window.show();
            // The toast comes after the window is on screen at its final size, and the picture
            // after that.
            QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
            TovraToast::show(&scene.window, QStringLiteral("Sale recorded"), ToastType::Success);
            save(scene.window, QStringLiteral("controls") + tag);
        }
        // One long and one short message, to see how the toast copes with both. The kind goes into
        // the file name, which keeps the two pictures apart.
        for (const ToastType type : {ToastType::Error, ToastType::Info}) {
            Scene scene;
            scene.window.resize(size);
            scene.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
            TovraToast::show(&scene.window,
                             type == ToastType::Error
                                 ? QStringLiteral("Not enough stock for Milo 400g: only 3 left in this location, "
                                                  "restock it or sell fewer")
                                 : QStringLiteral("Syncing in the background"),
                             type);
            save(scene.window, QStringLiteral("toast_") + TovraToast::kindName(type) + tag);
        }
        {
            Scene scene;
            scene.window.resize(size);
            scene.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
            auto *sheet = new BottomSheet(&scene.window, 0);
            auto *title = new QLabel(QStringLiteral("Change PIN"));
            title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
            auto *field = new QLineEdit;
            field->setPlaceholderText(QStringLiteral("Current PIN"));
            auto *done = new AppButton(QStringLiteral("Save"));
            sheet->contentLayout()->addWidget(title);
            sheet->contentLayout()->addWidget(field);
            sheet->contentLayout()->addWidget(done);
            sheet->setPrimaryButton(done);
            bool answered = false;
            // Comes back as soon as the sheet waits for its answer, so the picture below is taken
            // while the sheet is open.
            ignoreAnswer(sheet->open(), &answered);
            save(scene.window, QStringLiteral("sheet_content") + tag);
            sheet->finish(false);
            // The answer may arrive through the event loop, which this keeps running while it
            // checks the flag.
            QTRY_VERIFY(answered);

            auto *picker = new BottomSheet(&scene.window, 0.75);
            picker->contentLayout()->addWidget(new QLabel(QStringLiteral("Select customer")));
            picker->contentLayout()->addStretch(1);
            // Has to be reset: still true from the sheet before, it would let the next wait pass
            // at once.
            answered = false;
            ignoreAnswer(picker->open(), &answered);
            save(scene.window, QStringLiteral("sheet_share") + tag);
            picker->finish(false);
            QTRY_VERIFY(answered);

            answered = false;
            // confirmAction builds the dialog itself and hands back just a task, so the dialog is
            // looked up among the window's children to close it.
            ignoreAnswer(confirmAction(&scene.window, QStringLiteral("Void this sale?"),
                                       QStringLiteral("The items go back into stock and the sale is marked void."),
                                       QStringLiteral("Void Sale"), true),
                         &answered);
            save(scene.window, QStringLiteral("confirm") + tag);
            scene.window.findChild<ConfirmDialog *>()->finish(false);
            QTRY_VERIFY(answered);
        }
    }
};

QTEST_MAIN(TestGallery)
#include "tst_gallery.moc"
