#pragma once

// "Marketing Calendar": the week's posting suggestions the service works out
// from the business's sales and stock, ticked off as done, each a way into
// the content generator.

#include "core/router/router.h"

#include <QWidget>

class AppButton;
class CardList;
class ListStateView;
class SharedData;
struct MarketingCalendarEntry;
template<typename T>
class KeyedListModel;

class MarketingCalendarScreen : public QWidget
{
    Q_OBJECT
public:
    explicit MarketingCalendarScreen(const ScreenArgs &args, QWidget *parent = nullptr);

    // The emoji of a suggestion type (📝 for any other).
    static QString emojiOf(const QString &suggestionType);

    bool generating() const { return m_generating; }
    CardList *list() const { return m_list; }

private:
    void showEntries();
    void generateWeek(AppButton *button);
    void toggleDone(int row);
    void create();
    void setGenerating(bool on);

    ScreenArgs m_args;
    SharedData &m_data;
    bool m_generating = false;
    KeyedListModel<MarketingCalendarEntry> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
    AppButton *m_refresh = nullptr;
    AppButton *m_generate = nullptr;
};
