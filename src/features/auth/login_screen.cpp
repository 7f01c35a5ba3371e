/*
 * Shows the sign-in on four stacked faces: phone number, PIN, restore and restore progress. The
 * widgets decide nothing about the sign-in; keys and typed text go to LoginFlow, whose changed()
 * signal makes render() draw everything from the flow again. A completed PIN is handed to the flow
 * after a short delay, as an action bound to its pad. A one-second timer runs while a pad is
 * locked and keeps the lock prompts up to date. Messages appear on the router's view when there is
 * one, so that they can outlast the screen.
 */
#include "features/auth/login_screen.h"

#include "core/api/api_client.h"
#include "core/providers/app_state.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "features/auth/auth_style.h"
#include "features/auth/login_flow.h"
#include "features/start/logo_tile.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/num_pad.h"
#include "core/widgets/pin_dots.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The object name is what the area's style rules select on, so it must match them exactly.
QLabel *textLabel(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLineEdit *phoneField(const QString &objectName, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(QStringLiteral("e.g. 08012345678"));
    // Accepts digits only, of whatever number, so an empty field is valid too; the flow checks the
    // length. The field owns the validator.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    field->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    field->setMinimumHeight(theme::buttonMinHeight);
    return field;
}

// The style sheet selects on the locked property, but Qt does not apply such rules again when a
// property changes, so the label is unpolished and polished. The early return spares that work on
// redraws without a change; a property not yet set reads as false, which matches a new label.
void setLocked(QLabel *prompt, bool locked)
{
    if (prompt->property("locked").toBool() == locked)
        return;
    prompt->setProperty("locked", locked);
    prompt->style()->unpolish(prompt);
    prompt->style()->polish(prompt);
}

// Makes an empty page with the margins the faces share and hands its layout back through the
// pointer; the page owns the layout.
QWidget *column(QWidget *parent, QVBoxLayout **layout)
{
    auto *page = new QWidget(parent);
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(24, 28, 24, 24);
    box->setSpacing(theme::gap);
    *layout = box;
    return page;
}

} // namespace

// The flow is made first because the builders connect to it, and render() runs only once all faces
// exist because it writes to widgets on each of them.
LoginScreen::LoginScreen(const ScreenArgs &args, QWidget *parent) : QWidget(parent), m_router(args.router)
{
    m_flow = new LoginFlow(*args.store, *args.api, *args.appState, {}, this);

    // The frame: back arrow and title.
    m_page = new ScreenPage(QString(), this);
    m_page->setBackVisible(true);
    connect(m_page, &ScreenPage::backRequested, this, &LoginScreen::back);

    m_faces = new QStackedWidget;
    m_userList = buildUserList();
    m_pinEntry = buildPinEntry();
    m_restore = buildRestore();
    m_progress = buildProgress();
    m_faces->addWidget(m_userList);
    m_faces->addWidget(m_pinEntry);
    m_faces->addWidget(m_restore);
    m_faces->addWidget(m_progress);
    m_page->setBody(new DesktopMaxWidth(m_faces, theme::landingMaxWidth));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_page);

    m_countdown = new QTimer(this);
    m_countdown->setInterval(1000);
    connect(m_countdown, &QTimer::timeout, this, [this] {
        // Two separate values, not one || expression: both pads must tick, and a short cut after
        // the first would leave the second lock standing still.
        const bool signInGoesOn = m_flow->pin().isLocked() && m_flow->pin().tick();
        const bool restoreGoesOn = m_flow->restorePin().isLocked() && m_flow->restorePin().tick();
        if (!signInGoesOn && !restoreGoesOn)
            m_countdown->stop();
        render();
    });

    connect(m_flow, &LoginFlow::changed, this, &LoginScreen::render);
    // Toasts go to the router's view, which outlives this screen: the
    // greeting of a sign-in comes after the router has replaced it.
    m_flow->setNotify([screen = QPointer<QWidget>(this), view = QPointer<QWidget>(m_router ? m_router->view() : nullptr)](
                          const std::function<QString()> &message, ToastType type) {
        // Without a router, or once its view is gone, the screen itself carries the toast; with
        // neither left the message is dropped.
        QWidget *context = view ? view.data() : screen.data();
        if (context)
            TovraToast::show(context, message, type);
    });

    m_flow->loadAccounts();
    render();
    // Waits for the event loop, as the screen is not yet shown while it is being constructed. The
    // field is the timer's context, so nothing runs if it is deleted first.
    QTimer::singleShot(0, m_phone, [phone = m_phone] {
        if (phone->isVisible())
            phone->setFocus();
    });
}

