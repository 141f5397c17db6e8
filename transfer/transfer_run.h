// Transfer mode: /U sends with a protocol's send command, /D receives.
#pragma once

namespace transfer {

void run_upload();
void run_download();

}  // namespace transfer
