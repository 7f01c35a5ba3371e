/*
 * Turns a typed table number into an ordering link and a QR image of that link, worked out again
 * on each edit. The constructor builds the widgets once and then hands over to showLink, which
 * sets m_link and m_code together and shows either the code's panel or the prompt. The link comes
 * from tablerules::orderLink and the picture from tableqr::render, which knows nothing of the
 * sheet. openTableQrSheet owns the sheet's life: it creates it, waits for it to finish and then
 * disposes of it.
 */
#include "features/restaurant/table_qr_sheet.h"

#include "core/api/api_client.h"
#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/app_button.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/restaurant/restaurant_day_parts.h"
#include "features/restaurant/table_rules.h"
#include "shared/models/business.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <qrencode.h>

#include <memory>

namespace tableqr {

QImage render(const QString &text, int size)
{
    // Version 0 lets the library pick the smallest version that holds the text. The encoder reads
    // up to the first null byte, and the unique_ptr frees the code on each way out.
    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<QRcode, void (*)(QRcode *)> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_L), &QRcode_free);
    // The encoder returns null when it fails, for instance on text too long for the largest
    // version; showLink reads the null image as nothing to show.
    if (!code || code->width <= 0)
        return {};
    const int margin = 10;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Usually a fraction: at size 200 a code 29 modules wide gets 180 / 29, about 6.2 pixels a
    // module. Rounding it down would shrink the code and leave the margins uneven.
    const double module = double(size - 2 * margin) / code->width;
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Modules are stored row by row, one byte each. Only the lowest bit is the colour; the
            // others are the library's own flags and must be masked off.
            if (code->data[y * code->width + x] & 1)
                painter.drawRect(QRectF(margin + x * module, margin + y * module, module, module));
        }
    }
    return image;
}

} // namespace tableqr

TableQrSheet::TableQrSheet(QWidget *from, SharedData &data)
    : BottomSheet(from, 0), m_data(data), m_table(new QLineEdit), m_panel(new QFrame), m_image(new QLabel),
      m_linkLabel(new QLabel), m_prompt(new QLabel)
{
    setObjectName(QStringLiteral("tableQrSheet"));
    checkoutui::styleSheetBody(body());
    auto *layout = contentLayout();
    layout->addWidget(ui::label(QStringLiteral("Table QR Code"), QStringLiteral("sheetTitle")));
    auto *intro = ui::label(QStringLiteral("Print one of these per table — a customer scans it, sees your menu, and "
                                           "orders straight to it."),
                            QStringLiteral("sheetSubtitle"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_table->setObjectName(QStringLiteral("tableNumber"));
    m_table->setPlaceholderText(QStringLiteral("Table number (e.g. 5)"));
    // Only a keyboard hint: no validator is set, so a name such as "Patio 3" is accepted too.
    m_table->setInputMethodHints(Qt::ImhPreferNumbers);
    layout->addWidget(m_table);

    m_panel->setObjectName(QStringLiteral("tableQrPanel"));
    auto *panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(16, 16, 16, 12);
    panel->setSpacing(8);
    m_image->setObjectName(QStringLiteral("tableQrImage"));
    m_image->setAlignment(Qt::AlignCenter);
    // Matches the default size of tableqr::render, so the picture fits without scaling; change the
    // two together.
    m_image->setFixedSize(200, 200);
    panel->addWidget(m_image, 0, Qt::AlignHCenter);
    m_linkLabel->setObjectName(QStringLiteral("tableQrLink"));
    m_linkLabel->setAlignment(Qt::AlignCenter);
    m_linkLabel->setWordWrap(true);
    m_linkLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    panel->addWidget(m_linkLabel);
    layout->addWidget(m_panel);

    m_prompt->setObjectName(QStringLiteral("tableQrPrompt"));
    m_prompt->setText(QStringLiteral("Enter a table number to generate its QR code."));
    m_prompt->setAlignment(Qt::AlignCenter);
    m_prompt->setWordWrap(true);
    layout->addWidget(m_prompt);

    AppButton *done = checkoutui::addPrimaryButton(this, QStringLiteral("Done"), QStringLiteral("tableQrDone"));
    connect(done, &QPushButton::clicked, this, [this] { finish(true); });
    connect(m_table, &QLineEdit::textChanged, this, &TableQrSheet::showLink);
    setInitialFocus(m_table);
    // Called once by hand because the field is still empty and has sent no textChanged; without it
    // the empty panel and the prompt would both be visible.
    showLink();
}

void TableQrSheet::showLink()
{
    const QString table = m_table->text().trimmed();
    // The business can be absent, and the link needs its id, so the prompt stays up in that case
    // whatever is typed.
    const std::optional<Business> &business = m_data.businessProvider();
    m_link = table.isEmpty() || !business
                 ? QString()
                 : tablerules::orderLink(m_data.store().api().baseUrl(), business->id, table);
    m_code = m_link.isEmpty() ? QImage() : tableqr::render(m_link);
    const bool shown = !m_code.isNull();
    // With no new code the labels keep their old content, which does no harm since the panel is
    // hidden just below.
    if (shown) {
        m_image->setPixmap(QPixmap::fromImage(m_code));
        m_linkLabel->setText(m_link);
    }
    m_panel->setVisible(shown);
    m_prompt->setVisible(!shown);
    // Swapping the panel and the prompt changes the content's height. The constructor's own call
    // comes before the sheet is open, so it skips this.
    if (isOpen())
        refit();
}

namespace restaurant {

QCoro::Task<void> openTableQrSheet(QWidget *from, SharedData &data)
{
    if (!from)
        co_return;
    auto *sheet = new TableQrSheet(from, data);
    co_await sheet->open();
    // Deletion waits for the event loop, as one of the sheet's own handlers may still be on the
    // stack when the wait ends.
    sheet->deleteLater();
}

} // namespace restaurant
