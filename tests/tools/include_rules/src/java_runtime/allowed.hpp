#include "services/game/b.hpp"
