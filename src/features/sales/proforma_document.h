#pragma once

// The proforma invoice as a document: for now its text (customer, dates,
// validity, lines, subtotal, discount, tax, total, ref, business details),
// shown in the report preview.

#include <QString>

struct Business;
struct ProformaInvoice;

QString proformaDocumentText(const Business &business, const ProformaInvoice &proforma);
