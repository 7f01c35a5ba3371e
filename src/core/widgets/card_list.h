#pragma once

// The list of anything that grows with the business (sales, proformas,
// notifications, the audit trail): one white bordered card per row of a
// model, a gap apart, painted by one delegate instead of built from widgets,
// so a list of thousands opens and filters at the speed of the rows shown.
//
//     auto *list = new CardList(QStringLiteral("salesList"), model, [model](const QModelIndex &index) {
//         const Sale &sale = model->at(index.row());
//         CardContent card;
//         card.lines = {{formatNaira(sale.total), 20, theme::text, 100, true}};
//         card.actions = {{QStringLiteral("receipt"), QStringLiteral("🧾 Receipt")}};
//         return card;
//     });
//     connect(list, &CardList::actionTriggered, this, [](int row, const QString &action) { ... });
//     connect(list, &CardList::tapped, this, [](int row) { ... });
//
// A card has, top to bottom: a left column of lines (with an optional glyph
// column or unread dot before it) beside a right column (a pill, small
// actions at the corner, then right-aligned lines), full-width lines below
// both, and a row of actions. Actions are painted and hit-tested; a click
// elsewhere on the card is a tap. The arrow keys move the current card and
// Enter or Space taps it; Tab (or Right) goes on to the current card's
// actions, one by one, and Enter or Space on one triggers it (Shift+Tab
// from what follows the list comes to the last action, then back through
// them to the card); Delete
// triggers the card's void, delete or remove action. The card the keyboard
// is on shows the focus ring, or, with the keys on one of its actions, that
// action alone. A row is as tall as its text needs at the list's
// width; heights are kept per row key (keyedListKeyRole) until the
// row changes or the width does.

#include <QHash>
#include <QList>
#include <QListView>
#include <QPersistentModelIndex>
#include <QRgb>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QAbstractItemModel;

struct CardLine
{
    QString text;        // plain text, or simple rich text when `rich` (<b>, <span style=...>)
    int pixelSize = 13;
    QRgb colour = 0;
    int lineHeightPercent = 100;
    bool bold = false;
    bool rich = false;
    bool wrap = true;    // false: one line, elided at the right
};

struct CardPill
{
    QString text;
    QRgb fill = 0;
    QRgb colour = 0;
};

struct CardAction
{
    // start: the bottom row from the left; end: the bottom row from the
    // right; fill: the bottom row, sharing its width with the other fill
    // actions; corner: a small button at the top right, after the pill.
    enum class Place { start, end, fill, corner };

    QString name;        // what actionTriggered reports ("receipt", "void")
    QString text;        // the caption ("🧾 Receipt")
    Place place = Place::start;
    QRgb colour = 0;     // the caption's colour; 0: the body text colour
    QRgb fill = 0;       // 0: no fill
    QRgb outline = 0;    // 0: no outline
    QString toolTip;
};

struct CardContent
{
    QRgb fill = 0;       // the card's fill; 0: white
    QRgb outline = 0;    // its border; 0: the theme's border
    qreal outlineWidth = 1;
    QString glyph;       // empty: no glyph column
    QRgb glyphFill = 0;  // not 0: the glyph on a round badge of this colour...
    QRgb glyphText = 0;  // ... in this colour; 0: white
    qreal opacity = 1;   // the whole card's (0.5 for a record that is switched off)
    bool dot = false;    // the unread dot
    QList<CardLine> lines;
    std::optional<CardPill> pill;
    QList<CardLine> side;
    QList<CardLine> below;
    QList<CardAction> actions;
};

class CardDelegate : public QStyledItemDelegate
{
public:
    using ContentOf = std::function<CardContent(const QModelIndex &)>;

    explicit CardDelegate(ContentOf content, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // What the card of the row shows.
    CardContent contentOf(const QModelIndex &index) const { return m_content(index); }
    // The name of the action painted under `pos` in the card at
    // `option.rect`, or empty.
    QString actionAt(const QStyleOptionViewItem &option, const QModelIndex &index, QPoint pos) const;
    // Where the action is painted in the card at `option.rect`; empty when
    // the card has no such action.
    QRect actionRect(const QStyleOptionViewItem &option, const QModelIndex &index, const QString &action) const;
    // Forgets the heights kept for these keys (all of them without keys).
    void forgetHeights(const QStringList &keys = {});

    // The card being pressed and the action under the press, drawn darker.
    void setPressed(const QModelIndex &index, const QString &action);
    // The action of the card the keyboard is on, drawn with the ring.
    void setKeyAction(const QModelIndex &index, const QString &action);

private:
    struct Layout;
    Layout layout(const CardContent &content, const QFont &font, const QRect &rect) const;
    int cardWidth(const QStyleOptionViewItem &option) const;
    int textWidth(const QFont &font, const QString &text) const;

    ContentOf m_content;
    mutable QHash<QString, int> m_heights; // key -> height at m_heightsWidth
    mutable int m_heightsWidth = -1;
    mutable QHash<QString, int> m_widths; // font key and text -> width
    QPersistentModelIndex m_pressedIndex;
    QString m_pressedAction;
    QPersistentModelIndex m_keyIndex;
    QString m_keyAction;
};

class CardList : public QListView
{
    Q_OBJECT
public:
    CardList(const QString &name, QAbstractItemModel *model, CardDelegate::ContentOf content,
             QWidget *parent = nullptr);

    CardDelegate *cardDelegate() const { return m_delegate; }
    // Lays every card out again: what they show depends on more than their
    // row (the signed-in user, a setting) and that changed.
    void refreshCards();
    // Where the action of the row is painted, in viewport coordinates;
    // empty when the row is not laid out or has no such action.
    QRect actionRect(int row, const QString &action) const;
    // Room under the last card, so a button floating over the list's
    // bottom corner never covers a card's price or actions.
    void setBottomSpace(int pixels);
    // The action the keyboard is on in the current card; empty: the card.
    QString keyAction() const { return m_keyAction; }

signals:
    // A click on a card outside its actions, or Enter or Space on the
    // current card.
    void tapped(int row);
    void actionTriggered(int row, const QString &action);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    QStyleOptionViewItem optionFor(const QModelIndex &index) const;
    // The names of the current card's actions, in the order they are given.
    QStringList currentActions() const;
    // Puts the keyboard on the action of the current card (empty: the card).
    void setKeyAction(const QString &action);
    // The keyboard back on the current card when its action is gone.
    void dropGoneKeyAction();
    // One step among the current card and its actions; false when there is
    // none that way.
    bool stepAction(bool forward);

    CardDelegate *m_delegate = nullptr;
    QPersistentModelIndex m_pressed;
    QString m_pressedAction;
    QString m_keyAction;
};
