/*
 * Reads the best seller from a reply, after two reads whose results are dropped because only their
 * shape checks matter.
 */
#include "shared/models/marketing_business_context.h"

#include "shared/models/json_read.h"

using namespace jsonread;

MarketingBusinessContext MarketingBusinessContext::fromJson(const QJsonObject &json)
{
    objectList(json, {"low_stock_items"});
    object(json, {"recently_restocked"});

    MarketingBusinessContext c;
    if (has(json, {"best_seller"}))
        c.bestSeller = object(json, {"best_seller"});
    return c;
}
