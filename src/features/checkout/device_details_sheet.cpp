/*
 * Turns cart lines whose item captures serials at sale into one slot per piece, lets the user fill
 * them in on cards and hands back the resulting units. captureDeviceDetails builds the slots first
 * and opens the sheet only when there are some. The card fields write straight into the slot list
 * held by m_rules, so Continue reads nothing from the widgets: it validates the slots, builds the
 * units and finishes the sheet. Slots and model fields are matched by index, so the list must keep
 * its size and order while the sheet lives.
 */
#include "features/checkout/device_details_sheet.h"

#include "core/providers/cart.h"
#include "core/theme/theme.h"
#include "features/checkout/checkout_fields.h"
#include "shared/models/device_unit.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"
#include "core/widgets/app_button.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/tovra_toast.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

QString DeviceSlot::title() const
{
    if (count < 2)
        return item.name;
    return item.name + QStringLiteral(" — unit ") + QString::number(number) + QStringLiteral(" of ") +
           QString::number(count);
}

QStringList DeviceCaptureRules::conditions()
{
    return {QStringLiteral("new"), QStringLiteral("refurbished"), QStringLiteral("used")};
}

// Looks items up through a hash of pointers into `inventory`, which stay valid because that list
// is not changed here. Each slot takes its own copy of the item, so the slots do not depend on
// `inventory` afterwards. A line of qty 3 gives slots numbered 1, 2 and 3, each with count 3; a
// qty of zero or less gives none.
QList<DeviceSlot> DeviceCaptureRules::buildSlots(const QList<CartItem> &lines, const QList<InventoryItem> &inventory)
{
    QHash<QString, const InventoryItem *> byId;
    for (const InventoryItem &item : inventory)
        byId.insert(item.id, &item);
    QList<DeviceSlot> cards;
    for (const CartItem &line : lines) {
        if (line.unitId)
            continue;
        const InventoryItem *item = byId.value(line.productId);
        // A product id absent from the inventory gives a null pointer here, and the line gets no
        // card.
        if (!item || !item->captureSerialAtSale)
            continue;
        for (qint64 n = 1; n <= line.qty; ++n) {
            DeviceSlot slot;
            slot.productId = line.productId;
            slot.item = *item;
            slot.number = int(n);
            slot.count = int(line.qty);
            cards.append(slot);
        }
    }
    return cards;
}

DeviceCaptureRules::DeviceCaptureRules(QList<DeviceSlot> cards) : m_slots(std::move(cards)) {}

// The copy goes one slot far. With three untouched slots of one product, editing slot 0 fills slot
// 1 and returns 1, while slot 2 stays as it is. Products are compared rather than cart lines, so
// the copy also crosses into an adjacent line of the same product.
int DeviceCaptureRules::modelEdited(int index, const QString &text)
{
    if (index < 0 || index >= m_slots.size())
        return -1;
    m_slots[index].model = text;
    m_slots[index].modelTyped = true;
    const int next = index + 1;
    if (next >= m_slots.size() || m_slots[next].productId != m_slots[index].productId || m_slots[next].modelTyped)
        return -1;
    // modelTyped stays false on the receiving slot, so further typing in the slot before it keeps
    // updating it.
    m_slots[next].model = text;
    return next;
}

// Stops at the first slot without its serial; blanks alone do not count as one. If unit 2 of 3 is
// empty, the text asks for "a serial for unit 2 of 3".
QString DeviceCaptureRules::validate() const
{
    for (const DeviceSlot &slot : m_slots) {
        if (slot.item.requireSerialAtSale && slot.serial.trimmed().isEmpty())
            return slot.item.name + QStringLiteral(": enter a serial for unit ") + QString::number(slot.number) +
                   QStringLiteral(" of ") + QString::number(slot.count) + QStringLiteral(" (required for this item).");
    }
    return {};
}

CapturedUnits DeviceCaptureRules::build(const DateTime &now) const
{
    CapturedUnits out;
    for (const DeviceSlot &slot : m_slots) {
        const QString serial = slot.serial.trimmed();
        const QString model = slot.model.trimmed();
        // The condition is not looked at: it starts as "new" on each card, so it cannot tell a
        // filled card from a blank one.
        if (serial.isEmpty() && model.isEmpty() && slot.specs.isEmpty())
            continue;
        DeviceUnit unit;
        unit.id = generateId();
        unit.itemId = slot.item.id;
        unit.serialNo = serial;
        unit.modelNo = model;
        unit.specs = specrows::toSpecs(slot.specs);
        unit.condition = slot.condition;
        unit.status = DeviceUnitStatus::inStock;
        unit.createdAt = now;
        unit.updatedAt = now;
        out.append(slot.productId, unit);
    }
    return out;
}

