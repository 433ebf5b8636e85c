// A library for DosLoadModule: one entry point found by name.
extern "C" __attribute__((visibility("default"))) int TestModAnswer(void) { return 42; }
