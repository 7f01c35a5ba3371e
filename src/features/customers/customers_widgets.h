#pragma once

// Small pieces the customer screens share: a notice shown as its toast, a
// section heading, a box of a label over a figure, and a screen's column
// inside its maximum width.

#include <QString>

template<typename T>
class KeyedListModel;
class QLabel;
class QObject;
class QVBoxLayout;
class QWidget;
struct Customer;
struct Notice;

namespace customersui {

void showNotice(QWidget *context, const Notice &notice);
// "TRANSACTION HISTORY", in small bold slate capitals.
QLabel *heading(const QString &text, QWidget *parent = nullptr);
// A white card (object name `name`) with its layout.
QWidget *card(const QString &name, QVBoxLayout **layout, QWidget *parent = nullptr);
// A scrolling column `maxWidth` wide at most, centred: `*column` is where
// the screen's parts go.
QWidget *scrollingColumn(int maxWidth, QVBoxLayout **column);
// Marks `widget` as one of this area's (its styleScope), so the area's rules
// reach it and what it holds.
void scope(QWidget *widget);
// The customers of a card list, keyed by id (the cards draw themselves).
KeyedListModel<Customer> *customerModel(QObject *parent);

} // namespace customersui
