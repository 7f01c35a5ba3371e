/*
 * Looks up a sale for callers by forwarding to getSaleById.
 */
#include "core/storage/app_database.h"

#include "shared/models/sale.h"

std::optional<Sale> AppDatabase::findSale(const QString &saleId)
{
    return getSaleById(saleId);
}
