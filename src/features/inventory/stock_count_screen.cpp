/*
 * Lets the user pick a branch, type a counted quantity per item and submit the whole count. Three
 * pieces of state carry it: m_location is the branch, m_figures holds the stock there and m_counts
 * the typed texts by item id. Changes of branch, search or shared data lead to showRows(), and
 * where the batches or the branch changed, refreshFigures() has to run first because the rows read
 * m_figures. Rows come and go with scrolling, so a count is kept in m_counts as it is typed.
 * submit() tallies m_counts, asks for confirmation, stores the count and clears the texts.
 */
#include "features/inventory/stock_count_screen.h"
#include "shared/utils/number_text.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/product_grid.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/inventory/inventory_style.h"
#include "features/inventory/stock_count_rules.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/location.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The text is passed by reference and read only before the wait. The cancel button is hidden since
// there is nothing left to decide.
QCoro::Task<> showCountComplete(QWidget *from, const QString &text)
{
    auto *dialog = new ConfirmDialog(from, QStringLiteral("Count complete"), text, QStringLiteral("Done"), false);
    dialog->setObjectName(QStringLiteral("countCompleteDialog"));
    dialog->cancelButton()->hide();
    co_await dialog->open();
    dialog->deleteLater();
}

// One shown item: its name in bold, what the branch holds under it, the
// verdict on the typed count under that, and the field the count is typed
// in. A row shows what it is given; the count lives in the screen.
class CountRow : public QFrame
{
public:
    explicit CountRow(QWidget *parent = nullptr) : QFrame(parent)
    {
        setObjectName(QStringLiteral("countRow"));
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(14, 8, 12, 8);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        // This stretch and the one after the labels keep the text centred in the row, whether or
        // not the verdict line is showing.
        text->addStretch(1);
        m_name = ui::label(QString(), QStringLiteral("countName"), this);
        m_system = ui::label(QString(), QStringLiteral("countSystem"), this);
        m_verdict = ui::label(QString(), QStringLiteral("countVerdict"), this);
        for (QLabel *label : {m_name, m_system, m_verdict}) {
            // A long name is cut at the row's edge instead of widening it.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            text->addWidget(label);
        }
        text->addStretch(1);
        line->addLayout(text, 1);
        m_field = new QLineEdit(this);
        m_field->setObjectName(QStringLiteral("countField"));
        m_field->setPlaceholderText(QStringLiteral("Count"));
        m_field->setAlignment(Qt::AlignCenter);
        m_field->setFixedWidth(inventoryStyle::countFieldWidth);
        // Only digits can be typed, so signs and decimal points never get into the field; an empty
        // field is allowed and means not counted.
        m_field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), m_field));
        line->addWidget(m_field);
    }

    QLineEdit *field() const { return m_field; }
    const QString &itemId() const { return m_itemId; }

    // Fills a new row and also brings a kept one up to date, so it has to set everything that
    // depends on the item, the figure or the count.
    void showItem(const InventoryItem &item, int system, const QString &typed)
    {
        m_itemId = item.id;
        m_systemFigure = system;
        setProperty("itemId", item.id);
        m_field->setProperty("itemId", item.id);
        m_name->setText(item.name);
        m_system->setText(QStringLiteral("System: ") + countedUnits(system, item.unit));
        // Setting the text would move the cursor to its end, so a field that already shows the
        // count is left alone; a refresh then does not disturb someone typing in it.
        if (m_field->text() != typed) {
            // The text comes from m_counts, so textChanged is held back; otherwise its handler
            // would write the same count back and update the submit button for every row filled.
            const QSignalBlocker quiet(m_field);
            m_field->setText(typed);
        }
        // Called even when the text is unchanged, because the system figure may be new and the
        // verdict depends on both.
        showVerdict(typed);
    }

    void showVerdict(const QString &typed)
    {
        const stockcount::Verdict v = stockcount::verdict(m_systemFigure, typed);
        m_verdict->setText(v.text);
        m_verdict->setVisible(!v.text.isEmpty());
        // These values have to equal the ones verdict() returns. A colour changed there alone
        // would fall through to amber here. An empty verdict ends up amber as well, but its label
        // is hidden.
        ui::setKind(m_verdict, v.colour == 0xFF059669   ? QStringLiteral("green")
                               : v.colour == 0xFFEF4444 ? QStringLiteral("red")
                                                        : QStringLiteral("amber"));
    }

