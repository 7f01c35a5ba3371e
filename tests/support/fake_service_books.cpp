/*
 * Answers the calls of a fake service that touch several records at once: customer credit and
 * payments, invoices, uploaded pictures, returned goods and the history of stock batches. The
 * functions that return an optional give nullopt for a request they leave alone, while
 * withBatchEvents wraps another handler and adds to its result. All state lives in the
 * FakeService's collections and objects. A handler reads a list into a local copy, changes that
 * copy and puts it back with setCollection, so an early return before that step leaves the stored
 * list as it was.
 */
#include "support/fake_service_books.h"

#include "shared/utils/date_time.h"

#include <QJsonArray>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cstdlib>


namespace {

FakeService::Reply booked(int status, const QJsonValue &body)
{
    FakeService::Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

// The answer of the credit and payment calls, the same for a movement just booked and for one that
// was booked before.
FakeService::Reply ok()
{
    return booked(200, QJsonObject{{QStringLiteral("ok"), true}});
}

// Without braces the id can stand in an address as it is, as it does in the flyer's file name.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Empty parts are dropped, so slashes at either end don't shift the positions:
// "/api/inventory/i1/batches/" gives the four parts api, inventory, i1 and batches.
QStringList pathSegments(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Some of these paths are compared with request paths and also name the collections that hold the
// records, so their spelling, the closing slash included, has to stay the same in both uses.
const QString kCustomers = QStringLiteral("/api/messaging/customers/");
const QString kInvoices = QStringLiteral("/api/messaging/invoices/");
const QString kPayments = QStringLiteral("/api/messaging/payments/");
const QString kInventory = QStringLiteral("/api/inventory/");
const QString kDeviceReturns = QStringLiteral("/api/inventory/returns/");
const QString kProductReturns = QStringLiteral("/api/inventory/product-returns/");
const QString kMediaPrefix = QStringLiteral("/media/");

// The object of `list` whose "id" is `id`; null when there is none.
QJsonObject *withId(QList<QJsonObject> &list, const QString &id)
{
    // Going through the list by reference lets callers change the object in place. The pointer
    // leads into the caller's own list, so it must not be used after that list has grown or gone,
    // and a change made through it reaches the service only when the list is stored. With
    // duplicate ids the first one wins.
    for (QJsonObject &o : list) {
        if (o.value(QLatin1String("id")).toString() == id)
            return &o;
    }
    return nullptr;
}

// A missing key, or a value that isn't a JSON number, reads as 0; a number written as text is no
// exception.
double number(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toDouble();
}

// An invoice's state from what is paid of its total.
QString invoiceStatus(double total, double paid, bool voidedWhenNothingPaid)
{
    // With a total of 100, 100 paid gives "paid", 40 gives "partial" and 0 gives "unpaid". The
    // flag matters only when nothing is paid and the total is down to 0: "voided" if it is set,
    // otherwise "paid".
    if (paid >= total)
        return paid > 0 || !voidedWhenNothingPaid ? QStringLiteral("paid") : QStringLiteral("voided");
    return paid > 0 ? QStringLiteral("partial") : QStringLiteral("unpaid");
}

// The customer's balance moved by `change`, never below 0; the debt's
// start stays while something is owed.
void moveBalance(QJsonObject &customer, double change, const QString &now)
{
    // The old balance is needed twice: for the sum, and to tell a debt that goes on from one that
    // begins now.
    const double before = number(customer, "total_owed");
    // A balance of 30 moved by -50 ends at 0, not -20; the 20 too much is not kept as a credit for
    // later.
    const double after = std::max(before + change, 0.0);
    const QJsonValue since = customer.value(QLatin1String("debt_since"));
    QJsonValue debtSince(QJsonValue::Null);
    // A debt that goes from 0 to 40 starts now, and one that goes from 40 to 60 keeps its earlier
    // start if it has one. At 0 the start becomes null, so the next debt gets a new date.
    if (after > 0)
        debtSince = before > 0 && since.isString() ? since : QJsonValue(now);
    customer.insert(QStringLiteral("total_owed"), after);
    customer.insert(QStringLiteral("debt_since"), debtSince);
    customer.insert(QStringLiteral("updated_at"), now);
}

// --- a small PNG for the flyer the service makes ---

quint32 crc32Of(const QByteArray &data)
{
    // The table is built once, on the first call, and holds the checksum step for each of the 256
    // byte values.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            // Eight steps, one for each bit, starting from the lowest; the constant is the CRC-32
            // polynomial with its bits in that reversed order.
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The CRC that PNG uses starts with all bits set and is inverted at the end. Leaving out
    // either step gives a checksum that readers of the picture don't accept.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// PNG stores its numbers with the highest byte first, whatever the machine does: 480 becomes the
// bytes 00 00 01 E0.
void appendBigEndian(QByteArray &out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk;
    // The length counts the data alone, while the checksum covers the four letters of the type as
    // well. The closing IEND chunk therefore has length 0 but still a checksum over its name.
    appendBigEndian(chunk, quint32(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    chunk += typed;
    appendBigEndian(chunk, crc32Of(typed));
    return chunk;
}

// A square picture going from the brand's indigo at the top to amber at
// the bottom: the flyer's background without an AI painter.
QByteArray flyerPng()
{
    constexpr int side = 480;
    QByteArray pixels;
    // Each row takes one filter byte and three bytes per pixel: 1441 bytes, over 480 rows 691,680.
    pixels.reserve((side * 3 + 1) * side);
    for (int y = 0; y < side; ++y) {
        pixels.append('\0'); // no filter
        // Dividing by side - 1 makes t run from 0 in the first row to exactly 1 in the last, 479 /
        // 479.
        const double t = double(y) / (side - 1);
        const char r = char(0x1E + (0xF5 - 0x1E) * t);
        const char g = char(0x1B + (0x9E - 0x1B) * t);
        const char b = char(0x4B + (0x0B - 0x4B) * t);
        for (int x = 0; x < side; ++x)
            pixels.append(r).append(g).append(b);
    }
    // IHDR has a fixed size of 13 bytes: width and height with four bytes each, then five single
    // bytes. The last three of those stand for the standard compression, the standard filtering
    // and no interlacing.
    QByteArray header;
    appendBigEndian(header, side);
    appendBigEndian(header, side);
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0)); // 8-bit RGB
    QByteArray compressed = qCompress(pixels);
    compressed.remove(0, 4); // qCompress's length prefix; the rest is a zlib stream
    // The order is fixed by the format: the eight bytes of the signature, then IHDR as the first
    // chunk and IEND as the last.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", compressed)
        + pngChunk("IEND", QByteArray());
}

// The file of a multipart upload: its name, type and bytes.
struct UploadedFile
{
    // What a body without a file name or a content type keeps; the bytes then stay empty unless a
    // file part is found.
    QString name = QStringLiteral("upload.bin");
    QByteArray type = "application/octet-stream";
    QByteArray bytes;
};

// Finds the file by searching the text of the body instead of reading the boundary from the
// request's headers. It takes the first part that has a file name and expects that part to be the
// last one in the body.
UploadedFile uploadedFile(const QByteArray &body)
{
    UploadedFile file;
    const qsizetype at = body.indexOf("filename=\"");
    if (at < 0)
        return file;
    // 10 is the length of the text searched for, up to and including its opening quote.
    const qsizetype nameStart = at + 10;
    const qsizetype nameEnd = body.indexOf('"', nameStart);
    // An empty name, or one whose closing quote is missing, leaves the default name in place.
    if (nameEnd > nameStart)
        file.name = QString::fromUtf8(body.mid(nameStart, nameEnd - nameStart));
    // The blank line that ends the part's headers. Without it there is no telling where the data
    // begins, so the file is returned with its name but no bytes.
    const qsizetype headEnd = body.indexOf("\r\n\r\n", nameStart);
    if (headEnd < 0)
        return file;
    const QByteArray head = body.mid(nameStart, headEnd - nameStart);
    // The search runs on a lower-case copy because header names may be written in any case; the
    // positions are the same in both. Since the text starts at the file name, the type has to come
    // after it.
    const qsizetype typeAt = head.toLower().indexOf("content-type:");
    if (typeAt >= 0) {
        const qsizetype lineEnd = head.indexOf("\r\n", typeAt);
        // 13 is the length of "content-type:". When the type is the last header no line end
        // follows it in this stretch, and -1 then takes all that is left.
        file.type = head.mid(typeAt + 13, lineEnd < 0 ? -1 : lineEnd - typeAt - 13).trimmed();
    }
    // A picture sent as plain bytes is served as the picture its name says.
    if (file.type == "application/octet-stream") {
        const QString lower = file.name.toLower();
        if (lower.endsWith(QLatin1String(".png")))
            file.type = "image/png";
        else if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")))
            file.type = "image/jpeg";
    }
    // Searching from the end finds the closing boundary even if the file itself contains the same
    // four bytes. With the headers ending at 100 and the boundary found at 150, the data starts at
    // 104 and is 46 bytes long.
    const qsizetype dataEnd = body.lastIndexOf("\r\n--");
    file.bytes = body.mid(headEnd + 4, dataEnd > headEnd ? dataEnd - headEnd - 4 : -1);
    return file;
}

// The id and name of the staff member whose token made the call.
std::pair<QJsonValue, QJsonValue> actor(const FakeService &service, const std::optional<QString> &userId)
{
    // Both values are null together, when the call came without a user and when the user has no
    // account, so records can store them without a check.
    const auto who = userId ? service.account(*userId) : std::nullopt;
    if (!who)
        return {QJsonValue::Null, QJsonValue::Null};
    return {who->id, who->name};
}

} // namespace

namespace fakebooks {

// Looks for a stored picture first and draws the flyer only if there is none, so an uploaded file
// whose name begins with "flyer" is served as it was uploaded.
std::optional<FakeService::Reply> serveMedia(const FakeService &service, const FakeService::Request &request)
{
    if (!request.path.startsWith(kMediaPrefix) || (request.method != "GET" && request.method != "HEAD"))
        return std::nullopt;
    // An upload is stored under its plain name but its address is given out percent-encoded, so
    // "my%20shop.png" has to become "my shop.png" again before the look-up.
    const QString name = QUrl::fromPercentEncoding(request.path.mid(kMediaPrefix.size()).toUtf8());
    FakeService::Reply reply;
    const QJsonObject kept = service.object(kMediaPrefix + name);
    if (!kept.isEmpty()) {
        // The bytes are kept as base64 text because a JSON value can't hold raw bytes.
        reply.encoded = QByteArray::fromBase64(kept.value(QLatin1String("data")).toString().toLatin1());
    } else if (name.startsWith(QLatin1String("flyer"))) {
        reply.encoded = flyerPng();
    } else {
        return booked(404, QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not found.")}});
    }
    // A stored picture whose data gives no bytes counts as not found, too.
    if (reply.encoded.isEmpty())
        return booked(404, QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not found.")}});
    return reply;
}

// Refuses a write that would tie an already converted proforma to a different sale. A PATCH names
// the proforma as the third part of its path, a POST to the list names it in its body. Nullopt
// means there is no objection, not that the write was done.
std::optional<FakeService::Reply> refuseProformaConvertedAgain(const FakeService &service,
                                                              const FakeService::Request &request)
{
    const QString proformas = QStringLiteral("/api/proforma/");
    const QStringList segments = pathSegments(request.path);
    const bool patch = request.method == "PATCH" && segments.size() == 3 && request.path.startsWith(proformas);
    const bool post = request.method == "POST" && request.path == proformas;
    if (!patch && !post)
        return std::nullopt;
    const QJsonObject body = request.jsonObject();
    const QString id = patch ? segments.constLast() : body.value(QLatin1String("id")).toString();
    // The mark may come as true or as a number such as 1. False, 0, null, text and a missing value
    // all count as not converted.
    const auto flag = [](const QJsonValue &value) { return value.isBool() ? value.toBool() : value.toDouble() != 0; };
    if (id.isEmpty() || !flag(body.value(QLatin1String("converted"))))
        return std::nullopt;
    QList<QJsonObject> kept = service.collection(proformas);
    const QJsonObject *held = withId(kept, id);
    // Sending the same conversion again passes, because the sale is the same one. Only a different
    // sale, or one left out where the kept proforma has one, is refused.
    if (!held || !flag(held->value(QLatin1String("converted")))
        || held->value(QLatin1String("converted_sale_id")) == body.value(QLatin1String("converted_sale_id")))
        return std::nullopt;
    return booked(400, QJsonObject{{QStringLiteral("detail"), QStringLiteral("This proforma has already been converted.")}});
}

// Tries its calls one after the other and returns nullopt if none fits. The checks that lead to a
// 400 come before anything is stored, so a refused call changes nothing.
std::optional<FakeService::Reply> serveBooks(FakeService &service, const FakeService::Request &request,
                                             const std::optional<QString> &userId)
{
    // This has to come before the test for POST, because it looks at PATCH requests as well.
    if (auto refused = refuseProformaConvertedAgain(service, request))
        return refused;
    const QString &path = request.path;
    if (request.method != "POST")
        return std::nullopt;
    const QJsonObject body = request.jsonObject();
    const QStringList segments = pathSegments(path);
    const QString now = FakeService::now();

    // The images the service keeps and serves: what was uploaded under its
    // file name, and the flyer it makes.
    if (path == QLatin1String("/api/marketing/upload-image/")) {
        // The file name is the key, so two uploads with the same name share one entry. An upload
        // without bytes stores nothing, though it gets an address like the others.
        const UploadedFile file = uploadedFile(request.body);
        if (!file.bytes.isEmpty())
            service.setObject(kMediaPrefix + file.name,
                             QJsonObject{{QStringLiteral("content_type"), QString::fromLatin1(file.type)},
                                         {QStringLiteral("data"), QString::fromLatin1(file.bytes.toBase64())}});
        return booked(201, QJsonObject{{QStringLiteral("url"), service.baseUrl().toString() + kMediaPrefix
                                                                   + QString::fromLatin1(QUrl::toPercentEncoding(file.name))}});
    }
    // Nothing is stored here, only an address with a new id is made. serveMedia draws the picture
    // when that address is fetched, going by the "flyer" at the start of the name.
    if (path == QLatin1String("/api/marketing/generate-flyer/"))
        return booked(200, QJsonObject{{QStringLiteral("image_url"), service.baseUrl().toString() + kMediaPrefix
                                                                         + QStringLiteral("flyer-%1.png").arg(newId())},
                                       {QStringLiteral("ai_background"), false}});

    // A customer pushed again keeps what the push leaves out, among it the
    // balance the service keeps for it: the balance changes only through
    // the credit and payment calls.
    if (path == kCustomers && body.value(QLatin1String("id")).isString()) {
        QList<QJsonObject> customers = service.collection(kCustomers);
        // Null for a customer pushed for the first time. Otherwise it points into the list above,
        // which has to live until the two versions are merged.
        const QJsonObject *earlier = withId(customers, body.value(QLatin1String("id")).toString());
        QJsonObject kept = FakeService::keptWith(earlier, body);
        // The creation time is filled in only if neither the push nor the kept customer gave one,
        // while the time of the last change is always the service's own.
        if (!kept.value(QLatin1String("created_at")).isString())
            kept.insert(QStringLiteral("created_at"), now);
        kept.insert(QStringLiteral("updated_at"), now);
        service.addToCollection(kCustomers, kept);
        return booked(201, kept);
    }

    // /api/messaging/customers/<customer>/credit/ and .../payment/.
    const bool credit = segments.size() == 5 && path.startsWith(kCustomers) && segments.at(4) == QLatin1String("credit");
    // "/api/messaging/customers/c1/payment/" has five parts, with the customer's id at position 3
    // and the kind of movement at position 4.
    const bool payment = segments.size() == 5 && path.startsWith(kCustomers) && segments.at(4) == QLatin1String("payment");
    if (credit || payment) {
        // The id comes from the sender and is what makes a repeated push recognisable, so a
        // movement without one can't be booked.
        const QString id = body.value(QLatin1String("id")).toString();
        if (id.isEmpty())
            return booked(400, QJsonObject{{QStringLiteral("detail"), QStringLiteral("An id is required.")}});
        // A movement the service has already booked changes nothing again.
        const QString logPath = credit ? path : kPayments;
        // Credits are logged for each customer apart, under the path of the request, and payments
        // in one list for everybody. Looking here before the amount is checked matters: a payment
        // of 100 that settled its invoice would, when repeated, be more than the 0 still owed and
        // be refused instead of confirmed.
        QList<QJsonObject> log = service.collection(logPath);
        if (withId(log, id))
            return ok();
        const QString customerId = segments.at(3);
        const double amount = number(body, "amount");
        QList<QJsonObject> customers = service.collection(kCustomers);
        // Null for an unknown customer. The movement is still logged then, but no balance is
        // moved, and a credit opens or lowers no invoice.
        QJsonObject *customer = withId(customers, customerId);
        QList<QJsonObject> invoices = service.collection(kInvoices);
        if (credit) {
            // The log keeps the whole body, but the customer is taken from the path and the time
            // from the service, whatever the body says of them.
            QJsonObject entry = body;
            entry.insert(QStringLiteral("customer"), customerId);
            entry.insert(QStringLiteral("created_at"), now);
            log.append(entry);
            if (customer) {
                // The amount may be negative here: 120 adds a debt, -50 takes some of it back.
                moveBalance(*customer, amount, now);
                const QJsonValue saleId = body.value(QLatin1String("sale_id"));
                if (amount > 0) {
                    // New credit opens an invoice that shares the id of the credit. A credit of
                    // 120 raises the balance by 120 and gives an unpaid invoice with a total of
                    // 120.
                    invoices.append(QJsonObject{
                        {QStringLiteral("id"), id},
                        {QStringLiteral("customer"), customerId},
                        {QStringLiteral("customer_name"), customer->value(QLatin1String("name"))},
                        {QStringLiteral("sale_id"), saleId.isString() ? saleId : QJsonValue(QJsonValue::Null)},
                        {QStringLiteral("ref"), body.value(QLatin1String("sale_ref")).toString()},
                        {QStringLiteral("total"), amount},
                        {QStringLiteral("amount_paid"), 0},
                        {QStringLiteral("status"), QStringLiteral("unpaid")},
                        {QStringLiteral("created_at"), now},
                        {QStringLiteral("updated_at"), now}});
                } else if (amount < 0 && saleId.isString()) {
                    // Credit taken back for a sale lowers its open invoice,
                    // never below what was paid on it.
                    for (QJsonObject &invoice : invoices) {
                        // Voided invoices are passed over, and the first other one of the sale
                        // takes the whole reduction.
                        if (invoice.value(QLatin1String("sale_id")) != saleId
                            || invoice.value(QLatin1String("status")).toString() == QLatin1String("voided"))
                            continue;
                        const double paid = number(invoice, "amount_paid");
                        // With a total of 100 and 30 paid, -50 leaves 50 and "partial", while -80
                        // stops at the 30 already paid and gives "paid". If nothing was paid, -100
                        // leaves 0 and the invoice is voided.
                        const double total = std::max(number(invoice, "total") + amount, paid);
                        invoice.insert(QStringLiteral("total"), total);
                        invoice.insert(QStringLiteral("status"), invoiceStatus(total, paid, true));
                        invoice.insert(QStringLiteral("updated_at"), now);
                        break;
                    }
                }
            }
        } else {
            const auto [staffId, staffName] = actor(service, userId);
            const QJsonValue invoiceId = body.value(QLatin1String("invoice_id"));
            // A payment above what is still owed on its invoice (paid
            // meanwhile from another computer) is refused: nothing is booked.
            if (const QJsonObject *invoice = invoiceId.isString() ? withId(invoices, invoiceId.toString()) : nullptr) {
                const double owed = std::max(number(*invoice, "total") - number(*invoice, "amount_paid"), 0.0);
                // Half a cent of leeway takes up the rounding of sums kept as doubles: with 30.00
                // owed, 30.00 passes and 30.01 is refused. A payment without an invoice, or for
                // one the service doesn't know, isn't limited here.
                if (amount > owed + 0.005)
                    return booked(400, QJsonObject{{QStringLiteral("detail"),
                                                    QStringLiteral("This payment of %1 is more than the %2 still "
                                                                   "owed on this invoice.")
                                                        .arg(QString::number(amount, 'f', 2),
                                                             QString::number(owed, 'f', 2))}});
            }
            // Unlike a credit, a payment is logged field by field, so other fields of the body
            // don't reach the log.
            log.append(QJsonObject{
                {QStringLiteral("id"), id},
                {QStringLiteral("customer"), customerId},
                {QStringLiteral("invoice"), invoiceId.isString() ? invoiceId : QJsonValue(QJsonValue::Null)},
                {QStringLiteral("amount"), amount},
                {QStringLiteral("mode"), body.value(QLatin1String("mode")).toString(QStringLiteral("cash"))},
                // An empty note is no note, as the payment was recorded.
                {QStringLiteral("note"), body.value(QLatin1String("note")).toString().isEmpty()
                                             ? QJsonValue(QJsonValue::Null)
                                             : body.value(QLatin1String("note"))},
                {QStringLiteral("staff_id"), staffId},
                {QStringLiteral("staff_name"), staffName},
                // The time the payment was taken, when the push says it.
                {QStringLiteral("created_at"), body.value(QLatin1String("created_at")).isString()
                                                   ? body.value(QLatin1String("created_at"))
                                                   : QJsonValue(now)}});
            // The balance falls by the full amount, even where the invoice below takes a little
            // less because of its own limit.
            if (customer)
                moveBalance(*customer, -amount, now);
            if (QJsonObject *invoice = invoiceId.isString() ? withId(invoices, invoiceId.toString()) : nullptr) {
                const double total = number(*invoice, "total");
                // The paid sum stays between 0 and the total: 20 paid of 50 and a payment of
                // 30.004 give 50. The inner max keeps the upper limit from falling below the lower
                // one, which std::clamp doesn't allow.
                const double paid = std::clamp(number(*invoice, "amount_paid") + amount, 0.0, std::max(total, 0.0));
                invoice->insert(QStringLiteral("amount_paid"), paid);
                invoice->insert(QStringLiteral("status"), invoiceStatus(total, paid, false));
                invoice->insert(QStringLiteral("updated_at"), now);
            }
        }
        // Up to here only local copies were changed. Storing the log, the balances and the
        // invoices together at the end is what lets the refusal above leave all three untouched.
        service.setCollection(logPath, log);
        service.setCollection(kCustomers, customers);
        service.setCollection(kInvoices, invoices);
        return ok();
    }

    // A unit brought back: its status (and a swap's replacement), and the
    // return in the returns list with the service's own id.
    if (path == QLatin1String("/api/inventory/returns/process/")) {
        static const QHash<QString, QString> statusAfter{{QStringLiteral("refund"), QStringLiteral("returned")},
                                                         {QStringLiteral("swap"), QStringLiteral("swapped_out")},
                                                         {QStringLiteral("repair_hold"), QStringLiteral("in_repair")},
                                                         {QStringLiteral("exchange"), QStringLiteral("returned")}};
        const QString kind = body.value(QLatin1String("kind")).toString();
        // Checked before any unit is touched, since an unknown kind has no status to give it.
        if (!statusAfter.contains(kind))
            return booked(400, QJsonObject{{QStringLiteral("detail"), QStringLiteral("Unknown return kind.")}});
        const QString unitId = body.value(QLatin1String("original_unit")).toString();
        const QJsonValue replacementId = body.value(QLatin1String("replacement_unit"));
        // Filled while the original unit is changed, then used for the replacement and for the
        // return's record, so the original has to be handled first.
        QJsonValue saleId(QJsonValue::Null);
        QList<QJsonObject> items = service.collection(kInventory);
        // Units are nested inside their item, and Qt hands out arrays and objects as copies. The
        // changed unit therefore goes back into the array and the array back into the item, or the
        // change would be lost. The first unit with the id is changed; an id found nowhere changes
        // nothing.
        const auto changeUnit = [&](const QString &id, const std::function<void(QJsonObject &)> &change) {
            for (QJsonObject &item : items) {
                QJsonArray units = item.value(QLatin1String("units")).toArray();
                for (qsizetype i = 0; i < units.size(); ++i) {
                    QJsonObject unit = units.at(i).toObject();
                    if (unit.value(QLatin1String("id")).toString() != id)
                        continue;
                    change(unit);
                    unit.insert(QStringLiteral("updated_at"), now);
                    units.replace(i, unit);
                    item.insert(QStringLiteral("units"), units);
                    item.insert(QStringLiteral("updated_at"), now);
                    return;
                }
            }
        };
        changeUnit(unitId, [&](QJsonObject &unit) {
            for (const char *key : {"sale", "sale_id"}) {
                // "sale" is tried before "sale_id", and the first of them that holds text is kept.
                // If neither does, or the unit is unknown, the return is recorded without a sale.
                if (saleId.isNull() && unit.value(QLatin1String(key)).isString())
                    saleId = unit.value(QLatin1String(key));
            }
            unit.insert(QStringLiteral("status"), statusAfter.value(kind));
        });
        // The replacement takes over the sale of the unit it stands in for and counts as sold from
        // now on.
        if (kind == QLatin1String("swap") && replacementId.isString()) {
            changeUnit(replacementId.toString(), [&](QJsonObject &unit) {
                unit.insert(QStringLiteral("status"), QStringLiteral("sold"));
                unit.insert(QStringLiteral("sale"), saleId);
                unit.insert(QStringLiteral("sold_at"), now);
            });
        }
        const auto [staffId, staffName] = actor(service, userId);
        // What each kind keeps, as the returns log shows it.
        service.setCollection(kInventory, items);
        // Fields that don't belong to the kind are blanked whatever the body says: a swap has a
        // refund of 0, and a refund has no replacement unit and no exchange sale. The sender's own
        // id stays beside the new one as client_id.
        const QJsonObject kept{{QStringLiteral("id"), newId()},
                               {QStringLiteral("client_id"), body.value(QLatin1String("client_id"))},
                               {QStringLiteral("original_unit"), unitId},
                               {QStringLiteral("original_sale"), saleId},
                               {QStringLiteral("replacement_unit"),
                                kind == QLatin1String("swap") ? replacementId : QJsonValue(QJsonValue::Null)},
                               {QStringLiteral("kind"), kind},
                               {QStringLiteral("refund_amount"),
                                kind == QLatin1String("refund") ? number(body, "refund_amount") : 0.0},
                               {QStringLiteral("cost_reversed"), number(body, "cost_reversed")},
                               {QStringLiteral("exchange_sale"), kind == QLatin1String("exchange")
                                                                     ? body.value(QLatin1String("exchange_sale"))
                                                                     : QJsonValue(QJsonValue::Null)},
                               {QStringLiteral("reason"), body.value(QLatin1String("reason")).toString()},
                               {QStringLiteral("note"), body.value(QLatin1String("note")).toString()},
                               {QStringLiteral("staff_id"), staffId},
                               {QStringLiteral("staff_name"), staffName},
                               {QStringLiteral("created_at"), now}};
        service.addToCollection(kDeviceReturns, kept);
        return booked(201, kept);
    }
    // Goods by quantity brought back: kept in the product returns list (the
    // restocked goods reach the stock as the batch the application pushes).
    if (path == QLatin1String("/api/inventory/product-returns/process/")) {
        // Starts from all the body holds; the four fields set below then replace any of the same
        // name that were sent along.
        QJsonObject kept = body;
        const auto [staffId, staffName] = actor(service, userId);
        kept.insert(QStringLiteral("id"), newId());
        kept.insert(QStringLiteral("staff_id"), staffId);
        kept.insert(QStringLiteral("staff_name"), staffName);
        kept.insert(QStringLiteral("created_at"), now);
        service.addToCollection(kProductReturns, kept);
        return booked(201, kept);
    }
    return std::nullopt;
}

// Runs the given handler exactly once and learns what happened by comparing each batch's quantity
// before and after it. The handler needs to know nothing of events, but it must have stored its
// changes in the service by the time it returns.
FakeService::Reply withBatchEvents(FakeService &service, const FakeService::Request &request,
                                   const std::optional<QString> &userId, const std::function<FakeService::Reply()> &serve)
{
    const QStringList segments = pathSegments(request.path);
    // Having at least four parts is also what makes the look-ups at positions 2 and 3 below valid.
    if (request.method == "GET" || segments.size() < 4 || segments.at(0) != QLatin1String("api")
        || segments.at(1) != QLatin1String("inventory"))
        return serve();
    const QString last = segments.constLast();
    const bool pushed = request.method == "POST" && segments.size() == 4 && last == QLatin1String("batches");
    const bool deducted = request.method == "POST" && segments.size() == 4 && last == QLatin1String("deduct");
    const bool lost = request.method == "POST" && segments.size() == 4 && last == QLatin1String("record-loss");
    // A transfer's path is "/api/inventory/batches/b1/transfer/" and a correction's
    // "/api/inventory/batches/b1/", with the batch at position 3. The other calls have the item's
    // id at position 2, as in "/api/inventory/i1/deduct/".
    const bool moved = request.method == "POST" && segments.size() == 5 && segments.at(2) == QLatin1String("batches")
        && last == QLatin1String("transfer");
    const bool corrected = request.method == "PATCH" && segments.size() == 4 && segments.at(2) == QLatin1String("batches");
    if (!pushed && !deducted && !lost && !moved && !corrected)
        return serve();

    // Each of these calls changes the batches of one item only: the item
    // its path names, or the one holding the batch its path names. Only
    // that item is looked at, before and after, so a call costs the same
    // whatever the size of the stock.
    const auto batchesOf = [](const QJsonObject &item) { return item.value(QLatin1String("batches")).toArray(); };
    QString itemId;
    QHash<QString, qint64> before; // each of its batches' quantity before the call
    {
        // The block lets go of this copy of the stock before the handler runs; only the item's id
        // and its quantities are kept.
        const QList<QJsonObject> items = service.collection(kInventory);
        // Empty when the path names an item instead of a batch. The loop then goes by the item's
        // id and doesn't search the batches.
        const QString batchId = moved || corrected ? segments.at(3) : QString();
        for (const QJsonObject &item : items) {
            if (batchId.isEmpty() && item.value(QLatin1String("id")).toString() != segments.at(2))
                continue;
            const QJsonArray batches = batchesOf(item);
            const bool holds = batchId.isEmpty() || std::any_of(batches.begin(), batches.end(), [&](const QJsonValue &b) {
                                   return b.toObject().value(QLatin1String("id")).toString() == batchId;
                               });
            if (!holds)
                continue;
            itemId = item.value(QLatin1String("id")).toString();
            for (const QJsonValue &batch : batches)
                before.insert(batch.toObject().value(QLatin1String("id")).toString(),
                              batch.toObject().value(QLatin1String("qty")).toInteger());
            break;
        }
    }
    const FakeService::Reply reply = serve();
    // A failed call gets no events, and neither does one for which no item was found beforehand.
    if (reply.status < 200 || reply.status >= 300 || itemId.isEmpty())
        return reply;

    const QJsonObject body = request.jsonObject();
    const auto [staffId, staffName] = actor(service, userId);
    const QString now = FakeService::now();
    // A place that isn't text becomes null, so an empty QJsonValue stands for goods coming from or
    // going to no location. All events of one call carry the same time and staff member.
    const auto event = [&](const QString &kind, qint64 qty, const QJsonValue &from, const QJsonValue &to,
                           const QString &note) {
        return QJsonObject{{QStringLiteral("id"), newId()},
                           {QStringLiteral("kind"), kind},
                           {QStringLiteral("qty"), qty},
                           {QStringLiteral("from_location"), from.isString() ? from : QJsonValue(QJsonValue::Null)},
                           {QStringLiteral("to_location"), to.isString() ? to : QJsonValue(QJsonValue::Null)},
                           {QStringLiteral("note"), note},
                           {QStringLiteral("staff_id"), staffId},
                           {QStringLiteral("staff_name"), staffName},
                           {QStringLiteral("created_at"), now}};
    };
    QString lossKind;
    QString lossNote;
    if (lost) {
        const QString reason = body.value(QLatin1String("reason")).toString();
        const QString note = body.value(QLatin1String("note")).toString();
        // "Damaged" in any case gives "damaged"; any other reason, such as "expired", gives
        // "written_off". The reason itself stays readable in the note, followed by the sender's
        // own note if there is one.
        lossKind = reason.compare(QLatin1String("damaged"), Qt::CaseInsensitive) == 0 ? QStringLiteral("damaged")
                                                                                       : QStringLiteral("written_off");
        lossNote = note.isEmpty() ? reason : reason + QStringLiteral(" — ") + note;
    }
    // The stock is read again because the handler has changed it since the first look. The item is
    // searched by id, as a position or pointer from before would say nothing about this list.
    QList<QJsonObject> items = service.collection(kInventory);
    QJsonObject *item = withId(items, itemId);
    if (!item)
        return reply;
    QJsonArray batches = batchesOf(*item);
    bool changed = false;
    for (qsizetype i = 0; i < batches.size(); ++i) {
        QJsonObject batch = batches.at(i).toObject();
        const QString id = batch.value(QLatin1String("id")).toString();
        const qint64 qty = batch.value(QLatin1String("qty")).toInteger();
        const QJsonValue location = batch.value(QLatin1String("location"));
        QJsonObject happened;
        // The keys of the earlier quantities tell old batches from new ones, so a batch that held
        // 0 before still counts as old.
        if (!before.contains(id)) {
            // A new batch: received, unless the service made it as the
            // target of a transfer (the source's event tells the move).
            if (pushed && id == body.value(QLatin1String("id")).toString()) {
                const QString supplier = body.value(QLatin1String("supplier_name")).toString();
                happened = event(QStringLiteral("received"), qty, QJsonValue(), location,
                                 supplier.isEmpty() ? QString() : QStringLiteral("Received from ") + supplier);
            }
        } else if (const qint64 was = before.value(id); qty != was) {
            // A correction may go up or down, so the event holds the size of the change and the
            // note both figures: from 12 to 9 gives 3. The other calls count only a loss: a
            // transfer of 5 that takes one batch from 10 to 5 and another from 2 to 7 is told
            // once, on the first. A known batch pushed again with another quantity gets no event.
            if (corrected)
                happened = event(QStringLiteral("adjusted"), std::llabs(was - qty), location, QJsonValue(),
                                 QStringLiteral("Batch quantity: %1 → %2").arg(was).arg(qty));
            else if (qty < was && deducted)
                happened = event(body.value(QLatin1String("kind")).toString(QStringLiteral("sold")), was - qty,
                                 location, QJsonValue(), body.value(QLatin1String("note")).toString());
            else if (qty < was && lost)
                happened = event(lossKind, was - qty, location, QJsonValue(), lossNote);
            else if (qty < was && moved)
                happened = event(QStringLiteral("transferred"), was - qty, location,
                                 body.value(QLatin1String("to_location_id")),
                                 body.value(QLatin1String("note")).toString());
        }
        if (happened.isEmpty())
            continue;
        // New events go to the end, so the list keeps the order in which things happened.
        QJsonArray events = batch.value(QLatin1String("events")).toArray();
        events.append(happened);
        batch.insert(QStringLiteral("events"), events);
        batches.replace(i, batch);
        changed = true;
    }
    // The stock is written back only if an event was added.
    if (changed) {
        item->insert(QStringLiteral("batches"), batches);
        service.setCollection(kInventory, items);
    }
    // The handler's answer goes out unchanged. It was made before the events were added, so it
    // doesn't reflect them.
    return reply;
}

} // namespace fakebooks
