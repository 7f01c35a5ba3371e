/*
 * Catches key presses on the search field and on each watched suggestion before those widgets see
 * them. eventFilter() passes a key to the handler for its source, where true swallows it and false
 * leaves it to the widget. The suggestions are read from the layout at each key, so the layout may
 * be refilled between keys without telling this object.
 */
#include "core/widgets/suggestion_keys.h"

#include "core/widgets/ui_helpers.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>

SuggestionKeys::SuggestionKeys(QLineEdit *search, QLayout *suggestions, QObject *parent)
    : QObject(parent), m_search(search), m_suggestions(suggestions)
{
    search->installEventFilter(this);
}

void SuggestionKeys::watch(QAbstractButton *suggestion)
{
    suggestion->installEventFilter(this);
}

QList<QAbstractButton *> SuggestionKeys::suggestions() const
{
    QList<QAbstractButton *> out;
    if (!m_suggestions)
        return out;
    // Spacers and widgets that are not buttons drop out through the cast, and a button on its way
    // out is passed over, so it can be neither focused nor pressed.
    for (int i = 0; i < m_suggestions->count(); ++i)
        if (auto *button = qobject_cast<QAbstractButton *>(m_suggestions->itemAt(i)->widget());
            button && !ui::isLeaving(button))
            out << button;
    return out;
}

bool SuggestionKeys::eventFilter(QObject *watched, QEvent *event)
{
    // The search pointer clears itself when the field is destroyed; testing it here lets both
    // handlers use it unchecked.
    if (event->type() != QEvent::KeyPress || !m_search)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_search)
        return searchKey(key);
    if (auto *suggestion = qobject_cast<QAbstractButton *>(watched))
        return suggestionKey(suggestion, key);
    return false;
}

bool SuggestionKeys::searchKey(QKeyEvent *event)
{
    // The keypad's Enter carries the keypad modifier and must count as a plain Enter.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const QList<QAbstractButton *> shown = suggestions();
    switch (event->key()) {
    case Qt::Key_Down:
        if (!shown.isEmpty())
            shown.first()->setFocus(Qt::TabFocusReason);
        return true;
    case Qt::Key_Up:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held Enter presses once; its repeats are swallowed so that they reach nothing else.
        if (event->isAutoRepeat())
            return true;
        if (!shown.isEmpty())
            shown.first()->click();
        else if (m_enterWithout)
            m_enterWithout();
        return true;
    default:
        return false;
    }
}

bool SuggestionKeys::suggestionKey(QAbstractButton *suggestion, QKeyEvent *event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const QList<QAbstractButton *> shown = suggestions();
    const int at = int(shown.indexOf(suggestion));
    // A watched button that has left the layout, or is leaving, has no place in the order and
    // keeps its own keys.
    if (at < 0)
        return false;
    switch (event->key()) {
    case Qt::Key_Down:
        if (at + 1 < shown.size())
            shown.at(at + 1)->setFocus(Qt::TabFocusReason);
        return true;
    case Qt::Key_Up:
        if (at > 0)
            shown.at(at - 1)->setFocus(Qt::BacktabFocusReason);
        else
            m_search->setFocus(Qt::BacktabFocusReason);
        return true;
    case Qt::Key_Backspace:
        break;
    default:
        // Space presses the suggestion; other text goes on with the search.
        if (event->text().isEmpty() || !event->text().front().isPrint() || event->key() == Qt::Key_Space)
            return false;
        break;
    }
    // Typing on a suggestion goes on with the search, the key included.
    m_search->setFocus(Qt::OtherFocusReason);
    // The focus moves first, with a reason that does not make QLineEdit select its text, so the
    // character is added rather than replacing what was typed. The event then passes this filter
    // again as a key of the search, which lets it through.
    QCoreApplication::sendEvent(m_search, event);
    return true;
}
