#pragma once

// Pieces the producer's pages and sheets share: their fields, the sheet
// column, the list frame and who and where a run is for.

#include <QString>

#include <functional>
#include <optional>

class AffixField;
class AppButton;
class BottomSheet;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;
class SharedData;
class ScreenPage;

namespace prodparts {

// A plain field; `digits` takes digits only.
QLineEdit *field(const QString &name, const QString &hint, QWidget *parent, bool digits = false);
// An amount field with "₦ " before it, grouped as typed ("24,000"); with
// `decimal`, up to two places after a point.
AffixField *moneyField(const QString &name, const QString &hint, QWidget *parent, bool decimal = false);
// A small grey explanation under a field.
QLabel *note(const QString &text, QWidget *parent);
// The sheet's scrolling column, styled as the area's.
QVBoxLayout *sheetColumn(BottomSheet *sheet);
// "Cancel", closing the sheet without an answer.
AppButton *cancelButton(BottomSheet *sheet, QWidget *parent);
// The frame of a producer's page: title, back arrow (popping the page),
// the footer, and the area's style scope; `body` centred up to 700 wide.
// Tab goes through what the body holds by then in the order it reads.
ScreenPage *page(QWidget *screen, const QString &title, SharedData &data, QWidget *body);

// Where a run takes and puts stock: the signed-in user's own location,
// else the location picked at the till, else the effective one (none: all).
std::optional<QString> runLocation(SharedData &data);

} // namespace prodparts
