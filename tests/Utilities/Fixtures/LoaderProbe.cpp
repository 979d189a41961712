// A tiny library for the loader's tests: one entry point with a known answer.
extern "C" __attribute__((visibility("default"))) int LoaderProbe_Answer()
{
    return 42;
}
