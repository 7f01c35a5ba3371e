/*
 * Answers the producer's openers with a titled placeholder: each one translates its title and
 * passes it to a shared helper, which awaits the router. The receive sheet's opener shows nothing.
 */
#include "features/production/production_pages.h"

#include "core/router/router.h"
#include "core/widgets/placeholder_screen.h"

#include <QCoro/QCoroTask>
#include <QPointer>

// Stand-ins until the producer's pages exist: a placeholder page with a back arrow.
namespace production {

namespace {

QCoro::Task<void> openProducerPlaceholder(QWidget *from, const QString &title)
{
    auto *page = new PlaceholderScreen(title);
    page->setBackVisible(true);
    // Turns null when the page is deleted, so the back handler can't pass a dangling pointer to
    // the router.
    QPointer<PlaceholderScreen> guard(page);
    QObject::connect(page, &PlaceholderScreen::backRequested, page, [guard] {
        if (guard)
            Router::answer(guard);
    });
    co_await Router::openPage(from, page);
}

} // namespace

QCoro::Task<void> openRawMaterials(QWidget *from, const ScreenArgs &)
{
    const QString title = QObject::tr("Raw Materials");
    co_await openProducerPlaceholder(from, title);
}

QCoro::Task<void> openSuppliers(QWidget *from, const ScreenArgs &)
{
    const QString title = QObject::tr("Suppliers");
    co_await openProducerPlaceholder(from, title);
}

QCoro::Task<void> openProductionHistory(QWidget *from, const ScreenArgs &)
{
    const QString title = QObject::tr("Production History");
    co_await openProducerPlaceholder(from, title);
}

QCoro::Task<std::optional<InventoryItem>> openReceiveRawMaterial(QWidget *, SharedData &, std::optional<InventoryItem>)
{
    // Completes at once with no item, the same answer as a sheet closed without saving, so callers
    // need no separate case.
    co_return std::nullopt;
}

} // namespace production
