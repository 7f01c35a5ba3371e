#pragma once

// Paints the rows of the notification and audit lists as white bordered
// cards, a gap apart: an optional glyph column at the left, an optional
// amber dot at the top left, and lines of wrapped text, each with its own
// size and colour (a line may hold simple rich text). A row is as tall as
// its text needs at the list's width.

#include <QList>
#include <QRgb>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemModel;
class QListView;

struct CardLine
{
    QString html;        // escaped text, may hold <b>, <span style=...>
    int pixelSize = 13;
    QRgb colour = 0;
    int lineHeightPercent = 100;
    bool bold = false;
};

struct CardContent
{
    QString glyph;       // empty: no glyph column
    bool dot = false;    // the unread dot
    QList<CardLine> lines;
};

class CardDelegate : public QStyledItemDelegate
{
public:
    using ContentOf = std::function<CardContent(const QModelIndex &)>;

    explicit CardDelegate(ContentOf content, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // The width the text gets in a card `cardWidth` wide.
    static int textWidth(const CardContent &content, int cardWidth);
    int cardWidth(const QStyleOptionViewItem &option) const;

    ContentOf m_content;
};

// A list of such cards over `model`: no selection, no focus, scrolled by
// pixel, rows laid out again when the width changes. Named `name`.
QListView *makeCardList(const QString &name, QAbstractItemModel *model, CardDelegate::ContentOf content);
