#pragma once
// Libraries named only by Maven coordinates: older version descriptions and the profiles that
// loader installers write carry no `downloads`, just a name (and perhaps a repository `url` and a
// `natives` map). Their jars lie where Maven puts them.
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.hpp"
#include "services/game/version_types/library.hpp"

namespace services::game::library_coordinates {

// group/with/dots/artifact/version/artifact-version[-classifier].jar for
// group:artifact:version[:classifier] (a fourth piece of the name is its classifier and wins
// over `classifier`); "<coordinate>.jar" with fewer than three pieces. Not checked: join it
// with `app::paths::join_inside` before it touches the disk.
std::string maven_path(std::string_view coordinate, std::string_view classifier = {});

// The repository base of a library: its `url` (without trailing "/") when not blank, else the
// game's library host.
std::string repository_base(const version_types::Library& library);

// Gives each library without `downloads` the jars its coordinates name: its own jar, or, when
// it has a `natives` map, the classifier jar of every text entry ("${arch}" filled for the host)
// instead (such libraries ship native code only). SHA-1 sums stay unknown.
void complete_coordinate_libraries(std::vector<version_types::Library>& libraries,
                                   const platform::Host& host = platform::host());

}  // namespace services::game::library_coordinates
