/*
 * Switches between stacked pages, with m_state recording which one is shown. The list, empty and
 * loading pages are made once in the constructor, while each showFailed() builds a fresh failed
 * page, because its text and form are known only then. The public show methods all end in
 * showState(), and retry buttons only emit retryRequested(): reading the list again, and reporting
 * the outcome here, is left to the owner.
 */
#include "core/widgets/list_state_view.h"

#include "core/theme/theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/screen_page.h"

#include <QLabel>
#include <QVBoxLayout>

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
    // Reached only through showFailed(), which sets m_failedPage first; until its first call that
    // pointer is null.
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
    QWidget *failed = nullptr;
    if (m_failedForm == FailedForm::titled) {
        auto *titled = new EmptyState(QStringLiteral("⚠️"), QStringLiteral("Could not load this list"), reason,
                                      QStringLiteral("Try again"), [this] { emit retryRequested(); });
        // The button exists because both a caption and an action were passed above. It is renamed
        // from "emptyAction" so that both forms with a button answer to the same name.
        titled->actionButton()->setObjectName(QStringLiteral("listRetry"));
        failed = titled;
    } else {
        failed = new QWidget;
        auto *column = new QVBoxLayout(failed);
        column->setContentsMargins(24, 48, 24, 48);
        column->setSpacing(16);
        const QString text = m_failedForm == FailedForm::pullDown
                                 ? reason + QLatin1Char('\n') + QStringLiteral("Pull down to retry.")
                                 : reason;
        auto *label = new QLabel(text, failed);
        label->setObjectName(QStringLiteral("listFailedText"));
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        column->addWidget(label);
        if (m_failedForm == FailedForm::retryButton) {
            auto *retry = new AppButton(QStringLiteral("Retry"), AppButtonVariant::ghost, failed);
            retry->setObjectName(QStringLiteral("listRetry"));
            retry->setFullWidth(false);
            retry->setButtonHeight(theme::emptyStateButtonHeight);
            connect(retry, &QPushButton::clicked, this, [this] { emit retryRequested(); });
            column->addWidget(retry, 0, Qt::AlignHCenter);
        }
    }
    failed->setObjectName(QStringLiteral("listFailed"));
    QWidget *page = ScreenPage::centred(failed);
    // Appended at the end, so the indexes of the list, empty and loading pages stay as they are.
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
    // The reason belongs to the failed state only, so a successful read drops it, even one that
    // found no rows.
    m_failure.clear();
    showState(count > 0 ? State::list : State::empty);
}

void ListStateView::setEmptyState(EmptyState *empty)
{
    QWidget *page = ScreenPage::centred(empty);
    const int at = indexOf(m_emptyPage);
    // The new page takes the old one's index. With the empty page at 1 and loading at 2, the old
    // page moves to 2 and loading to 3 until the old page is removed.
    insertWidget(at, page);
    removeWidget(m_emptyPage);
    m_emptyPage->deleteLater();
    m_emptyPage = page;
    m_empty = empty;
    // Removing the current page makes the stack pick a neighbour, which would leave another page
    // showing while m_state still says empty. In the other states the new page just waits its
    // turn.
    if (m_state == State::empty)
        setCurrentWidget(m_emptyPage);
}
