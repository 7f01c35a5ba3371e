#pragma once

// "Business Profile & Socials": the form in which the business describes
// itself for its marketing (name, category, description, contacts, hours,
// logo, cover image) and its social presence. It reads the profile and the
// social accounts from the marketing lists and saves through the service;
// a successful save closes it.

#include "core/router/router.h"

#include <QHash>
#include <QJsonObject>
#include <QWidget>

class AppButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class SharedData;
class WebImageLabel;
struct MarketingProfile;

class MarketingOnboardingScreen : public QWidget
{
    Q_OBJECT
public:
    explicit MarketingOnboardingScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    // The categories offered (value, label), in order.
    static const QList<std::pair<QString, QString>> &categories();
    // The social platforms (key, label with its emoji, hint), in order.
    static const QList<std::array<QString, 3>> &platforms();

    QString category() const { return m_category; }
    QString logoUrl() const { return m_logoUrl; }
    QString coverUrl() const { return m_coverUrl; }

private:
    void showProfile();
    void fillFrom(const MarketingProfile &profile);
    void pickAndUpload(bool logo);
    void save();
    // The nine fields the profile is saved with, as the form shows them.
    QJsonObject formBody() const;
    void setPicture(bool logo, const QString &address);

    ScreenArgs m_args;
    SharedData &m_data;
    bool m_filled = false;
    QJsonObject m_opened; // the form's fields as filled from the profile
    QString m_category = QStringLiteral("other");
    QString m_logoUrl;
    QString m_coverUrl;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_failedPage = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_whatsapp = nullptr;
    QLineEdit *m_hours = nullptr;
    QComboBox *m_categoryBox = nullptr;
    QHash<QString, QLineEdit *> m_socials;
    QPushButton *m_logoBox = nullptr;
    QPushButton *m_coverBox = nullptr;
    WebImageLabel *m_logoImage = nullptr;
    WebImageLabel *m_coverImage = nullptr;
    AppButton *m_save = nullptr;
};
