/*
 * Tells the seller how a recorded sale was paid and leads on to its receipt, invoice or print. The
 * dialog returns the answer chosen and leaves the document to its caller, while the floating bar
 * starts the document itself, on its own copy of the business and the sale. Both word a split from
 * the same two sums, what is on credit and what is not. The bar's life hangs on one timer, which
 * rests while the keys are on its buttons, and on leave(), which hides and deletes it. It watches
 * the window, its buttons and the widget that had the keys, to keep its place and its turn in the
 * Tab order.
 */
#include "features/sales/receipt_offer.h"

#include "core/reports/receipt_document.h"
#include "core/reports/thermal_printer.h"
#include "core/theme/theme.h"
#include "core/widgets/on_worker.h"
#include "core/widgets/report_preview.h"
#include "shared/utils/app_error.h"
#include "features/reports/business_document_pages.h"
#include "shared/models/business.h"
#include "shared/models/sale.h"
#include "shared/utils/helpers.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/tovra_toast.h"

#include <cmath>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// Read at each start of a bar's timer, so a new value counts from the next start and not for a
// timer already running.
std::chrono::milliseconds s_displayTime{4000};

// Adds up the credit parts when `credit` is true, else all the others. Parts of 2,000 cash and
// 1,000 credit give 1,000 for true and 2,000 for false; a sale without parts gives 0 either way,
// so the sums only speak for a split.
double sumOf(const Sale &sale, bool credit)
{
    double sum = 0;
    for (const SalePayment &part : sale.payments)
        if ((part.mode == PaymentMode::credit) == credit)
            sum += part.amount;
    return sum;
}

QString customerOf(const Sale &sale)
{
    return sale.customerName.value_or(QStringLiteral("walk-in customer"));
}

// A dialog over the window: a title, lines of text and one or more buttons.
class SaleDialog : public BottomSheet
{
public:
    SaleDialog(QWidget *from, const QString &title, const QString &message)
        : BottomSheet(from, Placement::Centre, 0)
    {
        setObjectName(QStringLiteral("saleDialog"));
        auto *titleLabel = new QLabel(title);
        titleLabel->setObjectName(QStringLiteral("dialogTitle"));
        titleLabel->setWordWrap(true);
        auto *messageLabel = new QLabel(message);
        messageLabel->setObjectName(QStringLiteral("dialogMessage"));
        messageLabel->setWordWrap(true);
        contentLayout()->addWidget(titleLabel);
        contentLayout()->addWidget(messageLabel);
        contentLayout()->addSpacing(8);
        m_buttons = new QHBoxLayout;
        m_buttons->setSpacing(8);
        // The stretch comes first, so the buttons added later are pushed together at the far end
        // of the row.
        m_buttons->addStretch(1);
        contentLayout()->addLayout(m_buttons);
    }

    // `ownRow`: the button takes a whole row beneath the others, so that
    // with three or four buttons every caption still has its room.
    AppButton *addButton(const QString &label, const QString &name, AppButtonVariant variant, int answer,
                         bool ownRow = false)
    {
        // A button with its own row joins the content layout after the button row the constructor
        // put there. It therefore lands beneath that row whatever the order of the calls.
        auto *button = new AppButton(label, variant);
        button->setObjectName(name);
        button->setFullWidth(ownRow);
        button->setButtonHeight(44);
        if (ownRow)
            contentLayout()->addWidget(button);
        else
            m_buttons->addWidget(button);
        // The answer is set before finish(), because the code waiting on open() reads answer()
        // once it goes on.
        connect(button, &QPushButton::clicked, this, [this, answer] {
            m_answer = answer;
            finish(true);
        });
        return button;
    }
    int answer() const { return m_answer; }

private:
    QHBoxLayout *m_buttons;
    // Stays -1 until a button is clicked. No Choice has that value, as they count up from 0.
    int m_answer = -1;
};

