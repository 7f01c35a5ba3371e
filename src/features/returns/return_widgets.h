#pragma once

// Small pieces the returns screen, its forms and the exchange screen share:
// a row that answers a tap or Enter, the kind tile, the status badge, the
// reason chips and the two-line note field.

#include <QFrame>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// A framed row that emits tapped() on a click, Enter or Space.
class TapRow : public QFrame
{
    Q_OBJECT
public:
    explicit TapRow(const QString &objectName, QWidget *parent = nullptr);

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A choice of kind: its emoji above its label; filled indigo when selected.
class KindTile : public TapRow
{
    Q_OBJECT
public:
    KindTile(const QString &kind, const QString &label, const QString &emoji, QWidget *parent = nullptr);
    const QString &kind() const { return m_kind; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

private:
    QString m_kind;
    QLabel *m_glyph;
    QLabel *m_label;
    bool m_selected = false;
};

namespace returnsui {

// The label on a pale tint of its colour.
QLabel *badge(const QString &text, QRgb colour, QWidget *parent);
// A thin rule across the column.
QFrame *rule(QWidget *parent);
// Chips of `reasons` (named "reasonChip") that put their text into
// `field`; the chip whose text equals the field's is checked.
QWidget *reasonChips(const QStringList &reasons, QLineEdit *field, QWidget *parent);
// The two-line note field, "Note (optional)" (named "noteField").
QPlainTextEdit *noteField(QWidget *parent);
// Tiles two to a row, 8 apart; `tiles` are added in order.
void addTileRows(QVBoxLayout *column, const QList<KindTile *> &tiles);

} // namespace returnsui
