#include "transfer/transfer_run.h"

namespace transfer {

// The transfer run is still to come; until then both directions end at once.
void run_upload() {}
void run_download() {}

}  // namespace transfer
