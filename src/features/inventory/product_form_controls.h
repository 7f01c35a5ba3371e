#pragma once

// The controls both product forms share (the new product form and the edit
// item form): the unit and category pickers with their "+ New" dialogs and
// the remove confirmation of a custom name, the suggestion chips of types,
// sizes and colours, and the amount field that keeps a stored price while
// its whole-naira text is untouched.
//
//     auto *unit = new NamePicker(NamePicker::Kind::unit, data);   // "Piece" selected
//     unit->setValue(item.unit);
//     connect(unit, &NamePicker::valueChanged, ...);
//     auto *types = new SuggestionChips(QStringLiteral("typeSuggestions"));
//     types->setSuggestions(productform::typeSuggestions(items));
//     connect(types, &SuggestionChips::picked, typeField, &QLineEdit::setText);
//     auto *cost = new AmountField(QStringLiteral("costField"), QStringLiteral("Cost price"));
//     cost->setStoredAmount(item.costPrice);  // shows "1250"; amount() gives 1250.40 until edited

#include "features/checkout/checkout_fields.h"

#include <QCoro/QCoroFwd>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QTimer;
class SharedData;
struct InventoryItem;

// A chip of a picker: a tap selects it; a long press (or the context menu
// key or a right click) asks for its removal.
class PickerChip : public QPushButton
{
    Q_OBJECT
public:
    explicit PickerChip(const QString &text, QWidget *parent = nullptr);
    // Wide enough for its text in bold as well: a chosen chip is drawn bold,
    // and choosing one must not clip its text.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void longPressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QTimer *m_hold;
    bool m_held = false;
};

// The unit or category picker: a wrap of chips, one per name (the default
// units or "Uncategorized", the business's own names, then the current
// value), the selected one filled, then "+ New". A long press on one of the
// business's own names offers to remove it; removing the selected name
// falls back to "Piece" or "Uncategorized". "+ New" asks for a name, stores
// it and selects it. Chips are named "chip_<name>"; "+ New" is "newChip".
class NamePicker : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { unit, category };

    // `defaults`: the fixed unit names (the eight default units when empty);
    // a category picker always starts with "Uncategorized".
    NamePicker(Kind kind, SharedData &data, const QStringList &defaults = {}, QWidget *parent = nullptr);

    QString value() const { return m_value; }
    void setValue(const QString &value);
    QStringList names() const;
    PickerChip *chip(const QString &name) const;
    QPushButton *newChip() const { return m_newChip; }

    // The long press on `name`'s chip: confirms, deletes the first record
    // of that name, and falls back when it was selected.
    void askRemove(const QString &name);
    // "+ New": asks for a name, stores it and selects it.
    void askAdd();

signals:
    void valueChanged(const QString &value);

private:
    void rebuild();
    QString kindName() const;
    QString fallback() const;

    Kind m_kind;
    SharedData &m_data;
    QStringList m_defaults;
    QString m_value;
    QWidget *m_chips = nullptr;
    QPushButton *m_newChip = nullptr;
    bool m_rebuilding = false;
};

// A row of small grey chips offering texts already used; hidden while it
// has none. A tap emits picked(text).
class SuggestionChips : public QWidget
{
    Q_OBJECT
public:
    explicit SuggestionChips(const QString &objectName, QWidget *parent = nullptr);
    // Each entry is a text and the field it fills (a tag the form reads).
    void setSuggestions(const QStringList &texts, const QString &tag = {});
    void addSuggestions(const QStringList &texts, const QString &tag);
    QStringList texts() const;

signals:
    void picked(const QString &text, const QString &tag);

private:
    QWidget *m_chips;
};

// The two rows of suggestions both product forms show: the types used by
// `items`, filling `type`, and their sizes and colours, filling `size` and
// `color`. Named "typeSuggestions" and "sizeColorSuggestions".
struct FieldSuggestions
{
    SuggestionChips *types;
    SuggestionChips *sizesAndColors;
};
FieldSuggestions fieldSuggestions(const QList<InventoryItem> &items, QLineEdit *type, QLineEdit *size,
                                  QLineEdit *color, QWidget *parent);

// A "₦ " field of whole naira, digits only. Given a stored amount it shows
// it rounded to whole naira and answers the stored amount itself while the
// text is unchanged, so saving an untouched form keeps 1,250.40.
class AmountField : public AffixField
{
    Q_OBJECT
public:
    AmountField(const QString &objectName, const QString &hint, QWidget *parent = nullptr);
    void setStoredAmount(double amount);
    // The stored amount while the text is as shown for it; else the typed
    // number (0 when blank).
    double amount() const;
    // The same, with none for a blank field.
    std::optional<double> optionalAmount() const;

private:
    std::optional<double> m_stored;
    QString m_storedText;
};

// A small centred dialog asking for a name: a title, one field (words
// capitalised as typed) starting with `typed`, "Cancel" and "Add". Answers
// whether "Add" (or Enter) closed it and what the field held, also on
// "Cancel", so that a form can offer the text again next time.
struct TypedName
{
    bool added = false;
    QString text;
};
QCoro::Task<TypedName> askTypedName(QWidget *from, QString title, QString hint, QString typed);

// "New Unit" / "New Product Category": a dialog with one field; "Add"
// stores the trimmed name for the business and answers it (nothing for a
// blank name or "Cancel"). A failed store throws.
QCoro::Task<std::optional<QString>> showAddUnitDialog(QWidget *from, SharedData &data);
QCoro::Task<std::optional<QString>> showAddCategoryDialog(QWidget *from, SharedData &data);
// "Remove "<name>"?": true only for "Remove".
QCoro::Task<bool> confirmRemoveChip(QWidget *from, const QString &kind, const QString &name);

// The "Description / spec (optional)" box holding `text`: two lines high,
// and Tab moves on from it as from any field.
QPlainTextEdit *descriptionField(const QString &objectName, const QString &text, QWidget *parent);
