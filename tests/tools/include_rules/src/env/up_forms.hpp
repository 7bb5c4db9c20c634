// Both name a header of the layer above, as "infra/table.hpp" would.
#include <infra/table.hpp>

#include "../infra/table.hpp"
