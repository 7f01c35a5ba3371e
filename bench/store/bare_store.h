#pragma once

// The yardstick of the store benchmark: the same statements as the store's
// operations, written directly against the SQLite C API the way a careful
// hand-written program would: statements prepared once and kept, one
// BEGIN/COMMIT per operation, rows read by column index into plain structs
// (text as QString::fromUtf8, times left as their stored text).

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace bare {

// Input values of the writes, already in the form the program binds (UTF-8).
// An empty optional binds NULL.
using Text = std::string;
using OptText = std::optional<std::string>;

struct Income
{
    Text id, bizId;
    OptText locationId;
    Text description, category;
    double amount = 0;
    Text date, createdAt;
};

struct PosTransaction
{
    Text id, bizId;
    OptText locationId;
    Text ref, type;
    double amount = 0, commission = 0, floatBefore = 0, floatAfter = 0;
    Text staffId;
    OptText staffName, subType, accountName, commissionVia;
    Text createdAt;
};

struct Item
{
    Text id, bizId, name, category, brand, type, size, color, barcode, description;
    int piecesPerCarton = 1;
    Text unit;
    int qty = 0;
    double costPrice = 0, sellingPrice = 0, wholesalePrice = 0;
    int lowAlert = 5;
    bool isSerialized = false, captureSerialAtSale = false, requireSerialAtSale = false, isRawMaterial = false;
    Text createdAt, updatedAt;
};

// Rows as the reads return them.
struct CustomerRow
{
    QString id, bizId, name;
    std::optional<QString> phone, email, note;
    QString customerType;
    bool marketingConsent = false;
    double totalOwed = 0;
    std::optional<QString> debtSince;
    QString createdAt, updatedAt;
};

struct InvoiceRow
{
    QString id, bizId, customerId, customerName;
    std::optional<QString> saleId;
    QString ref;
    double total = 0, amountPaid = 0;
    QString status, createdAt, updatedAt;
};

struct DebtorRow
{
    QString id, bizId, name;
    std::optional<QString> phone;
    double totalOwed = 0;
    std::optional<QString> note;
    QString payments; // the stored JSON text, not decoded
    QString createdAt, updatedAt;
};

struct ItemRow
{
    QString id, bizId, name, category, brand, type, size, color, barcode, description;
    int piecesPerCarton = 1;
    QString unit;
    int qty = 0;
    double costPrice = 0, sellingPrice = 0, wholesalePrice = 0;
    int lowAlert = 0;
    bool isSerialized = false, captureSerialAtSale = false, requireSerialAtSale = false, isRawMaterial = false;
    QString createdAt, updatedAt;
};

struct IncomeRow
{
    QString id, bizId;
    std::optional<QString> locationId;
    QString description, category;
    double amount = 0;
    QString date;
    bool voided = false;
    std::optional<QString> voidedAt;
    QString createdAt;
};

class Store
{
public:
    explicit Store(const QString &path);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    sqlite3 *handle() const { return m_db; }
    // A statement without values or rows (pragmas, BEGIN, COMMIT).
    void exec(const std::string &sql);
    // The first column of the first row as text; empty when there is none.
    std::string pragma(const std::string &name);

    // --- writes: each one BEGIN ... COMMIT ---
    // Reads the customer, moves the balance, logs the movement and opens
    // the invoice of a positive amount.
    void addCustomerCredit(const Text &customerId, const OptText &saleId, double amount, const OptText &saleRef);
    void addPOSTransaction(const PosTransaction &t);
    void addIncome(const Income &r);
    // Reads the stored row; inserts a new item or rewrites the form's
    // columns of a stored one; an edit with an actor writes an audit entry
    // of what changed among name, category, unit, prices and alert.
    void upsertInventoryItem(const Item &item, const OptText &actorId, const OptText &actorName);

    // --- the lists of the screens ---
    std::vector<CustomerRow> getCustomers(const Text &bizId);
    std::vector<InvoiceRow> getInvoices(const Text &bizId);
    std::vector<DebtorRow> getDebtors(const Text &bizId);
    std::vector<ItemRow> getInventory(const Text &bizId);
    std::vector<IncomeRow> getIncome(const Text &bizId);

private:
    sqlite3_stmt *statement(const char *sql);

    sqlite3 *m_db = nullptr;
    std::map<const char *, sqlite3_stmt *> m_statements; // by the address of the statement's text
};

} // namespace bare
