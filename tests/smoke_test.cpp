/*
 * Checks that an initialised context carries its magic and no current mode.
 */
#include "fixture.h"

namespace {

using testing_support::BoardTest;

TEST_F(BoardTest, InitialiseTagsTheContext) {
    MakeInitialised();
    EXPECT_EQ(context()->Magic, RUZIRU_CONTEXT_MAGIC);
    EXPECT_EQ(context()->CurrentModeIndex, RUZIRU_MODE_NONE);
}

}  // namespace
