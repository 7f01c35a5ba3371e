#include "shared/widgets/placeholder_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(const QString &title, const QString &line, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setFixedHeight(56);
    auto *barLayout = new QHBoxLayout(bar);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("titleBarBack"));
    back->setText(QStringLiteral("‹"));
    back->setFixedSize(40, 40);
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, &PlaceholderScreen::backRequested);
    m_back = back;
    // The same room at the right keeps the title centred.
    auto *balance = new QWidget(bar);
    balance->setFixedSize(40, 40);
    m_title = new QLabel(title, bar);
    m_title->setObjectName(QStringLiteral("titleBarText"));
    m_title->setAlignment(Qt::AlignCenter);
    barLayout->addWidget(back);
    barLayout->addWidget(m_title, 1);
    barLayout->addWidget(balance);
    back->setVisible(false);

    m_line = new QLabel(line, this);
    m_line->setObjectName(QStringLiteral("placeholderLine"));
    m_line->setAlignment(Qt::AlignCenter);
    m_line->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addStretch(1);
    layout->addWidget(m_line);
    layout->addStretch(2);
}

void PlaceholderScreen::setBackVisible(bool visible)
{
    m_back->setVisible(visible);
}

QString PlaceholderScreen::notAvailableText()
{
    return tr("This screen is not available yet.");
}

QString PlaceholderScreen::title() const
{
    return m_title->text();
}

QString PlaceholderScreen::line() const
{
    return m_line->text();
}
