/*
 * Asks for one barcode in a centred dialog and hands it back as optional text.
 * promptBarcodeEntry() creates the dialog, waits for it to close and reads code() only if it
 * closed with true, as "Look Up" and the field's Enter make it do. The dialog has to exist until
 * the code is read, so its deletion comes last.
 */
#include "features/inventory/barcode_prompt.h"

#include "core/widgets/app_button.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

BarcodeEntryDialog::BarcodeEntryDialog(QWidget *from)
    : BottomSheet(from, Placement::Centre, 0), m_field(new QLineEdit)
{
    setObjectName(QStringLiteral("barcodeDialog"));
    auto *title = new QLabel(QStringLiteral("Scan or Enter Barcode"));
    title->setObjectName(QStringLiteral("dialogTitle"));
    m_field->setObjectName(QStringLiteral("barcodeField"));
    m_field->setPlaceholderText(QStringLiteral("Scan with your barcode scanner, or type it"));
    auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost);
    cancel->setObjectName(QStringLiteral("barcodeCancel"));
    auto *add = new AppButton(QStringLiteral("Look Up"), AppButtonVariant::primary);
    add->setObjectName(QStringLiteral("barcodeLookUp"));
    for (AppButton *button : {cancel, add}) {
        button->setFullWidth(false);
        button->setButtonHeight(44);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(add);
    contentLayout()->addWidget(title);
    contentLayout()->addWidget(m_field);
    contentLayout()->addSpacing(8);
    contentLayout()->addLayout(buttons);
    setPrimaryButton(add);
    setInitialFocus(m_field);
    connect(add, &QPushButton::clicked, this, [this] { finish(true); });
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    // The scanner's Enter answers at once.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { finish(true); });
}

std::optional<QString> BarcodeEntryDialog::code() const
{
    // " 12345 " gives "12345", while spaces alone give nothing, so a caller never receives an
    // empty code.
    const QString text = m_field->text().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QCoro::Task<std::optional<QString>> promptBarcodeEntry(QWidget *from)
{
    if (!from)
        co_return std::nullopt;
    auto *dialog = new BarcodeEntryDialog(from);
    const bool answered = co_await dialog->open();
    std::optional<QString> code = answered ? dialog->code() : std::nullopt;
    // The coroutine may be resumed from within one of the dialog's own calls, so the deletion is
    // left to the event loop.
    dialog->deleteLater();
    co_return code;
}