private:
    QLabel *m_name;
    QLabel *m_system;
    QLabel *m_verdict;
    QLineEdit *m_field;
    QString m_itemId;
    // Kept in the row so that each keystroke can be judged without asking the screen for the
    // figure again.
    int m_systemFigure = 0;
};

} // namespace

// args.data is dereferenced at once and must not be null; the shared data has to outlive the
// screen.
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
    // A year's business counts thousands of items: the rows are made as
    // they come near the view and deleted once well away from it.
    QVBoxLayout *listColumn = nullptr;
    m_scroll = checkoutui::scrollList(QStringLiteral("countList"), 0, m_stack, &listColumn);
    m_scroll->setFocusPolicy(Qt::NoFocus); // the counts are the stops
    m_grid = new ProductGrid(rowListDelegate(inventoryStyle::countRowHeight, inventoryStyle::countRowGap),
                             listColumn->parentWidget());
    m_grid->setObjectName(QStringLiteral("countGrid"));
    // Rows far from the view are deleted along with their fields. This is why nothing may rely on
    // a row to remember its count.
    m_grid->setReleaseFarTiles(true);
    listColumn->addWidget(m_grid);
    listColumn->addStretch(1);
    // The order of these four calls sets the page numbers buildRows() uses: 0 no location, 1 no
    // items, 2 the list, 3 the branch question. The list is added without a centring wrapper, so
    // currentWidget() can be compared with m_scroll.
    m_stack->addWidget(ScreenPage::centred(m_noLocation));
    m_stack->addWidget(ScreenPage::centred(m_noItems));
    m_stack->addWidget(m_scroll);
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
    // With several branches and no effective one among them this stays empty, and the screen asks
    // for the branch before it shows rows.
    m_location = stockcount::defaultLocation(branches, m_data.effectiveLocationIdProvider());

    connect(m_search, &QLineEdit::textChanged, this, [this] {
        // A new search shows its first matches.
        showRows();
        m_scroll->verticalScrollBar()->setValue(0);
    });
    // The figures are not read again here, since a change in the locations leaves m_location as it
    // was.
    connect(&m_data.allLocationsProvider(), &SharedValue::changed, this, [this] {
        showChips();
        showRows();
    });
    connect(&m_data.scopedInventoryProvider(), &SharedValue::changed, this, &StockCountScreen::showRows);
    connect(&m_data.allBatchesProvider(), &SharedValue::changed, this, [this] {
        // The figures come first, as the rows built next take their system numbers from them.
        refreshFigures();
        showRows();
    });
    showChips();
    refreshFigures();
    showRows();
}

StockCountScreen::~StockCountScreen() = default;

const QList<RecordRef<InventoryItem>> &StockCountScreen::countableItems()
{
    // Held, the list read last cannot be freed and its block taken by a
    // new one: a list that shares it is the same list.
    const QList<InventoryItem> &items = m_data.scopedInventoryProvider().value();
    // Sharing is a quick test for an unchanged list, which spares filtering and sorting thousands
    // of items on every search keystroke.
    if (!m_countableFrom.isSharedWith(items)) {
        m_countable = stockcount::countable(items);
        m_countableFrom = items;
    }
    return m_countable;
}

void StockCountScreen::selectLocation(const QString &id)
{
    m_location = id;
    // Every chip is set, not just the new one: a click toggles only the chip it hits. Clicking the
    // selected chip switches it off, and this switches it on again.
    for (QPushButton *chip : m_chips)
        chip->setChecked(chip->property("locationId").toString() == id);
    refreshFigures();
    showRows();
}

