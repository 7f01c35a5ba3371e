/*
 * Shows a screen that has nothing in it yet: a ScreenPage with a title and one centred line of
 * wrapped text, which passes the page's back signal on so that the owner decides where back leads.
 */
#include "shared/widgets/placeholder_screen.h"

#include "shared/widgets/screen_page.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(const QString &title, const QString &line, QWidget *parent)
    : QWidget(parent)
{
    m_page = new ScreenPage(title, this);
    connect(m_page, &ScreenPage::backRequested, this, &PlaceholderScreen::backRequested);

    m_line = new QLabel(line);
    m_line->setObjectName(QStringLiteral("placeholderLine"));
    m_line->setAlignment(Qt::AlignCenter);
    m_line->setWordWrap(true);
    // centred() names its column after the child, so the label's object name has to be set before
    // this call.
    m_page->setBody(ScreenPage::centred(m_line));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
}

void PlaceholderScreen::setBackVisible(bool visible)
{
    m_page->setBackVisible(visible);
}

QString PlaceholderScreen::notAvailableText()
{
    return QStringLiteral("This screen is not available yet.");
}

QString PlaceholderScreen::title() const
{
    return m_page->title();
}

QString PlaceholderScreen::line() const
{
    return m_line->text();
}
