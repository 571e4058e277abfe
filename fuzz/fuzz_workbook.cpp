// The answer-workbook reader on arbitrary bytes: the .xlsx reader (zip container, XML parts and
// their caps), or with VELOR_FUZZ_XLS the .xls reader (compound file container and BIFF8 records).
#include "fuzz_support.h"
#include "reader/workbook_reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    velor::fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
#ifdef VELOR_FUZZ_XLS
    static const char kMagic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (size < 8 || memcmp(data, kMagic, 8) != 0)
        return -1; // not an .xls: not this target's business
    const char* suffix = ".xls";
#else
    if (size < 4 || memcmp(data, "PK\x03\x04", 4) != 0)
        return -1;
    const char* suffix = ".xlsx";
#endif
    static const velor::capture::WorkbookLayout layout = velor::capture::WorkbookLayout::installed();
    velor::reader::readAnswerWorkbook(velor::fuzz::inputFile(data, size, suffix), layout);
    return 0;
}
