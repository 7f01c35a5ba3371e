/*
 * Drives the marketing content screen and the business page screen through the widgets a user
 * would touch, and checks the small text, price and file-name rules they rely on directly with
 * data tables. The screen tests build a MarketingSetup, load its fake service with answers, show
 * the screen, then act on named widgets. They judge the outcome by the toast shown, the clipboard,
 * files saved and the requests the fake service recorded. Steps inside one screen test build on
 * each other: text typed, posts recorded and handlers installed earlier decide what later checks
 * expect, so moving a step changes later numbers.
 */
#include "core/providers/shared_data.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/bottom_sheet.h"
#include "features/marketing/business_page_screen.h"
#include "features/marketing/content_generator_screen.h"
#include "features/marketing/content_rules.h"
#include "features/marketing/marketing_lists.h"
#include "features/marketing/marketing_test_setup.h"
#include "features/marketing/marketing_widgets.h"
#include "features/marketing/storefront_rules.h"
#include "features/marketing/web_image.h"
#include "features/screens.h"
#include "support/platform_answers.h"
#include "support/screen_shots.h"

#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>

using namespace marketingtest;

namespace {

// The paths end in a slash on purpose: tests append to them directly, as in kProfilePath + "slug/"
// and kProducts + "p1/".
const QString kTemplates = QStringLiteral("/api/marketing/templates/");
const QString kPosts = QStringLiteral("/api/marketing/posts/");
const QString kFlyer = QStringLiteral("/api/marketing/generate-flyer/");
const QString kVideo = QStringLiteral("/api/marketing/generate-video/");
const QString kProducts = QStringLiteral("/api/discover/products/");
const QString kProfilePath = QStringLiteral("/api/marketing/profile/");

// Sends real key presses, so the field's edit handlers run as they would for a user. The keys are
// added to what the field already holds: typing "0" into a field with "15" leaves "150". When the
// field is not visible the check fails and returns from this helper only, so the calling test runs
// on to its next line.
void typeInto(QWidget *root, const QString &name, const QString &text)
{
    auto *field = visibleChild<QLineEdit>(root, name);
    QVERIFY2(field, qPrintable(name));
    field->setFocus();
    QTest::keyClicks(field, text);
}

// Waits for a sheet to appear and returns it, or null when the wait runs out, so callers check the
// result before using it. The search starts at the window rather than at the screen, because the
// sheet is found among the window's children.
BottomSheet *openSheet(QWidget &screen, const QString &name)
{
    BottomSheet *sheet = nullptr;
    (void)QTest::qWaitFor([&] {
        // Looked up afresh on every poll, since the sheet may not exist yet when the wait begins.
        sheet = screen.window()->findChild<BottomSheet *>(name);
        return sheet && sheet->isVisible();
    });
    // Needed after a timeout: the pointer may then name a sheet that exists but is still hidden,
    // and that must count as not opened.
    return sheet && sheet->isVisible() ? sheet : nullptr;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row; initTestCase, cleanupTestCase and cleanup are hooks
// and not tests.
class TestMarketingContent : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        theme::apply(*qApp);
        registerAreaStyles();
        // The display time is shared by the whole process. At 150 ms a toast makes way quickly for
        // the next one, but a check must also catch it while it is up, which is why toast checks
        // poll and come straight after the click. cleanupTestCase puts 3000 ms back.
        ToastHost::setDisplayTime(std::chrono::milliseconds(150));
    }
    void cleanupTestCase() { ToastHost::setDisplayTime(std::chrono::milliseconds(3000)); }
    // Runs after every test and every data row. Waiting for the count of running actions to reach
    // zero keeps work started by one test from finishing inside the next.
    void cleanup() { QTRY_COMPARE(runningActions(), 0); }

