#include "features/inventory/stock_count_screen.h"
#include "shared/utils/number_text.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/inventory/inventory_style.h"
#include "features/inventory/stock_count_rules.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/location.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QCoro::Task<> showCountComplete(QWidget *from, const QString &text)
{
    auto *dialog = new ConfirmDialog(from, QStringLiteral("Count complete"), text, QStringLiteral("Done"), false);
    dialog->setObjectName(QStringLiteral("countCompleteDialog"));
    dialog->cancelButton()->hide();
    co_await dialog->open();
    dialog->deleteLater();
}

} // namespace

StockCountScreen::StockCountScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_args(args), m_data(*args.data)
{
    setObjectName(QStringLiteral("stockCountScreen"));
    setAttribute(Qt::WA_StyledBackground);
    auto *page = new ScreenPage(QStringLiteral("Stock Count"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });

    auto *inner = new QWidget;
    inner->setProperty("styleScope", QStringLiteral("inventory"));
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    m_chipHost = new QWidget(inner);
    auto *chips = new QHBoxLayout(m_chipHost);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    column->addWidget(m_chipHost);
    m_search = checkoutui::searchField(QStringLiteral("countSearch"), QStringLiteral("Search item..."), inner);
    column->addWidget(m_search);

    m_stack = new QStackedWidget(inner);
    m_noLocation = new EmptyState(QStringLiteral("📍"), QStringLiteral("No location to count"),
                                  QStringLiteral("Add a branch location before running a stock count."));
    m_noItems = new EmptyState(QStringLiteral("📦"), QStringLiteral("No items to count"),
                               QStringLiteral("Serialized and raw-material items are counted elsewhere."));
    // With several branches and none in scope, which one is asked first:
    // rows without a branch would read "System: 0" throughout.
    auto *chooseBranch = new EmptyState(QStringLiteral("🏬"), QStringLiteral("Which branch are you counting?"),
                                        QStringLiteral("Choose it above to see what the system holds there."));
    chooseBranch->setObjectName(QStringLiteral("countChooseBranch"));
    QScrollArea *scroll = checkoutui::scrollList(QStringLiteral("countList"), 8, m_stack, &m_rows);
    m_stack->addWidget(ScreenPage::centred(m_noLocation));
    m_stack->addWidget(ScreenPage::centred(m_noItems));
    m_stack->addWidget(scroll);
    m_stack->addWidget(ScreenPage::centred(chooseBranch));
    column->addWidget(m_stack, 1);

    m_submit = new AppButton(QStringLiteral("Submit Count"), AppButtonVariant::primary, inner);
    m_submit->setObjectName(QStringLiteral("countSubmit"));
    connect(m_submit, &QPushButton::clicked, this, &StockCountScreen::submit);
    column->addWidget(m_submit);

    page->setBody(new DesktopMaxWidth(inner, inventoryStyle::countMaxWidth));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    // The default branch, settled once.
    const QList<Location> branches = stockcount::branches(m_data.allLocationsProvider().value());
    m_location = stockcount::defaultLocation(branches, m_data.effectiveLocationIdProvider());

    connect(m_search, &QLineEdit::textChanged, this, &StockCountScreen::showRows);
    connect(&m_data.allLocationsProvider(), &SharedValue::changed, this, [this] {
        showChips();
        showRows();
    });
    connect(&m_data.scopedInventoryProvider(), &SharedValue::changed, this, &StockCountScreen::showRows);
    connect(&m_data.allBatchesProvider(), &SharedValue::changed, this, [this] {
        refreshFigures();
        showRows();
    });
    showChips();
    refreshFigures();
    showRows();
}

QList<InventoryItem> StockCountScreen::countableItems() const
{
    return stockcount::countable(m_data.scopedInventoryProvider().value());
}

void StockCountScreen::selectLocation(const QString &id)
{
    m_location = id;
    for (QPushButton *chip : m_chips)
        chip->setChecked(chip->property("locationId").toString() == id);
    refreshFigures();
    showRows();
}

void StockCountScreen::showChips()
{
    QLayout *layout = m_chipHost->layout();
    ui::clearLayout(layout);
    m_chips.clear();
    const QList<Location> branches = stockcount::branches(m_data.allLocationsProvider().value());
    m_chipHost->setVisible(branches.size() >= 2);
    if (branches.size() < 2)
        return;
    for (const Location &l : branches) {
        auto *chip = new QPushButton(QStringLiteral("🏬 ") + l.name, m_chipHost);
        chip->setObjectName(QStringLiteral("locationChip"));
        chip->setProperty("locationId", l.id);
        chip->setCheckable(true);
        chip->setChecked(m_location && *m_location == l.id);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, id = l.id] { selectLocation(id); });
        layout->addWidget(chip);
        m_chips << chip;
    }
    static_cast<QHBoxLayout *>(layout)->addStretch(1);
}

