#include "core/router/app_shell.h"

#include <QStackedWidget>
#include <QVBoxLayout>

AppShell::AppShell(BranchFactory factory, QWidget *parent)
    : QWidget(parent), m_factory(std::move(factory))
{
    setObjectName(QStringLiteral("appShell"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_branches = new QStackedWidget(this);
    layout->addWidget(m_branches);
    for (auto &stack : m_stacks) {
        stack = new QStackedWidget(m_branches);
        m_branches->addWidget(stack);
    }
}

void AppShell::setBranch(int index)
{
    if (index < 0 || index >= branchCount)
        return;
    QStackedWidget *stack = m_stacks[index];
    if (stack->count() == 0) {
        QWidget *screen = m_factory(index);
        stack->addWidget(screen);
    }
    m_branches->setCurrentWidget(stack);
    if (m_current != index) {
        m_current = index;
        emit branchChanged(index);
    }
}

QWidget *AppShell::branchScreen(int index) const
{
    if (index < 0 || index >= branchCount)
        return nullptr;
    return m_stacks[index]->currentWidget();
}
