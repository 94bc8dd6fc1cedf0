// Items that share one allowance, planned on threads, get the plans that one
// thread going item after item would give them: checked against that walk,
// for allowances that run out early, late, exactly and never.

#include "engine/common/shares.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace divevavavozo {
namespace {

// An item is a list of steps, each accepted while the running total stays
// within the allowance, and some words it takes unchecked after them, as a
// block's stubs are.
struct Item {
    std::vector<std::size_t> Steps;
    std::size_t Unchecked = 0;
};

// Which steps were accepted, as a string of 1 and 0.
AllowedPlan<std::string> PlanItem(const Item& item, std::size_t allowance)
{
    AllowedPlan<std::string> planned;
    std::size_t total = 0;
    for (const auto step : item.Steps) {
        const bool accepted = total + step <= allowance;
        planned.Plan += accepted ? '1' : '0';
        if (accepted) {
            total += step;
            planned.Needed = total;
        }
    }
    planned.Uses = total + (total > 0 ? item.Unchecked : 0);
    return planned;
}

// Step sizes that vary from item to item, so that a large step is refused
// while small ones after it still fit.
std::vector<Item> Items(std::size_t count)
{
    std::vector<Item> items(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t size = i % 7 == 3 ? 40 : 1 + i % 5;
        items[i].Steps = {size, i % 3 == 0 ? 2u : 9u};
        items[i].Unchecked = i % 4;
    }
    return items;
}

struct AllowanceCase {
    const char* Name;
    std::size_t Allowance;
};

void PrintTo(const AllowanceCase& c, std::ostream* out)
{
    *out << c.Name;
}

class SharedAllowance : public ::testing::TestWithParam<AllowanceCase> {};

TEST_P(SharedAllowance, GivesThePlansOfOneThreadInOrder)
{
    const std::vector<Item> items = Items(5000);
    std::size_t left = GetParam().Allowance;
    std::vector<std::string> expected;
    for (const auto& item : items) {
        const auto planned = PlanItem(item, left);
        expected.push_back(planned.Plan);
        left -= std::min(left, planned.Uses);
    }
    for (const std::size_t threads : {1, 3, 8}) {
        std::size_t allowance = GetParam().Allowance;
        std::vector<std::string> plans(items.size());
        PlanWithinAllowance(
            items.size(), threads, allowance, [] { return std::string("a worker of its own"); },
            [&](std::string& worker, std::size_t i, std::size_t allowed) {
                EXPECT_EQ(worker, "a worker of its own");
                return PlanItem(items[i], allowed);
            },
            [&](std::size_t i, std::string plan) {
                EXPECT_TRUE(plans[i].empty()) << "item " << i << " taken twice";
                plans[i] = std::move(plan);
            });
        EXPECT_EQ(allowance, left) << threads << " threads";
        EXPECT_TRUE(plans == expected) << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(Allowances, SharedAllowance,
                         ::testing::Values(AllowanceCase{"None", 0}, AllowanceCase{"OneStep", 1},
                                           AllowanceCase{"SpentInTheFirstShare", 900},
                                           AllowanceCase{"SpentHalfWay", 45'000},
                                           AllowanceCase{"NeverSpent", 1'000'000}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace divevavavozo