    // The development service serves the images it hands out: an uploaded
    // picture comes back as it was sent, the flyer it makes is a picture,
    // and both open without a sign-in, as the screens load them.
    void serviceServesItsImages()
    {
        MarketingSetup s;
        // One solid colour saved as PNG, which loses nothing, so the size and any pixel can be
        // compared exactly after the round trip.
        QImage logo(24, 16, QImage::Format_RGB32);
        logo.fill(QColor(QStringLiteral("#F59E0B")));
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(logo.save(&buffer, "PNG"));
        const QString uploaded = waitTask(s.f.api->uploadMarketingImage(png, QStringLiteral("shop logo.png")));
        const QImage back = waitTask(webimage::load(QUrl(uploaded)));
        QCOMPARE(back.size(), logo.size());
        QCOMPARE(back.pixelColor(3, 3), QColor(QStringLiteral("#F59E0B")));

        const QJsonObject flyer = waitTask(s.f.api->generateFlyer(QStringLiteral("Fresh bread daily")));
        const QImage made = waitTask(webimage::load(QUrl(flyer.value(QStringLiteral("image_url")).toString())));
        QVERIFY(!made.isNull());
        QCOMPARE(made.size(), QSize(480, 480));
        // The flyer's box shows the whole square, centred; a thumbnail's
        // box is filled, the rest cut off.
        const QSize box(600, 320);
        // With a 480 by 480 flyer in a 600 by 320 box, showing the whole picture scales by 320/480
        // and gives 320 by 320. Filling the box scales by 600/480 to 600 by 600, and the height is
        // then cut to 320.
        for (const bool whole : {true, false}) {
            WebImageLabel label(QStringLiteral("🖼️"));
            label.setWhole(whole);
            label.resize(box);
            label.setAddress(flyer.value(QStringLiteral("image_url")).toString());
            // Checked with no wait: the same address was loaded a few lines up, and the label is
            // expected to have its picture as soon as the address is set.
            QVERIFY(label.hasPicture());
            const QPixmap shown = label.pixmap();
            // Compared in device-independent pixels, so a screen with a scale factor above one
            // gives the same numbers.
            QCOMPARE((shown.deviceIndependentSize().toSize()), whole ? QSize(320, 320) : box);
        }
        // An address with no image behind it gives a null image, which callers can test for.
        QVERIFY(waitTask(webimage::load(QUrl(s.f.fake.baseUrl().toString() + QStringLiteral("/media/none.png")))).isNull());
    }

