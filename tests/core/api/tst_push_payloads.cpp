/*
 * Checks the JSON objects that the payload functions build from the app's records: which keys they
 * carry, how values are written and how an unset field appears. Employees, payslips, proformas and
 * waybills have tests of their own that also pin the number of keys, while the smaller records
 * share one table-driven test, recordMaps, fed by recordMaps_data. An unset field may go out as
 * null, go out as an empty string or array, or be left out, and the choice differs by record and
 * field, so the expected objects spell it out. Full maps are compared as compact text through
 * text().
 */
#include "core/api/push_payloads.h"

#include "shared/models/app_user.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/customer.h"
#include "shared/models/employee.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/pos_transaction.h"
#include "shared/models/payslip.h"
#include "shared/models/sale.h"
#include "shared/models/waybill.h"
#include "shared/utils/date_time.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Compact JSON text: keys sorted, and a flag written 1 differs from true.
QString text(const QJsonObject &o)
{
    // Both sides go through the same writer, so a whole amount held as a double prints like the
    // integer in an expected map: 5000.0 and 5000 both give 5000. As the result is a string, a
    // failed comparison can show both texts.
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Builds the employee that both employee tests start from. lastPaidAt is left alone so that each
// test decides it. bizId and updatedAt are filled in although neither belongs in the payload;
// without values here, their absence there would prove less.
Employee employee()
{
    Employee e;
    e.id = QStringLiteral("3f0c6b1e-8a2d-4c5f-9e7b-1d4a6c8e2f05");
    e.bizId = QStringLiteral("biz-1");
    e.name = QStringLiteral("Ngozi Eze");
    e.phone = QStringLiteral("08035550123");
    e.position = QStringLiteral("Stylist");
    e.isActive = true;
    e.dateJoined = DateTime::fromLocal(2024, 1, 15, 8, 30);
    e.linkedUserId = QStringLiteral("user-9");
    e.payFrequency = QStringLiteral("weekly");
    e.basicSalary = 45000.5;
    // One whole and one fractional amount: they must come out as 5000 and 2500.25, in this order,
    // since a JSON array keeps the order of its elements.
    e.allowances = {PayComponent{QStringLiteral("Transport"), 5000}, PayComponent{QStringLiteral("Lunch"), 2500.25}};
    e.deductions = {PayComponent{QStringLiteral("Loan"), 3000}};
    e.commissionPercent = 12.5;
    e.taxEnabled = true;
    e.taxPercent = 7.5;
    // The last argument is microseconds. With 250 of them the fraction is written with six digits,
    // .000250, whereas times without microseconds, such as dateJoined, get three, .000.
    e.createdAt = DateTime::fromLocal(2024, 1, 15, 9, 0, 0, 0, 250);
    e.updatedAt = DateTime::fromLocal(2025, 2, 1, 10, 0);
    e.address = QStringLiteral("4 Ojuelegba Road");
    e.emergencyContactName = QStringLiteral("Obi Eze");
    e.emergencyContactPhone = QStringLiteral("08039990000");
    e.idNumber = QStringLiteral("NIN-123");
    e.employmentType = QStringLiteral("part_time");
    e.photoUrl = QStringLiteral("https://img.example/ngozi.jpg");
    return e;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them as test functions, so a
// new test must be declared here as a slot to run. The slot ending in _data is not a test itself:
// Qt calls it to fill the table for the slot with the same name minus that suffix.
class TestPushPayloads : public QObject
{
    Q_OBJECT

private slots:
    void employeeMap();
    void employeeNeverPaidAndWithoutOptionalFields();
    void payslipMap();
    void payslipWithoutAllowances();
    void proformaMap();
    void waybillFromASupplierInTransit();
    void waybillReceivedFromALocation();
    void recordMaps_data();
    void recordMaps();
};

// Pins the whole employee map, with every optional field in it filled. A renamed key, an extra key
// or a number sent in place of a flag changes the text and fails the comparison.
void TestPushPayloads::employeeMap()
{
    Employee e = employee();
    // Five milliseconds must be padded to three digits, 12.005 seconds, not written as 12.5.
    e.lastPaidAt = DateTime::fromLocal(2025, 3, 7, 18, 45, 12, 5);
    const QJsonObject expected{
        {"id", e.id},
        {"name", "Ngozi Eze"},
        {"phone", "08035550123"},
        {"position", "Stylist"},
        {"is_active", true},
        {"date_joined", "2024-01-15T08:30:00.000"},
        {"linked_user_id", "user-9"},
        {"pay_frequency", "weekly"},
        {"basic_salary", 45000.5},
        {"allowances", QJsonArray{QJsonObject{{"name", "Transport"}, {"amount", 5000}},
                                  QJsonObject{{"name", "Lunch"}, {"amount", 2500.25}}}},
        {"deductions", QJsonArray{QJsonObject{{"name", "Loan"}, {"amount", 3000}}}},
        {"commission_percent", 12.5},
        {"tax_enabled", true},
        {"tax_percent", 7.5},
        {"last_paid_at", "2025-03-07T18:45:12.005"},
        {"created_at", "2024-01-15T09:00:00.000250"},
        {"address", "4 Ojuelegba Road"},
        {"emergency_contact_name", "Obi Eze"},
        {"emergency_contact_phone", "08039990000"},
        {"id_number", "NIN-123"},
        {"employment_type", "part_time"},
        {"photo_url", "https://img.example/ngozi.jpg"},
    };
    const QJsonObject sent = employeePushPayload(e);
    // The count comes first so that a missing or additional key shows up as a plain number before
    // the long texts are compared. Adding a field to the payload means changing this number, the
    // one in the next test and the expected map.
    QCOMPARE(sent.size(), 22);
    QCOMPARE(text(sent), text(expected));
}

// Clears three optional fields and turns both flags off. The map must keep its 22 keys: unset
// values become null rather than disappearing.
void TestPushPayloads::employeeNeverPaidAndWithoutOptionalFields()
{
    Employee e = employee();
    // employee() does not set this field; the reset states the case outright instead of leaning on
    // the model's default.
    e.lastPaidAt.reset();
    e.phone.reset();
    e.linkedUserId.reset();
    e.isActive = false;
    e.taxEnabled = false;
    const QJsonObject sent = employeePushPayload(e);
    QCOMPARE(sent.size(), 22);
    // Present and null: the service learns the employee was never paid.
    QVERIFY(sent.contains("last_paid_at"));
    // value() returns an undefined value for a missing key, and isNull() is false for undefined.
    // These checks therefore also prove that phone and linked_user_id are present, without a
    // contains() for each.
    QVERIFY(sent.value("last_paid_at").isNull());
    QVERIFY(sent.value("phone").isNull());
    QVERIFY(sent.value("linked_user_id").isNull());
    // Comparing with a boolean QJsonValue also checks the type: a flag sent as the number 0 would
    // not be equal to false.
    QCOMPARE(sent.value("is_active"), QJsonValue(false));
    QCOMPARE(sent.value("tax_enabled"), QJsonValue(false));
    // Both fields have values in the record from employee(), so their absence shows that the
    // payload leaves them out, not that there was nothing to send.
    QVERIFY(!sent.contains("biz_id"));
    QVERIFY(!sent.contains("updated_at"));
}

// Pins the whole payslip map. The employee's id goes out under the key employee, and the sums are
// expected exactly as the record holds them.
void TestPushPayloads::payslipMap()
{
    Payslip p;
    p.id = QStringLiteral("9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d");
    p.bizId = QStringLiteral("biz-1");
    p.employeeId = QStringLiteral("emp-4");
    p.employeeName = QStringLiteral("Ngozi Eze");
    p.position = QStringLiteral("Stylist");
    p.periodStart = DateTime::fromLocal(2025, 2, 1);
    p.periodEnd = DateTime::fromLocal(2025, 3, 1, 17, 5, 30, 120);
    p.basicSalary = 45000;
    p.allowances = {PayComponent{QStringLiteral("Transport"), 5000}};
    p.commissionEarned = 1250.5;
    // The figures agree with each other: 45000 basic + 5000 allowance + 1250.5 commission =
    // 51250.5 gross. Tax of 3843.79 is 7.5% of that, rounded to two decimals; with the 3000 loan
    // the deductions make 6843.79, which leaves 44406.71 net. Keep them in step when changing one.
    p.grossPay = 51250.5;
    p.deductions = {PayComponent{QStringLiteral("Loan"), 3000}};
    p.taxAmount = 3843.79;
    p.totalDeductions = 6843.79;
    p.netPay = 44406.71;
    p.paidAt = DateTime::fromLocal(2025, 3, 1, 17, 5, 30, 120);
    p.paid = false;
    // One millisecond later than paidAt, so a payload that mixed up paid_at and created_at would
    // fail.
    p.createdAt = DateTime::fromLocal(2025, 3, 1, 17, 5, 30, 121);
    const QJsonObject expected{
        {"id", p.id},
        {"employee", "emp-4"},
        {"employee_name", "Ngozi Eze"},
        {"position", "Stylist"},
        {"period_start", "2025-02-01T00:00:00.000"},
        {"period_end", "2025-03-01T17:05:30.120"},
        {"basic_salary", 45000},
        {"allowances", QJsonArray{QJsonObject{{"name", "Transport"}, {"amount", 5000}}}},
        {"commission_earned", 1250.5},
        {"gross_pay", 51250.5},
        {"deductions", QJsonArray{QJsonObject{{"name", "Loan"}, {"amount", 3000}}}},
        {"tax_amount", 3843.79},
        {"total_deductions", 6843.79},
        {"net_pay", 44406.71},
        {"paid_at", "2025-03-01T17:05:30.120"},
        {"paid", false},
        {"created_at", "2025-03-01T17:05:30.121"},
    };
    const QJsonObject sent = payslipPushPayload(p);
    QCOMPARE(sent.size(), 17);
    QCOMPARE(text(sent), text(expected));

    // The full comparison covered an unpaid slip. Flipping the flag shows that paid follows the
    // record and is not a constant.
    p.paid = true;
    QCOMPARE(payslipPushPayload(p).value("paid"), QJsonValue(true));
}

// Covers a payslip with no pay components and no employee id. The 17 keys must all remain, with
// empty values in place of the missing ones.
void TestPushPayloads::payslipWithoutAllowances()
{
    Payslip p;
    p.id = QStringLiteral("ps-1");
    p.periodStart = DateTime::fromLocal(2025, 1, 1);
    p.periodEnd = DateTime::fromLocal(2025, 2, 1);
    p.paidAt = p.periodEnd;
    p.createdAt = p.periodEnd;
    const QJsonObject sent = payslipPushPayload(p);
    QCOMPARE(sent.size(), 17);
    // An empty list goes out as an empty array. A null or a missing key would not compare equal to
    // it.
    QCOMPARE(sent.value("allowances"), QJsonValue(QJsonArray{}));
    QCOMPARE(sent.value("deductions"), QJsonValue(QJsonArray{}));
    // A QJsonValue made from a null QString is still a string, the empty one. The unset employee
    // id must therefore arrive as an empty string and not as null.
    QCOMPARE(sent.value("employee"), QJsonValue(QString()));
    // The id travels under employee, so the longer key must not appear beside it.
    QVERIFY(!sent.contains("employee_id"));
    QVERIFY(!sent.contains("biz_id"));
}

// Pins the proforma map before conversion, then changes the same record to check the fields that
// conversion fills in.
void TestPushPayloads::proformaMap()
{
    ProformaInvoice p;
    p.id = QStringLiteral("1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f");
    p.bizId = QStringLiteral("biz-1");
    p.ref = QStringLiteral("QV12345678A1B");
    p.customerName = QStringLiteral("Tunde Bakare");
    // The items are given a quantity and a price but no total. The payload has to supply it: 3 ×
    // 1500 = 4500 for the first line and 1 × 2000.5 = 2000.5 for the second. The discount of 500
    // and the tax rate do not enter these line totals; they go out as separate keys.
    p.items = {ProformaItem{QStringLiteral("Cement bag"), 3, 1500}, ProformaItem{QStringLiteral("Delivery"), 1, 2000.5}};
    p.discount = 500;
    p.taxRate = 7.5;
    // The validity ends on the last second of the day, and the time part must survive: sending the
    // date alone would fail the comparison.
    p.validUntil = DateTime::fromLocal(2025, 4, 30, 23, 59, 59);
    p.converted = false;
    p.createdAt = DateTime::fromLocal(2025, 4, 1, 9, 15);
    const QJsonObject expected{
        {"id", p.id},
        {"ref", "QV12345678A1B"},
        {"customer_name", "Tunde Bakare"},
        {"customer_phone", QJsonValue::Null},
        {"items", QJsonArray{QJsonObject{{"name", "Cement bag"}, {"qty", 3}, {"price", 1500}, {"total", 4500}},
                             QJsonObject{{"name", "Delivery"}, {"qty", 1}, {"price", 2000.5}, {"total", 2000.5}}}},
        {"discount", 500},
        {"tax_rate", 7.5},
        {"valid_until", "2025-04-30T23:59:59.000"},
        {"converted", false},
        {"converted_sale_id", QJsonValue::Null},
        {"created_at", "2025-04-01T09:15:00.000"},
    };
    const QJsonObject sent = proformaPushPayload(p);
    // customer_phone and converted_sale_id are unset here yet count among the 11 keys, because
    // they are sent as null.
    QCOMPARE(sent.size(), 11);
    QCOMPARE(text(sent), text(expected));

    // Converted: the sale it became goes with it.
    p.converted = true;
    p.convertedSaleId = QStringLiteral("sale-77");
    p.customerPhone = QStringLiteral("08021234567");
    const QJsonObject converted = proformaPushPayload(p);
    QCOMPARE(converted.value("converted"), QJsonValue(true));
    QCOMPARE(converted.value("converted_sale_id"), QJsonValue("sale-77"));
    QCOMPARE(converted.value("customer_phone"), QJsonValue("08021234567"));
}

// Pins the full waybill map for goods sent by a supplier. There is no source location and nobody
// has received them, so the ids and the time of receipt are null.
void TestPushPayloads::waybillFromASupplierInTransit()
{
    Waybill w;
    w.id = QStringLiteral("wb-1");
    w.bizId = QStringLiteral("biz-1");
    w.ref = QStringLiteral("WB-12345678");
    w.fromSupplierName = QStringLiteral("Dangote Depot");
    w.toLocationId = QStringLiteral("loc-2");
    // The second item is linked to no stock item and has no cost price. Both keys must stay in its
    // object as null, so that each line has the same five keys.
    w.items = {WaybillItem{QStringLiteral("item-1"), QStringLiteral("Cement"), 40, QStringLiteral("Bag"), 4800.0},
               WaybillItem{std::nullopt, QStringLiteral("Nails"), 3, QStringLiteral("Unit"), std::nullopt}};
    w.note = QStringLiteral("Morning delivery");
    // Only the id of the staff member is set, not the name. Unset names on a waybill go out as
    // empty strings, while unset ids go out as null.
    w.staffId = QStringLiteral("user-3");
    // The status is not assigned: in_transit in the expected map relies on what a new Waybill
    // starts with.
    w.createdAt = DateTime::fromLocal(2025, 5, 2, 7, 40);
    const QJsonObject expected{
        {"id", "wb-1"},
        {"ref", "WB-12345678"},
        {"from_location", QJsonValue::Null},
        {"from_supplier_name", "Dangote Depot"},
        {"to_location", "loc-2"},
        {"items",
         QJsonArray{QJsonObject{{"item_id", "item-1"}, {"name", "Cement"}, {"qty", 40}, {"unit", "Bag"}, {"cost_price", 4800}},
                    QJsonObject{{"item_id", QJsonValue::Null}, {"name", "Nails"}, {"qty", 3}, {"unit", "Unit"},
                                {"cost_price", QJsonValue::Null}}}},
        {"status", "in_transit"},
        {"note", "Morning delivery"},
        {"staff_id", "user-3"},
        {"staff_name", ""},
        {"received_by_staff_id", QJsonValue::Null},
        {"received_by_staff_name", ""},
        {"received_at", QJsonValue::Null},
        {"created_at", "2025-05-02T07:40:00.000"},
    };
    const QJsonObject sent = waybillPushPayload(w);
    QCOMPARE(sent.size(), 14);
    QCOMPARE(text(sent), text(expected));
}

// The opposite case: a source location instead of a supplier, and the receipt filled in. The note
// and the items are left unset, and the count must still be 14.
void TestPushPayloads::waybillReceivedFromALocation()
{
    Waybill w;
    w.id = QStringLiteral("wb-2");
    w.ref = QStringLiteral("WB-87654321");
    w.fromLocationId = QStringLiteral("loc-1");
    w.toLocationId = QStringLiteral("loc-2");
    w.status = Waybill::statusReceived;
    w.staffId = QStringLiteral("user-3");
    w.staffName = QStringLiteral("Musa Bello");
    w.receivedByStaffId = QStringLiteral("user-8");
    w.receivedByStaffName = QStringLiteral("Kemi Ade");
    w.receivedAt = DateTime::fromLocal(2025, 5, 3, 12, 0, 1, 500);
    w.createdAt = DateTime::fromLocal(2025, 5, 2, 7, 40);
    const QJsonObject sent = waybillPushPayload(w);
    QCOMPARE(sent.size(), 14);
    // The location's id goes out under from_location, without the _id of the field name; the
    // checks at the end make sure the longer keys are not sent as well.
    QCOMPARE(sent.value("from_location"), QJsonValue("loc-1"));
    // An unset supplier name is an empty string here, unlike an unset source location, which is
    // null in the supplier test.
    QCOMPARE(sent.value("from_supplier_name"), QJsonValue(""));
    QCOMPARE(sent.value("status"), QJsonValue("received"));
    QCOMPARE(sent.value("staff_name"), QJsonValue("Musa Bello"));
    QCOMPARE(sent.value("received_by_staff_id"), QJsonValue("user-8"));
    QCOMPARE(sent.value("received_by_staff_name"), QJsonValue("Kemi Ade"));
    QCOMPARE(sent.value("received_at"), QJsonValue("2025-05-03T12:00:01.500"));
    QCOMPARE(sent.value("items"), QJsonValue(QJsonArray{}));
    QVERIFY(!sent.contains("biz_id"));
    QVERIFY(!sent.contains("from_location_id"));
    QVERIFY(!sent.contains("to_location_id"));
}


// Fills the table for recordMaps: each row holds the object a payload function returned and the
// object it should equal. The payload is built while its row is added, so a record can be changed
// afterwards and reused for the next row without affecting earlier ones. The order of these
// changes matters, since later rows inherit whatever was set before them.
void TestPushPayloads::recordMaps_data()
{
    // The names and types must match the QFETCH calls in recordMaps, and each row must stream its
    // values in this order.
    QTest::addColumn<QJsonObject>("sent");
    QTest::addColumn<QJsonObject>("expected");
    const DateTime created = DateTime::fromLocal(2025, 1, 10, 8, 0);

    Customer customer;
    customer.id = "c-1";
    customer.bizId = "biz-1";
    customer.name = "Mama Chidi";
    customer.phone = "08031234567";
    customer.email = "chidi@example.com";
    customer.note = "Pays on Fridays";
    customer.customerType = Customer::typeWholesale;
    customer.marketingConsent = true;
    // The debt is set but missing from the expected map: a customer's payload does not carry the
    // balance. The same goes for bizId.
    customer.totalOwed = 2500;
    customer.createdAt = created;
    QTest::newRow("customer") << customerPushPayload(customer)
                              << QJsonObject{{"id", "c-1"}, {"name", "Mama Chidi"}, {"phone", "08031234567"},
                                             {"email", "chidi@example.com"}, {"note", "Pays on Fridays"},
                                             {"customer_type", "wholesale"}, {"marketing_consent", true},
                                             {"created_at", "2025-01-10T08:00:00.000"}};
    // The three contact fields must now appear as null. The customer type stays wholesale from the
    // row above.
    customer.phone.reset();
    customer.email.reset();
    customer.note.reset();
    customer.marketingConsent = false;
    QTest::newRow("customer without contact details")
        << customerPushPayload(customer)
        << QJsonObject{{"id", "c-1"}, {"name", "Mama Chidi"}, {"phone", QJsonValue()}, {"email", QJsonValue()},
                       {"note", QJsonValue()}, {"customer_type", "wholesale"}, {"marketing_consent", false},
                       {"created_at", "2025-01-10T08:00:00.000"}};

    QTest::newRow("credit of a sale") << customerCreditPushPayload("cr-1", 5000, QString("sale-1"), QString("QV1ABC"))
                                      << QJsonObject{{"id", "cr-1"}, {"amount", 5000}, {"sale_id", "sale-1"},
                                                     {"sale_ref", "QV1ABC"}};
    // Without a sale, the keys sale_id and sale_ref are left out altogether instead of being null.
    // The negative amount must pass through with its sign and fraction.
    QTest::newRow("credit without a sale") << customerCreditPushPayload("cr-2", -1200.5)
                                           << QJsonObject{{"id", "cr-2"}, {"amount", -1200.5}};

    CustomerPayment payment;
    payment.id = "p-1";
    // The customer's id is set but is not expected in any of the payment maps.
    payment.customerId = "c-1";
    payment.amount = 3000;
    payment.mode = "transfer";
    payment.note = "Part payment";
    QTest::newRow("payment of an invoice")
        << customerPaymentPushPayload(payment, QString("inv-1"))
        << QJsonObject{{"id", "p-1"}, {"amount", 3000}, {"mode", "transfer"}, {"note", "Part payment"},
                       {"invoice_id", "inv-1"}};
    // Two missing values, two treatments: an unset note becomes an empty string, while an absent
    // invoice removes the invoice_id key.
    payment.note.reset();
    QTest::newRow("payment without invoice or note")
        << customerPaymentPushPayload(payment, std::nullopt)
        << QJsonObject{{"id", "p-1"}, {"amount", 3000}, {"mode", "transfer"}, {"note", ""}};
    // created_at was absent from the two rows above because the record had no time. Once it is set
    // the key appears, so a payment needs no time to be sent.
    payment.createdAt = DateTime::fromLocal(2025, 3, 6, 10, 0);
    QTest::newRow("payment with the time it was taken")
        << customerPaymentPushPayload(payment, std::nullopt)
        << QJsonObject{{"id", "p-1"}, {"amount", 3000}, {"mode", "transfer"}, {"note", ""},
                       {"created_at", "2025-03-06T10:00:00.000"}};

    IncomeRecord income;
    income.id = "i-1";
    income.bizId = "biz-1";
    income.locationId = "loc-1";
    income.description = "Sale QV1";
    income.category = IncomeRecord::categorySales;
    income.amount = 4500.25;
    income.date = DateTime::fromLocal(2025, 3, 5, 9, 7);
    // The record is voided, yet the expected map has no key for it: the income payload does not
    // tell that a record was voided.
    income.voided = true;
    QTest::newRow("income") << incomePushPayload(income)
                            << QJsonObject{{"id", "i-1"}, {"location", "loc-1"}, {"description", "Sale QV1"},
                                           {"category", "Sales"}, {"amount", 4500.25},
                                           {"date", "2025-03-05T09:07:00.000"}};
    // No location is given, and the key must still be there with null. Midnight is written out in
    // full as 00:00:00.000.
    ExpenseRecord expense;
    expense.id = "e-1";
    expense.description = "Fuel";
    expense.category = "Transport";
    expense.amount = 2000;
    expense.date = DateTime::fromLocal(2025, 3, 6, 0, 0);
    QTest::newRow("expense without location")
        << expensePushPayload(expense)
        << QJsonObject{{"id", "e-1"}, {"location", QJsonValue()}, {"description", "Fuel"},
                       {"category", "Transport"}, {"amount", 2000}, {"date", "2025-03-06T00:00:00.000"}};

    Supplier supplier;
    supplier.id = "s-1";
    supplier.name = "Dangote Depot";
    supplier.contact = "Musa";
    supplier.phone = "0803";
    supplier.items = "Cement";
    supplier.note = "Net 30";
    supplier.lastOrder = DateTime::fromLocal(2025, 2, 1, 10, 0);
    QTest::newRow("supplier") << supplierPushPayload(supplier)
                              << QJsonObject{{"id", "s-1"}, {"name", "Dangote Depot"}, {"contact", "Musa"},
                                             {"phone", "0803"}, {"items", "Cement"}, {"note", "Net 30"},
                                             {"last_order", "2025-02-01T10:00:00.000"}};
    // Only the id and the name are set. The other five keys must be present and null, including
    // last_order, which is a time.
    Supplier bare;
    bare.id = "s-2";
    bare.name = "Market";
    QTest::newRow("supplier without details")
        << supplierPushPayload(bare)
        << QJsonObject{{"id", "s-2"},        {"name", "Market"},   {"contact", QJsonValue()}, {"phone", QJsonValue()},
                       {"items", QJsonValue()}, {"note", QJsonValue()}, {"last_order", QJsonValue()}};

    POSTransaction t;
    t.id = "t-1";
    t.locationId = "loc-1";
    t.ref = "QV9";
    t.type = "transfer";
    t.amount = 10000;
    t.commission = 150;
    // The float falls by the amount alone: 50000 - 10000 = 40000. The commission of 150 is sent
    // separately and is not part of this difference.
    t.floatBefore = 50000;
    t.floatAfter = 40000;
    t.staffId = "u-1";
    t.staffName = "Ada";
    t.subType = "MTN";
    t.accountName = "Cash Float";
    t.commissionVia = "cash";
    // As with income, the voided flag is set to show that it stays out of the map.
    t.voided = true;
    t.createdAt = created;
    QTest::newRow("agent transaction")
        << posTransactionPushPayload(t)
        << QJsonObject{{"id", "t-1"}, {"ref", "QV9"}, {"type", "transfer"}, {"amount", 10000}, {"commission", 150},
                       {"float_before", 50000}, {"float_after", 40000}, {"staff", "u-1"},
                       {"created_at", "2025-01-10T08:00:00.000"}, {"location", "loc-1"}, {"staff_name", "Ada"},
                       {"commission_via", "cash"}, {"sub_type", "MTN"}, {"account_name", "Cash Float"}};
    // Unlike the supplier's details, these five fields lose their keys when unset, which takes the
    // map from 14 keys to 9.
    t.locationId.reset();
    t.staffName.reset();
    t.commissionVia.reset();
    t.subType.reset();
    t.accountName.reset();
    QTest::newRow("agent transaction without optional fields")
        << posTransactionPushPayload(t)
        << QJsonObject{{"id", "t-1"}, {"ref", "QV9"}, {"type", "transfer"}, {"amount", 10000}, {"commission", 150},
                       {"float_before", 50000}, {"float_after", 40000}, {"staff", "u-1"},
                       {"created_at", "2025-01-10T08:00:00.000"}};

    // The flat charges are not set here, so the 100, 50, 150 and 100 in the expected maps come
    // from defaults; changing those defaults breaks this row and the next. float_counted_at is
    // missing because no count time has been set yet.
    POSSettings settings;
    settings.commissionRate = 2;
    settings.currentFloat = 75000;
    settings.accounts = {"Cash Float", "Moniepoint"};
    QTest::newRow("agent settings")
        << posSettingsPayload(settings)
        << QJsonObject{{"pos_commission", 2}, {"flat_withdrawal", 100}, {"flat_airtime", 50}, {"flat_bills", 150},
                       {"flat_atm", 100}, {"current_float", 75000},
                       {"accounts", QJsonArray{"Cash Float", "Moniepoint"}}};
    settings.floatCountedAt = DateTime::fromLocal(2025, 1, 10, 7, 45);
    QTest::newRow("agent settings with the float's count time")
        << posSettingsPayload(settings)
        << QJsonObject{{"pos_commission", 2}, {"flat_withdrawal", 100}, {"flat_airtime", 50}, {"flat_bills", 150},
                       {"flat_atm", 100}, {"current_float", 75000}, {"float_counted_at", "2025-01-10T07:45:00.000"},
                       {"accounts", QJsonArray{"Cash Float", "Moniepoint"}}};
    // The second argument limits the payload to the named fields. commission_rate goes out under
    // its other name, pos_commission, and biz_id yields no key even though it is listed. The float
    // and its count time are set on the record but not listed, so they must stay out.
    QTest::newRow("agent settings: the rate and accounts a form changed")
        << posSettingsPayload(settings, {"commission_rate", "accounts", "biz_id"})
        << QJsonObject{{"pos_commission", 2}, {"accounts", QJsonArray{"Cash Float", "Moniepoint"}}};
    // A count of the float sends the amount together with its time and nothing else, leaving the
    // commission and the accounts out.
    QTest::newRow("agent float counted")
        << posFloatCountPayload(settings)
        << QJsonObject{{"current_float", 75000}, {"float_counted_at", "2025-01-10T07:45:00.000"}};
    QTest::newRow("price override setting") << allowPriceOverrideSettings(true)
                                            << QJsonObject{{"allow_price_override", true}};
    // The field switches are nested under one key. The one that is off must be sent as false, not
    // dropped.
    QTest::newRow("stock field setting")
        << stockFieldConfigSettings({{"brand", true}, {"expiry", false}})
        << QJsonObject{{"stock_field_config", QJsonObject{{"brand", true}, {"expiry", false}}}};

    AuditLogEntry entry;
    entry.id = "a-1";
    entry.bizId = "biz-1";
    entry.locationId = "loc-1";
    entry.actorId = "u-1";
    entry.actorName = "Ada";
    entry.action = "income_void";
    entry.entityType = "income";
    entry.entityName = "Sale QV1";
    entry.detail = "Voided income of N4,500";
    entry.createdAt = created;
    QTest::newRow("audit entry") << auditLogPushPayload(entry)
                                 << QJsonObject{{"id", "a-1"}, {"location", "loc-1"}, {"actor_id", "u-1"},
                                                {"actor_name", "Ada"}, {"action", "income_void"},
                                                {"entity_type", "income"}, {"entity_name", "Sale QV1"},
                                                {"detail", "Voided income of N4,500"},
                                                {"created_at", "2025-01-10T08:00:00.000"}};
    // The audit entry keeps both keys with null, in contrast to the agent transaction above, where
    // an unset location removes the key.
    entry.locationId.reset();
    entry.entityName.reset();
    QTest::newRow("audit entry without location or name")
        << auditLogPushPayload(entry)
        << QJsonObject{{"id", "a-1"}, {"location", QJsonValue()}, {"actor_id", "u-1"}, {"actor_name", "Ada"},
                       {"action", "income_void"}, {"entity_type", "income"}, {"entity_name", QJsonValue()},
                       {"detail", "Voided income of N4,500"}, {"created_at", "2025-01-10T08:00:00.000"}};

    InventoryItem item;
    item.id = "it-1";
    item.name = "Peak Milk";
    item.category = "Provisions";
    item.brand = "Peak";
    item.type = "tin";
    item.size = "400g";
    item.color = "blue";
    item.barcode = "123";
    item.description = "Full cream";
    item.piecesPerCarton = 24;
    item.unit = "Tin";
    item.qty = 48;
    item.costPrice = 900;
    item.sellingPrice = 1100;
    item.wholesalePrice = 1000;
    item.lowAlert = 6;
    item.isSerialized = false;
    // Set to true while isSerialized is false: each flag must be passed on as it stands, not
    // derived from another.
    item.captureSerialAtSale = true;
    item.requireSerialAtSale = false;
    item.isRawMaterial = true;
    QTest::newRow("item") << inventoryItemPushPayload(item)
                          << QJsonObject{{"id", "it-1"}, {"name", "Peak Milk"}, {"category", "Provisions"},
                                         {"brand", "Peak"}, {"type", "tin"}, {"size", "400g"}, {"color", "blue"},
                                         {"barcode", "123"}, {"description", "Full cream"},
                                         {"pieces_per_carton", 24}, {"unit", "Tin"},
                                         {"cost_price", 900}, {"selling_price", 1100}, {"wholesale_price", 1000},
                                         {"low_alert", 6}, {"is_serialized", false},
                                         {"capture_serial_at_sale", true}, {"require_serial_at_sale", false},
                                         {"is_raw_material", true}};
    // Stock sold by quantity is the service's sum of its batches: no count
    // goes with the item. A serialized item's count of units does.
    InventoryItem phone = item;
    phone.isSerialized = true;
    // Wraps the one value of interest in an object to fit the table's column type. If the payload
    // had no qty, value() would return undefined, QJsonObject would not store the key, and the row
    // would fail against the expected 48.
    QTest::newRow("serialized item") << QJsonObject{{"qty", inventoryItemPushPayload(phone).value("qty")}}
                                     << QJsonObject{{"qty", 48}};
    QTest::newRow("category") << inventoryCategoryPushPayload(InventoryCategory{.id = "cat-1", .name = "Drinks"})
                              << QJsonObject{{"id", "cat-1"}, {"name", "Drinks"}};
    QTest::newRow("unit") << inventoryUnitPushPayload(InventoryUnit{.id = "un-1", .name = "Crate"})
                          << QJsonObject{{"id", "un-1"}, {"name", "Crate"}};

    Location location;
    location.id = "loc-1";
    location.name = "Yaba";
    location.address = "1 Herbert Macaulay";
    location.phone = "0801";
    location.type = Location::typeWarehouse;
    location.isActive = false;
    QTest::newRow("location") << locationPushPayload(location)
                              << QJsonObject{{"id", "loc-1"}, {"name", "Yaba"}, {"address", "1 Herbert Macaulay"},
                                             {"phone", "0801"}, {"type", "warehouse"}, {"is_active", false}};
    // A location's unset address and phone become empty strings, whereas a supplier's unset phone
    // is null.
    location.address.reset();
    location.phone.reset();
    QTest::newRow("location without address or phone")
        << locationPushPayload(location)
        << QJsonObject{{"id", "loc-1"}, {"name", "Yaba"}, {"address", ""}, {"phone", ""}, {"type", "warehouse"},
                       {"is_active", false}};

    Position position;
    position.id = "pos-1";
    position.name = "Supervisor";
    // The comparison depends on the order of the permissions, because the compact text keeps array
    // elements in sequence.
    position.permissions = {"void_sale", "view_reports"};
    QTest::newRow("position") << positionPushPayload(position)
                              << QJsonObject{{"id", "pos-1"}, {"name", "Supervisor"},
                                             {"permissions", QJsonArray{"void_sale", "view_reports"}}};

    QTest::newRow("staff location") << staffLocationPayload(QString("loc-2")) << QJsonObject{{"location", "loc-2"}};
    // Clearing an assignment sends the key with an explicit null. An empty object would not say
    // that the location is to be removed. The position follows the same rule.
    QTest::newRow("staff location cleared") << staffLocationPayload(std::nullopt)
                                            << QJsonObject{{"location", QJsonValue()}};
    QTest::newRow("staff position cleared") << staffPositionPayload(std::nullopt)
                                            << QJsonObject{{"position", QJsonValue()}};
    QTest::newRow("staff deactivated") << staffActivePayload(false) << QJsonObject{{"is_active", false}};
    // The role goes out as text with an underscore, stock_controller, which differs from the
    // spelling of the constant in the code.
    QTest::newRow("staff role") << staffRolePayload(UserRole::stockController)
                                << QJsonObject{{"role", "stock_controller"}};
}

// Runs once for each row added by recordMaps_data. The text comparison covers keys, values and
// types in one step.
void TestPushPayloads::recordMaps()
{
    QFETCH(QJsonObject, sent);
    QFETCH(QJsonObject, expected);
    QCOMPARE(text(sent), text(expected));
    // Null values must be present, not left out.
    QCOMPARE(sent.keys(), expected.keys());
    // Holds for every row, including those whose record has a bizId and the settings row that asks
    // for biz_id by name. A new row is covered by this check without further work.
    QVERIFY(!sent.contains("biz_id"));
}

// Supplies main() with a QCoreApplication, so the test needs no display. The moc output is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestPushPayloads)
#include "tst_push_payloads.moc"
