#include "app/b.hpp"
