#include "core/widgets/bottom_sheet.h"

#include "core/theme/theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "shared/utils/object_wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

namespace {

// The fields of `body` as text, each after where it sits (its name and
// its parents' up to the body), in the order they were made: what the
// user can change in a form, and so how many lines it has. A part taken
// out of its layout and waiting to be deleted (chips a picker made anew)
// is no field: it would count the fields twice until it goes.
QStringList fieldValues(const QWidget *body)
{
    QStringList out;
    for (const QWidget *w : body->findChildren<QWidget *>()) {
        QString value;
        if (const auto *line = qobject_cast<const QLineEdit *>(w)) {
            if (line->isReadOnly())
                continue;
            value = line->text();
        } else if (const auto *text = qobject_cast<const QTextEdit *>(w)) {
            value = text->toPlainText();
        } else if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w)) {
            value = plain->toPlainText();
        } else if (const auto *combo = qobject_cast<const QComboBox *>(w)) {
            value = combo->currentText();
        } else if (const auto *segments = qobject_cast<const SegmentToggle *>(w)) {
            value = segments->selected();
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
            // A switch or check box, or a chip that shows whether it is chosen.
            if (button->isCheckable())
                value = button->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
            else if (const QVariant chosen = button->property("chosen"); chosen.isValid())
                value = chosen.toString();
            else
                continue;
        } else {
            continue;
        }
        QString where;
        bool savesItself = false;
        bool leaving = false;
        for (const QWidget *at = w; at && at != body; at = at->parentWidget()) {
            where.prepend(at->objectName() + QLatin1Char('/'));
            savesItself = savesItself || at->property("savesItself").toBool();
            leaving = leaving || ui::isLeaving(at);
        }
        if (!savesItself && !leaving)
            out << where + QLatin1Char('=') + value;
    }
    return out;
}

} // namespace

BottomSheet::BottomSheet(QWidget *from, double heightShare) : BottomSheet(from, Placement::Bottom, heightShare) {}

BottomSheet::BottomSheet(QWidget *from, Placement placement, double heightShare)
    : QWidget(from ? from->window() : nullptr), m_placement(placement), m_heightShare(heightShare),
      m_body(new QWidget(this)), m_content(new QVBoxLayout)
{
    setFocusPolicy(Qt::StrongFocus);
    m_body->setObjectName(placement == Placement::Bottom ? QStringLiteral("sheetBody") : QStringLiteral("dialogBody"));
    m_body->setAttribute(Qt::WA_StyledBackground);
    m_body->setAttribute(Qt::WA_NoMousePropagation);
    TovraToast::keepClear(m_body);
    auto *outer = new QVBoxLayout(m_body);
    outer->setSpacing(0);
    if (placement == Placement::Bottom) {
        outer->setContentsMargins(0, 10, 0, 0);
        auto *handle = new QFrame(m_body);
        handle->setObjectName(QStringLiteral("sheetHandle"));
        handle->setFixedSize(theme::sheetHandleWidth, theme::sheetHandleHeight);
        outer->addWidget(handle, 0, Qt::AlignHCenter);
        m_content->setContentsMargins(20, 16, 20, 20);
    } else {
        outer->setContentsMargins(0, 0, 0, 0);
        m_content->setContentsMargins(24, 24, 24, 20);
    }
    m_content->setSpacing(12);
    outer->addLayout(m_content, 1);

    if (QWidget *window = parentWidget())
        window->installEventFilter(this);
    if (from && from != parentWidget())
        m_fromGone = connect(from, &QObject::destroyed, this, [this] {
            // A widget says it is destroyed before its guards let go: it must
            // not get the keyboard on its way out.
            m_from = nullptr;
            finish(false);
        });
    m_from = from;
    m_followFocus =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { followFocus(now); });
    ui::followKeysHandedOn();
    hide();
}

BottomSheet::~BottomSheet()
{
    // QObject drops a connection only in its own destructor, after QWidget's
    // has deleted the children: a focused child gives up the keys there and
    // focusChanged would reach followFocus on a sheet that is no longer one.
    disconnect(m_followFocus);
    disconnect(m_fromGone);
}

void BottomSheet::setPrimaryButton(QAbstractButton *button)
{
    m_primary = button;
}

void BottomSheet::setEnterClicks(QWidget *field, QAbstractButton *button)
{
    setEnterAnswers(field, [button = QPointer<QAbstractButton>(button)] {
        if (button && button->isEnabled() && button->isVisible())
            button->click();
        return true;
    });
}

void BottomSheet::setEnterAnswers(QWidget *field, std::function<bool()> answer)
{
    m_enterAnswers.append({field, std::move(answer)});
}

void BottomSheet::setInitialFocus(QWidget *widget)
{
    m_initialFocus = widget;
}

