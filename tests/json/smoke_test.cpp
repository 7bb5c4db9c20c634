/*
 * Reads a two-member object into a small record and checks that it succeeds with the right id.
 */
#include <gtest/gtest.h>
#include "json/record.hpp"
struct Mv { std::string id; std::optional<std::uint32_t> n; static constexpr std::string_view json_name="Mv";
 static constexpr auto json_fields(){ return std::tuple{json::field("id",&Mv::id), json::field("n",&Mv::n)}; } };
TEST(JsonSmoke, Reads){ auto r=json::read<Mv>("{\"id\":\"a\",\"n\":3}"); ASSERT_TRUE(r) << r.error(); EXPECT_EQ(r->id,"a"); }
