#pragma once

// The barcode label sheet: A4 pages of 24 sticker labels (3 across, 8 down;
// 175 × 90 pt, 5 pt apart, 20 pt margins), each with the item's name on
// one line, its EAN-13 bars with the digits, and the price.

#include <QByteArray>
#include <QList>
#include <QString>

namespace pdf {

class Document;

struct LabelItem
{
    QString name;
    QString barcode; // 13 digits of an EAN-13 number
    double price = 0;
};

inline constexpr int labelsPerPage = 24;

// The labels in the given order, 24 a page. Throws std::invalid_argument
// when a barcode is no EAN-13 number.
QByteArray barcodeLabelsPdf(const QList<LabelItem> &labels);
// The same before it is written.
pdf::Document barcodeLabelsLayout(const QList<LabelItem> &labels);

} // namespace pdf
