#include "core/widgets/stat_card.h"

#include "core/theme/theme.h"
#include "core/widgets/action.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>

namespace {

// The note: its text in the card's own colour. The application's style
// sheet puts back the palette a widget had before each polish (a move to
// another parent repolishes it), so the colour is set again after every
// polish rather than by a style sheet of the label's own, which Qt parses
// and matches apart for each label and each change.
class NoteLabel : public QLabel
{
public:
    using QLabel::QLabel;

    void setColour(const QColor &colour)
    {
        m_colour = colour;
        applyColour();
    }

protected:
    bool event(QEvent *event) override
    {
        const bool answered = QLabel::event(event);
        if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
            applyColour();
        return answered;
    }

private:
    void applyColour()
    {
        if (!m_colour.isValid() || palette().color(QPalette::WindowText) == m_colour)
            return;
        QPalette coloured = palette();
        coloured.setColor(QPalette::WindowText, m_colour);
        setPalette(coloured);
    }

    QColor m_colour;
};

} // namespace

StatCard::StatCard(const QString &label, const QString &value, const std::optional<QString> &sub,
                   const std::optional<QColor> &subColor, std::function<void()> onTap, QWidget *parent)
    : QFrame(parent), m_label(new QLabel(label, this)), m_value(new QLabel(value, this)), m_sub(new NoteLabel(this)),
      m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("statCard"));
    // Equal shares of the row, whatever the lengths of the texts.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHorizontalStretch(1);
    setSizePolicy(policy);
    m_label->setObjectName(QStringLiteral("statLabel"));
    m_value->setObjectName(QStringLiteral("statValue"));
    m_sub->setObjectName(QStringLiteral("statSub"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(4);
    for (QLabel *text : {m_label, m_value, m_sub}) {
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(text);
    }
    setSub(sub, subColor);
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(label);
    }
}

void StatCard::setValue(const QString &value)
{
    m_value->setText(value);
}

void StatCard::setSub(const std::optional<QString> &sub, const std::optional<QColor> &subColor)
{
    m_subColour = subColor.value_or(QColor::fromRgba(theme::statSubDefault));
    m_sub->setText(sub.value_or(QString()));
    static_cast<NoteLabel *>(m_sub)->setColour(m_subColour);
    m_sub->setVisible(sub.has_value());
}

void StatCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        callSafely(m_onTap);
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void StatCard::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (m_onTap && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        if (!event->isAutoRepeat())
            callSafely(m_onTap);
        return;
    }
    QFrame::keyPressEvent(event);
}

void StatCard::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    theme::paintKeyRing(this, painter, QRectF(rect()), theme::radiusCard);
}