QString linesText(const Sale &sale)
{
    QStringList rows;
    for (const SaleItem &line : sale.items) {
        QString row = line.name + QStringLiteral(" ×") + QString::number(line.qty) + QStringLiteral("  ") +
                      formatNaira(line.total);
        if (line.serialNo)
            row += QStringLiteral("  (SN ") + *line.serialNo + QLatin1Char(')');
        rows << row;
    }
    if (sale.discount > 0)
        rows << QStringLiteral("Discount \u2212") + formatNaira(sale.discount);
    if (sale.vatAmount > 0)
        rows << QStringLiteral("VAT +") + formatNaira(sale.vatAmount);
    rows << QStringLiteral("Total ") + formatNaira(sale.total) + QStringLiteral(" · ") + paymentTypeLabel(sale.type);
    rows << QStringLiteral("Ref ") + sale.ref;
    return rows.join(QLatin1Char('\n'));
}

QCoro::Task<void> showDocument(QWidget *from, const QString &title, const Business &business, const Sale &sale)
{
    if (!from)
        co_return;
    auto *dialog = new SaleDialog(from, title, business.name + QLatin1Char('\n') + linesText(sale));
    dialog->setObjectName(QStringLiteral("saleDocumentDialog"));
    AppButton *close = dialog->addButton(QStringLiteral("Close"), QStringLiteral("documentClose"),
                                         AppButtonVariant::primary, 0);
    dialog->setPrimaryButton(close);
    co_await dialog->open();
    dialog->deleteLater();
}

// Whether a split left anything on credit (an amount shown as "₦0" is none).
bool hasCreditPart(const Sale &sale)
{
    // Rounds to whole naira: 0.40 on credit becomes 0 and counts as none, 0.50 becomes 1 and
    // counts as credit.
    return std::llround(sumOf(sale, true)) != 0;
}

} // namespace

