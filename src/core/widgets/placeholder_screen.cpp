/*
 * Wraps a ScreenPage whose body is a centred column, with the text line first and any added
 * buttons below it. The title and back arrow are handed through to the page, which also holds the
 * title text, so this class keeps no copy of either text.
 */
#include "core/widgets/placeholder_screen.h"

#include "core/widgets/app_button.h"
#include "core/widgets/screen_page.h"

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
    auto *column = new QWidget;
    // Kept as a member because addButton appends to it later; buttons appear under the line in the
    // order they were added.
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    m_column->addWidget(m_line);
    m_page->setBody(ScreenPage::centred(column));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
}

void PlaceholderScreen::setBackVisible(bool visible)
{
    m_page->setBackVisible(visible);
}

AppButton *PlaceholderScreen::addButton(const QString &caption, const QString &objectName)
{
    auto *button = new AppButton(caption, AppButtonVariant::primary);
    button->setObjectName(objectName);
    button->setFullWidth(false);
    // The alignment keeps the button at its own width; without it the layout could stretch it
    // across the column.
    m_column->addWidget(button, 0, Qt::AlignHCenter);
    return button;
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
