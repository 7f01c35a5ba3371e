/*
 * Builds two pages: a pipeline of five stage cards with live figures, and a produce page that
 * pairs the finished products with the run history. The pipeline reads the shared providers and
 * the store's production batches, works out one set of figures and writes each into its card; a
 * provider change, or a refresh that touched the batches, runs that again. A tap on a card opens a
 * page of this area or goes through the router. The produce page copies the finished products into
 * a list model and hands taps to the produce sheet. Both pages keep a reference to the shared
 * data, which has to outlive them.
 */
#include "features/production/production_screen.h"
#include "shared/utils/number_text.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/card_list.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/ui_helpers.h"
#include "features/production/produce_sheets.h"
#include "features/production/production_history.h"
#include "features/production/production_pages.h"
#include "features/production/production_parts.h"
#include "features/production/production_rules.h"
#include "features/production/production_style.h"
#include "shared/models/business.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/production_batch.h"
#include "shared/models/sale.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

// --- a pipeline card ---------------------------------------------------------------------

PipelineCard::PipelineCard(const QString &name, const QString &emoji, const QString &title, const QString &subtitle,
                           QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("pipelineCard"));
    // On the card itself this property is the key that ProductionScreen::card() searches by.
    setProperty("stage", name);
    setAccessibleName(title);
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    // Lets the card take focus by Tab as well as by click; without focus keyPressEvent would get
    // no Enter or Space.
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto *tile = ui::label(emoji, QStringLiteral("pipelineEmoji"), this);
    tile->setFixedSize(48, 48);
    tile->setAlignment(Qt::AlignCenter);
    // The tint rules match the property on the label itself, not on the card around it, so the
    // tile and the caption each carry their own copy.
    tile->setProperty("stage", name);
    row->addWidget(tile);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *caption = ui::label(title, QStringLiteral("pipelineTitle"), this);
    caption->setProperty("stage", name);
    text->addWidget(caption);
    // Starts blank: the card knows no numbers, and the screen fills them in through setFigure.
    m_figure = ui::label(QString(), QStringLiteral("pipelineFigure"), this);
    text->addWidget(m_figure);
    auto *sub = ui::label(subtitle, QStringLiteral("pipelineSubtitle"), this);
    sub->setWordWrap(true);
    text->addWidget(sub);
    row->addLayout(text, 1);
    row->addWidget(ui::label(QStringLiteral("›"), QStringLiteral("pipelineChevron"), this));
}

void PipelineCard::setFigure(const QString &figure)
{
    m_figure->setText(figure);
}

QString PipelineCard::figure() const
{
    return m_figure->text();
}

void PipelineCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that took the press even when the pointer has left it, so
    // the position check lets a user cancel a tap by dragging off the card.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    // The slots of tapped() have already run here, so a slot must not delete the card directly:
    // this call still uses it.
    QFrame::mouseReleaseEvent(event);
}

void PipelineCard::keyPressEvent(QKeyEvent *event)
{
    // Return is the main key and Enter the one on the keypad. These keys end here; others go on to
    // the base class, so Tab and shortcuts keep working.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit tapped();
        return;
    }
    QFrame::keyPressEvent(event);
}

// --- the pipeline ------------------------------------------------------------------------

