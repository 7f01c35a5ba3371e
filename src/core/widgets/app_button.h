#pragma once

// The application's button: a flat, rounded, bold caption on the fill of
// its variant. Inactive (not enabled, or loading) it ignores presses and
// shows its fill at 45 %; while loading a small ring spins in place of the
// caption. Its presses (a click, or Enter or Space while it has the focus)
// arrive as QPushButton::clicked.

#include <QPushButton>

class QVariantAnimation;

enum class AppButtonVariant { primary, accent, ghost, danger };

class AppButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString variant READ variantName)

public:
    explicit AppButton(const QString &label, AppButtonVariant variant = AppButtonVariant::primary,
                       QWidget *parent = nullptr);

    AppButtonVariant variant() const { return m_variant; }
    QString variantName() const;
    void setVariant(AppButtonVariant variant);

    // Take the whole width offered, else only the caption's.
    bool fullWidth() const { return m_fullWidth; }
    void setFullWidth(bool on);

    void setButtonHeight(int height);

    // The caller's `enabled`; the button is active when this is set and it
    // is not loading. (Hides QWidget::setEnabled so that loading and enabled
    // stay two separate inputs.)
    void setEnabled(bool on);
    bool isEnabledByCaller() const { return m_enabled; }

    // Loading with the keys, it leaves them waiting on what holds it (not
    // handed on to the next control, which a scrolled page would scroll
    // to), for the work's end or a sheet it opens to give them back.
    bool isLoading() const { return m_loading; }
    void setLoading(bool on);

    // The caption colour of the variant, which the ring uses too.
    QColor captionColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void repolish();
    void updateSpin();

    AppButtonVariant m_variant;
    bool m_fullWidth = true;
    bool m_enabled = true;
    bool m_loading = false;
    int m_angle = 0;
    QVariantAnimation *m_spin;
};
