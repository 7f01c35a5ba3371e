#include "features/sales/proforma_list_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "features/sales/proforma_conversion.h"
#include "features/sales/proforma_document.h"
#include "features/sales/proforma_rules.h"
#include "features/sales/proforma_sheet.h"
#include "features/sales/sales_list_parts.h"
#include "shared/widgets/ui_helpers.h"
#include "shared/widgets/screen_page.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/utils/helpers.h"
#include "shared/widgets/action.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_footer_nav.h"
#include "shared/widgets/desktop_max_width.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/report_preview.h"
#include "shared/widgets/tovra_toast.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using ui::label;

QString statusKind(ProformaStatus status)
{
    switch (status) {
    case ProformaStatus::converted:
        return QStringLiteral("converted");
    case ProformaStatus::expired:
        return QStringLiteral("expired");
    case ProformaStatus::active:
        break;
    }
    return QStringLiteral("active");
}

} // namespace

ConvertDialog::ConvertDialog(QWidget *from, const ProformaInvoice &proforma)
    : BottomSheet(from, Placement::Centre, 0)
{
    setObjectName(QStringLiteral("convertDialog"));
    auto *title = new QLabel(tr("Convert to Sale"));
    title->setObjectName(QStringLiteral("dialogTitle"));
    auto *message = new QLabel(proformatext::convertQuestion(proforma));
    message->setObjectName(QStringLiteral("dialogMessage"));
    message->setWordWrap(true);
    auto *cancel = new AppButton(tr("Cancel"), AppButtonVariant::ghost);
    cancel->setObjectName(QStringLiteral("convertCancel"));
    auto *cash = new AppButton(tr("Cash"), AppButtonVariant::primary);
    cash->setObjectName(QStringLiteral("convertCash"));
    auto *credit = new AppButton(tr("Credit"), AppButtonVariant::accent);
    credit->setObjectName(QStringLiteral("convertCredit"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    for (AppButton *button : {cancel, cash, credit}) {
        button->setFullWidth(false);
        button->setButtonHeight(44);
        buttons->addWidget(button);
    }
    contentLayout()->addWidget(title);
    contentLayout()->addWidget(message);
    contentLayout()->addSpacing(8);
    contentLayout()->addLayout(buttons);
    setInitialFocus(cash);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    connect(cash, &QPushButton::clicked, this, [this] {
        m_answer = PaymentMode::cash;
        finish(true);
    });
    connect(credit, &QPushButton::clicked, this, [this] {
        m_answer = PaymentMode::credit;
        finish(true);
    });
}

QCoro::Task<std::optional<QString>> askHowPaying(QWidget *from, const ProformaInvoice &proforma)
{
    if (!from)
        co_return std::nullopt;
    auto *dialog = new ConvertDialog(from, proforma);
    const bool answered = co_await dialog->open();
    const std::optional<QString> answer = answered ? std::optional<QString>(dialog->answer()) : std::nullopt;
    dialog->deleteLater();
    co_return answer;
}

ProformaListScreen::ProformaListScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_router(args.router)
{
    build();
    connect(&m_data.proformaInvoicesProvider(), &SharedValue::changed, this, &ProformaListScreen::rebuild);
    connect(&m_data, &SharedData::businessChanged, this, &ProformaListScreen::rebuild);
    rebuild();
}

void ProformaListScreen::build()
{
    auto *page = new ScreenPage(tr("Proforma Invoices"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] {
        if (m_router)
            m_router->pop();
    });

    auto *column = new QWidget;
    m_cards = new QVBoxLayout(column);
    m_cards->setContentsMargins(16, 16, 16, 90);
    m_cards->setSpacing(10);

    auto *scroll = makeSalesScroll(column);
    m_scroll = scroll;

    page->setBody(scroll);
    page->showFooter(m_data, m_router);
    makePageLayout(this)->addWidget(page);

    m_newButton = new AppButton(QStringLiteral("+  ") + tr("New Proforma"), AppButtonVariant::accent, this);
    m_newButton->setObjectName(QStringLiteral("newProformaButton"));
    m_newButton->setFullWidth(false);
    m_newButton->setButtonHeight(48);
    connect(m_newButton, &QPushButton::clicked, this, [this] { openSheet(std::nullopt); });
}

void ProformaListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFloatingButton();
}

void ProformaListScreen::placeFloatingButton()
{
    if (!m_newButton || !m_scroll)
        return;
    m_newButton->adjustSize();
    const QRect area = m_scroll->geometry();
    const QSize size = m_newButton->sizeHint();
    m_newButton->setGeometry(area.right() - theme::floatingButtonMargin - size.width(),
                             area.bottom() - theme::floatingButtonMargin - size.height(), size.width(),
                             size.height());
    m_newButton->raise();
}

void ProformaListScreen::rebuild()
{
    m_shown.clear();
    if (m_data.businessProvider()) {
        try {
            m_shown = m_data.proformaInvoicesProvider().value();
        } catch (...) {
            m_shown.clear(); // a failed list shows as empty
        }
    }
    clearLayout(m_cards);
    if (m_shown.isEmpty()) {
        auto *empty = new EmptyState(QStringLiteral("📄"), tr("No proforma invoices yet"),
                                     tr("Generate a price quote for a customer before recording an actual sale."),
                                     tr("+ Generate Proforma"), [this] { openSheet(std::nullopt); });
        empty->setObjectName(QStringLiteral("proformaEmpty"));
        m_cards->addWidget(empty);
    } else {
        for (const ProformaInvoice &proforma : m_shown)
            m_cards->addWidget(makeCard(proforma));
    }
    m_cards->addStretch(1);
    placeFloatingButton();
}

QWidget *ProformaListScreen::makeCard(const ProformaInvoice &proforma)
{
    const ProformaStatus status = proformaStatus(proforma);
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("proformaCard"));
    card->setProperty("proformaId", proforma.id);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(6);

    auto *top = new QHBoxLayout;
    auto *who = new QVBoxLayout;
    who->setSpacing(2);
    who->addWidget(label(proforma.customerName, QStringLiteral("proformaCustomer")));
    who->addWidget(label(proforma.ref + QStringLiteral(" · ") + formatDate(proforma.createdAt),
                         QStringLiteral("proformaMeta")));
    top->addLayout(who, 1);
    auto *pill = label(proformaStatusLabel(status), QStringLiteral("statusPill"));
    pill->setProperty("kind", statusKind(status));
    top->addWidget(pill, 0, Qt::AlignTop);
    if (status != ProformaStatus::converted) {
        auto *edit = new QToolButton(card);
        edit->setObjectName(QStringLiteral("proformaEdit"));
        edit->setText(QStringLiteral("✏️"));
        edit->setToolTip(tr("Edit"));
        edit->setCursor(Qt::PointingHandCursor);
        connect(edit, &QToolButton::clicked, this, [this, proforma] { openSheet(proforma); });
        top->addWidget(edit, 0, Qt::AlignTop);
    }
    layout->addLayout(top);
    layout->addWidget(label(formatNaira(proforma.total()), QStringLiteral("proformaTotal")));
    layout->addWidget(label(tr("Valid until ") + formatDate(proforma.validUntil), QStringLiteral("proformaValid")));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *view = new QPushButton(tr("View / Share"), card);
    view->setObjectName(QStringLiteral("viewShareButton"));
    view->setCursor(Qt::PointingHandCursor);
    connect(view, &QPushButton::clicked, this, [this, proforma] { viewShare(proforma); });
    buttons->addWidget(view, 1);
    if (status != ProformaStatus::converted) {
        auto *convertButton = new QPushButton(tr("Convert to Sale"), card);
        convertButton->setObjectName(QStringLiteral("convertButton"));
        convertButton->setCursor(Qt::PointingHandCursor);
        connect(convertButton, &QPushButton::clicked, this, [this, proforma] { convert(proforma); });
        buttons->addWidget(convertButton, 1);
    }
    layout->addLayout(buttons);
    return card;
}

