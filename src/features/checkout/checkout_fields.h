#pragma once

// Small pieces the checkout sheets share: a field with a prefix or suffix
// ("₦ ", "%") that takes digits only, the labels of a sheet's head, and the
// reading of a digits-only field.

#include "core/widgets/tappable_frame.h"
#include "core/widgets/ui_helpers.h"

#include <QFrame>
#include <QLineEdit>
#include <QString>

class AppButton;
class BottomSheet;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// A line edit with an optional fixed text before or after what is typed.
class AffixField : public QLineEdit
{
    Q_OBJECT
public:
    explicit AffixField(QWidget *parent = nullptr);
    void setPrefix(const QString &text);
    void setSuffix(const QString &text);
    // Accept digits only (no sign, no decimal point).
    void setDigitsOnly();
    // Accept an amount: digits shown with "," between thousands as they are
    // typed ("215,000"), and with `decimals` above 0 a point and up to that
    // many digits after it ("3,333.33"); withoutGrouping() reads the number
    // back.
    void setAmountDigits(int decimals = 0);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeAffixes();

    QLabel *m_prefix;
    QLabel *m_suffix;
};

namespace checkoutui {

// The number typed in a digits-only or amount field; 0 when empty.
double digitsValue(const QString &text);
// A label with the given object name (sheetTitle, sheetSubtitle, sheetNote ...).
QLabel *label(const QString &text, const QString &objectName, QWidget *parent);
using ui::setKind;
// The body of a checkout sheet takes the checkout style rules (its
// styleScope).
void styleSheetBody(QWidget *body);
// A search field: a magnifier before the text and the given hint.
AffixField *searchField(const QString &objectName, const QString &hint, QWidget *parent);
// A frameless scrolling column on the sheet's white: *list is where rows
// go, `spacing` apart.
QScrollArea *scrollList(const QString &objectName, int spacing, QWidget *parent, QVBoxLayout **list);
// Removes every row of a list (deleted later).
void clearList(QVBoxLayout *list);
// A centred grey line in place of an empty list.
void showEmptyLine(QVBoxLayout *list, const QString &text);
// Added to the sheet's content: its accent button (full width, 46 high,
// the one Enter clicks) ...
AppButton *addPrimaryButton(BottomSheet *sheet, const QString &label, const QString &objectName);
// ... and a ghost button (full width, 50 high) that closes it with nothing.
AppButton *addCloseButton(BottomSheet *sheet, const QString &label, const QString &objectName);

} // namespace checkoutui

// A row of a picker on a light grey tile: a bold title (with an optional
// pill beside it), an optional grey line under it, an optional coloured
// text at the right and a chevron. A tap, or Return, Enter or Space while
// it has the keys, emits clicked() while it is pickable; Up and Down move
// to the row before or after it. A row done stays a stop that picks nothing.
class RowTile : public TappableFrame
{
    Q_OBJECT
public:
    explicit RowTile(QWidget *parent = nullptr);
    void setTitle(const QString &text);
    void setPill(const QString &text);
    void setSub(const QString &text);
    void setSide(const QString &text, const QString &kind = QString());
    void setChevron(const QString &glyph);
    // Greyed and not tappable.
    void setDone(bool done);
    bool isPickable() const { return !m_done; }

signals:
    void clicked();

private:
    QLabel *m_title;
    QLabel *m_pill;
    QLabel *m_sub;
    QLabel *m_side;
    QLabel *m_chevron;
    bool m_done = false;
};
