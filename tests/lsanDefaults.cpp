// The leaks inside system libraries that the sanitizer build suppresses, as tests/lsan.supp lists
// them, for a test program run by hand without LSAN_OPTIONS. Linked into every test program.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libasound\nleak:libicuuc\nleak:libicui18n\n";
}
