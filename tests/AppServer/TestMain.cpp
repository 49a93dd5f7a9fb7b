// Entry of the application server's tests; with "--child <scenario>" it runs
// one child scenario instead (tests/support/fixtures/ChildScenarios.h).

#include "tests/support/fixtures/ChildScenarios.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (const auto child = Vantrel::Testing::ChildScenarioOf(argc, argv))
        return Vantrel::Testing::RunChildScenario(*child);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
