#include "shell/bridge/answer_batch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace velto {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::SizeIs;

// A batch that would outgrow its bound starts a new one, and an answer larger than the bound
// goes as it is: nothing is lost, split or reordered on the way.
TEST(AnswerBatches, LongRunsSplitAtTheBoundInOrderAndALargeAnswerGoesAlone) {
    AnswerBatches batches;
    const std::string half(kAnswerBatchBytes / 2, 'a');
    const std::string large(kAnswerBatchBytes + 1, 'b');
    EXPECT_TRUE(batches.hold("main", 1, "x(1)"));
    EXPECT_FALSE(batches.hold("main", 1, half));
    EXPECT_FALSE(batches.hold("main", 1, half));
    EXPECT_FALSE(batches.hold("main", 1, large));
    EXPECT_FALSE(batches.hold("main", 1, "x(2)"));

    const auto taken = batches.take_all();
    ASSERT_THAT(taken, SizeIs(1));
    const auto& scripts = taken.front().second;
    ASSERT_THAT(scripts, SizeIs(4));
    EXPECT_THAT(scripts[0].script, HasSubstr("x(1)"));
    EXPECT_LE(scripts[0].script.size(), kAnswerBatchBytes + 64);
    EXPECT_EQ(scripts[1].script, half);  // alone, as it was
    EXPECT_EQ(scripts[2].script, large);
    EXPECT_EQ(scripts[3].script, "x(2)");
    // The next answer after a flush asks for the next flush.
    EXPECT_TRUE(batches.hold("main", 1, "x(3)"));
}

}  // namespace
}  // namespace velto
