#pragma once

// What stands where a list is: the list itself, or while it is first read
// "Loading…", or when the read failed the reason with the way to read it
// again ("Try again" unless the screen chose another form), or when
// there is nothing the screen's own empty state. A failed read never shows
// as an empty list.
//
//     m_state = new ListStateView(list, new EmptyState(QStringLiteral("💰"), QStringLiteral("No sales yet"), message));
//     connect(m_state, &ListStateView::retryRequested, this, &SalesScreen::reload);
//     m_state->showLoading();                 // before the first read
//     m_state->showRows(model->rowCount());   // after each read
//     m_state->showFailed(reason);            // after a failed one

#include <QStackedWidget>

class EmptyState;

class ListStateView : public QStackedWidget
{
    Q_OBJECT
public:
    enum class State { loading, failed, empty, list };

    // Takes `list` and `empty` (named by the screen) as its own.
    ListStateView(QWidget *list, EmptyState *empty, QWidget *parent = nullptr);

    // How the failed state reads. titled: "Could not load this list" over
    // the reason and "Try again"; retryButton: the reason over an outlined
    // "Retry"; pullDown: the reason and, on the line under it, "Pull down
    // to retry.", with no button (the page's own pull reads the list
    // again). A button is named "listRetry", the text "listFailedText".
    enum class FailedForm { titled, retryButton, pullDown };
    // For the next showFailed() (titled until set).
    void setFailedForm(FailedForm form) { m_failedForm = form; }

    void showLoading();
    // The failed state in the form set, `reason` in it; its button emits
    // retryRequested().
    void showFailed(const QString &reason);
    // The list when it has rows, else the empty state.
    void showRows(int count);
    // Puts another empty state in place of the one shown when there is
    // nothing (the period or the filter it speaks of changed).
    void setEmptyState(EmptyState *empty);

    State state() const { return m_state; }
    // The reason shown in the failed state.
    const QString &failure() const { return m_failure; }
    EmptyState *emptyState() const { return m_empty; }

signals:
    void retryRequested();

private:
    void showState(State state);

    State m_state = State::loading;
    FailedForm m_failedForm = FailedForm::titled;
    QString m_failure;
    QWidget *m_list = nullptr;
    EmptyState *m_empty = nullptr;
    QWidget *m_emptyPage = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_failedPage = nullptr;
};
