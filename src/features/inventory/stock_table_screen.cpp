/*
 * Shows the products as a read-only table with a name search, a summary line and a CSV export.
 * What the reader holds arrives through rebuild, which hands it to the model, while typing goes to
 * setSearch; both paths end in showRows, which picks the page and the summary from what the model
 * now lists. The model keeps the products in m_all and the listed ones in m_shown, as rising
 * positions into m_all, so m_all must not be replaced without working out m_shown again. A search
 * or a refresh first works out where each old row goes, then leaves the switch to relist. The
 * export takes the rows listed when it starts.
 */
#include "features/inventory/stock_table_screen.h"

#include <QCoro/QCoroTask>

#include "core/providers/shared_data.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/inventory/inventory_export.h"
#include "features/inventory/inventory_style.h"
#include "features/inventory/stock_reader.h"
#include "features/inventory/catalogue_rules.h"
#include "features/inventory/stock_rules.h"
#include "features/sales/sales_list_parts.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/utils/helpers.h"

#include <QAction>
#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The order must match headings(), since these values index both. The two owner columns stay last,
// so leaving them out does not renumber the others.
enum Column { cName, cCategory, cBrand, cSize, cColor, cBarcode, cCarton, cQty, cUnit, cSelling, cCost, cMargin };

// Used for cells and headings alike, so a figure and its heading line up. Barcodes stay on the
// left, as text.
bool isNumeric(int column)
{
    return column == cCarton || column == cQty || column == cSelling || column == cCost || column == cMargin;
}

} // namespace

// --- StockTableModel ---

QStringList StockTableModel::headings(bool owner)
{
    QStringList out{QStringLiteral("Product"), QStringLiteral("Category"),      QStringLiteral("Brand"),
                    QStringLiteral("Size"),    QStringLiteral("Color"),         QStringLiteral("Barcode"),
                    QStringLiteral("Pieces/Carton"), QStringLiteral("Qty"),    QStringLiteral("Unit"),
                    QStringLiteral("Selling Price")};
    if (owner)
        out << QStringLiteral("Cost Price") << QStringLiteral("Margin");
    return out;
}

// Takes a fresh product list under the current search. A change of owner needs a reset because the
// column count changes; otherwise rows are matched by id, so the current cell stays on its product
// even when the products come in another order.
void StockTableModel::setItems(QList<RecordRef<InventoryItem>> products, bool owner)
{
    if (owner != m_owner || m_all.isEmpty()) {
        // Other columns, or nothing listed yet: nothing to keep.
        beginResetModel();
        m_all = std::move(products);
        m_owner = owner;
        m_shown = matching(m_all);
        endResetModel();
        return;
    }
    // Rows follow their products by id.
    QList<int> next = matching(products);
    // Maps a product id to its row in the new listing. Should an id occur twice, the later row
    // wins.
    QHash<QString, int> rowOfId;
    rowOfId.reserve(next.size());
    for (int row = 0; row < next.size(); ++row)
        rowOfId.insert(products.at(next.at(row))->id, row);
    // Must be filled before relist, because at() still reads the old products here. A product that
    // is gone, or no longer matches the search, keeps -1.
    QList<int> rowAfter(m_shown.size(), -1);
    for (int row = 0; row < m_shown.size(); ++row)
        rowAfter[row] = rowOfId.value(at(row).id, -1);
    // The products go along by pointer so that relist can swap them in together with the rows,
    // between the layout signals.
    relist(std::move(next), rowAfter, &products);
    // The figures of kept rows may have changed.
    if (!m_shown.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_shown.size()) - 1, columnCount() - 1));
}

// Narrows or widens the listing over the same m_all, so positions can be compared directly and no
// id lookup is needed.
void StockTableModel::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    QList<int> next = matching(m_all);
    // Both lists go up through the same products: one walk pairs them.
    QList<int> rowAfter(m_shown.size(), -1);
    // With old positions 0, 2, 5 and new ones 2, 3, 5, rowAfter becomes -1, 0, 2. `to` never moves
    // back, so the walk is linear in the two lengths.
    for (int row = 0, to = 0; row < m_shown.size(); ++row) {
        while (to < next.size() && next.at(to) < m_shown.at(row))
            ++to;
        if (to < next.size() && next.at(to) == m_shown.at(row))
            rowAfter[row] = to;
    }
    relist(std::move(next), rowAfter);
}

