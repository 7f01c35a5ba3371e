#pragma once

// What both checkouts offer once a sale is recorded: the counter sale's
// green bar (print, invoice, receipt) and the quick sale's success dialog,
// with the receipt and invoice documents and the roll receipt behind them.

#include <QCoro/QCoroFwd>
#include <QFrame>
#include <QString>

#include <chrono>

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

// The receipt and invoice documents of a sale, shown with their title
// ("Receipt — ₦3,000", "Invoice — ₦3,000"), and the roll receipt. Small
// versions until the document builders exist: a dialog of what was
// recorded; printing says it comes later.
QCoro::Task<void> shareReceipt(QWidget *from, const Business &business, const Sale &sale);
// The invoice is the PDF document (owner's phone and the like read from `store`).
QCoro::Task<void> shareInvoice(QWidget *from, AppDatabase &store, const Business &business, const Sale &sale);
void printReceipt(QWidget *from, const Business &business, const Sale &sale);

// The answers of the quick sale's success dialog.
enum class Choice { done, print, invoice, receipt };
// "✓ Sale Recorded" with "Done", "🖨️ Print", "📄 Invoice" (serials only)
// and "🧾 Share Receipt"; closing it otherwise answers done.
QCoro::Task<Choice> askAfterSale(QWidget *from, const Sale &sale);

} // namespace receipt

// The counter sale's floating green bar, up for four seconds, one per
// window (a new one replaces the last).
class ReceiptOfferBar : public QFrame
{
    Q_OBJECT
public:
    static std::chrono::milliseconds displayTime();
    static void setDisplayTime(std::chrono::milliseconds time);

    // Shows the offer of `sale` on the window of `from`.
    static ReceiptOfferBar *show(QWidget *from, AppDatabase &store, const Business &business, const Sale &sale);
    // The bar shown on `window`, if any.
    static ReceiptOfferBar *current(QWidget *window);

    QString text() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ReceiptOfferBar(QWidget *window, AppDatabase &store, const Business &business, const Sale &sale);
    void place();

    QLabel *m_text;
    QTimer *m_timer;
};
