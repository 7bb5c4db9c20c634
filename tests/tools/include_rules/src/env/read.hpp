// may read the environment
const char* v = std::getenv("A");
