/*
 * Brings products from a CSV or Excel file into stock, through three stacked views: introduction,
 * preview and progress. Choosing a file has a worker read it into rows, unread columns and row
 * targets; confirming has the valid rows planned on a worker and written by the store. The view is
 * not stored anywhere: it follows from the fields, so a change sets them first and then calls
 * showState(). Both jobs are coroutines that may outlast the page, and after a wait they test the
 * guarded pointer before touching a member.
 */
#include "features/inventory/import_inventory_screen.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/storage/stock_import.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/card_list.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/on_worker.h"
#include "core/widgets/platform_services.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/inventory/import_rules.h"
#include "features/inventory/import_style.h"
#include "features/inventory/stock_sheets.h"
#include "features/start/logo_tile.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/inventory_item.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcImport, "tovra.import")

// The most of a file the import reads: far beyond any list of products.
constexpr qint64 kMaxImportFileBytes = 200 * 1024 * 1024;

QString chooseText()
{
    return QStringLiteral("📂 Choose CSV or Excel File");
}

QLabel *wrapped(const QString &text, const QString &name)
{
    QLabel *label = ui::label(text, name);
    label->setWordWrap(true);
    return label;
}

// A file read on a worker: its rows, the columns it did not read, and what
// its rows do to the products in stock.
struct ReadFile
{
    QList<ImportRow> rows;
    QStringList unread;
    importrules::RowTargets targets;
};

// Runs on the worker inside the read job. Its exceptions travel back through the co_await in
// pickFile(), which logs the reason and shows the user one general message.
QByteArray readChosenFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    // The size is tested before readAll() takes the bytes into memory. A file of exactly the limit
    // still passes.
    if (file.size() > kMaxImportFileBytes)
        throw std::runtime_error("the file is too large");
    return file.readAll();
}

// Builds the preview card of one row. The target is null for a row that has no entry among the
// targets, and the card then has no line about a product already in stock.
CardContent rowCard(const ImportRow &row, const importrules::RowTarget *target)
{
    using Kind = importrules::RowTarget::Kind;
    CardContent card;
    const bool ready = row.valid();
    // A row that adds to a product already there says which, in place of
    // what its prices would make; one that adds nothing is to look at.
    std::optional<QString> warning = importrules::rowWarning(row, target);
    const bool addsNothing =
        target && (target->kind == Kind::skippedSerialized || target->kind == Kind::skippedNegative);
    // The target's text replaces the warning here, and the plain target line further down is
    // skipped for such a row, so the same sentence does not stand on the card twice.
    if (addsNothing)
        warning = importrules::targetText(row, *target);
    // An error outranks a warning and a warning outranks ready: a row with both an error and a
    // warning gets ✕.
    const QString mark = !ready ? QStringLiteral("✕") : (warning ? QStringLiteral("!") : QStringLiteral("✓"));
    const QRgb markColour = !ready ? importStyle::fixMark : (warning ? importStyle::checkMark : importStyle::readyMark);
    // The line is markup, so the title, which comes from the file, is escaped. A product called
    // "A<B" would otherwise be taken for the start of a tag.
    card.lines.append({QStringLiteral("<span style=\"color:%1\">%2</span>&nbsp;&nbsp;<b>%3</b>")
                           .arg(theme::css(markColour), mark, importrules::rowTitle(row).toHtmlEscaped()),
                       14, theme::text, 100, false, true});
    card.lines.append({importrules::rowDetail(row, target), 12, ready ? theme::slate : importStyle::fixMark});
    if (target && !addsNothing)
        card.lines.append({importrules::targetText(row, *target), 12, theme::text});
    if (warning) {
        card.lines.append({*warning, 12, importStyle::checkMark});
        card.fill = importStyle::checkFill;
        card.outline = importStyle::checkBorder;
    }
    // Comes after the warning's colours so that it overwrites them: a row with an error keeps the
    // fixing look even when it also has a warning.
    if (!ready) {
        card.fill = importStyle::fixFill;
        card.outline = importStyle::fixBorder;
    }
    return card;
}

} // namespace