ProductionScreen::ProductionScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_args(args), m_data(*args.data)
{
    setObjectName(QStringLiteral("productionScreen"));
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("prScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *column = new QWidget(scroll);
    column->setObjectName(QStringLiteral("prColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 24);
    layout->setSpacing(6);
    scroll->setWidget(column);

    // The name ties a stage together: the tap branches below, the lookups in showFigures and the
    // tints in the style rules spell it the same way, so a rename has to reach all of them. The
    // order of the array is the order on the screen.
    struct Stage
    {
        const char *name;
        QString emoji, title, subtitle;
        // The word between this card and the next, such as "supplies" between suppliers and raw
        // materials. It is empty on the last stage, which therefore gets no arrow.
        QString arrow;
    };
    const Stage stages[] = {
        {"suppliers", QStringLiteral("🚚"), QStringLiteral("SUPPLIERS"), QStringLiteral("Who you buy raw materials from."),
         QStringLiteral("supplies")},
        {"materials", QStringLiteral("📥"), QStringLiteral("RAW MATERIALS"),
         QStringLiteral("What you buy in — click to receive stock or check levels."),
         QStringLiteral("used in")},
        {"produce", QStringLiteral("⚙️"), QStringLiteral("PRODUCE"), QStringLiteral("Turn raw materials into finished products."),
         QStringLiteral("creates")},
        {"finished", QStringLiteral("🏭"), QStringLiteral("FINISHED PRODUCTS"),
         QStringLiteral("What production makes — managed in Stock."),
         QStringLiteral("sold via")},
        {"sales", QStringLiteral("🛒"), QStringLiteral("SALES (THIS WEEK)"),
         QStringLiteral("What finished products turn into — full sales log."), QString()},
    };
    for (const Stage &stage : stages) {
        auto *card = new PipelineCard(QLatin1String(stage.name), stage.emoji, stage.title, stage.subtitle, column);
        layout->addWidget(card);
        // The tap handler needs its own copy, because the stages array is gone once the
        // constructor returns.
        const QString name = QLatin1String(stage.name);
        connect(card, &PipelineCard::tapped, this, [this, name] {
            runAction(this, [this, name](QPointer<QWidget>) -> QCoro::Task<> {
                if (name == u"suppliers") {
                    co_await production::openSuppliers(this, m_args);
                } else if (name == u"materials") {
                    co_await production::openRawMaterials(this, m_args);
                } else if (name == u"produce") {
                    co_await Router::openPage(this, new ProduceScreen(m_data));
                } else if (Router *router = m_args.router ? m_args.router : Router::of(this)) {
                    // Two stages are left here, finished and sales, and both live outside this
                    // area. The router from the arguments is preferred, then the one found from
                    // this widget; with neither, the tap does nothing. Stock is reached with go
                    // and the sales book with push.
                    if (name == u"finished")
                        router->go(QStringLiteral("/stock"));
                    else
                        router->push(QStringLiteral("/sales-book"));
                }
            });
        });
        if (!stage.arrow.isEmpty())
            layout->addWidget(ui::label(QStringLiteral("↓  ") + stage.arrow, QStringLiteral("pipelineArrow"), column));
    }
    layout->addStretch(1);

    prodparts::page(this, QStringLiteral("Manufacturing / Production"), m_data, scroll);

    // The explicit element type turns the addresses of the four providers into one base pointer,
    // so a single loop can connect them. Production runs are not among them and need the check
    // below.
    for (SharedValue *list : std::initializer_list<SharedValue *>{
             &m_data.suppliersProvider(), &m_data.rawMaterialsProvider(), &m_data.finishedProductsProvider(),
             &m_data.salesProvider()}) {
        connect(list, &SharedValue::changed, this, &ProductionScreen::showFigures);
    }
    // Runs are read straight from the store, so no provider announces them. Each refresh asks
    // which tables changed since the counter saved at the last read, and a "*" entry counts as a
    // change to the runs too. A refresh that touched only other tables costs no new query here.
    connect(&m_data, &SharedData::refreshed, this, [this] {
        const QStringList written = m_data.store().tablesChangedSince(m_runsReadAt);
        if (written.contains(QStringLiteral("production_batches")) || written.contains(QStringLiteral("*")))
            showFigures();
    });
    // Has to follow the loop above, since showFigures looks up all five cards.
    showFigures();
}

// Searches the child widgets on each call, so it finds a card only after the constructor has made
// it. An unknown name gives null.
PipelineCard *ProductionScreen::card(const QString &name) const
{
    for (PipelineCard *c : findChildren<PipelineCard *>()) {
        if (c->property("stage").toString() == name)
            return c;
    }
    return nullptr;
}

// Recomputes all five figures together from one reading of the data. A source that cannot be read
// counts as empty, so a failure in the sales, for example, still lets the supplier and material
// cards be filled.
void ProductionScreen::showFigures()
{
    const DateTime now = nowLocal();
    QList<ProductionBatch> runs;
    // Taken before the query on purpose: a write that lands between the two is then newer than the
    // counter and triggers another read at the next refresh. Taken afterwards, it could be missed.
    m_runsReadAt = m_data.store().changeCounter();
    // With no business, or when the query throws, runs stays empty and the remaining figures are
    // still drawn.
    try {
        // The second query is there for old pending runs: one that has waited 20 days lies outside
        // the eight-day window and arrives only that way. A run from yesterday that is still
        // pending fits both queries, which is why the two lists are merged and not just joined end
        // to end.
        if (const auto &business = m_data.businessProvider()) {
            // The week's runs and every run still waiting, not the whole history.
            runs = production::mergedRuns(m_data.store().getProductionBatches(business->id, now.addDays(-8), now),
                                          m_data.store().getPendingProductionBatches(business->id));
        }
    } catch (...) {
    }
    // Gives a copy of a provider's value, or a default-built one of the same type when value()
    // throws. The decay strips any reference, so both returns agree on the lambda's type.
    const auto valueOf = [](auto &list) {
        try {
            return list.value();
        } catch (...) {
            return std::decay_t<decltype(list.value())>();
        }
    };
    // Uses the same now as the query above, so the figures and the window of runs are measured
    // from one instant.
    const production::PipelineFigures f = production::pipelineFigures(
        int(valueOf(m_data.suppliersProvider()).size()), valueOf(m_data.rawMaterialsProvider()),
        valueOf(m_data.finishedProductsProvider()), runs, valueOf(m_data.salesProvider()), now);
    // The result of card() is used without a null check, so each name here must be one of the
    // constructor's stages.
    card(QStringLiteral("suppliers"))->setFigure(production::suppliersFigure(f));
    card(QStringLiteral("materials"))->setFigure(production::materialsFigure(f));
    card(QStringLiteral("produce"))->setFigure(production::produceFigure(f));
    card(QStringLiteral("finished"))->setFigure(production::finishedFigure(f));
    card(QStringLiteral("sales"))->setFigure(production::salesFigure(f));
}

// --- the produce page ----------------------------------------------------------------------

ProduceScreen::ProduceScreen(SharedData &data, QWidget *parent) : QWidget(parent), m_data(data)
{
    setObjectName(QStringLiteral("produceScreen"));
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("prColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(12);
    m_tabs = new SegmentToggle({QStringLiteral("Produce"), QStringLiteral("History")}, QStringLiteral("Produce"), column);
    m_tabs->setObjectName(QStringLiteral("produceTabs"));
    layout->addWidget(m_tabs);
    // Page order matters: the Produce tab is added first and gets index 0, the history second and
    // gets index 1, which selectTab relies on.
    m_stack = new QStackedWidget(column);
    layout->addWidget(m_stack, 1);

    // The Produce tab.
    auto *produceTab = new QWidget(m_stack);
    auto *tabLayout = new QVBoxLayout(produceTab);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->setSpacing(10);
    auto *tile = new QPushButton(QStringLiteral("＋  New Finished Product"), produceTab);
    tile->setObjectName(QStringLiteral("newProductTile"));
    tile->setCursor(Qt::PointingHandCursor);
    tabLayout->addWidget(tile);
    // Rows are identified by item id, so two products with the same name stay apart. The model
    // itself offers only the name, under the display role; the rest of a card's text comes from
    // the builder below.
    m_model = new KeyedListModel<InventoryItem>([](const InventoryItem &i) { return i.id; },
                                                [](const InventoryItem &i, int role) -> QVariant {
                                                    return role == Qt::DisplayRole ? QVariant(i.name) : QVariant();
                                                },
                                                {}, this);
    // Looks the item up by row whenever a card is built, so the model must already hold the new
    // rows when refreshCards is called.
    m_list = new CardList(QStringLiteral("finishedProductList"), m_model, [this](const QModelIndex &index) {
        const InventoryItem &item = m_model->at(index.row());
        CardContent card;
        card.lines.append({item.name, 15, theme::text, 100, true, false, false});
        card.lines.append({countedUnits(item.qty, item.unit) + QStringLiteral(" in stock"), 12,
                           theme::slate});
        card.pill = CardPill{QStringLiteral("Produce"), productionStyle::pendingPill, theme::accent};
        return card;
    });
    auto *empty = new EmptyState(QStringLiteral("🏭"), QStringLiteral("No finished products yet"),
                                 QStringLiteral("Click \"New Finished Product\" above to add one — with stock and price if "
                                                "you already have them, or produce it now."));
    empty->setObjectName(QStringLiteral("finishedEmpty"));
    m_state = new ListStateView(m_list, empty);
    // Retry invalidates the inventory provider, not the finished products one this list reads. The
    // list is redrawn through the changed connection below.
    connect(m_state, &ListStateView::retryRequested, this, [this] { m_data.inventoryProvider().invalidate(); });
    tabLayout->addWidget(m_state, 1);
    m_stack->addWidget(produceTab);

    m_history = new ProductionHistoryList(m_data, m_stack);
    m_stack->addWidget(m_history);

    prodparts::page(this, QStringLiteral("Produce"), m_data, column);

    connect(m_tabs, &SegmentToggle::changed, this, &ProduceScreen::selectTab);
    connect(tile, &QPushButton::clicked, this, &ProduceScreen::newProduct);
    connect(m_list, &CardList::tapped, this, [this](int row) { produce(m_model->at(row)); });
    // Connected before the first value() call, so a change which that call sets off is not lost.
    // The direct showProducts afterwards covers data that was already there.
    connect(&m_data.finishedProductsProvider(), &SharedValue::changed, this, &ProduceScreen::showProducts);
    (void)m_data.finishedProductsProvider().value();
    showProducts();
}

ProduceScreen::~ProduceScreen() = default;

// Serves both as the toggle's slot and as a direct call, so it sets the toggle as well as the
// page. Any text other than "History" shows the Produce page.
void ProduceScreen::selectTab(const QString &tab)
{
    m_tabs->setSelected(tab);
    m_stack->setCurrentIndex(tab == u"History" ? 1 : 0);
}

// Refers to the model's own rows, which the next showProducts may change; copy the list to keep
// it.
const QList<InventoryItem> &ProduceScreen::shownProducts() const
{
    return m_model->rows();
}

// Rows take priority over the load status. If a reload fails while 12 products are listed, they
// stay in view; the failure or loading message appears only with no rows. A finished load without
// products reaches the last branch with a count of 0.
void ProduceScreen::showProducts()
{
    auto &products = m_data.finishedProductsProvider();
    m_model->apply(products.current());
    m_list->refreshCards();
    if (!m_model->rowCount() && products.status() == LoadStatus::failed)
        m_state->showFailed(QStringLiteral("The finished products could not be read: ") + products.error());
    else if (!m_model->rowCount() && products.status() == LoadStatus::loading)
        m_state->showLoading();
    else
        m_state->showRows(m_model->rowCount());
}

// Chains two sheets: the new product is saved first, and the produce sheet follows only if the
// flag returned beside the item is true.
void ProduceScreen::newProduct()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const auto saved = co_await production::openNewProduct(this, m_data);
        // The page may have been closed while the sheet was open, so self is tested before
        // anything else is used. The other tests stop when nothing was saved or when producing now
        // was not chosen.
        if (!self || !saved || !saved->second)
            co_return;
        (void)co_await production::openProduce(this, m_data, saved->first);
    });
}

// The item is captured by value because the caller passes a reference into the model, whose rows
// can be replaced while the sheet is open.
void ProduceScreen::produce(const InventoryItem &item)
{
    runAction(this, [this, item](QPointer<QWidget>) -> QCoro::Task<> {
        (void)co_await production::openProduce(this, m_data, item);
    });
}
