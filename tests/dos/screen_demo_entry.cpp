/*
 * Runs screen_demo, which exits with 0, or 3 when dos_resize fails.
 */
#include "tests/dos/screen_demo.h"

extern "C" void app_start()
{
    screen_demo();
}
