#pragma once

// A figure with its caption on a white card: the label small and grey, the
// value large, and a note under it only when one is given (slate grey unless
// a colour is). Cards in one row share its width equally. A tap calls the
// card's action, when it has one; such a card is a Tab stop too, answers
// Return, Enter and Space (a held key once) and shows the keyboard's ring.

#include <QColor>
#include <QFrame>

#include <functional>
#include <optional>

class QLabel;

class StatCard : public QFrame
{
    Q_OBJECT
public:
    StatCard(const QString &label, const QString &value, const std::optional<QString> &sub = std::nullopt,
             const std::optional<QColor> &subColor = std::nullopt, std::function<void()> onTap = {},
             QWidget *parent = nullptr);

    void setValue(const QString &value);
    void setSub(const std::optional<QString> &sub, const std::optional<QColor> &subColor = std::nullopt);

    // The note's label ("statSub"); hidden when there is no note.
    QLabel *subLabel() const { return m_sub; }
    QColor subColour() const { return m_subColour; }
    bool tappable() const { return bool(m_onTap); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
    QLabel *m_value;
    QLabel *m_sub;
    QColor m_subColour;
    std::function<void()> m_onTap;
};
