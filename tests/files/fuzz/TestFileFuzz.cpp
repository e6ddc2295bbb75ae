// Input: a test file. Every file the reader accepts stores, and the stored file reads back to
// the value as stored, and stores again to the same bytes.
#include "FuzzInput.h"
#include "TestFileReader.h"
#include "TestFileWriter.h"

using namespace rvk::files;
using fuzzinput::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TestFileRead read = ReadTestFile({data, size});
    Check(read.File.has_value() == (read.Refused == Refusal::None));
    if (!read.File) return 0;
    const auto bytes = WriteTestFile(*read.File);
    Check(bytes.has_value());
    const TestFileRead again = ReadTestFile(*bytes);
    Check(again.Refused == Refusal::None && again.Notices.empty());
    Check(*again.File == AsStored(*read.File));
    Check(WriteTestFile(*again.File) == bytes);
    return 0;
}