    void templateFill_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("filled");
        // The percent sign belongs to the template, so the discount is passed as the bare number
        // "15".
        QTest::newRow("all four") << "{business_name}: {product_name} at {discount_percent}% off for {festival_name}!"
                                  << "Ada Stores: Rice at 15% off for Sallah!";
        QTest::newRow("twice") << "{product_name} and more {product_name}" << "Rice and more Rice";
        QTest::newRow("none") << "Come in today" << "Come in today";
        QTest::newRow("unknown braces") << "{price} {product_name}" << "{price} Rice";
    }
    void templateFill()
    {
        QFETCH(QString, body);
        QFETCH(QString, filled);
        QCOMPARE(contentrules::fillTemplate(body, "Ada Stores", "Rice", "15", "Sallah"), filled);
        // An empty value still replaces its placeholder: the result is "[]", not the braces left
        // standing. This does not depend on the row and repeats for each one.
        QCOMPARE(contentrules::fillTemplate("[{festival_name}]", "", "", "", ""), QStringLiteral("[]"));
    }

    // However the discount is typed, the badge carries one minus and one percent sign: a sign
    // already typed is not doubled, and spaces around or inside are dropped, so " 15 % " becomes
    // "-15%".
    void discountBadges_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("badge");
        QTest::newRow("number") << "20" << "-20%";
        QTest::newRow("percent") << "20%" << "-20%";
        QTest::newRow("minus") << "-20" << "-20%";
        QTest::newRow("spaces") << " 15 % " << "-15%";
    }
    void discountBadges()
    {
        QFETCH(QString, typed);
        QFETCH(QString, badge);
        QCOMPARE(contentrules::discountBadge(typed), badge);
    }

    // The detail after the status code comes from "reason" or from "error" in the answer. When the
    // body is not an object, as with the plain string "down", the brackets hold the status alone.
    void videoRefusals()
    {
        QCOMPARE(contentrules::videoRefusedText(402, QJsonObject{{"reason", "limit"}}),
                 QStringLiteral("Video failed (402: limit). You can still share the flyer image."));
        QCOMPARE(contentrules::videoRefusedText(500, QJsonObject{{"error", "render"}}),
                 QStringLiteral("Video failed (500: render). You can still share the flyer image."));
        QCOMPARE(contentrules::videoRefusedText(503, QJsonValue("down")),
                 QStringLiteral("Video failed (503). You can still share the flyer image."));
    }

    // A flyer is named by what its bytes are, whatever the service calls it.
    void savedFlyerIsNamedByItsBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("extension");
        // The length is given because these signatures contain zero bytes; without it QByteArray
        // would stop at the first one and the row would test a shorter header.
        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "png";
        QTest::newRow("jpeg") << QByteArray("\xff\xd8\xff\xe0\0\x10JFIF", 10) << "jpg";
        QTest::newRow("webp") << QByteArray("RIFF\x24\0\0\0WEBPVP8 ", 16) << "webp";
        QTest::newRow("gif") << QByteArray("GIF89a\x01\0") << "gif";
        // Bytes that match no known signature, and no bytes at all, both fall back to "png", so a
        // saved flyer still gets an extension.
        QTest::newRow("unknown") << QByteArray("<html>") << "png";
        QTest::newRow("empty") << QByteArray() << "png";
    }
    void savedFlyerIsNamedByItsBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, extension);
        QCOMPARE(contentrules::imageExtension(bytes), extension);
    }

    void savedToastSaysWhere()
    {
        const QString folder = QFileInfo(QDir::tempPath()).absoluteFilePath();
        // The full path is split into folder and file name for the message, and the folder is
        // written with the platform's own separators, so the expected text is built the same way.
        // The first argument chooses between "Flyer" and "Video".
        QCOMPARE(contentrules::savedText(false, QDir(folder).filePath(QStringLiteral("tovra_flyer_1.png"))),
                 QStringLiteral("Flyer saved in ") + QDir::toNativeSeparators(folder)
                     + QStringLiteral(" as tovra_flyer_1.png"));
        QCOMPARE(contentrules::savedText(true, QStringLiteral("/docs/tovra_flyer_1.mp4")),
                 QStringLiteral("Video saved in ") + QDir::toNativeSeparators(QStringLiteral("/docs"))
                     + QStringLiteral(" as tovra_flyer_1.mp4"));
    }

    // Walks one screen through typing, template choice, polishing, video, copying and saving. The
    // caption, the badge and the count of recorded posts carry over from step to step.
    void generatorFillsPolishesAndMakesResults()
    {
        MarketingSetup s;
        s.f.fake.setObject(kProfilePath, {{"display_name", "Ada Stores"}});
        s.f.fake.setObject("/api/marketing/business-context/", {{"best_seller", QJsonObject{{"name", "Peak Milk"}}}});
        // The two templates sit in different categories, so choosing one category can be seen to
        // filter the list.
        s.f.fake.setCollection(kTemplates, {{{"id", "t1"}, {"name", "Big sale"}, {"category", "discount"},
                                             {"body", "{business_name}: {product_name} now {discount_percent}% off"}},
                                            {{"id", "t2"}, {"name", "Just in"}, {"category", "new_product"},
                                             {"body", "New {product_name} at {business_name}"}}});
        QTemporaryDir saved;
        // Set on the class and not on one screen, so it outlives this screen and has to be cleared
        // at the end of the test.
        ContentGeneratorScreen::setSaveFolderForTesting(saved.path());
        // The flyer and the video are files the plain client can read.
        QFile flyerFile(saved.filePath("served-flyer.png"));
        QVERIFY(flyerFile.open(QIODevice::WriteOnly));
        QImage(8, 8, QImage::Format_RGB32).save(&flyerFile, "PNG");
        // Closed before its address is handed out, so the whole PNG is on disk when the screen
        // reads it.
        flyerFile.close();
        const QString flyerUrl = QUrl::fromLocalFile(flyerFile.fileName()).toString();
        // The address is captured by value because the handler runs later, when the screen asks.
        // The false "ai_background" is what leads to the plain background toast checked further
        // down.
        s.f.fake.setHandler("POST", kFlyer, [flyerUrl](const FakeService::Request &) {
            return FakeService::Reply{200, QJsonObject{{"image_url", flyerUrl}, {"ai_background", false}}};
        });
        // The video answer reuses the flyer's address: the test needs an address that can be read,
        // not a real video.
        s.f.fake.setHandler("POST", kVideo, [flyerUrl](const FakeService::Request &) {
            return FakeService::Reply{200, QJsonObject{{"video_url", flyerUrl}}};
        });
        PlatformAnswers answers;
        ContentGeneratorScreen screen(s.args());
        showAt(screen);
        // The display name from the profile fills {business_name}, so the profile has to be loaded
        // before any caption is checked.
        QTRY_COMPARE(marketing::profileList(*s.data).status(), LoadStatus::loaded);
        auto *note = visibleChild<QLabel>(&screen, "bestSellerNote");
        QVERIFY(note);
        QCOMPARE(note->text(), QStringLiteral("💡 Your best seller this month: Peak Milk"));

        // No template: the discount still sets the badge, and clears it.
        typeInto(&screen, "discountField", "10");
        QCOMPARE(screen.badge(), QStringLiteral("-10%"));
        // Select all, then delete, because typeInto only adds to the field. Emptying the discount
        // must leave no badge rather than a bare "-%".
        QTest::keyClick(screen.findChild<QLineEdit *>("discountField"), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(screen.findChild<QLineEdit *>("discountField"), Qt::Key_Backspace);
        QCOMPARE(screen.badge(), QString());

        clickNamed(&screen, "category_discount");
        // Of the two templates only t1 is a discount one, so exactly one card stays.
        QTRY_COMPARE(screen.findChildren<marketingui::TapCard *>("templateCard").size(), 1);
        QTest::mouseClick(screen.findChildren<marketingui::TapCard *>("templateCard").first(), Qt::LeftButton);
        QCOMPARE(screen.selectedTemplateId(), std::optional<QString>("t1"));
        // Typing after a template is picked fills the caption again from its body, using the
        // product and discount fields as they now stand.
        typeInto(&screen, "productField", "Rice");
        typeInto(&screen, "discountField", "15");
        QCOMPARE(screen.caption(), QStringLiteral("Ada Stores: Rice now 15% off"));
        QCOMPARE(screen.badge(), QStringLiteral("-15%"));
        // Editing the badge by hand takes it over from the discount. The "0" then turns 15 into
        // 150 and the caption follows, while the badge stays "-15%!".
        typeInto(&screen, "badgeField", "!");
        typeInto(&screen, "discountField", "0");
        QCOMPARE(screen.badge(), QStringLiteral("-15%!"));
        QCOMPARE(screen.caption(), QStringLiteral("Ada Stores: Rice now 150% off"));

        // The service answers without AI: its message, no mark.
        clickNamed(&screen, "polishButton");
        QTRY_COMPARE(toastOf(&screen), QStringLiteral("AI captions are not switched on for this business yet."));
        QVERIFY(!screen.aiGenerated());

        // The video first makes the flyer.
        clickNamed(&screen, "generateVideoButton");
        QTRY_VERIFY(screen.videoUrl().has_value());
        QCOMPARE(screen.flyerUrl(), std::optional<QString>(flyerUrl));
        const QJsonObject flyerBody = s.f.fake.requestsTo(kFlyer, "POST").first().jsonObject();
        // The whole body is compared, so an extra or missing key fails too. It carries the caption
        // and the hand-edited badge as they stand on screen, and the product as "subject".
        QCOMPARE(flyerBody, (QJsonObject{{"caption", "Ada Stores: Rice now 150% off"}, {"badge_text", "-15%!"},
                                         {"subject", "Rice"}}));
        // The video is made from the address the flyer request returned, which shows that the two
        // requests ran in that order.
        QCOMPARE(s.f.fake.requestsTo(kVideo, "POST").first().jsonObject().value("image_url").toString(), flyerUrl);
        QTRY_VERIFY(screen.findChild<QWidget *>("saveVideoButton")->isVisible());
        shots::take(screen, "marketing_content");

        // Copying twice records two posts; saving writes the file.
        clickNamed(&screen, "copyTextButton");
        QTRY_COMPARE(toastOf(&screen), QStringLiteral("Caption copied."));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Ada Stores: Rice now 150% off"));
        QTRY_COMPARE(s.f.fake.requestsTo(kPosts, "POST").size(), 1);
        // A tap while the first copy's post is still answered is refused.
        QTRY_VERIFY(!actionRunning(&screen));
        clickNamed(&screen, "copyTextButton");
        QTRY_COMPARE(s.f.fake.requestsTo(kPosts, "POST").size(), 2);
        const QJsonObject post = s.f.fake.requestsTo(kPosts, "POST").first().jsonObject();
        QCOMPARE(post.value("template_id").toString(), QStringLiteral("t1"));
        QCOMPARE(post.value("status").toString(), QStringLiteral("shared"));
        QCOMPARE(post.value("image_url").toString(), flyerUrl);
        QCOMPARE(post.value("shared_to").toArray(), QJsonArray{"copy_text"});
        // The second copy's post may still be waiting for its answer: a tap
        // meanwhile would be refused.
        QTRY_VERIFY(!actionRunning(&screen));
        clickNamed(&screen, "saveFlyerButton");
        // The served flyer is a PNG: it is saved as one, and the toast says where.
        // Kept as shown: on a slow run the toast may be gone by the checks below.
        QString savedToast;
        // The assignment sits inside the polled condition so that the text is kept from the same
        // poll that saw it. Reading the toast again afterwards could find it gone, as it shows for
        // only 150 ms.
        QTRY_VERIFY((savedToast = toastOf(&screen)).startsWith(QStringLiteral("Flyer saved in ")));
        // Saving records a post as well: two from copying and one from this save make three.
        QTRY_COMPARE(s.f.fake.requestsTo(kPosts, "POST").size(), 3);
        QCOMPARE(QDir(saved.path()).entryList({"tovra_flyer_*.jpg"}).size(), 0);
        // The name pattern matters, because served-flyer.png lies in the same folder and would
        // otherwise be counted.
        const QStringList flyers = QDir(saved.path()).entryList({"tovra_flyer_*.png"});
        QCOMPARE(flyers.size(), 1);
        QCOMPARE(savedToast, QStringLiteral("Flyer saved in ")
                                 + QDir::toNativeSeparators(QFileInfo(saved.path()).absoluteFilePath())
                                 + QStringLiteral(" as ") + flyers.first());
        QCOMPARE(QImageReader(QDir(saved.path()).filePath(flyers.first())).format(), QByteArray("png"));

        // A flyer made alone says the background is plain; the video goes.
        QTRY_VERIFY(!actionRunning(&screen));
        clickNamed(&screen, "generateFlyerButton");
        QTRY_COMPARE(toastOf(&screen),
                     QStringLiteral("Using a plain background — you've used this month's free AI image credits. The "
                                    "flyer still works, just simpler."));
        QVERIFY(!screen.videoUrl().has_value());

        // A refused video names the status and the reason.
        s.f.fake.setHandler("POST", kVideo, [](const FakeService::Request &) {
            return FakeService::Reply{402, QJsonObject{{"reason", "limit"}}};
        });
        QTRY_VERIFY(!actionRunning(&screen));
        clickNamed(&screen, "generateVideoButton");
        QTRY_COMPARE(toastOf(&screen), QStringLiteral("Video failed (402: limit). You can still share the flyer image."));
        // The temporary folder is removed when the test returns, so the shared setting must not go
        // on pointing at it.
        ContentGeneratorScreen::setSaveFolderForTesting({});
    }

    void generatorNeedsACaption()
    {
        MarketingSetup s;
        ContentGeneratorScreen screen(s.args());
        showAt(screen);
        // Spaces alone count as no caption, for polishing and for making a flyer alike.
        screen.findChild<QPlainTextEdit *>("captionField")->setPlainText("   ");
        clickNamed(&screen, "polishButton");
        clickNamed(&screen, "generateFlyerButton");
        QTRY_COMPARE(toastOf(&screen), QStringLiteral("Write or pick a caption first."));
        // Lets whatever the two clicks started come to an end first, so the empty request lists
        // below mean that nothing was sent, not that nothing was sent yet.
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(s.f.fake.requestsTo("/api/marketing/generate-caption/").isEmpty());
        QVERIFY(s.f.fake.requestsTo(kFlyer).isEmpty());
    }

    void storefrontPrices_data()
    {
        // "typed" is the field's text on saving, "opened" its text when the sheet opened, and
        // "stored" the exact price held. The field shows whole amounts, so 1499.5 opens as "1500";
        // if it is still "1500" on saving, 1499.5 is sent and the fraction survives.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("sent"); // -1: refused
        QTest::newRow("unchanged fraction kept") << "1500" << "1500" << 1499.5 << 1499.5;
        QTest::newRow("changed") << "1600" << "1500" << 1499.5 << 1600.0;
        QTest::newRow("empty is zero") << "" << "" << 0.0 << 0.0;
        QTest::newRow("new product") << "2500.75" << "" << 0.0 << 2500.75;
        QTest::newRow("not a number") << "abc" << "" << 0.0 << -1.0;
        QTest::newRow("negative") << "-5" << "" << 0.0 << -1.0;
    }
    void storefrontPrices()
    {
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        QFETCH(double, stored);
        QFETCH(double, sent);
        const std::optional<double> price = storefront::priceToSend(typed, opened, stored);
        // A negative "sent" marks a row where no price may come back. It cannot clash with a real
        // result, since negative prices are themselves refused.
        if (sent < 0)
            QVERIFY(!price);
        else
            QCOMPARE(price, std::optional<double>(sent));
    }

    void storefrontTexts()
    {
        // The label rounds to a whole amount and groups the thousands, so 1499.5 reads as 1,500.
        QCOMPARE(storefront::priceLabel(1499.5), QStringLiteral("₦1,500"));
        QCOMPARE(storefront::priceLabel(1250000), QStringLiteral("₦1,250,000"));
        // A zero price shows as an empty field, the counterpart of the row above where an empty
        // field is sent as zero.
        QCOMPARE(storefront::priceFieldText(0), QString());
        // Without a name the text says "my business", and without a description that paragraph is
        // dropped together with its blank line.
        QCOMPARE(storefront::shareText("", "", "https://x/ada"),
                 QStringLiteral("Check out my business on Tovra.\n\nView our products:\nhttps://x/ada"));
        QCOMPARE(storefront::shareText("Ada", "Fresh food daily", "https://x/ada"),
                 QStringLiteral("Check out Ada on Tovra.\n\nFresh food daily\n\nView our products:\nhttps://x/ada"));
        QCOMPARE(storefront::pageLink(std::nullopt), QString());
        // An availability that is not recognised is shown as "Available".
        QCOMPARE(storefront::availabilityOf("sold").label, QStringLiteral("Available"));
    }

    void businessPageLinkQrAndSlug()
    {
        MarketingSetup s;
        s.f.fake.setObject(kProfilePath, {{"display_name", "Ada Stores"}, {"is_public", true}, {"public_slug", "ada"}});
        MyBusinessPageScreen screen(s.args());
        showAt(screen);
        QVERIFY(visibleChild<QWidget>(&screen, "sharePageButton"));
        const QString link = storefront::pageLink(QStringLiteral("ada"));
        clickNamed(&screen, "copyLinkButton");
        QTRY_COMPARE(toastOf(&screen), QStringLiteral("Link copied."));
        QCOMPARE(QGuiApplication::clipboard()->text(), link);
        clickNamed(&screen, "sharePageButton");
        // Read with no wait: sharing is expected to have put the text on the clipboard by the time
        // the click returns.
        QCOMPARE(QGuiApplication::clipboard()->text(), storefront::shareText("Ada Stores", "", link));
        shots::take(screen, "marketing_business_page");

        // The QR code reads back to the link.
        clickNamed(&screen, "showQrButton");
        // A guarded pointer, because the sheet may be deleted when it closes. The wait after the
        // Done click accepts either a deleted or a hidden sheet, and a plain pointer could dangle
        // there.
        QPointer<BottomSheet> sheet = openSheet(screen, "pageQrSheet");
        QVERIFY(sheet);
        auto *image = sheet->findChild<QLabel *>("qrImage");
        QTemporaryDir dir;
        const QString png = dir.filePath("qr.png");
        QVERIFY(image->pixmap().toImage().save(png));
        shots::save(*screen.window(), "marketing_business_page_qr");
        // Reading the code back needs the zbarimg program. Where it is not installed this part is
        // skipped and the test can still pass.
        const QString zbar = QStandardPaths::findExecutable("zbarimg");
        if (!zbar.isEmpty()) {
            QProcess decode;
            decode.start(zbar, {"--raw", "-q", png});
            QVERIFY(decode.waitForFinished(15000));
            // The program ends its output with a line break, which is trimmed off before
            // comparing.
            QCOMPARE(QString::fromUtf8(decode.readAllStandardOutput()).trimmed(), link);
        }
        clickNamed(sheet, "qrDoneButton");
        QTRY_VERIFY(!sheet || !sheet->isVisible());

        // A refused slug shows the service's words; the editor stays.
        clickNamed(&screen, "editLinkButton");
        auto *slug = visibleChild<QLineEdit>(&screen, "slugField");
        QVERIFY(slug);
        QCOMPARE(slug->text(), QStringLiteral("ada"));
        // A link of spaces alone is stopped on the screen, so no request may reach the service.
        slug->setText(QStringLiteral("   "));
        clickNamed(&screen, "saveSlugButton");
        QVERIFY(s.f.fake.requestsTo(kProfilePath + "slug/").isEmpty());
        slug->setText(QStringLiteral("Ada Stores"));
        clickNamed(&screen, "saveSlugButton");
        QTRY_COMPARE(toastOf(&screen), QStringLiteral("Use only lowercase letters, numbers and dashes."));
        QVERIFY(screen.editingLink());
        // Spaces around the link are taken off before sending: " ada-stores " is stored as
        // "ada-stores".
        slug->setText(QStringLiteral(" ada-stores "));
        clickNamed(&screen, "saveSlugButton");
        QTRY_COMPARE(toastOf(&screen), QStringLiteral("Your link has been updated."));
        QVERIFY(!screen.editingLink());
        // Checks the shared profile list and not only the screen, so other users of the list get
        // the new link too.
        QTRY_COMPARE(marketing::profileList(*s.data).current().publicSlug, std::optional<QString>("ada-stores"));

        // Going private hides the link.
        clickNamed(&screen, "publicSwitch");
        // The profile was set up as public, so one click on the switch turns it private.
        QTRY_COMPARE(toastOf(&screen), QStringLiteral("Your business page is now private."));
        QTRY_VERIFY(!screen.findChild<QWidget *>("sharePageButton")->isVisible());
    }

    void storefrontProductSheetRefusesABadPrice()
    {
        MarketingSetup s;
        s.f.fake.setCollection(kProducts, {{{"id", "p1"}, {"name", "Rice 50kg"}, {"price", 1499.5},
                                            {"availability", "limited"}}});
        MyBusinessPageScreen screen(s.args());
        showAt(screen);
        QTRY_COMPARE(screen.findChildren<QFrame *>("productRow").size(), 1);

        clickNamed(&screen, "addProductButton");
        BottomSheet *sheet = openSheet(screen, "storefrontProductSheet");
        QVERIFY(sheet);
        // The name is checked before the price. After each refusal the sheet stays open with its
        // fields, which is why the same pointer is used for the next attempts.
        clickNamed(sheet, "saveProductButton");
        QTRY_COMPARE(toastOf(&screen), QStringLiteral("Product name is required."));
        sheet->findChild<QLineEdit *>("productNameField")->setText("Beans");
        sheet->findChild<QLineEdit *>("productPriceField")->setText("abc");
        clickNamed(sheet, "saveProductButton");
        QTRY_COMPARE(toastOf(&screen), QStringLiteral("Enter the price as a number, like 1500."));
        // Neither the missing name nor the bad price may have produced a request, so the first one
        // recorded below is the accepted save.
        QVERIFY(s.f.fake.requestsTo(kProducts, "POST").isEmpty());
        sheet->findChild<QLineEdit *>("productPriceField")->setText("800");
        clickNamed(sheet, "saveProductButton");
        QTRY_COMPARE(toastOf(&screen), QStringLiteral("Product saved."));
        const QJsonObject created = s.f.fake.requestsTo(kProducts, "POST").first().jsonObject();
        QCOMPARE(created.value("price").toDouble(), 800.0);
        // Public and "available" were never chosen in the sheet, so these are the values a new
        // product starts with.
        QCOMPARE(created.value("is_public").toBool(), true);
        QCOMPARE(created.value("availability").toString(), QStringLiteral("available"));
        QTRY_COMPARE(screen.findChildren<QFrame *>("productRow").size(), 2);

        // Editing without touching the price keeps its fraction: the edit
        // sends only the name it changed, so the price, and the product
        // hidden elsewhere while the sheet was open, stay as the page holds
        // them.
        QAction *edit = screen.findChildren<QAction *>("editProductAction").first();
        edit->trigger();
        sheet = openSheet(screen, "storefrontProductSheet");
        QVERIFY(sheet);
        // The stored 1499.5 is shown rounded. Sending this text back would change the price, so
        // the edit has to notice that the field was not touched.
        QCOMPARE(sheet->findChild<QLineEdit *>("productPriceField")->text(), QStringLiteral("1500"));
        QCOMPARE(sheet->findChild<QComboBox *>("productAvailabilityBox")->currentText(), QStringLiteral("Limited Stock"));
        sheet->findChild<QLineEdit *>("productNameField")->setText("Rice 25kg");
        clickNamed(sheet, "saveProductButton");
        QTRY_COMPARE(s.f.fake.requestsTo(kProducts + "p1/", "PATCH").size(), 1);
        // Compared as a whole object, so a price or availability sent along unchanged would fail
        // here.
        QCOMPARE(s.f.fake.requestsTo(kProducts + "p1/", "PATCH").first().jsonObject(),
                 QJsonObject({{"name", "Rice 25kg"}}));
    }
};

// Supplies main with a QApplication, which the widgets need. The .moc include after it is required
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMarketingContent)
#include "tst_marketing_content.moc"