void StockCountScreen::showChips()
{
    QLayout *layout = m_chipHost->layout();
    ui::clearLayout(layout);
    // The chips have just been taken out of the layout, so the old pointers must go before
    // selectLocation() walks this list again.
    m_chips.clear();
    const QList<Location> branches = stockcount::branches(m_data.allLocationsProvider().value());
    // With a single branch there is nothing to choose, and defaultLocation() picks it by itself.
    m_chipHost->setVisible(branches.size() >= 2);
    if (branches.size() < 2)
        return;
    for (const Location &l : branches) {
        auto *chip = new QPushButton(QStringLiteral("🏬 ") + ui::literalCaption(l.name), m_chipHost);
        chip->setObjectName(QStringLiteral("locationChip"));
        chip->setProperty("locationId", l.id);
        chip->setCheckable(true);
        // The chips are made anew each time the locations change, so the current choice has to be
        // marked again.
        chip->setChecked(m_location && *m_location == l.id);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, id = l.id] { selectLocation(id); });
        layout->addWidget(chip);
        m_chips << chip;
    }
    // The constructor gave m_chipHost a QHBoxLayout, which is what makes this cast valid; QLayout
    // itself has no addStretch().
    static_cast<QHBoxLayout *>(layout)->addStretch(1);
}

void StockCountScreen::refreshFigures()
{
    // The branch's own figures, read whatever the application is scoped to.
    m_figures.clear();
    const std::optional<Business> &business = m_data.businessProvider();
    if (!business || !m_location)
        return;
    // The figures were emptied above, so a failed read cannot leave those of the branch selected
    // before on show.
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
    m_shown = stockcount::shown(countableItems(), m_search->text());
    // The order of the tests matters: without any branch there is no question to ask, and without
    // a chosen one the item list is not judged. A search that matches nothing shows the same page
    // as having no items.
    if (branches.isEmpty())
        m_stack->setCurrentIndex(0);
    else if (!m_location)
        m_stack->setCurrentIndex(3);
    else if (m_shown.isEmpty())
        m_stack->setCurrentIndex(1);
    else
        m_stack->setCurrentIndex(2);
    if (m_stack->currentWidget() != m_scroll)
        m_shown.clear(); // no rows behind the empty state or the question
    // The keys follow m_shown, so a tile's index is also its item's index there; both callbacks
    // below and the focus code depend on that.
    QStringList keys;
    keys.reserve(m_shown.size());
    for (const RecordRef<InventoryItem> &item : std::as_const(m_shown))
        keys << item->id;
    // Made rows whose item stays are kept and shown again (the figures or
    // the counts may have changed).
    m_grid->setKeyedTiles(
        std::move(keys),
        [this](int index) -> QWidget * {
            auto *row = new CountRow;
            const InventoryItem &item = *m_shown.at(index);
            row->showItem(item, systemFigure(item.id), m_counts.value(item.id));
            // The row is the context object, so the connection ends when the grid deletes it. The
            // id is read from the row at each change instead of being captured, so it is that of
            // the item now shown. Clearing a field stores an empty text, which updateSubmit() and
            // tally() pass over.
            connect(row->field(), &QLineEdit::textChanged, row, [this, row](const QString &typed) {
                m_counts.insert(row->itemId(), typed);
                row->showVerdict(typed);
                updateSubmit();
            });
            connect(row->field(), &QLineEdit::returnPressed, row, [this] {
                // The position is looked up at the key press, because a search or refresh may have
                // moved the row since it was made. Enter in the last row does nothing.
                const int at = focusedRow();
                if (at >= 0 && at + 1 < m_shown.size())
                    focusCount(at + 1);
            });
            return row;
        },
        [this](int index, QWidget *tile) {
            const InventoryItem &item = *m_shown.at(index);
            // An item without an entry in m_counts gets an empty text, which is how the fields are
            // blanked after a submitted count.
            static_cast<CountRow *>(tile)->showItem(item, systemFigure(item.id), m_counts.value(item.id));
        });
    updateSubmit();
}

// May create the row, since one outside the view need not exist yet. Gives null for an item that
// the search or an empty page leaves out.
QWidget *StockCountScreen::rowOf(const QString &itemId)
{
    for (int i = 0; i < m_shown.size(); ++i) {
        if (m_shown.at(i)->id == itemId)
            return m_grid->ensureTile(i);
    }
    return nullptr;
}

int StockCountScreen::focusedRow() const
{
    const QWidget *focus = QApplication::focusWidget();
    // The count field is recognised by the object name CountRow gives it, and it must sit inside
    // this grid; other focused widgets give -1.
    if (!focus || focus->objectName() != QLatin1String("countField") || !m_grid->isAncestorOf(focus))
        return -1;
    // The field's parent is its CountRow, which is the tile itself. The result is used as an index
    // into m_shown.
    return int(m_grid->tiles().indexOf(focus->parentWidget()));
}

