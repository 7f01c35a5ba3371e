#pragma once

// "/students": the business's students by name with their program, status
// and what they still owe; a search by name or program; a tap opens the
// student's fees and attendance, "+ Add" the student form.

#include <QWidget>

#include "shared/models/student.h"

template<typename T>
class KeyedListModel;
class CardList;
class ListStateView;
class QLineEdit;
class Router;
class SharedData;
struct ScreenArgs;

class StudentsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit StudentsScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~StudentsScreen() override;

    QList<Student> shown() const;

private:
    void showList();
    void openDetail(const Student &student);
    void openAdd();

    SharedData &m_data;
    Router *m_router;
    KeyedListModel<Student> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
    QLineEdit *m_search = nullptr;
};