namespace receipt {

// The order of the cases matters. The second split case is reached only when something is on
// credit, so it can name both sums and the customer; every type left over is named by its label in
// the last line.
QString offerText(const Sale &sale)
{
    if (sale.type == PaymentMode::credit)
        return formatNaira(sale.total) + QStringLiteral(" credit to ") + customerOf(sale) + QStringLiteral(" recorded!");
    if (sale.type == PaymentMode::split && !hasCreditPart(sale))
        return formatNaira(sale.total) + QStringLiteral(" split payment recorded!");
    if (sale.type == PaymentMode::split)
        return formatNaira(sumOf(sale, false)) + QStringLiteral(" paid + ") + formatNaira(sumOf(sale, true)) +
               QStringLiteral(" credit to ") + customerOf(sale) + QStringLiteral(" recorded!");
    return formatNaira(sale.total) + QLatin1Char(' ') + paymentTypeLabel(sale.type) + QStringLiteral(" recorded!");
}

// The same cases as offerText(), but the last line says cash without asking the type: the quick
// sale's other buttons, credit and split, are dealt with above it.
QString successText(const Sale &sale)
{
    if (sale.type == PaymentMode::split && !hasCreditPart(sale))
        return formatNaira(sale.total) + QStringLiteral(" split payment recorded.");
    if (sale.type == PaymentMode::split)
        return formatNaira(sumOf(sale, false)) + QStringLiteral(" paid + ") + formatNaira(sumOf(sale, true)) +
               QStringLiteral(" credit to ") + customerOf(sale) + QStringLiteral(" recorded.");
    if (sale.type == PaymentMode::credit)
        return formatNaira(sale.total) + QStringLiteral(" credit to ") + customerOf(sale) + QStringLiteral(" recorded.");
    return formatNaira(sale.total) + QStringLiteral(" cash recorded.");
}

// A serial number that is set but empty counts as none, so such a line alone brings up no invoice
// button.
bool hasSerials(const Sale &sale)
{
    for (const SaleItem &line : sale.items)
        if (line.serialNo && !line.serialNo->isEmpty())
            return true;
    return false;
}

QCoro::Task<void> shareReceipt(QWidget *from, AppDatabase &store, const Business &business, const Sale &sale)
{
    // The widget may be deleted during the waits below, so it is held by a pointer that turns null
    // and is looked at again before the preview opens.
    QPointer<QWidget> self(from);
    if (!self)
        co_return;
    pdf::LaidOut bytes;
    try {
        // The store is read here, on the calling thread. Only the layout goes to the worker, and
        // it holds its own copy of the data, so it needs neither the store nor the sale while it
        // runs.
        const pdf::ReceiptData data = pdf::gatherReceipt(store, business, sale);
        auto layout = [data] { return pdf::layOut(pdf::receiptLayout(data)); };
        bytes = co_await onWorker(std::move(layout));
    } catch (...) {
        // Whatever went wrong while gathering or laying out, the user reads this one sentence. The
        // preview is outside the try, so its errors keep their own text.
        throw AppError(QStringLiteral("Could not generate receipt."));
    }
    if (!self)
        co_return;
    const QString title = pdf::receiptTitle(sale.total);
    const QString file = pdf::receiptFileName(sale.ref);
    co_await showPdfPreview(self, bytes, title, file);
}

QCoro::Task<void> shareInvoice(QWidget *from, AppDatabase &store, const Business &business, const Sale &sale)
{
    co_await bizdocs::showInvoice(from, store, business, sale);
}

// An exception from the print service, a cancelled dialog among them, passes straight through, so
// "Printed!" appears only after a normal return and only if the widget is still there.
QCoro::Task<void> printReceipt(QWidget *from, AppDatabase &store, const Business &business, const Sale &sale)
{
    QPointer<QWidget> self(from);
    co_await ThermalPrinterService::printReceipt(from, store, business, sale);
    if (self)
        TovraToast::show(self, QStringLiteral("Printed!"), ToastType::Success);
}

// Answers done at once when there is no widget to open over. The caller acts on the answer;
// nothing is printed or shared in here.
QCoro::Task<Choice> askAfterSale(QWidget *from, const Sale &sale, std::optional<Choice> again)
{
    if (!from)
        co_return Choice::done;
    auto *dialog = new SaleDialog(from, QStringLiteral("✓ Sale Recorded"), successText(sale));
    dialog->setObjectName(QStringLiteral("saleSuccessDialog"));
    dialog->addButton(QStringLiteral("Done"), QStringLiteral("saleDone"), AppButtonVariant::ghost, int(Choice::done));
    AppButton *print = dialog->addButton(QStringLiteral("🖨️ Print"), QStringLiteral("salePrint"),
                                         AppButtonVariant::ghost, int(Choice::print));
    if (again == Choice::print)
        dialog->setInitialFocus(print);
    if (hasSerials(sale))
        dialog->addButton(QStringLiteral("📄 Invoice"), QStringLiteral("saleInvoice"), AppButtonVariant::ghost,
                          int(Choice::invoice));
    AppButton *share = dialog->addButton(QStringLiteral("🧾 Share Receipt"), QStringLiteral("saleReceipt"),
                                         AppButtonVariant::primary, int(Choice::receipt), true);
    dialog->setPrimaryButton(share);
    const bool answered = co_await dialog->open();
    // The answer is read before the dialog is let go. If it was closed without a button, open()
    // gives false or the answer is still -1, and both come out as done.
    const int answer = dialog->answer();
    dialog->deleteLater();
    co_return answered && answer >= 0 ? Choice(answer) : Choice::done;
}

} // namespace receipt

std::chrono::milliseconds ReceiptOfferBar::displayTime()
{
    return s_displayTime;
}

void ReceiptOfferBar::setDisplayTime(std::chrono::milliseconds time)
{
    s_displayTime = time;
}

