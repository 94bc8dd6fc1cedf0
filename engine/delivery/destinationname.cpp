/*
 * Turns a chosen path into the path to write and a short name, both judged by the part after the
 * last slash or backslash.
 */
#include "engine/delivery/destinationname.h"

namespace divevavavozo {

namespace {

std::string_view FileNameOf(std::string_view path)
{
    const auto slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string BaseNameOf(std::string_view path)
{
    if (path.empty())
        return "test";
    const std::string_view fileName = FileNameOf(path);
    return std::string(fileName.substr(0, fileName.find('.')));
}

DestinationName NameDestination(std::string_view chosenPath)
{
    if (chosenPath.empty())
        return {"", "test"};
    DestinationName name{std::string(chosenPath), BaseNameOf(chosenPath)};
    // Only the file name is searched, so "v1.2/prog" still becomes "v1.2/prog.bas".
    if (FileNameOf(chosenPath).find('.') == std::string_view::npos)
        name.DestinationPath += ".bas";
    return name;
}

} // namespace divevavavozo
