#pragma once

// The keys of a search with suggestions under it (a picker's candidates, a
// log's matching products), the same wherever such a search is:
//
//     auto *keys = new SuggestionKeys(m_search, m_candidates, this);
//     keys->watch(button);             // each suggestion, as it is made
//
// Down in the search goes to the first suggestion, Down and Up move through
// them (Up from the first back to the search), Enter in the search presses
// the first (with none, what setEnterWithout() says, else nothing), as
// Enter or Space on a suggestion presses it. Typing on a suggestion goes on
// with the search, the key included. The search keeps the arrows and Enter from
// what holds it: a sheet would scroll or be sent by them.

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QLayout;
class QLineEdit;

class SuggestionKeys : public QObject
{
public:
    // `suggestions`: the layout the suggestions are laid in, in order.
    SuggestionKeys(QLineEdit *search, QLayout *suggestions, QObject *parent);

    // What Enter in the search does while no suggestion shows.
    void setEnterWithout(std::function<void()> enter) { m_enterWithout = std::move(enter); }
    // A suggestion just made answers the keys as above.
    void watch(QAbstractButton *suggestion);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QAbstractButton *> suggestions() const;
    bool searchKey(QKeyEvent *event);
    bool suggestionKey(QAbstractButton *suggestion, QKeyEvent *event);

    QPointer<QLineEdit> m_search;
    QPointer<QLayout> m_suggestions;
    std::function<void()> m_enterWithout;
};
