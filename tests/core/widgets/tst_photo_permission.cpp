/*
 * Runs ensurePhotoAccess() against fixed permission answers and checks what it returns and what it
 * shows on the way: nothing, a dialog or a toast. A fake service, put in place with
 * setPhotoPermissionService(), counts its calls in a Record that belongs to the test. keepAnswer()
 * starts the call and leaves its result in an optional, so a test can tell a call that is still
 * waiting from one that answered false. The service in use is shared by all the tests, so
 * cleanup() takes the fake out after each one.
 */
#include "core/theme/theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/photo_permission.h"
#include "core/widgets/tovra_toast.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

using namespace std::chrono_literals;

namespace {

// Kept apart from the service, because the test gives the service away and still has to read the
// counts.
struct Record
{
    int requests = 0;
    int settingsOpened = 0;
};

class FakeService : public PhotoPermissionService
{
public:
    FakeService(PhotoPermissionAnswer answer, Record *record) : m_answer(answer), m_record(record) {}
    QCoro::Task<PhotoPermissionAnswer> request() override
    {
        ++m_record->requests;
        co_return m_answer;
    }
    QCoro::Task<bool> openAppSettings() override
    {
        ++m_record->settingsOpened;
        throw std::runtime_error("no settings page here");   // its answer is ignored, a failure too
        // Not reached, but it makes the function a coroutine: the exception is kept in the task
        // and comes out where that is awaited, not at the call itself.
        co_return false;
    }

private:
    PhotoPermissionAnswer m_answer;
    // Not owned: the test's Record has to be alive whenever a call comes in.
    Record *m_record;
};

// The task is taken by value so that it lives in this coroutine's frame while it waits. Callers
// drop the returned task, and QCoro lets the coroutine run on, so the optional must outlive the
// wait.
QCoro::Task<> keepAnswer(QCoro::Task<bool> task, std::optional<bool> *answer)
{
    *answer = co_await std::move(task);
}

using S = PermissionStatus;

} // namespace

class TestPhotoPermission : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        theme::apply(*qApp);
        ToastHost::setDisplayTime(5000ms);   // stays up while the test reads it
    }

    // Qt Test runs this after each data row too, also after a failed one, so no row meets
    // another's fake.
    void cleanup() { setPhotoPermissionService(nullptr); }

    void thisMachineGrants()
    {
        QWidget screen;
        screen.show();
        std::optional<bool> answer;
        keepAnswer(ensurePhotoAccess(&screen), &answer);
        QTRY_VERIFY(answer.has_value());
        QVERIFY(*answer);
        QVERIFY(!screen.findChild<ConfirmDialog *>());
    }

    // Granted or limited in either column is enough. Failing that, a permanent refusal in either
    // column brings the dialog, and the rest end in the toast.
    void answers_data()
    {
        QTest::addColumn<S>("photos");
        QTest::addColumn<S>("storage");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("toast");
        const QString denied = QStringLiteral("Photo access was denied — allow it to add a photo.");
        QTest::newRow("both granted") << S::granted << S::granted << true << false << QString();
        QTest::newRow("photos limited") << S::limited << S::denied << true << false << QString();
        QTest::newRow("photos refused for good, storage granted")
            << S::permanentlyDenied << S::granted << true << false << QString();
        QTest::newRow("storage limited") << S::denied << S::limited << true << false << QString();
        QTest::newRow("photos refused for good") << S::permanentlyDenied << S::denied << false << true << QString();
        QTest::newRow("storage refused for good") << S::restricted << S::permanentlyDenied << false << true << QString();
        QTest::newRow("denied") << S::denied << S::denied << false << false << denied;
        QTest::newRow("restricted") << S::restricted << S::restricted << false << false << denied;
        // Provisional counts neither as access nor as a refusal for good.
        QTest::newRow("provisional") << S::provisional << S::denied << false << false << denied;
    }

    void answers()
    {
        QFETCH(S, photos);
        QFETCH(S, storage);
        QFETCH(bool, granted);
        QFETCH(bool, dialog);
        QFETCH(QString, toast);
        // The first round cancels the dialog and the second opens the settings; both must answer
        // false.
        for (const bool openSettings : {false, true}) {
            Record record;
            setPhotoPermissionService(std::make_unique<FakeService>(PhotoPermissionAnswer{photos, storage}, &record));
            QWidget window;
            auto *screen = new QWidget(&window);
            (new QVBoxLayout(&window))->addWidget(screen);
            window.resize(1024, 700);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            std::optional<bool> answer;
            keepAnswer(ensurePhotoAccess(screen), &answer);
            // Checked without waiting: QCoro tasks start at the call, and the fake answers without
            // suspending.
            QCOMPARE(record.requests, 1);
            auto *shown = window.findChild<ConfirmDialog *>();
            QCOMPARE(bool(shown), dialog);
            if (shown) {
                // The call stays suspended until one of the dialog's buttons is clicked.
                QVERIFY(!answer);
                QCOMPARE(shown->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(),
                         QStringLiteral("Photo Access Needed"));
                QCOMPARE(shown->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
                         QStringLiteral("Tovra needs permission to open your photos. Turn it on in Settings, then "
                                        "try again."));
                QCOMPARE(shown->confirmButton()->text(), QStringLiteral("Open Settings"));
                QTest::mouseClick(openSettings ? shown->confirmButton() : shown->cancelButton(), Qt::LeftButton);
            }
            QTRY_VERIFY(answer.has_value());
            QCOMPARE(*answer, granted);
            QCOMPARE(record.settingsOpened, dialog && openSettings ? 1 : 0);
            auto *host = window.findChild<ToastHost *>();
            // No host at all counts as no toast. Past this line a non-empty toast means that host
            // is not null.
            QCOMPARE(host ? host->currentMessage() : QString(), toast);
            if (!toast.isEmpty())
                QCOMPARE(host->currentType(), ToastType::Error);
            if (!dialog)
                break;   // the second round only matters for the dialog
        }
    }

    // The same answer brings the dialog in answers(); with the screen hidden in a window still
    // open, the call must end in false and show nothing.
    void screenNoLongerShown()
    {
        Record record;
        setPhotoPermissionService(
            std::make_unique<FakeService>(PhotoPermissionAnswer{S::permanentlyDenied, S::denied}, &record));
        QWidget window;
        auto *screen = new QWidget(&window);
        window.resize(1024, 700);
        window.show();
        screen->hide();
        std::optional<bool> answer;
        keepAnswer(ensurePhotoAccess(screen), &answer);
        QTRY_VERIFY(answer.has_value());
        QVERIFY(!*answer);
        QVERIFY(!window.findChild<ConfirmDialog *>());
        QVERIFY(!window.findChild<ToastHost *>());
    }
};

QTEST_MAIN(TestPhotoPermission)
#include "tst_photo_permission.moc"
