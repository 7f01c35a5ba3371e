/*
 * Builds the widgets the producer's pages and sheets are made of, and picks the location a run
 * works at. Sheets and pages set the same style scope on their content, while closing differs:
 * Cancel finishes the sheet with false, and the back arrow answers the router for the screen.
 */
#include "features/production/production_parts.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/production/production_style.h"
#include "shared/models/app_user.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace prodparts {

QLineEdit *field(const QString &name, const QString &hint, QWidget *parent, bool digits)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(hint);
    if (digits) {
        // The pattern accepts an empty text, so the field can be cleared, and stops at 999999999,
        // which still fits a 32-bit int.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), edit));
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    return edit;
}

AffixField *moneyField(const QString &name, const QString &hint, QWidget *parent, bool decimal)
{
    auto *edit = new AffixField(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(hint);
    edit->setPrefix(QStringLiteral("₦ "));
    edit->setAmountDigits(decimal ? 2 : 0);
    return edit;
}

QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = ui::label(text, QStringLiteral("prNote"), parent);
    label->setWordWrap(true);
    return label;
}

QVBoxLayout *sheetColumn(BottomSheet *sheet)
{
    sheet->body()->setProperty("styleScope", QStringLiteral("production"));
    auto *scroll = new QScrollArea(sheet->body());
    scroll->setObjectName(QStringLiteral("prSheetScroll"));
    // Makes the host follow the width of the scroll area; with the horizontal bar off, anything
    // wider would be cut off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *host = new QWidget(scroll);
    host->setObjectName(QStringLiteral("prSheetHost"));
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 6, 0);
    column->setSpacing(10);
    scroll->setWidget(host);
    // Widgets the caller later adds to the sheet's content layout stay outside the scroll area;
    // those added to the returned column scroll.
    sheet->contentLayout()->addWidget(scroll, 1);
    return column;
}

AppButton *cancelButton(BottomSheet *sheet, QWidget *parent)
{
    auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost, parent);
    cancel->setObjectName(QStringLiteral("sheetCancel"));
    cancel->setButtonHeight(46);
    // With the sheet as context, Qt drops the connection when the sheet goes, so the lambda can't
    // run on a deleted one.
    QObject::connect(cancel, &QPushButton::clicked, sheet, [sheet] { sheet->finish(false); });
    return cancel;
}

ScreenPage *page(QWidget *screen, const QString &title, SharedData &data, QWidget *body)
{
    // A plain QWidget subclass paints no style sheet background without this.
    screen->setAttribute(Qt::WA_StyledBackground);
    auto *frame = new ScreenPage(title, screen);
    frame->setBackVisible(true);
    QObject::connect(frame, &ScreenPage::backRequested, screen, [screen] { Router::answer(screen); });
    body->setProperty("styleScope", QStringLiteral("production"));
    frame->setBody(new DesktopMaxWidth(body, productionStyle::maxWidth));
    frame->showFooter(data);
    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    // Runs last because it can only order widgets already in place, so callers fill `body` before
    // calling.
    ui::tabInLayoutOrder(screen);
    return frame;
}

std::optional<QString> runLocation(SharedData &data)
{
    // An empty id counts as none here and for the picked location, so a user whose locationId is
    // "" falls through to the next choice.
    const auto &user = data.currentUserProvider();
    if (user && user->locationId && !user->locationId->isEmpty())
        return user->locationId;
    if (const auto &picked = data.selectedLocationProvider().value(); picked && !picked->isEmpty())
        return picked;
    return data.effectiveLocationIdProvider();
}

} // namespace prodparts
