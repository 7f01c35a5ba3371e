#pragma once

// A layout of chips that wrap onto as many rows as they need, 8 apart
// (a wrap of filter chips, pickers, suggestions).
//
//     auto *chips = new QWidget;
//     auto *flow = new ChipFlow(chips);
//     flow->addWidget(chip);

#include <QLayout>
#include <QList>

class ChipFlow : public QLayout
{
public:
    explicit ChipFlow(QWidget *parent, int gap = 8);
    ~ChipFlow() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int place(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_gap;
};
