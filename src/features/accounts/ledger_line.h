#pragma once

// One line of the accounts view's ledger, drawn by one widget: a dot, green
// for income and red for an expense (amber for money the service refused); the description (ending in "…" when it
// is wider than its room, the whole text in its tip) and under it the
// category and date; the signed amount; and a small grey "Void" button when
// the user may void the entry. A long ledger makes many of these, so a line
// is one widget rather than a frame of labels and a button.
//
// The line takes the keys only when it offers "Void": Tab reaches it where
// the button was, Enter, Return or Space press it, the arrows are left to
// the list around it; the keyboard's ring is drawn round the button.

#include <QString>
#include <QWidget>

namespace accounts {
struct LedgerEntry;
}

class LedgerLine : public QWidget
{
    Q_OBJECT
public:
    explicit LedgerLine(QWidget *parent = nullptr);

    void setEntry(const accounts::LedgerEntry &entry, bool voidOffered);

    QString entryId() const { return m_id; }
    bool income() const { return m_income; }
    // Money the service refused: drawn amber, as no income.
    bool refused() const { return m_refused; }
    QString description() const { return m_description; }
    QString subLine() const { return m_sub; }
    QString amount() const { return m_amount; }
    bool voidOffered() const { return m_voidOffered; }
    // The description as drawn at the line's width.
    QString shownDescription() const;
    // Where the parts are drawn; the button's rect is empty when it is not offered.
    QRect descriptionRect() const;
    QRect voidRect() const;
    // The tip at `pos`: the whole description over it, nothing elsewhere.
    QString tipAt(const QPoint &pos) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void voidRequested();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Places;
    Places places() const;

    QString m_id;
    QString m_description;
    QString m_sub;
    QString m_amount;
    bool m_income = false;
    bool m_refused = false;
    bool m_voidOffered = false;
    bool m_pressed = false;
};
