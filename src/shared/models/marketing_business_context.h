#pragma once

#include <QJsonObject>

#include <optional>

// The marketing service's view of the business. Only the best seller is
// kept; the other parts of the reply are checked for their shape and dropped.
struct MarketingBusinessContext
{
    std::optional<QJsonObject> bestSeller;

    // Fails with ReadError when "best_seller" or "recently_restocked" is not a
    // map (or null), or "low_stock_items" is not a list of maps (or null).
    static MarketingBusinessContext fromJson(const QJsonObject &json);
};