// Returns positions in `all`, not products, in rising order; the walk in setSearch depends on that
// order. It takes the list as an argument so that setItems can filter the new products while m_all
// still holds the old ones.
QList<int> StockTableModel::matching(const QList<RecordRef<InventoryItem>> &all) const
{
    QList<int> out;
    out.reserve(all.size());
    for (int i = 0; i < all.size(); ++i) {
        if (catalogue::nameMatches(all.at(i)->name, m_search))
            out.append(i);
    }
    return out;
}

// Switches to the rows in `next`. rowAfter has one entry per old row, giving its new row or -1
// when it goes; `all`, when given, replaces the products that the positions in `next` refer to.
void StockTableModel::relist(QList<int> next, const QList<int> &rowAfter, QList<RecordRef<InventoryItem>> *all)
{
    // With nothing listed, for example after a search without a match, there are no old rows to
    // move and a plain insert will do. The products are still replaced when `next` is empty too,
    // or a later search would run over the old ones.
    if (m_shown.isEmpty()) {
        if (all)
            m_all = std::move(*all);
        if (next.isEmpty())
            return;
        beginInsertRows({}, 0, int(next.size()) - 1);
        m_shown = std::move(next);
        endInsertRows();
        return;
    }
    // One layout change, whatever the runs of rows that come and go (one
    // removal or insert per run would shift the rows below each run once
    // per run); the persistent indexes (the current cell) follow their rows.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    if (all)
        m_all = std::move(*all);
    // Replaced before the loop below, because index() has to see the new row count; the persistent
    // indexes still carry their old rows, which is what rowAfter is keyed by.
    m_shown = std::move(next);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &old : from) {
        const int row = rowAfter.value(old.row(), -1);
        // An invalid index tells Qt that the row is gone. `to` needs one entry for each in `from`,
        // in the same order.
        to.append(row >= 0 ? index(row, old.column()) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Copies the listed products in table order, so the result stays as it was when the model changes
// later.
QList<InventoryItem> StockTableModel::rows() const
{
    QList<InventoryItem> out;
    out.reserve(m_shown.size());
    for (int position : m_shown)
        out.append(*m_all.at(position));
    return out;
}

QString StockTableModel::summary() const
{
    int out = 0;
    int low = 0;
    for (int position : m_shown) {
        const stockrules::StockLevel level = stockrules::stockLevel(*m_all.at(position));
        // Each comparison adds 0 or 1. A product has one level, so it counts as out or low, not
        // both; the totals cover the listed rows, not the whole stock.
        out += level == stockrules::StockLevel::out;
        low += level == stockrules::StockLevel::low;
    }
    return stockrules::tableSummary(int(m_shown.size()), out, low);
}

int StockTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int StockTableModel::columnCount(const QModelIndex &parent) const
{
    // Twelve columns with cost and margin for the owner, ten otherwise. It must agree with the
    // length of headings().
    return parent.isValid() ? 0 : (m_owner ? 12 : 10);
}

QVariant StockTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const InventoryItem &item = at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case cName:
            return item.name;
        case cCategory:
            return item.category;
        case cBrand:
            return item.brand;
        case cSize:
            return item.size;
        case cColor:
            return item.color;
        case cBarcode:
            return item.barcode;
        case cCarton:
            // Below 2 the cell stays blank: 1 piece per carton shows nothing, 12 shows "12".
            return item.piecesPerCarton < 2 ? QString() : QString::number(item.piecesPerCarton);
        case cQty:
            return QString::number(item.qty);
        case cUnit:
            return item.unit;
        case cSelling:
            return formatNaira(item.sellingPrice);
        case cCost:
            return formatNaira(item.costPrice);
        case cMargin:
            return QString::number(item.marginPercent()) + QLatin1Char('%');
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (isNumeric(column) ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::FontRole:
        if (column == cName || column == cQty) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ForegroundRole:
        if (column == cQty) {
            // The same stockLevel call as in summary(), so the coloured quantities agree with the
            // counts under the table.
            const stockrules::StockLevel level = stockrules::stockLevel(item);
            return QColor::fromRgba(level == stockrules::StockLevel::out   ? inventoryStyle::outText
                                    : level == stockrules::StockLevel::low ? inventoryStyle::lowText
                                                                           : inventoryStyle::qtyPlain);
        }
        return {};
    default:
        return {};
    }
}

QVariant StockTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return headings(m_owner).value(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (isNumeric(section) ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

// --- StockTableScreen ---

StockTableScreen::StockTableScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_args(args), m_data(*args.data), m_reader(new StockReader(*args.data, this))
{
    m_page = new ScreenPage(QStringLiteral("Stock / Inventory"), this);
    m_page->setBackVisible(true);
    connect(m_page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });
    m_exportAction = m_page->addBarAction(QStringLiteral("exportAction"), QStringLiteral("⬇️ CSV"),
                                          QStringLiteral("Export the listed products as a CSV file"));
    connect(m_exportAction, &QAction::triggered, this, &StockTableScreen::exportRows);

    m_model = new StockTableModel(this);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("stockTableColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);
    m_searchField = checkoutui::searchField(QStringLiteral("stockTableSearch"), QStringLiteral("Search product…"), column);
    // The keyboard the screen gets on opening goes to the search.
    setFocusProxy(m_searchField);
    // The model is filtered first, since showRows goes by its row count.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model->setSearch(text);
        showRows();
    });
    layout->addWidget(m_searchField);

    // showRows picks the first two pages by index, so the table must be added first and the empty
    // state second.
    m_body = new QStackedWidget(column);
    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("stockTable"));
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(36);
    m_table->horizontalHeader()->setDefaultSectionSize(120);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    const auto widenName = [this] { m_table->horizontalHeader()->resizeSection(cName, 200); };
    widenName();
    // A reset puts the sections back to the default width of 120, so the name column is widened
    // again. Connected after setModel, so it runs once the header has handled the reset itself.
    connect(m_model, &QAbstractItemModel::modelReset, this, widenName);
    m_body->addWidget(m_table);
    auto *empty = new EmptyState(QStringLiteral("📦"), QStringLiteral("No products found"),
                                 QStringLiteral("Try a different search."));
    empty->setObjectName(QStringLiteral("stockTableEmpty"));
    m_body->addWidget(ScreenPage::centred(empty));
    m_loading = ui::label(QStringLiteral("Loading…"), QStringLiteral("summaryLine"));
    m_loading->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_loading);
    m_body->setCurrentWidget(m_loading);
    layout->addWidget(m_body, 1);
    m_summary = ui::label(QString(), QStringLiteral("summaryLine"), column);
    m_summary->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_summary);

    m_page->setBody(column);
    m_page->showFooter(m_data, args.router);
    makePageLayout(this)->addWidget(m_page);

    connect(m_reader, &StockReader::changed, this, &StockTableScreen::rebuild);
    connect(&m_data, &SharedData::currentUserChanged, this, &StockTableScreen::rebuild);
    // Comes last, when the widgets exist and the reader's signal is connected, so that rebuild can
    // run on its result.
    m_reader->reload();
}

void StockTableScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_reader->reloadIfChanged();
}

// isVisible() is also false while the screen itself is not shown, so the text is empty then as
// well.
QString StockTableScreen::summary() const
{
    return m_summary->isVisible() ? m_summary->text() : QString();
}

void StockTableScreen::rebuild()
{
    if (m_reader->hasValue()) {
        const auto &user = m_data.currentUserProvider();
        // Without a current user the owner columns stay out; currentUserChanged runs this again,
        // and a changed answer makes the model reset its columns.
        const bool owner = user && user->role == UserRole::owner;
        m_model->setItems(stockrules::tableRows(m_reader->view().scoped, QString()), owner);
    }
    showRows();
}

void StockTableScreen::showRows()
{
    // A failure is shown only while there is nothing to list. Once the reader has a value, the
    // table stays up whatever failure() says.
    if (!m_reader->hasValue()) {
        if (!m_reader->failure().isEmpty())
            m_loading->setText(QStringLiteral("The stock could not be read: ") + m_reader->failure());
        m_body->setCurrentWidget(m_loading);
        m_summary->hide();
        return;
    }
    const bool none = m_model->rowCount() == 0;
    m_body->setCurrentIndex(none ? 1 : 0);
    m_summary->setVisible(!none);
    m_summary->setText(m_model->summary());
}

void StockTableScreen::exportRows()
{
    // The name and the rows are copied before the wait, so a search or refresh during the export
    // does not alter what is written.
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const auto &business = m_data.businessProvider();
        const QString name = business ? business->name : QString();
        try {
            const QList<InventoryItem> rows = m_model->rows();
            const QString path = co_await inventoryexport::exportInventoryCsv(this, rows, name);
            // The screen may have been destroyed during the wait, so `self` is checked before any
            // member is used. An empty path ends the action without a message and without the
            // refresh below.
            if (!self || path.isEmpty())
                co_return;
            TovraToast::show(this, QStringLiteral("Exported ") + QString::number(m_model->rowCount())
                                       + QStringLiteral(" products."),
                             ToastType::Success);
        } catch (...) {
            if (self)
                TovraToast::show(this, QStringLiteral("Failed."), ToastType::Error);
        }
        // Reached after a failure too, as the catch block does not return.
        if (self)
            m_data.refreshChanged();
    });
}