void StockCountScreen::focusCount(int index)
{
    // Asks the grid for the row first, since the next one in order may not have been made yet.
    auto *row = static_cast<CountRow *>(m_grid->ensureTile(index));
    if (!row)
        return;
    row->field()->setFocus(Qt::TabFocusReason);
    m_scroll->ensureWidgetVisible(row, 0, inventoryStyle::countRowGap);
}

// Qt's own focus chain knows only widgets that exist, and most rows may not, so Tab is steered by
// item index instead. The path is search field, first to last count, then the submit button, and
// the reverse with Shift+Tab. Whatever is not handled here goes to the base class.
bool StockCountScreen::focusNextPrevChild(bool next)
{
    const int at = focusedRow();
    if (at >= 0) {
        const int to = at + (next ? 1 : -1);
        // With 5 rows, Tab in row 3 goes to row 4; from row 4 it would be 5, which is out of range
        // and leaves the list.
        if (to >= 0 && to < m_shown.size()) {
            focusCount(to);
            return true;
        }
        if (!next) {
            m_search->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        // A hidden or disabled button cannot take the focus, so in that case the default order
        // decides.
        if (m_submit->isVisible() && m_submit->isEnabled()) {
            m_submit->setFocus(Qt::TabFocusReason);
            return true;
        }
    } else if (m_stack->currentWidget() == m_scroll && !m_shown.isEmpty()) {
        // These two cases enter the list from outside, at its first row going forward and at its
        // last going back. They apply only while the list page is showing with at least one row.
        if (next && m_search->hasFocus()) {
            focusCount(0);
            return true;
        }
        if (!next && m_submit->hasFocus()) {
            focusCount(int(m_shown.size()) - 1);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void StockCountScreen::updateSubmit()
{
    bool any = false;
    // Looks through all typed counts, including those of items the search hides, so narrowing the
    // list does not disable the button.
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
            // Business, user and location are copied because the confirmation below is awaited,
            // and the shared data or the chosen branch could change in the meantime.
            const std::optional<Business> business = m_data.businessProvider();
            const std::optional<AppUser> user = m_data.currentUserProvider();
            const std::optional<QString> location = m_location;
            if (!business || !user || !location)
                co_return;
            // Every count typed, also for items the search hides.
            const stockcount::Tally tally = stockcount::tally(countableItems(), m_counts, m_figures);
            // The button only checks for some text; a text that countOf() does not accept as a
            // number can still leave the tally empty.
            if (tally.total() == 0) {
                TovraToast::show(this, QStringLiteral("Enter at least one counted quantity first"), ToastType::Info);
                co_return;
            }
            const QString title = QStringLiteral("Submit stock count?");
            const QString message = stockcount::confirmText(tally);
            const QString confirm = QStringLiteral("Submit");
            const bool yes = co_await confirmAction(this, title, message, confirm);
            // The screen may have been destroyed while the dialog was open. self is tested first,
            // and no member may be touched before that.
            if (!self || !yes)
                co_return;
            m_submit->setText(QStringLiteral("Submitting..."));
            AppDatabase::StockCountOutcome outcome;
            try {
                // The store receives every counted item, matching ones included, not just the
                // corrections. The numbers reported at the end come from its outcome and not from
                // the tally made before the dialog.
                outcome = m_data.store().submitStockCount(user->id, user->name, business->id, *location, tally.counted);
            } catch (...) {
                // The counts stay for another try.
                m_submit->setText(QStringLiteral("Submit Count"));
                // Passed on to runAction() once the caption is back; m_counts has not been touched
                // at this point.
                throw;
            }
            m_submit->setText(QStringLiteral("Submit Count"));
            // The action goes on until the result dialog is closed, so the button is returned to
            // its normal state here and not at the end.
            m_submit->setLoading(false);
            // Cleared before showRows(), which copies these texts into the fields; the figures are
            // read again in between so the rows show the stock after the count.
            m_counts.clear();
            m_data.refreshChanged();
            refreshFigures();
            showRows();
            const QString result = stockcount::resultText(outcome.matched, outcome.counted());
            // No member is used after this wait, so self is not tested a second time.
            co_await showCountComplete(this, result);
        },
        m_submit);
}
