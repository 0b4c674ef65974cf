#pragma once
// The rows and names the crash tests write, derived from a number so that a reader can tell a
// complete row from a damaged one.

#include <string>

#include "storage/results_store.h"

namespace keyvora::reliability {

/// The result record number `i` that the writer inserts.
storage::ResultRecord record_for(long long i);

/// The profile name number `i` that the writer saves; some are long, all hold non-ASCII text.
std::string profile_name_for(long long i);

/// The number `i` of a record_for(i) student name, or -1 for anything else.
long long record_number(const std::string& student);

}  // namespace keyvora::reliability
