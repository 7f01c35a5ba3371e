/*
 * Shows which receipt printer and paper width are stored, and lets the user change either. The
 * card starts with no printer and 58 mm until load reads the stored settings. Both user actions
 * write through ThermalPrinterService first, then update the members and call showValues, which
 * derives the visible state from those members. Choosing a printer first lists the paired devices,
 * then awaits the picker sheet, whose answer travels back through pickPrinterDevice as an
 * optional.
 */
#include "features/profile/printer_card.h"

#include "core/providers/shared_data.h"
#include "core/theme/theme.h"
#include "features/profile/profile_style.h"
#include "features/profile/profile_rules.h"
#include "features/profile/profile_widgets.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/tovra_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace {
Q_LOGGING_CATEGORY(lcPrinterCard, "tovra.profile.printer")

QString widthOption(int width)
{
    // The result must equal the texts of the width toggle, since showValues selects an option by
    // it: 58 gives "58mm", 80 gives "80mm".
    return QString::number(width) + QStringLiteral("mm");
}

// Remembers the tapped device for whoever opened the sheet. Closing it without a tap leaves
// m_chosen empty.
class PrinterPickerSheet : public BottomSheet
{
public:
    PrinterPickerSheet(QWidget *from, const QList<ThermalPrinterInfo> &devices)
        : BottomSheet(from, sheetShare::content)
    {
        setObjectName(QStringLiteral("printerPickerSheet"));
        auto *title = new QLabel(QStringLiteral("Select Receipt Printer"));
        title->setObjectName(QStringLiteral("sheetTitle"));
        contentLayout()->addWidget(title);
        for (int i = 0; i < devices.size(); ++i) {
            // A copy, because the click handler below keeps the device for as long as the row
            // lives and so doesn't depend on the caller's list.
            const ThermalPrinterInfo device = devices.at(i);
            auto *row = new QPushButton;
            row->setObjectName(QStringLiteral("moduleCard"));
            row->setProperty("row", i);
            row->setCursor(Qt::PointingHandCursor);
            row->setMinimumHeight(56);
            auto *layout = new QHBoxLayout(row);
            layout->setContentsMargins(14, 8, 14, 8);
            auto *icon = new QLabel(QStringLiteral("🖨️"));
            icon->setObjectName(QStringLiteral("moduleIcon"));
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto *name = new QLabel(device.name);
            name->setObjectName(QStringLiteral("moduleName"));
            auto *address = new QLabel(device.address);
            address->setObjectName(QStringLiteral("moduleDescription"));
            texts->addWidget(name);
            texts->addWidget(address);
            layout->addWidget(icon);
            layout->addLayout(texts, 1);
            row->setAccessibleName(device.name);
            contentLayout()->addWidget(row);
            connect(row, &QPushButton::clicked, this, [this, device] {
                // Stored before finish, since the opener reads chosen as soon as open completes.
                m_chosen = device;
                finish(true);
            });
        }
    }
    std::optional<ThermalPrinterInfo> chosen() const { return m_chosen; }

private:
    std::optional<ThermalPrinterInfo> m_chosen;
};

} // namespace

// Answers nullopt when there is no widget to open from or when the sheet closes without a pick, so
// callers handle both alike.
QCoro::Task<std::optional<ThermalPrinterInfo>> pickPrinterDevice(QWidget *from,
                                                                  const QList<ThermalPrinterInfo> &devices)
{
    if (!from)
        co_return std::nullopt;
    auto *sheet = new PrinterPickerSheet(from, devices);
    const bool picked = co_await sheet->open();
    // Taken out of the sheet before its deletion is scheduled; the result holds its own copy.
    std::optional<ThermalPrinterInfo> chosen = picked ? sheet->chosen() : std::nullopt;
    sheet->deleteLater();
    co_return chosen;
}

