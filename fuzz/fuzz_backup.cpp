// The judgement on a backup to restore, on arbitrary bytes: schema vetting and quick check.
#include "backup/backup.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    velor::fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velor::backup::mainDatabaseReason(velor::fuzz::inputFile(data, size, ".mdbB"));
    return 0;
}