ReceiptOfferBar *ReceiptOfferBar::current(QWidget *window)
{
    // Bars are made as direct children of the window, so deeper widgets need no search. The empty
    // name matches a bar of any object name.
    return window ? window->findChild<ReceiptOfferBar *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

ReceiptOfferBar *ReceiptOfferBar::show(QWidget *from, AppDatabase &store, const Business &business, const Sale &sale)
{
    if (!from)
        return nullptr;
    QWidget *window = from->window();
    if (ReceiptOfferBar *old = current(window)) {
        // deleteLater() waits for the event loop, so the old bar is also taken out of the window
        // at once. Until then current() would still find it beside the new one.
        old->hide();
        old->deleteLater();
        old->setParent(nullptr);
    }
    auto *bar = new ReceiptOfferBar(window, store, business, sale);
    bar->place();
    // Called by its class, because the static show() declared here hides the one inherited from
    // QWidget.
    bar->QFrame::show();
    bar->raise();
    bar->m_timer->start(s_displayTime);
    // One Tab from where the keys are (the till's search) reaches its
    // buttons, before the rest of the page; also after the page orders its
    // stops again (the catalogue made again once the sale's figures are
    // read), as Tab is pressed there.
    if (QWidget *focused = window->focusWidget(); focused && !bar->isAncestorOf(focused)) {
        // The filter lets the bar see Tab pressed on this widget. The pointer turns null if the
        // widget is deleted, and followAnchor() then does nothing.
        bar->m_anchor = focused;
        focused->installEventFilter(bar);
        bar->followAnchor();
    }
    return bar;
}

void ReceiptOfferBar::followAnchor()
{
    QWidget *after = m_anchor;
    if (!after)
        return;
    // Each button is put behind the one before it, which gives anchor, print, invoice if there is
    // one, then receipt. Doing it again gives the same order, so it can be repeated at every Tab.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        QWidget::setTabOrder(after, button);
        after = button;
    }
}

ReceiptOfferBar::ReceiptOfferBar(QWidget *window, AppDatabase &store, const Business &business, const Sale &sale)
    : QFrame(window), m_text(new QLabel(this)), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("receiptOffer"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty("styleScope", QStringLiteral("till"));
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ReceiptOfferBar::leave);
    // The window's resize events reach eventFilter() this way, which puts the bar in its place
    // again.
    window->installEventFilter(this);
    // It stays while the keys are on one of its buttons, and goes its time
    // after they leave.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // A move from one of its buttons to another meets the first case, so the timer stays
        // stopped. Keys that go elsewhere, or to nothing at all, start the full time anew; a
        // hidden bar is not timed again.
        if (now && isAncestorOf(now))
            m_timer->stop();
        else if (old && isAncestorOf(old) && isVisible())
            m_timer->start(s_displayTime);
    });

    // The click handlers share this copy, so the caller's business and sale may go once the bar is
    // made. The store is kept by address only and has to outlive the bar and the documents it
    // starts.
    auto shared = std::make_shared<std::pair<Business, Sale>>(business, sale);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(8);
    auto *glyph = new QLabel(QStringLiteral("✓"), this);
    glyph->setObjectName(QStringLiteral("receiptOfferGlyph"));
    m_text->setObjectName(QStringLiteral("receiptOfferText"));
    // The whole sentence, on two lines where one is too short.
    m_text->setText(receipt::offerText(sale));
    m_text->setWordWrap(true);
    row->addWidget(glyph);
    row->addWidget(m_text, 1);

    const auto addAction = [&](const QString &caption, const QString &name, const QString &tip) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(name);
        // Each button is watched as well, so that Tab and Shift+Tab pressed on it pass through
        // eventFilter() first.
        button->installEventFilter(this);
        button->setToolTip(tip);
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button);
        return button;
    };
    QPushButton *print = addAction(QStringLiteral("🖨️"), QStringLiteral("receiptPrint"), QStringLiteral("Print Receipt"));
    QPointer<QWidget> host(window);
    AppDatabase *db = &store;
    // The action runs on the window and not on the bar, so a print under way is not tied to a bar
    // whose time runs out. Print and invoice leave the bar up.
    connect(print, &QPushButton::clicked, window, [host, shared, db] {
        if (!host)
            return;
        runAction(host, [shared, db](QPointer<QWidget> self) -> QCoro::Task<> {
            co_await receipt::printReceipt(self, *db, shared->first, shared->second);
        });
    });
    if (receipt::hasSerials(sale)) {
        QPushButton *invoice =
            addAction(QStringLiteral("📄"), QStringLiteral("receiptInvoice"), QStringLiteral("Share Invoice"));
        AppDatabase *db = &store;
        connect(invoice, &QPushButton::clicked, window, [host, shared, db] {
            if (!host)
                return;
            runAction(host, [shared, db](QPointer<QWidget> self) -> QCoro::Task<> {
                co_await receipt::shareInvoice(self, *db, shared->first, shared->second);
            });
        });
    }
    QPushButton *share = addAction(QStringLiteral("Receipt"), QStringLiteral("receiptShare"), QString());
    connect(share, &QPushButton::clicked, window, [this, host, shared, db] {
        // Here the bar goes first. leave() only schedules the deletion, so the rest of this
        // handler still runs with what it captured.
        leave();
        if (!host)
            return;
        runAction(host, [shared, db](QPointer<QWidget> self) -> QCoro::Task<> {
            co_await receipt::shareReceipt(self, *db, shared->first, shared->second);
        });
    });
}

