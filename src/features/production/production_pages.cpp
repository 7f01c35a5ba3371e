/*
 * Builds the asked-for page from the shared data in the caller's ScreenArgs and awaits the router
 * with it, so an awaiting caller resumes once openPage has finished; args.data is dereferenced
 * first and must be set.
 */
#include "features/production/production_pages.h"

#include "core/router/router.h"
#include "features/production/production_history.h"
#include "features/production/raw_materials_screen.h"
#include "features/production/suppliers_screen.h"

#include <QCoro/QCoroTask>

// The producer's pages other areas open, each pushed without a route.
namespace production {

QCoro::Task<void> openRawMaterials(QWidget *from, const ScreenArgs &args)
{
    co_await Router::openPage(from, new RawMaterialsScreen(*args.data));
}

QCoro::Task<void> openSuppliers(QWidget *from, const ScreenArgs &args)
{
    co_await Router::openPage(from, new SuppliersScreen(*args.data));
}

QCoro::Task<void> openProductionHistory(QWidget *from, const ScreenArgs &args)
{
    co_await Router::openPage(from, new ProductionHistoryScreen(*args.data));
}

} // namespace production
