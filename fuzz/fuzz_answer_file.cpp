// The examinee answer-file reader on arbitrary bytes: schema vetting, quick check, first rows.
#include "fuzz_support.h"
#include "reader/answer_file_reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    velor::fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velor::reader::readAnswerFile(velor::fuzz::inputFile(data, size, ".VELOR"));
    return 0;
}
