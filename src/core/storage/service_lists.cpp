/*
 * Holds one constant table that ties the service's lists to local tables, and hands it out
 * read-only through one function. A row joins the path to ask, the shape of the answer, the mapper
 * that turns its objects into rows, and the flags that steer the pull and the restore. Nothing
 * here fetches or stores; the readers walk the rows and act on them. Position carries meaning
 * twice: the order of the rows is the order of reading, and the values in a row are matched to the
 * fields of ServiceList by place, not by name.
 */
#include "core/storage/service_lists.h"

namespace service_lists {

namespace {

using Shape = ApiClient::ListRead::Shape;
using namespace remote_rows;

// The lists that change all day come since the last complete pull; the
// others come whole. Those the service gives only whole and that grow all
// year (day lines, payslips, production runs, proformas, returns, waybills)
// are read every few pulls; the activity log only by a restore.
const ServiceList kLists[] = {
    // kind, label, path, shape, map, table, pull, restored, in parts, names the finished item, removed when unlisted
    {"sales", "sales", "/api/sales/", Shape::Pages, &oneRow<sale>, "sales", Pull::Since, true, true},
    {"inventory", "stock", "/api/inventory/", Shape::Pages, &inventoryItem, "inventory", Pull::Whole, true},
    {"inventory_categories", "categories", "/api/inventory/categories/", Shape::Pages, &oneRow<inventoryCategory>,
     "inventory_categories", Pull::Whole, true},
    {"inventory_units", "unit types", "/api/inventory/unit-types/", Shape::Pages, &oneRow<inventoryUnit>,
     "inventory_units", Pull::Whole, true},
    {"staff", "staff", "/api/staff/members/", Shape::ObjectList, nullptr, "users", Pull::Whole, false},
    {"settings", "settings", "/api/business/settings/", Shape::Object, nullptr, "pos_settings", Pull::Whole, false},
    {"locations", "locations", "/api/staff/locations/", Shape::Pages, &oneRow<location>, "locations", Pull::Whole,
     true},
    {"positions", "positions", "/api/staff/positions/", Shape::Pages, &oneRow<position>, "positions", Pull::Whole,
     true},
    {"income", "income", "/api/finance/income/", Shape::Pages, &oneRow<income>, "income", Pull::Since, true, true},
    {"expenses", "expenses", "/api/finance/expenses/", Shape::Pages, &oneRow<expense>, "expenses", Pull::Since, true,
     true},
    {"pos_transactions", "agent transactions", "/api/pos/", Shape::Pages, &oneRow<posTransaction>,
     "pos_transactions", Pull::Since, true, true},
    {"customers", "customers", "/api/messaging/customers/", Shape::Pages, &oneRow<customer>, "customers",
     Pull::Since, false},
    {"invoices", "invoices", "/api/messaging/invoices/", Shape::Pages, &oneRow<invoice>, "invoices", Pull::Since,
     false},
    {"customer_payments", "customer payments", "/api/messaging/payments/", Shape::Pages, &oneRow<customerPayment>,
     "customer_payments", Pull::Since, false},
    {"services", "services", "/api/inventory/services/", Shape::Pages, &oneRow<service>, "services", Pull::Whole,
     true},
    {"combos", "combos", "/api/restaurant/combos/", Shape::Pages, &oneRow<combo>, "combos", Pull::Whole, true, false,
     false, true},
    {"dish_recipes", "recipes", "/api/restaurant/dish-recipes/", Shape::Pages, &oneRow<dishRecipe>, "dish_recipes",
     Pull::Whole, true},
    {"suppliers", "suppliers", "/api/finance/suppliers/", Shape::Pages, &oneRow<supplier>, "suppliers", Pull::Whole,
     true, false, false, true},
    {"employees", "employees", "/api/payroll/employees/", Shape::Pages, &oneRow<employee>, "employees", Pull::Whole,
     true},
    {"students", "students", "/api/students/", Shape::Pages, &oneRow<student>, "students", Pull::Whole, true, false,
     false, true},
    {"debtors", "debtors", "/api/credit/", Shape::Pages, &oneRow<debtor>, "debtors", Pull::Whole, true},
    {"restaurant_day_lines", "day lines", "/api/restaurant/day-lines/", Shape::Pages, &oneRow<dayLine>,
     "restaurant_day_lines", Pull::WholeEveryFew, true},
    {"payslips", "payslips", "/api/payroll/payslips/", Shape::Pages, &oneRow<payslip>, "payslips",
     Pull::WholeEveryFew, true},
    {"production_batches", "production runs", "/api/production/batches/", Shape::Pages, &oneRow<productionBatch>,
     "production_batches", Pull::WholeEveryFew, true, false, true, true},
    {"proforma_invoices", "proforma invoices", "/api/proforma/", Shape::Pages, &oneRow<proforma>,
     "proforma_invoices", Pull::WholeEveryFew, true},
    {"device_returns", "device returns", "/api/inventory/returns/", Shape::Pages, &oneRow<deviceReturn>,
     "device_returns", Pull::WholeEveryFew, true},
    {"product_returns", "product returns", "/api/inventory/product-returns/", Shape::Pages,
     &oneRow<productReturn>, "product_returns", Pull::WholeEveryFew, true},
    {"waybills", "waybills", "/api/inventory/waybills/", Shape::Pages, &oneRow<waybill>, "waybills",
     Pull::WholeEveryFew, true},
    {"audit_log", "activity log", "/api/audit/", Shape::Pages, &oneRow<auditEntry>, "audit_log", Pull::No, true,
     true},
};

} // namespace

// Gives a view, not a copy: the array is constant and lives as long as the program, so a caller
// may keep the span or a pointer to one of its rows. Before calling a row's map a reader has to
// check it, since the staff and settings rows hold null there. The activity log is marked
// Pull::No, so a pull that walks the whole span has to pass over it.
std::span<const ServiceList> all()
{
    // The span takes its length from the array, so a row added to the table is counted without
    // another edit. A row may stop after its eighth value, restored; the three flags after it then
    // stay false. The combos row ends in true, false, false, true: restored, not in parts, no
    // finished item named, removed when unlisted.
    return kLists;
}

} // namespace service_lists
