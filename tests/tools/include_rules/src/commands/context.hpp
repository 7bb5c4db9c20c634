#include "shell/app_handle.hpp"
