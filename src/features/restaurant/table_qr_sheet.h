#pragma once

// The sheet where a restaurant types a table number and sees the QR code
// that leads a customer's phone to that table's ordering page.

#include "core/widgets/bottom_sheet.h"

#include <QImage>
#include <QString>

class QLabel;
class QLineEdit;
class SharedData;

namespace tableqr {
// The code of `text`: black square modules on white with a 10-pixel margin,
// `size` pixels square, at the lowest error correction, its version
// chosen to fit. A null image when the text cannot be encoded.
QImage render(const QString &text, int size = 200);
} // namespace tableqr

class TableQrSheet : public BottomSheet
{
    Q_OBJECT
public:
    TableQrSheet(QWidget *from, SharedData &data);

    QLineEdit *tableField() const { return m_table; }
    // The link the code shows now; empty when none is shown.
    const QString &link() const { return m_link; }
    // The code shown now (null when none).
    const QImage &code() const { return m_code; }

private:
    void showLink();

    SharedData &m_data;
    QLineEdit *m_table;
    QWidget *m_panel;
    QLabel *m_image;
    QLabel *m_linkLabel;
    QLabel *m_prompt;
    QString m_link;
    QImage m_code;
};
