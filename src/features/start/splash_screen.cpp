/*
 * Shows the logo and text while the app state loads and leaves by one of two timers. A change to a
 * state that is not loading starts a short one, which goes where destination() says; a longer one,
 * started with the screen, covers a state that stays loading. Both end in moveOn(), which first
 * checks that the router still shows this screen. The animation runs beside this and neither
 * delays nor starts the move.
 */
#include "features/start/splash_screen.h"

#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "features/start/start_style.h"
#include "features/start/logo_tile.h"
#include "features/start/start_page.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QTimer>
#include <QVBoxLayout>

SplashScreen::SplashScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_router(args.router), m_appState(args.appState)
{
    // The brand indigo body of the page frame, without its title bar.
    auto *body = new QWidget;
    // The object name picks the #startPage style rules, which colour the page and the labels in
    // it; the attribute makes the widget paint that background.
    body->setObjectName(QStringLiteral("startPage"));
    body->setAttribute(Qt::WA_StyledBackground);

    m_logo = new LogoTile(startStyle::splashLogoSize, startStyle::splashLogoRadius, startStyle::splashLetterSize, body);

    m_text = new QWidget(body);
    auto *textLayout = new QVBoxLayout(m_text);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(8);
    auto *name = new QLabel(QStringLiteral("Tovra"), m_text);
    name->setObjectName(QStringLiteral("startName"));
    QFont nameFont = name->font();
    nameFont.setPixelSize(startStyle::splashNameSize);
    nameFont.setWeight(QFont::Black);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, -1.5);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignCenter);
    auto *tagline = new QLabel(QStringLiteral("Know your business. Grow your business."), m_text);
    tagline->setObjectName(QStringLiteral("startTagline"));
    QFont taglineFont = tagline->font();
    taglineFont.setPixelSize(startStyle::splashTaglineSize);
    tagline->setFont(taglineFont);
    tagline->setAlignment(Qt::AlignCenter);
    auto *ring = new ProgressRing(24, m_text);
    textLayout->addWidget(name);
    textLayout->addWidget(tagline);
    textLayout->addSpacing(40);
    textLayout->addWidget(ring, 0, Qt::AlignHCenter);
    // Asked once, while the screen is built, so the note is either there from the start or not at
    // all.
    if (restoreBeingFinished()) {
        // The start finishes a restore the last run did not live to end.
        auto *note = new QLabel(QStringLiteral("Restoring your business…\nThis can take a few minutes on a slower connection "
                                   "— please don't close the app."),
                                m_text);
        note->setObjectName(QStringLiteral("startFootnote"));
        note->setFont(taglineFont);
        note->setAlignment(Qt::AlignCenter);
        textLayout->addSpacing(12);
        textLayout->addWidget(note);
    }

    auto *layout = new QVBoxLayout(body);
    layout->addStretch(1);
    layout->addWidget(m_logo, 0, Qt::AlignHCenter);
    layout->addSpacing(18);
    layout->addWidget(m_text, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    startFrame(this, body);

    if (m_appState) {
        connect(m_appState, &AppStateNotifier::changed, this, [this] {
            if (m_appState->state().status != AuthStatus::loading)
                QTimer::singleShot(moveOnDelayMs, this, [this] { moveOn(false); });
        });
    }
    QTimer::singleShot(loadingLimitMs, this, [this] { moveOn(true); });
    startAnimation();
}

std::optional<QString> SplashScreen::destination(AuthStatus status)
{
    switch (status) {
    case AuthStatus::loading:
        return std::nullopt;
    case AuthStatus::needsBusiness:
    case AuthStatus::unauthenticated:
        return QStringLiteral("/landing");
    case AuthStatus::authenticated:
        return QStringLiteral("/home");
    }
    // Reached by a value outside the enumerators; with no default above, a compiler can warn when
    // a new status is not handled.
    return std::nullopt;
}

void SplashScreen::moveOn(bool onlyWhileLoading)
{
    // The redirect may already have taken the window elsewhere.
    if (!m_router || !m_appState || m_router->currentScreen() != this)
        return;
    // Read when the timer fires: if the state went back to loading within the delay, destination()
    // gives none and the splash stays.
    const AuthStatus status = m_appState->state().status;
    // The limit acts on a state still loading and nothing else. If the state loads at 2900 ms, the
    // limit at 3000 does nothing and the other timer moves on at 3300.
    if (onlyWhileLoading) {
        // A restore being finished loads the state when it ends.
        if (status == AuthStatus::loading && !restoreBeingFinished())
            m_router->go(QStringLiteral("/landing"));
        return;
    }
    if (const auto target = destination(status))
        m_router->go(*target);
}

// Asks the store only while the state is loading. A store that throws a std::exception counts as
// no restore, so the time limit can still leave for the landing.
bool SplashScreen::restoreBeingFinished() const
{
    if (!m_appState || m_appState->state().status != AuthStatus::loading)
        return false;
    try {
        return m_appState->store().unfinishedRestoreBizId().has_value();
    } catch (const std::exception &) {
        return false;
    }
}

void SplashScreen::startAnimation()
{
    // The tile grows in with an elastic overshoot while it fades in during
    // the first half; then the name, tagline and ring fade in and slide up.
    auto *scale = new QPropertyAnimation(m_logo, "scale", this);
    scale->setDuration(900);
    scale->setStartValue(0.6);
    scale->setEndValue(1.0);
    scale->setEasingCurve(QEasingCurve::OutElastic);
    // Qt finds "scale" and "opacity" by name at run time, so the strings must match LogoTile's
    // Q_PROPERTY names.
    auto *fade = new QPropertyAnimation(m_logo, "opacity", this);
    fade->setDuration(900);
    fade->setKeyValueAt(0.0, 0.0);
    fade->setKeyValueAt(0.5, 1.0);
    fade->setKeyValueAt(1.0, 1.0);
    m_logo->setScale(0.6);
    m_logo->setOpacity(0.0);

    // A child widget has no opacity of its own, so an effect carries it; m_text owns the effect
    // from setGraphicsEffect() on.
    auto *textEffect = new QGraphicsOpacityEffect(m_text);
    textEffect->setOpacity(0.0);
    m_text->setGraphicsEffect(textEffect);
    auto *textFade = new QPropertyAnimation(textEffect, "opacity", this);
    textFade->setDuration(600);
    textFade->setStartValue(0.0);
    textFade->setEndValue(1.0);
    auto *slide = new QVariantAnimation(this);
    slide->setDuration(600);
    // Multiplied by 60 below: the top margin runs from 18 to 0, which slides the text up.
    slide->setStartValue(0.3);
    slide->setEndValue(0.0);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QWidget> text = m_text;
    connect(slide, &QVariantAnimation::valueChanged, this, [text](const QVariant &value) {
        if (text)
            text->layout()->setContentsMargins(0, int(value.toReal() * 60), 0, 0);
    });

    // The logo's scale and fade both last 900 ms, so the text starts once the logo rests.
    connect(scale, &QAbstractAnimation::finished, this, [textFade, slide] {
        textFade->start();
        slide->start();
    });
    scale->start();
    fade->start();
}
