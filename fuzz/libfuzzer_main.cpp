// The libFuzzer program of one target (built by scripts/fuzz with clang): VARDEK_FUZZ_ENTRY names
// the target's entry function in targets/.

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

int VARDEK_FUZZ_ENTRY(const uint8_t *data, size_t size);

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Some code under test expects the application object that every program of the app has.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return VARDEK_FUZZ_ENTRY(data, size);
}
