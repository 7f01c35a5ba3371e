#pragma once

// One marketplace listing as the service sends it: the thumbnail on the
// category's colour, the name with the distance, the category line, the
// city, the badges and the call, WhatsApp and website buttons.

#include <QFrame>
#include <QJsonObject>

class ListingCard : public QFrame
{
    Q_OBJECT
public:
    explicit ListingCard(const QJsonObject &listing, QWidget *parent = nullptr);
};