// Builds all three views at once and fills them later through showState(). The shared data is held
// by reference, so it has to live longer than the page.
ImportInventoryScreen::ImportInventoryScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data)
{
    setObjectName(QStringLiteral("importInventoryPage"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto *page = new ScreenPage(QStringLiteral("Import Products"), this);
    page->setBackVisible(true);
    // Going back answers without a value, while a finished import answers true.
    connect(page, &ScreenPage::backRequested, this, [this] { Router::answer(this); });

    auto *inner = new QWidget;
    inner->setProperty("styleScope", QStringLiteral("import"));
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(16, 16, 16, 16);
    // The pages are added in the order of the View enum (intro, preview, importing), because
    // showState() uses the enum's number as the index. A new view has to take the same place in
    // both.
    m_stack = new QStackedWidget(inner);
    column->addWidget(m_stack);

    // The introduction.
    auto *intro = new QWidget;
    auto *introLayout = new QVBoxLayout(intro);
    introLayout->setContentsMargins(0, 0, 0, 0);
    introLayout->setSpacing(14);
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("importIntro"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 18, 20, 18);
    cardLayout->setSpacing(8);
    cardLayout->addWidget(wrapped(QStringLiteral("📦 Bring in your product list"), QStringLiteral("importIntroTitle")));
    cardLayout->addWidget(wrapped(
        QStringLiteral("Add many products at once from a CSV or Excel file, instead of typing them in one by one."),
        QStringLiteral("importIntroText")));
    cardLayout->addSpacing(6);
    cardLayout->addWidget(ui::label(QStringLiteral("EXPECTED COLUMNS"), QStringLiteral("importCaption")));
    cardLayout->addWidget(
        wrapped(QStringLiteral("Name (required), Category, Unit, Qty, Cost Price, Selling Price, Low Alert, Expiry Date"),
                QStringLiteral("importColumns")));
    cardLayout->addWidget(wrapped(QStringLiteral("Column order doesn't matter, and only Name is required."),
                                  QStringLiteral("importNote")));
    introLayout->addWidget(card);
    m_choose = new AppButton(chooseText(), AppButtonVariant::accent);
    m_choose->setObjectName(QStringLiteral("importChoose"));
    connect(m_choose, &QPushButton::clicked, this, &ImportInventoryScreen::pickFile);
    introLayout->addWidget(m_choose);
    auto *templateLink = new QPushButton(QStringLiteral("Need a starting point? Get the sample template"));
    templateLink->setObjectName(QStringLiteral("importTemplate"));
    templateLink->setCursor(Qt::PointingHandCursor);
    connect(templateLink, &QPushButton::clicked, this, &ImportInventoryScreen::saveTemplate);
    introLayout->addWidget(templateLink, 0, Qt::AlignHCenter);
    introLayout->addStretch(1);
    m_stack->addWidget(intro);

    // The preview of the rows read.
    auto *preview = new QWidget;
    auto *previewLayout = new QVBoxLayout(preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_file = ui::label(QString(), QStringLiteral("importFile"));
    header->addWidget(m_file);
    m_ready = ui::label(QString(), QStringLiteral("importChip"));
    ui::setKind(m_ready, QStringLiteral("ready"));
    header->addWidget(m_ready);
    m_toCheck = ui::label(QString(), QStringLiteral("importChip"));
    ui::setKind(m_toCheck, QStringLiteral("check"));
    header->addWidget(m_toCheck);
    m_fixing = ui::label(QString(), QStringLiteral("importChip"));
    ui::setKind(m_fixing, QStringLiteral("fixing"));
    header->addWidget(m_fixing);
    header->addStretch(1);
    m_change = new QPushButton(QStringLiteral("Change file"));
    m_change->setObjectName(QStringLiteral("importChange"));
    m_change->setCursor(Qt::PointingHandCursor);
    connect(m_change, &QPushButton::clicked, this, &ImportInventoryScreen::pickFile);
    header->addWidget(m_change);
    previewLayout->addLayout(header);
    // The columns of the file the import leaves alone, and what it reads instead.
    m_unreadNote = wrapped(QString(), QStringLiteral("importUnread"));
    // The note quotes header cells of the user's file. A QLabel left to detect the format itself
    // could take such text for markup.
    m_unreadNote->setTextFormat(Qt::PlainText);
    previewLayout->addWidget(m_unreadNote);
    // Rows are keyed by their number in the file, the same number that keys m_targets and that
    // marks the stored rows after a stopped import. It therefore has to be unique within one file.
    m_model = new KeyedListModel<ImportRow>(
        [](const ImportRow &row) { return QString::number(row.rowNumber); },
        [](const ImportRow &row, int role) -> QVariant {
            return role == Qt::DisplayRole ? QVariant(importrules::rowTitle(row)) : QVariant();
        },
        {}, this);
    // The card looks its target up at the moment it is built, so m_targets must already belong to
    // the rows the model holds. Rows and targets are replaced together for that reason.
    m_list = new CardList(QStringLiteral("importRows"), m_model,
                          [this](const QModelIndex &index) {
                              const ImportRow &row = m_model->at(index.row());
                              const auto target = m_targets.constFind(row.rowNumber);
                              return rowCard(row, target == m_targets.constEnd() ? nullptr : &*target);
                          });
    previewLayout->addWidget(m_list, 1);
    m_confirm = new AppButton(QString(), AppButtonVariant::primary);
    m_confirm->setObjectName(QStringLiteral("importConfirm"));
    connect(m_confirm, &QPushButton::clicked, this, &ImportInventoryScreen::confirmImport);
    previewLayout->addWidget(m_confirm);
    m_stack->addWidget(preview);

    // While the rows are written.
    auto *importing = new QWidget;
    auto *importingLayout = new QVBoxLayout(importing);
    importingLayout->addStretch(1);
    auto *ring = new ProgressRing(importStyle::ringSize);
    importingLayout->addWidget(ring, 0, Qt::AlignHCenter);
    importingLayout->addSpacing(14);
    m_progress = ui::label(QString(), QStringLiteral("importProgress"));
    m_progress->setAlignment(Qt::AlignCenter);
    importingLayout->addWidget(m_progress);
    importingLayout->addStretch(2);
    m_stack->addWidget(importing);

    page->setBody(new DesktopMaxWidth(inner, importStyle::maxWidth));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    // Has to come last, since it uses widgets made in all the parts above.
    showState();
}

ImportInventoryScreen::~ImportInventoryScreen() = default;

// The import is tested first because m_rows stays filled while the rows are written; the other way
// round, the preview would stay on top of a running import.
ImportInventoryScreen::View ImportInventoryScreen::view() const
{
    if (m_importing)
        return View::importing;
    return m_rows.isEmpty() ? View::intro : View::preview;
}

// Brings the widgets in line with the fields. The choose button is refreshed in each view, but the
// preview's widgets only when the preview is shown, so they may hold old text while it is hidden.
void ImportInventoryScreen::showState()
{
    const View shown = view();
    m_stack->setCurrentIndex(int(shown));
    m_choose->setText(m_reading ? QStringLiteral("Reading file…") : chooseText());
    m_choose->setLoading(m_reading);
    if (shown != View::preview)
        return;
    // Rows to check are valid rows too, and are taken out of the first chip. With 10 rows, 8 of
    // them valid and 3 of those to check, the chips get 5, 3 and 2, while the button still gets 8.
    const int ready = importrules::readyCount(m_rows);
    const int toCheck = importrules::toCheckCount(m_rows, m_targets);
    const int fixing = int(m_rows.size()) - ready;
    const QString title = importrules::fileTitle(m_fileName);
    // A long name is cut with "…" to a fixed width so it does not push the chips away; the tooltip
    // keeps it whole.
    m_file->setText(m_file->fontMetrics().elidedText(title, Qt::ElideRight, importStyle::fileNameWidth));
    m_file->setToolTip(title);
    m_ready->setText(importrules::readyText(ready - toCheck));
    m_toCheck->setText(importrules::toCheckText(toCheck));
    m_toCheck->setVisible(toCheck > 0);
    m_fixing->setText(importrules::needFixingText(fixing));
    m_fixing->setVisible(fixing > 0);
    m_unreadNote->setText(m_unread.join(QLatin1Char('\n')));
    m_unreadNote->setVisible(!m_unread.isEmpty());
    m_model->apply(m_rows);
    m_confirm->setText(importrules::importButtonText(ready));
    m_confirm->setEnabled(ready > 0);
}

void ImportInventoryScreen::setProgress(int done, int total)
{
    m_progress->setText(importrules::importingText(done, total));
}

// Used by both the first choice and "Change file". The new file replaces the old rows altogether;
// nothing is merged.
void ImportInventoryScreen::pickFile()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const QString path = platform::fileDialogs().openFile(
            this, QStringLiteral("Choose a product list"),
            QStringLiteral("CSV or Excel files (*.csv *.xlsx *.xls)"));
        // The screen may be gone once the dialog returns, and an empty path means it was
        // cancelled. Either way the rows shown before stay as they were.
        if (!self || path.isEmpty())
            co_return;
        // Emptying the rows sends view() back to the introduction, whose button shows that a file
        // is being read. It also means a file that fails to read leaves no preview of the earlier
        // one behind.
        m_reading = true;
        m_rows.clear();
        m_unread.clear();
        m_targets.clear();
        m_fileName = QFileInfo(path).fileName();
        showState();
        const QString extension = importrules::extensionOf(m_fileName);
        // The rows are matched with the products in stock as they are now,
        // so the preview says which rows restock which product.
        const QList<InventoryItem> items = m_data.inventoryProvider().value();
        const QList<InventoryItem> shown = m_data.scopedInventoryProvider().value();
        // Captures copies and not the screen, so the worker neither touches the providers nor
        // depends on the page still being there.
        std::function<ReadFile()> read = [path, extension, items, shown] {
            ReadFile file;
            file.rows = importreader::parseInventoryFile(readChosenFile(path), extension, &file.unread);
            file.targets = importrules::matchRows(file.rows, items, shown);
            return file;
        };
        // The answer goes into locals first. The members may be written only after the check below
        // that the screen still exists.
        QList<ImportRow> rows;
        QStringList unread;
        importrules::RowTargets targets;
        QString failure;
        // An ImportParseError carries a sentence written for the user and is shown as it is. The
        // text of other errors goes to the log only.
        try {
            ReadFile answer = co_await onWorker(std::move(read));
            rows = std::move(answer.rows);
            unread = std::move(answer.unread);
            targets = std::move(answer.targets);
        } catch (const ImportParseError &error) {
            failure = error.message();
        } catch (const std::exception &error) {
            qCInfo(lcImport) << "the chosen file could not be read:" << error.what();
            failure = QStringLiteral("Couldn't read that file.");
        } catch (...) {
            failure = QStringLiteral("Couldn't read that file.");
        }
        if (!self)
            co_return; // a read that ends after the screen went changes nothing
        // Reached after a failure as well: the locals are then still empty, so the introduction
        // comes back with its button ready for another file.
        m_reading = false;
        m_rows = rows;
        m_unread = unread;
        m_targets = targets;
        showState();
        // The keyboard goes on from what comes next: the import, or another file.
        if (view() == View::intro)
            m_choose->setFocus(Qt::TabFocusReason);
        else if (m_confirm->isEnabledByCaller())
            m_confirm->setFocus(Qt::TabFocusReason);
        else
            m_change->setFocus(Qt::TabFocusReason);
        // The view is settled before the message appears, so the toast comes over the page the
        // user goes on from.
        if (!failure.isEmpty())
            TovraToast::show(this, failure, ToastType::Error);
    });
}

