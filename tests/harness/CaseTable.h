#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// The base of every row of a parameterised test's table: the row's name, which
// names the sub-test in listings and reports in place of its bytes.
//
//   struct MoveCase : NamedCase { SDL_Keycode key; Vec3 eye; };
//   INSTANTIATE_TEST_SUITE_P(Keys, MoveKeys, ::testing::ValuesIn(kMoveCases), CaseName());
//
// The name must be a valid identifier of letters and digits.
struct NamedCase {
    const char* name;
};

// GoogleTest prints a parameter through operator<< when one is found.
inline std::ostream& operator<<(std::ostream& out, const NamedCase& row) {
    return out << row.name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for tables of NamedCase rows.
struct CaseName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return info.param.name;
    }
};
