#pragma once
// A small data set for runs of the real program: a control file naming set
// 5 (raw data file ABCDE005.raw, times file times005.dat), two blocks of one
// value row each, and the times records they give.
#include <string>

namespace test_support {

inline const std::string control_file = "ABCxyzDE\n5\n";
inline const std::string lead_record = "QOR raw data, set 5\n";
inline const std::string two_blocks =
    "   3   11   12    4   86    9   30    5\n"
    "   1    2    3    4    1    6    7    8\n"
    "   0.0 1.0 2.0 3.0 4.0\n"
    "   1    0    0    4  123    7    8    9\n"
    "   1    2    3    4    1    6    7    8\n"
    "   5.0 6.0 7.0 8.0 9.0\n";
inline const std::string two_records = "3 04 086 09 30 05\r\n1 04 123 07 08 09\r\n";

}  // namespace test_support
