#pragma once

// Small pieces both checkouts draw with: the catalogue tile, labels and flat
// buttons named for the style sheet, and emptying a layout.

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class SegmentToggle;
class SharedData;
struct Customer;
class QLayout;
class QPushButton;
struct InventoryItem;

// A tile of a catalogue grid. Its tap runs on `context` once the click is
// over, since the tap rebuilds the grid (this tile included). Tab reaches
// it; Return, Enter or Space taps it. A name too long for two lines ends
// in "…" (the whole name is its tooltip).
class CatalogueTile : public QFrame
{
public:
    CatalogueTile(QObject *context, std::function<void()> onTap);

    // Highlights the tile and shows the count in a badge while above 0.
    void setInCart(int count);
    // A tile kept across a rebuild shows its row's figures again; only what
    // differs changes.
    void showItem(const InventoryItem &item, double price);
    void showNamed(const QString &emoji, const QString &name, double price);

    // A stock item: name, price and stock line ("12 Pieces", amber at or
    // below the low-stock alert).
    static CatalogueTile *forItem(QObject *context, const InventoryItem &item, double price,
                                  std::function<void()> onTap);
    // A service or combo: emoji, name and price, centred.
    static CatalogueTile *forNamed(QObject *context, const QString &emoji, const QString &name, double price,
                                   std::function<void()> onTap);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void tap();
    void setName(const QString &name);
    // Shows the name in the room the name label has now.
    void fitName();

    QPointer<QObject> m_context;
    std::function<void()> m_onTap;
    QLabel *m_badge = nullptr;
    // The name at the top of an item's tile, which makes room for the badge.
    QLabel *m_topName = nullptr;
    QLabel *m_name = nullptr;
    QString m_fullName;
    QLabel *m_price = nullptr;
    QLabel *m_stock = nullptr; // items only
    QLabel *m_emoji = nullptr; // services and combos only
};

namespace checkoutui {
QPushButton *flatButton(const QString &text, const QString &name, QWidget *parent = nullptr);
// The catalogue's tab switch in `holder`: made again when the tabs changed
// (each choice goes to `chosen`), else set to `tab`; shown with two tabs
// or more. Returns the switch in use.
SegmentToggle *syncTabs(SegmentToggle *current, QWidget *holder, const QStringList &tabs, const QString &tab,
                        std::function<void(const QString &)> chosen);
// The customer row ("Walk-in customer" without one) and the "Selling from"
// selector, shown only when `shown` and the selector applies.
void showCustomer(QPushButton *button, const std::optional<Customer> &customer);
void showSellingFrom(QPushButton *button, SharedData &data, bool shown);
// Calls `rebuild` once on the event loop after any change of the lists a
// checkout shows (items, services, combos, staff, locations, the business
// and the user).
void followCatalogue(QObject *owner, SharedData &data, std::function<void()> rebuild);
} // namespace checkoutui

// The finished products with their stock where a sale is booked
// (CheckoutMath::resolveSaleLocation), for a checkout's grid, taps and
// barcodes: the shared list when that is the location in scope, else
// counted again at that place whenever the file changed.
class SalePlaceProducts
{
public:
    SalePlaceProducts();
    ~SalePlaceProducts();
    SalePlaceProducts(const SalePlaceProducts &) = delete;
    SalePlaceProducts &operator=(const SalePlaceProducts &) = delete;

    const QList<InventoryItem> &products(SharedData &data);

private:
    struct Counted;
    std::unique_ptr<Counted> m_counted;
};
