/*
 * Builds the stamp line from a base name and a date, with the month as three letters.
 */
#include "engine/text/stampline.h"

#include <cstdio>

namespace divevavavozo {

namespace {

std::string_view MonthName(int month)
{
    constexpr std::string_view names = "xxJanFebMarAprMayJunJulAugSepOctNovDec";
    if (month < 1 || month > 12)
        return "xxx";
    // The two leading x shift the table: March starts at 3 * 3 - 1 = 8.
    return names.substr(static_cast<std::size_t>(3 * month - 1), 3);
}

} // namespace

std::string StampLine(std::string_view baseName, const DateTime& when)
{
    char date[64];
    // The precision in %.3s ends the month, as its view has no terminator after three letters.
    std::snprintf(date, sizeof date, "%02d-%.3s-%04d  %02d:%02d:%02d", when.Day, MonthName(when.Month).data(),
                  when.Year, when.Hour, when.Minute, when.Second);
    std::string line = "'  File ";
    line += baseName;
    line += ".bas  written ";
    line += date;
    return line;
}

} // namespace divevavavozo
