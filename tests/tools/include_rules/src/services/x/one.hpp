#include "services/y/two.hpp"
