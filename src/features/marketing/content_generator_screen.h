#pragma once

// "Create a Post": a template filled into a caption, polished by the
// service on request, and made into a flyer and a short video there; the
// results are shared, copied or saved, and each use is recorded on the
// service as a post. Nothing is kept on this computer but saved files.

#include "core/router/router.h"

#include <QWidget>

#include <optional>

class AppButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class SharedData;
class WebImageLabel;
struct MarketingTemplateModel;

class ContentGeneratorScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ContentGeneratorScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    QString caption() const;
    QString badge() const;
    bool aiGenerated() const { return m_aiGenerated; }
    std::optional<QString> flyerUrl() const { return m_flyerUrl; }
    std::optional<QString> videoUrl() const { return m_videoUrl; }
    std::optional<QString> selectedTemplateId() const { return m_templateId; }
    QString selectedCategory() const { return m_category; }

    // Where saved flyers and videos go (the documents folder); tests point
    // it elsewhere.
    static void setSaveFolderForTesting(const QString &folder);

private:
    void selectCategory(const QString &key);
    void showTemplates();
    void applyTemplate(const MarketingTemplateModel &chosen);
    void reapply();
    void setCaption(const QString &text);
    void polish();
    void pickPhoto();
    void generateFlyer();
    void generateVideo();
    void showResults();
    void useResult(const QString &channel);

    ScreenArgs m_args;
    SharedData &m_data;
    QString m_category = QStringLiteral("new_product");
    std::optional<QString> m_templateId; // the selected template
    QString m_templateBody;
    QString m_templateCategory;
    std::optional<QString> m_photoUrl;
    std::optional<QString> m_flyerUrl;
    std::optional<QString> m_videoUrl;
    bool m_aiGenerated = false;
    bool m_badgeFollowsDiscount = true;
    bool m_settingCaption = false;

    QLabel *m_bestSeller = nullptr;
    QList<QPushButton *> m_chips;
    QVBoxLayout *m_templates = nullptr;
    QLineEdit *m_product = nullptr;
    QLineEdit *m_discount = nullptr;
    QLineEdit *m_festival = nullptr;
    QPlainTextEdit *m_caption = nullptr;
    QLineEdit *m_badge = nullptr;
    AppButton *m_polish = nullptr;
    AppButton *m_photo = nullptr;
    AppButton *m_flyerButton = nullptr;
    AppButton *m_videoButton = nullptr;
    QWidget *m_flyerPart = nullptr;
    WebImageLabel *m_flyerImage = nullptr;
    QWidget *m_videoPart = nullptr;
};
