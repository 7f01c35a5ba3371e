#pragma once

// A three-column keypad for short numbers, without a text field: "1" to
// "9", then "000" (when asked for) or an empty cell, "0" and the delete key
// "⌫". Each tap emits key() with the key's text, "backspace" for the delete
// key. The pad keeps nothing: what has been typed lives with its user.
// Disabled, it is drawn faded and takes no taps.

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class NumPadKey : public QAbstractButton
{
    Q_OBJECT
public:
    // `key` is what the pad reports; the delete key shows "⌫".
    NumPadKey(const QString &key, QWidget *parent);
    const QString &key() const { return m_key; }
    bool isDelete() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_key;
};

class NumPad : public QWidget
{
    Q_OBJECT
public:
    explicit NumPad(bool tripleZero = false, QWidget *parent = nullptr);

    bool hasTripleZero() const { return m_tripleZero; }
    // The key that reports `key` ("numpad_<key>"), or null.
    NumPadKey *keyButton(const QString &key) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void key(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    bool m_tripleZero = false;
    QList<NumPadKey *> m_keys; // row by row; null for the empty cell
};
