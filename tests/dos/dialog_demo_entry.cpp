/*
 * Passes control to dialog_demo, which sets the exit code through dos_terminate.
 */
#include "tests/dos/dialog_demo.h"

extern "C" void app_start()
{
    dialog_demo();
}
