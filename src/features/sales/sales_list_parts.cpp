#include "features/sales/sales_list_parts.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "shared/widgets/desktop_max_width.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *barButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

SalesTitleBar::SalesTitleBar(const QString &title, bool withBack, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(theme::titleBarHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    if (withBack) {
        m_back = barButton(QStringLiteral("titleBarBack"), QStringLiteral("‹"), this);
        row->addWidget(m_back);
    } else {
        auto *room = new QWidget(this);
        room->setFixedSize(40, 40);
        row->addWidget(room);
    }
    auto *label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("titleBarText"));
    label->setAlignment(Qt::AlignCenter);
    row->addWidget(label, 1);
    m_action = barButton(QStringLiteral("titleBarAction"), QString(), this);
    m_action->setEnabled(false);
    row->addWidget(m_action);
}

QScrollArea *makeSalesScroll(QWidget *column)
{
    column->setObjectName(QStringLiteral("salesColumn"));
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("salesScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(new DesktopMaxWidth(column, theme::salesMaxWidth));
    return scroll;
}

QVBoxLayout *makePageLayout(QWidget *screen)
{
    screen->setObjectName(QStringLiteral("page"));
    screen->setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    return outer;
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

void reloadOnSalesRefresh(QWidget *screen, SharedData &data, std::function<quint64()> loadedAt,
                          std::function<void()> reload)
{
    QObject::connect(&data, &SharedData::refreshed, screen,
                     [&data, loadedAt = std::move(loadedAt), reload = std::move(reload)] {
                         if (data.store().tablesChangedSince(loadedAt()).contains(QStringLiteral("sales")))
                             reload();
                     });
}
