#include "services/x/one.hpp"
