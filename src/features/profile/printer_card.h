#pragma once

// The Receipt Printer card of the profile screen: the printer chosen on
// this computer, the roll's paper width (58 or 80 mm) and "Pair Printer" /
// "Change Printer", which lists the Bluetooth devices paired with this
// computer and keeps the one picked.

#include <QFrame>

#include <optional>

#include "core/reports/thermal_printer.h"

class AppButton;
class AppDatabase;
class QLabel;
class SegmentToggle;

class PrinterCard : public QFrame
{
    Q_OBJECT
public:
    explicit PrinterCard(AppDatabase &store, QWidget *parent = nullptr);

    // Reads the saved printer and width (the screen does this once).
    void load();
    void pickPrinter();
    void choosePaperWidth(const QString &option);

    const std::optional<ThermalPrinterInfo> &printer() const { return m_printer; }
    int paperWidth() const { return m_width; }

private:
    void showValues();

    AppDatabase &m_store;
    std::optional<ThermalPrinterInfo> m_printer;
    int m_width = 58;
    QLabel *m_status;
    SegmentToggle *m_widthToggle;
    AppButton *m_button;
};

// The sheet "Select Receipt Printer": one row per device; answers the one
// tapped, or nothing.
QCoro::Task<std::optional<ThermalPrinterInfo>> pickPrinterDevice(QWidget *from,
                                                                  const QList<ThermalPrinterInfo> &devices);