void ImportInventoryScreen::saveTemplate()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const QString path = platform::fileDialogs().saveFile(
            this, QStringLiteral("Tovra — Bulk Import Template"), QStringLiteral("Tovra_Import_Template.csv"),
            QStringLiteral("CSV files (*.csv)"));
        if (!self || path.isEmpty())
            co_return;
        // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
        // leaves a file already at that path untouched. The tests run left to right and stop at
        // the first failure, whose text is still in errorString() for the message.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(importreader::templateCsv().toUtf8()) < 0 || !file.commit())
            throw AppError(QStringLiteral("Could not write the file: ") + file.errorString());
        TovraToast::show(this, QStringLiteral("Sample template saved"), ToastType::Success);
    });
}

// Runs in this order: ask about missing prices, check that an import is possible, plan, write,
// note it in the audit trail, refresh, then close the page or show what is left.
void ImportInventoryScreen::confirmImport()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        // A copy whose order matters: the store reports a count, and that count is later used as
        // an index into this list.
        const QList<ImportRow> ready = importrules::readyRows(m_rows);
        if (ready.isEmpty())
            co_return;
        // A new product the file gives no selling price would sell for ₦0:
        // not made without a word.
        const QList<ImportRow> unpriced = importrules::unpricedNewRows(ready, m_targets);
        if (!unpriced.isEmpty()) {
            const QString title = importrules::unpricedTitle(int(unpriced.size()));
            const QString message = importrules::unpricedMessage(unpriced);
            const QString answer = importrules::unpricedConfirmText();
            // Its answer makes ₦0 products: never the one Enter gives.
            const bool go = co_await confirmAction(this, title, message, answer, true);
            if (!self || !go)
                co_return;
        }
        // Read after the question above, so a business that went away while the dialog was open
        // ends the import here. A missing user does not stop it; only the audit entry is left out.
        const std::optional<Business> business = m_data.businessProvider();
        if (!business)
            co_return;
        const std::optional<AppUser> user = m_data.currentUserProvider();
        // What the import needs lives on without the screen: it goes on when
        // the user leaves, and touches the screen only while it is there.
        SharedData &data = m_data;
        // Copied because the audit entry may be written after the screen, and m_fileName with it,
        // is gone.
        const QString fileName = m_fileName;
        auto &items = data.inventoryProvider();
        const QList<InventoryItem> known = items.value();
        // With no items to look names up in, products already in stock would be taken for new
        // ones. A failed load that still holds an earlier list goes on with that list.
        if (items.status() == LoadStatus::failed && known.isEmpty())
            throw AppError(QStringLiteral("The stock could not be read: ") + items.error());
        const int total = int(ready.size());
        // Set only after the last early return and throw above. Set any sooner, one of those exits
        // would leave the page on its progress ring.
        m_importing = true;
        setProgress(0, total);
        showState();

        // The rows are planned on a worker (a new id each, the names looked
        // up among the items), then written by the store off this thread;
        // after each part it has committed the count moves on. The lists
        // take the rows once, at the end.
        const auto importer = std::make_shared<InventoryImporter>(business->id, known, nowLocal());
        std::function<QList<StockImportRow>()> plan = [importer, ready] { return importer->plan(ready); };
        // Tests the guarded pointer before using the screen: the store goes on committing after
        // the user has left.
        std::function<void(int)> committed = [self, this, total](int stored) {
            if (self)
                setProgress(stored, total);
        };
        // A failure can come back inside the result or as an exception. Both end up in `failure`,
        // and the code below does not tell them apart.
        StockImportResult result;
        std::optional<QString> failure;
        try {
            QList<StockImportRow> planned = co_await onWorker(std::move(plan));
            result = co_await importStock(data.store(), business->id, std::move(planned), std::move(committed));
            failure = result.error;
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        // Counts the rows stored, taken as the first ones of `ready`. With 5 ready rows and 3
        // done, indexes 0 to 2 leave the preview and 3 and 4 stay for another try.
        const int done = result.rows;

        const importrules::Outcome outcome = importer->outcome(done);
        // Also reached when the import stopped part of the way: the rows that did get stored are
        // noted all the same. An import that changed nothing leaves no entry.
        if (user && outcome.rows() > 0) {
            try {
                data.store().addAuditLog(QStringLiteral("inventory_bulk_import"), user->id, user->name, business->id,
                                         importrules::auditDetail(outcome, outcome.rows()),
                                         QStringLiteral("inventory"), fileName);
            } catch (const std::exception &error) {
                // The rows are stored; only their note in the audit trail is missing.
                qCWarning(lcImport) << "the import's audit entry could not be written:" << error.what();
            } catch (...) {
                qCWarning(lcImport) << "the import's audit entry could not be written";
            }
        }
        // Comes before the test for the screen, so the shared data follows the stored rows even
        // when the user has left the page.
        data.refreshChanged();
        if (!self)
            co_return;
        m_importing = false;
        if (failure) {
            qCWarning(lcImport) << "the import stopped:" << *failure;
            // The rows written go from the preview; the rest wait for another try.
            QSet<int> written;
            for (int i = 0; i < done; ++i)
                written.insert(ready.at(i).rowNumber);
            m_rows.removeIf([&written](const ImportRow &row) { return written.contains(row.rowNumber); });
            // Matched afresh, since the rows just stored may have changed the items the remaining
            // ones are compared with. Should no row remain, showState() goes back to the
            // introduction.
            m_targets = importrules::matchRows(m_rows, data.inventoryProvider().value(),
                                               data.scopedInventoryProvider().value());
            showState();
            TovraToast::show(this, importrules::stoppedText(done, total), ToastType::Error);
            co_return;
        }
        // Shown before the answer, because answering closes the page the toast is started from.
        TovraToast::show(this, importrules::successText(outcome), ToastType::Success);
        Router::answer(this, true);
    });
}

namespace inventory {

// The page's answer is not handed on, so a caller cannot tell from this function whether something
// was imported.
QCoro::Task<> openImportInventory(QWidget *from, const ScreenArgs &args)
{
    co_await Router::openPage(from, new ImportInventoryScreen(args));
}

} // namespace inventory
