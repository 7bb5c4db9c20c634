#include "json/x.hpp"
