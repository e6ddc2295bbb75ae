// Input: a DVD test file. Every file the reader accepts stores, and the stored file reads back
// to the value as stored, and stores again to the same bytes.
#include "FuzzInput.h"
#include "YrnFileReader.h"
#include "YrnFileWriter.h"

using namespace rvk::files;
using fuzzinput::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const YrnFileRead read = ReadYrnFile({data, size});
    Check(read.File.has_value() == (read.Refused == Refusal::None));
    if (!read.File) return 0;
    const auto bytes = WriteYrnFile(*read.File);
    Check(bytes.has_value());
    const YrnFileRead again = ReadYrnFile(*bytes);
    Check(again.Refused == Refusal::None && again.Notices.empty());
    Check(*again.File == AsStored(*read.File));
    Check(WriteYrnFile(*again.File) == bytes);
    return 0;
}
