// A module for the loader's tests: one entry that answers a known number.
extern "C" int zelvane_test_entry() {
    return 42;
}