QCoro::Task<bool> BottomSheet::open()
{
    // Without a window to cover there is nothing to show.
    if (!parentWidget())
        co_return false;
    m_open = true;
    m_askingToDiscard = false;
    m_openedFields = m_watchFields ? fieldValues(m_body) : QStringList();
    if (QWidget *window = parentWidget()) {
        // The control that opened the sheet went inactive as its action
        // began and handed its keys on: the keys go back to it.
        m_previousFocus = ui::keysOpener(window->focusWidget());
        m_previousName = m_previousFocus ? ui::nameOnPage(m_previousFocus) : QString();
    }
    place();
    show();
    raise();
    // What an earlier action said goes; a failure that is up stays readable
    // above the sheet.
    if (QWidget *window = parentWidget())
        if (auto *toast = window->findChild<ToastHost *>(QString(), Qt::FindDirectChildrenOnly)) {
            toast->clearNotices();
            toast->refit();
            toast->raise();
        }
    const QList<QWidget *> inside = focusables();
    QWidget *first = this;
    if (m_initialFocus && inside.contains(m_initialFocus.data()))
        first = m_initialFocus;
    else if (!inside.isEmpty())
        first = inside.first();
    first->setFocus(Qt::PopupFocusReason);
    m_focusOnActivate = isActiveWindow() ? nullptr : first;
    // The answer is kept in the frame: the sheet may be gone when the caller
    // resumes, and then the caller must not read it.
    std::optional<bool> answer;
    ObjectWait::Listen listen = [this, &answer](QObject *context, std::function<void()> arrived) {
        return connect(
            this, &BottomSheet::finished, context,
            [&answer, arrived](bool accepted) {
                answer = accepted;
                arrived();
            },
            Qt::DirectConnection);
    };
    const bool answered = co_await ObjectWait(this, std::move(listen));
    if (!answered || !answer)
        throw SheetGone();
    co_return *answer;
}

void BottomSheet::finish(bool accepted)
{
    if (!m_open)
        return;
    m_open = false;
    hide();
    giveKeysBack();
    emit finished(accepted);
}

void BottomSheet::giveKeysBack()
{
    // The keys go back to the control that opened the sheet. What had them
    // may have gone with the answer (a button the caller's page made
    // anew): then the control of the same name on that page has them, else
    // the page, not whatever follows in the window.
    QWidget *opener = m_previousFocus;
    if ((!opener || !opener->isVisible()) && !m_previousName.isEmpty() && m_from) {
        opener = nullptr;
        const QList<QWidget *> onPage = m_from->findChildren<QWidget *>();
        for (QWidget *w : onPage)
            if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && !ui::isLeaving(w) && !isAncestorOf(w)
                && ui::nameOnPage(w) == m_previousName) {
                opener = w;
                break;
            }
    }
    if (opener && opener->isVisible() && !opener->isEnabled()) {
        // Still busy with the action that opened the sheet: it takes the
        // keys as soon as it is active again, unless they moved meanwhile.
        // Meanwhile they wait on its page, not in the sheet gone: a page the
        // action opens next gives them back there, and its end to the opener.
        if (const QWidget *focused = QApplication::focusWidget(); (!focused || isAncestorOf(focused)) && m_from &&
                                                                   m_from->isVisible())
            m_from->setFocus(Qt::OtherFocusReason);
        ui::giveKeysOnceActive(opener);
        return;
    }
    if (opener && opener->isVisible())
        opener->setFocus(Qt::PopupFocusReason);
    else if (m_from && m_from->isVisible())
        m_from->setFocus(Qt::OtherFocusReason);
}

void BottomSheet::dismiss()
{
    if (!m_open || m_askingToDiscard)
        return;
    if (!hasUnsavedChanges()) {
        finish(false);
        return;
    }
    m_askingToDiscard = true;
    const QString title = QStringLiteral("Discard changes?");
    const QString message = QStringLiteral("What you changed here has not been saved. It will be lost.");
    const QString confirm = QStringLiteral("Discard");
    QCoro::connect(confirmAction(this, title, message, confirm, true), this, [this](bool discard) {
        m_askingToDiscard = false;
        if (discard)
            finish(false);
    });
}

bool BottomSheet::hasUnsavedChanges() const
{
    return m_watchFields && fieldsChanged();
}

bool BottomSheet::fieldsChanged() const
{
    return m_open && fieldValues(m_body) != m_openedFields;
}

void BottomSheet::takeFieldsAsOpened()
{
    m_openedFields = fieldValues(m_body);
}

void BottomSheet::refit()
{
    if (m_open)
        place();
}

