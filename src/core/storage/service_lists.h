#pragma once

// The service's lists that this computer reads back, one line each: where
// the list is, how its objects become rows, and what the pull of recent
// changes and the restore of a whole business do with it. The pull and the
// restore both read this table; neither names a list of its own.

#include "core/api/api_client.h"
#include "core/storage/remote_rows.h"

#include <span>

namespace service_lists {

// How the pull reads a list.
enum class Pull {
    No,           // never: only a restore reads it
    Since,        // the changes since the last complete pull
    Whole,        // whole, every pull (the service takes no "since" for it)
    WholeEveryFew // whole, every kWholeEveryFewPulls-th pull (a list that grows all year)
};

// The pull reads the lists marked WholeEveryFew at its first run, then at
// every third: with a pull every 15 seconds, what another computer changed
// in them arrives within 45 seconds.
constexpr int kWholeEveryFewPulls = 3;

struct ServiceList
{
    const char *kind;  // the pull's name for it, in its failure lines and its memory of stored lists
    const char *label; // how the user calls these records (a restore's lists left out)
    const char *path;
    ApiClient::ListRead::Shape shape;
    // Its objects as rows; none for the staff and the settings, which the
    // store merges as they come.
    remote_rows::ListMapper map;
    const char *table; // the table its objects become rows of (the first of them)
    Pull pull;
    // Read by the restore (which reads the staff and the settings first, on
    // their own, and the customers' lists not at all: the pull after it
    // brings them).
    bool restored;
    // The largest lists: the restore writes them a part at a time.
    bool restoredInParts = false;
    // A production run names its finished item as the file stores it.
    bool namesFinishedItem = false;
    // Rows removed at the service leave the list: a row of the business
    // that is held here as synced, waits for nothing and is left out of two
    // whole reads of the list in a row (each of whose objects was read) is
    // removed here too.
    bool removedWhenUnlisted = false;
};

// Every list, in the order the pull reads them; the restore reads those it
// restores in the same order.
std::span<const ServiceList> all();

} // namespace service_lists
