#pragma once

// The documents of one recorded sale's receipt: the A4 receipt and the
// narrow roll receipt. What they show is gathered from the store on the
// interface thread (gatherReceipt); the layout runs anywhere, best on a
// worker.

#include "core/reports/report_blocks.h"
#include "shared/utils/date_time.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class AppDatabase;
struct Business;
struct Sale;

namespace pdf {

struct ReceiptData
{
    QString businessName;
    std::optional<QString> address;
    std::optional<QString> phone;
    QString ref;
    DateTime time;
    QList<DocumentLine> items;
    QString paymentType; // "cash", "pos", "transfer", "credit" or "split"
    double total = 0;
    double discount = 0;
    double vatAmount = 0;
    double vatRate = 0; // the business's rate now, not one stored with the sale
    QList<PaymentPart> payments;
    std::optional<QString> customerName;
    std::optional<QString> staffName;
};

// The sale's lines and payment parts in its order, the address and phone
// of its location (falling back to the business's and the owner's), the
// business's VAT rate.
ReceiptData gatherReceipt(AppDatabase &store, const Business &business, const Sale &sale);

// The A4 receipt; a sale of many lines flows onto further pages. Each
// ...Layout is the document before it is written (the preview keeps it to
// print).
QByteArray receiptPdf(const ReceiptData &data);
pdf::Document receiptLayout(const ReceiptData &data);
// The roll receipt: one page `widthMm` wide (58 or 80) and as tall as its content.
QByteArray narrowReceiptPdf(const ReceiptData &data, int widthMm);
pdf::Document narrowReceiptLayout(const ReceiptData &data, int widthMm);

// "Receipt — " and the total in naira.
QString receiptTitle(double total);

} // namespace pdf
