#pragma once

// Small pieces the item detail, unit and transfer sheets share: the figure
// box, section labels, the unit status pill and the scope that gives their
// widgets the stock area's style rules.

#include "shared/models/device_unit.h"

#include <QFrame>
#include <QRgb>
#include <QString>

#include <optional>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace detailui {

// A column inside a sheet's body whose widgets take the stock area's rules
// (and, through the body, the checkout sheets' ones).
QWidget *scopedHost(QWidget *parent, QVBoxLayout **layout);
// "red", "amber", "green", "blue", "slate" or "grey" for a colour of the rules.
QString colourKind(QRgb colour);

// One figure box: label, large value, optional caption; boxes in a row share
// it equally. The value's colour comes from `valueColour` (a kind of
// colourKind), else green when highlighted.
QFrame *statBox(const QString &label, const QString &value, const std::optional<QRgb> &valueColour,
                const QString &caption, bool highlight, QWidget *parent);
QLabel *section(const QString &text, QWidget *parent);
// The status label on a pale tint of its colour.
QLabel *unitPill(DeviceUnitStatus status, QWidget *parent);

} // namespace detailui
