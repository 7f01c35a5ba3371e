#pragma once

// What both checkouts offer once a sale is recorded: the counter sale's
// green bar (print, invoice, receipt) and the quick sale's success dialog,
// with the receipt and invoice documents and the roll receipt behind them.

#include <QCoro/QCoroFwd>
#include <QFrame>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class AppDatabase;
class QLabel;
class QTimer;
struct Business;
struct Sale;

namespace receipt {

// The line of the counter sale's bar: "₦12,500 Cash recorded!",
// "₦3,000 credit to Ada recorded!", "₦2,000 paid + ₦1,000 credit to Ada
// recorded!" (a split without a customer names "walk-in customer").
QString offerText(const Sale &sale);
// The quick sale dialog's text ("₦3,000 cash recorded." and the like).
QString successText(const Sale &sale);
// Whether some line carries a serial number (the invoice is offered then).
bool hasSerials(const Sale &sale);

// The A4 receipt in the document preview ("Receipt — ₦3,000",
// "Tovra_Receipt_<ref>"); a failure to make it is "Could not generate
// receipt.". Run from an action.
QCoro::Task<void> shareReceipt(QWidget *from, AppDatabase &store, const Business &business, const Sale &sale);
// The invoice of a sale as a PDF in the document preview ("Invoice — ₦3,000";
// the owner's phone and the like read from `store`); a failure to make it is
// "Could not generate invoice.". Run from an action.
QCoro::Task<void> shareInvoice(QWidget *from, AppDatabase &store, const Business &business, const Sale &sale);
// The roll receipt through the print dialog, then "Printed!"; a cancelled
// dialog throws "Printing was cancelled.". Run from an action.
QCoro::Task<void> printReceipt(QWidget *from, AppDatabase &store, const Business &business, const Sale &sale);

// The answers of the quick sale's success dialog.
enum class Choice { done, print, invoice, receipt };
// "✓ Sale Recorded" with "Done", "🖨️ Print", "📄 Invoice" (serials only)
// and "🧾 Share Receipt"; closing it otherwise answers done. Asked again
// after `again` did not go through (a print cancelled), that button has
// the keys; else the first.
QCoro::Task<Choice> askAfterSale(QWidget *from, const Sale &sale, std::optional<Choice> again = std::nullopt);

} // namespace receipt

// The counter sale's floating green bar, up for four seconds, one per
// window (a new one replaces the last).
class ReceiptOfferBar : public QFrame
{
    Q_OBJECT
public:
    static std::chrono::milliseconds displayTime();
    static void setDisplayTime(std::chrono::milliseconds time);

    // Shows the offer of `sale` on the window of `from`; its documents read `store`.
    static ReceiptOfferBar *show(QWidget *from, AppDatabase &store, const Business &business, const Sale &sale);
    // The bar shown on `window`, if any.
    static ReceiptOfferBar *current(QWidget *window);

    QString text() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ReceiptOfferBar(QWidget *window, AppDatabase &store, const Business &business, const Sale &sale);
    void place();
    // Puts the buttons right after m_anchor in the Tab order.
    void followAnchor();
    // Hides the bar and lets it go. The keys on one of its buttons go back
    // to m_anchor, not on to what follows the bar in the Tab order.
    void leave();

    QLabel *m_text;
    QTimer *m_timer;
    // What had the keys when the bar showed: its buttons are one Tab on.
    QPointer<QWidget> m_anchor;
};
