/*
 * Keeps an editable list of key and value rows and turns typed rows into trimmed specs. m_rows
 * holds the fields in the order the rows were added, and rows() reads their text live. Adding a
 * row, removing one and editing either field emit rowsChanged, after which a listener can call
 * rows() for the current state.
 */
#include "features/checkout/device_spec_rows.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace specrows {

// A key keeps the place of its first row: " RAM " with 8GB, then "RAM" with 16GB, gives the single
// entry RAM, 16GB. Keys are compared case-sensitively here, so "ram" would be a second entry. A
// key with a blank value is kept.
QList<QPair<QString, QString>> toSpecs(const QList<SpecRow> &rows)
{
    QList<QPair<QString, QString>> specs;
    for (const SpecRow &row : rows) {
        const QString key = row.first.trimmed();
        if (key.isEmpty())
            continue;
        const QString value = row.second.trimmed();
        auto it = std::find_if(specs.begin(), specs.end(), [&key](const auto &entry) { return entry.first == key; });
        if (it != specs.end())
            it->second = value;
        else
            specs.append({key, value});
    }
    return specs;
}

bool hasKey(const QList<SpecRow> &rows, const QString &key)
{
    const QString wanted = key.trimmed();
    return std::any_of(rows.begin(), rows.end(), [&wanted](const SpecRow &row) {
        return row.first.trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

} // namespace specrows

SpecRowsEditor::SpecRowsEditor(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
}

void SpecRowsEditor::addRow(const QString &key, const QString &value)
{
    auto *host = new QWidget(this);
    host->setObjectName(QStringLiteral("specRow"));
    auto *line = new QHBoxLayout(host);
    line->setContentsMargins(0, 0, 0, 0);
    auto *keyField = new QLineEdit(key, host);
    keyField->setObjectName(QStringLiteral("specKey"));
    keyField->setPlaceholderText(QStringLiteral("e.g. RAM"));
    auto *valueField = new QLineEdit(value, host);
    valueField->setObjectName(QStringLiteral("specValue"));
    valueField->setPlaceholderText(QStringLiteral("e.g. 8GB"));
    auto *remove = new QPushButton(QStringLiteral("×"), host);
    remove->setObjectName(QStringLiteral("removeRow"));
    remove->setCursor(Qt::PointingHandCursor);
    line->addWidget(keyField, 2);
    line->addWidget(valueField, 3);
    line->addWidget(remove);
    m_layout->addWidget(host);
    m_rows.append({host, keyField, valueField});

    connect(keyField, &QLineEdit::textChanged, this, &SpecRowsEditor::rowsChanged);
    connect(valueField, &QLineEdit::textChanged, this, &SpecRowsEditor::rowsChanged);
    // The row is found by its host pointer, since positions shift as rows go. It leaves m_rows
    // before the signal, so listeners no longer see it, and deletion is deferred because the
    // clicked button is a child of the host.
    connect(remove, &QPushButton::clicked, this, [this, host] {
        m_rows.removeIf([host](const Row &row) { return row.host == host; });
        host->deleteLater();
        emit rowsChanged();
    });
    emit rowsChanged();
}

QList<SpecRow> SpecRowsEditor::rows() const
{
    QList<SpecRow> out;
    for (const Row &row : m_rows)
        out.append({row.key->text(), row.value->text()});
    return out;
}