void StockCountScreen::refreshFigures()
{
    // The branch's own figures, read whatever the application is scoped to.
    m_figures.clear();
    const std::optional<Business> &business = m_data.businessProvider();
    if (!business || !m_location)
        return;
    try {
        m_figures = stockcount::figuresAt(m_data.store().getAllBatches(business->id), m_location);
    } catch (const std::exception &error) {
        TovraToast::show(this, QStringLiteral("The stock figures could not be read: ") + QString::fromUtf8(error.what()),
                         ToastType::Error);
    }
}

void StockCountScreen::showRows()
{
    m_rebuild.run([this] { buildRows(); });
}

void StockCountScreen::buildRows()
{
    const QList<Location> branches = stockcount::branches(m_data.allLocationsProvider().value());
    const QList<InventoryItem> shown = stockcount::shown(countableItems(), m_search->text());
    ui::clearLayout(m_rows);
    if (branches.isEmpty())
        m_stack->setCurrentIndex(0);
    else if (!m_location)
        m_stack->setCurrentIndex(3);
    else if (shown.isEmpty())
        m_stack->setCurrentIndex(1);
    else
        m_stack->setCurrentIndex(2);
    QWidget *host = m_rows->parentWidget();
    for (const InventoryItem &item : shown) {
        const int system = systemFigure(item.id);
        auto *row = new QFrame(host);
        row->setObjectName(QStringLiteral("countRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(14, 10, 12, 10);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(ui::label(item.name, QStringLiteral("countName"), row));
        text->addWidget(ui::label(QStringLiteral("System: ") + countedUnits(system, item.unit),
                                  QStringLiteral("countSystem"), row));
        auto *verdict = ui::label(QString(), QStringLiteral("countVerdict"), row);
        text->addWidget(verdict);
        line->addLayout(text, 1);
        auto *field = new QLineEdit(m_counts.value(item.id), row);
        field->setObjectName(QStringLiteral("countField"));
        field->setProperty("itemId", item.id);
        field->setPlaceholderText(QStringLiteral("Count"));
        field->setAlignment(Qt::AlignCenter);
        field->setFixedWidth(inventoryStyle::countFieldWidth);
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), field));
        line->addWidget(field);
        auto showVerdict = [verdict, system](const QString &typed) {
            const stockcount::Verdict v = stockcount::verdict(system, typed);
            verdict->setText(v.text);
            verdict->setVisible(!v.text.isEmpty());
            ui::setKind(verdict, v.colour == 0xFF059669 ? QStringLiteral("green")
                                 : v.colour == 0xFFEF4444 ? QStringLiteral("red")
                                                          : QStringLiteral("amber"));
        };
        showVerdict(field->text());
        connect(field, &QLineEdit::textChanged, this, [this, id = item.id, showVerdict](const QString &typed) {
            m_counts.insert(id, typed);
            showVerdict(typed);
            updateSubmit();
        });
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);
    updateSubmit();
}

void StockCountScreen::updateSubmit()
{
    bool any = false;
    for (const QString &typed : std::as_const(m_counts)) {
        if (!typed.trimmed().isEmpty())
            any = true;
    }
    m_submit->setVisible(m_location.has_value());
    m_submit->setEnabled(any);
}

void StockCountScreen::submit()
{
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            const std::optional<Business> business = m_data.businessProvider();
            const std::optional<AppUser> user = m_data.currentUserProvider();
            const std::optional<QString> location = m_location;
            if (!business || !user || !location)
                co_return;
            // Every count typed, also for items the search hides.
            const stockcount::Tally tally = stockcount::tally(countableItems(), m_counts, m_figures);
            if (tally.total() == 0) {
                TovraToast::show(this, QStringLiteral("Enter at least one counted quantity first"), ToastType::Info);
                co_return;
            }
            const QString title = QStringLiteral("Submit stock count?");
            const QString message = stockcount::confirmText(tally);
            const QString confirm = QStringLiteral("Submit");
            const bool yes = co_await confirmAction(this, title, message, confirm);
            if (!self || !yes)
                co_return;
            m_submit->setText(QStringLiteral("Submitting..."));
            AppDatabase::StockCountOutcome outcome;
            try {
                outcome = m_data.store().submitStockCount(user->id, user->name, business->id, *location, tally.counted);
            } catch (...) {
                // The counts stay for another try.
                m_submit->setText(QStringLiteral("Submit Count"));
                throw;
            }
            m_submit->setText(QStringLiteral("Submit Count"));
            m_submit->setLoading(false);
            m_counts.clear();
            m_data.refreshChanged();
            refreshFigures();
            showRows();
            const QString result = stockcount::resultText(outcome.matched, outcome.counted());
            co_await showCountComplete(this, result);
        },
        m_submit);
}
