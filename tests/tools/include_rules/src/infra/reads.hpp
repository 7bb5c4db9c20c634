/* a comment
   naming getenv(x) is no call */
// nor is getenv("B") here
const char* v = g_getenv("C");
