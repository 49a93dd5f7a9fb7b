#include "Platform/Types/DurationText.h"

#include <gtest/gtest.h>

namespace Vantrel::Platform {
namespace {

TEST(DurationText, TheUnitAgreesWithTheNumberShown) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {1, "1 second"},
        {1.0, "1 second"},
        {0, "0 seconds"},
        {2, "2 seconds"},
        {30, "30 seconds"},
        {0.2, "0.2 seconds"},
        {2.5, "2.5 seconds"},
        {1.5, "1.5 seconds"},
        {2147483, "2147483 seconds"},  // the longest command time-out, not in exponent form
    };
    for (const auto& c : cases)
        EXPECT_EQ(DurationText::Seconds(c.seconds).toStdString(), c.text) << c.seconds;
}

}  // namespace
}  // namespace Vantrel::Platform
