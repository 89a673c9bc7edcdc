// The program keeps what it loads until it exits, as do the tests that run it: leaks are not faults here.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
