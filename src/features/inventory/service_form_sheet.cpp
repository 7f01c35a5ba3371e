/*
 * Builds the form for adding or editing one service and writes the result through the store.
 * Whether m_service holds a value decides the captions, whether the "Active" switch exists, and
 * which record the save starts from. The constructor creates the widgets, then wires them, then
 * fills them from the stored service. submit() gathers the fields into a ServiceInput, saves,
 * refreshes the shared data and finishes the sheet. openServiceForm() creates the sheet, waits
 * until it is closed and then deletes it.
 */
#include "features/inventory/service_form_sheet.h"

#include <QCoro/QCoroTask>

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/chip_flow.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/inventory/product_form_controls.h"
#include "features/inventory/stock_rules.h"
#include "features/inventory/stock_sheets.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The icon box: its hint ("✂️") stays in it while the keys are there too (a
// line edit leaves a centred hint out while it has the focus, which showed
// an empty box).
class IconField : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base class paints first, since it fills the background and would cover a hint drawn
        // before it.
        QLineEdit::paintEvent(event);
        // Without the focus the line edit draws its own hint, so this adds one only for a focused,
        // empty box; drawing in both cases would paint it twice.
        if (!hasFocus() || !text().isEmpty() || placeholderText().isEmpty())
            return;
        QStyleOptionFrame option;
        initStyleOption(&option);
        // The style's contents rectangle leaves out the frame, so the hint is centred in the area
        // where typed text goes.
        const QRect inside = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(inside, Qt::AlignCenter, placeholderText());
    }
};

} // namespace

