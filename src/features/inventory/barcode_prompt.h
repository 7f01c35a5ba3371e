#pragma once

// "Scan or Enter Barcode": one field, focused at once, that a
// keyboard-wedge scanner types into (it ends with Enter, which answers as
// "Look Up" does). Answers the trimmed text, or nothing when the text is
// blank, on "Cancel" or when the dialog is dismissed.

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
