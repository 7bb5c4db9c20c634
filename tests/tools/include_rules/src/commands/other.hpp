#include "shell/window.hpp"
