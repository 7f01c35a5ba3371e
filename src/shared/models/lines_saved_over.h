#pragma once

#include <QList>

#include <algorithm>
#include <type_traits>
#include <utility>

// The lines of a list inside a record (a combo's components, a recipe's
// ingredients, a quotation's lines) that a form saves over the list as
// stored now: the form's lines of each key (an item, a line's name) whose
// lines it added, removed or changed (`same` compares two lines of one
// key) from those it opened with take the place of that key's stored lines
// (a key new to the stored list goes at its end); every other key keeps its
// stored lines, one another computer added while the form was open among
// them.
template <class Line, class KeyOf, class Same>
QList<Line> linesSavedOverBy(const QList<Line> &stored, const QList<Line> &opened, const QList<Line> &edited,
                             KeyOf keyOf, Same same)
{
    using Key = std::decay_t<decltype(keyOf(std::declval<const Line &>()))>;
    const auto linesOf = [&keyOf](const QList<Line> &lines, const Key &key) {
        QList<Line> found;
        for (const Line &line : lines) {
            if (keyOf(line) == key)
                found << line;
        }
        return found;
    };
    const auto sameLines = [&same](const QList<Line> &a, const QList<Line> &b) {
        return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), same);
    };
    // The keys whose lines the form changed, in the order the form shows them.
    QList<Key> touched;
    const auto consider = [&](const Key &key) {
        if (!touched.contains(key) && !sameLines(linesOf(opened, key), linesOf(edited, key)))
            touched << key;
    };
    for (const Line &line : edited)
        consider(keyOf(line));
    for (const Line &line : opened)
        consider(keyOf(line));

    QList<Line> saved;
    QList<Key> placed;
    for (const Line &line : stored) {
        const Key key = keyOf(line);
        if (!touched.contains(key)) {
            saved << line;
        } else if (!placed.contains(key)) {
            saved << linesOf(edited, key);
            placed << key;
        }
    }
    for (const Key &key : std::as_const(touched)) {
        if (!placed.contains(key))
            saved << linesOf(edited, key);
    }
    return saved;
}
