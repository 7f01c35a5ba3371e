/*
 * Counts the open day lines in the local store and the open menu batches on the service, and shows
 * a text and a button that fit the sum. A reading starts in reload(), runs in load() and reaches
 * the widgets only through showDay(), so the members change together after both counts are in. A
 * press opens the sheet that fits the current state and reads again if it reports success. A
 * refresh of the shared data also triggers a reading when the day lines have changed.
 */
#include "features/restaurant/day_banner.h"

#include "core/api/api_client.h"
#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/ui_helpers.h"
#include "features/restaurant/day_rules.h"
#include "features/restaurant/day_sheets.h"
#include "features/restaurant/restaurant_day_parts.h"
#include "shared/models/business.h"
#include "shared/models/menu.h"
#include "shared/models/server_records.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDayBanner, "tovra.restaurant.banner")

DayBanner::DayBanner(const ScreenArgs &args, QWidget *parent)
    : QFrame(parent), m_args(args), m_text(ui::label(QString(), QStringLiteral("dayBannerText"))),
      m_button(new AppButton(QStringLiteral("Open Day"), AppButtonVariant::primary))
{
    setObjectName(QStringLiteral("dayBanner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(12);
    m_text->setWordWrap(true);
    // The label and the button were made without a parent; adding them to this frame's layout
    // hands them to the frame.
    row->addWidget(m_text, 1);
    m_button->setObjectName(QStringLiteral("dayBannerButton"));
    m_button->setFullWidth(false);
    m_button->setFixedWidth(130);
    m_button->setButtonHeight(34);
    row->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &DayBanner::onPressed);
    // While loading the banner takes no space.
    hide();
    // Lines another computer opened or closed come with a pull: the
    // refresh step after it says so.
    if (m_args.data) {
        connect(m_args.data, &SharedData::refreshed, this, [this] {
            if (m_args.data->store().tablesChangedSince(m_readAt).contains(QStringLiteral("restaurant_day_lines")))
                reload();
        });
    }
    reload();
}

void DayBanner::reload()
{
    QCoro::connect(load(QPointer<DayBanner>(this)), this, [] {});
}

QCoro::Task<void> DayBanner::load(QPointer<DayBanner> self)
{
    // Each reading takes a new number. If a second one starts while the first still waits for the
    // service, the first finds the number changed and drops its counts.
    const quint64 generation = ++m_generation;
    SharedData *data = m_args.data;
    if (!data || !data->businessProvider())
        co_return;
    const QString bizId = data->businessProvider()->id;
    qsizetype lines = 0;
    try {
        // The counter is taken before the lines are read, so a change made after the reading
        // counts as newer and is not missed by the next refresh.
        m_readAt = data->store().changeCounter();
        lines = data->store().getOpenDayLines(bizId).size();
    } catch (const std::exception &error) {
        qCWarning(lcDayBanner) << "reading the open lines failed:" << error.what();
        // Without the local lines the banner stays as it was. Batches that cannot be read count as
        // 0 instead, so the day still shows when offline.
        co_return;
    }
    qsizetype batches = 0;
    try {
        const QList<QJsonObject> reply = co_await data->store().api().fetchMenuBatches();
        batches = dayrules::openBatchesOf(reply).size();
    } catch (const std::exception &error) {
        qCInfo(lcDayBanner) << "menu batches not read:" << error.what();
    } catch (...) {
    }
    // The pointer is tested first: m_generation may be read only if the banner still exists.
    if (!self || generation != m_generation)
        co_return;
    m_openLines = lines;
    m_openBatches = batches;
    m_loading = false;
    showDay();
    emit loaded();
}

void DayBanner::showDay()
{
    const bool open = isDayOpen();
    m_text->setText(dayrules::bannerText(m_openLines, m_openBatches));
    ui::setKind(this, open ? QStringLiteral("open") : QStringLiteral("closed"));
    m_button->setText(open ? QStringLiteral("Close Day") : QStringLiteral("Open Day"));
    m_button->setVariant(open ? AppButtonVariant::danger : AppButtonVariant::primary);
    show();
}

void DayBanner::onPressed()
{
    if (m_loading || !m_args.data)
        return;
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<void> {
        SharedData &data = *m_args.data;
        const bool open = isDayOpen();
        bool done = false;
        if (open)
            done = co_await daysheets::closeDay(this, data);
        else
            done = co_await daysheets::openDay(this, data);
        // The banner may have been destroyed while the sheet was up.
        if (!self)
            co_return;
        if (done)
            reload();
    });
}

namespace restaurant {

QWidget *makeDayBanner(const ScreenArgs &args, QWidget *parent)
{
    return new DayBanner(args, parent);
}

} // namespace restaurant
