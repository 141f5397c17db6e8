// Where the DOS start-up code hands over, once .bss and the stack are set.
// Test programs for DOS link their own app_start instead of this one.
#include "app/startup.h"

extern "C" void app_start()
{
    app::start();
}
