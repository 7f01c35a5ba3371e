#pragma once

#include "support/fake_service.h"

#include <functional>
#include <optional>

// What the development service books from the application's calls into the
// lists it serves, as the service does, so that a second computer that
// pulls or restores reads what the first one recorded:
// - "/api/messaging/customers/<id>/credit/" moves the customer's
//   "total_owed" (never below 0) and "debt_since", opens an invoice (its id
//   the credit's) for a positive amount, and for a negative one with a
//   "sale_id" lowers that sale's open invoice (never below what was paid);
// - ".../payment/" joins "/api/messaging/payments/" (with the staff member
//   whose token sent it), lowers the balance and adds to the invoice it
//   names; one above what is still owed on that invoice is refused (400,
//   with a "detail" sentence) and books nothing; credits and payments are
//   booked once per id;
// - "/api/inventory/returns/process/" sets the unit's status ("returned",
//   "swapped_out", "in_repair"), sells a swap's replacement on the same
//   sale and joins "/api/inventory/returns/" with an id of its own (the
//   id the application made it with kept as "client_id");
//   ".../product-returns/process/" joins "/api/inventory/product-returns/"
//   the same way; both answer with the return as kept;
// - each stock call under "/api/inventory/" keeps its event in the
//   "events" of every batch it changed: a new batch "received", a
//   deduction its "kind" ("sold", "adjusted", "transferred") with its note,
//   a loss "damaged" (reason "Damaged") or "written_off", a move
//   "transferred" on its source batch, a PATCH that changes a quantity
//   "adjusted" ("Batch quantity: a → b");
// - a proforma it holds converted is not converted again into another sale
//   (a PATCH or a push with "converted" and another "converted_sale_id"):
//   refused (400, with a "detail" sentence);
// - an uploaded image is kept (among the kept objects, under
//   "/media/<name>") and served at the address the upload answers; a flyer
//   is made as a picture; "/media/" answers without a token.
namespace fakebooks {

std::optional<FakeService::Reply> serveMedia(const FakeService &service, const FakeService::Request &request);
std::optional<FakeService::Reply> serveBooks(FakeService &service, const FakeService::Request &request,
                                             const std::optional<QString> &userId);
// Answers with `serve` and keeps the events of the stock call it answered.
FakeService::Reply withBatchEvents(FakeService &service, const FakeService::Request &request,
                                   const std::optional<QString> &userId, const std::function<FakeService::Reply()> &serve);

} // namespace fakebooks
