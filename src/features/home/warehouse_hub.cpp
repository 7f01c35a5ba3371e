/*
 * Builds the landing page of one warehouse and pushes it over the caller's page. The screen holds
 * its own copy of the warehouse and a reference to the shared data. Its whole content is made by
 * rebuild(), which runs once at construction and again on currentUserChanged, so access is judged
 * anew when the user changes. The cards start the stock page and the audit log from the screen
 * itself, not from the page that rebuild() replaces.
 */
#include "features/home/warehouse_hub.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tappable_frame.h"
#include "core/widgets/ui_helpers.h"
#include "features/warehouse/warehouse_pages.h"
#include "shared/models/app_user.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A card of the hub; with an action, a Tab stop that Enter opens.
class HubCard : public TappableFrame
{
public:
    // The action goes to the base class first, so the body can ask tappable() whether the card
    // gets a chevron. The info card passes an empty action.
    HubCard(const QString &kind, const QString &emoji, const QString &title, const QString &subtitle,
            std::function<void()> onTap)
        : TappableFrame(std::move(onTap))
    {
        setObjectName(QStringLiteral("hubCard"));
        setProperty("kind", kind);
        // Asks Qt to paint the style sheet's background, which a custom QWidget subclass does not
        // get by itself.
        setAttribute(Qt::WA_StyledBackground);
        setAccessibleName(title);
        setRing(theme::radiusCard, kind == u"stock" ? theme::brand : theme::white);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(14);
        row->addWidget(ui::label(emoji, QStringLiteral("hubEmoji")), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(ui::label(title, QStringLiteral("hubTitle")));
        auto *line = ui::label(subtitle, QStringLiteral("hubLine"));
        line->setWordWrap(true);
        texts->addWidget(line);
        row->addLayout(texts, 1);
        if (tappable())
            row->addWidget(ui::label(QStringLiteral("›"), QStringLiteral("hubChevron")));
    }
};

} // namespace

// `data` is kept as a reference and must outlive the screen. The connection has the screen as its
// receiver, so it ends when the screen is destroyed.
WarehouseHubScreen::WarehouseHubScreen(const Location &warehouse, SharedData &data, QWidget *parent)
    : QWidget(parent), m_warehouse(warehouse), m_data(data)
{
    setObjectName(QStringLiteral("warehouseHub"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&data, &SharedData::currentUserChanged, this, &WarehouseHubScreen::rebuild);
    rebuild();
}

void WarehouseHubScreen::rebuild()
{
    // Clears the previous page first, so that a repeated call replaces it and does not stack a
    // second one below.
    ui::clearLayout(m_layout);
    const auto &user = m_data.currentUserProvider();
    // Only a user bound to a different location is restricted. One bound to "A" is refused at
    // warehouse "B" but not at "A"; a user without a location, or no user at all, is not
    // restricted.
    m_restricted = user && user->locationId && *user->locationId != m_warehouse.id;

    auto *page = new ScreenPage(m_warehouse.name, this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] {
        if (Router *router = Router::of(this))
            router->pop();
    });
    m_layout->addWidget(page);
    if (m_restricted) {
        // The page keeps its title and back button, but the return below skips the cards, so no
        // way to stock or audit trail is built.
        page->setBody(ScreenPage::centred(new EmptyState(QStringLiteral("🔒"), tr("Access Restricted"),
                                                         tr("You can only manage stock at your own location."))));
        return;
    }
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("hubColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    QString about = tr("Holds and supplies stock to branches — not itself a selling point.");
    if (m_warehouse.address && !m_warehouse.address->isEmpty())
        about += QLatin1Char(' ') + *m_warehouse.address;
    layout->addWidget(new HubCard(QStringLiteral("info"), QStringLiteral("🏭"), tr("Warehouse"), about, {}));
    layout->addWidget(new HubCard(QStringLiteral("stock"), QStringLiteral("📦"), tr("Manage Stock"),
                                  tr("Receive goods, dispatch to a branch, movement log"), [this] {
                                      // The tap handler is no coroutine and cannot await the task,
                                      // so the task is connected to the screen with an empty
                                      // continuation.
                                      QCoro::connect(warehouse::openWarehouseInventory(this, m_data, m_warehouse),
                                                     this, [] {});
                                  }));
    layout->addWidget(new HubCard(QStringLiteral("audit"), QStringLiteral("📋"), tr("Audit Trail"),
                                  tr("This warehouse only"), [this] {
                                      const QVariant extra = QVariant::fromValue(m_warehouse);
                                      // Queued, so the push runs from the event loop after the tap
                                      // handler has returned. With the screen as context, the call
                                      // is dropped if the screen is destroyed first. `extra`
                                      // carries its own copy of the warehouse.
                                      QMetaObject::invokeMethod(
                                          this,
                                          [this, extra] {
                                              if (Router *router = Router::of(this))
                                                  router->push(QStringLiteral("/audit-log"), extra);
                                          },
                                          Qt::QueuedConnection);
                                  }));
    layout->addStretch(1);
    page->setBody(column);
    page->showFooter(m_data);
}

void openWarehouseHub(QWidget *from, SharedData &data, const Location &warehouse)
{
    QCoro::connect(Router::openPage(from, new WarehouseHubScreen(warehouse, data)), from, [](const QVariant &) {});
}
