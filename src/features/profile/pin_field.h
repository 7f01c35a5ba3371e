#pragma once

// A PIN field of the profile's sheets: digits only (anything else is
// dropped as it is typed), at most four, shown as "•", number keyboard.

#include <QLineEdit>

class PinField : public QLineEdit
{
    Q_OBJECT
public:
    explicit PinField(QWidget *parent = nullptr);
};