// The service parameter is moved into m_service, so the body must read m_service and not the
// parameter.
ServiceFormSheet::ServiceFormSheet(QWidget *from, SharedData &data, std::optional<Service> service)
    : BottomSheet(from, 0), m_data(data), m_service(std::move(service))
{
    setObjectName(QStringLiteral("serviceFormSheet"));
    // What is typed here is not thrown away without a question.
    watchFields(true);
    checkoutui::styleSheetBody(body());
    QVBoxLayout *column = contentLayout();
    column->addWidget(checkoutui::label(isEdit() ? QStringLiteral("Edit Service") : QStringLiteral("Add Service"),
                                        QStringLiteral("sheetTitle"), body()));

    m_name = new QLineEdit(body());
    m_name->setObjectName(QStringLiteral("serviceName"));
    m_name->setPlaceholderText(QStringLiteral("Service name (e.g. Haircut)"));
    column->addWidget(m_name);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_emoji = new IconField(body());
    m_emoji->setObjectName(QStringLiteral("serviceEmojiField"));
    m_emoji->setPlaceholderText(QStringLiteral("✂️"));
    m_emoji->setAlignment(Qt::AlignCenter);
    m_emoji->setFixedWidth(72);
    row->addWidget(m_emoji);
    m_price = new AmountField(QStringLiteral("servicePriceField"), QStringLiteral("Price"), body());
    row->addWidget(m_price, 1);
    column->addLayout(row);

    m_category = new QLineEdit(body());
    m_category->setObjectName(QStringLiteral("serviceCategoryField"));
    m_category->setPlaceholderText(QStringLiteral("Category (e.g. Hair, Nails, Spa) — optional"));
    column->addWidget(m_category);

    QList<Service> services;
    // If reading the services throws, the list stays empty and the form still opens; the category
    // can be typed without its chips.
    try {
        services = m_data.servicesProvider().value();
    } catch (...) {
    }
    QStringList categories = stockrules::serviceCategoryOptions(services);
    // removeFirst() needs a list that is not empty, so this relies on serviceCategoryOptions()
    // putting "All" first even when there are no services.
    categories.removeFirst(); // "All"
    // The chips are children of this widget, which is how markCategoryChips() finds them later;
    // there is no separate list of them.
    m_categoryChips = new QWidget(body());
    auto *flow = new ChipFlow(m_categoryChips);
    for (const QString &name : categories) {
        auto *chip = new QPushButton(ui::literalCaption(name), m_categoryChips);
        chip->setObjectName(QStringLiteral("serviceCategory_") + name);
        ui::setKind(chip, QStringLiteral("formChip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        // The name is captured by copy, because the category list ends with the constructor while
        // the chip lives on.
        connect(chip, &QPushButton::clicked, this, [this, name] { m_category->setText(name); });
        flow->addWidget(chip);
    }
    m_categoryChips->setVisible(!categories.isEmpty());
    column->addWidget(m_categoryChips);
    // Connected after m_categoryChips exists, because filling in the category of an edited service
    // further down already triggers markCategoryChips(), which reads that widget.
    connect(m_category, &QLineEdit::textChanged, this, &ServiceFormSheet::markCategoryChips);

    // A new service gets no switch: m_active and m_activeNote stay null, and updateActiveNote()
    // and submit() both test m_active for that.
    if (isEdit()) {
        auto *activeRow = new QHBoxLayout;
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(checkoutui::label(QStringLiteral("Active"), QStringLiteral("rowTitle"), body()));
        m_activeNote = checkoutui::label(QString(), QStringLiteral("sheetNote"), body());
        texts->addWidget(m_activeNote);
        activeRow->addLayout(texts, 1);
        m_active = new ToggleSwitch(body());
        m_active->setObjectName(QStringLiteral("serviceActive"));
        // Set before the signal is connected, so loading the stored state does not count as a
        // toggle; the note gets its first text from the direct updateActiveNote() call below.
        m_active->setChecked(m_service->active);
        connect(m_active, &ToggleSwitch::toggled, this, &ServiceFormSheet::updateActiveNote);
        activeRow->addWidget(m_active, 0, Qt::AlignVCenter);
        column->addLayout(activeRow);
        updateActiveNote();

        m_name->setText(m_service->name);
        m_emoji->setText(m_service->emoji);
        m_category->setText(m_service->category);
        m_price->setStoredAmount(m_service->price);
    }

    column->addSpacing(6);
    m_save = new AppButton(isEdit() ? QStringLiteral("Save Changes") : QStringLiteral("Add Service"),
                           AppButtonVariant::primary, body());
    m_save->setObjectName(QStringLiteral("serviceSave"));
    m_save->setButtonHeight(50);
    connect(m_save, &QPushButton::clicked, this, &ServiceFormSheet::submit);
    column->addWidget(m_save);
    auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost, body());
    cancel->setObjectName(QStringLiteral("serviceCancel"));
    cancel->setButtonHeight(50);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    column->addWidget(cancel);
    setPrimaryButton(m_save);
    setInitialFocus(m_name);
    // Enter in the name, the icon or the price goes on to the next field.
    setEnterMovesOn(true);
    // Needed for the add form as well, where no category text has been set and so no textChanged
    // has marked the chips yet.
    markCategoryChips();
}

void ServiceFormSheet::updateActiveNote()
{
    if (!m_active)
        return;
    m_activeNote->setText(m_active->isChecked() ? QStringLiteral("Sellable from the sale screen")
                                                : QStringLiteral("Hidden from sale screen — kept for sales history"));
}

void ServiceFormSheet::markCategoryChips()
{
    // Both sides go through literalCaption() because the chips carry their names in that form;
    // comparing with the raw text would miss names it alters. The match is exact, so typing "hair"
    // does not mark a "Hair" chip.
    for (QPushButton *chip : m_categoryChips->findChildren<QPushButton *>())
        chip->setChecked(chip->text() == ui::literalCaption(m_category->text()));
}

void ServiceFormSheet::submit()
{
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            // Checked before the try block, so this message reaches the user as it is; thrown
            // inside, it would be replaced by "Failed." A name of spaces alone is refused too.
            if (m_name->text().trimmed().isEmpty())
                throw AppError(QStringLiteral("Enter service name"));
            m_save->setText(QStringLiteral("Saving…"));
            // Whatever goes wrong from here on, the missing business included, ends in the catch
            // below and is reported with the same short message.
            try {
                const auto &business = m_data.businessProvider();
                if (!business)
                    throw AppError(QStringLiteral("Failed."));
                stockrules::ServiceInput input;
                input.name = m_name->text();
                input.emoji = m_emoji->text();
                input.category = m_category->text();
                input.price = m_price->amount();
                // Without a switch the service is being added, and a new one starts active.
                input.active = m_active ? m_active->isChecked() : true;
                // The fields changed here over the service as stored now: a
                // removal or a price saved on another computer while the
                // form was open stays unless changed here.
                const Service saved = m_data.store().saveServiceDetails(
                    m_service, stockrules::serviceFrom(input, m_service, business->id),
                    AppDatabase::ServiceForm::service);
                m_data.refreshChanged();
                // The sheet can still be used after this: openServiceForm() deletes it with
                // deleteLater(), which takes effect only once control is back in the event loop.
                finish(true);
                // The toast names the service as the store returned it, not as the field holds it.
                TovraToast::show(this, stockrules::serviceSavedToast(saved.name, isEdit()), ToastType::Success);
            } catch (...) {
                m_data.refreshChanged();
                // Only the failed path puts the caption back, as the form stays open for another
                // try; after a success the sheet is finished.
                m_save->setText(isEdit() ? QStringLiteral("Save Changes") : QStringLiteral("Add Service"));
                throw AppError(QStringLiteral("Failed."));
            }
            co_return;
        },
        m_save);
}

namespace inventory {

// The service is taken by value so that the coroutine keeps its own copy. SharedData is only
// referenced and must outlive the sheet, because the sheet uses it until it closes.
QCoro::Task<> openServiceForm(QWidget *from, SharedData &data, std::optional<Service> service)
{
    auto *sheet = new ServiceFormSheet(from, data, std::move(service));
    co_await sheet->open();
    // The wait may resume from within the sheet's own finish() call, so a direct delete could
    // destroy the sheet while submit() is still running in it.
    sheet->deleteLater();
}

} // namespace inventory