void ProformaListScreen::openSheet(const std::optional<ProformaInvoice> &edited)
{
    runAction(this, [this, edited](QPointer<QWidget>) -> QCoro::Task<> {
        co_await openProformaSheet(this, m_data, edited);
    });
}

void ProformaListScreen::viewShare(const ProformaInvoice &proforma)
{
    runAction(this, [this, proforma](QPointer<QWidget>) -> QCoro::Task<> {
        const auto business = m_data.businessProvider();
        if (!business)
            co_return;
        const QString text = proformaDocumentText(*business, proforma);
        const QString title = proformatext::documentTitle(proforma);
        const QString file = proformatext::filename(proforma.ref);
        co_await showReportPreview(this, title, file, text);
    });
}

void ProformaListScreen::convert(const ProformaInvoice &proforma)
{
    // One conversion at a time: a second tap while one runs is ignored, and
    // the store refuses a proforma that is already converted.
    runAction(this, [this, proforma](QPointer<QWidget> self) -> QCoro::Task<> {
        const auto mode = co_await askHowPaying(this, proforma);
        if (!self || !mode)
            co_return;
        const auto business = m_data.businessProvider();
        const auto user = m_data.currentUserProvider();
        if (!business || !user)
            co_return;
        AppDatabase &store = m_data.store();
        ConversionContext context;
        context.bizId = business->id;
        context.modules = business->modules;
        context.staffId = user->id;
        context.staffName = user->name;
        context.inventory = store.getInventory(business->id);
        context.customers = store.getCustomers(business->id);
        context.locations = store.getLocations(business->id);
        context.effectiveLocationId = m_data.effectiveLocationIdProvider();
        context.now = nowLocal();
        // AppError (already converted, a discount above the subtotal) and
        // store failures become the action's error toast; nothing is kept.
        const Sale sale = convertProforma(store, proforma, *mode, context);
        m_data.refreshAll();
        TovraToast::show(this, proformatext::converted(sale.total), ToastType::Success);
    });
}