void BottomSheet::place()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    setGeometry(window->rect());
    const int windowWidth = window->width();
    const int windowHeight = window->height();
    if (m_placement == Placement::Bottom) {
        const int width = std::min(windowWidth, theme::sheetMaxWidth);
        int height;
        if (m_heightShare > 0) {
            height = int(std::lround(windowHeight * m_heightShare));
        } else {
            const int forWidth = m_body->heightForWidth(width);
            height = forWidth > 0 ? forWidth : m_body->sizeHint().height();
        }
        height = std::min(height, windowHeight);
        m_body->setGeometry((windowWidth - width) / 2, windowHeight - height, width, height);
    } else {
        const int width = std::min(theme::dialogWidth, std::max(0, windowWidth - 2 * theme::gap * 2));
        const int forWidth = m_body->heightForWidth(width);
        const int height = std::min(forWidth > 0 ? forWidth : m_body->sizeHint().height(), windowHeight);
        m_body->setGeometry((windowWidth - width) / 2, (windowHeight - height) / 2, width, height);
    }
}

QList<QWidget *> BottomSheet::focusables() const
{
    QList<QWidget *> found;
    // The focus chain gives the reading order that setTabOrder made.
    QWidget *w = m_body->nextInFocusChain();
    for (int guard = 0; w && w != m_body && guard < 10000; ++guard, w = w->nextInFocusChain()) {
        if (m_body->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(m_body))
            found.append(w);
    }
    return found;
}

bool BottomSheet::holdsOrCovers(const QWidget *widget) const
{
    // (The body itself holds the keys of a busy button of it meanwhile.)
    if (widget == this || widget == m_body || m_body->isAncestorOf(widget))
        return true;
    // Another window (a dialog), or a widget of this window laid over the
    // sheet: a sibling raised after it is drawn above it.
    QWidget *window = parentWidget();
    if (!window || widget->window() != window->window())
        return true;
    const QWidget *top = widget;
    while (top && top->parentWidget() != window)
        top = top->parentWidget();
    if (!top)
        return true;
    const QObjectList &siblings = window->children();
    return siblings.indexOf(const_cast<QWidget *>(top)) > siblings.indexOf(const_cast<BottomSheet *>(this));
}

void BottomSheet::followFocus(QWidget *now)
{
    if (!m_open)
        return;
    if (now && m_body->isAncestorOf(now)) {
        m_lastInside = now;
        return;
    }
    if (now && holdsOrCovers(now))
        return;
    // Put back once the change that moved the keys is over (a deleted
    // widget gives them up from its destructor).
    QTimer::singleShot(0, this, [this] { takeFocusBack(); });
}

void BottomSheet::takeFocusBack()
{
    if (!m_open || !isVisible() || !isActiveWindow())
        return;
    const QWidget *focused = QApplication::focusWidget();
    if (focused && holdsOrCovers(focused) && focused != this)
        return;
    const QList<QWidget *> inside = focusables();
    QWidget *target = nullptr;
    if (m_lastInside && inside.contains(m_lastInside.data()))
        target = m_lastInside;
    else if (m_initialFocus && inside.contains(m_initialFocus.data()))
        target = m_initialFocus;
    else if (!inside.isEmpty())
        target = inside.first();
    if (target)
        target->setFocus(Qt::PopupFocusReason);
}

bool BottomSheet::focusNextPrevChild(bool next)
{
    const QList<QWidget *> inside = focusables();
    if (inside.isEmpty())
        return true;
    const int at = inside.indexOf(QApplication::focusWidget());
    int to;
    if (at < 0)
        to = next ? 0 : int(inside.size()) - 1;
    else
        to = (at + (next ? 1 : -1) + int(inside.size())) % int(inside.size());
    inside.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void BottomSheet::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, theme::scrimAlpha));
}

void BottomSheet::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_body->geometry().contains(event->position().toPoint()))
        dismiss();
}

void BottomSheet::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        dismiss();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        if (auto *focused = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
            focused && focused != m_primary && m_body->isAncestorOf(focused)) {
            if (focused->isEnabled())
                focused->click();
            return;
        }
        for (const EnterAnswer &each : std::as_const(m_enterAnswers)) {
            if (each.field && each.field == QApplication::focusWidget() && each.answer && each.answer())
                return;
        }
        if (auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            m_enterMovesOn && field && m_body->isAncestorOf(field)) {
            focusNextPrevChild(true);
            return;
        }
        if (m_primary && m_primary->isEnabled() && m_primary->isVisible())
            m_primary->click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool BottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    if (watched == parentWidget() && event->type() == QEvent::ActivationChange && isActiveWindow()
        && m_focusOnActivate) {
        // The window's return gave the keys back as a window's, without the
        // ring; once that is done they are given as the sheet gave them.
        QTimer::singleShot(0, m_focusOnActivate, [target = m_focusOnActivate, this] {
            if (!target || !m_open || !target->hasFocus())
                return;
            ui::giveKeysAnew(target, Qt::PopupFocusReason);
        });
        m_focusOnActivate = nullptr;
    }
    return QWidget::eventFilter(watched, event);
}