QString ReceiptOfferBar::text() const
{
    return m_text->text();
}

// Nothing is swallowed: the event goes on to the base class, so Tab then moves along the order
// just set.
bool ReceiptOfferBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    // Before Tab leaves the anchor, or Tab or Shift+Tab leaves a button:
    // the page may have ordered its stops again since.
    if (event->type() == QEvent::KeyPress && m_anchor && isVisible()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Tab counts only without modifiers, the keypad's aside, so Ctrl+Tab is left alone.
        // Shift+Tab arrives as a key of its own, Key_Backtab.
        const bool tab = key->key() == Qt::Key_Tab && !(key->modifiers() & ~Qt::KeypadModifier);
        const bool backtab = key->key() == Qt::Key_Backtab;
        const auto *widget = qobject_cast<const QWidget *>(watched);
        // On the anchor only a step forward leads into the bar. On a button of the bar both
        // directions depend on the order, so both renew it.
        if ((watched == m_anchor && tab) || (widget && widget != m_anchor && isAncestorOf(widget) && (tab || backtab)))
            followAnchor();
    }
    return QFrame::eventFilter(watched, event);
}

void ReceiptOfferBar::leave()
{
    // Done before hide(), because Qt passes the focus on by itself when the widget that has it is
    // hidden. An anchor that is gone or hidden cannot take the keys, and Qt's choice then stands.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused) && m_anchor
        && m_anchor->isVisible())
        m_anchor->setFocus(Qt::PopupFocusReason);
    hide();
    deleteLater();
}

void ReceiptOfferBar::place()
{
    auto *window = parentWidget();
    if (!window)
        return;
    // The size hints depend on the fonts and margins of the style, so both widgets take their
    // style before anything is measured.
    ensurePolished();
    m_text->ensurePolished();
    // As wide as the sentence on one line needs, where the window allows.
    const int oneLine = sizeHint().width() - m_text->sizeHint().width()
                        + m_text->fontMetrics().horizontalAdvance(m_text->text()) + 2;
    // At least 16 pixels stay free on either side: a window 400 wide allows 368 at most, and one
    // narrower than 32 gives 0 instead of a negative width.
    const int w = std::max(0, std::min(window->width() - 32, std::max(oneLine, theme::toastMaxWidth)));
    // A sentence that wraps at this width needs more height, which heightForWidth() tells; the bar
    // never gets less than its normal hint.
    const int h = std::max(heightForWidth(w), sizeHint().height());
    setGeometry((window->width() - w) / 2, window->height() - h - theme::toastBottomMargin, w, h);
}
