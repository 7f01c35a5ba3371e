// The barcode prompt and the label sheet that stock screens open.

#include "core/router/router.h"
#include "core/theme/theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/report_preview.h"
#include "core/widgets/tovra_toast.h"
#include "features/inventory/barcode_prompt.h"
#include "features/inventory/inventory_pages.h"
#include "shared/models/inventory_item.h"
#include "shared/utils/helpers.h"
#include "support/record_rows.h"
#include "support/screen_shots.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

namespace {

// Passing no barcode, or an empty one, yields a generated valid EAN-13 code, so this helper can't
// make an item without a barcode. Any other text is taken unchecked, which is how the refusal test
// gets its bad code.
InventoryItem labelled(int i, const QString &barcode = {})
{
    InventoryItem item;
    item.id = QStringLiteral("item-%1").arg(i);
    item.name = QStringLiteral("Label item %1").arg(i, 2, 10, QLatin1Char('0'));
    // The number is padded to ten digits after "20", giving the twelve that the check digit is
    // worked out from. For i = 1 that is 200555000101: the weights 1 and 3 sum to 7 + 36 = 43, so
    // the digit is 7 and the barcode 2005550001017.
    const QString twelve = QStringLiteral("20%1").arg(555000000 + i * 101, 10, 10, QLatin1Char('0'));
    item.barcode = barcode.isEmpty() ? twelve + QString::number(helpers_detail::ean13CheckDigit(twelve)) : barcode;
    // Not a whole number on purpose: the preview test expects it on the label as "1,500".
    item.sellingPrice = 1499.6;
    return item;
}

// A fresh top-level window for each test or data row, so a toast or preview left by an earlier one
// can't be found here.
struct Window
{
    QWidget window;
    Window()
    {
        window.resize(1024, 700);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    QString toast() { return ToastHost::forWindow(&window)->currentMessage(); }
    // Searches the whole widget tree below the window and gives null while no preview exists, so
    // tests use it both to wait for one and to check that none opened.
    ReportPreviewPage *preview() { return window.findChild<ReportPreviewPage *>(); }
};

} // namespace

// Qt Test runs each private slot as a test, once per row when a slot of the same name ending in
// _data fills a table. QFETCH finds the columns by name and type.
class TestLabelPrinting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { theme::apply(*qApp); }

