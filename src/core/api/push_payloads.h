#pragma once

#include <QJsonObject>

struct Employee;
struct Payslip;
struct ProformaInvoice;
struct Waybill;

// The maps that employees, payslips, proforma invoices and waybills are
// pushed with. The store operation's first push and the retry queue build
// them here, so both send the same keys. Unlike the row forms, flags go out
// as JSON true/false, the lines as their own maps, and no map carries the
// business id.

QJsonObject employeePushPayload(const Employee &employee);
QJsonObject payslipPushPayload(const Payslip &payslip);
QJsonObject proformaPushPayload(const ProformaInvoice &proforma);
// The direct push of a newly issued waybill; the retry queue sends a shorter
// map of its own.
QJsonObject waybillPushPayload(const Waybill &waybill);
