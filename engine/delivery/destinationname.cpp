#include "engine/delivery/destinationname.h"

namespace divevavavozo {

DestinationName NameDestination(std::string_view chosenPath)
{
    if (chosenPath.empty())
        return {"", "test"};
    const auto slash = chosenPath.find_last_of("\\/");
    const std::string_view fileName = slash == std::string_view::npos ? chosenPath : chosenPath.substr(slash + 1);
    const auto dot = fileName.find('.');
    DestinationName name{std::string(chosenPath), std::string(fileName.substr(0, dot))};
    if (dot == std::string_view::npos)
        name.DestinationPath += ".bas";
    return name;
}

} // namespace divevavavozo
