#pragma once

// "Scan or Enter Barcode": one field that a keyboard-wedge scanner types
// into (it ends with Enter, which answers). Answers the trimmed text, or
// nothing when the text is blank or the dialog is closed.

#include <QCoro/QCoroFwd>
#include <QString>

#include <optional>

#include "core/widgets/bottom_sheet.h"

class QLineEdit;

class BarcodeEntryDialog : public BottomSheet
{
    Q_OBJECT
public:
    explicit BarcodeEntryDialog(QWidget *from);
    // Named "barcodeField".
    QLineEdit *field() const { return m_field; }
    std::optional<QString> code() const;

private:
    QLineEdit *m_field;
};

QCoro::Task<std::optional<QString>> promptBarcodeEntry(QWidget *from);