LoginScreen::~LoginScreen() = default;

QWidget *LoginScreen::buildUserList()
{
    QVBoxLayout *box = nullptr;
    QWidget *page = column(this, &box);
    box->addWidget(textLabel(QStringLiteral("Enter your phone number"), QStringLiteral("loginHeading"), page));
    m_phoneSubtitle = textLabel(QString(), QStringLiteral("loginSubtitle"), page);
    box->addWidget(m_phoneSubtitle);
    box->addSpacing(12);
    m_phone = phoneField(QStringLiteral("phoneField"), page);
    box->addWidget(m_phone);
    m_phoneError = new QLabel(QStringLiteral("No account with this number on this device"), page);
    m_phoneError->setObjectName(QStringLiteral("phoneError"));
    m_phoneError->hide();
    box->addWidget(m_phoneError);
    auto *next = new AppButton(QStringLiteral("Continue →"), AppButtonVariant::primary, page);
    next->setObjectName(QStringLiteral("continueButton"));
    next->setButtonHeight(theme::buttonMinHeight);
    box->addWidget(next);
    box->addSpacing(8);

    auto *linkRow = new QHBoxLayout;
    linkRow->setSpacing(0);
    linkRow->addStretch(1);
    auto *linkText = new QLabel(QStringLiteral("New phone, or account created on the website? "), page);
    linkText->setObjectName(QStringLiteral("loginSubtitle"));
    auto *link = new QPushButton(QStringLiteral("Restore Account"), page);
    link->setObjectName(QStringLiteral("restoreLink"));
    link->setFlat(true);
    link->setAutoDefault(true); // Enter presses it, like Space
    link->setCursor(Qt::PointingHandCursor);
    linkRow->addWidget(linkText);
    linkRow->addWidget(link);
    linkRow->addStretch(1);
    box->addLayout(linkRow);
    box->addStretch(1);

    // textEdited reports typing but not setText(), which is why the lookup below reads the field
    // again before it starts.
    connect(m_phone, &QLineEdit::textEdited, m_flow, &LoginFlow::setPhoneText);
    const auto lookup = [this] {
        runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> {
            m_flow->setPhoneText(m_phone->text());
            // changed() redraws at once, so when this returns the current face already tells
            // whether an account was found.
            m_flow->lookupPhone();
            // A number that was refused is typed again at once.
            if (m_faces->currentWidget() == m_userList)
                m_phone->setFocus();
            co_return;
        });
    };
    connect(m_phone, &QLineEdit::returnPressed, this, lookup);
    connect(next, &QPushButton::clicked, this, lookup);
    connect(link, &QPushButton::clicked, this, [this] { m_flow->startRestore(); });
    return page;
}

QWidget *LoginScreen::buildPinEntry()
{
    QVBoxLayout *box = nullptr;
    QWidget *page = column(this, &box);
    m_avatar = new QLabel(page);
    m_avatar->setObjectName(QStringLiteral("loginAvatar"));
    // The size must stay with the style rule that halves the same constant: 64 px with a 32 px
    // radius is a circle.
    m_avatar->setFixedSize(authStyle::loginAvatarSize, authStyle::loginAvatarSize);
    m_avatar->setAlignment(Qt::AlignCenter);
    box->addWidget(m_avatar, 0, Qt::AlignHCenter);
    m_userName = textLabel(QString(), QStringLiteral("loginUserName"), page);
    m_userRole = textLabel(QString(), QStringLiteral("loginSubtitle"), page);
    box->addWidget(m_userName);
    box->addWidget(m_userRole);
    box->addSpacing(8);
    m_prompt = textLabel(QString(), QStringLiteral("pinPrompt"), page);
    box->addWidget(m_prompt);
    m_dots = new PinDots(4, 0, false, page);
    m_dots->setObjectName(QStringLiteral("pinDots"));
    box->addWidget(m_dots, 0, Qt::AlignHCenter);
    box->addSpacing(8);
    m_pad = new NumPad(false, page);
    m_pad->setObjectName(QStringLiteral("numPad"));
    box->addWidget(m_pad);
    box->addStretch(1);
    auto *change = new AppButton(QStringLiteral("← Change Account"), AppButtonVariant::ghost, page);
    change->setObjectName(QStringLiteral("changeAccountButton"));
    change->setButtonHeight(authStyle::loginChangeHeight);
    box->addWidget(change);

    // The pad only reports keys; the digits gather in the flow, so keys from the pad and the
    // keyboard end up in one entry.
    connect(m_pad, &NumPad::key, this, &LoginScreen::onKey);
    connect(change, &QPushButton::clicked, m_flow, &LoginFlow::changeAccount);
    return page;
}

