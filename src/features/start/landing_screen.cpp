/*
 * Lays out the first page, with the logo, name, tagline and feature labels above a panel holding
 * the sign-in button, whose click pushes "/login" on the router. The page passes its keyboard
 * focus to that button and also watches the button's events, so that focus gained other than by a
 * click is marked with a ring. Apart from the router pointer it keeps no state of its own.
 */
#include "features/start/landing_screen.h"

#include "core/router/router.h"
#include "core/theme/theme.h"
#include "features/start/start_style.h"
#include "features/start/logo_tile.h"
#include "features/start/start_page.h"
#include "core/widgets/ui_helpers.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The constructor installs this on the sign-in button. It only adds the mark and never removes it,
// and it hands the event on to the base class, so the button still handles its own focus.
bool LandingScreen::eventFilter(QObject *watched, QEvent *event)
{
    // After the application's own marking of the focus (its filter runs
    // first): a focus given by a click is a click's, and shows no ring.
    if (event->type() == QEvent::FocusIn) {
        auto *button = qobject_cast<QWidget *>(watched);
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Any reason but the mouse counts, including Tab, a shortcut, the window becoming active
        // or a focus set by code.
        if (button && reason != Qt::MouseFocusReason) {
            ui::setStyleProperty(button, "keyboardFocus", true);
            button->update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The list is built on the first call and lives until the program ends, so the returned reference
// can be kept.
const QStringList &LandingScreen::featureLabels()
{
    static const QStringList labels{
        QStringLiteral("📦 Stock"),    QStringLiteral("💰 Sales"),    QStringLiteral("📋 Credit"),
        QStringLiteral("💳 POS"),      QStringLiteral("🤖 AI Agent"), QStringLiteral("🎙️ Voice"),
    };
    return labels;
}

LandingScreen::LandingScreen(const ScreenArgs &args, QWidget *parent) : QWidget(parent), m_router(args.router)
{
    auto *page = new StartPage(this);
    QVBoxLayout *column = page->column();

    // This stretch of 3 and the 4 below the labels share the spare height: of 70 spare pixels, 30
    // go above the logo and 40 below the labels, which puts the block slightly above the middle.
    column->addStretch(3);
    column->addWidget(new LogoTile(startStyle::landingLogoSize, startStyle::landingLogoRadius, startStyle::landingLetterSize, page),
                      0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(StartPage::label(QStringLiteral("Tovra"), startStyle::landingNameSize, QFont::Black,
                                       QStringLiteral("startName"), page));
    column->addSpacing(8);
    column->addWidget(StartPage::label(QStringLiteral("The smart business manager for\nevery Nigerian entrepreneur."), 15,
                                       QFont::Normal, QStringLiteral("landingTagline"), page));
    column->addSpacing(28);

    // The labels take no taps.
    auto *pills = new QWidget(page);
    auto *grid = new QGridLayout(pills);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    const QStringList &labels = featureLabels();
    for (int i = 0; i < labels.size(); ++i) {
        auto *pill = new QLabel(labels.at(i), pills);
        pill->setObjectName(QStringLiteral("featurePill"));
        pill->setAlignment(Qt::AlignCenter);
        // Fills three columns row by row: index 4, the AI Agent label, lands in row 1, column 1. A
        // seventh label would start a third row.
        grid->addWidget(pill, i / 3, i % 3);
    }
    // Centring keeps the grid at its own width; without it the labels would spread over the whole
    // column.
    column->addWidget(pills, 0, Qt::AlignHCenter);
    column->addStretch(4);

    auto *panel = new QFrame(page);
    panel->setObjectName(QStringLiteral("landingPanel"));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(24, 24, 24, 20);
    panelLayout->setSpacing(12);
    auto *signIn = new QPushButton(QStringLiteral("Sign In"), panel);
    signIn->setObjectName(QStringLiteral("signInButton"));
    ui::ringOverAmberFill(signIn, theme::radiusButton);
    signIn->setMinimumHeight(startStyle::landingButtonHeight);
    signIn->setCursor(Qt::PointingHandCursor);
    signIn->setAutoDefault(true); // Enter presses it, like Space
    panelLayout->addWidget(signIn);
    // Shown, the page hands the keyboard to its one action: Enter signs in,
    // so the button shows the ring while it holds them, also when the page
    // (not a key) gave them.
    setFocusProxy(signIn);
    // The filter sits on the button because the focus proxy makes the button, not the page,
    // receive the focus events.
    signIn->installEventFilter(this);
    auto *trusted = StartPage::label(QStringLiteral("Trusted by Nigerian business owners"), 12, QFont::Normal,
                                     QStringLiteral("startFootnote"), panel);
    panelLayout->addWidget(trusted);
    column->addWidget(panel);

    connect(signIn, &QPushButton::clicked, this, [this] {
        // The router pointer may be null, in which case the click does nothing.
        if (m_router)
            m_router->push(QStringLiteral("/login"));
    });

    startFrame(this, page);
}
