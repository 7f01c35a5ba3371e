#pragma once

// "Import Products": a CSV or Excel file of products chosen, every row
// looked over (what is ready and what needs fixing), and the ready rows
// imported as new products with their opening stock, or as stock added to
// products already there. A page without a path of its own, opened by the
// stock screen (inventory::openImportInventory); it closes itself once the
// import is done. Leaving it does not stop an import that runs.

#include "core/router/router.h"
#include "features/inventory/import_reader.h"
#include "features/inventory/import_rules.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class AppButton;
class CardList;
class QLabel;
class QPushButton;
class QStackedWidget;
class SharedData;
template<typename T>
class KeyedListModel;

class ImportInventoryScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ImportInventoryScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~ImportInventoryScreen() override;

    enum class View { intro, preview, importing };
    View view() const;
    // The rows read from the chosen file (empty before one is read).
    const QList<ImportRow> &rows() const { return m_rows; }
    // What the preview says of the file's columns it does not read.
    const QStringList &unreadColumns() const { return m_unread; }
    // What the valid rows that make no new product do (by row number).
    const importrules::RowTargets &targets() const { return m_targets; }
    QString fileName() const { return m_fileName; }

    // "📂 Choose CSV or Excel File" ("importChoose") and "Change file"
    // ("importChange"): the file dialog, then the file read on a worker.
    void pickFile();
    // "Need a starting point? ..." ("importTemplate"): saves the sample file
    // where the user chooses.
    void saveTemplate();
    // "Import N Products" ("importConfirm").
    void confirmImport();

private:
    void showState();
    void setProgress(int done, int total);

    SharedData &m_data;
    QList<ImportRow> m_rows;
    QStringList m_unread;
    importrules::RowTargets m_targets;
    QString m_fileName;
    bool m_reading = false;
    bool m_importing = false;

    QStackedWidget *m_stack = nullptr;
    AppButton *m_choose = nullptr;
    QLabel *m_file = nullptr;
    QLabel *m_ready = nullptr;
    QLabel *m_toCheck = nullptr;
    QLabel *m_fixing = nullptr;
    QLabel *m_unreadNote = nullptr;
    KeyedListModel<ImportRow> *m_model = nullptr;
    CardList *m_list = nullptr;
    AppButton *m_confirm = nullptr;
    QPushButton *m_change = nullptr;
    QLabel *m_progress = nullptr;
};
