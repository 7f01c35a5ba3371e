#include "core/widgets/list_state_view.h"

#include "core/widgets/app_button.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/screen_page.h"

#include <QLabel>

ListStateView::ListStateView(QWidget *list, EmptyState *empty, QWidget *parent)
    : QStackedWidget(parent), m_list(list), m_empty(empty)
{
    setObjectName(QStringLiteral("listState"));
    auto *loading = new QLabel(QStringLiteral("Loading…"));
    loading->setObjectName(QStringLiteral("listLoading"));
    loading->setAlignment(Qt::AlignCenter);
    m_loadingPage = ScreenPage::centred(loading);
    m_emptyPage = ScreenPage::centred(m_empty);
    addWidget(m_list);
    addWidget(m_emptyPage);
    addWidget(m_loadingPage);
    showState(State::loading);
}

void ListStateView::showState(State state)
{
    m_state = state;
    switch (state) {
    case State::loading:
        setCurrentWidget(m_loadingPage);
        break;
    case State::failed:
        setCurrentWidget(m_failedPage);
        break;
    case State::empty:
        setCurrentWidget(m_emptyPage);
        break;
    case State::list:
        setCurrentWidget(m_list);
        break;
    }
}

void ListStateView::showLoading()
{
    showState(State::loading);
}

void ListStateView::showFailed(const QString &reason)
{
    m_failure = reason;
    auto *failed = new EmptyState(QStringLiteral("⚠️"), QStringLiteral("Could not load this list"), reason, QStringLiteral("Try again"),
                                  [this] { emit retryRequested(); });
    failed->setObjectName(QStringLiteral("listFailed"));
    failed->actionButton()->setObjectName(QStringLiteral("listRetry"));
    QWidget *page = ScreenPage::centred(failed);
    insertWidget(count(), page);
    if (m_failedPage) {
        removeWidget(m_failedPage);
        m_failedPage->deleteLater(); // its button may be in the middle of its click
    }
    m_failedPage = page;
    showState(State::failed);
}

void ListStateView::showRows(int count)
{
    m_failure.clear();
    showState(count > 0 ? State::list : State::empty);
}

void ListStateView::setEmptyState(EmptyState *empty)
{
    QWidget *page = ScreenPage::centred(empty);
    const int at = indexOf(m_emptyPage);
    insertWidget(at, page);
    removeWidget(m_emptyPage);
    m_emptyPage->deleteLater();
    m_emptyPage = page;
    m_empty = empty;
    if (m_state == State::empty)
        setCurrentWidget(m_emptyPage);
}