// Returns a stack of its own inside the faces, with the phone step and the PIN step, so the outer
// face stays the same when the step changes.
QWidget *LoginScreen::buildRestore()
{
    m_restoreSteps = new QStackedWidget(this);

    QVBoxLayout *box = nullptr;
    QWidget *phoneStep = column(m_restoreSteps, &box);
    box->addWidget(textLabel(QStringLiteral("Restore your account"), QStringLiteral("loginHeading"), phoneStep));
    box->addWidget(textLabel(QStringLiteral("Enter the phone number you registered with. We'll pull your business, "
                                            "stock, sales and records back down from the cloud."),
                             QStringLiteral("loginSubtitle"), phoneStep));
    box->addSpacing(12);
    m_restorePhone = phoneField(QStringLiteral("restorePhoneField"), phoneStep);
    box->addWidget(m_restorePhone);
    auto *next = new AppButton(QStringLiteral("Continue →"), AppButtonVariant::primary, phoneStep);
    next->setObjectName(QStringLiteral("restoreContinueButton"));
    next->setButtonHeight(theme::buttonMinHeight);
    box->addWidget(next);
    box->addStretch(1);

    QVBoxLayout *pinBox = nullptr;
    QWidget *pinStep = column(m_restoreSteps, &pinBox);
    pinBox->addWidget(textLabel(QStringLiteral("Enter your PIN"), QStringLiteral("loginHeading"), pinStep));
    m_restorePhoneShown = textLabel(QString(), QStringLiteral("loginSubtitle"), pinStep);
    pinBox->addWidget(m_restorePhoneShown);
    m_restorePrompt = textLabel(QString(), QStringLiteral("pinPrompt"), pinStep);
    pinBox->addWidget(m_restorePrompt);
    m_restoreDots = new PinDots(4, 0, false, pinStep);
    m_restoreDots->setObjectName(QStringLiteral("restorePinDots"));
    pinBox->addWidget(m_restoreDots, 0, Qt::AlignHCenter);
    pinBox->addSpacing(8);
    m_restorePad = new NumPad(false, pinStep);
    m_restorePad->setObjectName(QStringLiteral("restoreNumPad"));
    pinBox->addWidget(m_restorePad);
    auto *changePhone = new QPushButton(QStringLiteral("← Change phone number"), pinStep);
    changePhone->setObjectName(QStringLiteral("changePhoneButton"));
    changePhone->setFlat(true);
    changePhone->setAutoDefault(true);
    TovraToast::keepClear(changePhone);
    changePhone->setCursor(Qt::PointingHandCursor);
    pinBox->addWidget(changePhone, 0, Qt::AlignHCenter);
    pinBox->addStretch(1);

    // The order matters: render() shows index 0 for step 1 and index 1 for step 2.
    m_restoreSteps->addWidget(phoneStep);
    m_restoreSteps->addWidget(pinStep);

    connect(m_restorePhone, &QLineEdit::textEdited, m_flow, &LoginFlow::setRestorePhoneText);
    const auto restoreNext = [this] {
        m_flow->setRestorePhoneText(m_restorePhone->text());
        m_flow->restorePhoneNext();
        // Still on step 1 means the number was refused, so the field gets the focus back for
        // another try.
        if (m_faces->currentWidget() == m_restore && m_flow->restoreStep() == 1)
            m_restorePhone->setFocus();
    };
    // Enter in the field continues, as on the sign-in phone step.
    connect(m_restorePhone, &QLineEdit::returnPressed, this, restoreNext);
    connect(next, &QPushButton::clicked, this, restoreNext);
    connect(m_restorePad, &NumPad::key, this, &LoginScreen::onRestoreKey);
    connect(changePhone, &QPushButton::clicked, m_flow, &LoginFlow::changeRestorePhone);
    return m_restoreSteps;
}