DeviceDetailsSheet::DeviceDetailsSheet(QWidget *from, QList<DeviceSlot> cards)
    : BottomSheet(from, sheetShare::deviceCapture), m_rules(std::move(cards))
{
    checkoutui::styleSheetBody(body());
    auto *layout = contentLayout();
    layout->addWidget(checkoutui::label(QStringLiteral("Device Details"), QStringLiteral("sheetTitle"), body()));
    layout->addWidget(checkoutui::label(
        QStringLiteral("Optional unless marked required — fill in what you can, skip the rest."),
        QStringLiteral("sheetNote"), body()));

    QVBoxLayout *column = nullptr;
    auto *scroll = checkoutui::scrollList(QStringLiteral("deviceCards"), theme::gap, body(), &column);
    // Reads m_rules.cards() because `cards` has been moved from by now. The loop must run upwards
    // from 0: makeCard appends to m_modelFields, whose positions have to equal the slot indexes.
    for (int i = 0; i < m_rules.cards().size(); ++i)
        column->addWidget(makeCard(i));
    column->addStretch(1);
    layout->addWidget(scroll, 1);

    auto *next = checkoutui::addPrimaryButton(this, QStringLiteral("Continue"), QStringLiteral("deviceContinue"));
    connect(next, &QPushButton::clicked, this, &DeviceDetailsSheet::onContinue);
}

QWidget *DeviceDetailsSheet::makeCard(int index)
{
    const DeviceSlot &slot = m_rules.cards()[index];
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("deviceCard"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);

    auto *head = new QHBoxLayout;
    auto *title = checkoutui::label(slot.title(), QStringLiteral("rowTitle"), card);
    title->setObjectName(QStringLiteral("rowTitle"));
    head->addWidget(title, 1);
    if (slot.item.requireSerialAtSale)
        head->addWidget(checkoutui::label(QStringLiteral("Required"), QStringLiteral("pill"), card));
    col->addLayout(head);

    auto *serial = new QLineEdit(card);
    serial->setObjectName(QStringLiteral("deviceSerial"));
    serial->setPlaceholderText(QStringLiteral("Serial number"));
    col->addWidget(serial);
    connect(serial, &QLineEdit::textChanged, this, [this, index](const QString &text) {
        m_rules.cards()[index].serial = text;
    });

    auto *model = new QLineEdit(card);
    model->setObjectName(QStringLiteral("deviceModel"));
    model->setPlaceholderText(QStringLiteral("Model number (optional)"));
    col->addWidget(model);
    m_modelFields.append(model);
    // textEdited fires for typing but not for setText, so text copied in by code is not marked as
    // typed by hand.
    connect(model, &QLineEdit::textEdited, this, [this, index](const QString &text) {
        const int copiedTo = m_rules.modelEdited(index, text);
        if (copiedTo >= 0) {
            const QSignalBlocker quiet(m_modelFields[copiedTo]);
            m_modelFields[copiedTo]->setText(text); // not an edit by the user: it travels no further
        }
    });

    auto *condition = new SegmentToggle(DeviceCaptureRules::conditions(), slot.condition, card);
    condition->setObjectName(QStringLiteral("deviceCondition"));
    connect(condition, &SegmentToggle::changed, this, [this, index, condition](const QString &option) {
        condition->setSelected(option);
        m_rules.cards()[index].condition = option;
    });
    col->addWidget(condition);

    auto *specs = new SpecRowsEditor(card);
    col->addWidget(specs);
    // Adding, removing and editing a row all emit rowsChanged, and each time the slot's specs are
    // replaced with the whole current set.
    connect(specs, &SpecRowsEditor::rowsChanged, this,
            [this, index, specs] { m_rules.cards()[index].specs = specs->rows(); });

    auto *addSpec = new QPushButton(QStringLiteral("+ Add spec (RAM, Storage, Processor…)"), card);
    addSpec->setObjectName(QStringLiteral("linkButton"));
    addSpec->setCursor(Qt::PointingHandCursor);
    connect(addSpec, &QPushButton::clicked, specs, [specs] { specs->addRow(); });
    col->addWidget(addSpec, 0, Qt::AlignLeft);
    return card;
}

void DeviceDetailsSheet::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void DeviceDetailsSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    BottomSheet::keyPressEvent(event);
}

// m_result is filled before finish(true), since captureDeviceDetails reads it once open() answers.
// The time is taken once, so the units of one capture share the same createdAt and updatedAt.
void DeviceDetailsSheet::onContinue()
{
    const QString error = m_rules.validate();
    if (!error.isEmpty()) {
        TovraToast::show(this, error, ToastType::Error);
        return;
    }
    m_result = m_rules.build(nowLocal());
    finish(true);
}

// `lines` and `inventory` are references and are read only before the wait. The result is copied
// out before the sheet's deletion is scheduled.
QCoro::Task<std::optional<CapturedUnits>> captureDeviceDetails(QWidget *from, const QList<CartItem> &lines,
                                                               const QList<InventoryItem> &inventory)
{
    QList<DeviceSlot> cards = DeviceCaptureRules::buildSlots(lines, inventory);
    if (cards.isEmpty())
        co_return std::nullopt;
    auto *sheet = new DeviceDetailsSheet(from, std::move(cards));
    const bool done = co_await sheet->open();
    std::optional<CapturedUnits> answer;
    if (done)
        answer = sheet->result();
    sheet->deleteLater();
    co_return answer;
}
