#pragma once

// Specification rows of a device unit (key and value fields, each row with
// a small × that removes it), as the device details capture and the
// missing-spec sheet show them, and the rule that turns rows into specs.

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;

using SpecRow = QPair<QString, QString>; // key and value as typed

namespace specrows {
// For each row whose trimmed key is not blank, the trimmed key to the
// trimmed value; a later row with the same key replaces the earlier value.
QList<QPair<QString, QString>> toSpecs(const QList<SpecRow> &rows);
// Whether a row already has `key` (trimmed, any case).
bool hasKey(const QList<SpecRow> &rows, const QString &key);
} // namespace specrows

class SpecRowsEditor : public QWidget
{
    Q_OBJECT
public:
    explicit SpecRowsEditor(QWidget *parent = nullptr);

    void addRow(const QString &key = QString(), const QString &value = QString());
    QList<SpecRow> rows() const;
    int rowCount() const { return int(m_rows.size()); }

signals:
    void rowsChanged();

private:
    struct Row
    {
        QWidget *host;
        QLineEdit *key;
        QLineEdit *value;
    };
    QVBoxLayout *m_layout;
    QList<Row> m_rows;
};