// Has no controls, since a restore cannot be called off here; back() does nothing while this face
// shows.
QWidget *LoginScreen::buildProgress()
{
    QVBoxLayout *box = nullptr;
    QWidget *page = column(this, &box);
    page->setObjectName(QStringLiteral("restoreProgress"));
    box->addStretch(1);
    box->addWidget(new ProgressRing(authStyle::loginProgressSize, page), 0, Qt::AlignHCenter);
    box->addSpacing(12);
    box->addWidget(textLabel(QStringLiteral("Restoring your business…"), QStringLiteral("loginHeading"), page));
    box->addWidget(textLabel(QStringLiteral("This can take a few minutes on a slower connection — please don't "
                                            "close the app."),
                             QStringLiteral("loginSubtitle"), page));
    box->addStretch(2);
    return page;
}

// Writes the whole state to the widgets, hidden faces too, on each changed() and each tick of the
// countdown, so setting the same values again must do no harm.
void LoginScreen::render()
{
    const LoginFlow &flow = *m_flow;
    m_page->setTitle(flow.restoreMode() ? QStringLiteral("Restore Account") : QStringLiteral("Sign In"));

    // Restore mode wins over a selected account: with both set, the restore or its progress is
    // shown, and the account's PIN face comes back when the mode ends.
    QWidget *face = m_userList;
    if (flow.restoreMode())
        face = flow.restoring() ? m_progress : m_restore;
    else if (flow.selected())
        face = m_pinEntry;
    // Both facts are read before the face is switched, because afterwards the old one can no
    // longer be told.
    const bool faceChanged = m_faces->currentWidget() != face;
    const QWidget *stepBefore = m_faces->currentWidget() == m_restore ? m_restoreSteps->currentWidget() : nullptr;
    m_faces->setCurrentWidget(face);

    // Phone step.
    m_phoneSubtitle->setText(flow.accounts().isEmpty()
                                 ? QStringLiteral("No accounts on this device yet — if you already have one, use "
                                                  "\"Restore Account\" below.")
                                 : QStringLiteral("The number your account was set up with."));
    m_phoneError->setVisible(flow.phoneNotFound());
    if (m_phone->property("error").toBool() != flow.phoneNotFound()) {
        m_phone->setProperty("error", flow.phoneNotFound());
        m_phone->style()->unpolish(m_phone);
        m_phone->style()->polish(m_phone);
    }

    // PIN step.
    if (const auto &account = flow.selected()) {
        m_avatar->setText(LoginFlow::initials(account->name));
        m_userName->setText(account->name);
        m_userRole->setText(account->role == UserRole::owner ? QStringLiteral("👑 Business Owner")
                                                             : QStringLiteral("🛒 Staff"));
    }
    const PinEntry &pin = flow.pin();
    m_prompt->setText(pin.prompt());
    setLocked(m_prompt, pin.isLocked());
    m_dots->setFilled(pin.filled());
    m_dots->setError(pin.error());
    m_pad->setEnabled(pin.padEnabled()); // drawn at 35 % while locked

    // Restore.
    m_restoreSteps->setCurrentIndex(flow.restoreStep() == 2 ? 1 : 0);
    m_restorePhoneShown->setText(flow.restorePhoneText().trimmed());
    const PinEntry &restorePin = flow.restorePin();
    // Unlike the sign-in pad, this one shows its prompt only while it is locked; the label is
    // hidden otherwise.
    m_restorePrompt->setText(restorePin.isLocked() ? restorePin.prompt() : QString());
    m_restorePrompt->setVisible(restorePin.isLocked());
    setLocked(m_restorePrompt, restorePin.isLocked());
    m_restoreDots->setFilled(restorePin.filled());
    m_restoreDots->setError(restorePin.error());
    m_restorePad->setEnabled(restorePin.padEnabled());

    // Inside the restore the inner page is taken, so going from the phone to the PIN counts as a
    // new step although the face is the same.
    QWidget *step = face == m_restore ? m_restoreSteps->currentWidget() : face;
    // Tied to the change of face, so a redraw does not pull the focus back to a phone field.
    if (faceChanged) {
        if (face == m_userList)
            m_phone->setFocus();
        else if (face == m_restore && flow.restoreStep() == 1)
            m_restorePhone->setFocus();
    }
    // A PIN step shown from the keyboard (Enter after the phone number)
    // shows where its keys are: on its pad's first key, ringed.
    const bool pinStep = step == m_pinEntry || (face == m_restore && flow.restoreStep() == 2);
    if (pinStep && (faceChanged || step != stepBefore) && theme::keyboardUsedLast() && step->isVisible()) {
        QWidget *focused = QApplication::focusWidget();
        // Takes the focus only when nothing has it or when it lies inside this screen; a dialog or
        // another window keeps its own.
        if (!focused || step->isAncestorOf(focused) || isAncestorOf(focused))
            ui::showKeysOnPage(step, focused);
    }
    syncCountdown();
}

