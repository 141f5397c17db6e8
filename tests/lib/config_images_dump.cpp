// Prints the C++ twin's BRINDEXT.DAT images as "NAME: HEX" lines, for
// tests/lib/config_images.py --twin, which makes the same ones.
#include <stdio.h>

#include <string>

#include "tests/host/config_images.h"

namespace ci = config_images;

static void print(const char* name, const std::string& image)
{
    printf("%s: ", name);
    for (const char c : image) {
        printf("%02x", static_cast<unsigned char>(c));
    }
    printf("\n");
}

int main()
{
    print("defaults", ci::defaults());
    print("lettered", ci::lettered());
    print("every field", ci::table({ci::record("Name", "SEND %F", "RECV %f", 'Y', "NY", "YY")}));
    print("renamed C", ci::with_name(ci::lettered(), 2, "Changed"));
    print("slot A's send", ci::with_field(ci::defaults(), 0, ci::send, "XFER %B"));
    return 0;
}
