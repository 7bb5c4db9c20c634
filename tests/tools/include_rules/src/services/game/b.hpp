#include "services/game/a/a.hpp"
