/*
 * Supplies the small building blocks of the customer screens: toasts, headings, cards, a scrolling
 * column and the list model. The container helpers return the outer widget and hand back the inner
 * layout through a pointer, which the caller then fills.
 */
#include "features/customers/customers_widgets.h"

#include "core/widgets/desktop_max_width.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/customers/customers_rules.h"
#include "shared/models/customer.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace customersui {

void showNotice(QWidget *context, const Notice &notice)
{
    const ToastType type = notice.kind == Notice::Kind::error  ? ToastType::Error
                           : notice.kind == Notice::Kind::info ? ToastType::Info
                                                               : ToastType::Success;
    TovraToast::show(context, notice.text, type);
}

QLabel *heading(const QString &text, QWidget *parent)
{
    return ui::label(text, QStringLiteral("customersHeading"), parent);
}

// `layout` must not be null; the layout it receives belongs to the returned frame.
QWidget *card(const QString &name, QVBoxLayout **layout, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setProperty("customersCard", true);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(16, 14, 16, 14);
    inner->setSpacing(8);
    *layout = inner;
    return frame;
}

// The result has no parent, so the caller must place it in a layout or give it one.
QWidget *scrollingColumn(int maxWidth, QVBoxLayout **column)
{
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("customersColumn"));
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(16, 16, 16, 24);
    layout->setSpacing(12);
    *column = layout;
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("customersScroll"));
    // Lets the column follow the width of the scroll area instead of keeping its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(inner);
    auto *frame = new DesktopMaxWidth(scroll, maxWidth);
    scope(frame);
    return frame;
}

void scope(QWidget *widget)
{
    widget->setProperty("styleScope", QStringLiteral("customers"));
}

KeyedListModel<Customer> *customerModel(QObject *parent)
{
    // The id is the key, so customers who share a name stay separate rows. Roles other than the
    // display one give an empty value; the cards read the customer itself through at().
    return new KeyedListModel<Customer>([](const Customer &c) { return c.id; },
                                        [](const Customer &c, int role) -> QVariant {
                                            if (role == Qt::DisplayRole)
                                                return c.name;
                                            return {};
                                        },
                                        {}, parent);
}

} // namespace customersui
