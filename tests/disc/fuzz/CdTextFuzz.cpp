// Input: the CD-Text reply, all of it asked for.
#include "CdText.h"
#include "FuzzInput.h"

using namespace rvk::disc;
using fuzzinput::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CdText text = DecodeCdText(Bytes(data, size));
    // A text is collected from at most the 257 packs' 12 bytes each.
    for (const CdText::Texts* texts :
         {&text.Title, &text.Performer, &text.Songwriter, &text.Composer, &text.Arranger})
        for (const auto& t : *texts)
            Check(!t || t->size() <= 257 * 12);
    return 0;
}
