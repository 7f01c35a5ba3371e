#pragma once

// The pieces the staff sheets and the positions screen share: a sheet's
// scrolling column, headings and notes, a row of choice chips, a switch with
// its title and line, and the position and home location drop-downs.

#include "shared/models/app_user.h"
#include "shared/models/location.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class BottomSheet;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ToggleSwitch;

namespace staffui {

// Marks `widget` (and what lies in it) for the area's style rules.
void scope(QWidget *widget);
// The sheet's own column in a scroll area that fills its body; the
// sheet's buttons go into the returned layout too.
QVBoxLayout *sheetColumn(BottomSheet *sheet);
QLabel *heading(const QString &text, QWidget *parent);
QLabel *note(const QString &text, QWidget *parent);
// A labelled line edit: the label above, the hint inside.
QLineEdit *field(QVBoxLayout *layout, const QString &label, const QString &objectName, const QString &hint,
                 QWidget *parent);
// A PIN field: hidden, at most four digits.
void makePinField(QLineEdit *edit);
// A phone field: digits only.
void makePhoneField(QLineEdit *edit);

// One chip per option (key, caption); the chosen one filled. A tap calls
// `picked` with the key; the caller answers with setChosen().
class ChipRow : public QWidget
{
    Q_OBJECT
public:
    ChipRow(const QString &objectName, const QList<std::pair<QString, QString>> &options, const QString &chosen,
            std::function<void(const QString &)> picked, QWidget *parent);
    void setChosen(const QString &key);
    void setCaption(const QString &key, const QString &caption);
    QString chosen() const { return m_chosen; }
    QPushButton *chip(const QString &key) const;

private:
    QList<QPushButton *> m_chips;
    QString m_chosen;
};

// A switch with a bold title and a grey line beside it.
ToggleSwitch *switchRow(QVBoxLayout *layout, const QString &objectName, const QString &title, const QString &line,
                        bool on, QWidget *parent, QLabel **lineLabel = nullptr);

// The position drop-down: "Use <role>'s normal access" (no position), then
// the positions by name, and "(deleted position)" for a chosen id that is
// no longer there.
void fillPositions(QComboBox *box, const QString &roleName, const QList<Position> &positions,
                   const std::optional<QString> &chosen);
// The home location drop-down: "All locations", the choices, and the stored
// location the choices leave out.
void fillLocations(QComboBox *box, const QList<Location> &choices, const QList<Location> &all,
                   const std::optional<QString> &chosen);
// The id an item holds; none for the first item.
std::optional<QString> chosenId(const QComboBox *box);

} // namespace staffui
