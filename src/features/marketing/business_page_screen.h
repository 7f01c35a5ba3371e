#pragma once

// "My Tovra Business": whether the public page is live, its link (shared,
// copied, shown as a QR code, its slug edited), the way into the business
// profile, and the storefront products the page lists. All of it lives on
// the service.

#include "core/router/router.h"

#include <QWidget>

#include <QCoro/QCoroFwd>

#include <optional>

class AppButton;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class SharedData;
class ToggleSwitch;
#include "shared/models/marketing.h"

class MyBusinessPageScreen : public QWidget
{
    Q_OBJECT
public:
    explicit MyBusinessPageScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    bool editingLink() const { return m_editing; }

private:
    void showProfile();
    void showProducts();
    void togglePublic(bool on);
    void saveSlug();
    void shareBusinessPage();
    void showQr();
    void toggleProductPublic(const StorefrontProductModel &product);
    void deleteProduct(const StorefrontProductModel &product);
    void openProductSheet(const std::optional<StorefrontProductModel> &product);

    ScreenArgs m_args;
    SharedData &m_data;
    bool m_editing = false;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_failure = nullptr;
    QLabel *m_heading = nullptr;
    ToggleSwitch *m_public = nullptr;
    QWidget *m_linkView = nullptr;
    QWidget *m_linkEditor = nullptr;
    QLabel *m_link = nullptr;
    QLineEdit *m_slug = nullptr;
    AppButton *m_saveSlug = nullptr;
    QVBoxLayout *m_products = nullptr;
};

// Adds a storefront product (none given) or edits one, on the service; true
// when it was saved.
QCoro::Task<bool> openStorefrontProductSheet(QWidget *from, const ScreenArgs &args,
                                             std::optional<StorefrontProductModel> product);