    // What the prompt answers: the trimmed code, or nothing for blanks,
    // "Cancel" and a dismissed dialog.
    void barcodePrompt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer"); // how it ends: "enter", "lookUp", "cancel", "escape"
        QTest::addColumn<QString>("expected"); // empty: nothing
        QTest::newRow("scanner types and presses Enter") << "  2012345678903 " << "enter" << "2012345678903";
        QTest::newRow("typed and looked up") << "ABC-12" << "lookUp" << "ABC-12";
        QTest::newRow("Enter on blanks") << "   " << "enter" << "";
        // A usable code is typed here and in the next row, so an empty answer shows that the text
        // was dropped.
        QTest::newRow("cancel") << "2012345678903" << "cancel" << "";
        QTest::newRow("escape") << "2012345678903" << "escape" << "";
    }
    void barcodePrompt()
    {
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        Window w;
        std::optional<QString> code;
        bool answered = false;
        // The coroutine reads its captures through this lambda object, so it needs a name and must
        // outlive the task.
        const auto ask = [&]() -> QCoro::Task<> {
            code = co_await promptBarcodeEntry(&w.window);
            answered = true;
        };
        // A QCoro task starts at once and runs to its first suspension, so the dialog can be
        // looked up on the next line without waiting.
        QCoro::Task<> asked = ask();
        auto *dialog = w.window.findChild<BarcodeEntryDialog *>();
        QVERIFY(dialog);
        QLineEdit *field = dialog->field();
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->placeholderText(), QStringLiteral("Scan with your barcode scanner, or type it"));
        QTest::keyClicks(field, typed);
        if (answer == QLatin1String("enter"))
            QTest::keyClick(field, Qt::Key_Return);
        else if (answer == QLatin1String("lookUp"))
            QTest::mouseClick(dialog->findChild<AppButton *>(QStringLiteral("barcodeLookUp")), Qt::LeftButton);
        else if (answer == QLatin1String("cancel"))
            QTest::mouseClick(dialog->findChild<AppButton *>(QStringLiteral("barcodeCancel")), Qt::LeftButton);
        else
            QTest::keyClick(field, Qt::Key_Escape);
        // Set after the code is stored, so once this holds the answer can be read.
        QTRY_VERIFY(answered);
        QCOMPARE(code.value_or(QString()), expected);
        // The comparison above can't tell no answer from an empty string; this one fails if the
        // prompt returns a blank code.
        QCOMPARE(code.has_value(), !expected.isEmpty());
    }

    // Thirty items: a preview of two pages, titled and named for the sheet.
    void labelsOpenInThePreview()
    {
        Window w;
        QList<InventoryItem> items;
        for (int i = 1; i <= 30; ++i)
            items.append(labelled(i));
        // The sheet is stamped with the app's time, not the computer's.
        const DateTime now = at("2025-03-05T09:07:00.000");
        fixClock(now);
        QCoro::Task<> printing = inventory::printBarcodeLabels(&w.window, ScreenArgs{}, items);
        QTRY_VERIFY(w.preview() && w.preview()->isVisible());
        // The clock stays fixed until the preview shows, since the file name checked below carries
        // that time in milliseconds.
        setClockForTesting(nullptr);
        ReportPreviewPage *preview = w.preview();
        QCOMPARE(preview->title(), QStringLiteral("Barcode Labels"));
        QCOMPARE(preview->fileName(),
                 QStringLiteral("Tovra_Barcode_Labels_") + QString::number(now.toMSecsSinceEpoch()));
        QCOMPARE(preview->pageCount(), 2);
        // The last of the thirty items, so the text must reach the end of the sheet.
        QVERIFY(preview->text().contains(QStringLiteral("Label item 30")));
        QVERIFY(preview->text().contains(QStringLiteral("1,500")));
        shots::take(w.window, QStringLiteral("label_sheet_preview"), {QSize(1280, 800), QSize(1024, 700)}, 800);
        QTest::mouseClick(preview->findChild<QToolButton *>(QStringLiteral("titleBarBack")), Qt::LeftButton);
        // Going back from the preview must also let the printing task finish.
        QTRY_VERIFY(printing.isReady());
    }

    // Refused or failed sheets say so and open nothing.
    void refusalsAndFailuresShowAToast_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("toast");
        QTest::newRow("no items") << true << "No items with a barcode to print.";
        QTest::newRow("a barcode that is no EAN-13 number")
            << false << "\"Label item 02\" has the barcode 12345, which is not a 13-digit EAN code, so its label can't be printed.";
    }
    void refusalsAndFailuresShowAToast()
    {
        QFETCH(bool, empty);
        QFETCH(QString, toast);
        Window w;
        // The first item is valid, so this row shows that one bad code refuses the whole sheet.
        const QList<InventoryItem> items =
            empty ? QList<InventoryItem>{} : QList<InventoryItem>{labelled(1), labelled(2, QStringLiteral("12345"))};
        QCoro::Task<> printing = inventory::printBarcodeLabels(&w.window, ScreenArgs{}, items);
        // Waiting for the end makes the missing preview below mean refused, not merely late.
        QTRY_VERIFY(printing.isReady());
        QCOMPARE(w.toast(), toast);
        QVERIFY(!w.preview());
    }

    // The screen that asked goes while the sheet is being made: no preview opens.
    void noPreviewAfterTheScreenWent()
    {
        Window w;
        // Child of the window, which outlives it: a preview opened there by mistake would still be
        // found.
        auto *screen = new QWidget(&w.window);
        screen->show();
        QList<InventoryItem> items;
        for (int i = 1; i <= 48; ++i)
            items.append(labelled(i));
        QCoro::Task<> printing = inventory::printBarcodeLabels(screen, ScreenArgs{}, items);
        // No event loop runs between the call and this delete, so the screen is gone before a
        // suspended task can resume.
        delete screen;
        QTRY_VERIFY(printing.isReady());
        QVERIFY(!w.preview());
    }
};

// Supplies main() with the QApplication that the widgets and initTestCase need.
QTEST_MAIN(TestLabelPrinting)
#include "tst_label_printing.moc"