// Gets the keys the focused child did not use and sends digits and Backspace to the pad on show,
// in the same way as a tap on it.
void LoginScreen::keyPressEvent(QKeyEvent *event)
{
    const bool pinShown = m_faces->currentWidget() == m_pinEntry;
    const bool restorePinShown = m_faces->currentWidget() == m_restore && m_flow->restoreStep() == 2;
    QString key;
    // The digit key codes follow each other, so Key_7 - Key_0 is 7 and gives the text "7".
    if (event->key() == Qt::Key_Backspace)
        key = QStringLiteral("backspace");
    else if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9)
        key = QString(QChar(u'0' + (event->key() - Qt::Key_0)));
    if (key.isEmpty() || !(pinShown || restorePinShown)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // With the pad disabled the key is still accepted below, so it is swallowed and goes to no
    // parent widget.
    if (pinShown ? m_pad->isEnabled() : m_restorePad->isEnabled())
        pinShown ? onKey(key) : onRestoreKey(key);
    event->accept();
}

void LoginScreen::syncCountdown()
{
    const bool locked = m_flow->pin().isLocked() || m_flow->restorePin().isLocked();
    // Started only when idle: start() on a running timer begins its second anew, so frequent
    // redraws would keep putting off the tick.
    if (locked && !m_countdown->isActive())
        m_countdown->start();
    else if (!locked)
        m_countdown->stop();
}

// In restore mode it leaves the whole restore, from the PIN step too, and does nothing while a
// restore is under way; outside it the router goes back one screen, even with an account selected.
void LoginScreen::back()
{
    if (m_flow->restoreMode()) {
        if (!m_flow->restoring())
            m_flow->leaveRestore();
        return;
    }
    if (m_router)
        m_router->pop();
}

void LoginScreen::onKey(const QString &key)
{
    // Holds a PIN only on the key that completes it; the other keys just redraw.
    const auto pin = m_flow->handleKey(key);
    if (!pin)
        return;
    // The four digits go to the check a moment later; the pad takes no keys
    // until that check has ended.
    QTimer::singleShot(checkDelayMs, this, [this, typed = *pin] {
        // On the pad itself, so no other action of the screen can swallow it.
        runAction(m_pad, [this, typed](QPointer<QWidget>) -> QCoro::Task<> { co_await m_flow->check(typed); });
    });
}

void LoginScreen::onRestoreKey(const QString &key)
{
    const auto pin = m_flow->handleRestorePinKey(key);
    if (!pin)
        return;
    // The timer is bound to the screen, so a PIN typed just before the screen closes is not sent;
    // the digits are copied into the lambda because the pad may change meanwhile.
    QTimer::singleShot(checkDelayMs, this, [this, typed = *pin] {
        runAction(m_restorePad, [this, typed](QPointer<QWidget>) -> QCoro::Task<> {
            QPointer<LoginScreen> screen(this);
            const auto confirm = [screen](int count) -> QCoro::Task<bool> {
                // A closed screen answers no, so the restore stops and the unsent records stay.
                if (!screen)
                    co_return false;
                const QString title = login_text::discardTitle();
                const QString message = login_text::discardMessage(count);
                const QString label = login_text::discardConfirm();
                co_return co_await confirmAction(screen, title, message, label, true);
            };
            co_await m_flow->doRestore(typed, confirm);
        });
    });
}
