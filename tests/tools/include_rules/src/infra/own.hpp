#include "own_beside.hpp"
#include <vector>
