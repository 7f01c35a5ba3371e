#pragma once

// "/positions": the business's named permission sets, each opened in the
// position sheet ("Add Position", "Edit Position") with the permission
// groups. Holders of manage_staff only; saving and deleting are audited.

#include "core/widgets/bottom_sheet.h"
#include "shared/models/app_user.h"

#include <QCoro/QCoroFwd>
#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

template<typename T>
class KeyedListModel;
class AppButton;
class CardList;
class ListStateView;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Router;
class SharedData;
struct ScreenArgs;

class PositionsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PositionsScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~PositionsScreen() override;

    QList<Position> shown() const;

private:
    void showList();
    void openSheet(const std::optional<Position> &position);

    SharedData &m_data;
    Router *m_router;
    QWidget *m_content = nullptr;
    QWidget *m_denied = nullptr;
    QAction *m_addAction = nullptr;
    KeyedListModel<Position> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
};

class PositionSheet : public BottomSheet
{
    Q_OBJECT
public:
    PositionSheet(QWidget *from, SharedData &data, const std::optional<Position> &position);
    ~PositionSheet() override;

    QStringList chosen() const { return m_chosen; }

private:
    void setChosen(const QStringList &chosen);
    void save();
    void remove();

    SharedData &m_data;
    std::optional<Position> m_editing;
    QString m_newId;
    QStringList m_chosen;
    QLineEdit *m_name = nullptr;
    QPushButton *m_allToggle = nullptr;
    QHash<QString, QPushButton *> m_groupToggles;
    QHash<QString, QCheckBox *> m_boxes;
    AppButton *m_save = nullptr;
    AppButton *m_delete = nullptr;
};

namespace staff {
// The position sheet; completes when it closes.
QCoro::Task<void> openPositionSheet(QWidget *from, SharedData &data, std::optional<Position> position);
} // namespace staff
