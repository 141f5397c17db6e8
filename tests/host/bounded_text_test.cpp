// BoundedText: a text built in a fixed buffer never outgrows its capacity,
// and a put that does not fit leaves the buffer as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/bounded_text.h"

namespace {

TEST(BoundedText, PutWritesAllOrNothingWithinTheCapacity)
{
    struct Case {
        const char* what;
        uint16_t at;
        const char* put;
        bool fits;
        const char* after;  // the buffer's text afterwards
    };
    // Capacity 8 in a buffer of 12: "ABCD" stands there, marks behind it.
    const Case cases[] = {
        {"appended up to the capacity", 4, "EFGH", true, "ABCDEFGH"},
        {"one character past it", 4, "EFGHI", false, "ABCD"},
        {"in place of the tail", 2, "xy", true, "ABxy"},
        {"at the capacity, empty", 8, "", true, "ABCD"},
        {"past the capacity", 9, "", false, "ABCD"},
        {"from the start, too long", 0, "123456789", false, "ABCD"},
    };
    for (const Case& c : cases) {
        char buffer[12];
        memset(buffer, '#', sizeof buffer);
        memcpy(buffer, "ABCD", 5);
        EXPECT_EQ(text::BoundedText<8>::put(buffer, c.at, c.put), c.fits) << c.what;
        EXPECT_EQ(std::string(buffer), c.after) << c.what;
        // Nothing is written past the capacity and its NUL.
        EXPECT_EQ(std::string(buffer + 9, 3), "###") << c.what;
    }
}

TEST(BoundedText, AppendStopsAtTheCapacityAndSaysSo)
{
    char buffer[5];
    memset(buffer, '#', sizeof buffer);
    text::BoundedText<3> line(buffer);
    EXPECT_TRUE(line.append('a'));
    EXPECT_TRUE(line.append('b'));
    EXPECT_TRUE(line.append('c'));
    EXPECT_FALSE(line.overflowed());
    EXPECT_FALSE(line.append('d'));
    EXPECT_TRUE(line.overflowed());
    EXPECT_FALSE(line.append('e'));
    EXPECT_EQ(line.size(), 3u);
    line.terminate();
    EXPECT_EQ(std::string(buffer), "abc");
    EXPECT_EQ(buffer[4], '#');
}

}  // namespace