PrinterCard::PrinterCard(AppDatabase &store, QWidget *parent)
    : QFrame(parent), m_store(store)
{
    setObjectName(QStringLiteral("profileCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    column->addLayout(profileui::headerRow(QStringLiteral("🖨️"), QStringLiteral("Receipt Printer"), this));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("profileStrong"));
    m_status->setWordWrap(true);
    column->addWidget(m_status);
    // The option texts are also what choosePaperWidth receives and compares, so a changed label
    // has to be changed there and in widthOption as well.
    m_widthToggle = new SegmentToggle({QStringLiteral("58mm"), QStringLiteral("80mm")}, widthOption(58), this);
    m_widthToggle->setObjectName(QStringLiteral("paperWidthToggle"));
    column->addWidget(m_widthToggle);
    // Created without text; showValues at the end of the constructor fills it in, depending on
    // whether a printer is set.
    m_button = profileui::outlineButton(QString(), profileStyle::profileCardButtonHeight, this);
    m_button->setObjectName(QStringLiteral("pairPrinterButton"));
    column->addWidget(m_button);
    connect(m_widthToggle, &SegmentToggle::changed, this, &PrinterCard::choosePaperWidth);
    connect(m_button, &QPushButton::clicked, this, &PrinterCard::pickPrinter);
    // Runs last because it writes to the label, the toggle and the button, which all have to exist
    // by then.
    showValues();
}

// An unreadable setting is logged and goes no further: the exception doesn't reach the screen, and
// the card goes on showing what it showed before.
void PrinterCard::load()
{
    try {
        AppDatabase &store = m_store;
        m_printer = ThermalPrinterService::pairedPrinter(store);
        m_width = ThermalPrinterService::paperWidthMm(store);
        showValues();
    } catch (const std::exception &e) {
        qCWarning(lcPrinterCard) << "Could not read the printer settings:" << e.what();
    }
}

// Brings the widgets in line with m_printer and m_width, so it has to follow each change of these.
// Without a printer the status is muted and the button offers pairing; with one it shows name and
// address and offers a change.
void PrinterCard::showValues()
{
    std::optional<std::pair<QString, QString>> shown;
    if (m_printer)
        shown = std::make_pair(m_printer->name, m_printer->address);
    m_status->setText(profile::printerStatusText(shown));
    profileui::setTone(m_status, m_printer ? "ok" : "muted");
    m_widthToggle->setSelected(widthOption(m_width));
    m_button->setText(profile::printerButtonText(m_printer.has_value()));
}

void PrinterCard::choosePaperWidth(const QString &option)
{
    runAction(this, [this, option](QPointer<QWidget>) -> QCoro::Task<> {
        // Two widths exist: "80mm" gives 80 and any other text falls back to 58.
        const int width = option == QStringLiteral("80mm") ? 80 : 58;
        // Saved before m_width changes, so a throwing write leaves the member at the width that
        // was in force.
        ThermalPrinterService::setPaperWidthMm(m_store, width);
        m_width = width;
        showValues();
        // Nothing is awaited here; this co_return is what makes the lambda a coroutine, as its
        // Task return type requires.
        co_return;
    });
}

void PrinterCard::pickPrinter()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const PairedDevices found = co_await ThermalPrinterService::listPairedDevices();
        // Listing devices is awaited and the card can vanish meanwhile, so self is tested before
        // the toasts and the picker use this.
        if (!self)
            co_return;
        // Tested before the empty list, so that missing Bluetooth support isn't reported as a lack
        // of paired devices.
        if (!found.available) {
            TovraToast::show(this, QStringLiteral("Printers over Bluetooth are not available on this computer."),
                             ToastType::Error);
            co_return;
        }
        if (found.devices.isEmpty()) {
            TovraToast::show(this,
                             QStringLiteral("No paired Bluetooth devices found. Pair your printer in your phone's "
                                            "Bluetooth settings first."),
                             ToastType::Error);
            co_return;
        }
        const std::optional<ThermalPrinterInfo> chosen = co_await pickPrinterDevice(this, found.devices);
        // Covers two cases quietly: the card is gone, or the user closed the picker without
        // choosing. The stored printer stays as it is.
        if (!self || !chosen)
            co_return;
        // The store comes first, as with the width: if it throws, m_printer and the label keep the
        // earlier printer.
        ThermalPrinterService::setPairedPrinter(m_store, *chosen);
        m_printer = *chosen;
        showValues();
        TovraToast::show(this, chosen->name + QStringLiteral(" set as receipt printer"), ToastType::Success);
    }, m_button);
}
